// An archive names its items by the captions of the language in force when it was made.
// Whatever language that was, and whatever language is in force when it is restored, the
// restore brings back the same files; an item of the archive that no language names is
// not restored, and the restore fails and names it instead of reporting success.

#include <gtest/gtest.h>

#include <set>

#include "clients/client_codes.h"
#include "shell/backup_job.h"
#include "shell/program_fixture.h"
#include "shell/restore_job.h"
#include "support/eudora_fixture.h"
#include "support/favorites_fixture.h"
#include "support/opera_fixture.h"
#include "support/poco_mail_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

constexpr char kOut[] = "C:\\Out";
constexpr char kPocoFolder[] = "C:\\Program Files\\PocoMail";

Files Without(Files files, const std::set<std::string>& left) {
  for (const std::string& name : left)
    files.erase(name);
  return files;
}

class RestoreLanguageTest : public ProgramTest {
public:
  RestoreLanguageTest() { prefix_.MakeFolder(kOut); }

  std::string EudoraFolder() const { return AppData() + "\\Eudora"; }
  std::string PocoFolder() const { return kPocoFolder; }
  std::string Opera9Folder() const { return AppData() + "\\Opera\\Opera"; }
  std::string FavoritesFolder() const {
    return "C:\\users\\" + platform::Prefix(prefixRoot_).UserName() + "\\Favorites";
  }

  void InstallEudora() {
    testing::WriteEudora(prefix_, EudoraFolder());
    const std::string commandLine = testing::EudoraCommandLine(EudoraFolder());
    testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser,
                       testing::EudoraUserKeys(commandLine));
    testing::ApplyKeys(registry_, platform::RootKey::kLocalMachine,
                       testing::EudoraMachineKeys(commandLine));
  }

  void InstallPocoMail2() {
    testing::WritePocoMail(prefix_, kPocoFolder, kPocoFolder);
    testing::ApplyKeys(
        registry_, platform::RootKey::kCurrentUser,
        {testing::PocoMailRegistration(testing::PocoMailKey::kVersion2, kPocoFolder)});
  }

  void InstallOpera9() {
    testing::WriteOperaFiles(prefix_, Opera9Folder(), testing::Opera9Files());
  }

  void InstallFavorites() {
    testing::WriteFavorites(prefix_, FavoritesFolder());
    testing::ApplyKeys(registry_, platform::RootKey::kCurrentUser,
                       testing::InternetExplorerUserKeys());
    testing::ApplyKeys(registry_, platform::RootKey::kLocalMachine,
                       testing::InternetExplorerMachineKeys());
  }

  // Starts the program afresh in `language`, as a later run with another choice does.
  ProgramContext& StartIn(std::string_view language) {
    context_.reset();
    ProgramContext& context = Context();
    context.Languages().ChangeLanguage(language);
    return context;
  }

  // The one archive the backups wrote into kOut.
  std::string TheArchive() {
    const std::vector<std::string> archives = NamesIn(prefix_.HostPath(kOut));
    EXPECT_EQ(archives.size(), 1u);
    return archives.empty() ? std::string() : std::string(kOut) + "\\" + archives.front();
  }

  // "/r" of the archive as the user runs it; what it said on standard error.
  std::string RestoreFromCommandLineIn(std::string_view language, const std::string& archive,
                                       bool& succeeded) {
    ProgramContext& context = StartIn(language);
    diagnostics_.str("");
    prefix_.MakeFolder("C:\\Folder");
    succeeded = RestoreFromCommandLine(context, archive, "C:\\Folder\\");
    return diagnostics_.str();
  }
};

struct ClientCase {
  const char* name;
  archive::ClientCode code;
  void (RestoreLanguageTest::*install)();
  // The folder whose files the restore puts back, and the files it must hold then.
  std::string (RestoreLanguageTest::*dataFolder)() const;
  Files (*restored)();
};

struct LanguageCase {
  const char* name;
  const char* backupIn;
  const char* restoreIn;
};

void PrintTo(const ClientCase& c, std::ostream* os) {
  *os << c.name;
}

void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.name;
}

class RestoreInEveryLanguageTest
    : public RestoreLanguageTest,
      public ::testing::WithParamInterface<std::tuple<ClientCase, LanguageCase>> {};

