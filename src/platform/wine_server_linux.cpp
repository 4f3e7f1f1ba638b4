#include "platform/wine_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvane::platform {
namespace {

// True when some process holds a lock on the file. Wine's server takes a POSIX write
// lock on it for as long as it runs; F_GETLK reports a lock of another process.
bool LockHeld(const std::filesystem::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;
  const bool held = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// The name of the random folder Debian's Wine stores in the prefix's "wineserver" file.
std::string DebianServerFolderName(const std::filesystem::path& prefixRoot) {
  const std::filesystem::path pointer = prefixRoot / "wineserver";
  const int fd = ::open(pointer.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[4096];
  const ssize_t length = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (length <= 0) return {};
  std::string name(buffer, static_cast<size_t>(length));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) {
    name.pop_back();
  }
  return name;
}

} // namespace

WineServerFolders WineServerFolders::Default() {
  WineServerFolders folders;
  folders.userFolder = "/tmp/.wine-" + std::to_string(::getuid());
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    folders.tempFolders.emplace_back(tmp);
  }
  folders.tempFolders.emplace_back("/tmp");
  return folders;
}

bool WineServerRunning(const std::filesystem::path& prefixRoot, const WineServerFolders& folders) {
  struct stat info {};
  if (::stat(prefixRoot.c_str(), &info) != 0) return false;
  char serverName[64];
  std::snprintf(serverName, sizeof serverName, "server-%llx-%llx",
                static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));

  if (!folders.userFolder.empty() && LockHeld(folders.userFolder / serverName / "lock")) {
    return true;
  }
  const std::string debianFolder = DebianServerFolderName(prefixRoot);
  if (debianFolder.empty()) return false;
  const std::filesystem::path folder(debianFolder);
  if (folder.is_absolute()) return LockHeld(folder / serverName / "lock");
  for (const std::filesystem::path& temp : folders.tempFolders) {
    if (LockHeld(temp / folder / serverName / "lock")) return true;
  }
  return false;
}

} // namespace corvane::platform
