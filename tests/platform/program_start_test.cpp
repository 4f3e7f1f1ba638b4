#include "platform/program_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/desktop_opener.h"
#include "platform/process_handle.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/test_processes.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Permissions are set last, since a file made read-only first could not be written. The stream is
// already closed by then, which matters for scripts: Linux refuses to run a file that is still
// open for writing.
void WriteFile(const fs::path& path, const std::string& text, fs::perms permissions) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, permissions);
}

// A missing file reads as an empty string, so a script that wrote nothing shows up as a mismatch
// in the comparison.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A script that writes each of its arguments but the first, in brackets, into the file
// named by the first, and renames that file into place only when complete.
fs::path MakeArgumentRecorder(const fs::path& folder, const std::string& name) {
  const fs::path script = folder / name;
  WriteFile(script,
            "#!/bin/sh\nout=\"$1\"; shift\nprintf '[%s]\\n' \"$@\" > \"$out.part\"\n"
            "mv \"$out.part\" \"$out\"\n",
            fs::perms::owner_all);
  return script;
}

// Waits for a detached program to end; it is not our child, so its end is seen through a
// process handle (or it has already ended when the handle cannot be opened).
void WaitForEnd(ProcessId id) {
  auto handle = ProcessHandle::OpenForTermination(id);
  if (handle.ok()) {
    // A timeout and an error both count as false. A failed assertion leaves just this helper, and
    // the calling test goes on.
    ASSERT_TRUE(handle->WaitForExit(60s).value_or(false));
  }
}

TEST(ProgramStartTest, ReportsWhyAProgramCouldNotStartWithACodeBelow32) {
  testing::TempFolder folder;
  // With no execute bit set at all, even root is refused, so the case also holds when the tests
  // run as root.
  WriteFile(folder.path() / "not-executable", "#!/bin/sh\n", fs::perms::owner_read);
  // May be executed, but has neither a "#!" line nor a binary format, so the refusal comes from
  // its content and not from its permissions.
  WriteFile(folder.path() / "not-a-program", "just text\n", fs::perms::owner_all);
  fs::create_directory(folder.path() / "a-folder");
  // A missing folder counts as a missing file, while a plain file used as a folder
  // ("not-executable/program") gives the path code. The bare name near the end has no folder and
  // is searched for.
  const struct {
    fs::path program;
    int code;
  } cases[] = {
      {folder.path() / "missing", kStartFileNotFound},
      {folder.path() / "missing-folder" / "program", kStartFileNotFound},
      {folder.path() / "not-executable" / "program", kStartPathNotFound},
      {folder.path() / "not-executable", kStartAccessDenied},
      {folder.path() / "a-folder", kStartAccessDenied},
      {folder.path() / "not-a-program", kStartBadFormat},
      {"corvane-no-such-program-anywhere", kStartFileNotFound},
      {"", kStartFileNotFound},
  };
  for (const auto& c : cases) {
    const StartOutcome outcome = StartProgram(c.program);
    EXPECT_EQ(outcome.code, c.code) << c.program;
    EXPECT_FALSE(outcome.ok()) << c.program;
    EXPECT_LT(outcome.code, kStartFirstSuccessCode) << c.program;
    EXPECT_FALSE(outcome.message.empty()) << c.program;
  }
}

