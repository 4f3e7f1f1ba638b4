// Outlook Express and Windows Mail: listing, backup checked against the archive's
// entries and manifests, direct restore into an empty environment of the same shape,
// restore into a folder, and archives that try to reach further than the client.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/outlook_express.h"
#include "clients/outlook_express_paths.h"
#include "support/outlook_express_fixture.h"

namespace corvane::clients {
namespace {

namespace oe = outlook_express;
using platform::RegistryValue;
using platform::RootKey;
using testing::OutlookExpressIdentity;

constexpr char kArchive[] = "C:\\backup\\Mail.cvb";
// The order matters twice: ticks are given by position, and the first two captions are also the
// complete list for Windows Mail.
const std::vector<std::string> kItems = {"Accounts Settings", "Mail Folders", "Signatures",
                                         "Message Rules",     "Address Book", "Stationery"};
// Registry exports that a full backup writes for each identity, in a folder named after the user
// name. The mail store goes into a different folder, named after the identity's key.
const std::vector<std::string> kExports = {"identity.reg",   "identity2.reg", "settings.reg",
                                           "settings2.reg",  "accounts.reg",  "accounts2.reg",
                                           "signatures.reg", "rules.reg",     "blockedsender.reg"};

// Without ticks everything is ticked. Otherwise there must be at least one tick per caption, as
// the index is not checked; {0, 0, 0, 0, 0, 1} with kItems picks Stationery alone.
std::vector<archive::selected> Ticked(const std::vector<std::string>& captions,
                                      const std::vector<bool>& ticks = {}) {
  std::vector<archive::selected> list;
  for (std::size_t i = 0; i < captions.size(); ++i)
    list.push_back({ticks.empty() || ticks[i], captions[i]});
  return list;
}

// Each test starts from a full client: user keys, machine keys and files, all made for the same
// user name. Tests then back up, change or empty the environment, and restore from the archive.
class OutlookExpressTest : public ClientTest {
protected:
  // The user name comes from the prefix and is part of both registry values and file paths, so it
  // has to be set before the fixture data is built.
  OutlookExpressTest() : user_(prefixRoot_.UserName()) {
    WriteUserHive(testing::OutlookExpressUserKeys(user_));
    WriteMachineHive(testing::OutlookExpressMachineKeys());
    testing::WriteOutlookExpress(prefix_, user_);
  }

  std::string Profile() const { return "C:\\users\\" + user_; }
  std::vector<OutlookExpressIdentity> Identities() const {
    return testing::OutlookExpressIdentities(user_);
  }
  // The folder where the store really lies. The identity's storeRoot is the text in the registry,
  // which may contain a variable or a trailing backslash, so it cannot be used to look for files.
  std::string StoreFolder(const OutlookExpressIdentity& identity) const {
    return Profile() + "\\" + identity.storeBelowProfile;
  }

  archive::BackupSelection Selection(std::vector<archive::selected> identities,
                                     std::vector<archive::selected> items) const {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kOutlookExpress;
    selection.Identities = std::move(identities);
    selection.Items = std::move(items);
    return selection;
  }
  // Identities are named in the fixture's order, which also fixes their numbers in the manifests.
  archive::BackupSelection Everything() const {
    std::vector<std::string> names;
    for (const OutlookExpressIdentity& identity : Identities())
      names.push_back(identity.userName);
    return Selection(Ticked(names), Ticked(kItems));
  }

  void BackUp(const archive::BackupSelection& selection) {
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  // A set, so neither the order nor a repeated entry shows. The two iterators come from separate
  // calls, which works because ArchiveListing() hands out the same container both times; returning
  // a copy would break this.
  std::set<std::string> Listing() {
    session_->ListArchive(kArchive);
    return {session_->ArchiveListing().begin(), session_->ArchiveListing().end()};
  }

  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }

  // Entries of different identities share a file name, and all are extracted into C:\check. The
  // earlier copy is removed first, so a failed extraction cannot return the contents of another
  // identity's file.
  std::string ArchivedFile(std::string_view name) {
    const std::string file(name.substr(name.rfind('\\') + 1));
    std::filesystem::remove(Host("C:\\check\\" + file));
    session_->BeginExtract();
    session_->SelectFile(name, "C:\\check\\");
    session_->ExtractSelected(kArchive);
    session_->EndExtract();
    return prefix_.ReadFile("C:\\check\\" + file);
  }

  // A missing value and a failed read both give nullopt, so a test expecting nullopt cannot tell
  // the two apart.
  std::optional<RegistryValue> Value(RootKey root, std::string_view key, std::string_view name) {
    auto value = registry_.Key(root, key).ReadValue(name);
    return value.ok() ? *value : std::nullopt;
  }

  // Empties the environment to its shape: the user's folders and the shell folders, but
  // no client data and no client keys.
  void EmptyEnvironment() {
    // Called without keys this still writes the shell folders, which a restore needs to find the
    // application data. Passing false as the second argument, as one test below does, takes them
    // away.
    WriteUserHive();
    WriteMachineHive({});
    ASSERT_TRUE(files_.RemoveTree(Profile()).ok());
    ASSERT_TRUE(files_.RemoveTree("C:\\Program Files").ok());
    // Removing the profile leaves no user folders, so the one the shell folders point to is made
    // again.
    prefix_.MakeFolder(AppData());
  }

