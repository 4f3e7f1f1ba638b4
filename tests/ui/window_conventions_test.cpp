// The windows behave as they look: controls that cannot act are greyed, a field that takes
// the focus takes typing, and the keyboard works as on any desktop (Return for the default
// button, F1 for the help, Escape and Cancel for every question).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>

#include "clients/client_codes.h"
#include "modal_driver.h"
#include "program_fixture.h"
#include "shell/ui/backup_tab.h"
#include "shell/ui/client_tree.h"
#include "shell/ui/main_window.h"
#include "shell/ui/options_panel.h"
#include "shell/ui/password_form.h"
#include "shell/ui/schedule_panel.h"
#include "shell/ui/wizard_pages.h"
#include "support/thunderbird_fixture.h"
#include "widget_input.h"

namespace corvane::shell::ui {
namespace {

// Looks a control up by its object name anywhere below the window. The type must match too: a
// QLabel named "Button2" is not found as a QPushButton. A missing control throws, which fails the
// test with the name in the message instead of dereferencing null.
template <class Control> Control& Find(QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(name);
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}

// Sends the key straight to the given widget, so the test does not depend on which window is
// active. A key press that the widget ignores is passed on to its parents, which is how a field's
// Return can reach the window's default button.
void PressReturn(QWidget& focused) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&focused, &press);
}

class WindowConventionsTest : public ProgramTest {
protected:
  // Thunderbird is installed; no other client is.
  WindowConventionsTest() {
    testing::WriteThunderbird(prefix_, ThunderbirdFolder());
    // The key is needed besides the files just written. EXPECT is used because ASSERT returns from
    // its function, which a constructor does not allow.
    EXPECT_TRUE(
        registry_
            .Key(platform::RootKey::kLocalMachine, "\\software\\clients\\mail\\Mozilla Thunderbird")
            .Create()
            .ok());
  }
};

TEST_F(WindowConventionsTest, TheBackupTabGreysClientsNotInstalledAndBacksUpOnlyAListedOne) {
  TForm1 window(Context());
  window.show();
  auto& tree = Find<QTreeWidget>(window, "TreeView1");
  auto& create = Find<QPushButton>(window, "Button2");
  // The expected colour comes from the tree's own palette, so the comparison holds under whichever
  // style the tests run.
  const QColor greyed = tree.palette().color(QPalette::Disabled, QPalette::Text);
  const auto isGreyed = [&](archive::ClientCode code) {
    return FindNode(tree, code)->foreground(0).color() == greyed;
  };
  // Code 0 is not greyed, yet the cases below show that it cannot be backed up either.
  EXPECT_FALSE(isGreyed(0));
  EXPECT_FALSE(isGreyed(clients::kThunderbird));
  EXPECT_FALSE(isGreyed(clients::kInternetExplorer));
  EXPECT_TRUE(isGreyed(clients::kEudora));
  EXPECT_TRUE(isGreyed(clients::kPocoMail));

  const struct {
    archive::ClientCode code;
    bool canBackUp;
    bool saysNotInstalled;
  } cases[] = {
      {0, false, false},
      {clients::kPocoMail, false, true},
      {clients::kThunderbird, true, false},
  };
  // Thunderbird comes last so that the button has to become enabled, and the label has to vanish,
  // after a client that is not installed. The label's isVisible() needs the window shown: a child
  // of a hidden window is not visible.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    emit tree.itemClicked(FindNode(tree, c.code), 0);
    EXPECT_EQ(create.isEnabled(), c.canBackUp);
    EXPECT_EQ(Find<QLabel>(window, "Label66").isVisible(), c.saysNotInstalled);
  }
}

TEST_F(WindowConventionsTest, TheBackupPathTakesTypingAndIsCompletedOnLeaving) {
  TForm1 window(Context());
  window.show();
  auto& path = Find<QLineEdit>(window, "Edit1");
  EXPECT_FALSE(path.isReadOnly());
  // The blanks around the path go and a closing backslash is added, but not before the focus
  // leaves: " D:\Saved mail " becomes "D:\Saved mail\" in the field and in the job.
  Retype(path, " D:\\Saved mail ");
  Leave(path);
  EXPECT_EQ(path.text(), "D:\\Saved mail\\");
  EXPECT_EQ(Context().Job().currentBackupFolder, "D:\\Saved mail\\");
}

