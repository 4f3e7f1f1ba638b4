#pragma once

// The three dispatchers the jobs call: each runs the variant's adapter for its direction
// and answers whether the archive session recorded an error. A code without an adapter
// for the direction answers false at once and does nothing.

#include "archive/backup_selection.h"
#include "clients/adapter.h"

namespace corvane::clients {

bool BackupClient(ClientContext& context, archive::BackupSelection selection);
bool RestoreClient(ClientContext& context, archive::BackupSelection selection);
// selection.TargetFolder names the folder, ending with a backslash.
bool RestoreClientToFolder(ClientContext& context, archive::BackupSelection selection);

} // namespace corvane::clients
