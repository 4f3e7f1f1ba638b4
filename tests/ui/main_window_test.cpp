/*
 * Drives the main window as a user does, by clicking controls found by object name, and compares
 * the outcome with the widgets, the files on the fixture's disk, the registry and the prompts
 * asked. A restart is played by closing and destroying the window and then building a new context
 * over the same disk and registry, in that order, since a window refers to its context. Clicks
 * that open a modal dialog do not return until it closes, so whatever is to answer or close it
 * must be set up before the click. The last test needs none of this and checks a plain
 * calculation.
 */
#include "shell/ui/main_window.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "clients/client_codes.h"
#include "platform/text.h"
#include "program_fixture.h"
#include "settings/setting_values.h"
#include "shell/backup_job.h"
#include "shell/ui/about_box.h"
#include "shell/ui/backup_tab.h"
#include "shell/ui/client_tree.h"
#include "shell/ui/drive_tree.h"
#include "shell/ui/options_panel.h"
#include "shell/ui/restore_tab.h"
#include "shell/ui/schedule_panel.h"
#include "shell/ui/wizard_pages.h"
#include "support/pe_writer.h"
#include "support/poco_mail_fixture.h"
#include "support/thunderbird_fixture.h"
#include "thunderbird_backup.h"
#include "widget_input.h"

namespace corvane::shell::ui {
namespace {

namespace fs = std::filesystem;

// Closes the job dialogs once their job is over, as a user who has read the outcome
// does: their button then reads "Close". A job dialog that never opens is fine too.
class JobDialogCloser {
public:
  // The caption is read once, in the language in force at this moment. After a language change the
  // comparison would no longer match, so a closer belongs to one language.
  explicit JobDialogCloser(ProgramContext& context)
      : closeCaption_(QString::fromStdString(context.Text("Message8"))) {
    // The timer fires inside the dialog's own event loop, while the click that opened the dialog
    // is still waiting. Ticks without a modal dialog do nothing.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      // Other modal dialogs are left alone, so that an unexpected one is not closed unnoticed.
      if (dialog->objectName() != "Form2" && dialog->objectName() != "Form3") return;
      auto* button = dialog->findChild<QPushButton*>("Button1");
      // The same button carries another text until the job is over. Comparing the caption keeps
      // the closer from pressing it too early.
      if (button != nullptr && button->text() == closeCaption_) button->click();
    });
    timer_.start(20);
  }

private:
  QString closeCaption_;
  QTimer timer_;
};

// Throws instead of returning null, because a function that returns a reference cannot use ASSERT.
// The exception fails the test with the control's name in its message. A control with the right
// name but another class counts as missing too.
template <class Control> Control& Find(QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(name);
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}

// Gives a list's texts and ticks in order, so one comparison covers content, order and state. A
// partly checked row counts as unchecked.
std::vector<std::pair<std::string, bool>> Rows(QListWidget& list) {
  std::vector<std::pair<std::string, bool>> rows;
  for (int i = 0; i < list.count(); ++i)
    rows.emplace_back(list.item(i)->text().toStdString(),
                      list.item(i)->checkState() == Qt::Checked);
  return rows;
}

class MainWindowTest : public ProgramTest {
protected:
  // The profile has to be on the disk before the first context is made, so that Thunderbird counts
  // as installed.
  MainWindowTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  // A fresh context over the same environment, as the next start of the program makes.
  ProgramContext& NextStart() {
    // The old context goes first, so that the new one starts from what was saved and not from
    // values still in memory. Windows over the old context must be destroyed before this call, and
    // references to it are dead afterwards.
    context_.reset();
    return Context();
  }

  // Emits the signal the tabs listen to rather than sending a mouse click, so the node need not be
  // scrolled into view or expanded. It returns void because ASSERT_NE requires that; a missing
  // node ends only this helper.
  void ClickNode(TForm1& window, archive::ClientCode code) {
    auto& tree = Find<QTreeWidget>(window, "TreeView1");
    QTreeWidgetItem* node = FindNode(tree, code);
    ASSERT_NE(node, nullptr) << code;
    emit tree.itemClicked(node, 0);
  }
};

