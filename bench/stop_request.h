#pragma once

// Stopping the benchmark cleanly. A run fills the temporary folder with a store, archives
// and restored copies, about a gigabyte at full size, and starts other archivers; an
// interrupted run must still kill its child and remove the folder. So the stop signals
// are blocked for the whole run and looked for at the points where stopping is safe: in
// the archiver library's callback and while a child runs. No handler and no global flag
// are needed, and a signal that arrives in between is kept pending until it is looked for.

#include <signal.h>

#include <chrono>
#include <stdexcept>

namespace corvane::bench {

// Thrown where a stop request is noticed; the scopes it leaves clean up.
class Stopped : public std::runtime_error {
public:
  Stopped() : std::runtime_error("stopped by a signal") {}
};

class StopRequest {
public:
  // Blocks SIGINT, SIGTERM and SIGHUP, and SIGCHLD so that a child's end can be waited
  // for with the same call. Make it before anything starts a thread.
  StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;
  ~StopRequest();

  // True once a stop signal has arrived. The pending signals are looked at once every
  // few milliseconds: the archiver's callback asks twice per file, and a system call each
  // time would weigh on what is measured.
  bool Requested();

  // Waits until a child changes state, a stop signal arrives or the time is up. Returns
  // false when a stop signal arrived.
  bool WaitForChild(std::chrono::milliseconds timeout);

  // In a forked child before exec: the signal mask and handling the run started with.
  void RestoreInChild() const;

private:
  sigset_t stopSignals_;
  sigset_t blocked_;
  sigset_t original_;
  bool requested_ = false;
  std::chrono::steady_clock::time_point nextLook_;
};

} // namespace corvane::bench
