#include "shell/job_outcome.h"

#include <gtest/gtest.h>

#include "shell/language_files.h"
#include "shell/shell_messages.h"

namespace corvane::shell {
namespace {

// A job that handed back no outcome is a failure that says so, worded as the job's own
// failures are; one that did keeps its own, whatever it was.
TEST(JobOutcomeTest, AnAbsentOutcomeIsAFailureThatSaysSo) {
  LanguageFiles languages(CORVANE_LANG_FOLDER);
  languages.ChangeLanguage("English");
  const std::string reason = languages.Text(kMessageJobNoOutcome);
  ASSERT_NE(reason, "ERROR");
  for (const JobKind kind : {JobKind::kBackup, JobKind::kRestore}) {
    const JobOutcome absent = ReportedOutcome(std::nullopt, kind, languages);
    EXPECT_EQ(absent.state, OutcomeState::kFailed);
    EXPECT_TRUE(absent.IsError());
    EXPECT_EQ(absent.errorText, reason);
    const char* failedKey = kind == JobKind::kBackup ? "Message20" : "Message30";
    EXPECT_EQ(absent.statusLine, languages.Text(failedKey) + reason);
  }
  JobOutcome aborted;
  aborted.state = OutcomeState::kAborted;
  aborted.statusLine = "stopped";
  const JobOutcome kept = ReportedOutcome(aborted, JobKind::kRestore, languages);
  EXPECT_EQ(kept.state, OutcomeState::kAborted);
  EXPECT_EQ(kept.statusLine, "stopped");
}

} // namespace
} // namespace corvane::shell
