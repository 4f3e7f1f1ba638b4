#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace corvane::platform {
namespace {

// What a terminal that does not report its size (a serial line, some emulators before
// their first resize) is taken to hold.
constexpr int kDefaultColumns = 80;

} // namespace

std::optional<int> StandardErrorColumns() {
  if (::isatty(STDERR_FILENO) == 0) return std::nullopt;
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return static_cast<int>(size.ws_col);
}

} // namespace corvane::platform
