/*
 * Forks a child that runs the body and sends its string back through a pipe, while the parent
 * gathers terminal output and result in memory. Pump does all the reading for the parent;
 * WaitForOutput and Result call it until their deadline, so either wait also collects what arrives
 * for the other. A pid_ or terminal_ of -1 marks a child already reaped or a terminal already
 * closed.
 */
#include "support/child_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as a wait without end.
std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Leaves through _exit on every path, so exit handlers and buffered output inherited from the test
// process do not run a second time in the child. Any code other than 0 makes Result give nullopt.
[[noreturn]] void RunChild(const ChildSession::Body& body, int resultFd) {
  // Keeping the terminal open for the whole run means the test never sees it closed
  // between the streams going to /dev/null and the body opening it again.
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  (void)terminal;
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull < 0) ::_exit(5);
  for (int stream = 0; stream <= 2; ++stream)
    ::dup2(devNull, stream);
  // When descriptors 0 to 2 were not all open, devNull may itself be one of the standard streams
  // and has to stay open.
  if (devNull > 2) ::close(devNull);

  std::string result;
  try {
    result = body();
  } catch (...) {
    ::_exit(3);
  }
  std::size_t written = 0;
  // A pipe may take only part of a long string, so writing goes on from the first byte not yet
  // taken.
  while (written < result.size()) {
    const ssize_t n = ::write(resultFd, result.data() + written, result.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(6);
    written += static_cast<std::size_t>(n);
  }
  ::_exit(0);
}

} // namespace

ChildSession::ChildSession(Terminal terminal, Body body) {
  int pipeFds[2];
  // With O_CLOEXEC a program the body executes does not keep the write end open, which would delay
  // the end of file the parent waits for.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  if (terminal == Terminal::kPseudoTerminal) {
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
  } else {
    pid_ = ::fork();
    // Runs in the child only; the new session leaves the terminal the test was started from.
    if (pid_ == 0 && ::setsid() < 0) ::_exit(4);
  }
  if (pid_ < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The destructor does not run when a constructor throws, so both pipe ends are closed by hand
    // first.
    throw std::runtime_error("cannot start a child process");
  }
  if (pid_ == 0) {
    ::close(pipeFds[0]);
    RunChild(body, pipeFds[1]);
  }
  ::close(pipeFds[1]);
  results_ = pipeFds[0];
  if (terminal_ >= 0) ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
}

ChildSession::~ChildSession() {
  // The check matters: kill with -1 would signal every process the user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) ::close(terminal_);
  if (results_ >= 0) ::close(results_);
}

bool ChildSession::Pump(std::chrono::milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  if (terminal_ >= 0) fds[count++] = {terminal_, POLLIN, 0};
  if (!resultsClosed_) fds[count++] = {results_, POLLIN, 0};
  if (count == 0) return false;
  const int ready = ::poll(fds, count, static_cast<int>(timeout.count()));
  // A timeout gives false too, while an interrupted poll gives true so that the caller tries
  // again.
  if (ready <= 0) return ready < 0 && errno == EINTR;

  char buffer[4096];
  for (nfds_t i = 0; i < count; ++i) {
    // Hang-ups and errors also set revents, and the read below turns them into n <= 0.
    if (fds[i].revents == 0) continue;
    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (fds[i].fd == terminal_) {
      // The terminal reports an error once the child has closed it for good.
      if (n <= 0) {
        ::close(terminal_);
        terminal_ = -1;
      } else {
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    } else if (n <= 0) {
      resultsClosed_ = true;
    } else {
      result_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return true;
}

bool ChildSession::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::size_t found = output_.find(text, seen_);
    if (found != std::string::npos) {
      // The next search starts behind this match. With "Name: Name: " on the terminal, two waits
      // for "Name: " move seen_ to 6 and then 12, and a third finds nothing.
      seen_ = found + text.size();
      return true;
    }
    if (Clock::now() >= deadline || !Pump(Remaining(deadline))) {
      return output_.find(text, seen_) != std::string::npos;
    }
  }
}

// Keys are dropped without notice once the terminal is closed or a write fails.
void ChildSession::Type(std::string_view keys) {
  while (!keys.empty() && terminal_ >= 0) {
    const ssize_t n = ::write(terminal_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<std::string> ChildSession::Result(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The pipe is drained before waiting for the exit, since a child with a result larger than the
  // pipe holds would otherwise block in write and never end.
  while (!resultsClosed_ && Clock::now() < deadline)
    Pump(Remaining(deadline));
  if (!resultsClosed_ || pid_ <= 0) return std::nullopt;
  for (;;) {
    int status = 0;
    // The pipe can close a moment before the process can be reaped, hence the short sleeps up to
    // the deadline.
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      // Keeps the destructor from signalling an id the system may have given away again; it also
      // means that a second call returns nullopt.
      pid_ = -1;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return result_;
      return std::nullopt;
    }
    if (ended < 0 || Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace corvane::testing
