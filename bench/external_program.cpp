/*
 * Finds an external program on the path, runs it as a child process and returns its exit code,
 * times and peak memory. RunProgram alternates between a wait4 that does not block and
 * StopRequest::WaitForChild, so a stop is noticed while the child still works. Setup failures
 * inside the child arrive as exit codes 126 and 127, not as exceptions.
 */
#include "external_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvane::bench {
namespace {

namespace fs = std::filesystem;

double Seconds(const timeval& time) {
  return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// Keeps the last 2000 bytes, where the final error usually stands. A file that cannot be opened
// gives an empty string.
std::string TailOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kKept = 2000;
  return text.size() > kKept ? text.substr(text.size() - kKept) : text;
}

} // namespace

std::optional<fs::path> FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  // Folders are tried from left to right and the first hit wins. Empty parts are skipped: "/a::/b"
  // tries /a and /b.
  while (!folders.empty()) {
    const size_t end = folders.find(':');
    const std::string_view folder = folders.substr(0, end);
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    // The execute permission alone would also accept a folder that may be entered.
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                      const fs::path& folder, const fs::path& errorFile, StopRequest& stop) {
  // Everything the child needs is prepared before the fork: after it, only calls that are
  // safe in a child of a possibly threaded process are made.
  std::vector<std::string> storage{program.string()};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  // These pointers lead into storage, so it must be complete first: a later insertion could move
  // the strings.
  std::vector<char*> argv;
  for (std::string& argument : storage)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Opened for reading and writing because it serves as both input and output. The originals close
  // at exec; the dup2 copies stay open.
  const int input = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (input < 0 || error < 0) {
    if (input >= 0) ::close(input);
    if (error >= 0) ::close(error);
    throw std::runtime_error("cannot open the standard streams for " + program.string());
  }

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    stop.RestoreInChild();
    if (::dup2(input, 0) < 0 || ::dup2(input, 1) < 0 || ::dup2(error, 2) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input);
  ::close(error);
  if (child < 0) throw std::runtime_error("cannot start " + program.string());

  ProgramRun run;
  int status = 0;
  rusage usage{};
  for (;;) {
    // Returns 0 while the child still runs; an interrupted call is simply tried again.
    const pid_t ended = ::wait4(child, &status, WNOHANG, &usage);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("lost the child process");
    if (!stop.WaitForChild(std::chrono::milliseconds(500))) {
      ::kill(child, SIGKILL);
      // Waits for the killed child, so that no zombie remains and it no longer writes when the
      // temporary folder is removed.
      while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      throw Stopped();
    }
  }
  run.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  // Linux reports this in kilobytes: 2048 becomes 2,097,152 bytes.
  run.peakBytes = double(usage.ru_maxrss) * 1024;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (run.exitCode != 0) run.errorOutput = TailOf(errorFile);
  return run;
}

} // namespace corvane::bench
