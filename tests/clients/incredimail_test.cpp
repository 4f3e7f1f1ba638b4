// IncrediMail: identities found in either registry layout, their keys and folders backed
// up under the client's archive names, restored into the current user's layout, into the
// wizard's folder and into a folder for a manual import, and archives that name folders
// or keys outside the client.

#include <gtest/gtest.h>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/incredimail.h"
#include "registry_snapshot.h"
#include "support/incredimail_fixture.h"

namespace corvane::clients {
namespace {

namespace fs = std::filesystem;
using testing::kIncrediMailAliceKey;
using testing::kIncrediMailBobKey;

// Runs listing, backup and restore of the IncrediMail client against two installation layouts: one
// that belongs to the current user, and an older one under the machine's root key and the program
// folder. Install writes a layout and sets a flag that the path helpers read, so the expected
// folders follow it. The round trips take registry snapshots first, then back up, replace the
// environment, restore and compare; whichever layout was backed up, the result is expected in the
// current user's. The last tests check the conversion of root keys by itself and an archive made
// by hand whose names and keys lead outside the client.
constexpr char kArchive[] = "C:\\backup\\IncrediMail.cvb";
constexpr char kCommonData[] = "C:\\ProgramData\\IM";
constexpr char kOldApplication[] = "C:\\Program Files (x86)\\IncrediMail";
// Written without a root key because the same path is read below the current user's root in one
// layout and below the machine's in the other.
constexpr char kIdentitiesKey[] = "SOFTWARE\\incredimail\\identities";
constexpr char kContentKey[] = "SOFTWARE\\incredimail\\content";

class IncrediMailTest : public ClientTest {
protected:
  // Each test starts in the current user's layout; one that needs the older layout calls
  // Install(true), which clears the first away.
  IncrediMailTest() { Install(false); }

  std::string UserApplication() const {
    return "C:\\users\\" + prefixRoot_.UserName() + "\\AppData\\Local\\IM";
  }
  // The answer depends on machineLayout_, so the same call gives another folder after Install or
  // FreshEnvironment has changed the flag.
  std::string Identities() const {
    return (machineLayout_ ? std::string(kOldApplication) : UserApplication()) + "\\Identities";
  }
  // In the older layout the stationery shares the application folder, which makes this the parent
  // of Identities(); in the current one the two are separate trees.
  std::string Stationery() const {
    return machineLayout_ ? std::string(kOldApplication) : std::string(kCommonData);
  }

  // The installation in the current user's layout or, for an older one, the machine's.
  void Install(bool machineLayout) {
    // The folders of both layouts are removed, so no file of the previous one can be found by
    // mistake. A folder that does not exist is no error here, hence the ignored result.
    for (const std::string& folder :
         {UserApplication(), std::string(kCommonData), std::string(kOldApplication)})
      (void)files_.RemoveTree(folder);
    // The flag must be set before the files are written below, because Identities() and
    // Stationery() choose their folders by it.
    machineLayout_ = machineLayout;
    if (machineLayout) {
      // The user's hive is written without keys, so the client can be found through the machine's
      // keys alone.
      WriteUserHive();
      WriteMachineHive(testing::IncrediMailOldMachineKeys(kOldApplication));
    } else {
      WriteUserHive(testing::IncrediMailUserKeys(UserApplication()));
      WriteMachineHive(testing::IncrediMailMachineKeys(kCommonData));
    }
    testing::WriteIncrediMail(prefix_, Identities(), Stationery());
  }