  // Every fixture key that a full backup carries, with its values as a restore brings
  // them back: expandable strings come back as plain strings.
  std::vector<testing::HiveKeyFixture> ArchivedUserKeys() const {
    // The keys are returned as the fixture has them. Turning expandable strings into plain ones is
    // left to the test that compares them.
    std::vector<testing::HiveKeyFixture> kept;
    for (testing::HiveKeyFixture key : testing::OutlookExpressUserKeys(user_)) {
      // The trailing backslash takes the keys below identities but not that key itself, and from
      // the account manager just the Accounts branch is taken.
      const bool archived =
          key.path.starts_with("identities\\") ||
          key.path.starts_with("Software\\Microsoft\\WAB") ||
          key.path.starts_with("Software\\Microsoft\\Internet Account Manager\\Accounts");
      if (archived) kept.push_back(key);
    }
    return kept;
  }

  // Reads the hive file as raw bytes, so a change in any user key would show, not just in those a
  // test thinks of. The machine hive is not covered.
  std::string HiveBytes() const {
    std::ifstream in(prefixRoot_.HivePath(platform::Hive::kUser), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string user_;
};

// Windows Mail offers the first two items, Outlook Express all six. Without identities the list
// holds one placeholder, whose spelling is part of the expected value.
TEST_F(OutlookExpressTest, ListsIdentitiesByNameAndItemsByWindowsVersion) {
  struct Case {
    std::string windowsVersion;
    bool withIdentities;
    std::vector<std::string> identities;
    std::size_t itemCount;
  };
  const std::vector<Case> cases = {
      {"OsWinXP", true, {"Main Identity", "Work", "Family"}, 6},
      {"OsWinVista", true, {"Main Identity", "Work", "Family"}, 2},
      {"OsWinXP", false, {"Idendities"}, 6},
      {"OsWinVista", false, {"Idendities"}, 2},
  };
  for (const Case& c : cases) {
    // The emptied hive stays for the rest of the loop, so cases with identities have to come
    // before those without.
    if (!c.withIdentities) WriteUserHive();
    context_->windowsVersion = c.windowsVersion;
    std::vector<std::string> identities, items;
    EXPECT_TRUE(ListLiveClient(*context_, kOutlookExpress, identities, items));
    EXPECT_EQ(identities, c.identities) << c.windowsVersion;
    EXPECT_EQ(items, std::vector<std::string>(kItems.begin(), kItems.begin() + c.itemCount));
  }
}

TEST_F(OutlookExpressTest, BackupHoldsEveryIdentityItemAndManifest) {
  BackUp(Everything());

  std::set<std::string> expected = {"infobak.ini",           "others.ini",
                                    "stationery.ini",        "address.reg",
                                    "Address Book\\bob.wab", "Address Book\\bob.wa~"};
  // Each identity is spread over two folders of the archive: exports below its user name, store
  // files below its key name.
  for (const OutlookExpressIdentity& identity : Identities()) {
    for (const std::string& file : kExports)
      expected.insert(identity.userName + "\\" + file);
    for (const auto& [file, contents] : testing::OutlookExpressStoreFiles(identity))
      expected.insert(identity.keyName + "\\" + file);
  }
  for (const auto& [file, contents] : testing::OutlookExpressStationeryFiles())
    expected.insert("Stationery\\" + file);
  EXPECT_EQ(Listing(), expected);

  platform::IniFile infobak = Manifest("infobak.ini");
  EXPECT_EQ(infobak.ReadString("Backup", "EmailClient", ""), "OutlookExpress");
  const std::vector<OutlookExpressIdentity> identities = Identities();
  std::vector<std::string> names, keyNames, storeRoots;
  for (const OutlookExpressIdentity& identity : identities) {
    names.push_back(identity.userName);
    keyNames.push_back(identity.keyName);
    storeRoots.push_back(identity.storeRoot);
  }
  // The plain store root loses its trailing backslash; the variables stay as written.
  storeRoots[1] = Profile() + "\\Mail\\Work";
  // The numbers tie three lists together: line n under Identities, line n under Directory here and
  // line n in others.ini all describe the same identity. A restore uses them to get from a name to
  // its archive folder and store root.
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Identities", "Item"), names);
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Items", "Item"), kItems);
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Directory", "Item"), keyNames);
  EXPECT_EQ(archive::ReadNumberedValues(Manifest("others.ini"), "Directory", "Item"), storeRoots);
  EXPECT_EQ(Manifest("stationery.ini").ReadString("Directory", "Stationery", ""),
            testing::OutlookExpressStationeryFolder());

  // Identity keys go alone, the item keys with their subkeys.
  const std::string identityExport = ArchivedFile("Work\\identity.reg");
  // The export holds the identity's own key and must not reach into its Software branch, which
  // goes into other files. The rules and accounts exports do include their subkeys, as the next
  // two checks show.
  EXPECT_NE(identityExport.find("[HKEY_CURRENT_USER\\identities\\" + identities[1].keyName + "]"),
            std::string::npos);
  EXPECT_EQ(identityExport.find("\\Software"), std::string::npos);
  EXPECT_NE(ArchivedFile("Work\\rules.reg").find("\\Rules\\Mail\\000]"), std::string::npos);
  EXPECT_NE(ArchivedFile("Work\\accounts2.reg").find("\"Account Name\"=\"Active Directory\""),
            std::string::npos);

  // One group per ticked item and identity, then the address book and the stationery.
  std::vector<std::string> labels;
  for (const archive::ProgressGroup& group : session_->ProgressGroups())
    labels.push_back(group.label);
  // Accounts, mail folders, signatures and rules count once for each of the three identities,
  // which makes 12, and the address book and the stationery once each, so 14 in all.
  EXPECT_EQ(labels.size(), 3 * 4 + 2u);
  EXPECT_EQ(labels.front(), "Accounts Settings");
  EXPECT_EQ(labels.back(), "Stationery");
}

// Unticked identities leave no gap in the numbering, while a ticked one that the registry does not
// know keeps its number with empty values.
TEST_F(OutlookExpressTest, UntickedIdentitiesAreNotNumberedAndUnknownOnesKeepTheirLine) {
  const std::vector<OutlookExpressIdentity> identities = Identities();
  // Main Identity is unticked and Ghost exists nowhere, so Work becomes number 1, Ghost 2 and
  // Family 3. Mail Folders is the one item stored.
  BackUp(Selection(Ticked({"Main Identity", "Work", "Ghost", "Family"}, {false, true, true, true}),
                   Ticked(kItems, {false, true, false, false, false, false})));

  platform::IniFile infobak = Manifest("infobak.ini");
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Identities", "Item"),
            (std::vector<std::string>{"Work", "Ghost", "Family"}));
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Items", "Item"),
            std::vector<std::string>{"Mail Folders"});
  // The empty second line is what keeps Family at number 3. If it were left out, Family's key
  // would move up to Ghost's number and its store would be looked up under the wrong name.
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Directory", "Item"),
            (std::vector<std::string>{identities[1].keyName, "", identities[2].keyName}));
  EXPECT_EQ(archive::ReadNumberedValues(Manifest("others.ini"), "Directory", "Item"),
            (std::vector<std::string>{Profile() + "\\Mail\\Work", "", identities[2].storeRoot}));
  // Stationery unticked: its folder is kept as the registry has it.
  EXPECT_EQ(Manifest("stationery.ini").ReadString("Directory", "Stationery", ""),
            "%ProgramFiles%\\Common Files\\Microsoft Shared\\Stationery");
  // The store of an identity is filed under its key name, so that is the prefix to look for when
  // checking that Main Identity was left out.
  for (const std::string& entry : Listing()) {
    EXPECT_FALSE(entry.starts_with("Ghost\\")) << entry;
    EXPECT_FALSE(entry.starts_with(identities[0].keyName)) << entry;
  }

