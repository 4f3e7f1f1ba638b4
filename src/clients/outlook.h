#pragma once

// Outlook is backed up as one unit. Its identities are the mail profiles of the user's
// registry; its items are shown but cannot be chosen, and whether the mail data goes
// into the archive at all follows the first profile alone. The mail data is the content
// of the roaming and local Outlook folders, the profiles and Office settings as registry
// exports, and every store file a profile names outside the local application data,
// stored by folder with "others.ini" saying where each folder lay. Signatures are backed
// up whatever is ticked.

#include <string>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::outlook {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// The user's application data ("AppData") and local application data ("Local AppData").
std::string AppDataFolder(const ClientContext& context);
std::string LocalAppDataFolder(const ClientContext& context);

} // namespace corvane::clients::outlook
