#include "platform/wine_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace corvane::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{50};
// A server that ignores SIGTERM this long is killed; it then leaves the hives as they are.
constexpr std::chrono::milliseconds kKillPatience{2000};

// The name of the server folder of a prefix: Wine formats the device and inode of the
// prefix folder in hexadecimal. Empty when the prefix cannot be looked at.
std::string ServerFolderName(const std::filesystem::path& prefixRoot) {
  struct stat info {};
  if (::stat(prefixRoot.c_str(), &info) != 0) return {};
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return name;
}

// The process that holds a lock on the file, or nothing. Wine's server takes a POSIX
// write lock on it for as long as it runs; F_GETLK reports a lock of another process
// with that process's id.
std::optional<ProcessId> LockHolder(const std::filesystem::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;
  const bool held = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  ::close(fd);
  if (!held) return std::nullopt;
  return static_cast<ProcessId>(query.l_pid);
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

std::optional<std::string> ReadLink(const std::string& link) {
  char target[4096];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsServerName(std::string_view name) {
  return name == "wineserver" || name == "wineserver64" || name == "wineserver32";
}

// Whether the process runs Wine's server: its executable or, since Wine may be started
// through a wrapper script or a loader, the first word of its command line is named so.
bool RunsWineServer(const std::string& procFolder) {
  if (std::optional<std::string> exe = ReadLink(procFolder + "/exe")) {
    if (IsServerName(BaseName(*exe))) return true;
  }
  const int fd = ::open((procFolder + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (length <= 0) return false;
  buffer[length] = '\0';
  return IsServerName(BaseName(std::string_view(buffer)));
}

bool OwnedByUs(ProcessId id) {
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(id)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

// A running server process of this user whose working folder is the prefix's server
// folder, wherever that folder lies.
std::optional<RunningWineServer> ServerProcess(std::string_view serverName) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<RunningWineServer> found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    ProcessId id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (error != std::errc() || end != name.data() + name.size() || id <= 0) continue;
    // The working folder comes first: it rules out nearly every process with one call,
    // and this runs before every registry write.
    const std::string procFolder = "/proc/" + std::string(name);
    std::optional<std::string> cwd = ReadLink(procFolder + "/cwd");
    if (!cwd) continue;
    // A server whose folder was removed underneath it still runs in it.
    constexpr std::string_view kDeleted = " (deleted)";
    if (cwd->ends_with(kDeleted)) cwd->resize(cwd->size() - kDeleted.size());
    if (BaseName(*cwd) != serverName) continue;
    if (!OwnedByUs(id) || !RunsWineServer(procFolder)) continue;
    found = RunningWineServer{*cwd, id};
    break;
  }
  ::closedir(proc);
  return found;
}

std::optional<RunningWineServer> LockedServer(const std::filesystem::path& folder) {
  if (std::optional<ProcessId> holder = LockHolder(folder / "lock"))
    return RunningWineServer{folder, *holder};
  return std::nullopt;
}

// The program as it would be started: a bare name is looked up in $PATH. Empty when it
// is not there.
std::filesystem::path ExecutableOf(const std::filesystem::path& program) {
  if (program.empty()) return {};
  if (program.string().find('/') != std::string::npos)
    return ::access(program.c_str(), X_OK) == 0 ? program : std::filesystem::path();
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs "<program> -k" for the prefix and waits for it, killing it at the deadline. The
// program finds the server through $WINEPREFIX and, for Debian's Wine, through $TMPDIR,
// which must be the temporary folder the server was started with: ours may differ.
void RunKill(const std::filesystem::path& program, const std::filesystem::path& prefixRoot,
             const std::filesystem::path& serverFolder, Clock::time_point deadline) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("WINEPREFIX=") || variable.starts_with("TMPDIR=")) continue;
    variables.emplace_back(variable);
  }
  variables.push_back("WINEPREFIX=" + prefixRoot.string());
  variables.push_back("TMPDIR=" + serverFolder.parent_path().parent_path().string());
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string programText = program.string();
  std::string kill = "-k";
  char* argv[] = {programText.data(), kill.data(), nullptr};

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  for (int stream = 0; stream < 3; ++stream)
    ::posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                       stream == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t child = -1;
  const int spawned =
      ::posix_spawn(&child, programText.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return;
  for (;;) {
    const pid_t ended = ::waitpid(child, nullptr, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    if (Clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

bool GoneBy(const std::filesystem::path& prefixRoot, const WineServerFolders& folders,
            Clock::time_point deadline) {
  for (;;) {
    if (!WineServerRunning(prefixRoot, folders)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

} // namespace

WineServerFolders WineServerFolders::Default() {
  WineServerFolders folders;
  folders.userFolder = "/tmp/.wine-" + std::to_string(::getuid());
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    folders.tempFolders.emplace_back(tmp);
  }
  folders.tempFolders.emplace_back("/tmp");
  folders.serverProgram = "wineserver";
  return folders;
}

std::optional<RunningWineServer> FindWineServer(const std::filesystem::path& prefixRoot,
                                                const WineServerFolders& folders) {
  const std::string serverName = ServerFolderName(prefixRoot);
  if (serverName.empty()) return std::nullopt;

  if (!folders.userFolder.empty()) {
    if (auto server = LockedServer(folders.userFolder / serverName)) return server;
  }
  if (const std::string debianFolder = DebianServerFolderName(prefixRoot); !debianFolder.empty()) {
    const std::filesystem::path folder(debianFolder);
    if (folder.is_absolute()) {
      if (auto server = LockedServer(folder / serverName)) return server;
    } else {
      for (const std::filesystem::path& temp : folders.tempFolders) {
        if (auto server = LockedServer(temp / folder / serverName)) return server;
      }
    }
  }
  if (folders.scanProcesses) return ServerProcess(serverName);
  return std::nullopt;
}

bool WineServerRunning(const std::filesystem::path& prefixRoot, const WineServerFolders& folders) {
  return FindWineServer(prefixRoot, folders).has_value();
}

Status EndWineServer(const std::filesystem::path& prefixRoot, const WineServerFolders& folders,
                     std::chrono::milliseconds patience) {
  std::optional<RunningWineServer> server = FindWineServer(prefixRoot, folders);
  if (!server) return Status::Ok();

  if (const std::filesystem::path program = ExecutableOf(folders.serverProgram); !program.empty()) {
    const Clock::time_point deadline = Clock::now() + patience;
    RunKill(program, prefixRoot, server->folder, deadline);
    if (GoneBy(prefixRoot, folders, deadline)) return Status::Ok();
    server = FindWineServer(prefixRoot, folders);
    if (!server) return Status::Ok();
  }
  if (server->processId > 0 && OwnedByUs(server->processId)) {
    ::kill(server->processId, SIGTERM);
    if (GoneBy(prefixRoot, folders, Clock::now() + patience)) return Status::Ok();
    ::kill(server->processId, SIGKILL);
    if (GoneBy(prefixRoot, folders, Clock::now() + kKillPatience)) return Status::Ok();
  }
  return MakeError("Wine's server for " + prefixRoot.string() + " (" + server->folder.string() +
                   ") could not be ended; it is still running.");
}

} // namespace corvane::platform
