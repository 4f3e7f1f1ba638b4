// The agent as a real process: a stand-in main program in the agent's folder records how
// it was started.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "agent/agent_program.h"
#include "platform/file_io.h"
#include "settings/date_time.h"
#include "settings/setting_values.h"
#include "support/hive_builder.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/test_processes.h"

namespace corvane::agent {
namespace {

using platform::RegistryValue;
using namespace std::chrono_literals;

std::string ReadText(const std::filesystem::path& file) {
  return platform::ReadFileBytes(file).value_or("");
}

// Whether a child has ended (it stays a zombie until the test collects it).
bool Ended(pid_t id) {
  const std::string stat = ReadText("/proc/" + std::to_string(id) + "/stat");
  const size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
}

template <class Condition> bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

class AgentProcessTest : public ::testing::Test {
protected:
  AgentProcessTest() {
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(programFolder_);
    std::filesystem::create_directories(temp_.path() / "run");
    std::filesystem::permissions(temp_.path() / "run", std::filesystem::perms::owner_all);
    // The agent's own folder is taken from the path it was started by, so a link to the
    // built agent stands in a folder of the test's own.
    std::filesystem::create_symlink(WENDLE_PATH, agent_);
    const std::filesystem::path standIn = programFolder_ / "corvane";
    std::ofstream(standIn) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << arguments_.string()
                           << "'\n";
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
  }

  // A daily schedule whose last run was two and a half days ago: a backup is due.
  void WriteDueSchedule() {
    testing::WriteHive(prefix_, platform::Hive::kUser,
                       {{"Software\\Corvane",
                         {{"LastBackupDate", RegistryValue::Binary(settings::DateTimeToBytes(
                                                 settings::NowDateTime() - 2.5))},
                          {"BackupTime", RegistryValue::Binary(settings::DateTimeToBytes(0.25))},
                          {"BackupPeriod", RegistryValue::Dword(1)},
                          {"BackupInterval", RegistryValue::Dword(1)}}}});
  }

  // Runs a shell command to its end: its wait status and what it printed.
  static std::pair<int, std::string> RunToEnd(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    char buffer[512];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe))
      output.append(buffer, read);
    return {pclose(pipe), output};
  }

  platform::RegistryKey SettingsKey() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  }
  std::optional<double> StoredLast() {
    auto stored = settings::ReadDateTime(SettingsKey(), "LastBackupDate");
    return stored.ok() ? *stored : std::nullopt;
  }

  testing::TempFolder temp_;
  std::filesystem::path root_ = temp_.path() / "prefix";
  std::filesystem::path programFolder_ = temp_.path() / "program folder";
  std::filesystem::path agent_ = programFolder_ / "wendle";
  std::filesystem::path arguments_ = temp_.path() / "arguments.txt";
  testing::ScopedEnvironment prefixVariable_{"WINEPREFIX", root_.string()};
  testing::ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()};
  testing::ScopedEnvironment config_{"XDG_CONFIG_HOME", (temp_.path() / "config").string()};
  testing::ScopedEnvironment tick_{"CORVANE_AGENT_TICK_MS", "10"};
  // An agent with a display would show its error boxes there.
  testing::ScopedEnvironment display_{"DISPLAY", std::nullopt};
  platform::Prefix prefix_{root_};
  platform::Registry registry_{prefix_, testing::IsolatedRegistryOptions(temp_.path())};
};

TEST_F(AgentProcessTest, StartsTheMainProgramWhenDueAndEndsWhenTheScheduleGoes) {
  // Daily, last run two and a half days ago: due, and two whole days on afterwards.
  const double last = settings::NowDateTime() - 2.5;
  testing::WriteHive(prefix_, platform::Hive::kUser,
                     {{"Software\\Corvane",
                       {{"LastBackupDate", RegistryValue::Binary(settings::DateTimeToBytes(last))},
                        {"BackupTime", RegistryValue::Binary(settings::DateTimeToBytes(0.25))},
                        {"BackupPeriod", RegistryValue::Dword(1)},
                        {"BackupInterval", RegistryValue::Dword(1)}}}});

  testing::ChildProcess agent(agent_.string(), {agent_.string()});
  ASSERT_TRUE(WaitFor([&] { return ReadText(arguments_) == "/auto\n"; })) << ReadText(arguments_);
  ASSERT_TRUE(WaitFor([&] { return StoredLast() != last; }));
  EXPECT_NEAR(*StoredLast(), last + 2, 1e-9);

  // One due moment, one start.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ReadText(arguments_), "/auto\n");

  testing::ChildProcess second(agent_.string(), {agent_.string()});
  const int secondStatus = second.Wait();
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
  EXPECT_FALSE(Ended(agent.id()));

  ASSERT_TRUE(SettingsKey().DeleteValue("BackupInterval").ok());
  ASSERT_TRUE(WaitFor([&] { return Ended(agent.id()); }));
  const int status = agent.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(AgentProcessTest, HelpAndVersionPrintAndStartNothing) {
  // A backup is due: an agent that ran would start the main program at once.
  WriteDueSchedule();
  for (const char* option : {"--help", "--version"}) {
    // "timeout" ends an agent that runs after all, so that no test leaves one behind.
    const std::string command = "timeout 10 '" + agent_.string() + "' " + option;
    const auto [status, output] = RunToEnd(command);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
    EXPECT_NE(output.find(option == std::string("--help") ? "corvane /auto" : "wendle "),
              std::string::npos)
        << output;
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadText(arguments_), "");
}

TEST_F(AgentProcessTest, RefusesAWindowsInstallationOnDiskAndStartsNothing) {
  // A backup is due in the user's own prefix, and the main program has made an
  // installation on disk known, as it does for the archiver it loads.
  WriteDueSchedule();
  // The agent says it in the language files that lie beside the built one.
  std::filesystem::copy_file(std::filesystem::path(WENDLE_PATH).parent_path() / "English.lng",
                             programFolder_ / "English.lng");
  testing::ScopedEnvironment windows("CORVANE_WINDOWS", (temp_.path() / "win").string());
  testing::ScopedEnvironment profile("CORVANE_WINDOWS_PROFILE",
                                     (temp_.path() / "win" / "Users" / "bob").string());
  const std::string command = "timeout 10 '" + agent_.string() + "' 2>&1";
  const auto [status, output] = RunToEnd(command);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kAgentExitOnInstallation) << output;
  EXPECT_NE(output.find("was started for a Windows installation on disk"), std::string::npos)
      << output;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadText(arguments_), "");
}

TEST(AgentOptionsTest, FolderComesFromTheCommandPath) {
  testing::ScopedEnvironment tick("CORVANE_AGENT_TICK_MS", "250");
  const AgentOptions options = AgentOptionsFor("/opt/corvane/wendle");
  EXPECT_EQ(options.programFolder, "/opt/corvane");
  EXPECT_EQ(options.tick, 250ms);

  testing::ScopedEnvironment badTick("CORVANE_AGENT_TICK_MS", "soon");
  EXPECT_EQ(AgentOptionsFor("/opt/corvane/wendle").tick, 1000ms);
}

} // namespace
} // namespace corvane::agent
