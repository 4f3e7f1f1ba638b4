#pragma once

// The verify job: an archive read back entry by entry, every volume of it found, each
// entry's checksum and authentication code checked and nothing written, and what is
// damaged said in the client's own terms: which identity, which folder or which items of
// the backup a damaged file belongs to. The command line's "/t", the Restore tab's Verify
// button and a backup with "Verify each backup after writing it" all run it.

#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_session.h"

namespace corvane::shell {

class ProgramContext;

enum class VerifyState { kWhole, kDamaged, kFailed, kAborted };

struct VerifyOutcome {
  VerifyState state = VerifyState::kFailed;
  // One line per damaged entry: its name, why it failed, and what of the backup it
  // affects, where the archive's manifests say.
  std::vector<std::string> damaged;
  // Why the archive as a whole could not be read through (a missing volume, a wrong
  // password, a directory that cannot be read), empty when nothing stopped the reading.
  std::string errorText;
  bool Whole() const { return state == VerifyState::kWhole; }
};

// What the manifests of an archive say about where its entries belong, for naming what a
// damaged entry affects.
struct ArchiveManifestView {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  // The folders of a stored folder tree by number (k - 1): entries below "Dir<k>\" came
  // from folder k.
  std::vector<std::string> treeFolders;
};

// The words for what the damaged entry affects: the manifest itself (then nothing can be
// restored), the folder of a stored tree, the identity whose folder holds it, or, when
// the entry's name says no more, the items the archive holds.
std::string AffectedPart(ProgramContext& context, const archive::DamagedEntry& entry,
                         const ArchiveManifestView& manifest);

// Verifies the archive. keepPassword: a backup just written is checked with its own
// password; otherwise the password is cleared first, and an encrypted archive asks for
// its password as a restore does. The session's error flags are left as they were.
VerifyOutcome VerifyArchive(ProgramContext& context, std::string_view archivePath,
                            bool keepPassword = false);

// The outcome as lines for the user: the verdict followed by the archive path, then the
// damaged entries, one a line.
std::string VerifyOutcomeText(ProgramContext& context, const VerifyOutcome& outcome,
                              std::string_view archivePath);

// "/t": verifies the archive and writes the outcome to standard error. True when the
// archive is whole.
bool VerifyFromCommandLine(ProgramContext& context, const std::string& archivePath);

} // namespace corvane::shell
