#pragma once

// Internet Explorer as a user of it has it: favorites in the favorites folder (some at
// its root, some in Links, some two levels down in News\Tech, a folder that holds only
// a non-shortcut file), typed addresses, and the browser's settings of the user and of
// the machine.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

// The shortcut files of the favorites folder: relative path with "/" -> contents.
const std::map<std::string, std::string>& FavoritesFiles();
// Files of the favorites folder that are no shortcuts, which a backup leaves alone.
const std::map<std::string, std::string>& FavoritesOtherFiles();

// Writes both sets of files below favoritesFolder (a Windows path).
void WriteFavorites(const PrefixFiles& prefix, std::string_view favoritesFolder);

// The browser's keys of the user hive (typed addresses, settings) and of the machine hive.
std::vector<HiveKeyFixture> InternetExplorerUserKeys();
std::vector<HiveKeyFixture> InternetExplorerMachineKeys();

} // namespace corvane::testing