  // A freshly installed client of the current layout with no identities yet, or no
  // client at all; no files either way.
  void FreshEnvironment(bool installed) {
    // The removals come before the flag is reset at the end, because the path helpers must still
    // name the folders of the layout that was backed up.
    ASSERT_TRUE(files_.RemoveTree(Identities()).ok());
    ASSERT_TRUE(files_.RemoveTree(Stationery()).ok());
    // An installed client is given only its ApplicationPath, which tells a restore where the
    // identity folders belong. Without it there is no such place, even if the archive holds the
    // files.
    WriteUserHive(installed
                      ? std::vector<testing::HiveKeyFixture>{{"SOFTWARE\\incredimail",
                                                              {{"ApplicationPath",
                                                                platform::RegistryValue::String(
                                                                    UserApplication())}}}}
                      : std::vector<testing::HiveKeyFixture>{});
    WriteMachineHive(installed ? testing::IncrediMailMachineKeys(kCommonData)
                               : std::vector<testing::HiveKeyFixture>{});
    // From here on the path helpers name the current user's folders, where a restore is expected
    // to write even after a backup of the older layout.
    machineLayout_ = false;
  }

  // The five items are always ticked, in the order of the live listing; tests vary the identities
  // only.
  static archive::BackupSelection Selection(std::vector<std::string> identities = {"Alice",
                                                                                   "Bob"}) {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kIncrediMail;
    for (std::string& identity : identities)
      selection.Identities.push_back({true, std::move(identity)});
    for (const char* item :
         {"Accounts Settings", "Mail Folders", "Message Rules", "Address Book", "Stationery"})
      selection.Items.push_back({true, item});
    return selection;
  }

  void BackUp(const archive::BackupSelection& selection = Selection()) {
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  // An entry extracted without its folders, read back.
  std::string Entry(std::string_view name) {
    // The calls must keep this order: files are selected between BeginExtract and EndExtract, and
    // the archive is named when the selection is extracted.
    session_->BeginExtract();
    session_->SelectFile(name, "C:\\check\\");
    session_->ExtractSelected(kArchive);
    session_->EndExtract();
    // For Alice\identity.reg this keeps identity.reg. A name without a backslash, such as
    // infobak.ini, is kept whole, since npos plus one wraps round to zero.
    const std::string base(name.substr(name.rfind('\\') + 1));
    // Entries with the same base name share one path in C:\check, such as the identity.reg of
    // Alice and of Bob, so the contents are returned at once and not the path.
    return prefix_.ReadFile("C:\\check\\" + base);
  }

  // The fixture's files of the backed-up identities, as a restore lays them out.
  static std::map<std::string, std::string> RestoredIdentityFiles() {
    std::map<std::string, std::string> files;
    for (const auto& [relative, contents] : testing::IncrediMailIdentityFiles()) {
      // Files that the backup does not take are left out, so that the rest can be compared with a
      // restored folder as a whole.
      if (testing::IncrediMailUncoveredFiles().count(relative) == 0) files[relative] = contents;
    }
    return files;
  }
  static std::map<std::string, std::string> RestoredStationery() {
    std::map<std::string, std::string> files = testing::IncrediMailStationeryFiles();
    // The Fonts folder is not among the stationery folders the archive holds, so its file cannot
    // come back.
    files.erase("Fonts/extra.ttf");
    return files;
  }

  // The snapshot's paths are relative to the given key and case-folded, with an empty path for the
  // key itself. That is why a snapshot of the machine's key can be compared with one of the
  // user's.
  RegistrySnapshot Settings(platform::RootKey root, std::string_view key) {
    return SnapshotBelow(registry_, root, key);
  }

  // Has to change together with the hives and files, or the helpers would name folders of a layout
  // that is not installed.
  bool machineLayout_ = false;
};

TEST_F(IncrediMailTest, ListingNamesTheValidIdentitiesByLayout) {
  // Both layouts run in one test, because Install removes what the previous round left.
  for (const bool machine : {false, true}) {
    SCOPED_TRACE(machine);
    Install(machine);
    std::vector<std::string> identities;
    std::vector<std::string> items;
    EXPECT_TRUE(ListLiveClient(*context_, kIncrediMail, identities, items));
    // The invalid identity is left out; the nameless one is numbered among the valid
    // ones in the current layout only.
    EXPECT_EQ(identities, (machine ? std::vector<std::string>{"Alice", "Bob", ""}
                                   : std::vector<std::string>{"Alice", "Bob", "[Identity3]"}));
    EXPECT_EQ(items, (std::vector<std::string>{"Accounts Settings", "Mail Folders", "Message Rules",
                                               "Address Book", "Stationery"}));
  }
}

TEST_F(IncrediMailTest, BackupStoresEveryItemUnderItsArchiveName) {
  // The nameless identity is found by the numbered caption the listing gave it; the
  // invalid one matches no key.
  BackUp(Selection({"Alice", "Bob", "[Identity3]", "Old"}));
  const std::string alice(kIncrediMailAliceKey);
  const std::string bob(kIncrediMailBobKey);
  const std::string nameless(testing::kIncrediMailNamelessKey);
  // Two names are in use for one identity: exports and the rule order are filed under its caption,
  // while mail, attachments and address book are filed under its key's name. The manifest has to
  // join the two for a restore.
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "Alice\\identity.reg",
                           "Alice\\account.reg",
                           alice + "\\Message Store\\Inbox.iml",
                           alice + "\\Message Store\\Inbox.imm",
                           alice + "\\Message Store\\Sent Items.imm",
                           alice + "\\Attachments\\photo.jpg",
                           "Alice\\rules.reg",
                           "Alice\\RuleOrder.dat",
                           alice + "\\AddressBook\\addrbook.imb",
                           // Bob has no rules key and no rule order.
                           "Bob\\identity.reg",
                           "Bob\\account.reg",
                           bob + "\\Message Store\\Inbox.imm",
                           bob + "\\AddressBook\\addrbook.imb",
                           // The nameless identity has no accounts key, rules or address book.
                           "[Identity3]\\identity.reg",
                           nameless + "\\Message Store\\Inbox.imm",
                           "Stationery\\Animation\\dance.ima",
                           "Stationery\\ECard\\birthday.imc",
                           "Stationery\\Emoticon\\smile.ime",
                           "Stationery\\Letter\\Blue Sky.iml",
                           "Stationery\\Notifier\\bell.imn",
                           "Stationery\\Skin\\Classic.ims",
                           "Stationery\\Sound\\ding.wav",
                           "Stationery\\Image\\logo.jpg",
                           "stationery.reg",
                           "infobak.ini",
                       }));

