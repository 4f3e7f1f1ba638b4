#pragma once

// The main program's start: the creation steps (settings, language, archive engine), then
// with parameters one command and the end, and without them the main window. The window
// itself is the user interface's; it reaches the start through a hook, so that everything
// here runs without a display.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/program_context.h"
#include "shell/uninstall.h"

namespace corvane::shell {

// Exit statuses of a command run.
inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitJobFailed = 1;
inline constexpr int kExitInvalidCommand = 2;

struct StartHooks {
  // Shows the main window (standard or wizard mode, as the context's flags and settings
  // say) and runs until it closes; returns the exit status. Unset in a build without
  // windows: the program says so and ends.
  std::function<int(ProgramContext&)> showMainWindow;
  // The notification-area icon with its hint while a command runs; unset without a
  // display.
  std::function<void(const std::string& hint)> addTrayIcon;
  std::function<void()> removeTrayIcon;
  // Called once the context has been created, before the command or the window: what was
  // made before the context (the dialogs that ask the user) may take from it what it
  // needs, such as the language in force. Optional.
  std::function<void(ProgramContext&)> contextCreated;
  UninstallHooks uninstall;
  // Where "--help" and "--version" go.
  std::ostream* output = nullptr;
};

// The command handler: runs one command line, parsed from `parameters` as `command`;
// returns the exit status.
int RunCommand(ProgramContext& context, const std::vector<std::string>& parameters,
               const ParsedCommand& command, const StartHooks& hooks);

// How long the program waits for Wine before a command's job: kWineWait, or the
// milliseconds that $CORVANE_WINE_WAIT_MS gives (tests of the command line wait briefly).
std::chrono::milliseconds WineWaitFromEnvironment();

// The whole start: creation, then the command or the window. Returns the exit status.
int RunMainProgram(ProgramEnvironment environment, const std::vector<std::string>& parameters,
                   const StartHooks& hooks);
// The same for parameters a caller has parsed already, as `command`.
int RunMainProgram(ProgramEnvironment environment, const std::vector<std::string>& parameters,
                   const ParsedCommand& command, const StartHooks& hooks);

} // namespace corvane::shell
