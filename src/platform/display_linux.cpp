#include "platform/display.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <string>

namespace corvane::platform {
namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The toolkit's platforms that draw into memory and show nothing on any screen.
constexpr std::array<std::string_view, 3> kUnseenPlatforms = {"offscreen", "minimal", "minimalegl"};

} // namespace

bool DisplayReachable() {
  return DisplayReachable(Variable("DISPLAY"));
}

bool DisplayReachable(std::string_view display) {
  if (display.empty()) return false;
  const std::string name(display);
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  const bool reachable = connection != nullptr && xcb_connection_has_error(connection) == 0;
  // A failed connection is freed the same way.
  if (connection != nullptr) xcb_disconnect(connection);
  return reachable;
}

bool ScreenInUse() {
  return ScreenInUse(Variable("QT_QPA_PLATFORM"), Variable("WAYLAND_DISPLAY"),
                     [] { return DisplayReachable(); });
}

bool ScreenInUse(std::string_view toolkitPlatform, std::string_view waylandDisplay,
                 const std::function<bool()>& xDisplayReachable) {
  // The toolkit takes options after a colon ("offscreen:size=800x600"); the name decides.
  const std::string_view name = toolkitPlatform.substr(0, toolkitPlatform.find(':'));
  for (const std::string_view unseen : kUnseenPlatforms) {
    if (name == unseen) return false;
  }
  if (name == "xcb") return xDisplayReachable();
  if (name.starts_with("wayland")) return !waylandDisplay.empty();
  if (!name.empty()) return true;
  return !waylandDisplay.empty() || xDisplayReachable();
}

} // namespace corvane::platform
