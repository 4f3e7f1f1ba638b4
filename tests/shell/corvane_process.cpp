#include "shell/corvane_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_folder.h"

extern char** environ;

namespace corvane::shell {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& given) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    // A name in `given` is dropped here and added once below. The loop below does not filter, so a
    // test can still pass QT_QPA_PLATFORM=offscreen although the inherited value is removed.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
        given.contains(name))
      continue;
    variables.push_back(variable);
  }
  for (const auto& [name, value] : given)
    variables.push_back(name + "=" + value);
  return variables;
}

// Starts the program with its streams going to outPath and errPath, and a file-size
// limit unless fileSizeLimit is 0; -1 when it cannot.
pid_t StartCorvane(const std::vector<std::string>& parameters,
                   const std::map<std::string, std::string>& environment, CorvaneTerminal terminal,
                   const std::string& outPath, const std::string& errPath,
                   uint64_t fileSizeLimit = 0, const CorvaneLaunch& launch = {}) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> arguments = {launch.program};
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = ChildEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (terminal == CorvaneTerminal::kNone) setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = terminal == CorvaneTerminal::kErrorOnTerminal
                        ? open("/dev/tty", O_WRONLY)
                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    if (!launch.workingFolder.empty() && chdir(launch.workingFolder.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (fileSizeLimit > 0) {
      // Without the signal ignored, the first write past the limit would kill the program
      // instead of failing; the ignored signal stays ignored across execve.
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// Waits for the child until deadline; then kills it (and its session, when it has one of
// its own) and collects it. True when the child ended by itself.
bool WaitOrKill(pid_t child, std::chrono::steady_clock::time_point deadline, bool ownSession,
                int& status) {
  for (;;) {
    // Checked before the deadline, so a child that has already ended counts as ended by itself
    // even when no time is left.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // Sleeps 1 ms or whatever remains, if that is less: with 300 microseconds to go it asks for
    // 300, so short kill delays are not stretched to a full millisecond.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        deadline - now, std::chrono::milliseconds(1)));
  }
  if (ownSession) kill(-child, SIGKILL);
  // Needed besides the group kill: a child that has not reached setsid yet has no group of its own
  // to signal.
  kill(child, SIGKILL);
  // Collects the killed child so that no zombie stays behind, and fills `status`, which the
  // callers read next.
  waitpid(child, &status, 0);
  return false;
}

} // namespace

CorvaneRun RunCorvane(const std::vector<std::string>& parameters,
                      const std::map<std::string, std::string>& environment,
                      CorvaneTerminal terminal, std::chrono::seconds patience) {
  return RunCorvane(CorvaneLaunch{}, parameters, environment, terminal, patience);
}

CorvaneRun RunCorvane(const CorvaneLaunch& launch, const std::vector<std::string>& parameters,
                      const std::map<std::string, std::string>& environment,
                      CorvaneTerminal terminal, std::chrono::seconds patience) {
  testing::TempFolder streams;
  const std::string outPath = (streams.path() / "out").string();
  const std::string errPath = (streams.path() / "err").string();
  CorvaneRun run;
  const pid_t child = StartCorvane(parameters, environment, terminal, outPath, errPath, 0, launch);
  if (child < 0) return run;

  int status = 0;
  // The session flag must match StartCorvane, which calls setsid exactly for kNone.
  if (!WaitOrKill(child, std::chrono::steady_clock::now() + patience,
                  terminal == CorvaneTerminal::kNone, status)) {
    run.standardError = "corvane did not end in time\n";
  }
  // A child ended by a signal has no exit status, so exitStatus keeps its -1.
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.standardOutput = ReadAll(outPath);
  // Appended, so that the timeout message set above stays in front of the program's own text.
  run.standardError += ReadAll(errPath);
  return run;
}

CorvaneRun RunCorvaneWithFileSizeLimit(const std::vector<std::string>& parameters,
                                       const std::map<std::string, std::string>& environment,
                                       uint64_t fileSizeLimit) {
  testing::TempFolder streams;
  const std::string outPath = (streams.path() / "out").string();
  const std::string errPath = (streams.path() / "err").string();
  CorvaneRun run;
  const pid_t child = StartCorvane(parameters, environment, CorvaneTerminal::kNone, outPath,
                                   errPath, fileSizeLimit);
  if (child < 0) return run;
  int status = 0;
  if (!WaitOrKill(child, std::chrono::steady_clock::now() + std::chrono::seconds(60), true,
                  status)) {
    run.standardError = "corvane did not end in time\n";
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.standardOutput = ReadAll(outPath);
  run.standardError += ReadAll(errPath);
  return run;
}

KilledCorvaneRun RunCorvaneKilledAfter(const std::vector<std::string>& parameters,
                                       const std::map<std::string, std::string>& environment,
                                       std::chrono::microseconds delay) {
  testing::TempFolder streams;
  const std::string outPath = (streams.path() / "out").string();
  const std::string errPath = (streams.path() / "err").string();
  KilledCorvaneRun result;
  const pid_t child =
      StartCorvane(parameters, environment, CorvaneTerminal::kNone, outPath, errPath);
  if (child < 0) return result;

  int status = 0;
  // A kill is an expected result here, so it goes into `killed` and no timeout message is added to
  // the error text.
  result.killed = !WaitOrKill(child, std::chrono::steady_clock::now() + delay, true, status);
  if (WIFEXITED(status)) result.run.exitStatus = WEXITSTATUS(status);
  result.run.standardOutput = ReadAll(outPath);
  result.run.standardError = ReadAll(errPath);
  return result;
}

} // namespace corvane::shell
