#include "settings/agent_registration.h"

#include <algorithm>
#include <chrono>

#include "platform/autostart.h"
#include "platform/path_mapper.h"
#include "platform/process_handle.h"
#include "platform/program_start.h"
#include "platform/text.h"

namespace corvane::settings {
namespace {

constexpr std::string_view kApplicationTitle = "Corvane";
// How long the switch waits for an ended agent to go; a killed process goes at once, so
// only a process stuck in the kernel could keep it longer.
constexpr std::chrono::seconds kAgentEndWait{10};

} // namespace

AgentRegistration::AgentRegistration(platform::Registry& registry,
                                     platform::ProgramFiles programFiles,
                                     platform::Prompts& prompts,
                                     const archive::MessageSource& messages, Snapshot snapshot)
    : registry_(registry), programFiles_(std::move(programFiles)), prompts_(prompts),
      messages_(messages), snapshot_(std::move(snapshot)) {}

std::filesystem::path AgentRegistration::AgentPath() const {
  return programFiles_.PathOf(kAgentProgram);
}

platform::Result<std::string> AgentRegistration::AgentWindowsPath() const {
  // The program folder in Windows terms, followed by the agent's Windows name, as a
  // Windows program would find itself.
  const platform::PathMapper mapper(registry_.prefix());
  platform::Result<platform::WindowsPath> folder =
      mapper.ToWindowsPath(std::filesystem::absolute(programFiles_.Folder()));
  if (!folder) return folder.error();
  return folder->Child(std::string(kAgentProgram)).ToString();
}

AgentSwitchOutcome AgentRegistration::Switch(Settings& settings, bool on) {
  settings.AutoBackup = on;
  AgentSwitchOutcome outcome;
  if (on) {
    outcome.registration = Register();
    outcome.startedAgent = StartAgentUnlessRunning();
  } else {
    outcome.registration = Unregister();
    outcome.endedAgent = EndAgent();
  }
  return outcome;
}

platform::Status AgentRegistration::Register() {
  platform::Result<std::string> windowsPath = AgentWindowsPath();
  if (!windowsPath) return windowsPath.error();
  platform::Result<platform::RegistryKey> run = registry_.OpenKey(
      platform::RootKey::kLocalMachine, kRunKeyPath, platform::Registry::Open::kCreate);
  if (!run) return run.error();
  if (platform::Status written = run->SetString(kAgentRunValue, *windowsPath); !written)
    return written;

  // The agent started at logon must watch this same environment, whatever the session's
  // own WINEPREFIX is then.
  platform::AutostartEntry entry;
  entry.id = std::string(kAgentAutostartId);
  entry.displayName = "Wendle";
  entry.comment = "Starts the scheduled backups of Corvane";
  entry.program = std::filesystem::absolute(AgentPath());
  entry.environment = {{"WINEPREFIX", std::filesystem::absolute(registry_.prefix().Root())}};
  return platform::WriteAutostartEntry(entry);
}

platform::Status AgentRegistration::Unregister() {
  // Both entries go even when one of them cannot, so that the agent is not left with a
  // way to start at logon.
  platform::Status outcome;
  platform::Result<platform::RegistryKey> run = registry_.OpenKey(
      platform::RootKey::kLocalMachine, kRunKeyPath, platform::Registry::Open::kCreate);
  if (!run) {
    outcome = run.error();
  } else if (platform::Result<bool> deleted = run->DeleteValue(kAgentRunValue); !deleted) {
    outcome = deleted.error();
  }
  if (platform::Result<bool> removed = platform::RemoveAutostartEntry(kAgentAutostartId);
      !removed && outcome.ok()) {
    outcome = removed.error();
  }
  return outcome;
}

std::optional<platform::ProcessId> AgentRegistration::StartAgentUnlessRunning() {
  // When the list cannot be taken, starting is still right: a second agent ends at once
  // on its mutex.
  if (platform::Result<std::vector<platform::ProcessEntry>> processes = snapshot_(); processes) {
    const bool running =
        std::any_of(processes->begin(), processes->end(), [](const platform::ProcessEntry& p) {
          return platform::FoldCase(p.name).find("wendle.exe") != std::string::npos;
        });
    if (running) return std::nullopt;
  }
  const platform::StartOutcome started = platform::StartProgram(AgentPath());
  if (!started.ok()) {
    ShowError("Message49");
    return std::nullopt;
  }
  return started.id;
}

std::optional<platform::ProcessId> AgentRegistration::EndAgent() {
  platform::Result<std::vector<platform::ProcessEntry>> processes = snapshot_();
  if (!processes) return std::nullopt;
  auto last = std::find_if(processes->rbegin(), processes->rend(),
                           [](const platform::ProcessEntry& p) { return p.name == kAgentProgram; });
  if (last == processes->rend()) return std::nullopt;

  platform::Result<platform::ProcessHandle> handle =
      platform::ProcessHandle::OpenForTermination(last->id);
  if (!handle) {
    ShowError("Message2");
    return std::nullopt;
  }
  if (platform::Status terminated = handle->Terminate(); !terminated) {
    ShowError("Message2");
    return std::nullopt;
  }
  (void)handle->WaitForExit(kAgentEndWait);
  return last->id;
}

void AgentRegistration::ShowError(std::string_view messageKey) {
  prompts_.ShowMessage({messages_.Text(messageKey), std::string(kApplicationTitle),
                        platform::MessageButtons::kOk, platform::MessageIcon::kError});
}

} // namespace corvane::settings
