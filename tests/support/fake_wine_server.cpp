#include "support/fake_wine_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace corvane::testing {
namespace {

// Wine names the server's folder after the device and inode of the prefix.
std::filesystem::path LockFile(const std::filesystem::path& prefixRoot,
                               const platform::RegistryOptions& options) {
  struct stat info {};
  ::stat(prefixRoot.c_str(), &info);
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return options.wineServer.userFolder / name / "lock";
}

} // namespace

FakeWineServer::FakeWineServer(const std::filesystem::path& prefixRoot,
                               const platform::RegistryOptions& options) {
  const std::filesystem::path lockFile = LockFile(prefixRoot, options);
  std::filesystem::create_directories(lockFile.parent_path());
  int ready[2];
  if (::pipe(ready) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ssize_t n = 0;
  while (child_ > 0 && (n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  locked_ = child_ > 0 && n == 1;
  ::close(ready[0]);
}

FakeWineServer::~FakeWineServer() {
  Stop();
}

void FakeWineServer::Stop() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  locked_ = false;
}

} // namespace corvane::testing