  // Restored as the restore page lists the archive, each store comes from its own line.
  EmptyEnvironment();
  // Puts the identities back into the registry after the environment was emptied, so that just the
  // files are missing.
  WriteUserHive(testing::OutlookExpressUserKeys(user_));
  for (const OutlookExpressIdentity& identity : identities)
    ASSERT_TRUE(files_.RemoveTree(StoreFolder(identity)).ok());
  // All items are ticked although the archive holds mail folders alone, and Ghost has no entries
  // at all. Neither counts as an error.
  EXPECT_FALSE(
      RestoreClient(*context_, Selection(Ticked({"Work", "Ghost", "Family"}), Ticked(kItems))))
      << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(StoreFolder(identities[1])),
            testing::OutlookExpressStoreFiles(identities[1]));
  EXPECT_EQ(FilesBelow(StoreFolder(identities[2])),
            testing::OutlookExpressStoreFiles(identities[2]));
  EXPECT_FALSE(std::filesystem::exists(Host(StoreFolder(identities[0]))));
}

TEST_F(OutlookExpressTest, WithoutIdentitiesThePlaceholderIsBackedUpWithTheSharedItems) {
  // Keeps just the last of the fixture's user keys, which leaves no identity to list.
  WriteUserHive({testing::OutlookExpressUserKeys(user_).back()});
  std::vector<std::string> identities, items;
  ListLiveClient(*context_, kOutlookExpress, identities, items);
  ASSERT_EQ(identities, std::vector<std::string>{std::string(oe::kNoIdentity)});

  // The address book setting is gone with the rest of the user's keys.
  BackUp(Selection(Ticked(identities), Ticked(kItems)));
  // Compared with a full backup the address book files are missing, because the setting that names
  // them went with the other keys. The export address.reg is written all the same.
  std::set<std::string> expected = {"infobak.ini", "others.ini", "stationery.ini", "address.reg"};
  for (const auto& [file, contents] : testing::OutlookExpressStationeryFiles())
    expected.insert("Stationery\\" + file);
  EXPECT_EQ(Listing(), expected);
  platform::IniFile infobak = Manifest("infobak.ini");
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Identities", "Item"),
            std::vector<std::string>{"Idendities"});
  // One empty line, not an empty list: the placeholder takes number 1 like any identity.
  EXPECT_EQ(archive::ReadNumberedValues(infobak, "Directory", "Item"),
            std::vector<std::string>{""});
}

