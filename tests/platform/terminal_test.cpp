// Whether standard error is a terminal, asked in child sessions: with standard error on a
// pseudo-terminal, on /dev/null beside one, and with no terminal at all.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/terminal.h"
#include "support/child_session.h"

namespace corvane::platform {
namespace {

using corvane::testing::ChildSession;

std::string ColumnsText() {
  const std::optional<int> columns = StandardErrorColumns();
  return columns ? std::to_string(*columns) : "none";
}

TEST(TerminalTest, OnlyAStandardErrorOnATerminalHasColumns) {
  struct Case {
    const char* label;
    ChildSession::Terminal terminal;
    bool errorOnTerminal;
    // Columns set on the terminal first; 0 leaves its size unknown.
    unsigned short width;
    std::string expected;
  };
  const Case cases[] = {
      {"terminal of 132 columns", ChildSession::Terminal::kPseudoTerminal, true, 132, "132"},
      {"terminal that tells no size", ChildSession::Terminal::kPseudoTerminal, true, 0, "80"},
      // The program's terminal prompts still reach the user, but the log gets plain lines.
      {"redirected beside a terminal", ChildSession::Terminal::kPseudoTerminal, false, 132, "none"},
      {"no terminal", ChildSession::Terminal::kNone, false, 0, "none"},
  };
  for (const Case& c : cases) {
    ChildSession child(c.terminal, [&c] {
      if (c.errorOnTerminal) {
        const int tty = ::open("/dev/tty", O_RDWR);
        if (tty < 0) return std::string("no tty");
        winsize size{};
        size.ws_col = c.width;
        size.ws_row = 24;
        ::ioctl(tty, TIOCSWINSZ, &size);
        ::dup2(tty, STDERR_FILENO);
        ::close(tty);
      }
      return ColumnsText();
    });
    EXPECT_EQ(child.Result(), c.expected) << c.label;
  }
}

} // namespace
} // namespace corvane::platform
