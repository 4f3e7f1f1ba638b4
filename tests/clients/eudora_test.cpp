// Eudora: the data folder found through the registered command line, its items backed
// up under the client's archive names, restored into the client, into the wizard's folder
// and into a folder for a manual import, and archives that try to restore elsewhere.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/eudora.h"
#include "registry_snapshot.h"
#include "support/eudora_fixture.h"

namespace corvane::clients {
namespace {

namespace fs = std::filesystem;

// Every backup and crafted archive here uses this one path, so a test that loops writes over the
// archive of its previous round.
constexpr char kArchive[] = "C:\\backup\\Eudora.cvb";
// The parent of the client's own key, so a snapshot taken here covers everything stored below it.
constexpr char kSettingsKey[] = "Software\\Qualcomm";

// Each test starts with the client's files in the data folder and its command line registered for
// both the machine and the user. Tests then take away what they want to be missing.
class EudoraTest : public ClientTest {
protected:
  // The base constructor has already written both hives without the client; WriteHives replaces
  // them with ones that name the data folder.
  EudoraTest() {
    testing::WriteEudora(prefix_, DataFolder());
    WriteHives(true, true);
  }

  std::string DataFolder() const { return AppData() + "\\Eudora"; }

  // The command line registered for the machine and for the user, as asked.
  void WriteHives(bool machine, bool user) {
    // Both hives are written on each call, with an empty key list for a side that isn't asked for.
    // That is how WriteHives(false, false) removes an earlier registration.
    const std::string commandLine = testing::EudoraCommandLine(DataFolder());
    WriteUserHive(user ? testing::EudoraUserKeys(commandLine)
                       : std::vector<testing::HiveKeyFixture>{});
    WriteMachineHive(machine ? testing::EudoraMachineKeys(commandLine)
                             : std::vector<testing::HiveKeyFixture>{});
  }

  // Items by position: accounts settings, mail folders, filters, signatures, address book.
  static archive::BackupSelection Selection(std::vector<bool> ticked = {true, true, true, true,
                                                                        true}) {
    // The position in ticked decides the item, so {false, false, false, true, false} ticks only
    // "Signatures". The vector may be shorter than this table but must not be longer.
    static const char* const kItems[] = {"Accounts Settings", "Mail Folders", "Filters",
                                         "Signatures", "Address Book"};
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kEudora;
    selection.Identities = {{true, "Main Identity"}};
    // Unticked items are passed on as well, with their flag false, so the code under test has to
    // look at the flag and not just at the list.
    for (std::size_t k = 0; k < ticked.size(); ++k)
      selection.Items.push_back({ticked[k], kItems[k]});
    return selection;
  }

  // BackupClient returns true when an error occurred, hence the ASSERT_FALSE. The restore
  // functions below follow the same convention.
  void BackUp(const archive::BackupSelection& selection = Selection()) {
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }

  // The fixture's files that a restore into the client brings back.
  static std::map<std::string, std::string> RestoredFiles() {
    // Starts from all the fixture's files and takes out those the backup doesn't cover. The keys
    // are relative paths with "/", the form FilesBelow returns, so the two maps can be compared
    // directly.
    std::map<std::string, std::string> files = testing::EudoraFiles();
    for (const std::string& uncovered : testing::EudoraUncoveredFiles())
      files.erase(uncovered);
    return files;
  }

  // An environment without the client: no keys and no data folder.
  void EmptyEnvironment() {
    // To be called after BackUp, which needs the keys and files removed here. The archive lies in
    // "C:\backup", outside the data folder, and survives.
    WriteHives(false, false);
    ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());
  }
};

TEST_F(EudoraTest, ListsOneIdentityAndFiveItemsInTheLanguage) {
  // The message numbers don't follow the order of the list: "Filters" is Message66 but is expected
  // third, before Message63 and Message62. The order has to come from the client code.
  messages_ = archive::MapMessageSource({{"Message57", "Main Identity"},
                                         {"Message58", "Accounts Settings"},
                                         {"Message59", "Mail Folders"},
                                         {"Message62", "Address Book"},
                                         {"Message63", "Signatures"},
                                         {"Message66", "Filters"}});
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kEudora, identities, items));
  EXPECT_EQ(identities, std::vector<std::string>{"Main Identity"});
  EXPECT_EQ(items, (std::vector<std::string>{"Accounts Settings", "Mail Folders", "Filters",
                                             "Signatures", "Address Book"}));
}

