#include "platform/process_handle.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "platform/proc_stat_linux.h"

namespace corvane::platform {
namespace {

// Without process descriptors, the end of a process that is not our child can only be
// seen by looking at /proc now and then.
constexpr std::chrono::milliseconds kProcPollInterval(5);

std::filesystem::path StatFile(ProcessId id) {
  return std::filesystem::path("/proc") / std::to_string(id) / "stat";
}

Error CannotOpen(ProcessId id, int error) {
  if (error == ESRCH) {
    return MakeError("There is no process " + std::to_string(id) + " (it has ended).");
  }
  if (error == EPERM) {
    return MakeError("Process " + std::to_string(id) +
                     " belongs to another user and cannot be terminated.");
  }
  return MakeError("Cannot open process " + std::to_string(id) + ": " + std::strerror(error));
}

// The C library may not wrap these calls, so they are made directly.
int OpenDescriptor(ProcessId id) {
  return static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
}

int SendSignal(int descriptor, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
}

} // namespace

Result<ProcessHandle> ProcessHandle::OpenForTermination(ProcessId id, Tracking tracking) {
  // Ids zero and below name process groups to kill(); they never name one process.
  if (id <= 0) return MakeError("There is no process " + std::to_string(id) + ".");

  if (tracking == Tracking::kAutomatic) {
    const int descriptor = OpenDescriptor(id);
    if (descriptor >= 0) {
      ProcessHandle handle(id, descriptor, 0);
      // Signal 0 checks the right to signal without sending anything.
      if (SendSignal(descriptor, 0) != 0 && errno != ESRCH) return CannotOpen(id, errno);
      return handle;
    }
    // Kernels before 5.3, and sandboxes that forbid the call, fall back to /proc.
    if (errno != ENOSYS && errno != EPERM) return CannotOpen(id, errno);
  }

  const auto stat = ReadProcStat(StatFile(id));
  if (!stat) return CannotOpen(id, ESRCH);
  if (::kill(id, 0) != 0) return CannotOpen(id, errno);
  return ProcessHandle(id, -1, stat->startTime);
}

ProcessHandle::ProcessHandle(ProcessId id, int descriptor, unsigned long long startTime)
    : id_(id), descriptor_(descriptor), startTime_(startTime) {}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : id_(other.id_), descriptor_(other.descriptor_), startTime_(other.startTime_) {
  other.descriptor_ = -1;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    id_ = other.id_;
    descriptor_ = other.descriptor_;
    startTime_ = other.startTime_;
    other.descriptor_ = -1;
  }
  return *this;
}

ProcessHandle::~ProcessHandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool ProcessHandle::EndedByProcFolder() const {
  const auto stat = ReadProcStat(StatFile(id_));
  return !stat || stat->startTime != startTime_ || stat->Ended();
}

Status ProcessHandle::Terminate() {
  int result = 0;
  if (descriptor_ >= 0) {
    result = SendSignal(descriptor_, SIGKILL);
  } else {
    if (EndedByProcFolder()) return Status::Ok();
    result = ::kill(id_, SIGKILL);
  }
  if (result != 0 && errno != ESRCH) {
    return MakeError("Cannot terminate process " + std::to_string(id_) + ": " +
                     std::strerror(errno));
  }
  return Status::Ok();
}

Result<bool> ProcessHandle::WaitForExit(std::chrono::milliseconds timeout) {
  const auto milliseconds = std::max<std::chrono::milliseconds::rep>(timeout.count(), 0);
  return Wait(static_cast<int>(std::min<std::chrono::milliseconds::rep>(milliseconds, INT_MAX)));
}

Status ProcessHandle::WaitForExit() {
  auto ended = Wait(-1);
  if (!ended) return ended.error();
  return Status::Ok();
}

// A negative timeout waits without a limit.
Result<bool> ProcessHandle::Wait(int timeoutMilliseconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
  auto remaining = [&] {
    if (timeoutMilliseconds < 0) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  };

  if (descriptor_ >= 0) {
    // A process descriptor becomes readable when the process ends, whether or not it is
    // our child and whether or not its parent has collected it yet.
    for (;;) {
      pollfd entry{descriptor_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, remaining());
      if (ready > 0) return true;
      if (ready == 0) return false;
      if (errno != EINTR) {
        return MakeError("Cannot wait for process " + std::to_string(id_) + ": " +
                         std::strerror(errno));
      }
    }
  }

  for (;;) {
    if (EndedByProcFolder()) return true;
    const int left = remaining();
    if (left == 0) return false;
    std::this_thread::sleep_for(left < 0
                                    ? kProcPollInterval
                                    : std::min(kProcPollInterval, std::chrono::milliseconds(left)));
  }
}

} // namespace corvane::platform
