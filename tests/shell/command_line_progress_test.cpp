// The progress line of "/b" and "/r": drawn only when standard error is a terminal, taken
// away before the outcome, and never in a file or pipe, where the lines stay as they were.

#include <gtest/gtest.h>

#include "clients/client_codes.h"
#include "platform/text.h"
#include "shell/backup_job.h"
#include "shell/corvane_process.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "support/child_session.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

// The carriage return goes back to the first column and the escape sequence erases from there to
// the end of the line. Both are needed: the return alone would leave the old text standing.
constexpr std::string_view kClear = "\r\x1b[K";

// Either character is enough, as plain lines contain neither of them.
bool HasTerminalControls(std::string_view text) {
  return text.find('\r') != std::string_view::npos || text.find('\x1b') != std::string_view::npos;
}

class CommandLineProgressTest : public ProgramTest {
protected:
  CommandLineProgressTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  // Given no value, the environment keeps the source of columns it came with. The source has to be
  // set before the environment is moved into the context. The reference returned is good until
  // context_ is replaced or the fixture ends.
  ProgramContext& ContextWithColumns(std::optional<int> columns) {
    ProgramEnvironment environment = Environment();
    if (columns) environment.diagnosticsColumns = [columns] { return columns; };
    context_ = std::make_unique<ProgramContext>(std::move(environment));
    EXPECT_TRUE(context_->Create()) << diagnostics_.str();
    return *context_;
  }

  // Backs up Thunderbird and restores the archive into a folder, as "/b" and "/r" do.
  void BackUpAndRestore(ProgramContext& context) {
    // A failed assertion leaves just this helper, not the test that called it, so the checks after
    // the call still run and print what was shown.
    prefix_.MakeFolder("C:\\Out");
    prefix_.MakeFolder("C:\\Restored");
    ASSERT_TRUE(BackupClientsFromCommandLine(context, {clients::kThunderbird}, "C:\\Out\\"))
        << diagnostics_.str();
    const std::vector<std::string> archives = NamesIn(prefix_.HostPath("C:\\Out"));
    // The restore takes the first name in the list, so there must be exactly one archive.
    ASSERT_EQ(archives.size(), 1u);
    ASSERT_TRUE(RestoreFromCommandLine(context, "C:\\Out\\" + archives.front(), "C:\\Restored\\"))
        << diagnostics_.str();
  }
};

// One context runs both jobs into the same stream, so the checks work by position: each outcome is
// found first and the text before it is examined.
TEST_F(CommandLineProgressTest, OnATerminalEachJobDrawsItsLineAndClearsItBeforeTheOutcome) {
  ProgramContext& context = ContextWithColumns(60);
  BackUpAndRestore(context);
  const std::string shown = diagnostics_.str();
  for (const std::string_view outcome :
       {"Backup successfully completed.", "Restore successfully completed."}) {
    const std::size_t at = shown.find(outcome);
    ASSERT_NE(at, std::string::npos) << shown;
    // The line was up and is taken away right before the outcome.
    EXPECT_EQ(shown.substr(at - kClear.size(), kClear.size()), kClear) << outcome;
    // The search goes backwards from the outcome. It finds a line drawn earlier, which begins with
    // a carriage return because it is redrawn in place.
    EXPECT_NE(shown.rfind("\rThunderbird | ", at), std::string::npos) << outcome;
  }
  // Every line drawn fits the 60 columns, and the outcome lines are whole.
  for (std::size_t at = shown.find("\rThunderbird"); at != std::string::npos;
       at = shown.find("\rThunderbird", at + 1)) {
    // A drawn line runs from its carriage return to the next erase sequence. With the return at
    // 100 and the sequence at 140, the 39 bytes between them are the text.
    const std::size_t end = shown.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos);
    // The text is decoded first, because a character outside ASCII takes several bytes but is
    // counted once. The limit is 59 and not 60, which keeps the last column free so that the
    // terminal does not wrap.
    EXPECT_LE(platform::DecodeUtf8(shown.substr(at + 1, end - at - 1)).size(), 59u);
  }
}

TEST_F(CommandLineProgressTest, WithoutATerminalTheLinesStayAsTheyWere) {
  ProgramContext& context = ContextWithColumns(std::nullopt);
  BackUpAndRestore(context);
  EXPECT_FALSE(HasTerminalControls(diagnostics_.str())) << diagnostics_.str();
}

