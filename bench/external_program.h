#pragma once

// Running another archiver for comparison: started without a shell (the arguments carry
// temporary paths and a password), timed from start to end, and always collected; a stop
// request kills it before the run unwinds.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stop_request.h"

namespace corvane::bench {

struct ProgramRun {
  int exitCode = -1; // -1 when a signal ended it
  double wallSeconds = 0;
  double cpuSeconds = 0;   // user and system time of the program
  double peakBytes = 0;    // the program's largest resident set
  std::string errorOutput; // the end of what it wrote to standard error
};

// The program's path when a folder of $PATH holds an executable file of that name.
std::optional<std::filesystem::path> FindProgram(std::string_view name);

// Runs program with arguments (argv[1] onwards) in folder, its standard input and output
// on /dev/null and its standard error in errorFile, and waits for its end. Throws Stopped
// (after killing and collecting it) when a stop is requested meanwhile.
ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::filesystem::path& errorFile,
                      StopRequest& stop);

} // namespace corvane::bench
