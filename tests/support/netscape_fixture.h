#pragma once

// Both generations of the Netscape suite as their users have them.
//
// Netscape 4.x: two users, bob and alice, registered under the biff key with one mail
// server each, whose "popstatePath" leads to their user folders below
// C:\Program Files\Netscape\Users; address books, preferences, mail files and nested
// ".sbd" mail trees there, and the shared "nsreg.dat" in the Windows folder.
//
// Netscape 6.x/7.x: "registry.dat" naming two profiles, default\ab12cd.slt and
// work\x9y8z7.slt, each with its settings, address books and mail folders.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

// ---- Netscape 4.x ----

inline constexpr std::string_view kNetscapeUsersRoot = "C:\\Program Files\\Netscape\\Users";
inline constexpr std::string_view kNetscapeRegistryFile = "C:\\windows\\nsreg.dat";

// The files a backup takes, relative to the users root with "/" -> contents.
const std::map<std::string, std::string>& Netscape4Files();
// Files of the user folders that no backup takes.
const std::map<std::string, std::string>& Netscape4OtherFiles();
// The bytes of the shared "nsreg.dat".
std::string Netscape4RegistryBytes();

void WriteNetscape4(const PrefixFiles& prefix);
// The user hive's keys: the biff users with their servers.
std::vector<HiveKeyFixture> Netscape4UserKeys();

// ---- Netscape 6.x/7.x ----

// The profile folders relative to the application data, in the order "registry.dat"
// names them.
const std::vector<std::string>& MozillaProfiles();
// The files a backup takes, relative to the application data's "Mozilla" folder.
const std::map<std::string, std::string>& MozillaFiles();
// Files of the profiles that no backup takes.
const std::map<std::string, std::string>& MozillaOtherFiles();

// A profile registry naming these profile folders, in this order, amid the other
// names and values such a file holds.
std::string MozillaRegistryBytes(const std::vector<std::string>& profileFolders);

// Writes the profiles below appData (a Windows path), with "registry.dat" naming them
// by their full paths.
void WriteMozilla(const PrefixFiles& prefix, std::string_view appData);

} // namespace corvane::testing
