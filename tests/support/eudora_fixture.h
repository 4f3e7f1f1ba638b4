#pragma once

// An Eudora installation as a user of it has one: the program below
// "C:\Program Files (x86)", the data folder with its settings file, top-level mailboxes,
// nested ".fol" mail folders, the spool, stationery, filters, signatures and the address
// book, and files that no item of a backup covers (attachments, a note in a mail folder).
// The command line is registered for the machine (read by the backup) and for the user
// (read by a direct restore), with the user's settings beside it.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

inline constexpr std::string_view kEudoraProgram = "C:\\Program Files (x86)\\Eudora\\Eudora.exe";

// The files of the data folder: relative path with "/" separators -> contents.
const std::map<std::string, std::string>& EudoraFiles();
// The files of EudoraFiles() that no item of a backup covers.
const std::set<std::string>& EudoraUncoveredFiles();

// The command line as the installer registers it: program, data folder and settings
// file, each quoted.
std::string EudoraCommandLine(std::string_view dataFolder);

// Writes the data folder's files below dataFolder (a Windows path).
void WriteEudora(const PrefixFiles& prefix, std::string_view dataFolder);

// The current user's keys: the command line and the client's settings.
std::vector<HiveKeyFixture> EudoraUserKeys(std::string_view commandLine);
// The machine's keys: the registered command line and the mail-client entry.
std::vector<HiveKeyFixture> EudoraMachineKeys(std::string_view commandLine);

} // namespace corvane::testing