TEST_F(OutlookExpressTest, BackupWithoutApplicationDataEndsWithItsErrorCode) {
  // The keys are all there, but false leaves out the shell folders and with them the application
  // data folder.
  WriteUserHive(testing::OutlookExpressUserKeys(user_), false);
  EXPECT_TRUE(BackupClient(*context_, Everything()));
  // The text begins with a space and is compared exactly.
  EXPECT_EQ(session_->LastErrorText(), " Error code: 3120");
  // The archive is written all the same, with what the registry still names.
  EXPECT_TRUE(Listing().contains("infobak.ini"));
}

TEST_F(OutlookExpressTest, DirectRestoreIntoAnEmptyEnvironmentBringsBackFilesAndKeys) {
  BackUp(Everything());
  // With files and keys both gone, whatever the checks below find was brought back by the restore.
  EmptyEnvironment();

  EXPECT_FALSE(RestoreClient(*context_, Everything())) << session_->LastErrorText();
  EXPECT_TRUE(context_->notes.empty());
  // Files and registry have to agree: the store's files are in the folder, and Store Root names
  // that same folder in plain text.
  for (const OutlookExpressIdentity& identity : Identities()) {
    EXPECT_EQ(FilesBelow(StoreFolder(identity)), testing::OutlookExpressStoreFiles(identity))
        << identity.userName;
    // The store root comes back expanded, without the variable.
    EXPECT_EQ(
        Value(RootKey::kCurrentUser,
              "identities\\" + identity.keyName + "\\Software\\Microsoft\\Outlook Express\\5.0",
              "Store Root"),
        RegistryValue::String(StoreFolder(identity)));
  }
  EXPECT_EQ(FilesBelow(testing::OutlookExpressAddressBookFolder(user_)),
            testing::OutlookExpressAddressBookFiles());
  EXPECT_EQ(FilesBelow(testing::OutlookExpressStationeryFolder()),
            testing::OutlookExpressStationeryFiles());
  // The emptied machine hive had no stationery folder, so this value was written by the restore.
  EXPECT_EQ(Value(RootKey::kLocalMachine, "Software\\Microsoft\\Shared Tools\\Stationery",
                  "Stationery Folder"),
            RegistryValue::String(testing::OutlookExpressStationeryFolder()));

  for (const testing::HiveKeyFixture& key : ArchivedUserKeys()) {
    for (const auto& [name, value] : key.values) {
      // Already checked above in its expanded form, which differs from the fixture's text.
      if (name == "Store Root") continue;
      // An expandable string keeps its text but changes its type to a plain string, so a variable
      // in it is not replaced. Other types are expected unchanged.
      const RegistryValue expected = value.type == platform::ValueType::kExpandString
                                         ? RegistryValue::String(value.AsText())
                                         : value;
      EXPECT_EQ(Value(RootKey::kCurrentUser, key.path, name), expected) << key.path << " " << name;
    }
  }
  // Just the last step is checked, as the steps before it are of no interest here.
  EXPECT_EQ(wizard_.restoreBar.back(), 100);
}

// Identities are matched by user name, not by key, since another machine has different keys for
// the same name.
TEST_F(OutlookExpressTest, RestoreReplacesEveryIdentityOfTheNameByTheArchivedKey) {
  const std::vector<OutlookExpressIdentity> identities = Identities();
  BackUp(Everything());
  // On the target machine Main Identity lives under other keys (twice), beside an
  // identity of another name that stays.
  WriteUserHive({{"identities\\{AAAA}", {{"Username", RegistryValue::String("Main Identity")}}},
                 {"identities\\{BBBB}", {{"Username", RegistryValue::String("Main Identity")}}},
                 {"identities\\{CCCC}", {{"Username", RegistryValue::String("Holiday")}}}});

  // Just Main Identity is ticked, so Work and Family must not appear below identities although the
  // archive has them.
  EXPECT_FALSE(RestoreClient(
      *context_, Selection(Ticked({"Main Identity", "Work", "Family"}, {true, false, false}),
                           Ticked(kItems))));
  auto names = registry_.Key(RootKey::kCurrentUser, "identities").SubkeyNames();
  ASSERT_TRUE(names.ok());
  // Both old keys of Main Identity are gone and one archived key has taken their place. Holiday
  // has a different name and keeps its key.
  EXPECT_EQ(*names, (std::vector<std::string>{identities[0].keyName, "{CCCC}"}));
  EXPECT_EQ(Value(RootKey::kCurrentUser, "identities\\" + identities[0].keyName, "Username"),
            RegistryValue::String("Main Identity"));
}

