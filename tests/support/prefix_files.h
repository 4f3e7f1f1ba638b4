#pragma once

// The drive layout of a Windows environment in a test folder, and files put at Windows
// paths inside it. A new PrefixFiles makes "drive_c" and the drive links
// "dosdevices/c:" -> "../drive_c" and "dosdevices/z:" -> "/", as Wine does; fixtures
// then write the files a test needs at their Windows paths.
//
// Paths are mapped here exactly as spelled, with no lookup without regard to case, so
// that fixtures never depend on the path mapping that the tests check.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace corvane::testing {

class PrefixFiles {
public:
  explicit PrefixFiles(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path DriveC() const { return root_ / "drive_c"; }

  // Points drive letter at a host folder, which is made when it is missing.
  void MapDrive(char letter, const std::filesystem::path& target) const;

  // The host path of "X:\a\b" through the drive's link, names taken as spelled.
  std::filesystem::path HostPath(std::string_view windowsPath) const;

  // Writes a file (making its folders) and returns its host path.
  std::filesystem::path WriteFile(std::string_view windowsPath, std::string_view bytes = {}) const;

  // The bytes of the file at a Windows path; empty when there is none.
  // Writes each file below folder: relative path with "/" separators -> contents.
  void WriteFilesBelow(std::string_view windowsFolder,
                       const std::map<std::string, std::string>& files) const;
  std::string ReadFile(std::string_view windowsPath) const;

  // Makes a folder with its parents and returns its host path.
  std::filesystem::path MakeFolder(std::string_view windowsPath) const;

private:
  std::filesystem::path root_;
};

} // namespace corvane::testing