  // Called for its effect: it leaves the manifest in C:\check, where the next line opens it.
  Entry("infobak.ini");
  const platform::IniFile manifest(Host("C:\\check\\infobak.ini"));
  EXPECT_EQ(archive::ReadClientManifest(manifest).identities,
            (std::vector<std::string>{"Alice", "Bob", "[Identity3]", "Old"}));
  // This list runs parallel to the identities above. Old has no key, so an empty value keeps its
  // fourth place and each position still means the same identity in both lists.
  EXPECT_EQ(archive::ReadNumberedValues(manifest, "Directory", "Item"),
            (std::vector<std::string>{alice, bob, nameless, ""}));

  // The identity's key alone; accounts and rules in files of their own.
  const std::string identity = Entry("Alice\\identity.reg");
  // The bracket closing right after the key's name shows that this is the identity's own key and
  // not one of its subkeys.
  EXPECT_NE(identity.find("[HKEY_CURRENT_USER\\SOFTWARE\\incredimail\\identities\\" + alice + "]"),
            std::string::npos);
  EXPECT_EQ(identity.find("accounts"), std::string::npos);
  EXPECT_NE(Entry("Alice\\account.reg").find("\\accounts\\{0001}]"), std::string::npos);
}

TEST_F(IncrediMailTest, RestoreIntoAFreshInstallationBringsBackFoldersAndKeys) {
  // The snapshots have to be taken now, since FreshEnvironment replaces the hive they are read
  // from.
  const RegistrySnapshot identities = Settings(platform::RootKey::kCurrentUser, kIdentitiesKey);
  const RegistrySnapshot content = Settings(platform::RootKey::kCurrentUser, kContentKey);
  BackUp();
  FreshEnvironment(true);

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  // Attachments return into the message store, the rule order into the identity's folder.
  EXPECT_EQ(FilesBelow(Identities()), RestoredIdentityFiles());
  EXPECT_EQ(FilesBelow(Stationery()), RestoredStationery());
  // The snapshot covers every identity in the registry, but only Alice and Bob were backed up. The
  // loop drops the others and keeps the empty path, which stands for the identities key itself.
  RegistrySnapshot backedUp = identities;
  for (auto it = backedUp.begin(); it != backedUp.end();) {
    const bool ofBackedUpIdentity =
        it->first.empty() ||
        it->first.starts_with(platform::FoldCase(std::string(kIncrediMailAliceKey))) ||
        it->first.starts_with(platform::FoldCase(std::string(kIncrediMailBobKey)));
    // Erasing invalidates the iterator, so the loop continues with the one erase returns.
    it = ofBackedUpIdentity ? std::next(it) : backedUp.erase(it);
  }
  EXPECT_EQ(Settings(platform::RootKey::kCurrentUser, kIdentitiesKey), backedUp);
  EXPECT_EQ(Settings(platform::RootKey::kCurrentUser, kContentKey), content);
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 60, 100}));
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(IncrediMailTest, MachineLayoutIsRestoredAsTheCurrentUsers) {
  Install(true);
  const RegistrySnapshot alice =
      Settings(platform::RootKey::kLocalMachine,
               std::string(kIdentitiesKey) + "\\" + std::string(kIncrediMailAliceKey));
  const RegistrySnapshot content = Settings(platform::RootKey::kLocalMachine, kContentKey);
  BackUp();
  // The archive still names the machine's root, which shows that the keys are converted during the
  // restore and not during the backup.
  EXPECT_NE(Entry("Alice\\account.reg").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\incredimail"),
            std::string::npos);
  // This also switches the path helpers back, so Identities() in the comparison below means the
  // current user's folder and no longer the old program folder.
  FreshEnvironment(true);

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(Identities()), RestoredIdentityFiles());
  EXPECT_EQ(FilesBelow(kCommonData), RestoredStationery());
  EXPECT_EQ(Settings(platform::RootKey::kCurrentUser,
                     std::string(kIdentitiesKey) + "\\" + std::string(kIncrediMailAliceKey)),
            alice);
  EXPECT_EQ(Settings(platform::RootKey::kCurrentUser, kContentKey), content);
  // The converted keys must not be written under their old root as well.
  EXPECT_TRUE(Settings(platform::RootKey::kLocalMachine, kIdentitiesKey).empty());
}

