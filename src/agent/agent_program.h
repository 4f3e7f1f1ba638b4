#pragma once

// The scheduler agent's run: one copy per user (the mutex "Brindle"), a timer of one
// second, and the idle monitor's check at every tick until the schedule is gone.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace corvane::agent {

inline constexpr std::string_view kAgentMutex = "Brindle";

struct AgentOptions {
  // The agent's own folder, where the main program is looked for.
  std::filesystem::path programFolder;
  // Where the language files lie: the program folder, or an installation's data folder
  // (platform::ProgramFiles); and the user's own language files, none when empty.
  std::filesystem::path dataFolder;
  std::filesystem::path userDataFolder;
  std::chrono::milliseconds tick{1000};
};

// The options of this run: the folder of the agent's own command-line path (the folder
// of the running executable when it was found through $PATH) with the data folder that
// goes with it, and the tick length, one second unless $CORVANE_AGENT_TICK_MS gives
// another (tests run the agent faster).
AgentOptions AgentOptionsFor(std::string_view commandPath);

// The exit code of an agent started for a Windows installation on disk.
inline constexpr int kAgentExitOnInstallation = 2;

// Runs the agent until a schedule value is missing; returns the process's exit code.
// Another copy already running, or a mutex that cannot be had, ends it at once; an
// installation on disk in the environment (Prefix::InstallationPublished) ends it with
// kAgentExitOnInstallation and a line on standard error.
int RunAgent(const AgentOptions& options);

} // namespace corvane::agent
