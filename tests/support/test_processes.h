#pragma once

// Processes that a test starts, ended by the test whatever happens: a child that still
// ran after the test would keep CTest's pipes open and hold the whole run.

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvane::testing {

// A program the test forks and executes itself. Start returns once the program runs
// (its own image, not ours), so that /proc already shows it. The destructor kills the
// child and collects it.
class ChildProcess {
public:
  // argv[0] is given separately, so a test can make a process look like anything.
  ChildProcess(const std::string& executable, const std::vector<std::string>& argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t id() const { return id_; }

  // Waits for the child's end, collects it and returns its wait status.
  int Wait();

private:
  pid_t id_ = -1;
  bool collected_ = false;
};

// Kills, at the end of the scope, processes that the test started but that are not its
// children (detached programs), by process id.
class KillOnExit {
public:
  KillOnExit() = default;
  KillOnExit(const KillOnExit&) = delete;
  KillOnExit& operator=(const KillOnExit&) = delete;
  ~KillOnExit();

  void Add(pid_t id) { ids_.push_back(id); }

private:
  std::vector<pid_t> ids_;
};

} // namespace corvane::testing
