/*
 * Stop signals stay blocked while the object lives, and are either looked up in the pending set or
 * taken by a timed wait. Both ways set one flag that is never cleared.
 */
#include "stop_request.h"

#include <cerrno>

namespace corvane::bench {

StopRequest::StopRequest() {
  sigemptyset(&stopSignals_);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&stopSignals_, signal);
  blocked_ = stopSignals_;
  sigaddset(&blocked_, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &blocked_, &original_);
}

StopRequest::~StopRequest() {
  // Stop signals still pending are taken, not delivered: by now the run has cleaned up,
  // and main reports a stop through its exit code.
  const timespec now{0, 0};
  // A zero timeout only polls, taking one signal per pass until none is pending; unblocking first
  // could let a leftover SIGINT end the process.
  while (sigtimedwait(&stopSignals_, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &original_, nullptr);
}

bool StopRequest::Requested() {
  if (requested_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return false;
  nextLook_ = now + std::chrono::milliseconds(5);
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  bool any = false;
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    any = any || sigismember(&pending, signal) == 1;
  if (any) requested_ = true;
  return requested_;
}

bool StopRequest::WaitForChild(std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  // 1500 ms becomes 1 s and 500,000,000 ns, since the nanosecond field must stay below one second.
  const timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>((timeout - seconds).count() * 1'000'000)};
  siginfo_t info;
  int signal = 0;
  while ((signal = sigtimedwait(&blocked_, &info, &wait)) < 0 && errno == EINTR) {
  }
  // The wait consumed the signal, so sigpending may no longer show it and the flag must remember
  // it.
  if (signal > 0 && signal != SIGCHLD) requested_ = true;
  return !requested_;
}

void StopRequest::RestoreInChild() const {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
    ::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &original_, nullptr);
}

} // namespace corvane::bench
