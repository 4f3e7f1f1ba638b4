#pragma once

// An open host folder, for the platform's own lookups and listings: names are looked
// up relative to the open folder, so a deep walk does not make the kernel walk the
// whole path again at every step. Internal to the platform layer.

#include <dirent.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

class HostFolder {
public:
  // An invalid folder when the path cannot be opened as a folder; errno tells why.
  static HostFolder Open(const std::string& path);

  bool IsOpen() const { return handle_ != nullptr; }
  int Descriptor() const;

  // The folder that the entry name leads to (following a link), or an invalid folder.
  HostFolder OpenChild(const std::string& name) const;

  // True when the folder holds an entry of exactly this name (a dangling link counts).
  bool HasEntry(const std::string& name) const;

  // The first entry, in the order the folder lists them, whose name equals name
  // without regard to case.
  std::optional<std::string> FindNoCase(std::string_view name) const;

  // Every entry's name in listing order, without "." and "..".
  std::vector<std::string> EntryNames() const;

private:
  struct Closer {
    void operator()(DIR* handle) const { ::closedir(handle); }
  };
  explicit HostFolder(DIR* handle) : handle_(handle) {}

  std::unique_ptr<DIR, Closer> handle_;
};

} // namespace corvane::platform
