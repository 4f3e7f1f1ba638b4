#include "agent/agent_program.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "agent/error_box_prompts.h"
#include "agent/error_stream_prompts.h"
#include "agent/idle_monitor.h"
#include "platform/display.h"
#include "platform/named_mutex.h"
#include "platform/prefix.h"
#include "platform/program_files.h"
#include "platform/registry.h"
#include "settings/date_time.h"
#include "settings/settings_store.h"
#include "shell/language_files.h"

namespace corvane::agent {
namespace {

constexpr const char* kTickVariable = "CORVANE_AGENT_TICK_MS";
constexpr std::string_view kMessageAgentNeedsLiveEnvironment = "MessageAgentNeedsLiveEnvironment";

std::chrono::milliseconds TickLength() {
  const char* text = std::getenv(kTickVariable);
  if (text == nullptr) return std::chrono::milliseconds(1000);
  const std::string_view digits(text);
  long long milliseconds = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  if (error != std::errc() || end != digits.data() + digits.size() || milliseconds < 1) {
    return std::chrono::milliseconds(1000);
  }
  return std::chrono::milliseconds(milliseconds);
}

// The language setting of the main program, "English" when it cannot be read.
std::string StoredLanguage(platform::Registry& registry) {
  const platform::RegistryKey key =
      registry.Key(platform::RootKey::kCurrentUser, settings::SettingsStore::kKeyPath);
  platform::Result<std::optional<std::string>> language = key.ReadString("Language");
  if (!language || !*language || (*language)->empty()) return "English";
  return **language;
}

} // namespace

AgentOptions AgentOptionsFor(std::string_view commandPath) {
  AgentOptions options;
  options.tick = TickLength();
  if (platform::Result<std::filesystem::path> own = platform::UserDataFolder(); own)
    options.userDataFolder = *own;
  const auto useFiles = [&options](const platform::ProgramFiles& files) {
    options.programFolder = files.Folder();
    options.dataFolder = files.DataFolder();
  };
  if (commandPath.find('/') != std::string_view::npos) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(commandPath), error);
    if (!error) {
      useFiles(platform::ProgramFiles::OfExecutableFolder(absolute.parent_path()));
      return options;
    }
  }
  if (platform::Result<platform::ProgramFiles> running = platform::ProgramFiles::OfRunningProgram();
      running) {
    useFiles(*running);
  }
  return options;
}

int RunAgent(const AgentOptions& options) {
  // The main program makes a Windows installation on disk known to the programs it starts;
  // an agent started from it would take the schedule of that disk, which no logon ever
  // runs. It says so in the language of the user's own settings and starts nothing.
  if (platform::Prefix::InstallationPublished()) {
    platform::Registry own(platform::Prefix(platform::Prefix::DefaultRoot()));
    shell::LanguageFiles texts(options.dataFolder.empty() ? options.programFolder
                                                          : options.dataFolder,
                               nullptr, options.userDataFolder);
    texts.ChangeLanguage(StoredLanguage(own));
    std::string text = texts.Text(kMessageAgentNeedsLiveEnvironment);
    // Without its language files the agent must still say why it ends.
    if (text == "ERROR")
      text = "started for a Windows installation on disk (CORVANE_WINDOWS is set), which "
             "has no schedule.";
    std::cerr << "Wendle: " << text << "\n";
    return kAgentExitOnInstallation;
  }

  platform::Result<platform::NamedMutex> mutex = platform::NamedMutex::Acquire(kAgentMutex);
  if (!mutex) return 0;

  // A box the user closes comes again at every check while the failure lasts; a line on
  // standard error is written once, or the log would grow by a line a second. The box is
  // the desktop's while a display can be reached, else the terminal's.
  ErrorStreamPrompts errorLines(std::cerr);
  std::unique_ptr<platform::Prompts> prompts;
  ErrorRepeat repeat = ErrorRepeat::kEveryCheck;
  if (platform::ScreenInUse()) {
    prompts = std::make_unique<ErrorBoxPrompts>([] { return platform::ScreenInUse(); }, errorLines);
  } else if (platform::Result<std::unique_ptr<platform::Prompts>> terminal =
                 platform::MakeTerminalPrompts();
             terminal) {
    prompts = std::move(terminal).value();
  } else {
    prompts = std::make_unique<ErrorStreamPrompts>(std::cerr);
    repeat = ErrorRepeat::kOncePerFailure;
  }

  platform::Registry registry(platform::Prefix::FromEnvironment());
  // The texts come from the language the user chose in the main program; a file that
  // is missing never stops the agent, which then says it in English.
  shell::LanguageFiles languages(options.dataFolder.empty() ? options.programFolder
                                                            : options.dataFolder,
                                 nullptr, options.userDataFolder);
  languages.ChangeLanguage(StoredLanguage(registry));
  IdleMonitor monitor(
      registry, platform::ProgramFiles(options.programFolder), *prompts, repeat,
      [] { return settings::NowDateTime(); },
      [](const std::filesystem::path& program, std::string_view parameters) {
        return platform::StartProgram(program, parameters);
      },
      &languages);

  // The first timer's tick only starts the timer that counts.
  std::this_thread::sleep_for(options.tick);
  while (!monitor.stopped()) {
    std::this_thread::sleep_for(options.tick);
    monitor.OnTimer();
  }
  return 0;
}

} // namespace corvane::agent
