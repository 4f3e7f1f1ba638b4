// "/b" and the scheduled run with several clients: each client, and each installed version
// of a family, is written into an archive of its own, and no archive of a run overwrites
// another.

#include <gtest/gtest.h>

#include <algorithm>

#include "clients/client_codes.h"
#include "shell/backup_job.h"
#include "shell/command_line.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "shell/scheduled_run.h"
#include "support/fake_wine_server.h"
#include "support/netscape_fixture.h"
#include "support/outlook_express_fixture.h"
#include "support/the_bat_fixture.h"
#include "support/thunderbird_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

class CommandLineBackupTest : public ProgramTest {
protected:
  // The name is read from the prefix, so that the files and the registry keys written for Outlook
  // Express speak of the same user.
  std::string UserName() const { return platform::Prefix(prefixRoot_).UserName(); }

  // Netscape 4 is set up with files and registry keys, the later version with its files in the
  // application data folder alone. Call this before Context(), as the tests here do.
  void InstallBothNetscapeVersions() {
    testing::WriteNetscape4(prefix_);
    testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser, testing::Netscape4UserKeys());
    testing::WriteMozilla(prefix_, AppData());
  }

  // The tests compare the whole list, so a stray file in the folder fails them, and the order of
  // the names counts.
  std::vector<std::string> ArchivesIn(std::string_view folder) const {
    return NamesIn(prefix_.HostPath(folder));
  }
};

// Both clients are installed before the context is obtained. Reading the archives back shows that
// the two did not merely get different names but hold different clients.
TEST_F(CommandLineBackupTest, TwoClientsGoIntoTwoArchivesThatEachRestoreTheirClient) {
  testing::WriteOutlookExpress(prefix_, UserName());
  testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser,
                     testing::OutlookExpressUserKeys(UserName()));
  testing::ApplyKeys(registry_, platform::RootKey::kLocalMachine,
                     testing::OutlookExpressMachineKeys());
  testing::WriteTheBat(prefix_, AppData());
  testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser, testing::TheBatUserKeys());
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Out");

  EXPECT_TRUE(BackupClientsFromCommandLine(context, {clients::kOutlookExpress, clients::kTheBat},
                                           "C:\\Out\\"));

  // The stem of Outlook Express runs straight into the date, while that of The Bat has a blank
  // before it.
  const std::vector<std::string> expected = {"OExpressBackup31-12-2008.cvb",
                                             "TheBatBackup 31-12-2008.cvb"};
  EXPECT_EQ(ArchivesIn("C:\\Out"), expected);
  // Each archive is its own client's, with that client's identities.
  EXPECT_EQ(ReadArchiveForRestore(context, "C:\\Out\\" + expected[0]).clientCode,
            clients::kOutlookExpress);
  // The identities are compared too, since a right client code alone would not show that the users
  // were stored with it.
  const ArchiveForRestore bat = ReadArchiveForRestore(context, "C:\\Out\\" + expected[1]);
  EXPECT_EQ(bat.clientCode, clients::kTheBat);
  EXPECT_EQ(bat.identities, testing::TheBatUsers());
}

// One family code goes in and two archives come out, because the family is resolved to its
// installed versions before anything is written.
TEST_F(CommandLineBackupTest, AFamilyKeywordBacksUpEachInstalledVersionUnderItsOwnName) {
  InstallBothNetscapeVersions();
  ProgramContext& context = Context();
  prefix_.MakeFolder("C:\\Out");

  EXPECT_TRUE(BackupClientsFromCommandLine(context, {clients::kNetscape}, "C:\\Out\\"));

  // Both versions share the name stem; the version text keeps the two apart.
  const std::vector<std::string> expected = {"NetscapeBackup 4.x 31-12-2008.cvb",
                                             "NetscapeBackup 6.x-7.x 31-12-2008.cvb"};
  // The version text "6.x/7.x" appears here as "6.x-7.x", since a slash cannot stand in a file
  // name.
  EXPECT_EQ(ArchivesIn("C:\\Out"), expected);
  EXPECT_EQ(ReadArchiveForRestore(context, "C:\\Out\\" + expected[0]).clientCode,
            clients::kNetscape4);
  EXPECT_EQ(ReadArchiveForRestore(context, "C:\\Out\\" + expected[1]).clientCode,
            clients::kNetscape6);
}

