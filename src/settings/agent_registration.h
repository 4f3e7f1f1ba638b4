#pragma once

// Switching scheduled backups on and off: the agent's start entry (the Run-key value
// "Wendle" under HKEY_LOCAL_MACHINE, and the desktop's autostart entry that really starts
// it at logon on this host), starting the agent when it does not run, and ending it when
// scheduling is switched off.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/message_source.h"
#include "platform/prefix.h"
#include "platform/processes.h"
#include "platform/program_files.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "platform/result.h"
#include "settings/settings.h"

namespace corvane::settings {

inline constexpr std::string_view kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kAgentRunValue = "Wendle";
inline constexpr std::string_view kAgentProgram = "Wendle.exe";
inline constexpr std::string_view kAgentAutostartId = "corvane-wendle";

// What a switch did, for the caller and for tests.
struct AgentSwitchOutcome {
  // The start entry written or removed; an error says why not (for example no right to
  // write under HKEY_LOCAL_MACHINE). The agent is started or ended all the same.
  platform::Status registration;
  // The agent started by this switch.
  std::optional<platform::ProcessId> startedAgent;
  // The agent ended by this switch.
  std::optional<platform::ProcessId> endedAgent;
};

class AgentRegistration {
public:
  using Snapshot = std::function<platform::Result<std::vector<platform::ProcessEntry>>()>;

  // The registry, prompts and messages must outlive the object. `snapshot` lists the
  // running processes (tests narrow it to their own).
  AgentRegistration(
      platform::Registry& registry, platform::ProgramFiles programFiles, platform::Prompts& prompts,
      const archive::MessageSource& messages,
      Snapshot snapshot = [] { return platform::TakeProcessSnapshot(); });

  // The check box: "AutoBackup" takes `on` in `settings` (saved with them), then the start
  // entry is written and the agent started, or the entry removed and the agent ended.
  // The schedule's save (Schedule::ScheduleMyBackup) follows on the Schedule tab.
  AgentSwitchOutcome Switch(Settings& settings, bool on);

  // The agent's host path and its Windows path, the Run key's value.
  std::filesystem::path AgentPath() const;
  platform::Result<std::string> AgentWindowsPath() const;

private:
  platform::Status Register();
  platform::Status Unregister();
  std::optional<platform::ProcessId> StartAgentUnlessRunning();
  std::optional<platform::ProcessId> EndAgent();
  void ShowError(std::string_view messageKey);

  platform::Registry& registry_;
  platform::ProgramFiles programFiles_;
  platform::Prompts& prompts_;
  const archive::MessageSource& messages_;
  Snapshot snapshot_;
};

} // namespace corvane::settings
