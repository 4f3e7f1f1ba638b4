#pragma once

// Internet Explorer keeps its favorites as ".url" files in the user's favorites folder
// tree, the addresses typed into its address bar under one registry key, and its
// settings under three more. The adapter stores the favorites as a folder tree and the
// keys as registry exports, and puts them back into the browser, into the wizard's
// folder, or (the favorites alone) into a folder of the user's choice. It is always
// offered, with one identity and three items that may be chosen one by one.

#include <string>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::favorites {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// The user's favorites folder, from "Shell Folders".
std::string FavoritesFolder(const ClientContext& context);

} // namespace corvane::clients::favorites
