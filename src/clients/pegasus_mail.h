#pragma once

// Pegasus Mail keeps each user's mail, settings, signatures and address books together
// in one mailbox folder, so an identity is backed up as its whole folder. A multi-user
// installation lists its users in "Pmail.usr" in the Pegasus folder, with a folder of
// the same name for each; a single-user installation has one user whose mailbox is the
// folder "Mail". The four items are shown for information only: every identity always
// takes its whole folder.

#include <string>
#include <string_view>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::pegasus_mail {

void ListLive(ClientContext& context, std::vector<std::string>& identities,
              std::vector<std::string>& items);
bool Backup(ClientContext& context, archive::BackupSelection& selection);
bool Restore(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder(ClientContext& context, archive::BackupSelection& selection);

// The Pegasus folder: the installation's mailbox folder up to its last backslash; empty
// when Pegasus Mail is not installed.
std::string PegasusFolder(ClientContext& context);

// The user names of a user list's text, in file order: each line from its third
// character up to the character before its last ";" (a line without one is taken
// whole); a name that is blank is skipped, the others are kept as written.
std::vector<std::string> UserListNames(std::string_view text);

// Whether an installation's user name marks it as single-user, in any letter case.
bool IsSingleUserName(std::string_view userName);

} // namespace corvane::clients::pegasus_mail
