// Outlook: profiles, Outlook folders, outside stores and signatures, backed up, restored
// into the client (on the same machine and for another user), into a folder, and the
// registry forms and store paths a restore rewrites.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/outlook.h"
#include "clients/outlook_profiles.h"
#include "support/outlook_fixture.h"

namespace corvane::clients {
namespace {

using platform::RegistryValue;
using testing::HiveKeyFixture;

// Runs Outlook backups and restores end to end on files and a user registry hive that the fixture
// writes. A test backs the installation up to one archive, or builds an archive by hand, then
// removes or changes what is on the machine and restores. It then compares files and registry
// snapshots with the data written at the start, so snapshots have to be taken before anything is
// emptied. Restores also leave notes in the context, which some tests check. The tests at the end
// call the profile and store path functions directly, without an archive.
constexpr char kArchive[] = "C:\\backup\\Outlook.cvb";
// WriteUserHiveFor fills this key, and its values decide which user's folders the client code
// works with.
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The "Signatures" value below these keys names the signatures folder; which version's key is
// read, and in what order, differs between backup and restore.
constexpr char kGeneral10[] = "Software\\Microsoft\\Office\\10.0\\Common\\General";
constexpr char kGeneral11[] = "Software\\Microsoft\\Office\\11.0\\Common\\General";
constexpr char kGeneral9[] = "Software\\Microsoft\\Office\\9.0\\Common\\General";

// The order counts: the live listing and the manifest are both compared with this list item by
// item.
const std::vector<std::string> kItems = {"Accounts Settings", "Mail Folders", "Personal Store",
                                         "Message Rules",     "Address Book", "Signatures"};

// Every key below a key, by path relative to it, with its values.
using RegistrySnapshot = std::map<std::string, std::map<std::string, RegistryValue>>;

// The map is taken by value, so the caller's expected files stay whole; a name that is not in the
// map changes nothing.
template <class Map> Map Without(Map files, const std::string& name) {
  files.erase(name);
  return files;
}

// Each test starts from a complete installation of the prefix's own user; tests that need another
// user or other keys write the hive again.
class OutlookTest : public ClientTest {
protected:
  OutlookTest() {
    // folders_ has to be set first, because both the files and the registry keys written next are
    // built from it.
    folders_ = FoldersOf(prefixRoot_.UserName());
    testing::WriteOutlook(prefix_, folders_);
    WriteUserHive(testing::OutlookUserKeys(folders_));
  }

  // Takes any user name, so a test can lay out a second user's installation beside the one in
  // folders_.
  static testing::OutlookFolders FoldersOf(const std::string& user) {
    const std::string profile = "C:\\users\\" + user;
    return {profile + "\\AppData\\Roaming", profile + "\\AppData\\Local", profile + "\\Documents"};
  }

  // The user hive with these keys and shell folders naming folders.
  void WriteUserHiveFor(const testing::OutlookFolders& folders, std::vector<HiveKeyFixture> keys) {
    // keys is a copy, so adding the shell folders does not alter the caller's list.
    keys.push_back({kShellFolders,
                    {{"AppData", RegistryValue::String(folders.appData)},
                     {"Local AppData", RegistryValue::String(folders.localAppData)},
                     {"Personal", RegistryValue::String(folders.documents)}}});
    WriteUserHive(keys, false);
  }

  std::string Roaming() const { return folders_.appData + "\\Microsoft\\Outlook"; }
  std::string Local() const { return folders_.localAppData + "\\Microsoft\\Outlook"; }
  std::string SignaturesFolder() const { return folders_.appData + "\\Microsoft\\Signatures"; }
  std::string DocumentsStores() const {
    return folders_.documents + "\\" + std::string(testing::kOutlookDocumentsFolder);
  }

  // Serves for backup and restore alike. The flag ticks only the profile "Outlook"; "Work" and all
  // the items stay ticked, so a test using it shows what hangs on the first profile alone.
  archive::BackupSelection Selection(bool firstProfile = true) const {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kOutlook;
    selection.Identities = {{firstProfile, "Outlook"}, {true, "Work"}};
    for (const std::string& item : kItems)
      selection.Items.push_back({true, item});
    return selection;
  }

