#pragma once

// What the host's whole-file writers share: the temporary file a write or a copy fills
// beside its target before renaming it into place.

#include <filesystem>

#include <sys/stat.h>

#include "platform/file_io.h"
#include "platform/unique_fd_linux.h"

namespace corvane::platform {

// A new, empty file beside a target, named "<target>.corvane-" and six letters or digits,
// and the descriptor that holds its mark in use (see FileInUseMark). The writer closes
// the mark only once the file has its final name or is gone.
struct WriteTemporary {
  std::filesystem::path path;
  UniqueFd file;
  UniqueFd mark;
};

// What StatHostFile makes of a stat of a path that was found.
HostFileStatus StatusFromStat(const struct stat& info);

// Creates such a file, mode 0600. False with errno set when it cannot; nothing is left
// behind then.
bool CreateWriteTemporary(const std::filesystem::path& target, WriteTemporary& temporary);

} // namespace corvane::platform
