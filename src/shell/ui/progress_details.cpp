/*
 * Shows a running job's file in work, amount done, speed and time left in a grid of labels. Start
 * comes first: it keeps the context that the texts are looked up in, restarts the clock and clears
 * the last job's figures. Show then takes each report, remembers it and passes it to Render unless
 * the labels were drawn a moment ago. Finish draws the last report remembered and replaces the
 * running estimate with the average over the whole job.
 */
#include "shell/ui/progress_details.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>

#include "shell/number_text.h"
#include "shell/program_context.h"
#include "shell/progress_estimate.h"
#include "shell/shell_messages.h"
#include "shell/ui/language_locale.h"

namespace corvane::shell::ui {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr qint64 kShowEveryMilliseconds = 150;

// A zero-width space: an invisible place where a line may break.
constexpr char16_t kBreakOpportunity = u'\u200B';

// Hands back two labels: the caption through the reference, the value as the result. The parent
// owns both.
QLabel* AddRow(QGridLayout& layout, int row, QLabel*& caption, QWidget* parent) {
  caption = new QLabel(parent);
  auto* value = new QLabel(parent);
  value->setWordWrap(true);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout.addWidget(caption, row, 0, Qt::AlignTop);
  layout.addWidget(value, row, 1);
  return value;
}

} // namespace

QString FormatDuration(std::uint64_t seconds) {
  return QString::fromStdString(DurationText(seconds));
}

// Word wrap has nowhere to break a long path without spaces, so each backslash gets an invisible
// break after it: C:\Mail\Old receives two.
QString BreakableAtBackslashes(const QString& path) {
  QString text = path;
  text.replace(QLatin1Char('\\'), QString(QLatin1Char('\\')) + QChar(kBreakOpportunity));
  return text;
}

ProgressDetails::ProgressDetails(QWidget* parent) : QWidget(parent) {
  setObjectName("ProgressDetails");
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setColumnStretch(1, 1);
  file_ = AddRow(*layout, 0, fileCaption_, this);
  // Room for a path over two lines from the start, so that the window does not grow and
  // shrink as the files in work change.
  file_->setMinimumHeight(2 * file_->fontMetrics().lineSpacing());
  file_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  done_ = AddRow(*layout, 1, doneCaption_, this);
  speed_ = AddRow(*layout, 2, speedCaption_, this);
  timeLeft_ = AddRow(*layout, 3, timeLeftCaption_, this);
}

// Empty until Start has supplied a context; that context must outlive the reports that follow, as
// only its address is kept.
QString ProgressDetails::Text(std::string_view key) const {
  return context_ == nullptr ? QString() : QString::fromStdString(context_->Text(key));
}

void ProgressDetails::Start(ProgramContext& context) {
  context_ = &context;
  locale_ = LanguageLocale(context.Languages());
  fileCaption_->setText(Text(kMessageProgressFile));
  doneCaption_->setText(Text(kMessageProgressDone));
  speedCaption_->setText(Text(kMessageProgressSpeed));
  timeLeftCaption_->setText(Text(kMessageProgressTimeLeft));
  for (QLabel* value : {file_, done_, speed_, timeLeft_})
    value->clear();
  // Finish hides this row, so a second job needs it shown again.
  timeLeftCaption_->show();
  timeLeft_->show();
  last_ = {};
  clock_.start();
  // Minus one means nothing drawn yet: the first report is then shown without waiting.
  shownAt_ = -1;
}

void ProgressDetails::Show(const archive::ProgressFigures& figures) {
  // Kept before the early return below, so that Finish can still draw a report that was skipped.
  last_ = figures;
  const qint64 now = clock_.elapsed();
  const bool last = figures.bytesTotal > 0 ? figures.bytesDone >= figures.bytesTotal
                                           : figures.filesDone >= figures.filesTotal;
  // After a drawing at 1000 ms, a report at 1100 is skipped and one at 1150 drawn; a report that
  // completes the total is drawn at any time.
  if (shownAt_ >= 0 && now - shownAt_ < kShowEveryMilliseconds && !last) return;
  shownAt_ = now;
  Render(figures, now);
}

void ProgressDetails::Render(const archive::ProgressFigures& figures, qint64 now) {

  file_->setText(BreakableAtBackslashes(QString::fromStdString(figures.currentFile)));
  // The file in work counts as the next one: the first file is "file 1 of n".
  const std::uint64_t current = std::min(figures.filesDone + 1, figures.filesTotal);
  // With 3 of 10 files done the current one is 4; with all 10 done the minimum holds it at 10.
  const QString files = Text(kMessageProgressFilesOf)
                            .arg(locale_.toString(static_cast<qulonglong>(current)))
                            .arg(locale_.toString(static_cast<qulonglong>(figures.filesTotal)));
  if (figures.bytesTotal > 0) {
    done_->setText(Text(kMessageProgressBytesOf)
                       .arg(FormatBytes(locale_, figures.bytesDone))
                       .arg(FormatBytes(locale_, figures.bytesTotal)) +
                   QStringLiteral(" (") + files + QLatin1Char(')'));
  } else {
    done_->setText(files);
  }

  const ProgressEstimate estimate = EstimateProgress(figures, static_cast<double>(now) / 1000.0);
  const bool bySpeed = figures.bytesTotal > 0;
  speedCaption_->setVisible(bySpeed);
  speed_->setVisible(bySpeed);
  speed_->setText(
      estimate.bytesPerSecond
          ? Text(kMessageProgressPerSecond)
                .arg(FormatBytes(locale_, static_cast<std::uint64_t>(*estimate.bytesPerSecond)))
          : Text(kMessageProgressEstimating));
  timeLeft_->setText(estimate.secondsLeft ? FormatDuration(*estimate.secondsLeft)
                                          : Text(kMessageProgressEstimating));
}

void ProgressDetails::Finish() {
  // The figures the job ended with, whichever reports the pace of the labels skipped.
  if (shownAt_ >= 0) Render(last_, clock_.elapsed());
  timeLeftCaption_->hide();
  timeLeft_->hide();
  // A job too short to measure has no speed worth a figure.
  const qint64 elapsed = clock_.elapsed();
  // Render has just set the speed row by its own rule, so this must follow it. The test on the
  // elapsed time also keeps the division below from dividing by zero.
  const bool measured = last_.bytesTotal > 0 && last_.bytesDone > 0 && elapsed > 0;
  speedCaption_->setVisible(measured);
  speed_->setVisible(measured);
  // Bytes over milliseconds, times 1000: 3,000,000 bytes in 1,500 ms give 2,000,000 per second.
  // Multiplying first keeps the precision that whole-number division would drop.
  if (measured)
    speed_->setText(Text(kMessageProgressPerSecond)
                        .arg(FormatBytes(locale_, last_.bytesDone * 1000 /
                                                      static_cast<std::uint64_t>(elapsed))));
}

// Takes the invisible breaks out again, so that the result compares equal to an ordinary path.
QString ProgressDetails::FileText() const {
  return file_->text().remove(QChar(kBreakOpportunity));
}
QString ProgressDetails::DoneText() const {
  return done_->text();
}
QString ProgressDetails::SpeedText() const {
  return speed_->text();
}
QString ProgressDetails::TimeLeftText() const {
  return timeLeft_->text();
}

} // namespace corvane::shell::ui
