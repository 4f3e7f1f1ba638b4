// Finding the archive to restore as a user of a Windows program finds it: the
// environment's drives, the backups of the backup folder, and "Open backup...". Also
// what the Restore tab says when an archive cannot be read, or its reading is aborted.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "modal_driver.h"
#include "platform/text.h"
#include "program_fixture.h"
#include "shell/backup_job.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/drive_tree.h"
#include "shell/ui/main_window.h"
#include "shell/ui/open_backup_dialog.h"
#include "shell/ui/restore_tab.h"
#include "shell/ui/verify_dialog.h"
#include "shell/ui/wizard_pages.h"
#include "support/archive_damage.h"
#include "support/thunderbird_fixture.h"
#include "thunderbird_backup.h"

namespace corvane::shell::ui {
namespace {

namespace fs = std::filesystem;

constexpr char kThunderbirdName[] = "ThunderbirdBackup 31-12-2008.cvb";

template <class Control> Control& Find(QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(name);
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *control;
}

std::vector<std::string> TopLevelTexts(const QTreeWidget& tree, int column = 0) {
  std::vector<std::string> texts;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    texts.push_back(tree.topLevelItem(i)->text(column).toStdString());
  return texts;
}

class RestoreByFileTest : public ProgramTest {
protected:
  RestoreByFileTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const testing::AskedQuestion& asked : prompts_->Asked())
      if (const auto* message = std::get_if<platform::MessageRequest>(&asked))
        texts.push_back(message->text);
    return texts;
  }

  // The Thunderbird archive, and an older file named like a Eudora backup that is none.
  void MakeBackups() {
    ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(Context(), prefix_));
    const fs::path eudora = prefix_.WriteFile("C:\\Backups\\EudoraBackup 1-1-2008.cvb", "no zip");
    fs::last_write_time(eudora, fs::last_write_time(prefix_.HostPath(kThunderbirdArchive)) -
                                    std::chrono::hours(24));
    Context().Job().currentBackupFolder = "C:\\Backups\\";
  }
};

TEST_F(RestoreByFileTest, RestoreTabShowsTheDrivesAndTheBackupFolderNewestFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeBackups());
  ProgramContext& context = Context();
  TForm1 window(context);
  window.show();
  window.Tabs().setCurrentIndex(1);
  auto& tree = Find<DriveTree>(window, "ShellTreeView1");
  auto& list = Find<BackupList>(window, "BackupList1");
  auto& identities = Find<QListWidget>(window, "CheckListBox3");

  // The drives of the environment, as a Windows file dialog shows them, not the host's
  // root; the tree opens at the restore folder.
  EXPECT_EQ(TopLevelTexts(tree), (std::vector<std::string>{"C:", "Z:"}));
  EXPECT_TRUE(platform::EqualsNoCase(tree.CurrentPath(), context.Settings().RestoreDir))
      << tree.CurrentPath();

  // The backup folder's archives, newest first, with headings and whole names: in the
  // tooltips always, in the list once it has the room.
  const QTreeWidgetItem& header = *list.headerItem();
  EXPECT_EQ(header.text(0).toStdString(), context.Text("MessageBackupColumnClient"));
  EXPECT_EQ(header.text(3).toStdString(), context.Text("MessageBackupColumnFile"));
  EXPECT_EQ(TopLevelTexts(list, 0), (std::vector<std::string>{"Thunderbird", "Eudora"}));
  EXPECT_EQ(TopLevelTexts(list, 3),
            (std::vector<std::string>{kThunderbirdName, "EudoraBackup 1-1-2008.cvb"}));
  EXPECT_EQ(list.topLevelItem(0)->toolTip(3).toStdString(), kThunderbirdName);
  window.resize(window.width() + 400, window.height());
  QCoreApplication::processEvents();
  EXPECT_GE(list.header()->sectionSize(3),
            list.fontMetrics().horizontalAdvance(QString(kThunderbirdName)));

  // Choosing a backup in the list chooses its archive, and the tree shows where it lies.
  list.setCurrentItem(list.topLevelItem(0));
  EXPECT_EQ(identities.count(), 1);
  EXPECT_TRUE(Find<QPushButton>(window, "Button5").isEnabled());
  EXPECT_TRUE(platform::EqualsNoCase(tree.CurrentPath(), kThunderbirdArchive));

  // A file that is no archive says why it offers nothing.
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  list.setCurrentItem(list.topLevelItem(1));
  EXPECT_EQ(identities.count(), 0);
  EXPECT_FALSE(Find<QPushButton>(window, "Button5").isEnabled());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].starts_with(context.Text("Message45"))) << Messages()[0];
}

