#include "shell/scheduled_run.h"

#include <gtest/gtest.h>

#include "clients/catalogue.h"
#include "clients/client_codes.h"
#include "settings/schedule.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "shell/schedule_listing.h"
#include "support/eudora_fixture.h"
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
  // The log says which ticked identity the client no longer has.
  EXPECT_NE(diagnostics_.str().find(context.Text("MessageScheduledIdentityNotListed") +
                                    " Thunderbird: \"Old\""),
            std::string::npos)
      << diagnostics_.str();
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

// A schedule that backs up Eudora's address book alone, saved in one language and run in
// another, in the form this program saves and in the older form of captions only.
enum class StoredForm { kCaptionsOnly, kWithIds };

struct LanguageCase {
  const char* name;
  const char* savedIn;
  const char* runIn;
  StoredForm form;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.name;
}

const LanguageCase kLanguageCases[] = {
    {"CaptionsGermanRunEnglish", "Deutsch", "English", StoredForm::kCaptionsOnly},
    {"CaptionsEnglishRunGerman", "English", "Deutsch", StoredForm::kCaptionsOnly},
    {"CaptionsGermanRunGerman", "Deutsch", "Deutsch", StoredForm::kCaptionsOnly},
    {"IdsGermanRunEnglish", "Deutsch", "English", StoredForm::kWithIds},
    {"IdsEnglishRunGerman", "English", "Deutsch", StoredForm::kWithIds},
    {"IdsEnglishRunEnglish", "English", "English", StoredForm::kWithIds},
};

// The files of Eudora's address book, the one item the schedules below ask for.
const std::vector<std::string> kAddressBook = {"nndbase.toc", "nndbase.txt"};

class ScheduledEudoraTest : public ProgramTest {
protected:
  static constexpr char kFolder[] = "C:\\Auto";
  static constexpr char kArchive[] = "C:\\Auto\\EudoraBackup 31-12-2008.cvb";
  static constexpr char kEarlierArchive[] = "C:\\Auto\\EudoraBackup 01-01-2008.cvb";

  ScheduledEudoraTest() {
    const std::string dataFolder = AppData() + "\\Eudora";
    testing::WriteEudora(prefix_, dataFolder);
    const std::string commandLine = testing::EudoraCommandLine(dataFolder);
    testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser,
                       testing::EudoraUserKeys(commandLine));
    testing::ApplyKeys(registry_, platform::RootKey::kLocalMachine,
                       testing::EudoraMachineKeys(commandLine));
    const platform::RegistryKey corvane =
        registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
    EXPECT_TRUE(corvane.SetString("AutoBackupDir", kFolder).ok());
    // Overwrite the last backup: one that succeeds deletes the earlier archive.
    EXPECT_TRUE(corvane.SetDword("BackupMode", 1).ok());
    EXPECT_TRUE(ClientKey().SetDword("Selected", 1).ok());
    prefix_.WriteFile(kEarlierArchive, "earlier");
  }

  bool Exists(std::string_view windowsPath) const {
    return fs::exists(prefix_.HostPath(windowsPath));
  }

  platform::RegistryKey ClientKey() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane\\AutoBackup\\3");
  }

  // Stores the captions of `language` as the older versions did: flags only.
  void StoreCaptionsOnly(std::string_view language, std::string_view ticked) {
    ProgramContext& context = Context();
    context.Languages().ChangeLanguage(language);
    EXPECT_TRUE(ClientKey().Subkey("Identity").SetDword(context.Text("Message57"), 1).ok());
    for (const char* key : {"Message58", "Message59", "Message66", "Message63", "Message62"}) {
      const std::string caption = context.Text(key);
      EXPECT_TRUE(ClientKey().Subkey("Items").SetDword(caption, caption == ticked).ok());
    }
  }

  // Ticks the address book alone and saves as the schedule editor does, in `language`.
  void SaveAsTheEditor(std::string_view language) {
    ProgramContext& context = Context();
    context.Languages().ChangeLanguage(language);
    const ScheduleListing listing = ListForSchedule(context, clients::kEudora);
    settings::Schedule schedule(context.Registry());
    auto selection = schedule.LoadScheduleSelection(clients::kEudora, listing.identities,
                                                    listing.items, listing.itemsSelectable);
    ASSERT_TRUE(selection.ok()) << selection.message();
    for (settings::TickedName& identity : selection->Identity)
      identity.Ticked = true;
    for (settings::TickedName& item : selection->Items)
      item.Ticked = item.Caption == context.Text("Message62");
    ASSERT_TRUE(schedule.SaveScheduleSelection(clients::kEudora, *selection).ok());
  }

  // Runs the schedule in `language`; the archive's entries that are files of Eudora's data
  // folder, empty when no archive was written.
  std::vector<std::string> RunIn(std::string_view language) {
    ProgramContext& context = Context();
    context.Languages().ChangeLanguage(language);
    prompts_->AnswerMessage(platform::MessageAnswer::kOk);
    succeeded_ = RunScheduledBackups(context);
    if (!Exists(kArchive)) return {};
    context.Session().ListArchive(kArchive);
    std::vector<std::string> entries;
    for (std::string entry : context.Session().ArchiveListing()) {
      std::replace(entry.begin(), entry.end(), '\\', '/');
      if (testing::EudoraFiles().contains(entry)) entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  bool succeeded_ = false;
};

class ScheduledLanguageTest : public ScheduledEudoraTest,
                              public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ScheduledLanguageTest, BacksUpTheTickedItemWhateverTheLanguage) {
  const LanguageCase& c = GetParam();
  if (c.form == StoredForm::kWithIds) {
    SaveAsTheEditor(c.savedIn);
  } else {
    ProgramContext& context = Context();
    context.Languages().ChangeLanguage(c.savedIn);
    StoreCaptionsOnly(c.savedIn, context.Text("Message62"));
  }
  const std::vector<std::string> entries = RunIn(c.runIn);
  EXPECT_TRUE(succeeded_) << diagnostics_.str();
  EXPECT_EQ(entries, kAddressBook) << diagnostics_.str();
  EXPECT_FALSE(Exists(kEarlierArchive)) << "a complete backup prunes";
}