TEST_F(MainWindowTest, BackupTabBacksUpTheChosenClient) {
  ProgramContext& context = Context();
  context.Settings().BackupDir = "C:\\Backups\\";
  // With no folder carried over in the job, the path proposed in Edit1 has to come from the
  // BackupDir setting.
  context.Job().currentBackupFolder.clear();
  TForm1 window(context);
  window.show();
  ClickNode(window, clients::kThunderbird);

  EXPECT_EQ(Find<QLineEdit>(window, "Edit1").text().toStdString(), kThunderbirdArchive);
  EXPECT_EQ(Rows(Find<QListWidget>(window, "CheckListBox1")),
            (std::vector<std::pair<std::string, bool>>{{"default", true}}));
  EXPECT_EQ(Rows(Find<QListWidget>(window, "CheckListBox2")),
            (std::vector<std::pair<std::string, bool>>{{"Settings", true}, {"Emails", true}}));
  EXPECT_TRUE(Find<QLabel>(window, "Label66").isHidden());
  // Every backup of Thunderbird takes all its profiles: they are listed for information.
  EXPECT_FALSE(Find<QListWidget>(window, "CheckListBox1").isEnabled());

  // Must exist before the click: the backup runs in a modal dialog, and the click returns only
  // when that dialog is closed.
  JobDialogCloser closer(context);
  Find<QPushButton>(window, "Button2").click();
  const auto& started = window.Backup().LastBackup();
  ASSERT_TRUE(started.has_value());
  // A backup that was refused leaves no outcome, and the reason is then printed from refusedWith.
  ASSERT_TRUE(started->outcome.has_value()) << started->refusedWith;
  EXPECT_EQ(started->outcome->statusLine, context.Text("Message18"));
  EXPECT_TRUE(fs::is_regular_file(prefix_.HostPath(kThunderbirdArchive)));
  EXPECT_TRUE(prompts_->Asked().empty());
}

TEST_F(MainWindowTest, NotInstalledLabelAndTheVistaName) {
  // A system library of Windows Vista's age, by the functions it exports.
  testing::WritePe(prefix_.HostPath("C:\\windows\\system32\\kernel32.dll"),
                   {.pe32Plus = false, .exports = {"GetLocaleInfoEx"}, .version = std::nullopt});
  // The library written above has no version number, so only its exported function can tell the
  // system's age. The window is built after it, since the node's name is expected to follow from
  // it.
  TForm1 window(Context());
  window.show();
  auto& tree = Find<QTreeWidget>(window, "TreeView1");
  EXPECT_EQ(FindNode(tree, 1)->text(0), "Windows Mail");
  EXPECT_EQ(FindNode(tree, 0)->text(0).toStdString(), Context().Text("Message56"));

  const QLabel& notInstalled = Find<QLabel>(window, "Label66");
  // The label belongs to clients that are not installed. Code 0 is no single client, so it shows
  // neither the label nor items, and only Thunderbird, written by the fixture, fills the item
  // list.
  const struct {
    archive::ClientCode node;
    bool labelShown;
  } cases[] = {{clients::kPocoMail, true},
               {clients::kThunderbird, false},
               {0, false},
               {clients::kNetscape, true}};
  for (const auto& c : cases) {
    ClickNode(window, c.node);
    EXPECT_EQ(!notInstalled.isHidden(), c.labelShown) << c.node;
    EXPECT_EQ(Find<QListWidget>(window, "CheckListBox2").count() > 0,
              c.node == clients::kThunderbird)
        << c.node;
  }
}

TEST_F(MainWindowTest, PathFieldFollowsItsFolderAndEndsFoldersWithABackslash) {
  ProgramContext& context = Context();
  TForm1 window(context);
  window.show();
  auto& field = Find<QLineEdit>(window, "Edit1");
  // Leaving the field is sent as an event, because a test window may never receive the real
  // keyboard focus. sendEvent delivers it at once and takes no ownership, so one object serves
  // every case.
  QFocusEvent leave(QEvent::FocusOut);

  // "C:\Backups" is a folder and gains its backslash. "C:\Backups\Mail.cvb" stays as typed and its
  // folder is what precedes the file name. An empty field stays empty and clears the folder, which
  // would otherwise keep the value of the case before.
  const struct {
    const char* text;
    const char* afterLeaving;
    const char* folder;
  } cases[] = {{"C:\\Backups", "C:\\Backups\\", "C:\\Backups\\"},
               {"C:\\Backups\\Mail.cvb", "C:\\Backups\\Mail.cvb", "C:\\Backups\\"},
               {"", "", ""}};
  for (const auto& c : cases) {
    field.setText(c.text);
    QApplication::sendEvent(&field, &leave);
    EXPECT_EQ(field.text().toStdString(), c.afterLeaving) << c.text;
    EXPECT_EQ(context.Job().currentBackupFolder, c.folder) << c.text;
  }

  // The save dialog starts at drive C:'s folder, and its choice reads as a Windows path.
  EXPECT_TRUE(
      fs::equivalent(window.Backup().BrowseStartFolder().toStdString(), prefix_.HostPath("C:\\")));
  window.Backup().TakeChosenFile(
      QString::fromStdString(prefix_.HostPath("C:\\Saved\\Mine.cvb").string()));
  EXPECT_EQ(field.text().toStdString(), "C:\\Saved\\Mine.cvb");
}