TEST_F(IncrediMailTest, WithoutAnApplicationFolderOnlyTheKeysAreRestored) {
  BackUp();
  FreshEnvironment(false);

  // Folders without a place to go are noted but do not count as a failure.
  EXPECT_FALSE(RestoreClient(*context_, Selection()));
  EXPECT_FALSE(Settings(platform::RootKey::kCurrentUser, kIdentitiesKey).empty());
  // An empty application path joined with a folder name would lead to the root of the drive, for
  // instance to C:\Identities. This check and the next one make sure that nothing is written
  // there.
  EXPECT_FALSE(fs::exists(Host("C:\\Identities")));
  EXPECT_FALSE(fs::exists(Host("C:\\Animation")));
  std::vector<std::string> notes;
  for (const RestoreNote& note : context_->notes)
    notes.push_back(note.messageKey + " " + note.detail);
  const std::string missing(kMessageClientFolderMissing);
  // There is one note for each identity's folder, named by its key, and a single one for all the
  // stationery.
  EXPECT_EQ(notes, (std::vector<std::string>{missing + " " + std::string(kIncrediMailAliceKey),
                                             missing + " " + std::string(kIncrediMailBobKey),
                                             missing + " Stationery"}));
}

TEST_F(IncrediMailTest, TheWizardsChoiceTakesTheIdentityFoldersOnly) {
  BackUp();
  FreshEnvironment(true);
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Restore";
  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  // The identity folders stand directly below Incredimail, without the Identities level they have
  // in the client's own folder.
  EXPECT_EQ(FilesBelow("D:\\Restore\\Incredimail"), RestoredIdentityFiles());
  // The wizard's folder does not apply to the stationery, which goes to the client's own place.
  EXPECT_EQ(FilesBelow(Stationery()), RestoredStationery());
  EXPECT_FALSE(fs::exists(Host(Identities())));
}

