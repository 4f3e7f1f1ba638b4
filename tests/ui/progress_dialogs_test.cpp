#include "shell/ui/progress_dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "clients/client_codes.h"
#include "modal_driver.h"
#include "program_fixture.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"
#include "shell/ui/progress_details.h"
#include "support/thunderbird_fixture.h"
#include "thunderbird_backup.h"

namespace corvane::shell::ui {
namespace {

namespace fs = std::filesystem;

// Named like an archive of an earlier day, so that it is there for pruning to consider.
constexpr char kEarlierArchive[] = "C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb";

// Looks for a label first and then for a button, so one helper reads both kinds. A missing control
// fails the test and yields an empty text.
std::string TextOf(const QWidget& window, const char* name) {
  if (auto* label = window.findChild<QLabel*>(name)) return label->text().toStdString();
  if (auto* button = window.findChild<QPushButton*>(name)) return button->text().toStdString();
  ADD_FAILURE() << "no control " << name;
  return {};
}

QPushButton& Button(const QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(name);
  EXPECT_NE(button, nullptr) << name;
  return *button;
}

// Compares the text colour with pure red, which is how the dialogs mark an outcome that is not a
// success.
bool IsRed(const QWidget& window, const char* name) {
  return window.findChild<QLabel*>(name)->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

int BarOf(const QWidget& window) {
  return window.findChild<QProgressBar*>("ProgressBar1")->value();
}

// Takes the common base class, so the same function serves as the condition for TForm2 and TForm3
// steps.
bool Finished(JobDialog& dialog) {
  return dialog.CurrentState() == JobDialog::State::kFinished;
}
bool Running(JobDialog& dialog) {
  return dialog.CurrentState() == JobDialog::State::kRunning;
}

class ProgressDialogsTest : public ProgramTest {
protected:
  ProgressDialogsTest() {
    testing::WriteThunderbird(prefix_, ThunderbirdFolder());
    prefix_.MakeFolder("C:\\Backups");
  }

  std::string Text(const char* key) { return Context().Text(key); }
  bool Exists(const char* path) const { return fs::exists(prefix_.HostPath(path)); }
};

TEST_F(ProgressDialogsTest, BackupShowsItsProgressThenTheOutcomeAndOpensTheFolder) {
  ProgramContext& context = Context();
  std::vector<fs::path> opened;
  ModalDriver driver;
  // The first step has no condition, so it runs as soon as the dialog is the active modal one and
  // sees the texts of the start. The second waits for the finished state.
  driver
      .When<TForm2>("running state before the timer",
                    [&](TForm2& dialog) {
                      EXPECT_EQ(dialog.objectName(), "Form2");
                      EXPECT_EQ(dialog.windowTitle(), "Backing Up");
                      EXPECT_EQ(TextOf(dialog, "Label3"), Text("Message24"));
                      EXPECT_EQ(TextOf(dialog, "Label1"), Text("Message25"));
                      EXPECT_EQ(TextOf(dialog, "Label2"), "");
                      EXPECT_EQ(TextOf(dialog, "Button1"), Text("Message7"));
                      EXPECT_TRUE(Button(dialog, "Button2").isHidden());
                      EXPECT_EQ(BarOf(dialog), 0);
                    })
      .When<TForm2>("outcome", Finished, [&](TForm2& dialog) {
        EXPECT_EQ(TextOf(dialog, "Label3"), Text("Message18"));
        EXPECT_FALSE(IsRed(dialog, "Label3"));
        EXPECT_EQ(TextOf(dialog, "Label1"), Text("Message19"));
        EXPECT_EQ(TextOf(dialog, "Label2"), kThunderbirdArchive);
        EXPECT_EQ(TextOf(dialog, "Button1"), Text("Message8"));
        EXPECT_EQ(BarOf(dialog), 100);
        // The opener is replaced before Button2 is clicked, so the folder is recorded and no file
        // manager starts.
        dialog.SetFolderOpener([&](const fs::path& folder) { opened.push_back(folder); });
        Button(dialog, "Button2").click();
        EXPECT_TRUE(dialog.isVisible());
        // Only this click ends the dialog and lets RunBackup() return; opening the folder leaves
        // it on screen.
        Button(dialog, "Button1").click();
      });
  const JobOutcome outcome = TForm2::RunBackup(context, WholeThunderbird(), std::nullopt, nullptr);

  EXPECT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
  EXPECT_TRUE(Exists(kThunderbirdArchive));
  ASSERT_EQ(opened.size(), 1u);
  // Both paths are resolved first, because one folder can be spelled in several ways, for instance
  // with a trailing separator.
  EXPECT_EQ(fs::canonical(opened[0]), fs::canonical(prefix_.HostPath("C:\\Backups")));
}

TEST_F(ProgressDialogsTest, AbortedBackupIsRedLeavesNoArchiveAndPrunesNothing) {
  ProgramContext& context = Context();
  prefix_.WriteFile(kEarlierArchive, "older");
  ModalDriver driver;
  // Button1 is clicked twice with different effects: while the job runs it aborts, and once the
  // job is over it closes the dialog. An aborted backup waits for that second click.
  driver
      .When<TForm2>("abort while the job runs", Running,
                    [](TForm2& dialog) { Button(dialog, "Button1").click(); })
      .When<TForm2>("aborted outcome stays on screen", Finished, [&](TForm2& dialog) {
        EXPECT_EQ(TextOf(dialog, "Label3"), Text("Message21"));
        EXPECT_TRUE(IsRed(dialog, "Label3"));
        EXPECT_EQ(TextOf(dialog, "Label1"), Text("Message22"));
        EXPECT_FALSE(Button(dialog, "Button2").isHidden());
        Button(dialog, "Button1").click();
      });
  // A prune rule is passed on purpose: without one, the earlier archive would survive in any case
  // and its presence would prove nothing.
  const JobOutcome outcome =
      TForm2::RunBackup(context, WholeThunderbird(), PruneRule{1, 3}, nullptr);

  EXPECT_EQ(outcome.state, OutcomeState::kAborted);
  EXPECT_FALSE(Exists(kThunderbirdArchive));
  EXPECT_TRUE(Exists(kEarlierArchive));
}

TEST_F(ProgressDialogsTest, RestoreShowsItsProgressThenTheOutcome) {
  ProgramContext& context = Context();
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(context, prefix_));
  fs::remove_all(prefix_.HostPath(ThunderbirdFolder()));
  const archive::BackupSelection selection =
      RestoreSelectionOf(ReadArchiveForRestore(context, kThunderbirdArchive), kThunderbirdArchive);

  ModalDriver driver;
  driver
      .When<TForm3>("running state before the timer",
                    [&](TForm3& dialog) {
                      EXPECT_EQ(dialog.objectName(), "Form3");
                      EXPECT_EQ(TextOf(dialog, "Label1"), Text("Message26"));
                      EXPECT_EQ(TextOf(dialog, "Label2"), Text("Message27"));
                      EXPECT_EQ(TextOf(dialog, "Label3"), kThunderbirdArchive);
                      EXPECT_EQ(TextOf(dialog, "Button1"), Text("Message7"));
                    })
      .When<TForm3>("outcome", Finished, [&](TForm3& dialog) {
        EXPECT_EQ(TextOf(dialog, "Label1"), Text("Message28"));
        EXPECT_EQ(TextOf(dialog, "Label2"), Text("Message29"));
        EXPECT_EQ(TextOf(dialog, "Button1"), Text("Message8"));
        EXPECT_EQ(BarOf(dialog), 100);
        EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("Memo1")->isHidden());
        // A restore counts the bytes of the entries it wrote, and the files, against the
        // archive's entries, of which the manifest was read before the count.
        const std::size_t entries = context.Session().ArchiveListing().size();
        const QString files = QString::fromStdString(Text("MessageProgressFilesOf"))
                                  .arg(QString::number(entries - 1), QString::number(entries));
        const QString done = dialog.Details().DoneText();
        EXPECT_TRUE(done.endsWith(" (" + files + ")")) << done.toStdString();
        EXPECT_TRUE(done.contains("KiB")) << done.toStdString();
        EXPECT_FALSE(dialog.Details().FileText().isEmpty());
        Button(dialog, "Button1").click();
      });
  const JobOutcome outcome =
      TForm3::RunRestore(context, selection, RestoreTarget::kClient, {}, nullptr);

