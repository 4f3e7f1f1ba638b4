#pragma once

// The mail client built into the Opera browser, in three generations. Opera 6 keeps one
// mail folder per account below its program folder, and its accounts are the
// identities; Opera 7 and Opera 9 keep one profile below the user's application data,
// backed up whole as one identity whose items always go together. Opera 6 lives in
// opera6.cpp; the profile variants and what all three share live in opera.cpp.

#include <string>
#include <vector>

#include "clients/adapter.h"

namespace corvane::clients::opera {

// ---- Opera 6 (opera6.cpp) ----

void ListLive6(ClientContext& context, std::vector<std::string>& identities,
               std::vector<std::string>& items);
bool Backup6(ClientContext& context, archive::BackupSelection& selection);
bool Restore6(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder6(ClientContext& context, archive::BackupSelection& selection);

// The account names of Opera 6's account list, given as its lines: every line after an
// "[Accounts]" head up to the next section head.
std::vector<std::string> AccountNames(const std::vector<std::string>& lines);

// ---- Opera 7 and Opera 9 ----

// One identity and five items, in the words of the language file; the items are not
// chosen one by one.
void ListLiveProfile(ClientContext& context, std::vector<std::string>& identities,
                     std::vector<std::string>& items);
bool Backup7(ClientContext& context, archive::BackupSelection& selection);
bool Restore7(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder7(ClientContext& context, archive::BackupSelection& selection);
bool Backup9(ClientContext& context, archive::BackupSelection& selection);
bool Restore9(ClientContext& context, archive::BackupSelection& selection);
bool RestoreToFolder9(ClientContext& context, archive::BackupSelection& selection);

// ---- Folders ----

// The Opera program folder: the folder part of the last command line Opera recorded,
// with its closing backslash; empty when none is recorded.
std::string ProgramFolder(const ClientContext& context);
// The profile folder of Opera 7 ("...\Opera\Opera7") or Opera 9 ("...\Opera\Opera")
// below the user's application data.
std::string ProfileFolder(const ClientContext& context, ClientCode code);

} // namespace corvane::clients::opera
