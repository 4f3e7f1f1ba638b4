#pragma once

// The dialog of the Restore tab's "Verify": the archive is read back as the restore dialog
// reads it, with the same bar, figures and Abort button. The engine processes the window's
// events between entries, so the window stays painted and Abort (or the close button)
// stops a long verify. The dialog goes by itself when the verify ends, and the caller
// shows its outcome in a message.

#include <string>

#include "shell/ui/job_dialog.h"
#include "shell/verify_job.h"

namespace corvane::shell::ui {

class VerifyDialog : public JobDialog {
  Q_OBJECT
public:
  // Shows the dialog, verifies the archive (see VerifyArchive) and returns the outcome once
  // the dialog is gone; a verify stopped before or while it ran is aborted.
  static VerifyOutcome Run(ProgramContext& context, std::string archivePath, bool keepPassword,
                           QWidget* parent);

  void SetRestoreBar(int percent) override { SetBar(percent); }

private:
  VerifyDialog(ProgramContext& context, std::string archivePath, bool keepPassword,
               QWidget* parent);

  void ShowRunningState() override;
  JobOutcome RunJob() override;
  void ShowOutcome() override { accept(); }
  bool AbortAlsoCloses() const override { return true; }

  std::string archivePath_;
  bool keepPassword_;
  VerifyOutcome verified_{VerifyState::kAborted, {}, {}};
};

} // namespace corvane::shell::ui