// The machine's own setting comes first, then the folder named in the archive. An empty setting is
// neither: the stationery then goes below the user's profile.
TEST_F(OutlookExpressTest, StationeryGoesWhereTheMachineKeepsItOrWhereTheArchiveSays) {
  const std::string stationeryKey = "Software\\Microsoft\\Shared Tools\\Stationery";
  struct Case {
    std::string name;
    std::optional<std::string> machineValue; // nullopt: no value
    std::string expectedFolder;
    std::string expectedValue;
  };
  BackUp(Everything());
  // In the case with a variable, files go to the expanded folder C:\Letters while the registry
  // keeps %SystemDrive%\Letters as it was written. With an empty value the fallback folder is
  // written into the registry as well.
  const std::vector<Case> cases = {
      {"kept", "D:\\Letters", "D:\\Letters", "D:\\Letters"},
      {"variable", "%SystemDrive%\\Letters", "C:\\Letters", "%SystemDrive%\\Letters"},
      {"empty", "", Profile() + "\\OExpress\\Stationery", Profile() + "\\OExpress\\Stationery"},
      {"archived", std::nullopt, testing::OutlookExpressStationeryFolder(),
       testing::OutlookExpressStationeryFolder()},
  };
  prefix_.MapDrive('d', temp_.path() / "d");
  for (const Case& c : cases) {
    EmptyEnvironment();
    // Without a value nothing is written, and the machine hive stays empty from
    // EmptyEnvironment(). That is different from writing an empty string, which is a case of its
    // own.
    if (c.machineValue) {
      WriteMachineHive(
          {{stationeryKey, {{"Stationery Folder", RegistryValue::String(*c.machineValue)}}}});
    }
    // The one identity is unticked, which shows that the stationery is restored without any
    // identity being selected.
    EXPECT_FALSE(RestoreClient(
        *context_, Selection(Ticked({"Work"}, {false}), Ticked(kItems, {0, 0, 0, 0, 0, 1}))))
        << c.name;
    EXPECT_EQ(FilesBelow(c.expectedFolder), testing::OutlookExpressStationeryFiles()) << c.name;
    EXPECT_EQ(Value(RootKey::kLocalMachine, stationeryKey, "Stationery Folder"),
              RegistryValue::String(c.expectedValue))
        << c.name;
    // D:\Letters and C:\Letters lie outside the folders that EmptyEnvironment() removes, so each
    // case clears up its own.
    ASSERT_TRUE(files_.RemoveTree(c.expectedFolder).ok());
  }
}

// Main Identity's store root begins with a variable and Work's is a plain path, so the choice of
// another folder moves the first and leaves the second.
TEST_F(OutlookExpressTest, TheWizardsChoiceMovesTheVariableStoresBelowItsFolder) {
  const std::vector<OutlookExpressIdentity> identities = Identities();
  BackUp(Everything());
  EmptyEnvironment();
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Safe";

  // Accounts Settings is ticked along with Mail Folders because the test also reads Store Root
  // back from the registry.
  EXPECT_FALSE(RestoreClient(
      *context_, Selection(Ticked({"Main Identity", "Work"}), Ticked(kItems, {1, 1, 0, 0, 0, 0}))));
  // The base folder is too short for a user profile of its own, so the variable stands
  // for the whole redirected folder; a store root without a variable stays as it was.
  const std::string redirected = "D:\\Safe\\OutlookExpress\\" + identities[0].storeBelowProfile;
  EXPECT_EQ(FilesBelow(redirected), testing::OutlookExpressStoreFiles(identities[0]));
  // The registry has to name the redirected folder, or the client would look for its mail in the
  // old place.
  EXPECT_EQ(
      Value(RootKey::kCurrentUser,
            "identities\\" + identities[0].keyName + "\\Software\\Microsoft\\Outlook Express\\5.0",
            "Store Root"),
      RegistryValue::String(redirected));
  // Work goes back to its original folder on C:, even though the wizard chose D:\Safe.
  EXPECT_EQ(FilesBelow(StoreFolder(identities[1])),
            testing::OutlookExpressStoreFiles(identities[1]));
}

TEST_F(OutlookExpressTest, RestoreIntoAFolderLaysOutIdentitiesStoresAndSharedItems) {
  const std::vector<OutlookExpressIdentity> identities = Identities();
  BackUp(Everything());
  // Leaves out one identity and one item, so that both kinds of gap show in the listing.
  archive::BackupSelection selection =
      Selection(Ticked({"Main Identity", "Work", "Family"}, {false, true, true}),
                Ticked(kItems, {1, 1, 0, 1, 1, 1}));
  selection.TargetFolder = "C:\\Import\\";
  // Read after the backup and right before the restore, so the comparison at the end covers the
  // restore alone.
  const std::string registryBefore = HiveBytes();
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();

  // Names found on disk use forward slashes, unlike the archive's entries, so the expected names
  // below are put together with a slash.
  std::map<std::string, std::string> laidOut = FilesBelow("C:\\Import");
  std::set<std::string> names;
  for (const auto& [name, contents] : laidOut)
    names.insert(name);
  std::set<std::string> expected = {"address.reg", "Address Book/bob.wab", "Address Book/bob.wa~"};
  for (const auto& [file, contents] : testing::OutlookExpressStationeryFiles())
    expected.insert("Stationery/" + file);
  // Starts at 1 because Main Identity, at index 0, is unticked; Work and Family remain.
  for (std::size_t i = 1; i <= 2; ++i) {
    // Signatures were not ticked.
    for (const std::string& file : kExports)
      if (file != "signatures.reg") expected.insert(identities[i].userName + "/" + file);
    for (const auto& [file, contents] : testing::OutlookExpressStoreFiles(identities[i]))
      expected.insert(identities[i].keyName + "/" + file);
  }
  EXPECT_EQ(names, expected);
  // The export is laid out exactly as archived, without changing paths or keys.
  EXPECT_EQ(laidOut["Work/accounts.reg"], ArchivedFile("Work\\accounts.reg"));
  // Nothing is imported.
  EXPECT_EQ(HiveBytes(), registryBefore);
}

