#pragma once

// The three dispatchers the jobs call: each runs the variant's adapter for its direction
// and answers whether the archive session recorded an error. A code without an adapter
// for the direction answers false at once and does nothing.

#include <optional>
#include <string>

#include "archive/backup_selection.h"
#include "clients/adapter.h"

namespace corvane::clients {

bool BackupClient(ClientContext& context, archive::BackupSelection selection);
bool RestoreClient(ClientContext& context, archive::BackupSelection selection);
// selection.TargetFolder names the folder, ending with a backslash.
bool RestoreClientToFolder(ClientContext& context, archive::BackupSelection selection);

// The clients on either side of a direct restore that would restore nothing.
struct VariantMismatch {
  // The client that made the archive, and the one that would restore it here.
  std::string archiveClient;
  std::string environmentClient;
};

// Whether a direct restore of the archive would restore none of its items because the
// variant of the client that restores it in this environment is not the one that made
// it. Outlook Express and Windows Mail share one code, and the Windows version on which
// the job runs, not the archive, chooses between them; each leaves a manifest in its
// archives that the other never writes, and neither reads the other's data. An archive
// that holds nothing but its manifests loses nothing and is no mismatch, nor is one
// whose maker cannot be told. Lists the archive (the session's listing changes).
std::optional<VariantMismatch> DirectRestoreMismatch(ClientContext& context,
                                                     const archive::BackupSelection& selection);

} // namespace corvane::clients
