#pragma once

// Writing new files into one folder, each of which appears under its name only once it
// is whole. A file is written without a name and then linked into the folder, so a
// writer that is killed halfway leaves nothing behind, and a name is never taken by half
// a file; the folder is held open, so that a file costs no walk of its path. Where the
// host cannot do this (an older kernel, a file system without unnamed files), the caller
// writes through a named temporary file instead.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

namespace corvane::platform {

class NewFilesFolder {
public:
  // The folder, which must exist, opened for writing new files into; nullopt with the
  // host's error number in error when it cannot be opened.
  static std::optional<NewFilesFolder> Open(const std::filesystem::path& folder, int& error);

  enum class Outcome {
    Written,     // the file is in place, whole
    NameTaken,   // a file of that name is there already; nothing was written
    Unsupported, // the host cannot write files this way here; nothing was written
    Failed,      // error holds the host's error number; nothing is left behind
  };
  // Writes a new file called name (one component) holding size bytes of data, with the
  // modification time when given (seconds since 1970; a file system that keeps no times
  // still gets the file). A file of that name is never replaced.
  Outcome WriteNew(std::string_view name, const char* data, size_t size,
                   std::optional<std::time_t> modified, int& error) const;

  const std::filesystem::path& Path() const { return path_; }

  NewFilesFolder(NewFilesFolder&& other) noexcept;
  NewFilesFolder& operator=(NewFilesFolder&& other) noexcept;
  NewFilesFolder(const NewFilesFolder&) = delete;
  NewFilesFolder& operator=(const NewFilesFolder&) = delete;
  ~NewFilesFolder();

private:
  NewFilesFolder(std::filesystem::path path, int descriptor)
      : path_(std::move(path)), descriptor_(descriptor) {}

  std::filesystem::path path_;
  int descriptor_ = -1;
};

} // namespace corvane::platform