TEST_F(IncrediMailTest, RestoreIntoAFolderKeepsTheArchiveLayout) {
  // The nameless identity comes back under its numbered caption and its key's folder.
  BackUp(Selection({"Alice", "Bob", "[Identity3]"}));
  archive::BackupSelection selection = Selection({"Alice", "Bob", "[Identity3]"});
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();

  std::map<std::string, std::string> found = FilesBelow("C:\\Import");
  for (auto& [relative, contents] : found) {
    // Only the presence of the exports is compared: the fixture has no text for them, so their
    // contents are emptied on this side and given as empty on the other.
    if (relative.ends_with(".reg")) contents.clear();
  }
  const std::string alice(kIncrediMailAliceKey);
  const std::string bob(kIncrediMailBobKey);
  const auto& identityFiles = testing::IncrediMailIdentityFiles();
  std::map<std::string, std::string> expected = {
      {"Alice/identity.reg", ""},
      {"Alice/account.reg", ""},
      {"Alice/rules.reg", ""},
      {"Alice/RuleOrder.dat", identityFiles.at(alice + "/RuleOrder.dat")},
      {"Bob/identity.reg", ""},
      {"Bob/account.reg", ""},
      {"[Identity3]/identity.reg", ""},
      {"stationery.reg", ""},
  };
  // RestoredIdentityFiles covers Alice and Bob only, so the nameless identity's one mail file is
  // added by hand.
  const std::string namelessInbox =
      std::string(testing::kIncrediMailNamelessKey) + "/Message Store/Inbox.imm";
  expected[namelessInbox] = identityFiles.at(namelessInbox);
  for (const auto& [relative, contents] : RestoredIdentityFiles()) {
    // The rule order is expected under the caption, as listed above, and must not be expected a
    // second time in the key's folder. The other files keep their fixture paths, the same as after
    // a direct restore.
    if (!relative.ends_with("RuleOrder.dat")) expected[relative] = contents;
  }
  for (const auto& [relative, contents] : RestoredStationery())
    expected["Stationery/" + relative] = contents;
  EXPECT_EQ(found, expected);
}

TEST_F(IncrediMailTest, MachineKeysBecomeTheCurrentUsers) {
  // Only a root key at the start of a bracketed line is replaced, in any letter case and after
  // leading spaces, which are kept. The same words later in the path or inside a value stay, so
  // the second case changes its first root and not the last part.
  const struct {
    std::string line;
    std::string converted;
  } kCases[] = {
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\incredimail]", "[HKEY_CURRENT_USER\\SOFTWARE\\incredimail]"},
      {"  [hkey_Local_Machine\\a\\HKEY_LOCAL_MACHINE]",
       "  [HKEY_CURRENT_USER\\a\\HKEY_LOCAL_MACHINE]"},
      {"[HKEY_CURRENT_USER\\SOFTWARE\\incredimail]", "[HKEY_CURRENT_USER\\SOFTWARE\\incredimail]"},
      {"\"Path\"=\"HKEY_LOCAL_MACHINE\\x\"", "\"Path\"=\"HKEY_LOCAL_MACHINE\\x\""},
      {"REGEDIT4", "REGEDIT4"},
  };
  for (const auto& testCase : kCases) {
    // One line goes in and one comes out, whether or not it was changed.
    EXPECT_EQ(incredimail::MachineKeysToUser({testCase.line}),
              std::vector<std::string>{testCase.converted});
  }
}

