#include "shell/uninstall.h"

#include <algorithm>

#include "platform/autostart.h"
#include "platform/program_files.h"
#include "settings/agent_registration.h"
#include "shell/program_context.h"

namespace corvane::shell {

void RunUninstall(ProgramContext& context, const UninstallHooks& hooks) {
  TProcList& processes = context.Processes();
  processes.Refresh();
  const auto& list = processes.ProcessList();
  const auto agent = std::find_if(list.begin(), list.end(), [](const platform::ProcessEntry& p) {
    return p.name == settings::kAgentProgram;
  });
  if (agent != list.end()) {
    if (platform::Status ended = context.Environment().terminate(agent->id); !ended)
      context.ShowError(context.Text("Message2"));
  }

  const platform::ProgramFiles& programFiles = context.OwnFiles();
  // An installed agent belongs to the package manager, which removes it with the package;
  // deleting it here would leave the package broken (and needs rights a user lacks).
  if (!programFiles.Installed()) {
    std::error_code ignored;
    std::filesystem::remove(programFiles.PathOf(settings::kAgentProgram), ignored);
  }

  // The start entries that switching the schedule on wrote; left behind, they would
  // start a program that is gone at every logon. Either may be missing or refused (no
  // right to write the machine's keys, Wine holding the hives); the other still goes.
  if (platform::Result<platform::RegistryKey> run =
          context.Registry().OpenKey(platform::RootKey::kLocalMachine, settings::kRunKeyPath);
      run) {
    (void)run->DeleteValue(settings::kAgentRunValue);
  }
  (void)platform::RemoveAutostartEntry(settings::kAgentAutostartId);

  const std::string question = context.Text("Message50") + "\n\r" + context.Text("Message51");
  if (context.Prompts().Confirm(question, std::string(kApplicationTitle)) && hooks.open)
    hooks.open(programFiles.PathOf(kDocumentationFile));
}

} // namespace corvane::shell
