// Wendle, the scheduler agent: starts the scheduled backups of Corvane.

#include <iostream>
#include <string_view>

#include "agent/agent_program.h"
#include "shell/command_help.h"

int main(int argc, char** argv) {
  using namespace corvane;
  // The desktop starts the agent without arguments; these two are for the user who meets
  // it in a process list or on the terminal, and run nothing.
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::cout << shell::HelpText(shell::AgentHelp());
    return 0;
  }
  if (first == "--version") {
    std::cout << shell::VersionText(shell::AgentHelp());
    return 0;
  }
  return agent::RunAgent(agent::AgentOptionsFor(argv[0] ? argv[0] : ""));
}
