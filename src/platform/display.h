#pragma once

// Whether the desktop's display can be reached: a program that would show a window asks
// before it makes one, since the window toolkit ends the process when its display is
// named but cannot be opened.

#include <string_view>

namespace corvane::platform {

// The X display named by $DISPLAY; false when it is unset or cannot be opened.
bool DisplayReachable();

// The same with the display named here; an empty name means no display.
bool DisplayReachable(std::string_view display);

} // namespace corvane::platform
