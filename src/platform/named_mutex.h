#pragma once

// A mutex with a name that all of the user's processes share: the scheduler agent takes
// one so that only one copy of it runs. It is an exclusive lock (flock) on a file named
// after the mutex in the user's runtime folder. The kernel drops the lock when its holder
// ends, however it ends, so a crashed holder never leaves the name taken.
//
// The folder is $XDG_RUNTIME_DIR, or /tmp/corvane-<uid>/ when that is not set. The
// latter is created private (mode 0700) and refused when it exists with another owner or
// other permissions, since anyone could have made it there to take our names.
//
// Names compare exactly, letter case included, as Windows mutex names do. The lock file
// stays behind when the mutex is released: removing it could let two processes lock two
// different files of the same name.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane::platform {

class NamedMutex {
public:
  // Takes the mutex, or fails when another holder (another process, or another NamedMutex
  // of this process) has it, or when the runtime folder cannot be used.
  static Result<NamedMutex> Acquire(std::string_view name);

  // The same in a given folder.
  static Result<NamedMutex> Acquire(std::string_view name, const std::filesystem::path& folder);

  // The folder that Acquire(name) uses: $XDG_RUNTIME_DIR, or FallbackFolder("/tmp").
  static Result<std::filesystem::path> RuntimeFolder();

  // <tmpRoot>/corvane-<uid>, created private, or an error when it exists and is not
  // private to us.
  static Result<std::filesystem::path> FallbackFolder(const std::filesystem::path& tmpRoot);

  // The lock file's name for a mutex name: every character that could leave the folder or
  // hide the file is escaped, so that no name reaches outside the folder.
  static std::string FileNameFor(std::string_view name);

  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex(); // releases the mutex

  const std::filesystem::path& LockFile() const { return lockFile_; }

private:
  NamedMutex(int descriptor, std::filesystem::path lockFile);

  int descriptor_ = -1;
  std::filesystem::path lockFile_;
};

} // namespace corvane::platform
