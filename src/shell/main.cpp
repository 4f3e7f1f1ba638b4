// Corvane, the main program: backs up and restores desktop e-mail clients. With a command
// it runs that command and ends; without one it opens its main window.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_opener.h"
#include "platform/program_files.h"
#include "platform/terminal.h"
#include "shell/command_line.h"
#include "shell/language_files.h"
#include "shell/program_context.h"
#include "shell/start_sequence.h"
#include "shell/ui/desktop_session.h"

int main(int argc, char** argv) {
  using namespace corvane;

  // On a desktop the application comes first: the dialogs that ask the user need it, and
  // Qt takes its own options out of the arguments. Without a display nothing of Qt is
  // made, so that commands run on a server or from a service as well.
  std::unique_ptr<shell::ui::DesktopSession> desktop;
  if (shell::ui::DisplayInUse()) desktop = std::make_unique<shell::ui::DesktopSession>(argc, argv);
  std::vector<std::string> parameters(argv + 1, argv + argc);

  shell::ProgramEnvironment environment;
  if (platform::Result<platform::ProgramFiles> running = platform::ProgramFiles::OfRunningProgram();
      running) {
    environment.programFolder = running->Folder();
    environment.dataFolder = running->DataFolder();
    environment.libraryFolder = running->LibraryFolder();
  }
  if (platform::Result<std::filesystem::path> own = platform::UserDataFolder(); own)
    environment.userDataFolder = *own;
  // Dialogs when there is a display, else the terminal, else nobody.
  environment.prompts = platform::MakePrompts(desktop ? desktop->MakePrompts() : nullptr);
  environment.diagnostics = &std::cerr;
  // A job of the command line draws its progress line only where a person watches.
  environment.diagnosticsColumns = platform::StandardErrorColumns;
  environment.wineWait = shell::WineWaitFromEnvironment();

  // "--windows FOLDER" and its options choose the environment before anything else is
  // made of it; what they get wrong is said in the language of the user's own settings.
  const shell::EnvironmentOptions chosen = shell::TakeEnvironmentOptions(parameters);
  // The rest is parsed once, for the choice of the environment and for the command.
  const shell::ParsedCommand command =
      parameters.empty() ? shell::ParsedCommand{} : shell::ParseCommandLine(parameters);
  if (!chosen.problemKey.empty() || chosen.windowsFolder) {
    shell::LanguageFiles texts(environment.dataFolder.empty() ? environment.programFolder
                                                              : environment.dataFolder,
                               nullptr, environment.userDataFolder);
    (void)texts.ChooseAtStart(shell::OwnSettingsLanguage(environment));
    if (std::optional<int> ended = shell::OpenChosenEnvironment(environment, chosen, texts))
      return *ended;
    const shell::CommandWord word = command.word;
    // A backup or a check only reads the installation: its hives stay as they are even
    // where a step asks for a key to be made (an export makes a missing key).
    if (environment.installation &&
        (word == shell::CommandWord::kBackup || word == shell::CommandWord::kVerify))
      environment.installation->readOnly = true;
    // A schedule runs in a Windows that is in use; an installation on disk has no logon
    // to start the agent at and no programs to wait for.
    if (word == shell::CommandWord::kAuto) {
      std::cerr << "Corvane: " << texts.Text("MessageScheduleNeedsLiveEnvironment") << "\n";
      return shell::kExitInvalidCommand;
    }
  }

  shell::StartHooks hooks;
  hooks.output = &std::cout;
  hooks.uninstall.open = [](const std::filesystem::path& target) {
    (void)platform::OpenWithAssociatedProgram(target.string());
  };
  if (desktop) {
    desktop->AddHooks(hooks);
  } else {
    hooks.showMainWindow = [](shell::ProgramContext& context) {
      context.Diagnostics() << "Corvane: " << context.Text(shell::kMessageMainWindowNeedsDisplay)
                            << "\n";
      return shell::kExitJobFailed;
    };
  }
  return shell::RunMainProgram(std::move(environment), parameters, command, hooks);
}
