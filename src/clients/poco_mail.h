#pragma once

// PocoMail keeps everything in one data folder: the main identity in the folder itself
// and every further user in a folder of its own below "users". Each identity names its
// address book, attachment, mail, script, signature and template folders in its
// "poco.ini"; the main mail folder may hold nested mail folders, which the backup lists
// in "directory.ini". The four variants differ only in where the data folder is found
// and in the manifest name, so one set of operations serves them all and reads the
// variant from the selection.

#include <string>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::poco_mail {

// The live listings of the variants that version detection yields (2.x, 3.x/4.x) and of
// the 2.0 installer variant: items first, then the main identity and the users.
void ListLive2(ClientContext& context, std::vector<std::string>& identities,
               std::vector<std::string>& items);
void ListLive3(ClientContext& context, std::vector<std::string>& identities,
               std::vector<std::string>& items);
void ListLive20(ClientContext& context, std::vector<std::string>& identities,
                std::vector<std::string>& items);

bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// Where a variant's data folder is registered, and the manifest name that goes with it.
struct RegisteredFolder {
  std::string folder;      // the registry's value, empty when it is missing
  std::string emailClient; // "PocoMail2", "PocoMail3", ...
};

// The data folder as the registry names it for a backup or a listing of code: 73 takes
// the "PocoMail 3" key when it exists and the "PocoMail 4" key otherwise.
RegisteredFolder RegisteredDataFolder(const ClientContext& context, ClientCode code);

// Follows "DataPath" of "pocosystem.ini" in folder: a value written as "%NAME%" moves the
// data to that environment variable's folder followed by "\Pocomail"; any other value
// leaves the folder as it is.
std::string ApplyDataPath(const ClientContext& context, std::string folder);

} // namespace corvane::clients::poco_mail
