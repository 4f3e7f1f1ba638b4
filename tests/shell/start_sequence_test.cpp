/*
 * Runs the program's start from command line to exit code, with hooks standing in for the window,
 * the notification area and the output stream. The fixture points those hooks at its own members,
 * each test calls RunMainProgram, and the members then tell what the start asked for. They keep
 * their contents between runs within one test, so later checks see totals.
 */
#include "shell/start_sequence.h"

#include <gtest/gtest.h>

#include "shell/program_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

// The start with hooks that record what the window and the notification area were asked.
class StartSequenceTest : public ProgramTest {
protected:
  StartSequenceTest() {
    hooks_.output = &output_;
    hooks_.showMainWindow = [this](ProgramContext& context) {
      shownArchive_ = context.Job().currentArchivePath;
      // Both parts must hold while the hook runs, so wizard mode alone, without a request to open
      // an archive, records false.
      shownInWizard_ = context.Settings().WizardMode && context.Flags().openArchiveRequest;
      ++windowShown_;
      return 0;
    };
    hooks_.addTrayIcon = [this](const std::string& hint) { tray_.push_back("add " + hint); };
    hooks_.removeTrayIcon = [this] { tray_.push_back("remove"); };
  }

  StartHooks hooks_;
  std::ostringstream output_;
  int windowShown_ = 0;
  std::string shownArchive_;
  bool shownInWizard_ = false;
  std::vector<std::string> tray_;
};

TEST_F(StartSequenceTest, WithoutTheArchiverTheProgramEndsAfterItsMessage) {
  programFolder_ = temp_.path() / "empty program folder";
  fs::create_directories(programFolder_);
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  // The arguments name C:\x, so its absence below shows that the run ended before anything was
  // made there.
  EXPECT_EQ(RunMainProgram(Environment(), {"/b", "/c:thunderbird", "/p:C:\\x"}, hooks_),
            kExitJobFailed);
  ASSERT_EQ(prompts_->Asked().size(), 1u);
  const auto& box = std::get<platform::MessageRequest>(prompts_->Asked()[0]);
  EXPECT_EQ(box.icon, platform::MessageIcon::kError);
  EXPECT_NE(box.text.find("archiver"), std::string::npos) << box.text;
  EXPECT_EQ(windowShown_, 0);
  EXPECT_TRUE(tray_.empty());
  EXPECT_FALSE(fs::exists(prefix_.HostPath("C:\\x")));
}

TEST_F(StartSequenceTest, OpenShowsTheWizardOnTheArchiveAndCommandsShowTheTrayIcon) {
  EXPECT_EQ(RunMainProgram(Environment(), {"/O", "C:\\Backups\\a.cvb"}, hooks_), 0);
  EXPECT_EQ(windowShown_, 1);
  EXPECT_EQ(shownArchive_, "C:\\Backups\\a.cvb");
  EXPECT_TRUE(shownInWizard_);
  // Comparing the whole vector fixes the order and the number of calls: one add, then one remove.
  EXPECT_EQ(tray_, (std::vector<std::string>{"add Corvane automatic backup running...", "remove"}));

  EXPECT_EQ(RunMainProgram(Environment(), {}, hooks_), 0);
  EXPECT_EQ(windowShown_, 2);

  // Help goes to output_ and opens no window, so the count stays at 2.
  EXPECT_EQ(RunMainProgram(Environment(), {"--help"}, hooks_), 0);
  EXPECT_NE(output_.str().find("Usage: corvane"), std::string::npos);
  EXPECT_EQ(windowShown_, 2);
}

} // namespace
} // namespace corvane::shell