  void BackUp(bool firstProfile = true) {
    // The backup's result converts to true on failure. A failed ASSERT leaves only this helper, so
    // the calling test records the failure and runs on.
    ASSERT_FALSE(BackupClient(*context_, Selection(firstProfile))) << session_->LastErrorText();
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }

  // Paths in the result are relative to keyPath, which lets the same profiles be compared under
  // two different keys. A missing key gives an empty map, while a key without values still gives
  // one entry with an empty path.
  RegistrySnapshot Snapshot(std::string_view keyPath) {
    RegistrySnapshot snapshot;
    Collect(registry_.Key(platform::RootKey::kCurrentUser, keyPath), "", snapshot);
    return snapshot;
  }

  // Walks the key depth first. The key itself is stored under "", its subkey Work under "\Work",
  // and a service below that under "\Work\" and the service's name.
  void Collect(const platform::RegistryKey& key, const std::string& relative,
               RegistrySnapshot& snapshot) {
    // A key whose existence cannot be read counts as missing.
    if (!key.Exists().value_or(false)) return;
    // Taking the reference creates the entry even when the key has no values, so empty keys count
    // in a comparison too.
    auto& values = snapshot[relative];
    for (platform::NamedValue& value : key.Values().value_or({}))
      values[value.name] = std::move(value.value);
    for (const std::string& name : key.SubkeyNames().value_or({}))
      Collect(key.Subkey(name), relative + "\\" + name, snapshot);
  }

  bool KeyExists(std::string_view path) {
    return registry_.Key(platform::RootKey::kCurrentUser, path).Exists().value_or(false);
  }

  // Nothing of the installation left but Office itself (its signatures names).
  void EmptyTheEnvironment(const testing::OutlookFolders& userFolders) {
    // userFolders goes only into the hive. The version 10.0 key stays because a restore finds the
    // signatures folder through it.
    WriteUserHiveFor(userFolders,
                     {{kGeneral10, {{"Signatures", RegistryValue::String("Signatures")}}}});
    // These paths come from folders_, not from userFolders, so another user's files survive the
    // emptying.
    for (const std::string& folder : {Roaming(), Local(), SignaturesFolder(), DocumentsStores(),
                                      std::string(testing::kOutlookDriveDFolder)}) {
      ASSERT_TRUE(files_.RemoveTree(folder).ok());
    }
  }

  // Reads one store path as text whichever way the value holds it. Problems come back as marker
  // strings, so a failed comparison shows what was wrong instead of ending the test.
  std::string StorePath(std::string_view profilesKey, const std::string& service,
                        std::string_view value) {
    const platform::RegistryKey key =
        registry_.Key(platform::RootKey::kCurrentUser, profilesKey).Subkey(service);
    const auto read = key.ReadValue(value);
    if (!read.ok() || !*read) return "<missing>";
    if (value == outlook::kUnicodeStorePathValue)
      return outlook::DecodeUnicodeStorePath((*read)->data);
    // A path held as bytes must carry its closing zero: the six bytes of "a.pst" and a zero give
    // "a.pst", and without the zero the marker is returned.
    if ((*read)->type == platform::ValueType::kBinary) {
      const std::string& bytes = (*read)->data;
      return bytes.back() == '\0' ? bytes.substr(0, bytes.size() - 1) : "<unterminated>";
    }
    // Plain string values end up here, such as the one in the hand-written setting.reg of the
    // crafted archive test.
    return (*read)->AsText();
  }

