/*
 * Carries a backup or a restore through a modal dialog. The static Run functions build the dialog
 * on the stack, block in exec() until it closes, then return the outcome held by the JobDialog
 * base. Each class supplies three steps to that base: the texts of the running state, the job
 * itself and the display of its result. The controls that matter only afterwards, the folder
 * button and the memo, are hidden in the first step and brought out in the last.
 */
#include "shell/ui/progress_dialogs.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/desktop_opener.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"
#include "shell/ui/caption_applier.h"

namespace corvane::shell::ui {
namespace {

// The folder part of a Windows path, without its last backslash.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  // The cut falls one past the backslash, which is therefore kept: "C:\Backups\a.cvb" gives
  // "C:\Backups\", and a name with no backslash gives an empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void ApplyOwnCaptions(QWidget& window, ProgramContext& context) {
  if (std::optional<CaptionSource> captions = context.Languages().Captions())
    ApplyCaptions(window, *captions);
}

} // namespace

TForm2::TForm2(ProgramContext& context, archive::BackupSelection selection,
               std::optional<PruneRule> prune, QWidget* parent)
    : JobDialog(context, "Form2", {"Label3", "Label1", "Label2"}, JobKind::kBackup, parent),
      selection_(std::move(selection)), prune_(prune),
      openFolder_([](const std::filesystem::path& folder) {
        (void)platform::OpenWithAssociatedProgram(folder.string());
      }) {
  button2_ = new QPushButton(this);
  button2_->setObjectName("Button2");
  // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
  // it.
  button2_->setAutoDefault(false);
  // "Go to Folder" stands left of Abort in the button row.
  if (auto* row = layout_->findChild<QHBoxLayout*>("ButtonRow")) row->insertWidget(1, button2_);
  connect(button2_, &QPushButton::clicked, this, &TForm2::OnGoToFolder);
  // The base constructor ran before Button2 existed, so the captions are applied here, once the
  // button is made and named.
  ApplyOwnCaptions(*this, context_);
}

JobOutcome TForm2::RunBackup(ProgramContext& context, archive::BackupSelection selection,
                             std::optional<PruneRule> prune, QWidget* parent) {
  TForm2 dialog(context, std::move(selection), prune, parent);
  dialog.exec();
  return dialog.Outcome();
}

void TForm2::ShowRunningState() {
  SetRunningTexts(context_.Text("Message24"), context_.Text("Message25"), std::string());
  button2_->hide();
}

JobOutcome TForm2::RunJob() {
  SetPath(selection_.ArchivePath);
  return RunBackupJob(context_, selection_, prune_);
}

void TForm2::ShowOutcome() {
  button2_->show();
  SetOutcomeTexts();
}

void TForm2::OnGoToFolder() {
  platform::Result<std::filesystem::path> host =
      context_.Files().Paths().ToHostPath(FolderOf(selection_.ArchivePath));
  // When the folder has no host path, or the opener was replaced by an empty one, the click does
  // nothing.
  if (host && openFolder_) openFolder_(*host);
}

TForm3::TForm3(ProgramContext& context, archive::BackupSelection selection, RestoreTarget target,
               std::vector<std::string> itemsNotPlaced, QWidget* parent)
    : JobDialog(context, "Form3", {"Label1", "Label2", "Label3"}, JobKind::kRestore, parent),
      selection_(std::move(selection)), target_(target),
      itemsNotPlaced_(std::move(itemsNotPlaced)) {
  // What the restore did not do as the archive asked, below the outcome.
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setReadOnly(true);
  memo1_->hide();
  // Goes in just before the layout's last item: with four items the memo takes index 3 and the
  // last one moves to 4.
  layout_->insertWidget(layout_->count() - 1, memo1_);
}

JobOutcome TForm3::RunRestore(ProgramContext& context, archive::BackupSelection selection,
                              RestoreTarget target, std::vector<std::string> itemsNotPlaced,
                              QWidget* parent) {
  TForm3 dialog(context, std::move(selection), target, std::move(itemsNotPlaced), parent);
  dialog.exec();
  return dialog.Outcome();
}

void TForm3::ShowRunningState() {
  SetRunningTexts(context_.Text("Message26"), context_.Text("Message27"), selection_.ArchivePath);
  memo1_->hide();
}

JobOutcome TForm3::RunJob() {
  return RunRestoreJob(context_, selection_, target_, itemsNotPlaced_);
}

void TForm3::ShowOutcome() {
  SetOutcomeTexts();
  // Without notes the memo stays hidden, as ShowRunningState left it.
  if (!Outcome().notes.empty()) {
    QStringList lines;
    for (const std::string& note : Outcome().notes)
      lines << QString::fromStdString(note);
    memo1_->setPlainText(lines.join('\n'));
    memo1_->show();
  }
}

} // namespace corvane::shell::ui
