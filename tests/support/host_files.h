#pragma once

// What a host folder holds, for comparing a restore with what was backed up.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

// Every file below a host folder: its path relative to the folder, with "/", to its bytes.
// A missing folder holds nothing.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);

// The names directly in a host folder, sorted. A missing folder holds nothing.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

} // namespace corvane::testing