TEST_F(WindowConventionsTest, EveryScheduleFieldWaitsForScheduledBackupsToBeOn) {
  SchedulePanel panel(Context(), SchedulePanel::Place::kDialog);
  panel.show();
  const char* fields[] = {"TreeView2", "Edit3", "ComboBox3", "DateTime1",
                          "Time1",     "Edit4", "Button6",   "CheckListBox6"};
  // The second false shows that the fields are greyed again, not merely greyed at the start.
  // FillFields() has to run after each change, as it brings the setting into the controls.
  for (const bool on : {false, true, false}) {
    Context().Settings().AutoBackup = on;
    panel.FillFields();
    // The switch itself stays enabled in both states; otherwise scheduled backups could not be
    // turned on.
    EXPECT_TRUE(Find<QWidget>(panel, "CheckBox3").isEnabled());
    for (const char* field : fields) {
      // The identity list follows its node's tick too: the root chosen, it stays greyed.
      const bool expected = on && std::string_view(field) != "CheckListBox6";
      EXPECT_EQ(Find<QWidget>(panel, field).isEnabled(), expected) << field << " on " << on;
    }
  }
}

TEST_F(WindowConventionsTest, ReturnPressesTheDefaultButtonAndF1OpensTheHelp) {
  TForm1 window(Context());
  window.show();
  int saves = 0;
  // Counting the signal shows that the save ran to its end, and ran once.
  QObject::connect(window.findChild<OptionsPanel*>(), &OptionsPanel::saveFinished,
                   [&saves] { ++saves; });
  window.Tabs().setCurrentIndex(3);
  PressReturn(Find<QLineEdit>(window, "Edit5"));
  EXPECT_EQ(saves, 1) << "Return on the Options tab saves";

  // "Create BackUp!" waits for a client: Return does nothing then.
  window.Tabs().setCurrentIndex(0);
  ASSERT_FALSE(Find<QPushButton>(window, "Button2").isEnabled());
  PressReturn(Find<QLineEdit>(window, "Edit1"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  window.SwitchMode(true);
  Find<QPushButton>(window, "Button12").click();
  ASSERT_EQ(window.Wizard().currentIndex(), kClientPage);
  int nexts = 0;
  QObject::connect(&Find<QPushButton>(window, "Button21"), &QPushButton::clicked,
                   [&nexts] { ++nexts; });
  // The key goes to the page, not to the button, so the count proves that the window passes Return
  // on to "Button21".
  PressReturn(*window.Wizard().currentWidget());
  EXPECT_EQ(nexts, 1) << "Return in the wizard goes on";

  std::filesystem::path opened;
  // The replacement notes the file instead of opening it on the machine that runs the tests.
  window.SetHelpOpener([&](const std::filesystem::path& file) { opened = file; });
  QShortcut* help = nullptr;
  for (QShortcut* shortcut : window.findChildren<QShortcut*>())
    if (shortcut->key() == QKeySequence(Qt::Key_F1)) help = shortcut;
  ASSERT_NE(help, nullptr);
  emit help->activated();
  EXPECT_EQ(opened.filename(), "Corvane.html");
}

TEST_F(WindowConventionsTest, AWindowLeftOffTheScreenOpensWithItsTitleBarOnIt) {
  // The position is far to the right of the screen and above it. It has to be set before the
  // window is made.
  Context().Settings().X = 5000;
  Context().Settings().Y = -4000;
  TForm1 window(Context());
  window.show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window.pos())) << window.x() << "," << window.y();
  // The whole frame can lie on the screen just when it is no larger than the screen; otherwise the
  // top left corner checked above has to do.
  if (window.frameSize().width() <= screen.width() &&
      window.frameSize().height() <= screen.height()) {
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
  }
}

TEST_F(WindowConventionsTest, ThePasswordPromptCanBeDeclinedWithCancelOrEscape) {
  const std::optional<CaptionSource> captions = Context().Languages().Captions();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    // The form gets a pointer to the captions, so they are kept in a variable that outlives it.
    // Each round has a new form.
    Tpasswordform1 form({}, captions ? &*captions : nullptr);
    ModalDriver driver;
    // The action is registered before Ask(), which returns once the form has been answered.
    driver.When<Tpasswordform1>("decline", [escape](Tpasswordform1& shown) {
      // A password is typed first, so that the empty result shows declining to discard it.
      Type(*shown.findChild<QLineEdit*>("Edit1"), "secret");
      if (escape) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&shown, &key);
      } else {
        EXPECT_EQ(shown.findChild<QPushButton*>("Button2")->text(), "Cancel");
        shown.findChild<QPushButton*>("Button2")->click();
      }
    });
    EXPECT_EQ(form.Ask(), std::nullopt);
  }
}

} // namespace
} // namespace corvane::shell::ui
