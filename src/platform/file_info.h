#pragma once

// What a directory listing says about one entry: its name, attributes, size and
// last-write time, and the host's identity of the file, which a recursive walk uses to
// enter each folder once (a prefix links folders to $HOME, and Z: to the whole host).

#include <compare>
#include <cstdint>
#include <string>

#include "platform/file_time.h"

namespace corvane::platform {

// Attribute bits with the values Windows gives them, so that a search record can carry
// them unchanged. Entries get them as Wine sets them: folders kDirectory, files
// kArchive; kReadOnly when no one may write the file; kHidden for names that begin
// with a dot, Wine's default for the host's hidden files.
enum FileAttribute : uint32_t {
  kAttributeReadOnly = 0x01,
  kAttributeHidden = 0x02,
  kAttributeDirectory = 0x10,
  kAttributeArchive = 0x20,
};

// Device and inode of the file that an entry leads to (the target, when the entry is
// a link): two entries with the same identity are the same folder.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;

  auto operator<=>(const FileIdentity&) const = default;
};

struct FileInfo {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0; // 0 for folders
  FileTime lastWriteTime;
  FileIdentity identity;

  bool IsFolder() const { return (attributes & kAttributeDirectory) != 0; }
  bool IsReadOnly() const { return (attributes & kAttributeReadOnly) != 0; }
  bool IsHidden() const { return (attributes & kAttributeHidden) != 0; }
};

} // namespace corvane::platform
