#pragma once

// A running process opened with the right to terminate it: the running-client guard ends
// a client the user asked to close, and the main program ends the scheduler agent.
//
// Linux cannot impose the exit code that a Windows caller passes when it terminates a
// process: the process ends through SIGKILL, and whoever waits for it sees that signal.
//
// Where the kernel offers process descriptors (pidfd, Linux 5.3 and later) the handle
// holds one, so that a process id that is reused after the process ended is never hit.
// Otherwise the handle remembers the process's start time and checks it before every
// signal.

#include <chrono>

#include "platform/processes.h"
#include "platform/result.h"

namespace corvane::platform {

class ProcessHandle {
public:
  // How the handle follows its process: a process descriptor where the kernel has one,
  // or /proc with the start time always (the way for older kernels, chosen by tests).
  enum class Tracking { kAutomatic, kProcFolder };

  // Fails, with a reason, when there is no such process (it has ended) or this user may
  // not signal it (another user's process).
  static Result<ProcessHandle> OpenForTermination(ProcessId id,
                                                  Tracking tracking = Tracking::kAutomatic);

  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ~ProcessHandle();

  ProcessId Id() const { return id_; }

  // Kills the process (SIGKILL). A process that has already ended counts as terminated.
  Status Terminate();

  // True once the process has ended, false when the time ran out first.
  Result<bool> WaitForExit(std::chrono::milliseconds timeout);

  // Waits without a time limit.
  Status WaitForExit();

private:
  ProcessHandle(ProcessId id, int descriptor, unsigned long long startTime);
  Result<bool> Wait(int timeoutMilliseconds);
  bool EndedByProcFolder() const;

  ProcessId id_ = 0;
  int descriptor_ = -1;
  unsigned long long startTime_ = 0;
};

} // namespace corvane::platform
