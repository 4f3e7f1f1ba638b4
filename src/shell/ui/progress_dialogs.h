#pragma once

// The job dialogs of the standard mode: the backup progress `TForm2` and the restore
// progress `TForm3`. Each is shown modally; its timer starts the job 100 ms after the
// dialog is on screen, the archive engine drives its bar and processes the window's
// events between files (so that Abort works), and the outcome stays on screen until the
// user closes the dialog.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/backup_selection.h"
#include "shell/archive_naming.h"
#include "shell/job_outcome.h"
#include "shell/restore_job.h"
#include "shell/ui/job_dialog.h"

class QPlainTextEdit;

namespace corvane::shell::ui {

class TForm2 : public JobDialog {
  Q_OBJECT
public:
  // Shows the dialog and runs the backup; returns its outcome once the user closed it.
  static JobOutcome RunBackup(ProgramContext& context, archive::BackupSelection selection,
                              std::optional<PruneRule> prune, QWidget* parent);

  // Opens a host folder for "Go to Folder"; the desktop's opener unless replaced.
  using FolderOpener = std::function<void(const std::filesystem::path& folder)>;
  void SetFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

  void SetBackupBar(int percent) override { SetBar(percent); }

private:
  TForm2(ProgramContext& context, archive::BackupSelection selection,
         std::optional<PruneRule> prune, QWidget* parent);

  void ShowRunningState() override;
  JobOutcome RunJob() override;
  void ShowOutcome() override;
  bool AbortAlsoCloses() const override { return false; }
  void OnGoToFolder();

  archive::BackupSelection selection_;
  std::optional<PruneRule> prune_;
  QPushButton* button2_ = nullptr;
  FolderOpener openFolder_;
};

class TForm3 : public JobDialog {
  Q_OBJECT
public:
  // Shows the dialog and runs the restore; returns its outcome once the user closed it.
  // itemsNotPlaced: the archive's items the client cannot take back (RunRestoreJob).
  static JobOutcome RunRestore(ProgramContext& context, archive::BackupSelection selection,
                               RestoreTarget target, std::vector<std::string> itemsNotPlaced,
                               QWidget* parent);

  void SetRestoreBar(int percent) override { SetBar(percent); }

private:
  TForm3(ProgramContext& context, archive::BackupSelection selection, RestoreTarget target,
         std::vector<std::string> itemsNotPlaced, QWidget* parent);

  void ShowRunningState() override;
  JobOutcome RunJob() override;
  void ShowOutcome() override;
  bool AbortAlsoCloses() const override { return true; }

  archive::BackupSelection selection_;
  RestoreTarget target_;
  std::vector<std::string> itemsNotPlaced_;
  QPlainTextEdit* memo1_ = nullptr;
};

} // namespace corvane::shell::ui