TEST_F(MainWindowTest, RestoreTabRestoresIntoTheClientOrAFolder) {
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(Context(), prefix_));
  // Lies beside the archive so that the row count below can show that the tree leaves it out.
  prefix_.WriteFile("C:\\Backups\\notes.txt", "not an archive");
  ProgramContext& context = Context();
  auto owned = std::make_unique<TForm1>(context);
  TForm1& window = *owned;
  window.show();
  window.Tabs().setCurrentIndex(1);
  auto& tree = Find<DriveTree>(window, "ShellTreeView1");
  auto& restore = Find<QPushButton>(window, "Button5");
  auto& identities = Find<QListWidget>(window, "CheckListBox3");
  auto& items = Find<QListWidget>(window, "CheckListBox4");

  // The tree holds the folders and archives, not the other files.
  ASSERT_TRUE(tree.ShowPath("C:\\Backups\\"));
  EXPECT_FALSE(restore.isEnabled());
  EXPECT_EQ(identities.count(), 0);
  QTreeWidgetItem& backups = *tree.currentItem();
  // Expanded before the count, so that the folder's rows are there to be counted. The path is then
  // compared without regard to case, as Windows paths are.
  backups.setExpanded(true);
  ASSERT_EQ(backups.childCount(), 1);
  EXPECT_TRUE(platform::EqualsNoCase(PathOfRow(*backups.child(0)), kThunderbirdArchive));

  JobDialogCloser closer(context);
  const fs::path clientFolder = prefix_.HostPath(ThunderbirdFolder());
  // With the client's folder gone, its mere presence later proves that a restore wrote it, and its
  // absence after No proves that none did.
  fs::remove_all(clientFolder);
  ASSERT_TRUE(tree.ShowPath(kThunderbirdArchive));
  ASSERT_TRUE(restore.isEnabled());
  EXPECT_EQ(Rows(identities), (std::vector<std::pair<std::string, bool>>{{"default", true}}));
  EXPECT_EQ(items.count(), 2);

  // A direct restore replaces the client's data: it asks first, No by default, and No
  // writes nothing.
  prompts_->AnswerMessage(platform::MessageAnswer::kNo);
  restore.click();
  ASSERT_EQ(prompts_->Asked().size(), 1u);
  const auto& question = std::get<platform::MessageRequest>(prompts_->Asked().back());
  EXPECT_EQ(question.buttons, platform::MessageButtons::kYesNo);
  EXPECT_EQ(question.defaultAnswer, platform::MessageAnswer::kNo);
  // The question must name both the client and the items about to be replaced, so that the user
  // can tell what Yes would cost.
  EXPECT_NE(question.text.find("Thunderbird"), std::string::npos) << question.text;
  EXPECT_NE(question.text.find("Settings, Emails"), std::string::npos) << question.text;
  EXPECT_FALSE(window.Restore().LastRestore().has_value());
  EXPECT_FALSE(fs::exists(clientFolder));

  prompts_->AnswerMessage(platform::MessageAnswer::kYes);
  restore.click();
  ASSERT_TRUE(window.Restore().LastRestore().has_value());
  EXPECT_EQ(window.Restore().LastRestore()->state, OutcomeState::kSucceeded)
      << window.Restore().LastRestore()->statusLine;
  // Compares every file with what the fixture wrote at the start, so a missing, extra or altered
  // file fails the test.
  EXPECT_EQ(FilesBelow(clientFolder), testing::ThunderbirdFiles());

  // Into a folder of the user's choice, which need not exist yet, and without a question:
  // nothing of the client's is replaced.
  fs::remove_all(clientFolder);
  window.Restore().ChooseArchive("C:\\Backups\\");
  window.Restore().ChooseArchive(kThunderbirdArchive);
  window.Restore().TakeChosenFolder(
      QString::fromStdString(prefix_.HostPath("C:\\Restored").string()));
  // Choosing a folder has to select this target by itself; the test never clicks the radio button.
  EXPECT_TRUE(Find<QRadioButton>(window, "RadioButton2").isChecked());
  restore.click();
  // Still the two questions from the direct restores, so this one asked nothing. The client's
  // folder, removed again above, must also stay absent.
  EXPECT_EQ(prompts_->Asked().size(), 2u);
  EXPECT_EQ(window.Restore().LastRestore()->state, OutcomeState::kSucceeded);
  EXPECT_FALSE(fs::exists(clientFolder));
  EXPECT_FALSE(FilesBelow(prefix_.HostPath("C:\\Restored")).empty());

  // The folder of the archive chosen last is where the tab opens next time.
  window.close();
  // The window is destroyed before NextStart drops the context it was built on, which is why it is
  // held by pointer here.
  owned.reset();
  EXPECT_EQ(NextStart().Settings().RestoreDir, "C:\\Backups\\");
}

