#include "support/fake_wine_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace corvane::testing {
namespace {

// The first word of a process's command line, empty while it cannot be read.
std::string FirstWordOf(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/cmdline", std::ios::binary);
  const std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return line.substr(0, line.find('\0'));
}

} // namespace

std::string ServerFolderName(const std::filesystem::path& prefixRoot) {
  struct stat info {};
  ::stat(prefixRoot.c_str(), &info);
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return name;
}

FakeWineServer::FakeWineServer(const std::filesystem::path& prefixRoot,
                               const platform::RegistryOptions& options)
    : folder_(options.wineServer.userFolder / ServerFolderName(prefixRoot)) {
  Start({});
}

FakeWineServer::FakeWineServer(const std::filesystem::path& prefixRoot, const Elsewhere& where)
    : folder_(where.tempFolder / "wine-fake" / ServerFolderName(prefixRoot)) {
  Start(where.processName);
}

void FakeWineServer::Start(const std::string& processName) {
  const std::filesystem::path lockFile = folder_ / "lock";
  std::filesystem::create_directories(folder_);
  // Made before the fork: the child only calls what is safe after it.
  std::string name = processName;
  std::string forever = "infinity";
  char* argv[] = {name.data(), forever.data(), nullptr};
  // The child writes a byte once it holds the lock, and the pipe closes when it has run
  // "sleep" under its name (or, without a name, when it has settled): only then can it
  // be seen as a server in every way.
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
    if (::chdir(folder_.c_str()) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    if (!name.empty()) {
      // The lock stays with the process across exec, since its descriptor stays open;
      // "sleep" runs under the name given as the first word of its command line.
      ::execvp("sleep", argv);
      ::_exit(1);
    }
    ::close(ready[1]);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ssize_t n = 0;
  while (child_ > 0 && (n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  locked_ = child_ > 0 && n == 1;
  while (locked_ && ::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  // The pipe closes early in the exec, before the kernel has laid out the new command
  // line: a look at the process in that moment finds no name at all. Only once the name
  // reads back is the stand-in a server in every way.
  for (int wait = 0; locked_ && !processName.empty() && wait < 200; ++wait) {
    if (FirstWordOf(child_) == processName) break;
    ::usleep(10000);
  }
}

FakeWineServer::~FakeWineServer() {
  Stop();
}

bool FakeWineServer::EndsSoon() {
  for (int wait = 0; child_ > 0 && wait < 100; ++wait) {
    if (::waitpid(child_, nullptr, WNOHANG) == child_) {
      child_ = -1;
      locked_ = false;
      break;
    }
    ::usleep(10000);
  }
  return child_ <= 0;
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