// Only the two folders made here, with their parents, are meant to exist among the unquoted paths,
// since existence decides where a path with blanks ends. A closing backslash inside quotes is
// dropped: "C:\Mail Data\" gives "C:\Mail Data". "Eudora.exe Data" has a single blank, so there is
// no text between two blanks and the whole value comes back.
TEST_F(EudoraTest, DataFolderFromTheCommandLine) {
  prefix_.MakeFolder("C:\\Program Files (x86)\\Eudora\\Data");
  prefix_.MakeFolder("C:\\My Mail");
  const struct {
    std::string commandLine;
    std::string dataFolder;
  } kCases[] = {
      {"C:\\Eudora\\Eudora.exe C:\\Eudora\\Data C:\\Eudora\\Data\\eudora.ini", "C:\\Eudora\\Data"},
      {"\"C:\\Eudora\\Eudora.exe\" \"C:\\Eudora\\Data\" \"C:\\Eudora\\Data\\eudora.ini\"",
       "C:\\Eudora\\Data"},
      // Quoted parts hold blanks, wherever the quotes are.
      {"\"C:\\Program Files (x86)\\Eudora\\Eudora.exe\" \"C:\\Mail Data\" \"C:\\Mail "
       "Data\\eudora.ini\"",
       "C:\\Mail Data"},
      {"C:\\Eudora\\Eudora.exe \"C:\\Mail Data\\\" C:\\x.ini", "C:\\Mail Data"},
      {"\"C:\\Mail Data\"", "C:\\Mail Data"},
      // Unquoted, as an earlier version's settings export brings it back: the existing
      // folder wins, and "C:\Program Files", which exists too, is only a part of a path.
      {"C:\\Program Files (x86)\\Eudora\\Eudora.exe C:\\Program Files (x86)\\Eudora\\Data "
       "C:\\Program Files (x86)\\Eudora\\Data\\eudora.ini",
       "C:\\Program Files (x86)\\Eudora\\Data"},
      {"C:\\Eudora\\Eudora.exe C:\\My Mail eudora.ini", "C:\\My Mail"},
      // No such folder yet (a restore into an empty environment): up to the next path.
      {"C:\\Program Files (x86)\\Eudora\\Eudora.exe C:\\New Mail\\Eudora C:\\New "
       "Mail\\Eudora\\eudora.ini",
       "C:\\New Mail\\Eudora"},
      {"C:\\Eudora\\Eudora.exe C:\\Not There", "C:\\Not There"},
      // Without drive paths the text between the first two blanks, or the whole value.
      {"Eudora.exe Data eudora.ini", "Data"},
      {"C:\\Eudora\\Data", "C:\\Eudora\\Data"},
      {"Eudora.exe Data", "Eudora.exe Data"},
      {"", ""},
  };
  for (const auto& testCase : kCases) {
    EXPECT_EQ(eudora::DataFolderFromCommandLine(files_, testCase.commandLine), testCase.dataFolder)
        << testCase.commandLine;
  }
}