  EXPECT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
  EXPECT_EQ(FilesBelow(prefix_.HostPath(ThunderbirdFolder())), testing::ThunderbirdFiles());
}

TEST_F(ProgressDialogsTest, RestoreFailureIsShownInRed) {
  ProgramContext& context = Context();
  prefix_.WriteFile(kThunderbirdArchive, "not an archive");
  archive::BackupSelection selection = WholeThunderbird();
  selection.TargetFolder = "C:\\Restored\\";
  prefix_.MakeFolder("C:\\Restored");

  ModalDriver driver;
  driver.When<TForm3>("failure", Finished, [&](TForm3& dialog) {
    EXPECT_TRUE(TextOf(dialog, "Label1").starts_with(Text("Message30")));
    EXPECT_GT(TextOf(dialog, "Label1").size(), Text("Message30").size());
    EXPECT_TRUE(IsRed(dialog, "Label1"));
    Button(dialog, "Button1").click();
  });
  const JobOutcome outcome =
      TForm3::RunRestore(context, selection, RestoreTarget::kFolder, {}, nullptr);
  EXPECT_EQ(outcome.state, OutcomeState::kFailed);
}

// Abort and the window's close button both end a restore, and the dialog goes by itself
// once the job has returned.
TEST_F(ProgressDialogsTest, AbortOrCloseEndsTheRestoreAndTheDialog) {
  ProgramContext& context = Context();
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(context, prefix_));
  const archive::BackupSelection selection =
      RestoreSelectionOf(ReadArchiveForRestore(context, kThunderbirdArchive), kThunderbirdArchive);
  prefix_.MakeFolder("C:\\Restored");

  const std::function<void(TForm3&)> ways[] = {
      [](TForm3& dialog) { Button(dialog, "Button1").click(); },
      [](TForm3& dialog) { dialog.close(); },
  };
  for (const auto& stop : ways) {
    archive::BackupSelection target = selection;
    target.TargetFolder = "C:\\Restored\\";
    ModalDriver driver;
    driver.When<TForm3>("stop while the job runs", Running, stop);
    const JobOutcome outcome =
        TForm3::RunRestore(context, target, RestoreTarget::kFolder, {}, nullptr);
    EXPECT_EQ(outcome.state, OutcomeState::kAborted) << outcome.statusLine;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

} // namespace
} // namespace corvane::shell::ui