TEST_F(MainWindowTest, LastClientAndModeComeBackAtTheNextStart) {
  {
    TForm1 window(Context());
    window.show();
    EXPECT_FALSE(window.InWizardMode());
    ClickNode(window, clients::kThunderbird);
    // By default both items are ticked. Clearing one makes the next start prove that the saved
    // ticks were read, since the default would show both.
    Find<QListWidget>(window, "CheckListBox2").item(0)->setCheckState(Qt::Unchecked);
    // Switches to the wizard and hides itself there. The window is closed in this mode, so the
    // mode is saved too.
    Find<QPushButton>(window, "Button10").click();
    EXPECT_TRUE(window.InWizardMode());
    EXPECT_TRUE(Find<QPushButton>(window, "Button10").isHidden());
    window.close();
  }
  auto owned = std::make_unique<TForm1>(NextStart());
  TForm1& window = *owned;
  window.show();
  EXPECT_TRUE(window.InWizardMode());
  EXPECT_EQ(CodeOf(*Find<QTreeWidget>(window, "TreeView1").currentItem()), clients::kThunderbird);
  EXPECT_EQ(Rows(Find<QListWidget>(window, "CheckListBox1")),
            (std::vector<std::pair<std::string, bool>>{{"default", true}}));
  EXPECT_EQ(Rows(Find<QListWidget>(window, "CheckListBox2")),
            (std::vector<std::pair<std::string, bool>>{{"Settings", false}, {"Emails", true}}));

  // The wizard's way back to the tabs clears the mode for the next start.
  emit window.Wizard().standardModeRequested();
  // Leaving the wizard must land on the first tab, and the height must not fall below the sum of
  // the banner, page area and bottom panel.
  EXPECT_FALSE(window.InWizardMode());
  EXPECT_EQ(window.Tabs().currentIndex(), 0);
  EXPECT_GE(window.height(), kBannerHeight + kPageAreaHeight + kBottomPanelHeight + 4);
  window.close();
  owned.reset();
  EXPECT_FALSE(NextStart().Settings().WizardMode);
}

TEST_F(MainWindowTest, AVersionNodeComesBackWithItsTicksAtTheNextStart) {
  constexpr char kPocoFolder[] = "C:\\Program Files\\PocoMail";
  testing::WritePocoMail(prefix_, kPocoFolder, kPocoFolder);
  // The client's files alone do not stand for a version. This key with its path is what the test
  // adds for the node of version 3.
  const platform::RegistryKey version =
      registry_.Key(platform::RootKey::kCurrentUser, "Software\\Poco Systems Inc\\PocoMail 3");
  ASSERT_TRUE(version.Create().ok());
  ASSERT_TRUE(version.SetString("Path", kPocoFolder).ok());
  std::vector<std::pair<std::string, bool>> identities;
  {
    TForm1 window(Context());
    window.show();
    ClickNode(window, clients::kPocoMail3);
    auto& list = Find<QListWidget>(window, "CheckListBox1");
    // At least two identities are needed, so that one can be cleared while another stays ticked
    // and the saved state differs from both all and none.
    ASSERT_GE(list.count(), 2);
    list.item(1)->setCheckState(Qt::Unchecked);
    identities = Rows(list);
    window.close();
  }
  TForm1 window(NextStart());
  window.show();
  const QTreeWidgetItem* current = Find<QTreeWidget>(window, "TreeView1").currentItem();
  // Checked before CodeOf takes the item by reference.
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(CodeOf(*current), clients::kPocoMail3);
  EXPECT_NE(current->parent(), nullptr) << "a version is a child of its family's node";
  EXPECT_EQ(Rows(Find<QListWidget>(window, "CheckListBox1")), identities);
}