// Variables are recognised in any case, but just at the start of a path: D:\Mail\%userprofile%
// stays as it is.
TEST(OutlookExpressPathsTest, VariablesStandForFoldersOfTheBaseFolder) {
  struct Case {
    std::string base;
    std::string path;
    std::string expanded;
  };
  const std::vector<Case> cases = {
      {"C:\\Documents and Settings\\bob\\Application Data", "%UserProfile%\\Local Settings\\x",
       "C:\\Documents and Settings\\bob\\Local Settings\\x"},
      {"C:\\users\\bob\\AppData\\Roaming", "%USERPROFILE%", "C:\\users\\bob"},
      {"C:\\users\\bob\\AppData\\Roaming", "%systemdrive%\\Mail", "C:\\Mail"},
      {"C:\\users\\bob\\AppData\\Roaming", "%ProgramFiles%\\Common Files",
       "C:\\Program Files\\Common Files"},
      {"C:\\users\\bob\\AppData\\Roaming", "%SystemRoot%\\Web", "C:\\windows\\Web"},
      {"C:\\users\\bob\\AppData\\Roaming", "D:\\Mail\\%userprofile%", "D:\\Mail\\%userprofile%"},
      {"C:\\users\\bob\\AppData\\Roaming", "", ""},
      // Short base folders (the wizard's own folder): the whole folder stands in.
      {"D:\\Safe\\OutlookExpress", "%userprofile%\\Mail", "D:\\Safe\\OutlookExpress\\Mail"},
      {"D:\\Safe\\", "%userprofile%\\Mail", "D:\\Safe\\Mail"},
      {"D:", "%systemdrive%\\Mail", "D:\\Mail"},
  };
  // The second argument is the program folder. Left empty, as here, it becomes Program Files on
  // the drive of the base folder; the check after the loop passes E:\Apps and gets that instead.
  for (const Case& c : cases) {
    const oe::PathVariables variables = oe::PathVariables::FromBase(c.base, "", "C:\\windows");
    EXPECT_EQ(variables.Expand(c.path), c.expanded) << c.base << " " << c.path;
  }
  EXPECT_EQ(oe::PathVariables::FromBase("C:\\a\\b", "E:\\Apps", "C:\\windows")
                .Expand("%programfiles%\\x"),
            "E:\\Apps\\x");
}

// A folder on an existing drive is made if missing and returned as written, trailing backslash
// included. On a missing drive just the drive letter changes, so Q:\Mail\Bob becomes C:\Mail\Bob.
TEST_F(OutlookExpressTest, DriveRuleMakesTheFolderOrMovesItToTheFirstFixedDrive) {
  prefix_.MakeFolder("C:\\Mail");
  struct Case {
    std::string folder;
    std::string kept;
    bool made;
  };
  const std::vector<Case> cases = {
      {"C:\\Mail", "C:\\Mail", true},
      {"C:\\Deep\\New\\", "C:\\Deep\\New\\", true},
      // No drive Q: here; the first fixed drive is C:, and nothing is made.
      {"Q:\\Mail\\Bob", "C:\\Mail\\Bob", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oe::ApplyDriveRule(files_, c.folder), c.kept) << c.folder;
    // Looks at the folder that was asked for, not at the one returned, and does not ask about an
    // empty name.
    EXPECT_EQ(!c.folder.empty() && files_.FolderExists(c.folder), c.made) << c.folder;
  }
}

