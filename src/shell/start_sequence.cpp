#include "shell/start_sequence.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "archive/archive_messages.h"
#include "shell/backup_job.h"
#include "shell/command_line.h"
#include "shell/restore_job.h"
#include "shell/scheduled_run.h"
#include "shell/verify_job.h"

namespace corvane::shell {
namespace {

int WithoutWindow(ProgramContext& context, const StartHooks& hooks) {
  if (hooks.showMainWindow) return hooks.showMainWindow(context);
  context.Diagnostics() << "Corvane: " << context.Text(kMessageMainWindowNotBuilt) << "\n";
  return kExitSucceeded;
}

// The folder of "/b" or "/r": a Windows folder ending with a backslash, made with its
// parents when missing. None when it cannot be had: the drive is not there (an unplugged
// disk, whose empty mount point must stay empty) or the folder cannot be made; the
// reason is on standard error, and no job runs.
std::optional<std::string> PrepareFolder(ProgramContext& context, const std::string& given) {
  std::string folder = WindowsPathOf(context.Files(), given);
  // The empty test also guards back(), which needs at least one character. "D:\Mail" becomes
  // "D:\Mail\", and an empty path becomes "\".
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  // A path without a drive letter, such as "\\server\share\", skips the drive check and goes
  // straight to the folder test.
  const bool hasDrive = folder.size() >= 2 && folder[1] == ':';
  if (hasDrive && context.Files().GetDriveType(folder[0]) == platform::DriveType::kNoRootDir) {
    context.Diagnostics() << "Corvane: " << context.Text(archive::kMessageDriveMissing) << " "
                          << folder << "\n";
    return std::nullopt;
  }
  if (!context.Files().FolderExists(folder)) {
    if (platform::Status made = context.Files().CreateFolder(folder); !made) {
      context.Diagnostics() << "Corvane: " << made.message() << "\n";
      return std::nullopt;
    }
  }
  return folder;
}

// "--help" and "--version": printed, and true; false for every other command.
bool PrintInformation(const ParsedCommand& command, const StartHooks& hooks) {
  std::ostream& output = *(hooks.output ? hooks.output : &std::cout);
  if (command.word == CommandWord::kHelp) {
    output << HelpText();
    return true;
  }
  if (command.word == CommandWord::kVersion) {
    output << VersionText(MainProgramHelp());
    return true;
  }
  return false;
}

} // namespace

// Only a whole, non-negative decimal number is taken: "1500" gives 1.5 seconds and "0" gives no
// waiting time. An empty text, "1500ms", "-5" or a number too large for long long falls back to
// kWineWait.
std::chrono::milliseconds WineWaitFromEnvironment() {
  const char* text = std::getenv("CORVANE_WINE_WAIT_MS");
  if (text == nullptr) return kWineWait;
  const std::string_view digits(text);
  long long milliseconds = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  // from_chars stops quietly at the first character that is no digit, so the end pointer has to be
  // compared to turn down trailing text.
  if (error != std::errc() || end != digits.data() + digits.size() || milliseconds < 0)
    return kWineWait;
  return std::chrono::milliseconds(milliseconds);
}

int RunCommand(ProgramContext& context, const std::vector<std::string>& parameters,
               const ParsedCommand& command, const StartHooks& hooks) {
  if (PrintInformation(command, hooks)) return kExitSucceeded;

  StartFlags& flags = context.Flags();
  if (hooks.addTrayIcon)
    hooks.addTrayIcon(std::string(kApplicationTitle) + " automatic backup running...");
  flags.endAfterCommand = true;
  flags.commandError = command.commandError;

  int status = kExitSucceeded;
  switch (command.word) {
  case CommandWord::kAuto:
    if (flags.commandError) break;
    if (!RunScheduledBackups(context)) status = kExitJobFailed;
    break;
  case CommandWord::kUninstall:
    if (flags.commandError) break;
    RunUninstall(context, hooks.uninstall);
    break;
  case CommandWord::kBackup: {
    if (flags.commandError) break;
    const std::optional<std::string> folder = PrepareFolder(context, command.folder);
    if (!folder ||
        !BackupClientsFromCommandLine(context, command.clients, *folder, command.fullBackup))
      status = kExitJobFailed;
    break;
  }
  case CommandWord::kRestore:
    if (flags.commandError) break;
    // A folder parameter without its colon in third place restores nothing, silently.
    if (command.folder.empty()) {
      status = kExitJobFailed;
      break;
    }
    if (const std::optional<std::string> folder = PrepareFolder(context, command.folder);
        !folder || !RestoreFromCommandLine(
                       context, WindowsPathOf(context.Files(), command.archivePath), *folder)) {
      status = kExitJobFailed;
    }
    break;
  case CommandWord::kVerify:
    if (flags.commandError) break;
    if (!VerifyFromCommandLine(context, WindowsPathOf(context.Files(), command.archivePath)))
      status = kExitJobFailed;
    break;
  case CommandWord::kOpen:
    if (flags.commandError) break;
    flags.endAfterCommand = false;
    flags.showMainWindow = true;
    context.Job().currentArchivePath = WindowsPathOf(context.Files(), command.archivePath);
    context.Settings().WizardMode = true;
    flags.openArchiveRequest = true;
    break;
  case CommandWord::kNone:
    // An unknown first parameter runs nothing; the status tells a script so.
    context.Diagnostics() << "Corvane: " << context.Text(kMessageCommandUnknown) << " "
                          << parameters.front() << "\n";
    status = kExitInvalidCommand;
    break;
  case CommandWord::kHelp:
  case CommandWord::kVersion:
    break;
  }

  if (flags.commandError) {
    if (!command.problemKey.empty()) {
      context.Diagnostics() << "Corvane: " << context.Text(command.problemKey) << " "
                            << command.problemDetail << "\n";
    }
    context.ShowError(context.Text("Message1"));
    status = kExitInvalidCommand;
  }
  if (hooks.removeTrayIcon) hooks.removeTrayIcon();
  if (!flags.endAfterCommand) return WithoutWindow(context, hooks);
  return status;
}

int RunMainProgram(ProgramEnvironment environment, const std::vector<std::string>& parameters,
                   const StartHooks& hooks) {
  return RunMainProgram(std::move(environment), parameters,
                        parameters.empty() ? ParsedCommand{} : ParseCommandLine(parameters), hooks);
}

int RunMainProgram(ProgramEnvironment environment, const std::vector<std::string>& parameters,
                   const ParsedCommand& command, const StartHooks& hooks) {
  // "--help" and "--version" need no environment and no archiver.
  if (!parameters.empty() && PrintInformation(command, hooks)) return kExitSucceeded;
  ProgramContext context(std::move(environment));
  if (!context.Create()) return kExitJobFailed;
  if (hooks.contextCreated) hooks.contextCreated(context);
  if (!parameters.empty()) {
    context.Flags().showMainWindow = false;
    return RunCommand(context, parameters, command, hooks);
  }
  return WithoutWindow(context, hooks);
}

} // namespace corvane::shell
