// Outlook Express and Windows Mail share one client code, and the Windows version of the
// environment, not the archive, decides which of them a restore works on. An archive of
// the one restored where the other lives would restore nothing: the job refuses it with
// a reason instead of reporting success, and the restore into a folder still works.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "clients/client_codes.h"
#include "shell/backup_job.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "support/outlook_express_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

constexpr char kXp[] = "5.1";
constexpr char kWindows7[] = "6.1";

class RestoredNothingTest : public ProgramTest {
protected:
  RestoredNothingTest() : user_(platform::Prefix(prefixRoot_).UserName()) {
    testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser,
                       testing::OutlookExpressUserKeys(user_));
    testing::ApplyKeys(registry_, platform::RootKey::kLocalMachine,
                       testing::OutlookExpressMachineKeys());
    prefix_.MakeFolder("C:\\Out");
  }

  // Sets the version the environment's registry states, as Wine's configuration does,
  // and starts the program afresh on it.
  void PlayWindows(const char* version) {
    context_.reset();
    testing::ApplyKeys(registry_, platform::RootKey::kLocalMachine,
                       {{"Software\\Microsoft\\Windows NT\\CurrentVersion",
                         {{"CurrentVersion", platform::RegistryValue::String(version)}}}});
  }

  // Backs the client up on `version`; the archive's path.
  std::string BackUpOn(const char* version) {
    testing::WriteOutlookExpress(prefix_, user_);
    PlayWindows(version);
    EXPECT_TRUE(BackupClientsFromCommandLine(Context(), {clients::kOutlookExpress}, "C:\\Out\\"));
    const std::vector<std::string> archives = NamesIn(prefix_.HostPath("C:\\Out"));
    EXPECT_EQ(archives.size(), 1u);
    const std::string archive = "C:\\Out\\" + archives.front();
    // The environment loses the client's data, so that a restore shows what it brings.
    fs::remove_all(prefix_.HostPath("C:\\users\\" + user_));
    prefix_.MakeFolder(AppData());
    return archive;
  }

  // The user's files, without the program's own work folder in the temporary folder,
  // where reading an archive puts its manifest.
  std::map<std::string, std::string> UserFiles() const {
    std::map<std::string, std::string> files = FilesBelow(prefix_.HostPath("C:\\users\\" + user_));
    std::erase_if(files,
                  [](const auto& file) { return file.first.starts_with("AppData/Local/Temp/"); });
    return files;
  }

  std::string Hives() const {
    std::string bytes;
    for (const char* hive : {"user.reg", "system.reg"}) {
      std::ifstream in(prefixRoot_ / hive, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      bytes += text.str();
    }
    return bytes;
  }

  std::string user_;
};

TEST_F(RestoredNothingTest, AnArchiveOfTheOtherVariantIsRefusedAndGoesIntoAFolder) {
  const struct {
    const char* madeOn;
    const char* restoredOn;
    const char* madeBy;
    const char* restoredBy;
    // What the restore into a folder cannot bring back and names; empty when it succeeds.
    const char* notRestored;
  } kCases[] = {
      // Windows Mail's item list has no place for the four items it never backs up.
      {kXp, kWindows7, "Outlook Express", "Windows Mail",
       R"(OutlookExpress: "Signatures", "Message Rules", "Address Book", "Stationery")"},
      {kWindows7, kXp, "Windows Mail", "Outlook Express", ""},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.madeBy);
    const std::string archive = BackUpOn(testCase.madeOn);
    PlayWindows(testCase.restoredOn);
    ProgramContext& context = Context();
    const std::map<std::string, std::string> files = UserFiles();
    const std::string hives = Hives();
    diagnostics_.str("");

    EXPECT_FALSE(RestoreFromCommandLine(context, archive, "C:\\Folder\\"));
    const std::string said = diagnostics_.str();
    EXPECT_NE(said.find(std::string("made with ") + testCase.madeBy), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(testCase.restoredBy) + " takes its place"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("successfully"), std::string::npos) << said;
    EXPECT_NE(said.find("corvane /o \"" + archive + "\""), std::string::npos) << said;
    // Nothing was written: no file of the user's and no key.
    EXPECT_EQ(UserFiles(), files);
    EXPECT_EQ(Hives(), hives);

    // The window's job says the same, and the restore into a folder brings the archive.
    const ArchiveForRestore contents = ReadArchiveForRestore(context, archive);
    archive::BackupSelection selection = RestoreSelectionOf(contents, archive);
    const JobOutcome refused =
        RunRestoreJob(context, selection, RestoreTarget::kClient, contents.itemsNotPlaced);
    EXPECT_EQ(refused.state, OutcomeState::kFailed);
    EXPECT_TRUE(refused.restoreIntoFolderInstead);
    EXPECT_NE(refused.statusLine.find(testCase.restoredBy), std::string::npos);

    selection.TargetFolder = "C:\\Folder\\";
    prefix_.MakeFolder("C:\\Folder");
    const JobOutcome extracted =
        RunRestoreJob(context, selection, RestoreTarget::kFolder, contents.itemsNotPlaced);
    if (*testCase.notRestored == '\0') {
      EXPECT_EQ(extracted.state, OutcomeState::kSucceeded) << extracted.statusLine;
    } else {
      EXPECT_EQ(extracted.state, OutcomeState::kFailed);
      EXPECT_NE(extracted.errorText.find(context.Text("MessageArchiveItemNotRestored") + " " +
                                         testCase.notRestored),
                std::string::npos)
          << extracted.errorText;
    }
    EXPECT_FALSE(FilesBelow(prefix_.HostPath("C:\\Folder")).empty());

    fs::remove_all(prefix_.HostPath("C:\\Out"));
    fs::remove_all(prefix_.HostPath("C:\\Folder"));
    prefix_.MakeFolder("C:\\Out");
  }
}

TEST_F(RestoredNothingTest, TheSameVariantAndAnArchiveWithoutDataRestoreAsBefore) {
  // Made and restored on the same version: restored.
  const std::string archive = BackUpOn(kWindows7);
  PlayWindows(kWindows7);
  EXPECT_TRUE(RestoreFromCommandLine(Context(), archive, "C:\\Folder\\")) << diagnostics_.str();
  EXPECT_EQ(FilesBelow(prefix_.HostPath(testing::WindowsMailFolder(user_))),
            testing::WindowsMailFiles());

  // An Outlook Express archive that holds nothing but its manifests loses nothing where
  // Windows Mail restores it: no error.
  PlayWindows(kXp);
  ProgramContext& context = Context();
  archive::BackupSelection empty;
  empty.ArchivePath = "C:\\Out\\Empty.cvb";
  empty.ClientCode = clients::kOutlookExpress;
  empty.Items = {{false, "Accounts Settings"}, {false, "Mail Folders"}};
  ASSERT_EQ(RunBackupJob(context, empty, std::nullopt).state, OutcomeState::kSucceeded);
  PlayWindows(kWindows7);
  const ArchiveForRestore contents = ReadArchiveForRestore(Context(), empty.ArchivePath);
  const JobOutcome outcome =
      RunRestoreJob(Context(), RestoreSelectionOf(contents, empty.ArchivePath),
                    RestoreTarget::kClient, contents.itemsNotPlaced);
  EXPECT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;
}

} // namespace
} // namespace corvane::shell
