#pragma once

// A Thunderbird installation as a user of it has one: the data folder below the user's
// application data with profiles.ini, one profile with its settings and address books,
// local and POP mail folders (mbox files with their .msf summaries, a nested ".sbd"
// folder) and an IMAP account, plus an empty folder that a restore need not recreate.

#include <map>
#include <string>
#include <string_view>

#include "support/prefix_files.h"

namespace corvane::testing {

// The files of the data folder: relative path with "/" separators -> contents.
const std::map<std::string, std::string>& ThunderbirdFiles();

// Folders with no file anywhere below them, relative with "/".
inline constexpr std::string_view kThunderbirdEmptyFolder = "Profiles/k3x9.default/Mail/Empty";

// Writes the installation below dataFolder (a Windows path, "C:\...\Thunderbird").
void WriteThunderbird(const PrefixFiles& prefix, std::string_view dataFolder);

} // namespace corvane::testing
