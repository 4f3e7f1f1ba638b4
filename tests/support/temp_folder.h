#pragma once

// A folder under the system's temporary directory that lives as long as the object.
// Tests build prefixes, configuration and runtime folders inside one, so that nothing
// they do reaches the user's own files.

#include <filesystem>

namespace corvane::testing {

class TempFolder {
public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

} // namespace corvane::testing
