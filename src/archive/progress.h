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

#include <string>

namespace corvane::archive {

class ArchiveProgress {
public:
  virtual ~ArchiveProgress() = default;

  virtual void SetBackupBar(int /*percent*/) {}
  virtual void SetWizardOverallBar(int /*percent*/) {}
  virtual void SetWizardGroupBar(int /*percent*/) {}
  virtual void SetWizardGroupCaption(const std::string& /*caption*/) {}
  virtual void SetRestoreBar(int /*percent*/) {}

  virtual void ProcessPendingMessages() {}
};

// The nearest integer, halves going to the even neighbour (2.5 -> 2, 3.5 -> 4), which is
// how every progress figure is rounded.
long long RoundHalfEven(double value);

} // namespace corvane::archive
