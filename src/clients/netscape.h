#pragma once

// The two generations of the Netscape suite. Netscape 4.x registers its users under the
// current user's registry key and keeps each user's mail, address books and preferences
// in a user folder, found through the user's mail-server settings; the users share
// "nsreg.dat" in the Windows folder. Netscape 6.x/7.x (Mozilla profiles) lists its
// profiles in "registry.dat" of the application data and keeps one profile folder each.
//
// Both variants offer four fixed items that cannot be chosen one by one: every backup of
// an identity takes all of its data.

#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::netscape {

// The items both variants list, in order.
std::vector<std::string> ItemList();

// ---- Netscape 4.x ----

// A user's folders as its "popstatePath" gives them: the user folder (two levels above
// the file named) and the users root (its parent), each with a final backslash; both
// empty when the path has too few levels.
struct UserFolders {
  std::string userFolder;
  std::string usersRoot;
};
UserFolders UserFoldersFromPopstate(std::string_view popstatePath);

// ---- Netscape 6.x/7.x ----

// The profile folders that a listing found, in file order: the backup and the restores
// address them by the position of the identity the listing showed.
struct ProfileList {
  bool listed = false;
  std::vector<std::string> folders;
};

// The profile folders named in the bytes of "registry.dat": the text that follows each
// "directory", one byte after it, up to the next zero byte. At most 1000.
std::vector<std::string> FindProfileFolders(std::string_view registryBytes);

// The identity a profile folder is shown as: the name between its last two backslashes
// ("default" for ...\Profiles\default\ab12cd.slt).
std::string ProfileIdentityName(std::string_view profileFolder);

// The profile's place below the profiles folder ("default\ab12cd.slt"): what follows
// "\Mozilla\Profiles\", or, for a profile kept elsewhere, its last two folder names.
std::string ProfileBelowProfilesFolder(std::string_view profileFolder);

} // namespace corvane::clients::netscape

namespace corvane::clients::netscape4 {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

} // namespace corvane::clients::netscape4

namespace corvane::clients::netscape6 {

// Lists the profiles of "registry.dat" and remembers their folders in the context for
// the backup that follows.
void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
// Backs up the ticked profiles of the last listing; lists first when this run has not.
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

} // namespace corvane::clients::netscape6
