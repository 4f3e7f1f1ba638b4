#pragma once

// A The Bat! installation with three users: Alice and Carol kept in the default place
// (the working directory "%APPDATA%\The Bat!\" followed by their names), Bob in a folder
// of his own. Alice's mail tree has folders two levels deep; Bob lacks some account
// files, as a user who never set filters does. The shared address book holds two books,
// the group list and its index beside a file that is no part of it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

inline constexpr std::string_view kTheBatWorkingDirectory = "%APPDATA%\\The Bat!\\";
// Bob's "Dir #2", as the client writes it.
inline constexpr std::string_view kTheBatBobFolder = "C:\\Mail\\Bob\\";

// The users in the Users Depot's numbering.
const std::vector<std::string>& TheBatUsers();

// The files of a user's folder: relative path with "/" -> contents.
const std::map<std::string, std::string>& TheBatUserFiles(std::string_view user);

// The files of the address book: name -> contents; and one beside them that is not.
const std::map<std::string, std::string>& TheBatAddressBook();
inline constexpr std::string_view kTheBatStrayFile = "readme.txt";

// The user hive's keys below "Software\RIT".
std::vector<HiveKeyFixture> TheBatUserKeys();

// Writes the users' folders and the address book; appData is the user's application
// data ("C:\users\<user>\AppData\Roaming").
void WriteTheBat(const PrefixFiles& prefix, std::string_view appData);

// A user's folder as the fixture lays it out.
std::string TheBatUserFolder(std::string_view appData, std::string_view user);

} // namespace corvane::testing