  testing::OutlookFolders folders_;
};

TEST_F(OutlookTest, ListsProfilesAndTheFixedItems) {
  // Item names are looked up as messages, so the test supplies the texts; they have the order of
  // kItems, which the result is compared with.
  messages_ = archive::MapMessageSource({{"Message58", "Accounts Settings"},
                                         {"Message59", "Mail Folders"},
                                         {"Message60", "Personal Store"},
                                         {"Message61", "Message Rules"},
                                         {"Message62", "Address Book"},
                                         {"Message63", "Signatures"}});
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_FALSE(ListLiveClient(*context_, kOutlook, identities, items));
  EXPECT_EQ(identities, (std::vector<std::string>{"Outlook", "Work"}));
  EXPECT_EQ(items, kItems);
}

TEST_F(OutlookTest, BackupHoldsEveryEntryOfTheLayout) {
  archive::BackupSelection selection = Selection();
  // With only the second profile unticked, the stores named by "Work" alone, Private.pst and
  // Persönlich.pst, are still expected below. The tick of the first profile is the one that
  // decides.
  selection.Identities[1].Ticked = false;
  ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();

  // The comparison fixes the order of the entries as well as their names. The folder on D: also
  // holds Old.pst, which must not appear: single stores are archived, not the whole folder.
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "app\\outlook.FAV",
                           "app\\Outlook.NK2",
                           "app\\Outlook.rwz",
                           "app\\Outlook.srs",
                           "app\\Outlook.xml",
                           "local\\Archive.pst",
                           "local\\extend.dat",
                           "local\\Outlook.pst",
                           "setting.reg",
                           "setting2.reg",
                           "accounts1.reg",
                           "accounts2.reg",
                           // The first profile's folder of D:, which the second profile
                           // names in other letter case; the local stores are not here.
                           "Others\\Dir1\\Projects.pst",
                           "Others\\Dir1\\Private.pst",
                           "Others\\Dir2\\Persönlich.pst",
                           "Others.ini",
                           "Signatures\\Work.htm",
                           "Signatures\\Work.rtf",
                           "Signatures\\Work.txt",
                           "infobak.ini",
                       }));

  platform::IniFile others = Manifest("Others.ini");
  // The names tie each original folder to its place in the archive: files below Others\Dir1 came
  // from the folder given as Dir1. The paths end in a backslash, unlike those in infobak.ini.
  EXPECT_EQ(others.ReadSectionValues("Directory"),
            (std::vector<std::string>{"Dir1=D:\\Mail\\", "Dir2=" + DocumentsStores() + "\\"}));

  // Every profile and item, ticked or not, and the two folders stores are moved from.
  platform::IniFile manifest = Manifest("infobak.ini");
  EXPECT_EQ(manifest.ReadString("Backup", "EmailClient", ""), "Outlook");
  // "Work" was unticked above and is listed all the same.
  EXPECT_EQ(archive::ReadNumberedValues(manifest, "Identities", "Item"),
            (std::vector<std::string>{"Outlook", "Work"}));
  EXPECT_EQ(archive::ReadNumberedValues(manifest, "Items", "Item"), kItems);
  EXPECT_EQ(
      manifest.ReadSectionValues("Directory"),
      (std::vector<std::string>{"Dir1=" + folders_.appData, "Dir2=" + folders_.localAppData}));

  // The exported registry files are still in the work folder after the backup, so their text can
  // be checked there. The key looked for is a service two levels below the profiles key, which
  // proves that the export includes subkeys.
  const std::string setting = prefix_.ReadFile("C:\\work\\setting.reg");
  EXPECT_NE(setting.find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\"
                         "Windows Messaging Subsystem\\Profiles\\Work\\"
                         "a2c7b0e4d1f34e2c9b8a7f6e5d4c3b2a]"),
            std::string::npos);
  // A key the backup finds missing is neither created nor exported.
  EXPECT_FALSE(KeyExists("Program\\Microsoft\\Office\\Outlook"));
  // A line with "[" opens a key in a registry file, so finding none means the export is empty. The
  // archive lists accounts1.reg even so.
  EXPECT_EQ(prefix_.ReadFile("C:\\work\\accounts1.reg").find('['), std::string::npos);
  EXPECT_NE(prefix_.ReadFile("C:\\work\\accounts2.reg").find("OMI Account Manager\\Accounts"),
            std::string::npos);

  std::vector<std::string> labels;
  for (const archive::ProgressGroup& group : session_->ProgressGroups())
    labels.push_back(group.label);
  // Labels repeat because one item can open several progress groups: "Personal Store" has four
  // here and "Message Rules" three.
  EXPECT_EQ(labels, (std::vector<std::string>{"Mail Folders", "Personal Store", "Personal Store",
                                              "Personal Store", "Personal Store", "Message Rules",
                                              "Message Rules", "Message Rules", "Address Book",
                                              "Signatures"}));
}

