#pragma once

// Whether the desktop's display can be reached: a program that would show a window asks
// before it makes one, since the window toolkit ends the process when its display is
// named but cannot be opened, and a window that no screen shows waits for an answer that
// never comes.

#include <functional>
#include <string_view>

namespace corvane::platform {

// The X display named by $DISPLAY; false when it is unset or cannot be opened.
bool DisplayReachable();

// The same with the display named here; an empty name means no display.
bool DisplayReachable(std::string_view display);

// Whether a window shown now reaches a screen that someone looks at. The window
// toolkit's platform may be chosen in $QT_QPA_PLATFORM: X ("xcb") counts when its display
// answers, Wayland when $WAYLAND_DISPLAY names one, and a platform that draws into
// memory only ("offscreen", "minimal", as a service or a test harness sets) never
// counts, since a question asked there would wait for ever. A framebuffer or a remote
// screen counts as it stands. Without a choice, Wayland or a reachable X display counts.
bool ScreenInUse();

// The same decision with the variables given: the toolkit platform as set (options after
// a colon included), $WAYLAND_DISPLAY, and how to learn whether the X display answers.
bool ScreenInUse(std::string_view toolkitPlatform, std::string_view waylandDisplay,
                 const std::function<bool()>& xDisplayReachable);

} // namespace corvane::platform
