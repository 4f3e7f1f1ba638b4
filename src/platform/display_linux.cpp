#include "platform/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace corvane::platform {

bool DisplayReachable() {
  const char* display = std::getenv("DISPLAY");
  return DisplayReachable(display != nullptr ? display : "");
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

} // namespace corvane::platform
