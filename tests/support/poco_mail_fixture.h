#pragma once

// A PocoMail installation as a user of it has one: the data folder with the main
// identity's settings, accounts, filters, address book, attachments, templates, scripts
// and signatures, a mail folder with nested mail folders (mailboxes with their indexes),
// and two users in folders of their own below "users", one of which keeps its mail in a
// folder of another name. A few files lie where a backup does not look.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

// The files of the data folder: relative path with "/" separators -> contents. The main
// "poco.ini" names the users' folder in full, so it depends on where the data lies.
std::map<std::string, std::string> PocoMailFiles(std::string_view dataFolder);

// The files of PocoMailFiles that a backup of everything does not store: files below
// the attachment folder's subfolders, a user's nested mail folders, and files that are
// no mailbox in the main identity's nested mail folders.
const std::set<std::string>& PocoMailUnstoredFiles();

// The users, in the order a listing of the users' folder gives them.
inline constexpr std::string_view kPocoMailUsers[] = {"alice", "Bob"};

// Writes the installation below dataFolder and, into programFolder, the "pocosystem.ini"
// whose "DataPath" is dataPath (empty: none).
void WritePocoMail(const PrefixFiles& prefix, std::string_view programFolder,
                   std::string_view dataFolder, std::string_view dataPath = {});

// Where a version registers its folder.
enum class PocoMailKey {
  kVersion2,  // HKEY_CURRENT_USER "Software\Poco\Mail", "Path"
  kVersion3,  // HKEY_CURRENT_USER "Software\Poco Systems Inc\PocoMail 3", "Path"
  kVersion4,  // HKEY_CURRENT_USER "Software\Poco Systems Inc\PocoMail 4", "Path"
  kInstaller, // HKEY_LOCAL_MACHINE, the installer's uninstall key, "Inno Setup: App Path"
};

// The key that registers programFolder; kInstaller's belongs in the machine hive, the
// others in the user hive.
HiveKeyFixture PocoMailRegistration(PocoMailKey key, std::string_view programFolder);

} // namespace corvane::testing
