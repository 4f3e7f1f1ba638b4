// Which toolkit platforms count as a screen someone sees. A window shown on one that does
// not would wait for an answer nobody can give.

#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::platform {
namespace {

TEST(DisplayTest, OnlyPlatformsThatReachAScreenCount) {
  struct Case {
    std::string toolkitPlatform;
    std::string waylandDisplay;
    bool xAnswers;
    bool inUse;
  };
  const Case cases[] = {
      {"offscreen", "wayland-0", true, false},
      {"offscreen:size=800x600", "", true, false},
      {"minimal", "wayland-0", true, false},
      {"minimalegl", "", true, false},
      {"xcb", "", true, true},
      {"xcb", "wayland-0", false, false},
      {"wayland", "wayland-0", false, true},
      {"wayland-egl", "", true, false},
      {"linuxfb", "", false, true},
      {"", "wayland-0", false, true},
      {"", "", true, true},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    int asked = 0;
    const bool inUse = ScreenInUse(c.toolkitPlatform, c.waylandDisplay, [&] {
      ++asked;
      return c.xAnswers;
    });
    EXPECT_EQ(inUse, c.inUse) << "'" << c.toolkitPlatform << "' '" << c.waylandDisplay << "' "
                              << c.xAnswers;
    // A platform that shows nothing never opens a connection to an X server.
    if (c.toolkitPlatform.starts_with("offscreen") || c.toolkitPlatform.starts_with("minimal")) {
      EXPECT_EQ(asked, 0) << c.toolkitPlatform;
    }
  }
}

} // namespace
} // namespace corvane::platform
