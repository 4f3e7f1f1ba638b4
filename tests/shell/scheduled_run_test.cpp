#include "shell/scheduled_run.h"

#include <gtest/gtest.h>

#include "clients/catalogue.h"
#include "clients/client_codes.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "support/fake_wine_server.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;
using platform::RegistryValue;

class ScheduledRunTest : public ProgramTest {
protected:
  ScheduledRunTest() {
    testing::WriteThunderbird(prefix_, ThunderbirdFolder());
    const platform::RegistryKey corvane =
        registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
    const platform::RegistryKey schedule = corvane.Subkey("AutoBackup");
    EXPECT_TRUE(corvane.SetString("AutoBackupDir", "C:\\Auto\\Nightly").ok());
    EXPECT_TRUE(corvane.SetDword("BackupMode", 1).ok());
    EXPECT_TRUE(schedule.Subkey("11").SetDword("Selected", 1).ok());
    // The stored identity "Old" is one the client no longer lists.
    EXPECT_TRUE(schedule.Subkey("11\\Identity").SetDword("Old", 1).ok());
    EXPECT_TRUE(schedule.Subkey("11\\Identity").SetDword("DEFAULT", 1).ok());
    EXPECT_TRUE(schedule.Subkey("11\\Items").SetDword("Settings", 1).ok());
    EXPECT_TRUE(schedule.Subkey("11\\Items").SetDword("Emails", 0).ok());
    EXPECT_TRUE(schedule.Subkey("10").SetDword("Selected", 1).ok());
    EXPECT_TRUE(schedule.Subkey("3").SetDword("Selected", 0).ok());
    EXPECT_TRUE(registry_
                    .Key(platform::RootKey::kCurrentUser,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer")
                    .SetString("Logon User Name", "Maria")
                    .ok());
    prefix_.WriteFile("C:\\Auto\\Nightly\\Maria ThunderbirdBackup 01-01-2008.cvb", "older");
    prefix_.WriteFile("C:\\Auto\\Nightly\\Maria EudoraBackup 01-01-2008.cvb", "other client");
  }

  // The archives the run should have written: one per ticked client with a backup.
  std::vector<std::string> ExpectedArchives() const {
    std::vector<std::string> names = {"Maria EudoraBackup 01-01-2008.cvb"};
    if (const clients::ClientVariant* ie = clients::FindVariant(clients::kInternetExplorer);
        ie != nullptr && ie->backup != nullptr) {
      names.push_back("Maria FavoritesBackup 31-12-2008.cvb");
    }
    names.push_back("Maria ThunderbirdBackup 31-12-2008.cvb");
    return names;
  }

  std::vector<std::string> Archives() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(prefix_.HostPath("C:\\Auto\\Nightly")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ScheduledRunTest, BacksUpTickedClientsWithTheirStoredChoiceAndPrunes) {
  ProgramContext& context = Context();
  context.Settings().StoredPassword = "stored";
  context.Settings().BackupUsePsw = false;
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  RunScheduledBackups(context);

  ASSERT_EQ(prompts_->Asked().size(), 1u);
  EXPECT_EQ(std::get<platform::MessageRequest>(prompts_->Asked()[0]).text,
            "Automatic scheduled backup completed");
  EXPECT_EQ(Archives(), ExpectedArchives());
  // "Settings" is Thunderbird's first item although the hive lists "Emails" first: the
  // whole data folder went into the archive.
  EXPECT_GT(context.Session().FileList().size(), testing::ThunderbirdFiles().size());

  // No password is asked for: with "BackupUsePsw" off the stored one is not used. The
  // archive holds every profile whatever was stored, and its manifest lists them all.
  const ArchiveForRestore contents =
      ReadArchiveForRestore(context, "C:\\Auto\\Nightly\\Maria ThunderbirdBackup 31-12-2008.cvb");
  EXPECT_EQ(contents.clientCode, clients::kThunderbird);
  EXPECT_EQ(contents.identities, std::vector<std::string>{"default"});
  EXPECT_EQ(prompts_->Asked().size(), 1u);
}

TEST_F(ScheduledRunTest, StoredPasswordProtectsTheArchivesWhenSwitchedOn) {
  ProgramContext& context = Context();
  context.Settings().StoredPassword = "stored";
  context.Settings().BackupUsePsw = true;
  prompts_->AnswerMessage(platform::MessageAnswer::kOk).AnswerPassword("stored");
  RunScheduledBackups(context);
  const ArchiveForRestore contents =
      ReadArchiveForRestore(context, "C:\\Auto\\Nightly\\Maria ThunderbirdBackup 31-12-2008.cvb");
  EXPECT_EQ(contents.clientCode, clients::kThunderbird);
  EXPECT_EQ(prompts_->Asked().size(), 2u);
}

TEST_F(ScheduledRunTest, WineThatKeepsRunningIsWaitedForAndNotedInTheLog) {
  ProgramContext& context = Context();
  testing::FakeWineServer wine(prefixRoot_, registryOptions_);
  ASSERT_TRUE(wine.locked());
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  EXPECT_TRUE(RunScheduledBackups(context));
  EXPECT_EQ(Archives(), ExpectedArchives());

  // Each archive made is followed by the note, since each may lack the latest changes.
  const std::string log = diagnostics_.str();
  EXPECT_NE(log.find("Wine is running for this Windows environment; waiting up to 1 s"),
            std::string::npos)
      << log;
  const std::string note = context.Text("MessageWineRunningBackup");
  ASSERT_NE(note, "ERROR");
  std::size_t notes = 0;
  for (std::size_t at = log.find(note); at != std::string::npos; at = log.find(note, at + 1))
    ++notes;
  EXPECT_EQ(notes, ExpectedArchives().size() - 1) << log; // the Eudora archive is an old one
}

} // namespace
} // namespace corvane::shell
