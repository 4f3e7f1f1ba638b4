#pragma once

// IncrediMail keeps one registry key and one data folder per identity, and stationery
// content shared by all identities in eight folders of its own. Installations keep their
// settings either with the current user or, in older ones, with the machine; listing and
// backup follow the layout found, and a direct restore always writes the current user's
// layout, turning exported machine keys into the user's.
//
// Identities are the keys below "SOFTWARE\incredimail\identities"; five items: accounts
// settings, mail folders, message rules, address book (per identity) and stationery.

#include <string>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::incredimail {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// Turns the machine's keys of a registry export into the current user's: in every key
// line the first "HKEY_LOCAL_MACHINE", in any letter case, becomes "HKEY_CURRENT_USER".
// Value lines are left alone, so a text that merely mentions the machine's root keeps it.
std::vector<std::string> MachineKeysToUser(std::vector<std::string> lines);

} // namespace corvane::clients::incredimail
