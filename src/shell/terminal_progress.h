#pragma once

// One line of progress on a terminal, rewritten in place while a command-line job runs:
// the client, the item in work, the percentage, what is done of the whole, the speed, the
// time left and the file in work. It is an ArchiveProgress, so any job that hands the
// archive session a progress shows it (ProgressOnTerminal does that for a job of the
// command line).
//
// The engine reports many times per file; the line is drawn at most four times a second,
// since a terminal that repaints faster only flickers and costs the job time. It never
// wraps: it is cut to the terminal's width, the file name first (keeping its end, which
// names the file), then the figures that say least, so that the percentage and the time
// left stay in sight longest. While the line is up, whatever else is written to the same stream
// first takes the line away, so that an outcome or a note always starts on a clean line.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "archive/progress.h"
#include "shell/number_text.h"

namespace corvane::shell {

class LanguageFiles;

// The words and the number format of the line, in the language in force.
struct TerminalProgressTexts {
  NumberFormat numbers;
  // The caption the engine puts before an item's name; the line shows the name alone.
  std::string itemPrefix;
  std::string bytesOf;    // "%1 of %2"
  std::string filesOf;    // "file %1 of %2"
  std::string perSecond;  // "%1/s"
  std::string estimating; // before a rate is known
  std::string percent;    // "%1%"
  std::string byteCount;  // "%1 bytes"
  std::string timeLeft;   // "%1 left"
};

TerminalProgressTexts TerminalProgressTextsOf(const LanguageFiles& languages);

// Draws at most this often.
inline constexpr double kTerminalRedrawSeconds = 0.25;

class TerminalProgress final : public archive::ArchiveProgress {
public:
  // Seconds from any fixed point; tests give a clock they move by hand.
  using Clock = std::function<double()>;
  // The terminal's columns as they are now; nothing counts as 80.
  using Columns = std::function<std::optional<int>()>;

  // Draws on `terminal` until destroyed, and takes its line away whenever anything else
  // is written to `terminal` meanwhile. `client` leads the line.
  TerminalProgress(std::ostream& terminal, TerminalProgressTexts texts, std::string client,
                   Columns columns, Clock clock = {});
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  // Takes the line away and gives the stream its own buffer back.
  ~TerminalProgress() override;

  void SetWizardGroupCaption(const std::string& caption) override;
  void SetProgressFigures(const archive::ProgressFigures& figures) override;

  // Takes the line away, leaving the cursor at the start of an empty line; nothing when
  // no line is up. The next report draws it again.
  void Clear();

  // The line for the figures at `elapsedSeconds`, cut to `columns`.
  std::string Line(const archive::ProgressFigures& figures, double elapsedSeconds,
                   int columns) const;

private:
  class ClearingBuffer;

  void Draw(double now);

  std::ostream& terminal_;
  std::streambuf* target_;
  std::unique_ptr<ClearingBuffer> filter_;
  TerminalProgressTexts texts_;
  std::string client_;
  std::string item_;
  Columns columns_;
  Clock clock_;
  double startedAt_ = 0;
  std::optional<double> drawnAt_;
  bool lineShown_ = false;
  archive::ProgressFigures figures_;
};

} // namespace corvane::shell