// These tests start the program itself in a session of its own, where the tests above call its
// functions in this process.
class ProgramProgressTest : public CommandLineProgressTest {
protected:
  // Home, configuration and runtime folders all lie under the test's temporary folder, so the
  // program does not pick up or change those of the user running the test.
  std::map<std::string, std::string> ProgramEnvironmentVariables() const {
    return {{"WINEPREFIX", prefixRoot_.string()},
            {"HOME", (temp_.path() / "home").string()},
            {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
            {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()}};
  }

  // Runs the program inside a terminal session; what the terminal showed comes back in
  // `shown`.
  CorvaneRun RunInTerminal(const std::vector<std::string>& parameters, CorvaneTerminal terminal,
                           std::string& shown) {
    // Returned with its default values when the program does not end in time; the failure has been
    // recorded by then.
    CorvaneRun run;
    const std::map<std::string, std::string> environment = ProgramEnvironmentVariables();
    // The session hands back a single string, so the exit status goes on its first line and
    // standard error after it. What is drawn on the terminal comes separately, through Output().
    testing::ChildSession session(testing::ChildSession::Terminal::kPseudoTerminal, [&] {
      const CorvaneRun inner = RunCorvane(parameters, environment, terminal);
      return std::to_string(inner.exitStatus) + "\n" + inner.standardError;
    });
    // The result is awaited first, so that the output is taken after the program has ended or the
    // 60 seconds are over.
    const std::optional<std::string> result = session.Result(std::chrono::seconds(60));
    shown = session.Output();
    if (!result) {
      ADD_FAILURE() << "the program did not end: " << shown;
      return run;
    }
    // The conversion stops at the line break: "0\nDone" gives status 0 and leaves "Done" as
    // standard error.
    run.exitStatus = std::stoi(*result);
    run.standardError = result->substr(result->find('\n') + 1);
    return run;
  }
};

// The session has a terminal, but standard error does not go to it. The choice must therefore
// depend on standard error itself and not on whether a terminal is there at all.
TEST_F(ProgramProgressTest, StandardErrorInAFileGetsThePlainLinesEvenFromATerminal) {
  const fs::path backups = temp_.path() / "backups";
  std::string shown;
  const CorvaneRun backup = RunInTerminal({"/b", "/c:thunderbird", "/p:" + backups.string()},
                                          CorvaneTerminal::kInherited, shown);
  EXPECT_EQ(backup.exitStatus, 0) << backup.standardError;
  EXPECT_FALSE(HasTerminalControls(backup.standardError)) << backup.standardError;
  // The leading line break shows that the outcome starts a line of its own and that something was
  // written before it.
  EXPECT_NE(backup.standardError.find("\nBackup successfully completed. "), std::string::npos)
      << backup.standardError;
  // The line must not turn up on the terminal either, when it is kept out of the file.
  EXPECT_EQ(shown.find("Thunderbird |"), std::string::npos) << shown;

  const std::vector<std::string> archives = NamesIn(backups);
  ASSERT_EQ(archives.size(), 1u);
  const CorvaneRun restore =
      RunInTerminal({"/r", "/f:" + (backups / archives.front()).string(), "/p:" + backups.string()},
                    CorvaneTerminal::kInherited, shown);
  EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
  EXPECT_FALSE(HasTerminalControls(restore.standardError)) << restore.standardError;
  EXPECT_NE(restore.standardError.find("Restore successfully completed. "), std::string::npos)
      << restore.standardError;
}

// Here standard error goes to the terminal, so the outcome is looked for in what the terminal
// showed and not in the captured text.
TEST_F(ProgramProgressTest, StandardErrorOnTheTerminalShowsTheLineAndThenACleanOutcome) {
  const fs::path backups = temp_.path() / "backups";
  std::string shown;
  const CorvaneRun backup =
      RunInTerminal({"backup", "--clients=thunderbird", "--to=" + backups.string()},
                    CorvaneTerminal::kErrorOnTerminal, shown);
  EXPECT_EQ(backup.exitStatus, 0) << shown;
  const std::size_t outcome = shown.find("Backup successfully completed.");
  ASSERT_NE(outcome, std::string::npos) << shown;
  // The erase sequence must touch the outcome, or remains of the progress line would stand before
  // it.
  EXPECT_EQ(shown.substr(outcome - kClear.size(), kClear.size()), kClear) << shown;
  EXPECT_NE(shown.rfind("\rThunderbird | ", outcome), std::string::npos) << shown;
}

} // namespace
} // namespace corvane::shell
