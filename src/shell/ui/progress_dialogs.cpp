#include "shell/ui/progress_dialogs.h"

#include "shell/backup_job.h"
#include "shell/program_context.h"

namespace corvane::shell::ui {

TForm2::TForm2(ProgramContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName("Form2");
}

JobOutcome TForm2::RunBackup(ProgramContext& context, archive::BackupSelection selection,
                             std::optional<PruneRule> prune, QWidget* /*parent*/) {
  return RunBackupJob(context, std::move(selection), prune);
}

TForm3::TForm3(ProgramContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName("Form3");
}

JobOutcome TForm3::RunRestore(ProgramContext& context, archive::BackupSelection selection,
                              RestoreTarget target, QWidget* /*parent*/) {
  return RunRestoreJob(context, std::move(selection), target);
}

} // namespace corvane::shell::ui