// The lines the command line writes of its own (a client skipped, a family with no
// version, the wait for Wine) are in the language in force, as the jobs' outcomes are.
TEST_F(CommandLineBackupTest, ItsOwnLinesAreInTheLanguageInForce) {
  testing::WriteThunderbird(prefix_, ThunderbirdFolder());
  ProgramContext& context = Context();
  // The language is changed before the first line is written; a line logged earlier would still be
  // in the former language.
  context.Languages().ChangeLanguage("Deutsch");
  prefix_.MakeFolder("C:\\Out");
  // PocoMail is not installed and Thunderbird is running, so one call brings out both kinds of
  // skipped client.
  windows_ = {{7, "Posteingang - Mozilla Thunderbird", 70, "thunderbird.exe", true}};
  prompts_->AnswerRunningPrograms(platform::RunningProgramsChoice::kCancel);

  // Neither client ends up in an archive, so the call reports failure.
  EXPECT_FALSE(BackupClientsFromCommandLine(context, {clients::kPocoMail, clients::kThunderbird},
                                            "C:\\Out\\"));
  {
    const testing::FakeWineServer wine(prefixRoot_, registryOptions_);
    ASSERT_TRUE(wine.locked());
    EXPECT_TRUE(AnnounceWineWait(context));
  }

  const std::string log = diagnostics_.str();
  for (const std::string_view key : {kMessageNoVersionInstalled, kMessageSkippedClientRunning}) {
    const std::string text = context.Text(key);
    // A text that came back as "ERROR" must stop the test here, or the search below would look for
    // that word instead of the message.
    ASSERT_NE(text, "ERROR") << key;
    EXPECT_NE(log.find(text), std::string::npos) << key << " in:\n" << log;
  }
  std::string waiting = context.Text(kMessageWaitingForWine);
  // The log has the placeholder filled in, so just the part before it can be compared: "Wait for
  // %1 now" would be cut to "Wait for ". A text without "%1" makes resize throw.
  waiting.resize(waiting.find("%1"));
  EXPECT_NE(log.find("Corvane: " + waiting), std::string::npos) << log;
  // The reverse check: a line left in English would go unnoticed if only the translated texts were
  // looked for.
  for (const char* english : {"skipped", "waiting", "nothing backed up"})
    EXPECT_EQ(log.find(english), std::string::npos) << english << " in:\n" << log;
}

TEST_F(CommandLineBackupTest, TheScheduledRunNamesTwoTickedVersionsOfOneClientApart) {
  InstallBothNetscapeVersions();
  // The settings are written to the registry before the context is obtained, as they would stand
  // there when a scheduled run begins.
  const platform::RegistryKey corvane =
      registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  // The folder is not made by the test and has no closing backslash, so the run has to cope with
  // both.
  ASSERT_TRUE(corvane.SetString("AutoBackupDir", "C:\\Auto").ok());
  // Each ticked client version has a subkey with Selected set to 1; these two are the Netscape
  // versions installed above.
  for (const char* code : {"94", "967"})
    ASSERT_TRUE(corvane.Subkey("AutoBackup").Subkey(code).SetDword("Selected", 1).ok());
  ProgramContext& context = Context();
  // The run shows one message, which needs its answer queued beforehand.
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);

  RunScheduledBackups(context);

  const std::vector<std::string> expected = {"NetscapeBackup 4.x 31-12-2008.cvb",
                                             "NetscapeBackup 6.x-7.x 31-12-2008.cvb"};
  EXPECT_EQ(ArchivesIn("C:\\Auto"), expected);
}

} // namespace
} // namespace corvane::shell