TEST_F(EudoraTest, BackupStoresEveryItemUnderItsArchiveName) {
  // The listing is compared in order, so moving a step of the backup breaks this test even if the
  // same files are stored. Mailbox files lying directly in the data folder are stored below
  // "Mail", and filters.pce and nndbase.toc appear a second time at the top level. The settings
  // export and infobak.ini close the archive.
  BackUp();
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "Spool\\Q0001.snd",
                           "eudora.ini",
                           "Work.fol\\Projects.mbx",
                           "Work.fol\\Projects.toc",
                           "Work.fol\\descmap.pce",
                           "Work.fol\\Clients.fol\\Acme.mbx",
                           "Work.fol\\Clients.fol\\Acme.toc",
                           "Work.fol\\Clients.fol\\descmap.pce",
                           "Mail\\In.mbx",
                           "Mail\\Out.mbx",
                           "Mail\\Trash.mbx",
                           "Mail\\In.toc",
                           "Mail\\nndbase.toc",
                           "Mail\\Out.toc",
                           "Mail\\Trash.toc",
                           "Mail\\descmap.pce",
                           "Mail\\filters.pce",
                           "directory.ini",
                           "Stationery\\Thanks.sta",
                           "Filters\\Reports.txt",
                           "filters.pce",
                           "Sigs\\Alternate.txt",
                           "Sigs\\Standard.txt",
                           "nndbase.toc",
                           "nndbase.txt",
                           "EudorakSettings.reg",
                           "infobak.ini",
                       }));
  // The folders are named relative to the data folder, with a parent before the folders inside it.
  EXPECT_EQ(archive::ReadDirectoryManifest(Manifest("directory.ini")),
            (std::vector<std::string>{"Work.fol", "Work.fol\\Clients.fol"}));
  const archive::ClientManifest manifest = archive::ReadClientManifest(Manifest("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "Eudora");
  EXPECT_EQ(manifest.identities, std::vector<std::string>{"Main Identity"});
  EXPECT_EQ(manifest.items, (std::vector<std::string>{"Accounts Settings", "Mail Folders",
                                                      "Filters", "Signatures", "Address Book"}));
  // Called only to extract the file; the INI object is dropped and the export is read as raw text
  // from "C:\check\".
  Manifest("EudorakSettings.reg");
  const std::string settings = prefix_.ReadFile("C:\\check\\EudorakSettings.reg");
  EXPECT_NE(settings.find("[HKEY_CURRENT_USER\\Software\\Qualcomm\\Eudora\\Options]"),
            std::string::npos);
  // The groups are read after the extractions above, which must leave the backup's labels in
  // place.
  std::vector<std::string> labels;
  for (const archive::ProgressGroup& group : session_->ProgressGroups())
    labels.push_back(group.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Accounts Settings", "Mail Folders", "Filters",
                                              "Signatures", "Address Book"}));
}

TEST_F(EudoraTest, OnlySignaturesStoresTheSignaturesAndTheSettings) {
  // With mail folders unticked there is no directory.ini, while the settings export is stored
  // although "Accounts Settings" is unticked too. The manifest names just the ticked item.
  BackUp(Selection({false, false, false, true, false}));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Sigs\\Alternate.txt", "Sigs\\Standard.txt",
                                                 "EudorakSettings.reg", "infobak.ini"}));
  EXPECT_EQ(archive::ReadClientManifest(Manifest("infobak.ini")).items,
            std::vector<std::string>{"Signatures"});
}

TEST_F(EudoraTest, TheCommandLineIsFoundForTheMachineOrElseForTheUser) {
  // The client's files stay on disk in all three rounds. In the last one nothing registered leads
  // to them, so the address book is missing from the archive and only the settings and the
  // manifest remain.
  const struct {
    bool machine;
    bool user;
    bool found;
  } kCases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& testCase : kCases) {
    // The flags print as digits, so "10" marks the round with the command line in the machine hive
    // alone.
    SCOPED_TRACE(std::to_string(testCase.machine) + std::to_string(testCase.user));
    WriteHives(testCase.machine, testCase.user);
    BackUp(Selection({false, false, false, false, true}));
    EXPECT_EQ(Listing(), testCase.found
                             ? (std::vector<std::string>{"nndbase.toc", "nndbase.txt",
                                                         "EudorakSettings.reg", "infobak.ini"})
                             : (std::vector<std::string>{"EudorakSettings.reg", "infobak.ini"}));
  }
}

TEST_F(EudoraTest, EveryReportedFolderIsStoredButOnlyFolFoldersComeBack) {
  // A second description file reports Work.fol twice; a folder without ".fol" is found
  // by its description file all the same.
  prefix_.WriteFile(DataFolder() + "\\Work.fol\\Extra.pce", "extra");
  // "Imported" has a description file but no ".fol" ending, which is the one difference that
  // matters below.
  prefix_.WriteFile(DataFolder() + "\\Imported\\descmap.pce", "Old,Old.mbx,M,N\r\n");
  prefix_.WriteFile(DataFolder() + "\\Imported\\Old.mbx", "old mail");
  BackUp(Selection({false, true, false, false, false}));

  const std::vector<std::string> listing = Listing();
  // Work.fol holds two .pce files, descmap.pce and Extra.pce, and is stored once for each, so its
  // mailbox is listed twice. "Imported" has one and is stored once. directory.ini repeats Work.fol
  // in the same way but leaves "Imported" out.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), "Work.fol\\Projects.mbx"), 2);
  EXPECT_EQ(std::count(listing.begin(), listing.end(), "Imported\\Old.mbx"), 1);
  EXPECT_EQ(archive::ReadDirectoryManifest(Manifest("directory.ini")),
            (std::vector<std::string>{"Work.fol", "Work.fol", "Work.fol\\Clients.fol"}));

  // Only the files go; the hives keep the command line, so the restore still finds its way to the
  // data folder.
  ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());
  // All items are ticked although the archive holds mail only. Items that weren't backed up don't
  // count as errors.
  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  EXPECT_EQ(prefix_.ReadFile(DataFolder() + "\\Work.fol\\Extra.pce"), "extra");
  EXPECT_EQ(prefix_.ReadFile(DataFolder() + "\\Work.fol\\Clients.fol\\Acme.toc"),
            testing::EudoraFiles().at("Work.fol/Clients.fol/Acme.toc"));
  // Its files are in the archive, but the restore follows directory.ini, where the folder isn't
  // named.
  EXPECT_FALSE(fs::exists(Host(DataFolder() + "\\Imported")));
}