INSTANTIATE_TEST_SUITE_P(Languages, ScheduledLanguageTest, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Installed, the language files lie in the data folder, not beside the program: a schedule
// of the older form saved in German still finds its item when the run is in English.
TEST_F(ScheduledEudoraTest, AnInstalledProgramMatchesCaptionsInItsDataFoldersLanguages) {
  programFolder_ = temp_.path() / "bin";
  fs::create_directories(programFolder_);
  dataFolder_ = kProgramFolder;
  libraryFolder_ = kProgramFolder;
  ProgramContext& context = Context();
  context.Languages().ChangeLanguage("Deutsch");
  StoreCaptionsOnly("Deutsch", context.Text("Message62"));
  EXPECT_EQ(RunIn("English"), kAddressBook) << diagnostics_.str();
  EXPECT_TRUE(succeeded_) << diagnostics_.str();
}

// A stored id finds its item even where no language words its caption any more.
TEST_F(ScheduledEudoraTest, IdFindsTheItemOfALanguageNoLongerShipped) {
  settings::ScheduleSelection selection;
  selection.Identity = {{"Identité principale", true, "Message57"}};
  selection.Items = {{"Carnet d'adresses", true, "Message62"}, {"Dossiers", false, "Message59"}};
  ASSERT_TRUE(settings::Schedule(Registry()).SaveScheduleSelection(3, selection).ok());
  EXPECT_EQ(RunIn("English"), kAddressBook);
  EXPECT_TRUE(succeeded_) << diagnostics_.str();
}

// Ticked items that no language names are reported, never replaced by others; the earlier
// archive, which may hold them, stays.
TEST_F(ScheduledEudoraTest, TickedItemThatMatchesNothingFailsAndKeepsTheEarlierArchive) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> stored;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"NothingMatches", {{"Carnet d'adresses", true}, {"Dossiers", false}}, {}},
      {"SomeMatch", {{"Carnet d'adresses", true}, {"Adressbuch", true}}, kAddressBook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)ClientKey().Subkey("Items").Delete();
    for (const auto& [caption, ticked] : c.stored)
      ASSERT_TRUE(ClientKey().Subkey("Items").SetDword(caption, ticked).ok());
    diagnostics_.str("");
    EXPECT_EQ(RunIn("English"), c.entries);
    EXPECT_FALSE(succeeded_);
    EXPECT_TRUE(Exists(kEarlierArchive));
    const std::string log = diagnostics_.str();
    EXPECT_NE(log.find(Context().Text("MessageScheduledItemNotListed") +
                       " Eudora: \"Carnet d'adresses\""),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Dossiers"), std::string::npos) << "an unticked item is asked for by none";
    fs::remove(prefix_.HostPath(kArchive));
  }
}

} // namespace
} // namespace corvane::shell