// Windows Mail has one store for all identities. Its folders go into the archive as Dir1, Dir2 and
// so on, and directory.ini gives the relative path that belongs to each number.
TEST_F(OutlookExpressTest, WindowsMailIsStoredAndRestoredAsOneTree) {
  context_->windowsVersion = "OsWinVista";
  const std::string store = testing::WindowsMailFolder(user_);
  archive::BackupSelection selection =
      Selection(Ticked({"Main Identity", "Work"}), Ticked({"Accounts Settings", "Mail Folders"}));
  BackUp(selection);

  const std::set<std::string> listing = Listing();
  for (const char* entry : {"Dir1\\Mail.MSMessageStore", "directory.ini", "WMSettings.reg",
                            "infobak.ini", "others.ini"}) {
    EXPECT_TRUE(listing.contains(entry)) << entry;
  }
  // The store's own files are the first numbered folder, with an empty relative name.
  const std::vector<std::string> folders =
      archive::ReadDirectoryManifest(Manifest("directory.ini"));
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.front(), "");
  // A folder must have a single number, or its files would be stored and restored twice.
  EXPECT_EQ(std::count(folders.begin(), folders.end(), "Local Folders\\Inbox"), 1);
  platform::IniFile infobak = Manifest("infobak.ini");
  // There are no identity keys to record here, so the section is missing from infobak.ini, and
  // others.ini has the same fixed text for each ticked identity.
  EXPECT_FALSE(infobak.SectionExists("Directory"));
  EXPECT_EQ(archive::ReadNumberedValues(Manifest("others.ini"), "Directory", "Item"),
            (std::vector<std::string>{"Windows Mail", "Windows Mail"}));

  // Without the first item nothing but the manifest is read.
  EmptyEnvironment();
  // Mail Folders stays ticked, and still no store appears: for Windows Mail the first item decides
  // about the whole tree.
  selection.Items[0].Ticked = false;
  EXPECT_FALSE(RestoreClient(*context_, selection));
  EXPECT_FALSE(std::filesystem::exists(Host(store)));

  selection.Items[0].Ticked = true;
  // The restore just above has already moved the bar, and its values would be counted with those
  // of the next one.
  wizard_.restoreBar.clear();
  EXPECT_FALSE(RestoreClient(*context_, selection)) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(store), testing::WindowsMailFiles());
  // Folders are rebuilt from the files in them, so one that was empty at backup time does not come
  // back.
  EXPECT_FALSE(
      std::filesystem::exists(Host(store + "\\" + std::string(testing::kWindowsMailEmptyFolder))));
  EXPECT_EQ(
      Value(RootKey::kCurrentUser, "Software\\Microsoft\\Windows Mail\\Mail", "Poll For Mail"),
      RegistryValue::Dword(600000));
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 100}));

  // Into a folder: the tree as it lay below the store, with its settings beside it.
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection));
  // The numbered folders do not show in the result: files are back under their relative paths
  // directly below the target, and the settings export is the one addition.
  std::map<std::string, std::string> expected = testing::WindowsMailFiles();
  expected["WMSettings.reg"] = ArchivedFile("WMSettings.reg");
  EXPECT_EQ(FilesBelow("C:\\Import"), expected);
}

// The archive is intact and the result is false, so a mismatch between the archive's client and
// the Windows version is passed over without an error.
TEST_F(OutlookExpressTest, AnOutlookExpressArchiveRestoresNothingIntoWindowsMail) {
  BackUp(Everything());
  EmptyEnvironment();
  context_->windowsVersion = "OsWinVista";
  EXPECT_FALSE(RestoreClient(
      *context_, Selection(Ticked({"Work"}), Ticked({"Accounts Settings", "Mail Folders"}))));
  // FilesBelow() maps files to their contents, so the empty application data folder made by
  // EmptyEnvironment() does not count.
  EXPECT_EQ(FilesBelow(Profile()), (std::map<std::string, std::string>{}));
}

// An archive that names folders outside the environment, keys outside the client and
// names that climb out of the folder they are restored into.
class CraftedOutlookExpressTest : public OutlookExpressTest {
protected:
  // Builds the archive by hand, since a backup would not write such manifests. Bob is a usable
  // identity whose store root lies elsewhere; the second identity climbs upwards in both its name
  // and its directory.
  void WriteCraftedArchive() {
    outside_ = temp_.path() / "outside";
    std::filesystem::create_directories(outside_);
    // Drive Z: stands for the host's root, so this is a real folder that could be written to. That
    // gives the later check for an empty folder its meaning.
    const std::string outsideFolder = "Z:" + Backslashed(outside_.string());
    const std::string craft = "C:\\craft";
    WriteIni(craft + "\\infobak.ini", {{"Backup", "EmailClient", "OutlookExpress"},
                                       {"Identities", "Item1", "Bob"},
                                       {"Identities", "Item2", "..\\Outside"},
                                       {"Directory", "Item1", "{B0B}"},
                                       {"Directory", "Item2", "..\\..\\Outside"}});
    WriteIni(craft + "\\others.ini", {{"Directory", "Item1", outsideFolder + "\\store"},
                                      {"Directory", "Item2", outsideFolder}});
    WriteIni(craft + "\\stationery.ini", {{"Directory", "Stationery", outsideFolder}});
    // One file carries two keys: Bob's identity, which should be imported, and a key outside the
    // client, which should be skipped. The doubled backslashes are the escaping of the registry
    // file format on top of that of C++.
    prefix_.WriteFile(craft + "\\Bob\\identity.reg",
                      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\identities\\{B0B}]\r\n"
                      "\"Username\"=\"Bob\"\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                      "\"evil\"=\"C:\\\\evil.exe\"\r\n");
    prefix_.WriteFile(
        craft + "\\address.reg",
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\WAB\\WAB4\\Wab File "
        "Name]\r\n\"\"=\"" +
            outsideFolder + "\\x.wab\"\r\n");
    prefix_.WriteFile(craft + "\\store\\Inbox.dbx", "mail");
    prefix_.WriteFile(craft + "\\book\\x.wab", "contacts");
    prefix_.WriteFile(craft + "\\paper\\Ivy.htm", "ivy");

