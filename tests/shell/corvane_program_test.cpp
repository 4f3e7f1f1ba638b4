// The built program run as a user's command line runs it, against fixture environments:
// the commands' grammar with their exit statuses and messages, a backup restored into a
// fresh environment, a restore while the client runs, a backup and a restore while Wine
// runs, and a password asked on the terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "clients/client_codes.h"
#include "settings/settings_store.h"
#include "shell/backup_job.h"
#include "shell/command_line.h"
#include "shell/corvane_process.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "support/child_session.h"
#include "support/fake_wine_server.h"
#include "support/test_processes.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

std::string HiveText(const fs::path& prefixRoot) {
  std::ifstream in(prefixRoot / "user.reg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CorvaneProgramTest : public ProgramTest {
protected:
  CorvaneProgramTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  std::map<std::string, std::string> Environment(const fs::path& prefixRoot) const {
    return {{"WINEPREFIX", prefixRoot.string()},
            {"HOME", (temp_.path() / "home").string()},
            {"XDG_CONFIG_HOME", (temp_.path() / "config").string()},
            {"XDG_RUNTIME_DIR", (temp_.path() / "runtime").string()}};
  }

  CorvaneRun Run(const std::vector<std::string>& parameters) const {
    return RunCorvane(parameters, Environment(prefixRoot_));
  }

  static bool IsDatedThunderbirdArchive(const std::string& name) {
    const std::string stem = "ThunderbirdBackup ";
    if (!name.starts_with(stem) || !name.ends_with(".cvb")) return false;
    const std::string date = name.substr(stem.size(), name.size() - stem.size() - 4);
    return !date.empty() && date.find_first_not_of("0123456789-") == std::string::npos;
  }

  // Backs up Thunderbird with the program into a host folder and returns the archive.
  fs::path BackUpWithProgram(const fs::path& folder) {
    const CorvaneRun run = Run({"/b", "/c:thunderbird", "/p:" + folder.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const std::vector<std::string> archives = NamesIn(folder);
    if (archives.size() != 1) {
      ADD_FAILURE() << "archives: " << archives.size();
      return {};
    }
    return folder / archives.front();
  }
};

TEST_F(CorvaneProgramTest, CommandLineCasesGiveTheirArchivesStatusesAndMessages) {
  struct Case {
    std::vector<std::string> parameters;
    int exitStatus;
    // What standard error must hold; empty: nothing at all.
    std::string message;
    // A folder that must exist afterwards, with this many Thunderbird archives in it.
    std::string folder = {};
    int archives = 0;
  };
  const std::string hostFolder = (temp_.path() / "host" / "backups").string();
  const std::string missing = (temp_.path() / "missing.cvb").string();
  // An unplugged stick: drive F: still points at its mount point, which is not there.
  const fs::path unplugged = temp_.path() / "media" / "stick";
  fs::create_directory_symlink(unplugged, prefixRoot_ / "dosdevices" / "f:");
  const Case cases[] = {
      {{"/b", "/c:thunderbird", "/p:C:\\Backups\\New\\Folder"},
       0,
       "Backup successfully completed.",
       prefix_.HostPath("C:\\Backups\\New\\Folder").string(),
       1},
      {{"/B", "/C:Nothing,THUNDERBIRD", "/P:" + hostFolder},
       0,
       "Backup successfully completed.",
       hostFolder,
       1},
      // A list that names no client is a slip, said as one; the folder is still made.
      {{"/b", "/c:nothing", "/p:C:\\Empty\\Target"},
       1,
       "No e-mail client is named, so nothing was backed up. Name one or more of: oexpress,",
       prefix_.HostPath("C:\\Empty\\Target").string(),
       0},
      // A client with nothing to back up gives no archive that claims to hold its mail.
      {{"/b", "/c:thebat", "/p:C:\\Bat\\Target"},
       1,
       "TheBat: This e-mail client is not installed in this Windows environment",
       prefix_.HostPath("C:\\Bat\\Target").string(),
       0},
      {{"/b", "/c:thunderbird", "/p:F:\\Backups"}, 1, "The drive is not available!"},
      {{"/r", "/f:" + missing, "/p:F:\\Restored"}, 1, "The drive is not available!"},
      {{"/b", "/c:eudora"}, 2, "Invalid command!"},
      {{"/b", "/c:thunderbird", "/pC:\\NotMade"}, 2, "Invalid command!"},
      {{"/r", "/f:" + missing}, 2, "Invalid command!"},
      {{"/r", "/f:" + missing, "/pC:\\out"}, 1, ""},
      {{"/r", "/f:" + missing, "/p:C:\\out"}, 1, "The backup file does not exist!"},
      {{"/frobnicate"}, 2, "--help"},
      {{"/o", missing}, 1, "needs a display"},
      {{}, 1, "needs a display"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& parameter : c.parameters)
      label += parameter + " ";
    const CorvaneRun run = Run(c.parameters);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << label << "\n" << run.standardError;
    if (c.message.empty()) {
      EXPECT_EQ(run.standardError, "") << label;
    } else {
      EXPECT_NE(run.standardError.find(c.message), std::string::npos) << label << "\n"
                                                                      << run.standardError;
    }
    if (!c.folder.empty()) {
      EXPECT_TRUE(fs::is_directory(c.folder)) << label;
      const std::vector<std::string> archives = NamesIn(c.folder);
      EXPECT_EQ(static_cast<int>(archives.size()), c.archives) << label;
      for (const std::string& name : archives)
        EXPECT_TRUE(IsDatedThunderbirdArchive(name)) << name;
    }
  }
  EXPECT_FALSE(fs::exists(prefix_.HostPath("C:\\NotMade")));
  EXPECT_FALSE(fs::exists(unplugged.parent_path())) << "made below the unplugged drive";

  const CorvaneRun help = Run({"/?"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.standardOutput.find("/b /c:"), std::string::npos) << help.standardOutput;
}

TEST_F(CorvaneProgramTest, CommandLinePathsAreReadAsACommandLineProgramReadsThem) {
  ProgramContext& context = Context();
  const fs::path current = prefix_.HostPath("C:\\Work\\Today");
  fs::create_directories(current);
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"backups", "C:\\Work\\Today\\backups"},
      {"backups/x.cvb", "C:\\Work\\Today\\backups\\x.cvb"},
      {"backups\\x.cvb", "C:\\Work\\Today\\backups\\x.cvb"},
      {"./x.cvb", "C:\\Work\\Today\\x.cvb"},
      {"..\\..\\x.cvb", "C:\\x.cvb"},
      {"D:\\Backups", "D:\\Backups"},
      {"d:Backups", "d:\\Backups"},
      {"C:", "C:"},
      {"\\Backups", "C:\\Backups"},
      {"\\\\server\\share", "\\\\server\\share"},
      {current.string() + "/x.cvb", "C:\\Work\\Today\\x.cvb"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowsPathOf(context.Files(), c.given, current), c.expected) << c.given;
  // Without a current folder (it was deleted), a relative path stays as written, and the
  // job names it in its error.
  EXPECT_EQ(WindowsPathOf(context.Files(), "backups", fs::path()), "backups");
}

TEST_F(CorvaneProgramTest, RelativePathsAreTakenFromTheCurrentFolder) {
  const fs::path work = temp_.path() / "work";
  fs::create_directories(work);
  const CorvaneLaunch launch{kCorvanePath, work.string()};
  const CorvaneRun backup =
      RunCorvane(launch, {"/b", "/c:thunderbird", "/p:backups"}, Environment(prefixRoot_));
  EXPECT_EQ(backup.exitStatus, 0) << backup.standardError;
  const std::vector<std::string> archives = NamesIn(work / "backups");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(IsDatedThunderbirdArchive(archives.front())) << archives.front();

  const CorvaneRun restore = RunCorvane(
      launch, {"/r", "/f:backups\\" + archives.front(), "/p:restored"}, Environment(prefixRoot_));
  EXPECT_EQ(restore.exitStatus, 0) << restore.standardError;
  EXPECT_NE(restore.standardError.find("Restore successfully completed."), std::string::npos)
      << restore.standardError;
}

TEST_F(CorvaneProgramTest, WithoutLanguageFilesAFailureStillSaysWhy) {
  // A program folder of the program and its libraries only, as an unpacked build would be.
  const fs::path folder = temp_.path() / "bare";
  fs::create_directories(folder);
  for (const char* file : {"corvane", "wendle", "libcorvane-platform.so", "libcvbzip.so"})
    fs::copy_file(kProgramFolder / file, folder / file);
  const CorvaneLaunch launch{(folder / "corvane").string(), {}};
  const fs::path unplugged = temp_.path() / "media" / "stick";
  fs::create_directory_symlink(unplugged, prefixRoot_ / "dosdevices" / "f:");
  const std::string missing = (temp_.path() / "missing.cvb").string();
  const struct {
    std::vector<std::string> parameters;
    std::string reason;
  } cases[] = {
      {{"/r", "/f:" + missing, "/p:C:\\out"},
       "There was an error: The backup file does not exist!"},
      {{"/b", "/c:thunderbird", "/p:F:\\Backups"}, "The drive is not available!"},
  };
  for (const auto& c : cases) {
    const CorvaneRun run = RunCorvane(launch, c.parameters, Environment(prefixRoot_));
    EXPECT_EQ(run.exitStatus, 1) << c.parameters.front();
    EXPECT_NE(run.standardError.find(c.reason), std::string::npos) << run.standardError;
    EXPECT_EQ(run.standardError.find("ERROR"), std::string::npos) << run.standardError;
  }
  // The built-in English was written out as the folder's language file on the first start.
  EXPECT_TRUE(fs::exists(folder / "English.lng"));
}

TEST_F(CorvaneProgramTest, AWindowNoScreenShowsIsNeverWaitedOn) {
  // As a service or a test harness runs the program: a toolkit platform that draws into
  // memory. A command whose error would be shown in a box must end on its own instead of
  // waiting on a box nobody sees. (The uninstall asks the same way, but it deletes the
  // agent beside the program and ends every running agent, so an invalid command stands
  // in for it here.)
  for (const char* platform : {"offscreen", "minimal"}) {
    std::map<std::string, std::string> environment = Environment(prefixRoot_);
    environment["QT_QPA_PLATFORM"] = platform;
    const CorvaneRun invalid = RunCorvane({"/b", "/c:eudora"}, environment, CorvaneTerminal::kNone,
                                          std::chrono::seconds(20));
    EXPECT_EQ(invalid.exitStatus, 2) << platform << "\n" << invalid.standardError;
    EXPECT_NE(invalid.standardError.find("Invalid command!"), std::string::npos)
        << platform << "\n"
        << invalid.standardError;

    const CorvaneRun window =
        RunCorvane({}, environment, CorvaneTerminal::kNone, std::chrono::seconds(20));
    EXPECT_EQ(window.exitStatus, 1) << platform << "\n" << window.standardError;
    EXPECT_NE(window.standardError.find("needs a display"), std::string::npos)
        << platform << "\n"
        << window.standardError;
  }
  EXPECT_TRUE(fs::exists(kProgramFolder / "wendle"));
}

TEST_F(CorvaneProgramTest, CancelAtAVolumeRequestSaysTheRestoreWasAborted) {
  // Floppy-sized volumes, and data that does not compress, so the archive needs three.
  const platform::RegistryKey corvane =
      registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  ASSERT_TRUE(corvane.SetDword("MultipleVolumes", 1).ok());
  ASSERT_TRUE(corvane.SetDword("Volumes", 0).ok());
  {
    std::ofstream noise(prefix_.HostPath(ThunderbirdFolder()) / "noise.bin", std::ios::binary);
    uint32_t state = 12345;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) {
      state = state * 1664525u + 1013904223u;
      noise.put(static_cast<char>(state >> 24));
    }
  }
  const fs::path folder = temp_.path() / "volumes";
  const CorvaneRun backup = Run({"/b", "/c:thunderbird", "/p:" + folder.string()});
  ASSERT_EQ(backup.exitStatus, 0) << backup.standardError;
  std::vector<std::string> names = NamesIn(folder);
  ASSERT_GE(names.size(), 3u);
  fs::remove(folder / names.back());

  // Nobody is there to put the volume back: the request takes its cancel answer.
  const CorvaneRun restore = Run(
      {"/r", "/f:" + (folder / names.front()).string(), "/p:" + (temp_.path() / "out").string()});
  EXPECT_EQ(restore.exitStatus, 1);
  EXPECT_NE(restore.standardError.find("Restore aborted"), std::string::npos)
      << restore.standardError;
  EXPECT_EQ(restore.standardError.find("cannot read"), std::string::npos) << restore.standardError;
}

TEST_F(CorvaneProgramTest, BackupRestoresIntoAFreshEnvironment) {
  const fs::path archive = BackUpWithProgram(temp_.path() / "backups");
  ASSERT_FALSE(archive.empty());
  const fs::path fresh = temp_.path() / "fresh";
  const CorvaneRun run =
      RunCorvane({"/r", "/f:" + archive.string(), "/p:" + (temp_.path() / "out").string()},
                 Environment(fresh));
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  const fs::path restored = fresh / "drive_c" / "users" / platform::Prefix(fresh).UserName() /
                            "AppData" / "Roaming" / "Thunderbird";
  EXPECT_EQ(FilesBelow(restored), testing::ThunderbirdFiles());
  EXPECT_TRUE(FilesBelow(temp_.path() / "out").empty());
}

TEST_F(CorvaneProgramTest, RestoreWhileTheClientRunsGoesIntoTheFolder) {
  const fs::path archive = BackUpWithProgram(temp_.path() / "backups");
  ASSERT_FALSE(archive.empty());
  const fs::path fresh = temp_.path() / "fresh";
  MakeEnvironment(fresh, temp_.path() / "server");
  // Without a display every process stands for a window; nobody answers the question, so
  // the client stays open and the archive goes into the folder.
  const testing::ChildProcess client(
      "/bin/sleep", {"C:\\Program Files\\Mozilla Thunderbird\\thunderbird.exe", "300"});
  const fs::path out = temp_.path() / "out";
  const CorvaneRun run =
      RunCorvane({"/r", "/f:" + archive.string(), "/p:" + out.string()}, Environment(fresh));
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(FilesBelow(out), testing::ThunderbirdFiles());
  EXPECT_FALSE(fs::exists(fresh / "drive_c" / "users" / platform::Prefix(fresh).UserName() /
                          "AppData" / "Roaming" / "Thunderbird"));
}

TEST_F(CorvaneProgramTest, WineRunningWithATemporaryFolderOfItsOwnIsWaitedForAndSaid) {
  const fs::path archive = BackUpWithProgram(temp_.path() / "backups");
  ASSERT_FALSE(archive.empty());
  const fs::path fresh = temp_.path() / "fresh";
  MakeEnvironment(fresh, temp_.path() / "server");
  const std::string freshHive = HiveText(fresh);
  ASSERT_FALSE(freshHive.empty());
  // Wine started with a temporary folder that the program is never told of; its servers
  // outlive the short wait.
  const testing::FakeWineServer::Elsewhere wineTemp{temp_.path() / "wine-own-tmp"};
  const testing::FakeWineServer wine(prefixRoot_, wineTemp);
  const testing::FakeWineServer freshWine(fresh, wineTemp);
  auto environment = Environment(prefixRoot_);
  environment["CORVANE_WINE_WAIT_MS"] = "200";

  // The backup is made, and says that it may lack the latest registry changes.
  const fs::path whileWine = temp_.path() / "while-wine";
  const CorvaneRun backup =
      RunCorvane({"/b", "/c:thunderbird", "/p:" + whileWine.string()}, environment);
  EXPECT_EQ(backup.exitStatus, 0) << backup.standardError;
  EXPECT_EQ(NamesIn(whileWine).size(), 1u);
  EXPECT_NE(backup.standardError.find("waiting up to 1 s"), std::string::npos)
      << backup.standardError;
  EXPECT_NE(backup.standardError.find("changes made in the last half minute may be missing"),
            std::string::npos)
      << backup.standardError;

  // The restore writes nothing, and fails with the reason.
  environment["WINEPREFIX"] = fresh.string();
  const fs::path out = temp_.path() / "out";
  const CorvaneRun restore =
      RunCorvane({"/r", "/f:" + archive.string(), "/p:" + out.string()}, environment);
  EXPECT_EQ(restore.exitStatus, 1) << restore.standardError;
  EXPECT_NE(restore.standardError.find("waiting up to 1 s"), std::string::npos)
      << restore.standardError;
  EXPECT_NE(restore.standardError.find("Wine is running for this Windows environment"),
            std::string::npos)
      << restore.standardError;
  EXPECT_EQ(HiveText(fresh), freshHive);
  EXPECT_FALSE(fs::exists(fresh / "drive_c" / "users" / platform::Prefix(fresh).UserName() /
                          "AppData" / "Roaming" / "Thunderbird"));
}

TEST_F(CorvaneProgramTest, CommandLineBackupUsesTheStoredPasswordWhenTheOptionIsOn) {
  for (const bool protect : {true, false}) {
    SCOPED_TRACE(protect ? "option on" : "option off");
    // Stored as the options dialog stores it, under the key file the program itself uses.
    settings::SettingsStore store(
        registry_, platform::SecretProtection(temp_.path() / "config" / "corvane" / "secret.key"),
        settings::SettingsStore::DocumentsFolder(registry_));
    settings::Settings settings;
    (void)store.Load(settings);
    settings.BackupUsePsw = protect;
    settings.StoredPassword = "stored";
    ASSERT_TRUE(store.SaveOptions(settings, settings.BackupMode).ok());

    const fs::path folder = temp_.path() / (protect ? "protected" : "open");
    const fs::path archive = BackUpWithProgram(folder);
    ASSERT_FALSE(archive.empty());

    // Reading it back asks for the password exactly when the archive is protected.
    context_.reset();
    ProgramContext& context = Context();
    if (protect) prompts_->AnswerPassword("stored");
    const std::size_t askedBefore = prompts_->Asked().size();
    const ArchiveForRestore contents = ReadArchiveForRestore(context, archive.string());
    EXPECT_EQ(contents.clientCode, clients::kThunderbird);
    const auto& questions = prompts_->Asked();
    const auto asked =
        std::count_if(questions.begin() + askedBefore, questions.end(), [](const auto& question) {
          return std::holds_alternative<platform::PasswordRequest>(question);
        });
    EXPECT_EQ(asked, protect ? 1 : 0);
  }
}

TEST_F(CorvaneProgramTest, PasswordIsAskedOnTheTerminalOnce) {
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Backups");
  context.Session().SetBackupPassword("secret");
  archive::BackupSelection selection;
  selection.ArchivePath = "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb";
  selection.ClientCode = 11;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}};
  ASSERT_EQ(RunBackupJob(context, selection, std::nullopt).state, OutcomeState::kSucceeded);

  const fs::path out = temp_.path() / "out";
  const std::vector<std::string> parameters = {"/r", "/f:" + selection.ArchivePath,
                                               "/p:" + out.string()};
  const std::map<std::string, std::string> environment = Environment(prefixRoot_);
  testing::ChildSession session(testing::ChildSession::Terminal::kPseudoTerminal, [&] {
    const CorvaneRun run = RunCorvane(parameters, environment, CorvaneTerminal::kInherited,
                                      std::chrono::seconds(120));
    return std::to_string(run.exitStatus) + "\n" + run.standardError;
  });
  // A loaded machine running the sanitizer build takes well beyond the usual patience
  // to derive the key and restore; the test is about what is asked, not how fast.
  constexpr std::chrono::seconds kPatience{120};
  ASSERT_TRUE(session.WaitForOutput("Backup password:", kPatience)) << session.Output();
  session.Type("secret\r");
  const std::optional<std::string> result = session.Result(kPatience);
  ASSERT_TRUE(result.has_value()) << session.Output();
  EXPECT_TRUE(result->starts_with("0\n")) << *result;
  const std::string shown = session.Output();
  EXPECT_EQ(shown.find("Backup password:"), shown.rfind("Backup password:")) << shown;
  EXPECT_EQ(FilesBelow(prefix_.HostPath(ThunderbirdFolder())), testing::ThunderbirdFiles());
}

} // namespace
} // namespace corvane::shell