const ClientCase kClientCases[] = {
    {"Eudora", clients::kEudora, &RestoreLanguageTest::InstallEudora,
     &RestoreLanguageTest::EudoraFolder,
     [] { return Without(testing::EudoraFiles(), testing::EudoraUncoveredFiles()); }},
    // PocoMail 2 words its filters with the personal store's caption.
    {"PocoMail2", clients::kPocoMail2, &RestoreLanguageTest::InstallPocoMail2,
     &RestoreLanguageTest::PocoFolder,
     [] { return Without(testing::PocoMailFiles(kPocoFolder), testing::PocoMailUnstoredFiles()); }},
    // Opera's items are worded by the language too, though none can be chosen.
    {"Opera9", clients::kOpera9, &RestoreLanguageTest::InstallOpera9,
     &RestoreLanguageTest::Opera9Folder,
     [] { return Without(testing::Opera9Files(), testing::Opera9UnstoredFiles()); }},
    {"Favorites", clients::kInternetExplorer, &RestoreLanguageTest::InstallFavorites,
     &RestoreLanguageTest::FavoritesFolder, [] { return testing::FavoritesFiles(); }},
};

const LanguageCase kLanguageCases[] = {
    {"GermanToEnglish", "Deutsch", "English"},
    {"GermanToGerman", "Deutsch", "Deutsch"},
    {"EnglishToGerman", "English", "Deutsch"},
    {"EnglishToEnglish", "English", "English"},
};

TEST_P(RestoreInEveryLanguageTest, RestoresTheSameFilesWhateverTheLanguages) {
  const auto& [client, languages] = GetParam();
  (this->*client.install)();
  ASSERT_TRUE(BackupClientsFromCommandLine(StartIn(languages.backupIn), {client.code}, "C:\\Out\\"))
      << diagnostics_.str();
  const std::string archive = TheArchive();
  const std::string dataFolder = (this->*client.dataFolder)();
  fs::remove_all(prefix_.HostPath(dataFolder));

  bool succeeded = false;
  const std::string said = RestoreFromCommandLineIn(languages.restoreIn, archive, succeeded);
  EXPECT_TRUE(succeeded) << said;
  EXPECT_EQ(FilesBelow(prefix_.HostPath(dataFolder)), client.restored()) << said;
  EXPECT_EQ(said.find(Context().Text("MessageArchiveItemNotRestored")), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Languages, RestoreInEveryLanguageTest,
                         ::testing::Combine(::testing::ValuesIn(kClientCases),
                                            ::testing::ValuesIn(kLanguageCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// An archive whose manifest names the signatures in a language the program does not know:
// the address book, named in German, comes back, and the signatures stay in the archive.
TEST_F(RestoreLanguageTest, AnItemNoLanguageNamesFailsTheRestoreAndNamesItself) {
  InstallEudora();
  archive::BackupSelection selection;
  selection.ArchivePath = std::string(kOut) + "\\Eudora.cvb";
  selection.ClientCode = clients::kEudora;
  selection.Identities = {{true, "Hauptidentität"}};
  selection.Items = {{false, "Kontoeinstellungen"},
                     {false, "E-Mail-Ordner"},
                     {false, "Filter"},
                     {true, "Signatures électroniques"},
                     {true, "Adressbuch"}};
  ASSERT_FALSE(RunBackupJob(StartIn("Deutsch"), selection, std::nullopt).IsError());
  fs::remove_all(prefix_.HostPath(EudoraFolder()));

  for (const char* language : {"English", "Deutsch"}) {
    SCOPED_TRACE(language);
    bool succeeded = true;
    const std::string said = RestoreFromCommandLineIn(language, selection.ArchivePath, succeeded);
    EXPECT_FALSE(succeeded);
    ProgramContext& context = Context();
    EXPECT_NE(said.find(context.Text("MessageArchiveItemNotRestored") +
                        " Eudora: \"Signatures électroniques\""),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(context.Text("Message43")), std::string::npos) << said;
    EXPECT_EQ(NamesIn(prefix_.HostPath(EudoraFolder())),
              (std::vector<std::string>{"nndbase.toc", "nndbase.txt"}));
    fs::remove_all(prefix_.HostPath(EudoraFolder()));
  }
}

} // namespace
} // namespace corvane::shell
