// Prompts on the controlling terminal. They open /dev/tty rather than using the standard
// streams, so that a command run with its output redirected still asks its questions
// where the user sees them. A closed terminal or end of input (Ctrl-D) takes the
// prompt's cancel answer; anything that is not a valid answer is asked again.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/prompts.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

constexpr std::size_t kMaximumLineLength = 4096;

// Sets the terminal's modes for one read and puts the previous ones back afterwards.
class TerminalModeGuard {
public:
  TerminalModeGuard(int fd, bool hidden) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    active_ = true;
    termios modes = saved_;
    if (hidden) {
      // Character by character, without echo and without signal keys, so that Ctrl-C
      // cancels the prompt instead of ending the program with echo still off.
      modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
      modes.c_cc[VMIN] = 1;
      modes.c_cc[VTIME] = 0;
    } else {
      modes.c_lflag |= ICANON | ECHO;
    }
    ::tcsetattr(fd_, TCSANOW, &modes);
  }
  TerminalModeGuard(const TerminalModeGuard&) = delete;
  TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;
  ~TerminalModeGuard() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }

private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Text from elsewhere (window titles of other programs, language files) must not be able
// to drive the terminal, so control characters and stray bytes are shown as '?'. Windows
// line ends become plain ones.
std::string Printable(std::string_view text) {
  std::u32string out;
  const std::u32string codePoints = DecodeUtf8(text);
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    const char32_t c = codePoints[i];
    if (c == U'\r' || c == U'\n') {
      const char32_t next = i + 1 < codePoints.size() ? codePoints[i + 1] : 0;
      if ((next == U'\r' || next == U'\n') && next != c) ++i;
      out.push_back(U'\n');
    } else if ((c < 0x20 && c != U'\t') || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000)) {
      out.push_back(U'?');
    } else {
      out.push_back(c);
    }
  }
  return EncodeUtf8(out);
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool Is(const std::string& answer, const char* key, const char* word) {
  return answer == key || answer == word;
}

const char* IconMark(MessageIcon icon) {
  switch (icon) {
  case MessageIcon::kError:
    return "(x) ";
  case MessageIcon::kWarning:
    return "(!) ";
  case MessageIcon::kInformation:
    return "(i) ";
  case MessageIcon::kQuestion:
    return "(?) ";
  case MessageIcon::kNone:
    break;
  }
  return "";
}

class TerminalPrompts final : public Prompts {
public:
  explicit TerminalPrompts(int fd) : fd_(fd) {}
  TerminalPrompts(const TerminalPrompts&) = delete;
  TerminalPrompts& operator=(const TerminalPrompts&) = delete;
  ~TerminalPrompts() override { ::close(fd_); }

  MessageAnswer ShowMessage(const MessageRequest& request) override {
    WriteHeading(request.caption);
    Write(std::string(IconMark(request.icon)) + Printable(request.text) + "\n");
    const char* hint = request.buttons == MessageButtons::kOk         ? "[Enter = OK] "
                       : request.buttons == MessageButtons::kOkCancel ? "[o = OK, c = Cancel] "
                                                                      : "[y = Yes, n = No] ";
    for (;;) {
      Write(hint);
      const std::optional<std::string> line = ReadLine();
      if (!line) return DismissAnswer(request.buttons);
      const std::string answer = AsciiLower(Trimmed(*line));
      switch (request.buttons) {
      case MessageButtons::kOk:
        if (answer.empty() || Is(answer, "o", "ok")) return MessageAnswer::kOk;
        break;
      case MessageButtons::kOkCancel:
        if (Is(answer, "o", "ok")) return MessageAnswer::kOk;
        if (Is(answer, "c", "cancel")) return MessageAnswer::kCancel;
        break;
      case MessageButtons::kYesNo:
        if (Is(answer, "y", "yes")) return MessageAnswer::kYes;
        if (Is(answer, "n", "no")) return MessageAnswer::kNo;
        break;
      }
    }
  }

  std::optional<std::string> AskPassword(const PasswordRequest& request) override {
    WriteHeading(request.caption);
    std::optional<std::string> password;
    {
      // Echo goes off before the label appears, so nothing typed after it is shown.
      TerminalModeGuard hidden(fd_, true);
      Write(Printable(request.label) + " ");
      password = ReadHiddenLine();
    }
    Write("\n");
    return password;
  }