TEST_F(OutlookTest, TheFirstProfileUntickedLeavesTheMailDataAlone) {
  // All items are ticked, yet only the signatures and the manifest are stored; everything else
  // depends on the first profile.
  BackUp(false);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Signatures\\Work.htm", "Signatures\\Work.rtf",
                                                 "Signatures\\Work.txt", "infobak.ini"}));

  // A full archive restored with the first profile unticked only drops the favorites cache.
  BackUp();
  // The profiles, the signatures and one store are removed so that anything the restore wrongly
  // brought back would show.
  ASSERT_TRUE(registry_.Key(platform::RootKey::kCurrentUser, outlook::kProfilesKey).Delete().ok());
  ASSERT_TRUE(files_.RemoveTree(SignaturesFolder()).ok());
  ASSERT_TRUE(files_.DeleteFile(Local() + "\\Outlook.pst").ok());
  archive::BackupSelection selection = Selection(false);
  EXPECT_FALSE(RestoreClient(*context_, selection));
  EXPECT_FALSE(KeyExists(outlook::kProfilesKey));
  // The older key is checked too, since a full restore writes the profiles under both keys.
  EXPECT_FALSE(KeyExists(outlook::kOlderProfilesKey));
  EXPECT_FALSE(files_.FileExists(Local() + "\\Outlook.pst"));
  // Signatures behave differently in the two directions: a backup stores them without the first
  // profile, a restore then leaves them out.
  EXPECT_FALSE(files_.FolderExists(SignaturesFolder()));
  // The roaming files were never deleted, so this shows that the restore removed outlook.FAV and
  // left the others as they were.
  EXPECT_EQ(FilesBelow(Roaming()), Without(testing::OutlookRoamingFiles(), "outlook.FAV"));
}

TEST_F(OutlookTest, DirectRestoreBringsBackEveryFileAndValue) {
  BackUp();
  // Taken before the environment is emptied; afterwards there would be nothing to compare with.
  const RegistrySnapshot profiles = Snapshot(outlook::kProfilesKey);
  const RegistrySnapshot settings = Snapshot("Software\\Microsoft\\Office\\11.0\\Outlook");
  const RegistrySnapshot accounts = Snapshot("Software\\Microsoft\\Office\\Outlook");
  EmptyTheEnvironment(folders_);

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(Roaming()), Without(testing::OutlookRoamingFiles(), "outlook.FAV"));
  EXPECT_EQ(FilesBelow(Local()), testing::OutlookLocalFiles());
  EXPECT_EQ(FilesBelow(SignaturesFolder()), testing::OutlookSignatureFiles());
  // Old.pst went with the folder and was not in the archive, so it does not come back.
  EXPECT_EQ(FilesBelow(testing::kOutlookDriveDFolder),
            Without(testing::OutlookDriveDFiles(), "Old.pst"));
  EXPECT_EQ(FilesBelow(DocumentsStores()), testing::OutlookDocumentsFiles());

  // The same machine and user: every store path stays as it was, in both forms.
  EXPECT_EQ(Snapshot(outlook::kProfilesKey), profiles);
  // The backup was made with the profiles under the newer key only; the restore has to create the
  // older one with the same contents.
  EXPECT_EQ(Snapshot(outlook::kOlderProfilesKey), profiles);
  EXPECT_EQ(Snapshot("Software\\Microsoft\\Office\\11.0\\Outlook"), settings);
  EXPECT_EQ(Snapshot("Software\\Microsoft\\Office\\Outlook"), accounts);
  EXPECT_FALSE(KeyExists("Program\\Microsoft\\Office\\Outlook"));
  // A restore to the same user and drives has nothing to replace or skip, so it leaves no note.
  EXPECT_TRUE(context_->notes.empty());
}

