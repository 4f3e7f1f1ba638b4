#pragma once

// The figures a job dialog and the wizard's job pages show beside their bars: the file in
// work, how much of the whole is done, the speed and the time left. The archive engine
// reports the figures; the speed and the time left are measured here from the time the
// job has run.

#include <QElapsedTimer>
#include <QLocale>
#include <QWidget>

#include "archive/progress.h"

class QLabel;

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

class ProgressDetails : public QWidget {
  Q_OBJECT
public:
  explicit ProgressDetails(QWidget* parent);

  // A job begins: the clock starts, the captions take the language in force and the
  // figures are emptied. The context must outlive the job.
  void Start(ProgramContext& context);
  void Show(const archive::ProgressFigures& figures);
  // The job has returned: the time left is gone, the figures stay as they were last and
  // the speed becomes the job's average.
  void Finish();

  // The texts as they stand, for tests and for the pictures.
  QString FileText() const;
  QString DoneText() const;
  QString SpeedText() const;
  QString TimeLeftText() const;

private:
  QString Text(std::string_view key) const;
  // Puts the figures on the labels, with the speed and time left at `now` milliseconds.
  void Render(const archive::ProgressFigures& figures, qint64 now);

  ProgramContext* context_ = nullptr;
  QLocale locale_;
  QElapsedTimer clock_;
  // The last time the texts were put on the labels: the engine reports far more often
  // than anyone can read, and each change costs a repaint.
  qint64 shownAt_ = -1;
  archive::ProgressFigures last_;
  QLabel* fileCaption_ = nullptr;
  QLabel* file_ = nullptr;
  QLabel* doneCaption_ = nullptr;
  QLabel* done_ = nullptr;
  QLabel* speedCaption_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* timeLeftCaption_ = nullptr;
  QLabel* timeLeft_ = nullptr;
};

// "1:05" for 65 seconds, "1:00:05" from an hour on.
QString FormatDuration(std::uint64_t seconds);

// A path whose lines may break after each backslash, so that a deep path wraps in a
// narrow window instead of widening it.
QString BreakableAtBackslashes(const QString& path);

} // namespace corvane::shell::ui