TEST_F(RestoreByFileTest, OpenBackupTakesANameOrAPathAndRefusesWhatIsNoArchive) {
  ASSERT_NO_FATAL_FAILURE(MakeBackups());
  prefix_.WriteFile("C:\\Backups\\notes.txt", "x");
  ProgramContext& context = Context();
  const std::string archiveHostPath = prefix_.HostPath(kThunderbirdArchive).string();
  const struct {
    std::string typed;
    std::optional<std::string> chosen;
    bool refused;
    std::string folderAfter;
  } cases[] = {
      {kThunderbirdName, kThunderbirdArchive, false, "C:\\Backups\\"},
      {archiveHostPath, kThunderbirdArchive, false, "C:\\Backups\\"},
      {"notes.txt", std::nullopt, true, "C:\\Backups\\"},
      {"C:\\Backups\\Missing.cvb", std::nullopt, true, "C:\\Backups\\"},
      // A path on none of the environment's drives is no archive the restore can open.
      {"\\\\server\\share\\x.cvb", std::nullopt, true, "C:\\Backups\\"},
      // A folder is opened in the tree, as a Windows file dialog does.
      {"C:\\", std::nullopt, false, "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    OpenBackupDialog dialog(context, "C:\\Backups\\");
    EXPECT_EQ(TopLevelTexts(dialog.Folders()), (std::vector<std::string>{"C:", "Z:"}));
    EXPECT_EQ(dialog.Folders().CurrentPath(), "C:\\Backups\\");
    EXPECT_EQ(dialog.Backups().topLevelItemCount(), 2);
    if (c.refused) prompts_->AnswerMessage(platform::MessageAnswer::kOk);
    const std::size_t asked = prompts_->Asked().size();
    dialog.FileName().setText(QString::fromStdString(c.typed));
    dialog.Open();
    ASSERT_EQ(dialog.Chosen().has_value(), c.chosen.has_value());
    if (c.chosen) {
      EXPECT_TRUE(platform::EqualsNoCase(*dialog.Chosen(), *c.chosen));
    }
    EXPECT_EQ(prompts_->Asked().size(), asked + (c.refused ? 1 : 0));
    EXPECT_EQ(dialog.Folders().CurrentFolder(), c.folderAfter);
  }
}

TEST_F(RestoreByFileTest, RestoreTabOpensAnArchiveChosenInTheFileDialog) {
  ASSERT_NO_FATAL_FAILURE(MakeBackups());
  ProgramContext& context = Context();
  TForm1 window(context);
  window.show();
  window.Tabs().setCurrentIndex(1);
  {
    ModalDriver driver;
    driver.When<OpenBackupDialog>("choose the newest backup", [](OpenBackupDialog& dialog) {
      // The dialog opens at the folder shown in the tab; a click on a backup names it.
      dialog.Folders().ShowPath("C:\\Backups\\");
      dialog.Backups().setCurrentItem(dialog.Backups().topLevelItem(0));
      EXPECT_EQ(dialog.FileName().text().toStdString(), kThunderbirdName);
      Find<QPushButton>(dialog, "OpenButton").click();
    });
    Find<QPushButton>(window, "OpenBackupButton").click();
  }
  EXPECT_TRUE(platform::EqualsNoCase(context.Job().currentArchivePath, kThunderbirdArchive));
  EXPECT_EQ(Find<QListWidget>(window, "CheckListBox3").count(), 1);
  EXPECT_TRUE(Find<QPushButton>(window, "Button5").isEnabled());
  EXPECT_TRUE(prompts_->Asked().empty());
}

// "Verify" reads the chosen archive back: a whole one says so, and one with a damaged file
// names it, even when the damage keeps the archive from offering anything to restore.
TEST_F(RestoreByFileTest, VerifyShowsAWholeArchiveAndNamesADamagedFile) {
  ASSERT_NO_FATAL_FAILURE(MakeBackups());
  ProgramContext& context = Context();
  RestoreTab tab(context);
  QPushButton& verify = Find<QPushButton>(tab, "VerifyButton");
  EXPECT_FALSE(verify.isEnabled());
  tab.ChooseArchive(kThunderbirdArchive);
  ASSERT_TRUE(verify.isEnabled());
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  verify.click();
  ASSERT_TRUE(tab.LastVerify().has_value());
  EXPECT_TRUE(tab.LastVerify()->Whole());
  ASSERT_FALSE(Messages().empty());
  EXPECT_TRUE(Messages().back().starts_with(context.Text("MessageVerifyWhole")))
      << Messages().back();

  // The manifest itself damaged: nothing is offered, and Verify says why.
  ASSERT_TRUE(testing::FlipEntryByte(prefix_.HostPath(kThunderbirdArchive), "infobak.ini", 2));
  prompts_->AnswerMessage(platform::MessageAnswer::kOk).AnswerMessage(platform::MessageAnswer::kOk);
  tab.ChooseArchive(kThunderbirdArchive);
  EXPECT_FALSE(Find<QPushButton>(tab, "Button5").isEnabled());
  ASSERT_TRUE(verify.isEnabled());
  verify.click();
  ASSERT_TRUE(tab.LastVerify().has_value());
  EXPECT_EQ(tab.LastVerify()->state, VerifyState::kDamaged);
  EXPECT_NE(Messages().back().find("infobak.ini"), std::string::npos) << Messages().back();
}

// Verify reads the archive in a dialog as a restore does: the window's events go on while
// it runs (which is how the dialog is seen running here), and Abort stops it, which the
// message then says.
TEST_F(RestoreByFileTest, VerifyRunsInItsDialogAndAbortStopsIt) {
  ASSERT_NO_FATAL_FAILURE(MakeBackups());
  ProgramContext& context = Context();
  RestoreTab tab(context);
  tab.show();
  tab.ChooseArchive(kThunderbirdArchive);
  ModalDriver driver;
  driver.When<VerifyDialog>(
      "stop the verify while it runs",
      [](VerifyDialog& dialog) { return dialog.CurrentState() == JobDialog::State::kRunning; },
      [&](VerifyDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), context.Text("MessageVerifyTitle"));
        Find<QPushButton>(dialog, "Button1").click();
      });
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  Find<QPushButton>(tab, "VerifyButton").click();
  ASSERT_TRUE(tab.LastVerify().has_value());
  EXPECT_EQ(tab.LastVerify()->state, VerifyState::kAborted);
  ASSERT_FALSE(Messages().empty());
  EXPECT_TRUE(Messages().back().starts_with(context.Text("MessageVerifyAborted")))
      << Messages().back();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An archive with an item that no language names for the client says so under the items
