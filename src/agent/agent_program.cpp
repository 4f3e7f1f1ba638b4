#include "agent/agent_program.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "agent/error_stream_prompts.h"
#include "agent/idle_monitor.h"
#include "platform/named_mutex.h"
#include "platform/prefix.h"
#include "platform/program_files.h"
#include "platform/registry.h"
#include "settings/date_time.h"

namespace corvane::agent {
namespace {

constexpr const char* kTickVariable = "CORVANE_AGENT_TICK_MS";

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

} // namespace

AgentOptions AgentOptionsFor(std::string_view commandPath) {
  AgentOptions options;
  options.tick = TickLength();
  if (commandPath.find('/') != std::string_view::npos) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(commandPath), error);
    if (!error) {
      options.programFolder = absolute.parent_path();
      return options;
    }
  }
  if (platform::Result<platform::ProgramFiles> running = platform::ProgramFiles::OfRunningProgram();
      running) {
    options.programFolder = running->Folder();
  }
  return options;
}

int RunAgent(const AgentOptions& options) {
  platform::Result<platform::NamedMutex> mutex = platform::NamedMutex::Acquire(kAgentMutex);
  if (!mutex) return 0;

  // A box the user closes comes again at every check while the failure lasts; a line on
  // standard error is written once, or the log would grow by a line a second.
  std::unique_ptr<platform::Prompts> prompts;
  ErrorRepeat repeat = ErrorRepeat::kEveryCheck;
  if (platform::Result<std::unique_ptr<platform::Prompts>> terminal =
          platform::MakeTerminalPrompts();
      terminal) {
    prompts = std::move(terminal).value();
  } else {
    prompts = std::make_unique<ErrorStreamPrompts>(std::cerr);
    repeat = ErrorRepeat::kOncePerFailure;
  }

  platform::Registry registry(platform::Prefix::FromEnvironment());
  IdleMonitor monitor(
      registry, platform::ProgramFiles(options.programFolder), *prompts, repeat,
      [] { return settings::NowDateTime(); },
      [](const std::filesystem::path& program, std::string_view parameters) {
        return platform::StartProgram(program, parameters);
      });

  // The first timer's tick only starts the timer that counts.
  std::this_thread::sleep_for(options.tick);
  while (!monitor.stopped()) {
    std::this_thread::sleep_for(options.tick);
    monitor.OnTimer();
  }
  return 0;
}

} // namespace corvane::agent
