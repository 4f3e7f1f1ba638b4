#include "platform/host_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

int HostFolder::Descriptor() const {
  return handle_ ? ::dirfd(handle_.get()) : -1;
}

HostFolder HostFolder::OpenChild(const std::string& name) const {
  if (!handle_) return HostFolder(nullptr);
  const int fd = ::openat(Descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HostFolder(nullptr);
  DIR* child = ::fdopendir(fd);
  if (child == nullptr) ::close(fd);
  return HostFolder(child);
}

bool HostFolder::HasEntry(const std::string& name) const {
  struct stat info {};
  return handle_ && ::fstatat(Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> HostFolder::FindNoCase(std::string_view name) const {
  if (!handle_) return std::nullopt;
  ::rewinddir(handle_.get());
  while (const dirent* entry = ::readdir(handle_.get())) {
    if (IsDotEntry(entry->d_name)) continue;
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
