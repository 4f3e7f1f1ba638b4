/*
 * Runs Wine's programs as child processes with a rebuilt environment and looks after the prefixes
 * they use. SetUp has to come first, since it sets the home folder that Run relies on and makes
 * the shared prefix that ClonedPrefix copies. EndServer is itself two calls of Run, and Run notes
 * each prefix it is given so that TearDown can end whatever servers are left.
 */
#include "wine/real_wine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvane::testing {
namespace fs = std::filesystem;
namespace {

// A missing or empty file gives an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

} // namespace

RealWine& RealWine::Get() {
  // GoogleTest owns and deletes the registered environment, so it is not freed here. The first
  // call must come before RUN_ALL_TESTS, or SetUp would not be run ahead of the tests.
  static RealWine* const environment =
      static_cast<RealWine*>(::testing::AddGlobalTestEnvironment(new RealWine));
  return *environment;
}

bool RealWine::Installed() {
  return OnPath("wine") && OnPath("wineboot") && OnPath("wineserver");
}

void RealWine::SetUp() {
  home_ = temp_.path() / "home";
  fs::create_directories(home_ / "tmp");
  if (!Installed()) return;
  winebootPrefix_ = temp_.path() / "wineboot-prefix";
  const WineRun boot = Run(winebootPrefix_, {"wineboot", "-i"}, {}, std::chrono::seconds(300));
  // The server writes the hives when it ends, so it is stopped before system.reg is looked for and
  // before anyone copies the prefix.
  EndServer(winebootPrefix_);
  if (boot.exitStatus != 0 || !fs::exists(winebootPrefix_ / "system.reg")) {
    throw std::runtime_error("wineboot -i failed: " + boot.errors);
  }
}

void RealWine::TearDown() {
  for (const fs::path& prefix : usedPrefixes_) {
    // A test's prefix may already have been deleted with its temporary folder. Run finds each of
    // these prefixes in usedPrefixes_ and adds nothing, so the loop's iterators stay valid.
    if (fs::exists(prefix)) EndServer(prefix);
  }
}

WineRun RealWine::Run(const fs::path& prefix, const std::vector<std::string>& command,
                      const WineEnvironment& extra, std::chrono::seconds patience) {
  if (std::find(usedPrefixes_.begin(), usedPrefixes_.end(), prefix) == usedPrefixes_.end())
    usedPrefixes_.push_back(prefix);

  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Besides the displays, this drops variables that could point Wine at another server or loader.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WINESERVER", "WINELOADER"})
    variables.erase(name);
  variables["WINEPREFIX"] = prefix.string();
  variables["WINEDEBUG"] = "-all";
  // No menu entries in the user's desktop, no runtime installers asked for.
  variables["WINEDLLOVERRIDES"] = "winemenubuilder.exe,mscoree,mshtml=d";
  variables["HOME"] = home_.string();
  variables["XDG_CONFIG_HOME"] = (home_ / ".config").string();
  variables["XDG_DATA_HOME"] = (home_ / ".local/share").string();
  variables["XDG_CACHE_HOME"] = (home_ / ".cache").string();
  variables["XDG_RUNTIME_DIR"] = (home_ / "run").string();
  variables["TMPDIR"] = (home_ / "tmp").string();
  // Applied last, so a test can override or remove any variable set above.
  for (const auto& [name, value] : extra) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> environmentText;
  for (const auto& [name, value] : variables)
    environmentText.push_back(name + "=" + value);
  // Pointers are taken only after all strings are in place; a growing vector would move them and
  // leave the pointers dangling.
  std::vector<char*> environmentPointers;
  for (std::string& text : environmentText)
    environmentPointers.push_back(text.data());
  environmentPointers.push_back(nullptr);
  std::vector<std::string> arguments = command;
  std::vector<char*> argumentPointers;
  for (std::string& argument : arguments)
    argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);

  const fs::path outputFile = temp_.path() / ("wine-output-" + std::to_string(::getpid()));
  const fs::path errorFile = temp_.path() / ("wine-errors-" + std::to_string(::getpid()));
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  // The child gets a session, and so a process group, of its own, which lets a timeout kill it
  // together with its descendants in that group. Status 127 means the program could not be
  // started, as in a shell.
  if (child == 0) {
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execvpe(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
    ::_exit(127);
  }
  WineRun run;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  for (;;) {
    // Polls instead of blocking, so that the deadline can be checked every 20 ms.
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) {
      // A child ended by a signal leaves exitStatus at -1, as a timeout does.
      if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
      break;
    }
    if (ended < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.output = ReadAll(outputFile);
  run.errors = ReadAll(errorFile);
  return run;
}

void RealWine::EndServer(const fs::path& prefix, const WineEnvironment& extra) {
  Run(prefix, {"wineserver", "-k"}, extra, std::chrono::seconds(60));
  // "-w" returns once the server has gone, or at once when none runs.
  Run(prefix, {"wineserver", "-w"}, extra, std::chrono::seconds(60));
}

ClonedPrefix::ClonedPrefix(const fs::path& root) : root_(root) {
  const fs::path& source = RealWine::Get().WinebootPrefix();
  fs::create_directories(root_);
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    const fs::path target = root_ / entry.path().filename();
    // Only the real drive_c folder is linked file by file; the hives beside it are copied in full,
    // as each test changes its own.
    if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() == "drive_c") {
      // Wine and Corvane replace files by renaming a new one over them, so linked files
      // are never changed underneath the shared prefix.
      fs::copy(entry.path(), target,
               fs::copy_options::recursive | fs::copy_options::create_hard_links |
                   fs::copy_options::copy_symlinks);
    } else {
      // Symbolic links are copied as links: following a drive link such as the one for z: would
      // lead out into the host's file system.
      fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  }
}

ClonedPrefix::~ClonedPrefix() {
  // The server has to end while the prefix folder still exists, so the TempFolder holding it must
  // be declared before this object.
  RealWine::Get().EndServer(root_);
}

} // namespace corvane::testing
