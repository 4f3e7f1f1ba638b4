#include "platform/program_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane::platform {
namespace {

// What the two forked processes tell the caller through the report pipe. Each report is
// one write of a few bytes, which a pipe never splits or interleaves.
enum class ReportKind : int { kStarted, kSetupFailed, kExecFailed };

struct Report {
  ReportKind kind;
  int value; // the started process's id, or errno
};

void SendReport(int pipe, ReportKind kind, int value) {
  const Report report{kind, value};
  while (::write(pipe, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

bool IsExecutableFile(const std::filesystem::path& candidate) {
  struct stat info {};
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(candidate.c_str(), X_OK) == 0;
}

bool IsRegularFile(const std::filesystem::path& candidate) {
  struct stat info {};
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The program as the shell would find it. A file found in $PATH that may not be executed
// is still returned, so that the start reports why it failed.
std::filesystem::path Resolve(const std::filesystem::path& program) {
  const std::string name = program.string();
  if (name.empty() || name.find('/') != std::string::npos) return program;
  const char* searchPath = std::getenv("PATH");
  const std::string_view folders =
      searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
  std::filesystem::path firstFound;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    const std::string_view folder = folders.substr(start, end - start);
    const std::filesystem::path candidate =
        std::filesystem::path(folder.empty() ? "." : std::string(folder)) / name;
    if (IsExecutableFile(candidate)) return candidate;
    if (firstFound.empty() && IsRegularFile(candidate)) firstFound = candidate;
    start = end + 1;
  }
  return firstFound;
}

StartOutcome Failure(int code, std::string message) {
  return StartOutcome{code, 0, std::move(message)};
}

StartOutcome ExecFailure(const std::filesystem::path& program, int error) {
  const std::string quoted = "\"" + program.string() + "\"";
  switch (error) {
  case ENOENT:
    return Failure(kStartFileNotFound, "The program " + quoted + " does not exist.");
  case ENOTDIR:
    return Failure(kStartPathNotFound, "The folder of the program " + quoted + " does not exist.");
  case EACCES:
  case EPERM:
    return Failure(kStartAccessDenied, "The program " + quoted + " may not be executed.");
  case ENOEXEC:
    return Failure(kStartBadFormat, "The file " + quoted + " is not a program.");
  case ENOMEM:
  case EAGAIN:
    return Failure(kStartOutOfMemory, "There is not enough memory to start " + quoted + ".");
  default:
    return Failure(kStartFailed, "Cannot start " + quoted + ": " + std::strerror(error));
  }
}

// Everything the forked processes need is prepared before the fork: between fork and
// exec only async-signal-safe calls are allowed, since another thread may have held a
// lock (of the allocator, for instance) at the moment of the fork.
struct LaunchPlan {
  std::string executable;
  std::vector<char*> argv;
  int reportPipe = -1;
  int highestDescriptor = 1024;
};

void CloseDescriptorsFrom(unsigned first, unsigned last, int highestDescriptor) {
  if (first > last) return;
  if (::close_range(first, last, 0) == 0) return;
  // Kernels before 5.9 lack close_range.
  const unsigned end =
      last < static_cast<unsigned>(highestDescriptor) ? last : highestDescriptor - 1;
  for (unsigned fd = first; fd <= end; ++fd)
    ::close(static_cast<int>(fd));
}

[[noreturn]] void RunProgram(const LaunchPlan& plan) {
  // The report pipe is moved above the standard streams first, in case the caller runs
  // with one of them closed and the pipe took its number.
  const int report = ::fcntl(plan.reportPipe, F_DUPFD_CLOEXEC, 3);
  if (report < 0) ::_exit(127);
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull < 0) {
    SendReport(report, ReportKind::kSetupFailed, errno);
    ::_exit(127);
  }
  for (int stream = 0; stream <= 2; ++stream) {
    if (::dup2(devNull, stream) < 0) {
      SendReport(report, ReportKind::kSetupFailed, errno);
      ::_exit(127);
    }
  }
  CloseDescriptorsFrom(3, static_cast<unsigned>(report) - 1, plan.highestDescriptor);
  CloseDescriptorsFrom(static_cast<unsigned>(report) + 1, ~0U, plan.highestDescriptor);

  // Handlers and the signal mask are ours, not the program's.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal)
    ::sigaction(signal, &defaultAction, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execv(plan.executable.c_str(), plan.argv.data());
  SendReport(report, ReportKind::kExecFailed, errno);
  ::_exit(127);
}

// The first child starts a session and the program in it, reports the program's id and
// ends at once; the program is then nobody's child but the system's, and as it is not
// the leader of its session it can never take a terminal as its own.
[[noreturn]] void RunIntermediate(const LaunchPlan& plan) {
  ::setsid();
  const pid_t program = ::fork();
  if (program == 0) RunProgram(plan);
  if (program < 0) {
    SendReport(plan.reportPipe, ReportKind::kSetupFailed, errno);
    ::_exit(1);
  }
  SendReport(plan.reportPipe, ReportKind::kStarted, program);
  ::_exit(0);
}

} // namespace

StartOutcome StartProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments) {
  const std::filesystem::path executable = Resolve(program);
  if (executable.empty()) {
    return Failure(kStartFileNotFound, "The program \"" + program.string() + "\" was not found.");
  }

  LaunchPlan plan;
  plan.executable = executable.string();
  std::vector<std::string> argvStorage;
  argvStorage.reserve(arguments.size() + 1);
  argvStorage.push_back(plan.executable);
  argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
  for (auto& argument : argvStorage)
    plan.argv.push_back(argument.data());
  plan.argv.push_back(nullptr);
  if (rlimit limit{}; ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    plan.highestDescriptor = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
  }

  int reportPipe[2];
  if (::pipe2(reportPipe, O_CLOEXEC) != 0) return ExecFailure(executable, errno);
  plan.reportPipe = reportPipe[1];

  // Signals stay blocked across the fork, so that none of our handlers runs in a child
  // before the program has reset them.
  sigset_t all, previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t intermediate = ::fork();
  if (intermediate == 0) {
    ::close(reportPipe[0]);
    RunIntermediate(plan);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(reportPipe[1]);
  if (intermediate < 0) {
    ::close(reportPipe[0]);
    return ExecFailure(executable, forkError);
  }

  // The pipe reaches its end when the program has been executed (the descriptor closes
  // on exec) or has given up, and the intermediate process has ended.
  ProcessId started = 0;
  int failure = 0;
  bool failed = false;
  Report report{};
  size_t filled = 0;
  for (;;) {
    const ssize_t n =
        ::read(reportPipe[0], reinterpret_cast<char*>(&report) + filled, sizeof report - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
    if (filled < sizeof report) continue;
    filled = 0;
    if (report.kind == ReportKind::kStarted) {
      started = report.value;
    } else {
      failed = true;
      failure = report.value;
    }
  }
  ::close(reportPipe[0]);
  int status = 0;
  while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }

  if (failed) return ExecFailure(executable, failure);
  if (started <= 0) {
    return Failure(kStartFailed, "Cannot start \"" + executable.string() + "\".");
  }
  return StartOutcome{kStartSucceeded, started, {}};
}

StartOutcome StartProgram(const std::filesystem::path& program) {
  return StartProgram(program, std::vector<std::string>{});
}

StartOutcome StartProgram(const std::filesystem::path& program, std::string_view parameters) {
  return StartProgram(program, SplitWindowsParameters(parameters));
}

std::vector<std::string> SplitWindowsParameters(std::string_view parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  size_t i = 0;
  while (i < parameters.size()) {
    const char c = parameters[i];
    if (c == '\\') {
      size_t backslashes = 0;
      while (i < parameters.size() && parameters[i] == '\\')
        ++backslashes, ++i;
      if (i < parameters.size() && parameters[i] == '"') {
        // 2n backslashes and a quote: n backslashes, and the quote groups; 2n + 1: n
        // backslashes and a literal quote.
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          current.push_back('"');
          ++i;
        }
      } else {
        current.append(backslashes, '\\');
      }
      inArgument = true;
      continue;
    }
    if (c == '"') {
      // Inside quotes, two quotes in a row stand for one literal quote.
      if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
        current.push_back('"');
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      inArgument = true;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    current.push_back(c);
    inArgument = true;
    ++i;
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

} // namespace corvane::platform
