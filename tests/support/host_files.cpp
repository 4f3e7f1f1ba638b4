/*
 * Reads host folders into sorted containers, so that two folders can be compared with a plain
 * equality test.
 */
#include "support/host_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corvane::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> found;
  std::error_code error;
  // With an error code, a root that can't be opened gives the end iterator instead of an
  // exception.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); ++it) {
    // Folders are passed over, so an empty one leaves no trace in the result.
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    found[fs::relative(it->path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return found;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace corvane::testing
