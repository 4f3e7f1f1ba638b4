// The long options of the built program against the Windows-style commands they stand
// for: each form and its twin run the same job, with the same outcome and exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/command_help.h"
#include "shell/corvane_process.h"
#include "shell/program_fixture.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

class LongOptionsProgramTest : public ProgramTest {
protected:
  LongOptionsProgramTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  std::map<std::string, std::string> Environment() const {
    return {{"WINEPREFIX", prefixRoot_.string()},
            {"HOME", (temp_.path() / "home").string()},
            {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
            {"XDG_DATA_HOME", (temp_.path() / "data").string()},
            {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()}};
  }

  // The parameters with "{out}" replaced by the run's own target folder and "{archive}" by
  // an archive made beforehand.
  static std::vector<std::string> Filled(std::vector<std::string> parameters,
                                         const std::string& out, const std::string& archive) {
    for (std::string& parameter : parameters) {
      for (const auto& [mark, value] : {std::pair{"{out}", out}, std::pair{"{archive}", archive}}) {
        if (const std::size_t at = parameter.find(mark); at != std::string::npos)
          parameter.replace(at, std::string(mark).size(), value);
      }
    }
    return parameters;
  }
};

TEST_F(LongOptionsProgramTest, EachLongFormRunsTheJobOfItsWindowsTwin) {
  const fs::path backups = temp_.path() / "backups";
  const CorvaneRun made =
      RunCorvane({"/b", "/c:thunderbird", "/p:" + backups.string()}, Environment());
  ASSERT_EQ(made.exitStatus, 0) << made.standardError;
  ASSERT_EQ(NamesIn(backups).size(), 1u);
  const std::string archive = (backups / NamesIn(backups).front()).string();
  const std::string missing = (temp_.path() / "missing.cvb").string();
  // An unplugged stick: drive F: still points at its mount point, which is not there.
  fs::create_directory_symlink(temp_.path() / "media" / "stick", prefixRoot_ / "dosdevices" / "f:");

  struct Twin {
    std::vector<std::string> windows;
    std::vector<std::string> linux;
    int exitStatus;
    // What standard error holds after either form; empty: nothing at all.
    std::string message;
    // Archives in the run's target folder afterwards; -1: the folder is not made.
    int archives;
  };
  const Twin twins[] = {
      {{"/b", "/c:thunderbird", "/p:{out}"},
       {"backup", "--clients", "thunderbird", "--to", "{out}"},
       0,
       "Backup successfully completed.",
       1},
      {{"/b", "/c:Nothing,THUNDERBIRD", "/p:{out}"},
       {"backup", "--to={out}", "--clients=Nothing,THUNDERBIRD"},
       0,
       "Backup successfully completed.",
       1},
      {{"/b", "/c:nothing", "/p:{out}"},
       {"backup", "--clients", "nothing", "--to", "{out}"},
       1,
       "No e-mail client is named, so nothing was backed up.",
       0},
      {{"/b", "/c:thunderbird", "/p:F:\\Backups"},
       {"backup", "--clients", "thunderbird", "--to", "F:\\Backups"},
       1,
       "The drive is not available!",
       -1},
      {{"/b", "/c:thunderbird"}, {"backup", "--clients", "thunderbird"}, 2, "Invalid command!", -1},
      {{"/r", "/f:{archive}", "/p:{out}"},
       {"restore", "--from", "{archive}", "--to", "{out}"},
       0,
       "Restore successfully completed.",
       0},
      {{"/r", "/f:" + missing, "/p:{out}"},
       {"restore", "--from=" + missing, "--to={out}"},
       1,
       "The backup file does not exist!",
       0},
      {{"/r", "/f:{archive}"}, {"restore", "--from", "{archive}"}, 2, "Invalid command!", -1},
      {{"/t", "/f:{archive}"}, {"verify", "{archive}"}, 0, "The backup file is whole", -1},
      {{"/t", "/f:" + missing}, {"verify", missing}, 1, "The backup file does not exist!", -1},
      {{"/t"}, {"verify"}, 2, "Invalid command!", -1},
  };
  int run = 0;
  for (const Twin& twin : twins) {
    CorvaneRun outcomes[2];
    int archives[2];
    for (int form = 0; form < 2; ++form) {
      const fs::path out = temp_.path() / ("out-" + std::to_string(run++));
      const std::vector<std::string> parameters =
          Filled(form == 0 ? twin.windows : twin.linux, out.string(), archive);
      outcomes[form] = RunCorvane(parameters, Environment());
      archives[form] = fs::exists(out) ? static_cast<int>(NamesIn(out).size()) : -1;
      const std::string label = parameters.front() + " " + parameters.back();
      EXPECT_EQ(outcomes[form].exitStatus, twin.exitStatus) << label << "\n"
                                                            << outcomes[form].standardError;
      EXPECT_EQ(archives[form], twin.archives) << label;
      if (twin.message.empty()) {
        EXPECT_EQ(outcomes[form].standardError, "") << label;
      } else {
        EXPECT_NE(outcomes[form].standardError.find(twin.message), std::string::npos)
            << label << "\n"
            << outcomes[form].standardError;
      }
    }
    EXPECT_EQ(outcomes[0].exitStatus, outcomes[1].exitStatus) << twin.linux.front();
    EXPECT_EQ(archives[0], archives[1]) << twin.linux.front();
  }
}

TEST_F(LongOptionsProgramTest, AMalformedLongFormSaysWhatIsWrongAndRunsNothing) {
  const fs::path out = temp_.path() / "out";
  const struct {
    std::vector<std::string> parameters;
    std::string problem;
  } cases[] = {
      {{"backup", "--clients", "thunderbird", "--to"}, "needs a value after it: --to"},
      {{"backup", "--clients", "thunderbird", "--into", out.string()},
       "has no such option: --into"},
      {{"backup", "--to", out.string(), "--to", out.string(), "--clients", "thunderbird"},
       "is given more than once: --to"},
      {{"backup", "--to", out.string()}, "needs the option: --clients"},
      {{"backup", "thunderbird", out.string()}, "it does not take: thunderbird"},
      {{"backup", "--clients", "thunderbird", "--to="}, "not an empty text: --to"},
      {{"restore", "--from=", "--to", out.string()}, "not an empty text: --from"},
      {{"verify", "a.cvb", "b.cvb"}, "it does not take: b.cvb"},
      {{"verify", "--from", "a.cvb"}, "has no such option: --from"},
  };
  for (const auto& c : cases) {
    const CorvaneRun run = RunCorvane(c.parameters, Environment());
    EXPECT_EQ(run.exitStatus, 2) << c.problem << "\n" << run.standardError;
    EXPECT_NE(run.standardError.find(c.problem), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("Invalid command!"), std::string::npos) << run.standardError;
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(LongOptionsProgramTest, VersionAndHelpNeedNoEnvironment) {
  // Not even a Windows environment is made for them.
  const fs::path none = temp_.path() / "no-prefix";
  std::map<std::string, std::string> environment = Environment();
  environment["WINEPREFIX"] = none.string();
  const CorvaneRun version = RunCorvane({"--version"}, environment);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "corvane " + std::string(ProgramVersion()) + "\n");
  const CorvaneRun help = RunCorvane({"--help"}, environment);
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* form : {"/b /c:", "backup --clients", "restore --from", "--version"})
    EXPECT_NE(help.standardOutput.find(form), std::string::npos) << form;
  EXPECT_FALSE(fs::exists(none));
}

} // namespace
} // namespace corvane::shell
