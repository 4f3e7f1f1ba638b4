#pragma once

// Runs the built program "corvane" as a user's command line would, in a session of its
// own without a terminal (so every prompt takes its cancel answer) or, from inside a
// ChildSession, on that session's terminal. The environment variables given replace the
// test's own; $DISPLAY, $WAYLAND_DISPLAY and $QT_QPA_PLATFORM are removed, so that the
// program sees no desktop. A run that does not end in time is killed and reported.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::shell {

inline const std::string kCorvanePath = CORVANE_PATH;

struct CorvaneRun {
  // The exit status, or -1 when the program did not end normally (or in time).
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
};

// kErrorOnTerminal is kInherited with standard error written to the terminal itself, as a
// user's shell starts the program; run.standardError then stays empty.
enum class CorvaneTerminal { kNone, kInherited, kErrorOnTerminal };

CorvaneRun RunCorvane(const std::vector<std::string>& parameters,
                      const std::map<std::string, std::string>& environment,
                      CorvaneTerminal terminal = CorvaneTerminal::kNone,
                      std::chrono::seconds patience = std::chrono::seconds(60));

// Which copy of the program a run starts, and the current folder it starts in.
struct CorvaneLaunch {
  // Another program folder's copy, for a program folder the test lays out itself.
  std::string program = kCorvanePath;
  // The test's own current folder when empty.
  std::string workingFolder;
};

CorvaneRun RunCorvane(const CorvaneLaunch& launch, const std::vector<std::string>& parameters,
                      const std::map<std::string, std::string>& environment,
                      CorvaneTerminal terminal = CorvaneTerminal::kNone,
                      std::chrono::seconds patience = std::chrono::seconds(60));

// Runs the program without a terminal with no file of its own allowed to grow past
// `fileSizeLimit` bytes (RLIMIT_FSIZE): a write beyond it fails as a full disk would.
CorvaneRun RunCorvaneWithFileSizeLimit(const std::vector<std::string>& parameters,
                                       const std::map<std::string, std::string>& environment,
                                       uint64_t fileSizeLimit);

struct KilledCorvaneRun {
  // True when the program still ran when the kill came; otherwise it had ended before.
  bool killed = false;
  CorvaneRun run;
};

// Runs the program without a terminal and kills its session with SIGKILL once `delay`
// has passed, unless it has ended by then.
KilledCorvaneRun RunCorvaneKilledAfter(const std::vector<std::string>& parameters,
                                       const std::map<std::string, std::string>& environment,
                                       std::chrono::microseconds delay);

} // namespace corvane::shell
