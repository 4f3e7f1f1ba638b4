#pragma once

// The job dialogs of the standard mode: the backup progress `TForm2` and the restore
// progress `TForm3`. Each is shown modally; its timer starts the job 100 ms after the
// dialog is on screen, the archive engine drives its bar and processes the window's
// events between files (so that Abort works), and the outcome stays on screen until the
// user closes the dialog.

#include <optional>

#include <QDialog>

#include "archive/backup_selection.h"
#include "shell/archive_naming.h"
#include "shell/job_outcome.h"
#include "shell/restore_job.h"

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class TForm2 : public QDialog {
  Q_OBJECT
public:
  // Shows the dialog and runs the backup; returns its outcome once the user closed it.
  static JobOutcome RunBackup(ProgramContext& context, archive::BackupSelection selection,
                              std::optional<PruneRule> prune, QWidget* parent);

private:
  TForm2(ProgramContext& context, QWidget* parent);
  ProgramContext& context_;
};

class TForm3 : public QDialog {
  Q_OBJECT
public:
  // Shows the dialog and runs the restore; returns its outcome once the user closed it.
  static JobOutcome RunRestore(ProgramContext& context, archive::BackupSelection selection,
                               RestoreTarget target, QWidget* parent);

private:
  TForm3(ProgramContext& context, QWidget* parent);
  ProgramContext& context_;
};

} // namespace corvane::shell::ui