// An archive another user made, restored where that user's folders still exist and
// drive D: does not.
TEST_F(OutlookTest, AnotherUsersArchiveMovesEveryStoreToThisUser) {
  const testing::OutlookFolders alice = FoldersOf("alice");
  testing::WriteOutlook(prefix_, alice);
  WriteUserHiveFor(alice, testing::OutlookUserKeys(alice));
  BackUp();

  EmptyTheEnvironment(folders_);
  ASSERT_TRUE(files_.DeleteFile(alice.appData + "\\Microsoft\\Outlook\\Outlook.xml").ok());
  std::filesystem::remove(prefix_.Root() / "dosdevices" / "d:");

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(Roaming()), Without(testing::OutlookRoamingFiles(), "outlook.FAV"));
  // The other user's folder gets no second copy.
  EXPECT_FALSE(files_.FileExists(alice.appData + "\\Microsoft\\Outlook\\Outlook.xml"));
  // Stores of the missing drive join the local stores; those of the other user's
  // documents go to the same folder of this user's documents, and the report says so.
  std::map<std::string, std::string> local = testing::OutlookLocalFiles();
  for (const auto& [name, contents] : Without(testing::OutlookDriveDFiles(), "Old.pst"))
    local[name] = contents;
  EXPECT_EQ(FilesBelow(Local()), local);
  EXPECT_EQ(FilesBelow(DocumentsStores()), testing::OutlookDocumentsFiles());
  ASSERT_EQ(context_->notes.size(), 1u);
  EXPECT_EQ(context_->notes[0].messageKey, kMessageFolderMoved);
  EXPECT_EQ(context_->notes[0].detail, alice.documents + "\\Outlook-Dateien\\ \u2192 " +
                                           DocumentsStores() + "\\");

  const std::string here = Local() + "\\";
  struct StoreValue {
    std::string profileAndService;
    std::string_view value;
    std::string path;
  };
  const StoreValue kExpected[] = {
      {"Outlook\\13dbb0c8aa05101a9bb000aa002fc45a", outlook::kStorePathValue, here + "Outlook.pst"},
      {"Outlook\\4c8f4f4a1e4c4b4c8c6b1a2b3c4d5e6f", outlook::kStorePathValue,
       here + "Projects.pst"},
      {"Work\\0a0d020000000000c000000000000046", outlook::kStorePathValue, here + "Archive.pst"},
      {"Work\\0a0d020000000000c000000000000046", outlook::kUnicodeStorePathValue,
       here + "Archive.pst"},
      {"Work\\8503020000000000c000000000000046", outlook::kStorePathValue, here + "Private.pst"},
      {"Work\\a2c7b0e4d1f34e2c9b8a7f6e5d4c3b2a", outlook::kUnicodeStorePathValue,
       DocumentsStores() + "\\Persönlich.pst"},
  };
  for (const std::string_view form : {outlook::kProfilesKey, outlook::kOlderProfilesKey}) {
    for (const StoreValue& expected : kExpected) {
      EXPECT_EQ(StorePath(form, expected.profileAndService, expected.value), expected.path)
          << form << " " << expected.profileAndService << " " << expected.value;
    }
  }
  // The UTF-16 form ends as the client writes it.
  const auto wide = registry_.Key(platform::RootKey::kCurrentUser, outlook::kProfilesKey)
                        .Subkey("Work\\a2c7b0e4d1f34e2c9b8a7f6e5d4c3b2a")
                        .ReadBinary(outlook::kUnicodeStorePathValue);
  ASSERT_TRUE(wide.ok() && *wide);
  EXPECT_EQ(**wide, outlook::EncodeUnicodeStorePath(DocumentsStores() + "\\Persönlich.pst"));
}

// An archive made where the profiles lie in the older form, as on the older Windows.
TEST_F(OutlookTest, ProfilesOfTheOlderFormAreRestoredInBothForms) {
  WriteUserHive(testing::OutlookUserKeys(folders_, outlook::kOlderProfilesKey));
  const RegistrySnapshot profiles = Snapshot(outlook::kOlderProfilesKey);
  ASSERT_FALSE(profiles.empty());
  // The archive is put together by hand from just an exported profiles key and a manifest.
  prefix_.MakeFolder("C:\\craft");
  ASSERT_TRUE(exporter_.ExportKey("HKEY_CURRENT_USER", outlook::kOlderProfilesKey, true,
                                  "C:\\craft\\setting.reg"));
  ASSERT_TRUE(archive::WriteClientManifest(files_, "C:\\craft", Selection()).ok());
  // Files are added between BeginAdd and CommitAdd, and nothing is known to have worked until
  // ErrorOccurred is asked after EndAdd.
  session_->BeginAdd();
  session_->AddFile("C:\\craft\\setting.reg", "", "C:\\craft\\");
  session_->AddFile("C:\\craft\\infobak.ini", "", "C:\\craft\\");
  session_->CommitAdd(kArchive);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred());
  // The hive is written again without the profiles, so whatever is found afterwards came from the
  // archive.
  WriteUserHive();

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  EXPECT_EQ(Snapshot(outlook::kOlderProfilesKey), profiles);
  EXPECT_EQ(Snapshot(outlook::kProfilesKey), profiles);
}

