#include "shell/ui/verify_dialog.h"

#include "shell/program_context.h"
#include "shell/shell_messages.h"

namespace corvane::shell::ui {

VerifyDialog::VerifyDialog(ProgramContext& context, std::string archivePath, bool keepPassword,
                           QWidget* parent)
    : JobDialog(context, "VerifyForm", {"Label1", "Label2", "Label3"}, JobKind::kRestore, parent),
      archivePath_(std::move(archivePath)), keepPassword_(keepPassword) {
  setWindowTitle(QString::fromStdString(context_.Text(kMessageVerifyTitle)));
}

VerifyOutcome VerifyDialog::Run(ProgramContext& context, std::string archivePath, bool keepPassword,
                                QWidget* parent) {
  VerifyDialog dialog(context, std::move(archivePath), keepPassword, parent);
  dialog.exec();
  return dialog.verified_;
}

void VerifyDialog::ShowRunningState() {
  SetRunningTexts(context_.Text(kMessageVerifyStatus), context_.Text("MessageVerifyInProgress"),
                  archivePath_);
}

JobOutcome VerifyDialog::RunJob() {
  verified_ = VerifyArchive(context_, archivePath_, keepPassword_);
  // The dialog closes once the job returns; its outcome only tells the dialog how it went.
  JobOutcome outcome;
  if (verified_.state == VerifyState::kAborted) {
    outcome.state = OutcomeState::kAborted;
  } else if (!verified_.Whole()) {
    outcome.state = OutcomeState::kFailed;
  }
  return outcome;
}

} // namespace corvane::shell::ui
