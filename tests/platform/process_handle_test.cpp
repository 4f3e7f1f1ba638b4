#include "platform/process_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/test_processes.h"

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using Tracking = ProcessHandle::Tracking;

// Both ways of following a process are tested here: process descriptors on this kernel,
// and /proc as on kernels without them.
class ProcessHandleTest : public ::testing::TestWithParam<Tracking> {};

TEST_P(ProcessHandleTest, TerminatesAndWaitsForARunningProcess) {
  testing::ChildProcess sleeper("/bin/sleep", {"sleep", "300"});
  auto handle = ProcessHandle::OpenForTermination(sleeper.id(), GetParam());
  ASSERT_TRUE(handle.ok()) << handle.message();
  EXPECT_EQ(handle->Id(), sleeper.id());

  auto early = handle->WaitForExit(20ms);
  ASSERT_TRUE(early.ok()) << early.message();
  EXPECT_FALSE(*early) << "a running process is not reported as ended";

  ASSERT_TRUE(handle->Terminate().ok());
  auto ended = handle->WaitForExit(60s);
  ASSERT_TRUE(ended.ok()) << ended.message();
  EXPECT_TRUE(*ended);
  const int status = sleeper.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // Once the process is gone, terminating and waiting again are harmless.
  EXPECT_TRUE(handle->Terminate().ok());
  EXPECT_TRUE(handle->WaitForExit().ok());
}

TEST_P(ProcessHandleTest, AProcessThatEndedCannotBeOpened) {
  ProcessId gone = 0;
  {
    testing::ChildProcess sleeper("/bin/sleep", {"sleep", "300"});
    gone = sleeper.id();
  } // killed and collected here
  auto handle = ProcessHandle::OpenForTermination(gone, GetParam());
  ASSERT_FALSE(handle.ok());
  EXPECT_NE(handle.message().find("ended"), std::string::npos) << handle.message();

  for (ProcessId invalid : {0, -1, -2}) {
    EXPECT_FALSE(ProcessHandle::OpenForTermination(invalid, GetParam()).ok()) << invalid;
  }
}

TEST_P(ProcessHandleTest, AnEndedButUncollectedChildCountsAsEnded) {
  testing::ChildProcess sleeper("/bin/sleep", {"sleep", "300"});
  auto handle = ProcessHandle::OpenForTermination(sleeper.id(), GetParam());
  ASSERT_TRUE(handle.ok()) << handle.message();
  ::kill(sleeper.id(), SIGKILL);
  auto ended = handle->WaitForExit(60s);
  ASSERT_TRUE(ended.ok()) << ended.message();
  EXPECT_TRUE(*ended);
  EXPECT_TRUE(handle->Terminate().ok());
}

// Another user's process may not be signalled. CI runs as root, which may signal
// anything, so a child gives up root and then tries to open its parent (the test).
TEST_P(ProcessHandleTest, AnotherUsersProcessCannotBeOpened) {
  if (::geteuid() != 0) {
    struct stat init {};
    if (::stat("/proc/1", &init) != 0 || init.st_uid == ::geteuid()) {
      GTEST_SKIP() << "no process of another user to try";
    }
    auto handle = ProcessHandle::OpenForTermination(1, GetParam());
    ASSERT_FALSE(handle.ok());
    EXPECT_NE(handle.message().find("another user"), std::string::npos) << handle.message();
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    auto handle = ProcessHandle::OpenForTermination(::getppid(), GetParam());
    const bool refused = !handle.ok() && handle.message().find("another user") != std::string::npos;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened or wrong reason, 2: could not drop root";
}

INSTANTIATE_TEST_SUITE_P(, ProcessHandleTest,
                         ::testing::Values(Tracking::kAutomatic, Tracking::kProcFolder),
                         [](const auto& info) {
                           return info.param == Tracking::kAutomatic ? "Automatic" : "ProcFolder";
                         });

} // namespace
} // namespace corvane::platform
