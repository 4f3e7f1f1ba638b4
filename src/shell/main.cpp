// Corvane, the main program: backs up and restores desktop e-mail clients. With a command
// it runs that command and ends; without one it opens its main window.

#include <iostream>
#include <string>
#include <vector>

#include "platform/desktop_opener.h"
#include "platform/program_files.h"
#include "shell/start_sequence.h"

int main(int argc, char** argv) {
  using namespace corvane;
  std::vector<std::string> parameters(argv + 1, argv + argc);

  shell::ProgramEnvironment environment;
  if (platform::Result<platform::ProgramFiles> running = platform::ProgramFiles::OfRunningProgram();
      running) {
    environment.programFolder = running->Folder();
  }
  // Dialogs when the user interface has a display, else the terminal, else nobody.
  environment.prompts = platform::MakePrompts();
  environment.diagnostics = &std::cerr;

  shell::StartHooks hooks;
  hooks.output = &std::cout;
  hooks.uninstall.open = [](const std::filesystem::path& target) {
    (void)platform::OpenWithAssociatedProgram(target.string());
  };
  return shell::RunMainProgram(std::move(environment), parameters, hooks);
}