TEST(ProgramStartTest, StartedProgramIsDetachedAndHoldsNoDescriptorOfOurs) {
  // A descriptor without close-on-exec, as CTest's output pipe is to us.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);

  // Set up before the start and given the id before the first check that can leave the test, so a
  // failure does not leave a five-minute sleeper behind.
  testing::KillOnExit cleanup;
  const StartOutcome outcome = StartProgram("sleep", std::vector<std::string>{"300"});
  cleanup.Add(outcome.id);
  ::close(pipe[1]);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(outcome.code, kStartSucceeded);
  ASSERT_GT(outcome.id, 0);

  // The pipe's last writer was ours, so it reads as closed at once.
  pollfd reader{pipe[0], POLLIN, 0};
  // Poll also returns 1 when the other end hangs up, without being asked for that event. Had the
  // program inherited the writing end, this would time out after 60 seconds and return 0.
  ASSERT_EQ(::poll(&reader, 1, 60000), 1) << "the started program holds our pipe";
  char byte = 0;
  EXPECT_EQ(::read(pipe[0], &byte, 1), 0);
  ::close(pipe[0]);

  // The program's loader opens and closes files of its own as it starts, so the
  // descriptors are looked at until they settle; one inherited from us never would.
  const fs::path descriptors = fs::path("/proc") / std::to_string(outcome.id) / "fd";
  const std::map<std::string, fs::path> expected = {
      {"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}};
  std::map<std::string, fs::path> open;
  // The first look comes without a pause; after that there are up to 999 pauses of 10 ms, so about
  // ten seconds before the last state is compared.
  for (int attempt = 0; attempt < 1000 && open != expected; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(10ms);
    open.clear();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      // A descriptor can be closed between the listing and this call; it is then skipped, and the
      // next attempt sees the new state.
      const fs::path target = fs::read_symlink(entry.path(), error);
      if (!error) open[entry.path().filename().string()] = target;
    }
  }
  EXPECT_EQ(open, expected);

  EXPECT_NE(::getsid(outcome.id), ::getsid(0)) << "not in a session of its own";
  std::ifstream stat(fs::path("/proc") / std::to_string(outcome.id) / "stat");
  std::string id, name, state;
  ProcessId parent = 0;
  // Splitting at blanks works because the name "(sleep)" has none; a blank in it would shift the
  // parent to a later field.
  stat >> id >> name >> state >> parent;
  EXPECT_NE(parent, ::getpid()) << "the started program is our child";

  auto handle = ProcessHandle::OpenForTermination(outcome.id);
  ASSERT_TRUE(handle.ok()) << handle.message();
  ASSERT_TRUE(handle->Terminate().ok());
  EXPECT_TRUE(handle->WaitForExit(60s).value_or(false));
}

TEST(ProgramStartTest, PassesArgumentsExactlyAndSplitsWindowsParameters) {
  testing::TempFolder folder;
  const fs::path recorder = MakeArgumentRecorder(folder.path(), "recorder");

  const fs::path exact = folder.path() / "exact.txt";
  // No shell may touch these: "$HOME" and ";ls" must arrive as written, and the empty argument
  // must not vanish. The first argument is the output file, so six are recorded.
  const StartOutcome first =
      StartProgram(recorder, std::vector<std::string>{exact.string(), "two words", "it's", "$HOME",
                                                      ";ls", "", "a\"b"});
  ASSERT_TRUE(first.ok()) << first.message;
  // StartProgram returns while the script may still be running, so the file is read after its end.
  WaitForEnd(first.id);
  EXPECT_EQ(ReadFile(exact), "[two words]\n[it's]\n[$HOME]\n[;ls]\n[]\n[a\"b]\n");

  const fs::path windows = folder.path() / "windows.txt";
  // The text form is split by the Windows rules. The path is quoted because a temporary folder's
  // name may hold blanks.
  const StartOutcome second = StartProgram(recorder, "\"" + windows.string() + "\" \"/auto\"");
  ASSERT_TRUE(second.ok()) << second.message;
  WaitForEnd(second.id);
  EXPECT_EQ(ReadFile(windows), "[/auto]\n");
}

TEST(ProgramStartTest, SplitsParametersTheWayWindowsProgramsDo) {
  // A pair of quotes with nothing inside is one empty argument, while blanks alone give none.
  // Quotes inside a word group without ending it, so a"b c"d is the single argument "ab cd", and a
  // doubled quote within quotes stands for one quote.
  const struct {
    const char* parameters;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"\"/auto\"", {"/auto"}},
      {"/b /c:eudora  /p:D:\\x", {"/b", "/c:eudora", "/p:D:\\x"}},
      {"\"C:\\Program Files\\a.cvb\" next", {"C:\\Program Files\\a.cvb", "next"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"a\\\\b", {"a\\\\b"}},        // backslashes before no quote stay
      {"a\\\"b", {"a\"b"}},          // an odd run escapes the quote
      {"\"a\\\\\" b", {"a\\", "b"}}, // an even run halves and the quote groups
      {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitWindowsParameters(c.parameters), c.arguments) << c.parameters;
  }
}

TEST(DesktopOpenerTest, StartsTheOpenerWithTheTargetAsOneArgument) {
  testing::TempFolder folder;
  const fs::path output = folder.path() / "opened.txt";
  // PATH will hold just this folder, so mv is called by its full path. The rename makes the output
  // appear complete or not at all.
  WriteFile(folder.path() / "xdg-open",
            "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"" + output.string() + ".part\"\n/bin/mv \"" +
                output.string() + ".part\" \"" + output.string() + "\"\n",
            fs::perms::owner_all);
  const testing::ScopedEnvironment path("PATH", folder.path().string());

  // A target that starts with a dash must arrive as "./-help", or the opener would take it for an
  // option.
  const struct {
    const char* target;
    const char* received;
  } cases[] = {
      {"/home/bob/My Backups/Mail 1.cvb", "[/home/bob/My Backups/Mail 1.cvb]\n"},
      {"https://example.org/support?a=1&b=`id`", "[https://example.org/support?a=1&b=`id`]\n"},
      {"-help", "[./-help]\n"},
  };
  for (const auto& c : cases) {
    // Removes the previous case's output, so an opener that writes nothing cannot pass with an old
    // result.
    fs::remove(output);
    const StartOutcome outcome = OpenWithAssociatedProgram(c.target);
    ASSERT_TRUE(outcome.ok()) << outcome.message;
    WaitForEnd(outcome.id);
    EXPECT_EQ(ReadFile(output), c.received) << c.target;
  }
}

TEST(DesktopOpenerTest, MissingOpenerIsAFailure) {
  // An empty folder as the whole PATH hides an opener installed on the machine.
  testing::TempFolder emptyFolder;
  const testing::ScopedEnvironment path("PATH", emptyFolder.path().string());
  const StartOutcome outcome = OpenWithAssociatedProgram("/tmp");
  EXPECT_EQ(outcome.code, kStartFileNotFound);
}

} // namespace
} // namespace corvane::platform
