// The terminal prompts are driven through a pseudo-terminal: a child process runs the
// prompt with the pseudo-terminal as its controlling terminal and its standard streams
// on /dev/null, and the test types the user's keys and reads what the terminal shows.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "support/child_session.h"

namespace corvane::platform {
namespace {

using corvane::testing::ChildSession;

constexpr auto kTerminal = ChildSession::Terminal::kPseudoTerminal;

// Runs `ask` against the terminal prompts in a child; the child hands back its answer.
template <class Ask> ChildSession::Body WithTerminalPrompts(Ask ask) {
  // The callable is copied into the body, so the body does not depend on the argument's lifetime.
  // The prompts are made inside it, since the controlling terminal belongs to the child. When none
  // can be made, the message becomes the answer and shows up in the failed comparison.
  return [ask]() -> std::string {
    Result<std::unique_ptr<Prompts>> prompts = MakeTerminalPrompts();
    if (!prompts) return "no terminal: " + prompts.message();
    return ask(**prompts);
  };
}

std::string AnswerName(MessageAnswer answer) {
  switch (answer) {
  case MessageAnswer::kOk:
    return "OK";
  case MessageAnswer::kCancel:
    return "Cancel";
  case MessageAnswer::kYes:
    return "Yes";
  case MessageAnswer::kNo:
    return "No";
  }
  return "?";
}

struct MessageCase {
  MessageButtons buttons;
  // Keys as the terminal sends them: \r is Enter and \x04 is Ctrl-D, which ends the input on an
  // empty line.
  const char* keys;
  const char* answer;
};

TEST(TerminalPromptsTest, MessageBoxAnswersTheButtonTyped) {
  // Answers may be the letter or the whole word, in either case and with blanks around them: " NO
  // \r" gives No. A bare Enter is enough where OK is the one button. Ctrl-D takes No or Cancel,
  // whichever the box offers.
  const MessageCase cases[] = {
      {MessageButtons::kYesNo, "y\r", "Yes"},
      {MessageButtons::kYesNo, " NO \r", "No"},
      {MessageButtons::kOkCancel, "ok\r", "OK"},
      {MessageButtons::kOkCancel, "c\r", "Cancel"},
      {MessageButtons::kOk, "\r", "OK"},
      {MessageButtons::kYesNo, "\x04", "No"},
      {MessageButtons::kOkCancel, "\x04", "Cancel"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.keys);
    ChildSession child(kTerminal, WithTerminalPrompts([&c](Prompts& prompts) {
                         return AnswerName(prompts.ShowMessage(
                             {"Open the support page?\r\nIt opens in your browser.", "Corvane",
                              c.buttons, MessageIcon::kQuestion}));
                       }));
    // The "] " closes the list of choices for each button set, so one pattern serves the whole
    // table and the keys are typed once the question stands.
    ASSERT_TRUE(child.WaitForOutput("] ")) << child.Output();
    child.Type(c.keys);
    EXPECT_EQ(child.Result(), c.answer) << child.Output();
    EXPECT_NE(child.Output().find("-- Corvane --"), std::string::npos) << child.Output();
    // The question icon shows as "(?)". The message has \r\n inside, and exactly one \r\n may come
    // out: a second carriage return would break the match.
    EXPECT_NE(child.Output().find("(?) Open the support page?\r\nIt opens in your browser."),
              std::string::npos)
        << child.Output();
  }
}

TEST(TerminalPromptsTest, InvalidAnswerIsAskedAgain) {
  ChildSession child(kTerminal, WithTerminalPrompts([](Prompts& prompts) {
                       return AnswerName(prompts.ShowMessage(
                           {"Continue?", "", MessageButtons::kYesNo, MessageIcon::kNone}));
                     }));
  ASSERT_TRUE(child.WaitForOutput("[y = Yes, n = No] ")) << child.Output();
  // Neither an unknown word nor, below, a bare Enter settles a Yes/No question; unlike the OK box
  // it has no answer to fall back on.
  child.Type("maybe\r");
  ASSERT_TRUE(child.WaitForOutput("[y = Yes, n = No] ")) << child.Output();
  child.Type("\r");
  ASSERT_TRUE(child.WaitForOutput("[y = Yes, n = No] ")) << child.Output();
  child.Type("n\r");
  EXPECT_EQ(child.Result(), "No") << child.Output();
}

// The child reports the password between brackets and whether echo is back on after.
std::string AskPasswordAndReport(Prompts& prompts) {
  const std::optional<std::string> password =
      prompts.AskPassword({"Password ...", "Backup password:"});
  termios modes{};
  // The child's standard streams are on /dev/null, so the modes are read through /dev/tty, which
  // names the controlling terminal.
  const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY);
  // The conditions run left to right, so tcgetattr sees only an open descriptor. A failed open or
  // query counts as echo off, which makes the expected "echo on" fail instead of passing unproved.
  const bool echo = tty >= 0 && ::tcgetattr(tty, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
  if (tty >= 0) ::close(tty);
  // The brackets keep an empty password, "<>", apart from a cancelled one and make stray blanks
  // visible.
  return (password ? "<" + *password + ">" : std::string("cancelled")) +
         (echo ? " echo on" : " echo off");
}

TEST(TerminalPromptsTest, PasswordIsTypedWithoutEcho) {
  ChildSession child(kTerminal, WithTerminalPrompts(AskPasswordAndReport));
  ASSERT_TRUE(child.WaitForOutput("Backup password: ")) << child.Output();
  child.Type("s3cX\x7f"); // a typing error taken back with Backspace
  child.Type("ret wörd\r");
  EXPECT_EQ(child.Result(), "<s3cret wörd> echo on") << child.Output();
  EXPECT_EQ(child.Output().find("s3c"), std::string::npos) << child.Output();
  EXPECT_EQ(child.Output().find("wörd"), std::string::npos) << child.Output();
}

TEST(TerminalPromptsTest, PasswordCancelledWithCtrlCOrEndOfInput) {
  // Ctrl-C comes after some letters, which must be dropped, and it must not end the child, because
  // the child still has to report that echo is back. Ctrl-D comes on an empty line.
  for (const char* keys : {"abc\x03", "\x04"}) {
    ChildSession child(kTerminal, WithTerminalPrompts(AskPasswordAndReport));
    ASSERT_TRUE(child.WaitForOutput("Backup password: ")) << child.Output();
    child.Type(keys);
    EXPECT_EQ(child.Result(), "cancelled echo on") << child.Output();
  }
}

TEST(TerminalPromptsTest, RunningProgramsListsTitlesSafelyAndTakesTheChoice) {
  ChildSession child(
      kTerminal, WithTerminalPrompts([](Prompts& prompts) {
        // The second title carries ESC and BEL, the bytes that open and close a terminal's
        // set-title sequence. Both are expected on screen as question marks.
        const RunningProgramsRequest request{"Active windows...",
                                             "To backup you must close these programs:",
                                             {"Inbox - Outlook", "\x1b]0;evil\x07 title"},
                                             "OK",
                                             "Close all",
                                             "Cancel"};
        return std::to_string(static_cast<int>(prompts.AskAboutRunningPrograms(request)));
      }));
  ASSERT_TRUE(child.WaitForOutput("[o = OK, a = Close all, c = Cancel] ")) << child.Output();
  // "close" starts with Cancel's letter and is also the first word of "Close all", so it is not
  // taken for either and the question comes again.
  child.Type("close\r");
  ASSERT_TRUE(child.WaitForOutput("[o = OK, a = Close all, c = Cancel] ")) << child.Output();
  child.Type("a\r");
  EXPECT_EQ(child.Result(), "1") << child.Output();
  EXPECT_NE(child.Output().find("  Inbox - Outlook\r\n"), std::string::npos) << child.Output();
  // A title cannot send the terminal control sequences.
  EXPECT_NE(child.Output().find("  ?]0;evil? title\r\n"), std::string::npos) << child.Output();
  EXPECT_EQ(child.Output().find('\x1b'), std::string::npos);
}

struct VolumeCase {
  VolumeDirection direction;
  const char* keys;
  const char* answer;
};

TEST(TerminalPromptsTest, VolumeRequestTakesPathOrCancel) {
  // Enter takes the proposed path in both directions. Another path is accepted when reading, with
  // blanks trimmed; when writing, "x" is refused and the question returns.
  const VolumeCase cases[] = {
      {VolumeDirection::kReading, "\r", "C:\\Backup\\Mail.cvb.002"},
      {VolumeDirection::kReading, " /media/usb/Mail.cvb.002 \r", "/media/usb/Mail.cvb.002"},
      {VolumeDirection::kReading, "c\r", "cancelled"},
      {VolumeDirection::kWriting, "\r", "C:\\Backup\\Mail.cvb.002"},
      {VolumeDirection::kWriting, "x\rC\r", "cancelled"}, // asked again, then cancelled
      {VolumeDirection::kWriting, "\x04", "cancelled"},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.keys);
    ChildSession child(kTerminal, WithTerminalPrompts([&c](Prompts& prompts) {
                         const std::optional<std::string> path = prompts.AskForVolume(
                             {c.direction, 2, "Insert next volume! Disk number 2", "Corvane",
                              "C:\\Backup\\Mail.cvb.002"});
                         return path ? *path : std::string("cancelled");
                       }));
    ASSERT_TRUE(child.WaitForOutput("C:\\Backup\\Mail.cvb.002\r\n[Enter = OK, c = Cancel"))
        << child.Output();
    child.Type(c.keys);
    EXPECT_EQ(child.Result(), c.answer) << child.Output();
  }
}

// Without a controlling terminal nobody can be asked: each prompt takes its cancel
// answer, except that a further volume while writing is confirmed.
TEST(PromptsTest, WithoutTerminalEveryPromptTakesItsCancelAnswer) {
  ChildSession child(ChildSession::Terminal::kNone, []() -> std::string {
    // A terminal found here would defeat the test, so that is reported as the result and
    // MakePrompts is not tried.
    if (MakeTerminalPrompts().ok()) return "a terminal was found";
    const std::unique_ptr<Prompts> prompts = MakePrompts();
    std::string answers;
    for (MessageButtons buttons :
         {MessageButtons::kOk, MessageButtons::kOkCancel, MessageButtons::kYesNo}) {
      answers += AnswerName(prompts->ShowMessage({"text", "caption", buttons})) + " ";
    }
    answers += prompts->Confirm("Sure?", "caption") ? "confirmed " : "refused ";
    answers += prompts->AskPassword({"Password ...", "Backup password:"}) ? "password " : "-- ";
    answers += std::to_string(static_cast<int>(
                   prompts->AskAboutRunningPrograms({"", "", {"Inbox"}, "OK", "All", "No"}))) +
               " ";
    for (VolumeDirection direction : {VolumeDirection::kReading, VolumeDirection::kWriting}) {
      answers +=
          prompts->AskForVolume({direction, 3, "Insert", "", "D:\\b.cvb.003"}).value_or("--") + " ";
    }
    return answers;
  });
  // The box with just OK has no Cancel, so OK is its answer; 0 is the cancel number for running
  // programs.
  EXPECT_EQ(child.Result(), "OK Cancel No refused -- 0 -- D:\\b.cvb.003 ");
}

} // namespace
} // namespace corvane::platform