// as soon as it is chosen, on the tab and in the wizard, before any restore starts; an
// archive whose items all have their place shows no note.
TEST_F(RestoreByFileTest, ItemsTheClientCannotTakeBackAreNamedWhenTheArchiveIsChosen) {
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Backups");
  archive::BackupSelection selection = WholeThunderbird();
  selection.Items.push_back({true, "Signatures électroniques"});
  const std::string odd = "C:\\Backups\\Odd.cvb";
  selection.ArchivePath = odd;
  ASSERT_EQ(RunBackupJob(context, selection, std::nullopt).state, OutcomeState::kSucceeded);
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(context, prefix_));
  const std::string note =
      context.Text("MessageArchiveItemsNotPlaced") + " \"Signatures électroniques\"";

  RestoreTab tab(context);
  tab.show();
  auto& tabNote = Find<QLabel>(tab, "LabelItemsNotPlaced");
  auto& wizardForm = *new QWidget;
  const std::unique_ptr<QWidget> form(&wizardForm);
  wizardForm.setObjectName("Form1");
  auto* wizard = new WizardPages(
      context,
      {new QPushButton(&wizardForm), new QPushButton(&wizardForm), new QPushButton(&wizardForm)},
      &wizardForm);
  wizardForm.show();
  QLabel& wizardNote = *wizard->Widgets().restoreNotPlaced;
  for (const auto& [archive, expected] :
       {std::pair<std::string, std::string>{odd, note}, {kThunderbirdArchive, ""}}) {
    SCOPED_TRACE(archive);
    tab.ChooseArchive(archive);
    EXPECT_EQ(tabNote.isVisible() ? tabNote.text().toStdString() : "", expected);
    // The restore can still go on with the items that have their place.
    EXPECT_TRUE(Find<QPushButton>(tab, "Button5").isEnabled());

    context.Job().currentArchivePath = archive;
    wizard->OpenArchive();
    EXPECT_EQ(wizardNote.isVisible() ? wizardNote.text().toStdString() : "", expected);
  }
  EXPECT_TRUE(Messages().empty());
}

// A volume request cancelled while the archive is read is the user's abort: the tab says
// that the restore was aborted, not that the archive has a format the program cannot read.
TEST_F(RestoreByFileTest, CancelAtAVolumeRequestSaysTheRestoreWasAborted) {
  ProgramContext& context = Context();
  // Floppy-sized volumes, and data that does not compress, so the archive needs three.
  context.Settings().MultipleVolumes = true;
  context.Settings().Volumes = 0;
  {
    std::ofstream noise(prefix_.HostPath(ThunderbirdFolder()) / "noise.bin", std::ios::binary);
    uint32_t state = 12345;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) {
      state = state * 1664525u + 1013904223u;
      noise.put(static_cast<char>(state >> 24));
    }
  }
  // Each further volume is confirmed where the program proposes it.
  prompts_->AnswerVolume(std::string(kThunderbirdArchive) + ".002")
      .AnswerVolume(std::string(kThunderbirdArchive) + ".003");
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(context, prefix_));
  const fs::path folder = prefix_.HostPath("C:\\Backups");
  const std::vector<std::string> names = NamesIn(folder);
  ASSERT_EQ(names.size(), 3u);

  RestoreTab tab(context);
  // Whichever volume is missing, the archive's contents cannot be read without it.
  for (const std::string& missing : {names[2], names[1]}) {
    SCOPED_TRACE(missing);
    fs::rename(folder / missing, temp_.path() / missing);
    const std::size_t asked = Messages().size();
    prompts_->AnswerVolume(std::nullopt).AnswerMessage(platform::MessageAnswer::kOk);
    tab.ChooseArchive(kThunderbirdArchive);
    ASSERT_EQ(Messages().size(), asked + 1);
    EXPECT_EQ(Messages().back(), context.Text("Message44"));
    EXPECT_EQ(Find<QListWidget>(tab, "CheckListBox3").count(), 0);
    EXPECT_FALSE(Find<QPushButton>(tab, "Button5").isEnabled());
    fs::rename(temp_.path() / missing, folder / missing);
  }
}

} // namespace
} // namespace corvane::shell::ui
