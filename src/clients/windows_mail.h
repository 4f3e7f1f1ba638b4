#pragma once

// The Windows Mail side of the Outlook Express client: one folder tree below the user's
// local application data and one registry key, stored whole as a numbered folder tree
// and one registry export, whatever items are ticked.

#include <string>

#include "clients/adapter.h"

namespace corvane::clients::windows_mail {

bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);

// For a restore into a folder: the numbered folders of a Windows Mail archive below
// targetFolder, each into the folder "directory.ini" names for it, and the registry
// export beside them for a manual import. An archive without a folder map holds none.
void ExtractTreeToFolder(ClientContext& context, const archive::BackupSelection& selection,
                         const std::string& targetFolder);

// The manifest "others.ini", which both variants write.
inline constexpr std::string_view kOthersManifest = "others.ini";

} // namespace corvane::clients::windows_mail
