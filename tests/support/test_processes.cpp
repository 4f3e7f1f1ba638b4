/*
 * Starts a child with fork and execv and learns through a close-on-exec pipe whether the exec
 * worked. Its three standard streams go to /dev/null. Wait marks the child as collected, which
 * keeps the destructor from signalling an id that may since belong to another process.
 */
#include "support/test_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace corvane::testing {

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& argv) {
  // execv wants writable char pointers, so they point into this copy.
  std::vector<std::string> storage = argv;
  std::vector<char*> pointers;
  for (auto& argument : storage)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  // The pipe closes when exec succeeds; until then the child still runs our image.
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  id_ = ::fork();
  if (id_ == 0) {
    ::close(ready[0]);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::execv(executable.c_str(), pointers.data());
    const char failed = 1;
    (void)!::write(ready[1], &failed, 1);
    ::_exit(127);
  }
  ::close(ready[1]);
  if (id_ < 0) {
    ::close(ready[0]);
    throw std::runtime_error("fork failed");
  }
  char failed = 0;
  ssize_t n = 0;
  // End of file (n is 0) means exec closed the pipe; one byte means it failed.
  while ((n = ::read(ready[0], &failed, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  if (n > 0) {
    // The destructor does not run when the constructor throws, so the child is collected here.
    Wait();
    throw std::runtime_error("cannot execute " + executable);
  }
}

ChildProcess::~ChildProcess() {
  if (id_ > 0 && !collected_) {
    ::kill(id_, SIGKILL);
    Wait();
  }
}

int ChildProcess::Wait() {
  int status = 0;
  while (::waitpid(id_, &status, 0) < 0 && errno == EINTR) {
  }
  collected_ = true;
  return status;
}

KillOnExit::~KillOnExit() {
  for (pid_t id : ids_) {
    // kill with 0 or a negative id would signal whole groups of processes.
    if (id > 0) ::kill(id, SIGKILL);
  }
}

} // namespace corvane::testing
