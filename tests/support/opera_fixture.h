#pragma once

// Opera installations as their users have them. Opera 6: the program folder with the
// address book and the accounts' folder "Mail", whose account list names two accounts
// (and a further section that names none); each account has its settings, filters,
// standard mailboxes and nested mail folders, one holding three mailboxes, and a
// signature file, one inside the program folder and one elsewhere. Opera 7 and Opera 9:
// a profile below the user's application data with its mail, cache, index or indexer,
// store and profile files, nested the way each version nests them.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

// Files: relative path with "/" separators -> contents.
using OperaFiles = std::map<std::string, std::string>;

inline constexpr std::string_view kOpera6ProgramFolder = "C:\\Program Files\\Opera6";
// The accounts of the account list, in its order.
inline constexpr std::string_view kOpera6Accounts[] = {"Work", "Home"};
// The signature file that lies outside the program folder, and its contents.
inline constexpr std::string_view kOpera6OutsideSignature = "C:\\Signatures\\home.sig";
inline constexpr std::string_view kOpera6OutsideSignatureText = "-- \r\nAt home\r\n";

// The files of the Opera 6 program folder.
const OperaFiles& Opera6Files();
// Those of Opera6Files that a backup of everything does not store.
const std::set<std::string>& Opera6UnstoredFiles();
// Writes the program folder kOpera6ProgramFolder and the outside signature.
void WriteOpera6(const PrefixFiles& prefix);

// The files of an Opera 7 and an Opera 9 profile folder, and those a backup leaves.
const OperaFiles& Opera7Files();
const std::set<std::string>& Opera7UnstoredFiles();
const OperaFiles& Opera9Files();
const std::set<std::string>& Opera9UnstoredFiles();

// Writes files below a Windows folder.
void WriteOperaFiles(const PrefixFiles& prefix, std::string_view folder, const OperaFiles& files);

// The key where Opera records the program it last ran as ("Last CommandLine").
HiveKeyFixture OperaRegistration(std::string_view program);

} // namespace corvane::testing
