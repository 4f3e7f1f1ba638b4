// Wendle, the scheduler agent: starts the scheduled backups of Corvane.

#include "agent/agent_program.h"

int main(int argc, char** argv) {
  (void)argc;
  return corvane::agent::RunAgent(corvane::agent::AgentOptionsFor(argv[0] ? argv[0] : ""));
}
