/*
 * Opens a folder and reads its entry names through one directory stream per HostFolder. Both
 * readers rewind that stream first, so each call sees the whole folder, but calls on one object
 * must not overlap.
 */
#include "platform/host_folder.h"

#include "platform/text.h"

namespace corvane::platform {
namespace {

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

HostFolder HostFolder::Open(const std::string& path) {
  return HostFolder(::opendir(path.c_str()));
}

// The descriptor belongs to the stream and is closed with it, so a caller must not close it.
int HostFolder::Descriptor() const {
  return handle_ ? ::dirfd(handle_.get()) : -1;
}

std::optional<std::string> HostFolder::FindNoCase(std::string_view name) const {
  if (!handle_) return std::nullopt;
  ::rewinddir(handle_.get());
  while (const dirent* entry = ::readdir(handle_.get())) {
    if (IsDotEntry(entry->d_name)) continue;
    // readdir may reuse the entry on its next call, hence the copy.
    if (EqualsNoCase(entry->d_name, name)) return std::string(entry->d_name);
  }
  return std::nullopt;
}

std::vector<std::string> HostFolder::EntryNames() const {
  std::vector<std::string> names;
  if (!handle_) return names;
  ::rewinddir(handle_.get());
  while (const dirent* entry = ::readdir(handle_.get())) {
    if (!IsDotEntry(entry->d_name)) names.emplace_back(entry->d_name);
  }
  return names;
}

} // namespace corvane::platform
