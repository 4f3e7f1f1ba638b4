#pragma once

// Where the archive engine shows how far an archive operation has come: the backup
// dialog's bar, the wizard's overall bar and its group bar with the caption above it,
// and the restore dialog's bar. The dialogs and the wizard implement the parts they show;
// every call does nothing by default, so a window overrides only its own bars and tests
// record what they check.
//
// The library's calls block the window thread, so the engine also asks here for the
// window system's pending messages to be processed: that keeps the windows painted and is
// how the Abort buttons reach the session while a backup or restore runs.

#include <cstdint>
#include <string>

namespace corvane::archive {

// How far an operation has come in figures a person reads, beside the bars: the file in
// work, and the bytes and files done of the whole. A backup knows every file's size before
// it starts; a restore knows only how many entries the archive holds, so its byte figures
// stay 0.
struct ProgressFigures {
  // The source path of the file being added, or the name of the entry being extracted.
  std::string currentFile;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
  std::uint64_t filesDone = 0;
  std::uint64_t filesTotal = 0;
};

class ArchiveProgress {
public:
  virtual ~ArchiveProgress() = default;

  virtual void SetBackupBar(int /*percent*/) {}
  virtual void SetWizardOverallBar(int /*percent*/) {}
  virtual void SetWizardGroupBar(int /*percent*/) {}
  virtual void SetWizardGroupCaption(const std::string& /*caption*/) {}
  virtual void SetRestoreBar(int /*percent*/) {}
  // Called when a file begins and with each step of progress within it.
  virtual void SetProgressFigures(const ProgressFigures& /*figures*/) {}

  virtual void ProcessPendingMessages() {}
};

// The nearest integer, halves going to the even neighbour (2.5 -> 2, 3.5 -> 4), which is
// how every progress figure is rounded.
long long RoundHalfEven(double value);

} // namespace corvane::archive
