/*
 * Opens each dialog that QtPrompts can show, answers it as a user would and compares what the
 * prompt returns. A prompt call blocks until its dialog closes, so a test first registers a
 * handler with a ModalDriver and only then makes the call. The handler receives the open dialog,
 * checks its contents and ends it with a button, a key or close(). The answer then comes back
 * through the prompt's return value. Each prompt gets a fresh driver, while one QtPrompts object
 * serves a whole test.
 */
#include "shell/ui/qt_prompts.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "modal_driver.h"
#include "platform/ini_file.h"
#include "shell/ui/password_form.h"
#include "shell/ui/running_programs_form.h"
#include "shell/ui/volume_form.h"

namespace corvane::shell::ui {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::RunningProgramsChoice;

// The hidden check matters because QPushButton::click() also works on a button the user cannot
// see. A failed ASSERT leaves only this helper, so the calling handler goes on.
void Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  ASSERT_FALSE(button->isHidden()) << name;
  button->click();
}

// sendEvent delivers the key to the window itself before returning, so the result does not depend
// on which widget has the focus.
void PressEscape(QWidget& window) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
}

// Each button set is answered once by each listed button and once by Escape. Escape gives the
// harmless answer of the set: kOk where there is only OK, kCancel for OK and Cancel, kNo for Yes
// and No.
TEST(QtPromptsTest, MessageBoxAnswersWithTheButtonClickedOrItsDismissAnswer) {
  struct Case {
    MessageButtons buttons;
    // A standard button to click, or none to press Escape.
    QMessageBox::StandardButton click;
    MessageAnswer expected;
  };
  const Case cases[] = {
      {MessageButtons::kOk, QMessageBox::Ok, MessageAnswer::kOk},
      {MessageButtons::kOk, QMessageBox::NoButton, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, QMessageBox::Ok, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, QMessageBox::NoButton, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, QMessageBox::Yes, MessageAnswer::kYes},
      {MessageButtons::kYesNo, QMessageBox::NoButton, MessageAnswer::kNo},
  };
  QtPrompts prompts;
  for (const Case& c : cases) {
    ModalDriver driver;
    driver.When<QMessageBox>("answer", [&](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), "Caption");
      EXPECT_EQ(box.text(), "Text");
      EXPECT_EQ(box.icon(), QMessageBox::Warning);
      // A box with only OK has one button and the two other sets have two, so an extra or missing
      // button fails here even when the answer is right.
      EXPECT_EQ(box.buttons().size(), c.buttons == MessageButtons::kOk ? 1 : 2);
      if (c.click == QMessageBox::NoButton) {
        PressEscape(box);
      } else {
        box.button(c.click)->click();
      }
    });
    // The request takes the text before the caption, and the handler checks that they reach the
    // body and the title in that order.
    EXPECT_EQ(prompts.ShowMessage({"Text", "Caption", c.buttons, platform::MessageIcon::kWarning}),
              c.expected)
        << static_cast<int>(c.buttons) << " " << c.click;
  }
}

// A question whose Yes replaces data makes No the button Return presses.
TEST(QtPromptsTest, ReturnPressesTheDefaultTheRequestNames) {
  QtPrompts prompts;
  // Without a preset Return must answer kYes, and with kNo as the preset it must answer kNo. The
  // value_or below covers both.
  for (const std::optional<MessageAnswer> preset :
       {std::optional<MessageAnswer>(), std::optional(MessageAnswer::kNo)}) {
    ModalDriver driver;
    // Return goes to the box and to no particular button, so the answer shows which button the box
    // treats as its default.
    driver.When<QMessageBox>("press Return", [](QMessageBox& box) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&box, &press);
    });
    platform::MessageRequest request{"Replace?", "Caption", MessageButtons::kYesNo,
                                     platform::MessageIcon::kWarning};
    request.defaultAnswer = preset;
    EXPECT_EQ(prompts.ShowMessage(request), preset.value_or(MessageAnswer::kYes));
  }
}

// Three endings have to stay distinct for the caller: typed text, an empty password confirmed with
// OK, and a closed form, which returns no value at all.
TEST(QtPromptsTest, PasswordPromptReturnsWhatWasTypedOrNothingWhenClosed) {
  QtPrompts prompts;
  {
    ModalDriver driver;
    driver.When<Tpasswordform1>("type and OK", [](Tpasswordform1& form) {
      EXPECT_EQ(form.objectName(), "passwordform1");
      EXPECT_EQ(form.windowTitle(), "Password ...");
      EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(), "Backup password:");
      auto* edit = form.findChild<QLineEdit*>("Edit1");
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      EXPECT_EQ(edit->text(), "");
      // The accented letter shows that text outside ASCII survives the way through QString and
      // back into the returned string.
      edit->setText("sécret 1");
      Click(form, "Button1");
    });
    EXPECT_EQ(prompts.AskPassword({"Password ...", "Backup password:"}), "sécret 1");
  }
  {
    ModalDriver driver;
    driver.When<Tpasswordform1>("empty OK", [](Tpasswordform1& form) { Click(form, "Button1"); });
    // OK on an empty field is an answer, so the result holds an empty string and must not be
    // nullopt.
    EXPECT_EQ(prompts.AskPassword({"Password ...", "Backup password:"}), "");
  }
  {
    ModalDriver driver;
    driver.When<Tpasswordform1>("type, then close", [](Tpasswordform1& form) {
      form.findChild<QLineEdit*>("Edit1")->setText("typed");
      form.close();
    });
    // Closing discards what was typed: the field holds "typed", yet nothing is returned.
    EXPECT_EQ(prompts.AskPassword({"Password ...", "Backup password:"}), std::nullopt);
  }
}

