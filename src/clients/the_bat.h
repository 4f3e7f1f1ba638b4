#pragma once

// The Bat! keeps its settings in the current user's registry below "Software\RIT" and
// each user's mail in a folder of its own: the Users Depot lists the users with their
// folders, where an empty folder means the working directory followed by the user's
// name. The address book lies in a shared folder below the user's application data.
// Each user's archive entries carry their own folder list, so that mail folders go back
// to the same places below the user's folder wherever that folder is on restore.

#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::the_bat {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// One user of the Users Depot: "User #n" and the raw "Dir #n".
struct DepotUser {
  std::string name;
  std::string folder;
};

// User n of the Users Depot (counted from 1), read whether or not "Count" reaches it.
DepotUser ReadDepotUser(ClientContext& context, std::size_t n);

// "Working Directory" as the registry holds it, normally ending with a backslash and
// often with "%APPDATA%" unexpanded.
std::string WorkingDirectory(ClientContext& context);

// The folder a user's mail lies in, without a trailing backslash: "Dir #n", or when that
// is empty the working directory followed by the user's name; environment references
// in it expanded.
std::string UserFolder(ClientContext& context, std::string_view workingDirectory,
                       const DepotUser& user);

// The shared address-book folder, ending with a backslash.
std::string AddressBookFolder(ClientContext& context);

} // namespace corvane::clients::the_bat