TEST_F(EudoraTest, RestoreIntoAnEmptyEnvironmentBringsBackFilesAndSettings) {
  // Taken before EmptyEnvironment removes the keys, as the state the restore has to reproduce
  // exactly.
  const RegistrySnapshot settings =
      SnapshotBelow(registry_, platform::RootKey::kCurrentUser, kSettingsKey);
  BackUp();
  EmptyEnvironment();

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  // Whole maps are compared, so a missing file, an extra one and changed contents each fail the
  // test.
  EXPECT_EQ(FilesBelow(DataFolder()), RestoredFiles());
  EXPECT_EQ(SnapshotBelow(registry_, platform::RootKey::kCurrentUser, kSettingsKey), settings);
  // The exact sequence is expected, without repeated or additional steps.
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 100}));
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(EudoraTest, WithoutACommandLineOnlyTheSettingsTravel) {
  // The files are still on disk during this backup. Without a command line they aren't looked for,
  // and the backup succeeds all the same.
  WriteHives(false, false);
  BackUp();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"EudorakSettings.reg", "infobak.ini"}));

  // Removed so that the folder's absence after the restore shows that nothing was written there.
  ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());
  // The key has no values and there is no command line beside it, so the restore has no registered
  // data folder either.
  WriteUserHive({{"Software\\Qualcomm\\Eudora\\Options", {}}});
  EXPECT_FALSE(RestoreClient(*context_, Selection()));
  EXPECT_FALSE(fs::exists(Host(DataFolder())));
  // The bar runs through the same steps as in a full restore, even with no client files to bring
  // back.
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 100}));
}

TEST_F(EudoraTest, TheWizardsChoiceRestoresBelowItsFolder) {
  BackUp();
  EmptyEnvironment();
  // Drive D: is a separate host folder inside the temporary one, so files written there are
  // removed with the rest of the test's environment.
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\My Restore";
  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  // The client's name is added below the folder chosen in the wizard: "D:\My Restore" becomes
  // "D:\My Restore\Eudora".
  EXPECT_EQ(FilesBelow("D:\\My Restore\\Eudora"), RestoredFiles());
  EXPECT_FALSE(fs::exists(Host(DataFolder())));
}

TEST_F(EudoraTest, RestoreIntoAFolderKeepsTheArchiveLayout) {
  BackUp();
  archive::BackupSelection selection = Selection();
  // RestoreClientToFolder takes its destination from the selection and not from the wizard's
  // controls.
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();

  // The data folder's own mailboxes go to "Mail"; everything else as it lay.
  std::map<std::string, std::string> expected;
  for (const auto& [relative, contents] : RestoredFiles()) {
    // A top mailbox has no "/" in its relative path and one of the three endings. In.mbx is
    // expected only as Mail/In.mbx, while Work.fol/Projects.mbx keeps its place. filters.pce and
    // nndbase.toc are expected both in "Mail" and at the top, as the backup stored them twice.
    // nndbase.txt has none of the endings and is expected once, at the top.
    const bool topMailbox =
        relative.find('/') == std::string::npos &&
        (relative.ends_with(".mbx") || relative.ends_with(".toc") || relative.ends_with(".pce"));
    if (topMailbox) expected["Mail/" + relative] = contents;
    if (!topMailbox || relative == "filters.pce" || relative.starts_with("nndbase"))
      expected[relative] = contents;
  }
  EXPECT_EQ(FilesBelow("C:\\Import"), expected);
  // This kind of restore leaves the wizard's progress bar alone.
  EXPECT_TRUE(wizard_.restoreBar.empty());
}