TEST_F(OutlookTest, RestoreToAFolderKeepsEachStoreFolderUnderItsNumber) {
  BackUp();
  // Profiles and the D: folder are removed first, so that the checks at the end can tell whether
  // anything was written to its old place.
  ASSERT_TRUE(registry_.Key(platform::RootKey::kCurrentUser, outlook::kProfilesKey).Delete().ok());
  ASSERT_TRUE(files_.RemoveTree(std::string(testing::kOutlookDriveDFolder)).ok());
  archive::BackupSelection selection = Selection();
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();

  std::map<std::string, std::string> expected;
  // The expected names use forward slashes, the form in which FilesBelow gives paths.
  const auto add = [&expected](const std::string& folder,
                               const std::map<std::string, std::string>& files) {
    for (const auto& [name, contents] : files)
      expected[folder + name] = contents;
  };
  // All roaming files are expected here, outlook.FAV among them; only a restore into the client
  // drops it.
  add("app/", testing::OutlookRoamingFiles());
  add("local/", testing::OutlookLocalFiles());
  add("Signatures/", testing::OutlookSignatureFiles());
  add("Others/Dir1/", Without(testing::OutlookDriveDFiles(), "Old.pst"));
  add("Others/Dir2/", testing::OutlookDocumentsFiles());
  std::map<std::string, std::string> found = FilesBelow("C:\\Import");
  // Only the presence of these files is checked, then they are taken out so that the rest can be
  // compared exactly. setting2.reg, Others.ini and infobak.ini are not expected in the folder, so
  // finding one would fail that comparison.
  for (const char* reg : {"setting.reg", "accounts1.reg", "accounts2.reg"}) {
    EXPECT_EQ(found.count(reg), 1u) << reg;
    found.erase(reg);
  }
  EXPECT_EQ(found, expected);
  // Nothing goes back where it came from.
  EXPECT_FALSE(KeyExists(outlook::kProfilesKey));
  EXPECT_FALSE(files_.FolderExists(std::string(testing::kOutlookDriveDFolder)));
}

TEST_F(OutlookTest, SignaturesComeFromTheOfficeVersionsInTurn) {
  // stored tells whether the backup archives the signatures, restored whether they are back after
  // the restore.
  struct Case {
    const char* what;
    std::vector<HiveKeyFixture> general;
    bool stored;
    bool restored;
  };
  const auto name = [](const char* key, const char* value) {
    return HiveKeyFixture{key, {{"Signatures", RegistryValue::String(value)}}};
  };
  // A key naming a folder that does not exist passes the search on to the next version, but a key
  // with an empty name ends it. In the last case 11.0 is therefore never reached, though its
  // folder exists.
  const std::vector<Case> kCases = {
      {"10.0", {name(kGeneral10, "Signatures")}, true, true},
      {"11.0 alone is not restored into", {name(kGeneral11, "Signatures")}, true, false},
      {"10.0 names a missing folder, 9.0 a real one",
       {name(kGeneral10, "Unterschriften"), name(kGeneral9, "Signatures")},
       true,
       true},
      {"10.0 key without a name hides 11.0",
       {name(kGeneral10, ""), name(kGeneral11, "Signatures")},
       false,
       false},
  };
  for (const Case& c : kCases) {
    std::vector<HiveKeyFixture> keys = testing::OutlookUserKeys(folders_);
    // The fixture's own signature keys are taken out so that only those of the case have an
    // effect.
    std::erase_if(keys, [](const HiveKeyFixture& key) {
      return key.path.find("Common\\General") != std::string::npos;
    });
    keys.insert(keys.end(), c.general.begin(), c.general.end());
    WriteUserHiveFor(folders_, keys);
    // The case before deleted the signatures folder, so the files are written anew each time
    // round.
    testing::WriteOutlook(prefix_, folders_);
    BackUp();
    const std::vector<std::string> listing = Listing();
    EXPECT_EQ(std::count(listing.begin(), listing.end(), "Signatures\\Work.htm"), c.stored ? 1 : 0)
        << c.what;

    // Whatever lies in this folder later was put there by the restore; where none is expected, the
    // file map is empty.
    ASSERT_TRUE(files_.RemoveTree(SignaturesFolder()).ok());
    EXPECT_FALSE(RestoreClient(*context_, Selection())) << c.what;
    EXPECT_EQ(FilesBelow(SignaturesFolder()), (c.restored ? testing::OutlookSignatureFiles()
                                                          : std::map<std::string, std::string>{}))
        << c.what;
  }
}