// The same request is shown once per case. Button4 and the window's close button must both end in
// kCancel, so closing the window never counts as consent to go on.
TEST(QtPromptsTest, RunningProgramsDialogMapsItsButtonsToTheChoices) {
  const platform::RunningProgramsRequest request{"Active windows...",
                                                 "To backup you must close these programs:",
                                                 {"Inbox - Mail", "Compose: Hello"},
                                                 "OK",
                                                 "Close all",
                                                 "Cancel"};
  struct Case {
    const char* button; // nullptr: the window's close button
    RunningProgramsChoice expected;
  };
  const Case cases[] = {{"Button1", RunningProgramsChoice::kCheckAgain},
                        {"Button3", RunningProgramsChoice::kCloseAll},
                        {"Button4", RunningProgramsChoice::kCancel},
                        {nullptr, RunningProgramsChoice::kCancel}};
  QtPrompts prompts;
  for (const Case& c : cases) {
    ModalDriver driver;
    driver.When<TForm5>("choose", [&](TForm5& form) {
      EXPECT_EQ(form.objectName(), "Form5");
      auto* list = form.findChild<QListWidget*>("ListBox1");
      // The row count is asserted before item(1) is read, since item() returns null for a row that
      // does not exist.
      ASSERT_EQ(list->count(), 2);
      EXPECT_EQ(list->item(1)->text(), "Compose: Hello");
      EXPECT_TRUE(form.findChild<QLabel*>("Label1")->font().bold());
      // The request brings captions for three buttons, and Button2 is the one that stays hidden.
      EXPECT_TRUE(form.findChild<QPushButton*>("Button2")->isHidden());
      EXPECT_EQ(form.findChild<QPushButton*>("Button3")->text(), "Close all");
      if (c.button == nullptr) {
        form.close();
      } else {
        Click(form, c.button);
      }
    });
    EXPECT_EQ(prompts.AskAboutRunningPrograms(request), c.expected)
        << (c.button ? c.button : "close");
  }
}

TEST(QtPromptsTest, VolumeRequestMayChangeThePathOnlyWhileReading) {
  // The language's captions name the dialog and its buttons; the request brings the rest.
  QtPrompts prompts([] {
    // The captions come from the German language file, while the label below still shows the
    // request's English sentence. This tells apart which texts come from which source.
    return std::optional<CaptionSource>(CaptionSource::FromFile(
        platform::IniFile(std::filesystem::path(CORVANE_LANG_FOLDER) / "Deutsch.lng")));
  });
  platform::VolumeRequest request{platform::VolumeDirection::kReading, 2,
                                  "Insert next volume! Disk number 2", "", "C:\\Backups\\Mail.c01"};
  {
    ModalDriver driver;
    driver.When<TVolumeForm>("another path", [](TVolumeForm& form) {
      EXPECT_EQ(form.windowTitle(), "Nächste Teildatei");
      EXPECT_EQ(form.findChild<QPushButton*>("Button3")->text(), "Abbrechen");
      EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(), "Insert next volume! Disk number 2");
      auto* edit = form.findChild<QLineEdit*>("Edit1");
      EXPECT_FALSE(edit->isReadOnly());
      EXPECT_EQ(edit->text(), "C:\\Backups\\Mail.c01");
      // The field starts with the path the request proposes. While reading, the edited path is
      // what the prompt returns.
      edit->setText("D:\\Mail.c01");
      Click(form, "Button1");
    });
    EXPECT_EQ(prompts.AskForVolume(request), "D:\\Mail.c01");
  }
  // Only the direction changes. The path typed above went into the form and not into the request,
  // so the writing prompt proposes the original path again and returns it unchanged.
  request.direction = platform::VolumeDirection::kWriting;
  {
    ModalDriver driver;
    driver.When<TVolumeForm>("confirm", [](TVolumeForm& form) {
      EXPECT_TRUE(form.findChild<QLineEdit*>("Edit1")->isReadOnly());
      EXPECT_TRUE(form.findChild<QPushButton*>("Button2")->isHidden());
      Click(form, "Button1");
    });
    EXPECT_EQ(prompts.AskForVolume(request), "C:\\Backups\\Mail.c01");
  }
  {
    ModalDriver driver;
    driver.When<TVolumeForm>("cancel", [](TVolumeForm& form) { Click(form, "Button3"); });
    // A cancelled request gives no path, which the caller can tell from a confirmed one even
    // though the field was filled.
    EXPECT_EQ(prompts.AskForVolume(request), std::nullopt);
  }
}

} // namespace
} // namespace corvane::shell::ui