  RunningProgramsChoice AskAboutRunningPrograms(const RunningProgramsRequest& request) override {
    WriteHeading(request.caption);
    std::string listing = Printable(request.label) + "\n";
    for (const std::string& title : request.windowTitles) {
      listing += "  " + Printable(title) + "\n";
    }
    Write(listing);
    const std::string hint = "[o = " + Printable(request.checkAgainCaption) +
                             ", a = " + Printable(request.closeAllCaption) +
                             ", c = " + Printable(request.cancelCaption) + "] ";
    for (;;) {
      Write(hint);
      const std::optional<std::string> line = ReadLine();
      if (!line) return RunningProgramsChoice::kCancel;
      const std::string answer = AsciiLower(Trimmed(*line));
      if (answer == "o") return RunningProgramsChoice::kCheckAgain;
      if (answer == "a") return RunningProgramsChoice::kCloseAll;
      if (answer == "c") return RunningProgramsChoice::kCancel;
    }
  }

  std::optional<std::string> AskForVolume(const VolumeRequest& request) override {
    WriteHeading(request.caption);
    Write(Printable(request.text) + "\n" + Printable(request.path) + "\n");
    const bool reading = request.direction == VolumeDirection::kReading;
    for (;;) {
      Write(reading ? "[Enter = OK, c = Cancel, or a path] " : "[Enter = OK, c = Cancel] ");
      const std::optional<std::string> line = ReadLine();
      if (!line) return std::nullopt;
      const std::string typed = Trimmed(*line);
      const std::string answer = AsciiLower(typed);
      if (answer.empty() || Is(answer, "o", "ok")) return request.path;
      if (Is(answer, "c", "cancel")) return std::nullopt;
      if (reading) return typed;
    }
  }

private:
  void WriteHeading(const std::string& caption) {
    Write("\n");
    if (!caption.empty()) Write("-- " + Printable(caption) + " --\n");
  }

  // A terminal that has gone away shows up as end of input on the next read.
  void Write(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // One byte, nullopt at end of input or when the terminal is gone.
  std::optional<char> ReadByte() {
    for (;;) {
      char c = 0;
      const ssize_t n = ::read(fd_, &c, 1);
      if (n == 1) return c;
      if (n < 0 && errno == EINTR) continue;
      return std::nullopt;
    }
  }

  // A line as the terminal's own line editing delivers it; nullopt at end of input.
  std::optional<std::string> ReadLine() {
    TerminalModeGuard lineMode(fd_, false);
    std::string line;
    for (;;) {
      const std::optional<char> c = ReadByte();
      if (!c) {
        if (line.empty()) return std::nullopt;
        return line;
      }
      if (*c == '\n') return line;
      if (line.size() < kMaximumLineLength) line.push_back(*c);
    }
  }

  // A line read key by key with echo off. Backspace removes the last character, Ctrl-U
  // the whole line; Ctrl-C, or Ctrl-D on an empty line, cancels.
  std::optional<std::string> ReadHiddenLine() {
    std::string line;
    for (;;) {
      const std::optional<char> c = ReadByte();
      if (!c) return std::nullopt;
      switch (*c) {
      case '\r':
      case '\n':
        return line;
      case '\x03':
        return std::nullopt;
      case '\x04':
        if (line.empty()) return std::nullopt;
        break;
      case '\x7F':
      case '\b':
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
          line.pop_back();
        }
        if (!line.empty()) line.pop_back();
        break;
      case '\x15':
        line.clear();
        break;
      default:
        if (static_cast<unsigned char>(*c) >= 0x20 && line.size() < kMaximumLineLength) {
          line.push_back(*c);
        }
      }
    }
  }

  int fd_;
};

} // namespace

Result<std::unique_ptr<Prompts>> MakeTerminalPrompts() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return MakeError(std::string("no controlling terminal: ") + std::strerror(errno));
  }
  if (!::isatty(fd)) {
    ::close(fd);
    return MakeError("no controlling terminal");
  }
  return std::unique_ptr<Prompts>(std::make_unique<TerminalPrompts>(fd));
}

} // namespace corvane::platform
