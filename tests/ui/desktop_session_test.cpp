// What the program makes of the desktop it starts on: a named X display that does not
// answer counts as none (Qt would end the process on it), and the dialogs that ask the
// user follow the language of the context made after them.

#include "shell/ui/desktop_session.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "modal_driver.h"
#include "platform/display.h"
#include "shell/corvane_process.h"
#include "shell/program_fixture.h"
#include "shell/ui/password_form.h"
#include "shell/ui/qt_prompts.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

// A display number no test machine runs a server on; checked before use all the same.
constexpr const char* kSilentDisplay = ":7391";

TEST_F(ProgramTest, ANamedDisplayThatDoesNotAnswerCountsAsNone) {
  if (platform::DisplayReachable(kSilentDisplay)) GTEST_SKIP() << "a server runs on :7391";
  testing::WriteThunderbird(prefix_, ThunderbirdFolder());
  const std::map<std::string, std::string> environment = {
      {"WINEPREFIX", prefixRoot_.string()},
      {"HOME", (temp_.path() / "home").string()},
      {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
      {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()},
      {"DISPLAY", kSilentDisplay}};

  const fs::path folder = temp_.path() / "backups";
  const CorvaneRun backup =
      RunCorvane({"/b", "/c:thunderbird", "/p:" + folder.string()}, environment);
  EXPECT_EQ(backup.exitStatus, 0) << backup.standardError;
  EXPECT_NE(backup.standardError.find("Backup successfully completed."), std::string::npos)
      << backup.standardError;
  std::error_code error;
  EXPECT_FALSE(fs::is_empty(folder, error)) << "no archive written";
  EXPECT_FALSE(error) << error.message();

  const CorvaneRun window = RunCorvane({}, environment);
  EXPECT_EQ(window.exitStatus, 1) << window.standardError;
  EXPECT_NE(window.standardError.find("needs a display"), std::string::npos)
      << window.standardError;
}

TEST_F(ProgramTest, PromptsFollowingTheContextShowItsLanguageAtEachDialog) {
  ProgramContext& context = Context();
  ui::QtPrompts prompts;
  ui::FollowContext(prompts, context);
  const auto askAndRead = [&prompts] {
    std::string label;
    ui::ModalDriver driver;
    driver.When<ui::Tpasswordform1>("read", [&label](ui::Tpasswordform1& form) {
      label = form.findChild<QLabel*>("Label1")->text().toStdString();
      form.findChild<QPushButton*>("Button1")->click();
    });
    (void)prompts.AskPassword({});
    return label;
  };
  context.Languages().ChangeLanguage("Deutsch");
  EXPECT_EQ(askAndRead(), "Kennwort der Sicherung:");
  context.Languages().ChangeLanguage("English");
  EXPECT_EQ(askAndRead(), "Backup password:");
}

} // namespace
} // namespace corvane::shell