TEST_F(MainWindowTest, ClosingOnTheScheduleTabSavesTheScheduleBeforeTheSettings) {
  const platform::RegistryKey corvane =
      registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  {
    TForm1 window(Context());
    window.show();
    window.Tabs().setCurrentIndex(2);
    auto& tree = Find<QTreeWidget>(window, "TreeView2");
    // The tick is an image drawn in the row, so it takes a real click at the centre of its
    // rectangle, not a check state set on the item.
    Click(tree, TickImageRect(tree, *FindNode(tree, clients::kThunderbird)).center());
    // An interval left at 0 becomes 1 when the schedule is saved; the settings saved at
    // close must have it so.
    Retype(Find<QLineEdit>(window, "Edit3"), "0");
    // The value is absent up to here, so finding it after the close proves that closing saved the
    // schedule.
    ASSERT_FALSE(settings::ReadDateTime(corvane, "LastBackupDate")->has_value());
    window.close();
  }
  EXPECT_TRUE(settings::ReadDateTime(corvane, "LastBackupDate")->has_value());
  EXPECT_EQ(corvane.Subkey("AutoBackup\\" + std::to_string(clients::kThunderbird))
                .ReadDword("Selected")
                .value(),
            1u);
  // The corrected interval reaches the next start only if the schedule was saved first. In the
  // opposite order the settings would be written before the 0 had become 1.
  EXPECT_EQ(NextStart().Settings().BackupInterval, 1);
}

// However the Schedule tab is left, what was set there is saved once, as it stood: a
// second save would report a registry failure twice, and the way back from the wizard
// must not save a schedule the user did not touch.
TEST_F(MainWindowTest, LeavingTheScheduleTabSavesItOnceHoweverItIsLeft) {
  const platform::RegistryKey thunderbird =
      registry_.Key(platform::RootKey::kCurrentUser,
                    "Software\\Corvane\\AutoBackup\\" + std::to_string(clients::kThunderbird));
  // Every way has an interval of its own, so a round that saved nothing cannot pass on the value
  // left by the round before.
  const struct {
    const char* way;
    std::function<void(TForm1&)> leave;
    const char* interval;
  } cases[] = {
      {"another tab", [](TForm1& window) { window.Tabs().setCurrentIndex(3); }, "7"},
      {"the wizard", [](TForm1& window) { Find<QPushButton>(window, "Button10").click(); }, "8"},
      {"closing", [](TForm1& window) { window.close(); }, "9"},
  };
  // Each round's click flips the tick saved by the round before, so this runs true, false, true
  // and the registry must read 1, 0, 1.
  bool ticked = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    {
      // Counted for the window's whole life, its end included.
      int saves = 0;
      // The schedule's fields take changes only while scheduled backups are on.
      ProgramContext& context = NextStart();
      context.Settings().AutoBackup = true;
      // Built after the counter above, so it is destroyed first, and a save signalled during its
      // destruction still finds the counter alive.
      TForm1 window(context);
      window.show();
      window.Tabs().setCurrentIndex(2);
      // Connected once the tab is open, so the count covers only what happens from here on.
      QObject::connect(window.findChild<SchedulePanel*>(), &SchedulePanel::scheduleSaved,
                       [&saves] { ++saves; });
      auto& tree = Find<QTreeWidget>(window, "TreeView2");
      Click(tree, TickImageRect(tree, *FindNode(tree, clients::kThunderbird)).center());
      ticked = !ticked;
      Retype(Find<QLineEdit>(window, "Edit3"), c.interval);

      c.leave(window);
      EXPECT_EQ(saves, 1);
      EXPECT_EQ(thunderbird.ReadDword("Selected").value(), ticked ? 1u : 0u);
      // Only the second way ends in the wizard. Coming back opens the first tab, and the count
      // checked below must still be 1.
      if (window.InWizardMode()) {
        emit window.Wizard().standardModeRequested();
        EXPECT_EQ(window.Tabs().currentIndex(), 0);
      }
      // The third way has already closed the window; the others close it here, which must not save
      // the schedule again.
      if (window.isVisible()) window.close();
      EXPECT_EQ(saves, 1);
    }
    EXPECT_EQ(NextStart().Settings().BackupInterval, std::stoi(c.interval));
  }
}