// An archive whose manifests name folders and keys no restore of Outlook may write to.
TEST_F(OutlookTest, CraftedFoldersAndKeysGoNowhereElse) {
  // A folder of the host's whole file system (drive Z:), inside this test's folder.
  std::string hostFolder = "Z:" + (temp_.path() / "evil").string() + "\\";
  // The host path has forward slashes, and the manifest needs a Windows path.
  std::replace(hostFolder.begin(), hostFolder.end(), '/', '\\');
  prefix_.WriteFile("C:\\craft\\Evil.pst", "evil");
  // Three kinds of folder are tried: one on drive Z:, a network share, and a name that does not
  // have the form of Dir and a number.
  prefix_.WriteFile("C:\\craft\\others.ini",
                    "[Directory]\r\nDir1=" + hostFolder +
                        "\r\nDir2=\\\\server\\share\\\r\nEvil=C:\\evil\\\r\n");
  prefix_.WriteFile(
      "C:\\craft\\setting.reg",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
      "\"evil\"=\"C:\\evil.exe\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging "
      "Subsystem\\Profiles\\Outlook\\1]\r\n\"001e6700\"=\"" +
          hostFolder + "Evil.pst\"\r\n");
  ASSERT_TRUE(archive::WriteClientManifest(files_, "C:\\craft", Selection()).ok());
  session_->BeginAdd();
  // The same file is put below each of the three folder names, so each entry of others.ini has
  // something to restore.
  session_->AddFile("C:\\craft\\Evil.pst", "Others\\Dir1", "C:\\craft\\");
  session_->AddFile("C:\\craft\\Evil.pst", "Others\\Dir2", "C:\\craft\\");
  session_->AddFile("C:\\craft\\Evil.pst", "Others\\Evil", "C:\\craft\\");
  for (const char* name : {"others.ini", "setting.reg", "infobak.ini"})
    session_->AddFile(std::string("C:\\craft\\") + name, "", "C:\\craft\\");
  session_->CommitAdd(kArchive);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred());

  EXPECT_FALSE(RestoreClient(*context_, Selection())) << session_->LastErrorText();
  // The store is still restored, but into the local Outlook folder instead of the one the manifest
  // names.
  EXPECT_EQ(prefix_.ReadFile(Local() + "\\Evil.pst"), "evil");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "evil"));
  EXPECT_FALSE(files_.FolderExists("C:\\evil"));
  EXPECT_FALSE(KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
  // The allowed key is imported, and its store path follows the file from the Z: folder to the
  // local one.
  EXPECT_EQ(StorePath(outlook::kProfilesKey, "Outlook\\1", outlook::kStorePathValue),
            Local() + "\\Evil.pst");
  std::vector<std::string> keys;
  for (const RestoreNote& note : context_->notes)
    keys.push_back(note.messageKey);
  // The notes are searched rather than compared as a list, so their number and order are left
  // open.
  EXPECT_NE(std::find(keys.begin(), keys.end(), kMessageDestinationReplaced), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), kMessageRegistryKeySkipped), keys.end());
}

// ---- The profiles' registry forms and store paths, apart from any archive ----

