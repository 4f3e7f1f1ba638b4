#pragma once

// What the backup and restore progress dialogs share: a status line over a bar, a sentence
// over the archive path in a sunken panel, the Abort button that becomes Close, and the
// timer that starts the job once the dialog is on screen. The job runs inside the timer's
// event on the window thread; the archive engine calls ProcessPendingMessages between
// files, which is where the Abort button and the window's close button reach the session.

#include <QDialog>

#include "archive/progress.h"
#include "shell/job_outcome.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace corvane::shell::ui {
class ProgressDetails;
}

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class JobDialog : public QDialog, public archive::ArchiveProgress {
  Q_OBJECT
public:
  enum class State { kWaiting, kRunning, kFinished };

  // The object names of the status line, the sentence and the path label, which differ
  // between the two dialogs.
  struct ControlNames {
    const char* statusLine;
    const char* sentence;
    const char* path;
  };

  State CurrentState() const { return state_; }
  const JobOutcome& Outcome() const { return outcome_; }

  void ProcessPendingMessages() override;
  void SetProgressFigures(const archive::ProgressFigures& figures) override;

  // The figures beside the bar.
  const ProgressDetails& Details() const { return *details_; }

protected:
  JobDialog(ProgramContext& context, const char* windowName, const ControlNames& names,
            JobKind kind, QWidget* parent);

  // The texts of the running state, set each time the dialog is shown for its job.
  virtual void ShowRunningState() = 0;
  // Runs the job and returns its outcome; the session's progress is this dialog meanwhile.
  virtual JobOutcome RunJob() = 0;
  // Shows the outcome once the job has returned and the button became Close.
  virtual void ShowOutcome() = 0;
  // Abort while the job runs: whether the dialog also closes once the job has returned.
  virtual bool AbortAlsoCloses() const = 0;

  // Puts the running texts on the three labels, in black, with the bar at 0.
  void SetRunningTexts(const std::string& statusLine, const std::string& sentence,
                       const std::string& path);
  // Puts the outcome's status line (red for an error) and sentence on the labels.
  void SetOutcomeTexts();
  void SetPath(const std::string& path);
  void SetBar(int percent);

  ProgramContext& context_;
  QVBoxLayout* layout_ = nullptr;
  QPushButton* button1_ = nullptr;

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void OnTimer();
  void OnButton1();
  // A close while the job runs is an abort, and the dialog goes once the job returns.
  void RequestAbort(bool closeWhenDone);

  JobKind kind_;
  QLabel* statusLine_ = nullptr;
  QProgressBar* bar_ = nullptr;
  ProgressDetails* details_ = nullptr;
  QLabel* sentence_ = nullptr;
  QLabel* path_ = nullptr;
  QTimer* timer1_ = nullptr;
  State state_ = State::kWaiting;
  bool closeWhenDone_ = false;
  JobOutcome outcome_;
};

} // namespace corvane::shell::ui