TEST_F(MainWindowTest, LanguageChangeReachesEveryOpenWindow) {
  ProgramContext& context = Context();
  TForm1 window(context);
  window.show();
  // Another window open beside the main one, with a caption of its own section.
  QDialog progress(&window);
  // The object names of the window and its button select the caption, so this plain dialog stands
  // in for a job dialog. It is a child of the main window and open when the language changes.
  progress.setObjectName("Form2");
  auto* abort = new QPushButton(&progress);
  abort->setObjectName("Button1");
  progress.show();
  EXPECT_EQ(Find<QPushButton>(window, "Button2").text(), "Create Backu&p!");

  context.Languages().ChangeLanguage("Deutsch");
  // Changing the language on the context does not by itself redraw open windows. The panel's
  // signal, which follows a user's choice, sets that off.
  emit window.findChild<OptionsPanel*>()->languageChanged();

  EXPECT_EQ(Find<QPushButton>(window, "Button2").text(), "Sicherung e&rstellen!");
  EXPECT_EQ(window.Tabs().tabText(0), "Sichern");
  EXPECT_EQ(abort->text().toStdString(),
            *context.Languages().Captions()->Caption("Form2", "Button1"));
  EXPECT_EQ(Find<QTreeWidget>(window, "TreeView1").topLevelItem(0)->text(0).toStdString(),
            context.Text("Message56"));
}

TEST_F(MainWindowTest, AboutBoxAndHelp) {
  TForm1 window(Context());
  window.show();
  QString title;
  QString version;
  QString libraries;
  bool closedByEscape = false;
  // Queued before the click and run by the About box's own event loop, since the click does not
  // return while the box is open. The texts are copied out because the box may be gone once the
  // click returns.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<TForm4*>(QApplication::activeModalWidget());
    // Without the box the variables keep their empty values, and the comparisons after the click
    // fail.
    if (about == nullptr) return;
    title = about->windowTitle();
    version = Find<QLabel>(*about, "Label2").text();
    libraries = Find<QLabel>(*about, "Label5").text();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(about, &escape);
    closedByEscape = about->isHidden();
  });
  Find<QPushButton>(window, "Button11").click();
  EXPECT_EQ(title, "About Corvane");
  EXPECT_EQ(version, "Version 2.0");
  for (const char* library : {"Qt", "libarchive", "Nettle", "libdeflate", "zlib"})
    EXPECT_TRUE(libraries.contains(library)) << library;
  EXPECT_TRUE(closedByEscape);

  fs::path opened;
  // Replaces the opener, so that no viewer starts and the path can be checked, including that the
  // file is really there.
  window.SetHelpOpener([&](const fs::path& file) { opened = file; });
  Find<QPushButton>(window, "Button9").click();
  EXPECT_EQ(opened.filename(), "Corvane.html");
  EXPECT_TRUE(fs::is_regular_file(opened)) << opened;
}

TEST(WindowPlaceTest, SavedPlacesKeepTheWholeWindowOnTheScreen) {
  // A screen whose visible area starts below a panel, and right of a second screen.
  const QRect screen(1280, 32, 1024, 736);
  const QSize window(550, 440);
  // The screen spans 1280 to 2304 across and 32 to 768 down. For a window of 550x440 the furthest
  // place is therefore 2304 - 550 = 1754 and 768 - 440 = 328. A window of 1200x900 fits in neither
  // direction, and there the left and top edges win over the right and bottom ones.
  const struct {
    QPoint saved;
    QSize window;
    QPoint placed;
  } cases[] = {
      {{1400, 100}, window, {1400, 100}},     // inside: kept
      {{3000, 900}, window, {1754, 328}},     // off to the right and below
      {{-300, -20}, window, {1280, 32}},      // off to the left and above
      {{1400, 100}, {1200, 900}, {1280, 32}}, // larger than the screen: its title bar shows
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampedWindowPlace(c.saved, c.window, screen), c.placed) << c.saved.x();
}

} // namespace
} // namespace corvane::shell::ui
