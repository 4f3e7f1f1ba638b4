#pragma once

// Starting a program that runs on by itself: the main program starts the scheduler agent,
// the agent starts the main program with "/auto", and the desktop's opener shows a help
// file, a folder or an address. Nobody waits for what was started.
//
// The started program is fully detached: it runs in a session of its own, its standard
// streams are /dev/null, it inherits no other open descriptor (so it never holds a pipe
// of whoever started us), and it is not our child (so it never lingers as our zombie).
// It inherits the environment and the current folder.
//
// Callers written for Windows test the outcome as a number where 32 or more means the
// program was started; StartOutcome carries that number beside the readable reason.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"

namespace corvane::platform {

// Outcome codes, as Windows' simple program start reports them.
inline constexpr int kStartSucceeded = 42;
inline constexpr int kStartFailed = 0; // any other reason; the message says which
inline constexpr int kStartFileNotFound = 2;
inline constexpr int kStartPathNotFound = 3;
inline constexpr int kStartAccessDenied = 5;
inline constexpr int kStartOutOfMemory = 8;
inline constexpr int kStartBadFormat = 11;
// The smallest code that means success.
inline constexpr int kStartFirstSuccessCode = 32;

struct StartOutcome {
  int code = kStartFileNotFound;
  ProcessId id = 0;    // the started program's process, when it was started
  std::string message; // why it was not started; empty on success

  bool ok() const { return code >= kStartFirstSuccessCode; }
};

// Starts `program` with `arguments` (argv[1] onwards, passed to it exactly as given).
// A program without a slash in its name is looked up in $PATH. The outcome is known
// for certain: a program that cannot be executed is reported, never taken as started.
StartOutcome StartProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments);

// Starts `program` without arguments.
StartOutcome StartProgram(const std::filesystem::path& program);

// The same with the arguments written as one Windows command-line parameter string
// ("\"/auto\""), split the way Windows programs split their command line.
StartOutcome StartProgram(const std::filesystem::path& program, std::string_view parameters);

// Splits a Windows command-line parameter string into arguments: blanks and tabs separate
// them, double quotes group, and backslashes escape a quote only when they come before one.
std::vector<std::string> SplitWindowsParameters(std::string_view parameters);

} // namespace corvane::platform
