#pragma once

// Thunderbird keeps every profile with its mail in one data folder of the user's
// application data; the adapter stores that folder as a folder tree and puts it back
// into the same place, into the wizard's folder, or into a folder for a manual import.
// It has one identity and two items; the first item stands for the whole tree and the
// second changes nothing.

#include <string>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::thunderbird {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// The data folder: the user's application data followed by "\Thunderbird".
std::string DataFolder(const ClientContext& context);

} // namespace corvane::clients::thunderbird
