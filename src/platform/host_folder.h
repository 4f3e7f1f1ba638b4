#pragma once

// An open host folder, read by the platform's own lookups and listings. Internal to the
// platform layer.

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
