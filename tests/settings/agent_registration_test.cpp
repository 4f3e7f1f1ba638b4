/*
 * Switches the backup agent on and off through the settings code and checks what each switch
 * leaves in the registry, the autostart folder, the process list and the settings in memory. The
 * fixture puts the prefix, the program folder and the user's config and runtime folders under one
 * temporary folder. The registration sees processes through a filter over the real snapshot, so a
 * test has to record a started agent's id before a later switch can find that agent.
 */
#include "settings/agent_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/autostart.h"
#include "platform/file_io.h"
#include "support/hive_builder.h"
#include "support/prefix_files.h"
#include "support/scoped_environment.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "support/test_processes.h"

namespace corvane::settings {
namespace {

class AgentRegistrationTest : public ::testing::Test {
protected:
  // The members have already pointed the environment at these paths when this body creates the
  // folders. The run folder is open to its owner alone, as the XDG rules ask of a runtime folder.
  AgentRegistrationTest() {
    std::filesystem::create_directories(programFolder_);
    std::filesystem::create_directories(temp_.path() / "run");
    std::filesystem::permissions(temp_.path() / "run", std::filesystem::perms::owner_all);
  }

  AgentRegistration MakeRegistration() {
    // Only the agents this test started count, so that another agent on the machine is
    // never ended by the test.
    return AgentRegistration(registry_, platform::ProgramFiles(programFolder_), prompts_, messages_,
                             [this]() -> platform::Result<std::vector<platform::ProcessEntry>> {
                               // A failed snapshot is passed on as the failure it is, not turned
                               // into an empty list, which would read as "no agent running".
                               auto all = platform::TakeProcessSnapshot();
                               if (!all) return all;
                               std::vector<platform::ProcessEntry> ours;
                               for (const auto& entry : *all)
                                 if (ours_.count(entry.id)) ours.push_back(entry);
                               return ours;
                             });
  }
  // A failed read and a missing value both give nullopt here.
  std::optional<std::string> RunValue() {
    auto value = registry_.Key(platform::RootKey::kLocalMachine, kRunKeyPath).ReadString("Wendle");
    return value.ok() ? *value : std::nullopt;
  }
  std::filesystem::path AutostartFile() const {
    return temp_.path() / "config" / "autostart" / "corvane-wendle.desktop";
  }

  // The order of these members matters: the later ones build their paths from temp_ and files_,
  // and destruction runs the other way, so the temporary folder goes last.
  testing::TempFolder temp_;
  testing::PrefixFiles files_{temp_.path() / "prefix"};
  std::filesystem::path programFolder_ = temp_.path() / "program";
  testing::ScopedEnvironment config_{"XDG_CONFIG_HOME", (temp_.path() / "config").string()};
  testing::ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()};
  testing::ScopedEnvironment prefixVariable_{"WINEPREFIX", files_.Root().string()};
  platform::Prefix prefix_{files_.Root()};
  platform::Registry registry_{prefix_, testing::IsolatedRegistryOptions(temp_.path())};
  testing::ScriptedPrompts prompts_;
  archive::MapMessageSource messages_{
      {{"Message49", "Scheduler not started"},
       {"Message2", "Cannot find the handle of the selected process!"}}};
  // The filter reads this set at each call, so ids added after MakeRegistration still count.
  std::set<platform::ProcessId> ours_;
  testing::KillOnExit started_;
};

TEST_F(AgentRegistrationTest, SwitchingOnRegistersAndStartsOneAgentAndOffEndsIt) {
  // The link gives the program folder an agent to start; the failing test below leaves it out.
  std::filesystem::create_symlink(WENDLE_PATH, programFolder_ / "wendle");
  AgentRegistration registration = MakeRegistration();
  Settings settings;

  const AgentSwitchOutcome on = registration.Switch(settings, true);
  EXPECT_TRUE(on.registration.ok()) << on.registration.message();
  ASSERT_TRUE(on.startedAgent);
  started_.Add(*on.startedAgent);
  // Without this the filter would hide the agent, and neither the second switch nor the switch off
  // would find it.
  ours_.insert(*on.startedAgent);
  EXPECT_TRUE(settings.AutoBackup);
  // Wine shows the Unix root as drive Z:, so /tmp/t/program/Wendle.exe is expected as
  // Z:\tmp\t\program\Wendle.exe.
  EXPECT_EQ(
      RunValue(), "Z:" + [&] {
        std::string path = (programFolder_ / "Wendle.exe").string();
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
      }());
  const std::string entry = platform::ReadFileBytes(AutostartFile()).value_or("");
  // The desktop entry starts the native file and has to name the prefix itself, unlike the Run
  // value, which lies inside that prefix.
  EXPECT_NE(entry.find("Exec=env \"WINEPREFIX=" + files_.Root().string() + "\" \"" +
                       (programFolder_ / "wendle").string() + "\"\n"),
            std::string::npos)
      << entry;

  // Already running: no second copy.
  const AgentSwitchOutcome again = registration.Switch(settings, true);
  EXPECT_FALSE(again.startedAgent);

  const AgentSwitchOutcome off = registration.Switch(settings, false);
  EXPECT_TRUE(off.registration.ok()) << off.registration.message();
  EXPECT_EQ(off.endedAgent, on.startedAgent);
  EXPECT_FALSE(settings.AutoBackup);
  EXPECT_EQ(RunValue(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(AutostartFile()));
  EXPECT_TRUE(prompts_.Asked().empty());
}

TEST_F(AgentRegistrationTest, AgentThatCannotStartIsReported) {
  // The answer is queued before the switch, because the message box is asked for during the call.
  prompts_.AnswerMessage(platform::MessageAnswer::kOk);
  AgentRegistration registration = MakeRegistration();
  Settings settings;
  const AgentSwitchOutcome on = registration.Switch(settings, true);
  EXPECT_FALSE(on.startedAgent);
  ASSERT_EQ(prompts_.Asked().size(), 1u);
  const auto& box = std::get<platform::MessageRequest>(prompts_.Asked()[0]);
  EXPECT_EQ(box.text, "Scheduler not started");
  EXPECT_EQ(box.icon, platform::MessageIcon::kError);
  // Switching off with no agent running ends nothing and asks nothing.
  EXPECT_FALSE(registration.Switch(settings, false).endedAgent);
}

} // namespace
} // namespace corvane::settings