    session_->BeginAdd();
    for (const char* name : {"infobak.ini", "others.ini", "stationery.ini", "address.reg"})
      session_->AddFile(craft + "\\" + name, "", craft + "\\");
    // The second argument is the folder inside the archive and the third the root dropped from the
    // name, so store\Inbox.dbx is filed as {B0B}\Inbox.dbx, below the directory that the manifest
    // gives for Bob.
    session_->AddFile(craft + "\\Bob\\identity.reg", "", craft + "\\");
    session_->AddFile(craft + "\\store\\Inbox.dbx", "{B0B}", craft + "\\store\\");
    session_->AddFile(craft + "\\book\\x.wab", "Address Book", craft + "\\book\\");
    session_->AddFile(craft + "\\paper\\Ivy.htm", "Stationery", craft + "\\paper\\");
    session_->CommitAdd(kArchive);
    session_->EndAdd();
    // Checked here so that a badly built archive is not mistaken for one whose entries were
    // refused.
    ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  }

  static std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // A section head is written when the name differs from that of the line before. Lines of one
  // section therefore have to stand together, or its head appears twice.
  void WriteIni(const std::string& path,
                const std::vector<std::tuple<std::string, std::string, std::string>>& lines) {
    std::string text;
    std::string section;
    for (const auto& [name, key, value] : lines) {
      if (name != section) text += "[" + name + "]\r\n";
      section = name;
      text += key + "=" + value + "\r\n";
    }
    prefix_.WriteFile(path, text);
  }

  // The order of the notes is left open, but how often each key occurs is compared.
  std::multiset<std::string> NoteKeys() const {
    std::multiset<std::string> keys;
    for (const RestoreNote& note : context_->notes)
      keys.insert(note.messageKey);
    return keys;
  }

  archive::BackupSelection CraftedSelection() const {
    return Selection(Ticked({"Bob", "..\\Outside"}), Ticked(kItems));
  }

  // Empty until WriteCraftedArchive() sets it, so tests have to call that first.
  std::filesystem::path outside_;
};

TEST_F(CraftedOutlookExpressTest, DirectRestoreKeepsEverythingInsideTheClient) {
  WriteCraftedArchive();
  EmptyEnvironment();

  // True because something was refused, yet Bob's store, address book, stationery and identity key
  // are all restored, as the checks below show.
  EXPECT_TRUE(RestoreClient(*context_, CraftedSelection()));
  // Nothing was written to the folder named by the archive, although it exists and was within
  // reach. The call throws if the folder is missing.
  EXPECT_TRUE(std::filesystem::is_empty(outside_));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\users\\Outside")));
  // The store, the address book and the stationery go to the client's own folders.
  EXPECT_EQ(prefix_.ReadFile(Profile() + "\\OExpress\\{B0B}\\Inbox.dbx"), "mail");
  EXPECT_EQ(prefix_.ReadFile(Profile() + "\\OExpress\\Stationery\\Ivy.htm"), "ivy");
  EXPECT_EQ(prefix_.ReadFile(AppData() + "\\Microsoft\\Address Book\\x.wab"), "contacts");
  // The identity key was imported while the other key of the same file was not, so the choice is
  // made key by key and not for the file as a whole.
  EXPECT_EQ(Value(RootKey::kCurrentUser, "identities\\{B0B}", "Username"),
            RegistryValue::String("Bob"));
  EXPECT_EQ(
      Value(RootKey::kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "evil"),
      std::nullopt);
  // The three replaced destinations are Bob's store, the address book and the stationery. The
  // skipped key is the one outside the client, and the second identity gives a single note
  // although both its name and its directory climb upwards.
  EXPECT_EQ(NoteKeys(), (std::multiset<std::string>{
                            std::string(kMessageDestinationReplaced),
                            std::string(kMessageDestinationReplaced),
                            std::string(kMessageDestinationReplaced),
                            std::string(kMessageRegistryKeySkipped),
                            std::string(kMessageUnsafeEntryName),
                        }));
}

TEST_F(CraftedOutlookExpressTest, RestoreIntoAFolderKeepsEveryNameBelowIt) {
  WriteCraftedArchive();
  archive::BackupSelection selection = CraftedSelection();
  // Two levels deep, so that both climbing names would land where the test looks: ..\Outside in
  // C:\Import and ..\..\Outside at the root of C:.
  selection.TargetFolder = "C:\\Import\\Deep\\";

  EXPECT_TRUE(RestoreClientToFolder(*context_, selection));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\Import\\Outside")));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\Outside")));
  EXPECT_EQ(prefix_.ReadFile("C:\\Import\\Deep\\{B0B}\\Inbox.dbx"), "mail");
  // A single note, unlike the direct restore: the layout does not use the destinations named in
  // the archive, and no registry file is imported, so there is nothing to replace or skip.
  EXPECT_EQ(NoteKeys(), std::multiset<std::string>{std::string(kMessageUnsafeEntryName)});
}

} // namespace
} // namespace corvane::clients
