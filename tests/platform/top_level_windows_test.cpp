#include "platform/top_level_windows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_processes.h"

namespace corvane::platform {
namespace {

// Without a display (as in CI), each process stands for one visible window with its
// name, and the guard still finds a running client by its executable name.
TEST(TopLevelWindowsTest, WithoutADisplayProcessesStandForWindows) {
  testing::ChildProcess client("/bin/sleep", {"C:\\Program Files\\Outlook\\OUTLOOK.EXE", "300"});
  // An empty name means no display; a display that cannot be reached means the same.
  for (const char* display : {"", ":4711"}) {
    auto windows = ListTopLevelWindows(display);
    ASSERT_TRUE(windows.ok()) << windows.message();
    const auto found = std::find_if(windows->begin(), windows->end(), [&](const TopLevelWindow& w) {
      return w.processId == client.id();
    });
    ASSERT_NE(found, windows->end()) << display;
    EXPECT_EQ(found->title, "OUTLOOK.EXE");
    EXPECT_EQ(found->processName, "OUTLOOK.EXE");
    EXPECT_EQ(found->handle, static_cast<std::uint64_t>(client.id()));
    EXPECT_TRUE(found->visible);
  }
}

} // namespace
} // namespace corvane::platform
