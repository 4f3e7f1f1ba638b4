/*
 * Runs the uninstall on a scratch copy of the program folder and checks what is left afterwards.
 * The fixture sets up an agent that is present in four ways: as an executable, a registry Run
 * value, an autostart entry and a running process. Each test then scripts the answers to the
 * prompts, calls RunUninstall with a callback that records what would be opened, and looks at the
 * ended processes, the files and the start entries. The last test rearranges the copy into an
 * installed layout, where the executable has to stay.
 */
#include "shell/uninstall.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/autostart.h"
#include "settings/agent_registration.h"
#include "shell/program_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

// The uninstall deletes the agent's executable, so it runs on a copy of the program folder.
class UninstallTest : public ProgramTest {
protected:
  // The checks here are EXPECT and not ASSERT, because a fatal assertion returns from its function
  // and cannot be used in a constructor.
  UninstallTest() {
    programFolder_ = temp_.path() / "program";
    fs::create_directories(programFolder_);
    for (const auto& entry : fs::directory_iterator(kProgramFolder)) {
      const std::string name = entry.path().filename().string();
      if (name == "wendle" || name.ends_with(".so") || name.ends_with(".lng") ||
          name == "README.md")
        fs::copy_file(entry.path(), programFolder_ / name);
    }
    // The agent is registered to start in two places, this Run value and the autostart entry
    // below. Both must exist beforehand, or the tests would find them gone without anything having
    // been removed.
    EXPECT_TRUE(registry_.Key(platform::RootKey::kLocalMachine, settings::kRunKeyPath)
                    .SetString(settings::kAgentRunValue, "Z:\\program\\Wendle.exe")
                    .ok());
    platform::AutostartEntry entry;
    entry.id = std::string(settings::kAgentAutostartId);
    entry.displayName = "Wendle";
    entry.program = programFolder_ / "wendle";
    EXPECT_TRUE(platform::WriteAutostartEntry(entry).ok());
    // Processes 11 and 12 differ only in the case of one letter, so a comparison that ignores case
    // would end both.
    processes_ = {{"bash", 10, 1, ""}, {"wendle.exe", 11, 1, ""}, {"Wendle.exe", 12, 1, ""}};
  }

  // A registry read that fails counts as a value still present, so an error makes the tests fail
  // instead of passing as a removal.
  bool RunValueLeft() {
    return registry_.Key(platform::RootKey::kLocalMachine, settings::kRunKeyPath)
        .HasValue(settings::kAgentRunValue)
        .value_or(true);
  }
};

TEST_F(UninstallTest, EndsTheAgentRemovesItAndItsStartEntriesAndOffersTheDocumentation) {
  ProgramContext& context = Context();
  prompts_->AnswerMessage(platform::MessageAnswer::kYes);
  std::vector<fs::path> opened;
  // The callback only notes the target, so no viewer is started and the test can compare the path.
  RunUninstall(context, {[&](const fs::path& target) { opened.push_back(target); }});

  // Only the process named exactly as the agent is ended.
  EXPECT_EQ(terminated_, std::vector<platform::ProcessId>{12});
  EXPECT_FALSE(fs::exists(programFolder_ / "wendle"));
  EXPECT_FALSE(RunValueLeft());
  EXPECT_FALSE(fs::exists(*platform::AutostartFile(settings::kAgentAutostartId)));
  ASSERT_EQ(prompts_->Asked().size(), 1u);
  const auto& question = std::get<platform::MessageRequest>(prompts_->Asked()[0]);
  EXPECT_EQ(question.buttons, platform::MessageButtons::kYesNo);
  EXPECT_NE(question.text.find("\n\r"), std::string::npos);
  EXPECT_EQ(opened, std::vector<fs::path>{programFolder_ / "README.md"});
}

TEST_F(UninstallTest, AnAgentThatCannotBeEndedIsReportedAndTheRestGoesOn) {
  terminateFails_ = true;
  ProgramContext& context = Context();
  // The answers are used in order: OK closes the report of the failed ending, No declines the
  // documentation, and so nothing may be opened.
  prompts_->AnswerMessage(platform::MessageAnswer::kOk).AnswerMessage(platform::MessageAnswer::kNo);
  std::vector<fs::path> opened;
  RunUninstall(context, {[&](const fs::path& target) { opened.push_back(target); }});

  ASSERT_EQ(prompts_->Asked().size(), 2u);
  EXPECT_EQ(std::get<platform::MessageRequest>(prompts_->Asked()[0]).text,
            "Cannot find the handle of the selected process!");
  EXPECT_FALSE(fs::exists(programFolder_ / "wendle"));
  EXPECT_FALSE(RunValueLeft());
  EXPECT_TRUE(opened.empty());
}

TEST_F(UninstallTest, AnInstalledAgentIsLeftToThePackageManager) {
  // The installed shape: programs in bin/, data in share/corvane/, libraries in lib/corvane/.
  const fs::path usr = temp_.path() / "usr";
  for (const char* folder : {"bin", "share/corvane", "lib/corvane"})
    fs::create_directories(usr / folder);
  for (const auto& entry : fs::directory_iterator(programFolder_)) {
    const std::string name = entry.path().filename().string();
    const char* folder = name == "wendle"        ? "bin"
                         : name.ends_with(".so") ? "lib/corvane"
                                                 : "share/corvane";
    fs::copy_file(entry.path(), usr / folder / name);
  }
  // The copying above reads from the old programFolder_, so it changes only now, and before
  // Environment() is called for the new layout.
  programFolder_ = usr / "bin";
  ProgramEnvironment environment = Environment();
  environment.dataFolder = usr / "share" / "corvane";
  environment.libraryFolder = usr / "lib" / "corvane";
  ProgramContext context(std::move(environment));
  ASSERT_TRUE(context.Create()) << diagnostics_.str();
  prompts_->AnswerMessage(platform::MessageAnswer::kYes);
  std::vector<fs::path> opened;
  RunUninstall(context, {[&](const fs::path& target) { opened.push_back(target); }});

  EXPECT_EQ(terminated_, std::vector<platform::ProcessId>{12});
  // The process is ended and both start entries go as before, but the executable stays in bin.
  EXPECT_TRUE(fs::exists(usr / "bin" / "wendle"));
  EXPECT_FALSE(RunValueLeft());
  EXPECT_FALSE(fs::exists(*platform::AutostartFile(settings::kAgentAutostartId)));
  // The documentation is now found in the data folder, not beside the executable.
  EXPECT_EQ(opened, std::vector<fs::path>{usr / "share" / "corvane" / "README.md"});
}

} // namespace
} // namespace corvane::shell
