#include "shell/corvane_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_folder.h"

extern char** environ;

namespace corvane::shell {
namespace {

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
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
        given.contains(name))
      continue;
    variables.push_back(variable);
  }
  for (const auto& [name, value] : given)
    variables.push_back(name + "=" + value);
  return variables;
}

} // namespace

CorvaneRun RunCorvane(const std::vector<std::string>& parameters,
                      const std::map<std::string, std::string>& environment,
                      CorvaneTerminal terminal, std::chrono::seconds patience) {
  testing::TempFolder streams;
  const std::string outPath = (streams.path() / "out").string();
  const std::string errPath = (streams.path() / "err").string();

  // Everything the child needs is made before the fork.
  std::vector<std::string> arguments = {kCorvanePath};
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
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  CorvaneRun run;
  if (child < 0) return run;

  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.standardError = "corvane did not end in time\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.standardOutput = ReadAll(outPath);
  run.standardError += ReadAll(errPath);
  return run;
}

} // namespace corvane::shell
