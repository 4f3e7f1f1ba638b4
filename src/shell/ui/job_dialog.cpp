#include "shell/ui/job_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/program_context.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/progress_details.h"

namespace corvane::shell::ui {
namespace {

constexpr int kTimerInterval = 100;
constexpr int kPathWidth = 420;

QString ToQString(const std::string& text) {
  return QString::fromStdString(text);
}

void SetTextColour(QLabel& label, Qt::GlobalColor colour) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, colour);
  label.setPalette(palette);
}

} // namespace

JobDialog::JobDialog(ProgramContext& context, const char* windowName, const ControlNames& names,
                     JobKind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      context_(context), kind_(kind) {
  setObjectName(windowName);
  setModal(true);

  layout_ = new QVBoxLayout(this);
  layout_->setSizeConstraint(QLayout::SetFixedSize);

  statusLine_ = new QLabel(this);
  statusLine_->setObjectName(names.statusLine);
  QFont bold = statusLine_->font();
  bold.setBold(true);
  statusLine_->setFont(bold);
  statusLine_->setWordWrap(true);
  layout_->addWidget(statusLine_);

  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, 100);
  layout_->addWidget(bar_);

  details_ = new ProgressDetails(this);
  details_->Start(context_);
  layout_->addWidget(details_);

  sentence_ = new QLabel(this);
  sentence_->setObjectName(names.sentence);
  sentence_->setWordWrap(true);
  layout_->addWidget(sentence_);

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* panelLayout = new QHBoxLayout(panel);
  path_ = new QLabel(panel);
  path_->setObjectName(names.path);
  path_->setWordWrap(true);
  path_->setMinimumWidth(kPathWidth);
  path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  panelLayout->addWidget(path_);
  layout_->addWidget(panel);

  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("ButtonRow");
  buttons->addStretch();
  button1_ = new QPushButton(this);
  button1_->setObjectName("Button1");
  button1_->setAutoDefault(false);
  buttons->addWidget(button1_);
  layout_->addLayout(buttons);
  connect(button1_, &QPushButton::clicked, this, &JobDialog::OnButton1);

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(kTimerInterval);
  connect(timer1_, &QTimer::timeout, this, &JobDialog::OnTimer);

  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    ApplyCaptions(*this, *captions);
}

void JobDialog::ProcessPendingMessages() {
  QCoreApplication::processEvents();
}

void JobDialog::SetProgressFigures(const archive::ProgressFigures& figures) {
  details_->Show(figures);
}

void JobDialog::SetRunningTexts(const std::string& statusLine, const std::string& sentence,
                                const std::string& path) {
  statusLine_->setText(ToQString(statusLine));
  SetTextColour(*statusLine_, Qt::black);
  sentence_->setText(ToQString(sentence));
  path_->setText(ToQString(path));
  button1_->setText(ToQString(context_.Text("Message7")));
  bar_->setValue(0);
}

// Reads outcome_, which OnTimer and RequestAbort both store before they call ShowOutcome.
void JobDialog::SetOutcomeTexts() {
  statusLine_->setText(ToQString(outcome_.statusLine));
  SetTextColour(*statusLine_, outcome_.IsError() ? Qt::red : Qt::black);
  sentence_->setText(ToQString(outcome_.sentence));
}

void JobDialog::SetPath(const std::string& path) {
  path_->setText(ToQString(path));
}

void JobDialog::SetBar(int percent) {
  bar_->setValue(percent);
}

void JobDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog shown again after it was minimized keeps its job and its texts.
  if (state_ != State::kWaiting || timer1_->isActive()) return;
  ShowRunningState();
  archive::ArchiveSession& session = context_.Session();
  // The session comes from the context and may carry flags from an earlier job, so they are
  // cleared before this one can start.
  session.SetAbortRequested(false);
  session.SetErrorOccurred(false);
  session.SetAbortedByUser(false);
  timer1_->start();
}

void JobDialog::OnTimer() {
  timer1_->stop();
  if (state_ != State::kWaiting) return;
  state_ = State::kRunning;
  archive::ArchiveSession& session = context_.Session();
  session.SetProgress(this);
  struct ProgressReset {
    archive::ArchiveSession& session;
    ~ProgressReset() { session.SetProgress(nullptr); }
  } reset{session};
  details_->Start(context_);
  outcome_ = RunJob();
  details_->Finish();
  state_ = State::kFinished;
  SetBar(100);
  button1_->setText(ToQString(context_.Text("Message8")));
  if (closeWhenDone_) {
    QDialog::reject();
    return;
  }
  ShowOutcome();
}

void JobDialog::OnButton1() {
  if (state_ == State::kFinished) {
    QDialog::accept();
    return;
  }
  RequestAbort(AbortAlsoCloses());
}

void JobDialog::RequestAbort(bool closeWhenDone) {
  if (state_ == State::kWaiting) {
    // Closed before the job began: nothing was written, and the job never starts.
    timer1_->stop();
    // The session is marked first because OutcomeOf is given it to work out the outcome.
    archive::ArchiveSession& session = context_.Session();
    session.SetErrorOccurred(false);
    session.SetAbortedByUser(true);
    outcome_ = OutcomeOf(kind_, session, context_.Languages());
    state_ = State::kFinished;
    if (closeWhenDone) {
      QDialog::reject();
    } else {
      SetBar(100);
      button1_->setText(ToQString(context_.Text("Message8")));
      ShowOutcome();
    }
    return;
  }
  context_.Session().SetAbortRequested(true);
  // A close once asked for stays: closing and then pressing Abort gives true || false, still true.
  closeWhenDone_ = closeWhenDone_ || closeWhenDone;
}

void JobDialog::closeEvent(QCloseEvent* event) {
  if (state_ == State::kFinished) {
    QDialog::closeEvent(event);
    return;
  }
  // The job runs inside this dialog's event: the dialog can only go once it has returned.
  event->ignore();
  RequestAbort(true);
}

// Escape reaches a QDialog here, not through closeEvent, so without this override it would hide
// the dialog while the job runs.
void JobDialog::reject() {
  if (state_ == State::kFinished) {
    QDialog::reject();
    return;
  }
  RequestAbort(true);
}

} // namespace corvane::shell::ui