// An archive whose manifest and exports name folders and keys outside the client.
TEST_F(IncrediMailTest, ForeignNamesAndKeysAreRefused) {
  prefix_.WriteFile("C:\\craft\\Alice\\identity.reg",
                    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\incredimail\\identities\\"
                    "{1}]\r\n\"Identity\"=\"Alice\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\"
                    "Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"Evil\"=\"C:\\evil.exe\"\r\n");
  auto manifest = archive::StartManifest(files_, "C:\\craft", archive::kClientManifestName);
  ASSERT_TRUE(manifest.ok());
  ASSERT_TRUE(manifest->WriteString("Backup", "EmailClient", "IncrediMail").ok());
  ASSERT_TRUE(
      archive::WriteNumberedValues(*manifest, "Identities", "Item", {"Alice", "..\\..\\Evil"})
          .ok());
  // By position, Alice gets ..\Outside as her folder and the second identity gets {2}. Each
  // identity therefore has one name that leads outside: Alice her folder, the other its caption.
  ASSERT_TRUE(
      archive::WriteNumberedValues(*manifest, "Directory", "Item", {"..\\Outside", "{2}"}).ok());
  // The manifest has to be on disk before the session adds it to the archive.
  ASSERT_TRUE(manifest->Flush().ok());
  session_->BeginAdd();
  session_->AddFile("C:\\craft\\Alice\\identity.reg", "", "C:\\craft\\");
  session_->AddFile("C:\\craft\\infobak.ini", "", "C:\\craft\\");
  session_->CommitAdd(kArchive);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();

  archive::BackupSelection selection = Selection({"Alice", "..\\..\\Evil"});
  selection.TargetFolder = "C:\\Import\\";
  // The folder restore goes first and imports nothing, so the registry checks after the loop see
  // what the direct restore did.
  for (const bool intoFolder : {false, true}) {
    SCOPED_TRACE(intoFolder);
    context_->notes.clear();
    // The error flag and the notes carry over between restores; each round has to be judged by its
    // own.
    session_->SetErrorOccurred(false);
    EXPECT_TRUE(intoFolder ? RestoreClientToFolder(*context_, selection)
                           : RestoreClient(*context_, selection));
    std::vector<std::string> notes;
    for (const RestoreNote& note : context_->notes)
      notes.push_back(note.messageKey + " " + note.detail);
    const std::string unsafe(kMessageUnsafeEntryName);
    std::vector<std::string> expected = {unsafe + " ..\\Outside"};
    // A folder restore creates folders named by caption, so the second caption is refused there. A
    // direct restore uses the key folders instead, but it imports the export and therefore meets
    // the foreign key.
    if (intoFolder) {
      expected.push_back(unsafe + " ..\\..\\Evil");
    } else {
      // Machine keys become the user's; what lies outside the identities does not come in.
      expected.push_back(std::string(kMessageRegistryKeySkipped) +
                         " HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    }
    EXPECT_EQ(notes, expected);
  }
  auto identity =
      registry_.Key(platform::RootKey::kCurrentUser, std::string(kIdentitiesKey) + "\\{1}")
          .ReadString("Identity");
  ASSERT_TRUE(identity.ok());
  // The export names this key under the machine's root; finding it here shows that it was
  // converted and imported although the other key of the same file was refused.
  EXPECT_EQ(identity->value_or(""), "Alice");
  auto run =
      registry_
          .Key(platform::RootKey::kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run")
          .Exists();
  EXPECT_TRUE(run.ok() && !*run);
  // From C:\Import the caption ..\..\Evil would end at C:\Evil, as climbing stops at the root of
  // the drive.
  EXPECT_FALSE(fs::exists(Host("C:\\Evil")));
  EXPECT_FALSE(fs::exists(Host("C:\\Outside")));
  // The direct restore works below the Identities folder, so ..\Outside would land beside it in
  // the application folder. Below C:\Import the same name would give the C:\Outside checked above.
  EXPECT_FALSE(fs::exists(Host(UserApplication() + "\\Outside")));
}

} // namespace
} // namespace corvane::clients