// An archive made by another tool, with names and settings that point out of the client.
class CraftedEudoraTest : public EudoraTest {
protected:
  // Every file named "evil*" below the host folder.
  static std::vector<fs::path> EvilFiles(const fs::path& root) {
    // Goes through the whole tree, but directory symlinks aren't entered by default, so a link to
    // another part of the host isn't followed. The comparison is case-sensitive and looks at the
    // file name alone.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().filename().string().starts_with("evil")) found.push_back(entry.path());
    }
    return found;
  }
};

TEST_F(CraftedEudoraTest, NothingIsRestoredOutsideTheDataFolder) {
  // Never created here, so its existence at the end would mean that the restore made it.
  const fs::path outside = temp_.path() / "outside";
  // Gives the host path in Windows form: /tmp/x/outside becomes Z:\tmp\x\outside.
  std::string outsideWindows = "Z:" + outside.string();
  std::replace(outsideWindows.begin(), outsideWindows.end(), '/', '\\');
  // Settings of an earlier version: quotes dropped, values unescaped.
  const std::string settings = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Qualcomm\\Eudora\\"
                               "CommandLine]\r\n\"Current\"=\"C:\\E.exe " +
                               outsideWindows +
                               " x.ini\"\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                               "CurrentVersion\\Run]\r\n\"Evil\"=\"C:\\evil.exe\"\r\n";
  // Work.fol/Good.mbx is the one entry expected to arrive. In Mail/../../evil3.mbx the first ".."
  // only cancels "Mail" and the second leaves the data folder. Work.fol/../../../../evil1.mbx
  // climbs three levels above it, which from the client's own folder is the user's profile. Dir1
  // names such a place in the folder list itself, beside the ordinary Dir2.
  WriteForeignArchive(
      kArchive,
      {
          {"infobak.ini", "[Backup]\r\nEmailClient=Eudora\r\n"},
          {"EudorakSettings.reg", settings},
          {"directory.ini", "[Directory]\r\nDir1=..\\..\\..\\Outside\r\nDir2=Work.fol\r\n"},
          {"Work.fol/Good.mbx", "good"},
          {"Work.fol/../../../../evil1.mbx", "evil"},
          {"../../../Outside/evil2.mbx", "evil"},
          {"Mail/../../evil3.mbx", "evil"},
      });
  prefix_.MapDrive('d', temp_.path() / "d");

  for (const bool intoFolder : {false, true}) {
    SCOPED_TRACE(intoFolder);
    // The first round ends with the error flag set and with notes recorded. Both are cleared so
    // that the second round is judged by its own results.
    session_->SetErrorOccurred(false);
    context_->notes.clear();
    archive::BackupSelection selection = Selection();
    // Set in both rounds, though the restore into the client is expected to ignore it and use the
    // data folder.
    selection.TargetFolder = "D:\\Import\\";
    // True means an error was reported. The good mailbox must be there all the same, so a refused
    // entry doesn't stop the remaining ones.
    EXPECT_TRUE(intoFolder ? RestoreClientToFolder(*context_, selection)
                           : RestoreClient(*context_, selection));
    const std::string root = intoFolder ? std::string("D:\\Import") : DataFolder();
    EXPECT_EQ(prefix_.ReadFile(root + "\\Work.fol\\Good.mbx"), "good");

    std::vector<std::string> keys;
    for (const RestoreNote& note : context_->notes)
      keys.push_back(note.messageKey + " " + note.detail);
    // The note quotes the folder as directory.ini spells it. This is the only note expected in
    // both rounds; the evil1 and evil3 entries add none.
    std::vector<std::string> expected = {std::string(kMessageUnsafeEntryName) +
                                         " ..\\..\\..\\Outside"};
    if (!intoFolder) {
      // The restored command line names a folder on the host's drive: the client's own
      // folder is used instead, and the foreign key is left out.
      expected.insert(expected.begin(),
                      {std::string(kMessageRegistryKeySkipped) +
                           " HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                       std::string(kMessageDestinationReplaced) + " " + outsideWindows});
    }
    EXPECT_EQ(keys, expected);
  }
  // Searched from the temporary folder, which holds the prefix, the folder behind D: and the place
  // the command line named.
  EXPECT_TRUE(EvilFiles(temp_.path()).empty());
  EXPECT_FALSE(fs::exists(outside));
  auto run =
      registry_
          .Key(platform::RootKey::kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run")
          .Exists();
  // The query itself must succeed; a failed lookup doesn't count as proof that the key is absent.
  EXPECT_TRUE(run.ok() && !*run);
}

TEST_F(CraftedEudoraTest, DataFolderThatRunsFilesOrIsAnotherUsersIsNotFollowed) {
  const std::string profile = "C:\\users\\" + prefixRoot_.UserName();
  // Each place is a destination the restore must turn down, with the note expected for it. The
  // all-users Startup path is in lower case, so the comparison has to ignore case, and "C:\"
  // stands for a whole drive.
  const struct {
    std::string place;
    std::string_view messageKey;
  } kCases[] = {
      {"C:\\WINDOWS\\system32", kMessageDestinationReplaced},
      {profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
       kMessageDestinationReplaced},
      {"c:\\programdata\\microsoft\\windows\\start menu\\programs\\startup",
       kMessageDestinationReplaced},
      {"C:\\users\\other\\Eudora", kMessageOtherUsersFolder},
      {"C:\\", kMessageDestinationReplaced},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.place);
    // The folder is made first, so the restore can't pass over it merely because it doesn't exist.
    prefix_.MakeFolder(testCase.place);
    std::string escaped;
    // Strings in a .reg file need a backslash before each quote and backslash, so "C:\E.exe" with
    // its quotes is written as \"C:\\E.exe\". The other crafted test leaves this out to imitate
    // the older form.
    for (const char c : "\"C:\\E.exe\" \"" + testCase.place + "\" x.ini") {
      if (c == '\\' || c == '"') escaped += '\\';
      escaped += c;
    }
    WriteForeignArchive(
        kArchive,
        {
            {"infobak.ini", "[Backup]\r\nEmailClient=Eudora\r\n"},
            {"EudorakSettings.reg",
             "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Qualcomm\\Eudora\\CommandLine]\r\n"
             "\"Current\"=\"" +
                 escaped + "\"\r\n"},
            {"directory.ini", "[Directory]\r\nDir1=Work.fol\r\n"},
            {"eudora.ini", "[Settings]\r\n"},
            {"Spool/hook.dll", "library"},
            {"Sigs/start.bat", "script"},
            {"Work.fol/Good.mbx", "good"},
        });
    session_->SetErrorOccurred(false);
    context_->notes.clear();
    // The previous round's restore brought in its own command line and files. Rewriting the hives
    // and removing the data folder makes the files found below come from this round.
    WriteHives(true, true);
    ASSERT_TRUE(files_.RemoveTree(DataFolder()).ok());

    archive::BackupSelection selection = Selection();
    // Unlike the refused entries in the test above, a replaced destination isn't an error: the
    // restore succeeds in the client's own folder and leaves a note.
    EXPECT_FALSE(RestoreClient(*context_, selection)) << session_->LastErrorText();
    // The .dll and .bat files are restored like other files once the destination is the client's
    // own folder; it is the place that decides, not the file type.
    EXPECT_EQ(prefix_.ReadFile(DataFolder() + "\\Spool\\hook.dll"), "library");
    EXPECT_EQ(prefix_.ReadFile(DataFolder() + "\\Sigs\\start.bat"), "script");
    EXPECT_EQ(prefix_.ReadFile(DataFolder() + "\\Work.fol\\Good.mbx"), "good");
    // One name for each top-level entry the archive would have put there, files and folders alike.
    for (const char* name : {"Spool", "Sigs", "Work.fol", "eudora.ini"})
      EXPECT_FALSE(fs::exists(Host(testCase.place) / name)) << name;
    // Fatal on purpose, because the next lines read the first note.
    ASSERT_EQ(context_->notes.size(), 1u);
    EXPECT_EQ(context_->notes[0].messageKey, testCase.messageKey);
    // The client's folder as the command line names it, without a closing backslash.
    std::string named = testCase.place;
    // Only "C:\" is changed, to "C:"; the other places have no closing backslash.
    if (named.ends_with('\\')) named.pop_back();
    EXPECT_EQ(context_->notes[0].detail, named);
  }
}

} // namespace
} // namespace corvane::clients