TEST(OutlookProfilesTest, ExportsTurnIntoTheOtherForm) {
  const std::string nt = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\"
                         "Windows Messaging Subsystem\\Profiles\\P]";
  const std::string older =
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows Messaging Subsystem\\Profiles\\P]";
  const std::string ntLower = "[HKEY_CURRENT_USER\\software\\microsoft\\windows nt\\"
                              "currentversion\\windows messaging subsystem\\Profiles\\P]";
  // The value contains "Windows NT\CurrentVersion\" on purpose: only key lines may change, and
  // this data has to come through untouched.
  const std::string value = "\"x\"=\"C:\\Windows NT\\CurrentVersion\\a\"";
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // The first two cases drop the NT part, matching it in any letter case and keeping the rest of
  // the line as written. The third puts it in.
  const std::vector<Case> kCases = {
      {{"REGEDIT4", "", nt, value}, {"REGEDIT4", "", older, value}},
      {{"", ntLower},
       {"", "[HKEY_CURRENT_USER\\software\\microsoft\\windows messaging "
            "subsystem\\Profiles\\P]"}},
      {{"REGEDIT4", "", older, value}, {"REGEDIT4", "", nt, value}},
      // A file of both forms only loses the NT part.
      {{nt, older}, {older, older}},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(outlook::OtherProfilesForm(c.in), c.out) << c.in.back();
}

TEST(OutlookProfilesTest, StorePathsMoveToWhereTheirFilesWent) {
  // In order: the old roaming and local folders, the new Outlook folder for each, the outside
  // folders that were moved, and a test for which drives exist. Here C: and D: exist, E: and F: do
  // not.
  const outlook::StoreMoves moves{
      "C:\\users\\old\\AppData\\Roaming",
      "C:\\users\\old\\AppData\\Local",
      "C:\\users\\new\\AppData\\Roaming\\Microsoft\\Outlook",
      "C:\\users\\new\\AppData\\Local\\Microsoft\\Outlook",
      {{"E:\\Stores\\", "C:\\users\\new\\AppData\\Local\\Microsoft\\Outlook\\"}},
      [](char drive) { return drive == 'C' || drive == 'c' || drive == 'D'; }};
  const std::string roaming = "C:\\users\\new\\AppData\\Roaming\\Microsoft\\Outlook\\";
  const std::string local = "C:\\users\\new\\AppData\\Local\\Microsoft\\Outlook\\";
  // No value means that the path stays as it is. For "e:\stores\f.pst" the drive is missing, but
  // the folder matches the moved "E:\Stores\" in another letter case, so the result is the local
  // folder plus "f.pst". "F:\Gone\e.pst" matches no moved folder and falls back to the roaming
  // one, as does the network path.
  const std::vector<std::pair<std::string, std::optional<std::string>>> kCases = {
      {"c:\\USERS\\old\\appdata\\roaming\\Microsoft\\Outlook\\a.pst", roaming + "a.pst"},
      {"C:\\users\\old\\AppData\\Local\\Microsoft\\Outlook\\b.pst", local + "b.pst"},
      {"D:\\Mail\\c.pst", std::nullopt},
      {"C:\\users\\new\\AppData\\Local\\Microsoft\\Outlook\\d.pst", std::nullopt},
      // A drive this machine lacks, with and without a folder the restore moved.
      {"F:\\Gone\\e.pst", roaming + "e.pst"},
      {"e:\\stores\\f.pst", local + "f.pst"},
      {"\\\\server\\share\\g.pst", roaming + "g.pst"},
      {"no folder", std::nullopt},
  };
  for (const auto& [path, expected] : kCases)
    EXPECT_EQ(outlook::RestoredStorePath(path, moves), expected) << path;
}

TEST(OutlookProfilesTest, UnicodeStorePathsKeepEveryLetter) {
  // The umlaut and the euro sign show that letters outside ASCII survive both directions.
  const std::string path = "C:\\Benutzer\\Jörg\\Dokumente\\Posteingang €.pst";
  const std::string bytes = outlook::EncodeUnicodeStorePath(path);
  // The ending is a two-byte zero unit and one more zero byte, which makes the length odd: "ab"
  // would take 4 + 2 + 1 = 7 bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string(3, '\0'));
  EXPECT_EQ(bytes.size() % 2, 1u);
  EXPECT_EQ(outlook::DecodeUnicodeStorePath(bytes), path);
  // The first zero unit ends the path; an odd last byte is no letter.
  EXPECT_EQ(outlook::DecodeUnicodeStorePath(std::string("a\0b\0\0\0z\0", 8)), "ab");
  // Lengths are given, 8 above and 3 here, because a string built from the bare literal would end
  // at its first zero.
  EXPECT_EQ(outlook::DecodeUnicodeStorePath(std::string("a\0b", 3)), "a");
}

} // namespace
} // namespace corvane::clients
