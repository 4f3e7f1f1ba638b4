// The Bat!: the registry below "Software\RIT", each user's mail folders with the user's
// own folder list, its account files and filters, and the shared address book; backed up,
// restored into the client with the Users Depot rewritten, and restored into a folder.

#include <gtest/gtest.h>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/the_bat.h"
#include "support/the_bat_fixture.h"

namespace corvane::clients {
namespace {

// Runs listing, backup and restore of The Bat! against an environment the fixture fills with three
// users. BackUp writes the archive at this path; Listing and Extracted read it back, and
// ArchiveSelection turns its manifest into the lists a restore takes, so an archive must exist
// before that call. MakeEmpty clears hive and files, so what a restore finds its way to afterwards
// came out of the archive. The derived fixture assembles an archive entry by entry through the
// same session and checks, through the notes left in the context, which destinations and registry
// keys the restore turned down.
constexpr char kArchive[] = "C:\\backup\\TheBat.cvb";
constexpr char kDepot[] = "Software\\RIT\\The Bat!\\Users Depot";
// Order matters: Selection pairs tick i with item i, and the listing test expects the live client
// to report the items in this same order.
const std::vector<std::string> kItems = {"Accounts Settings", "Mail Folders", "Filters",
                                         "Address Book"};
// The account files an import from a folder takes.
const std::vector<std::string> kImportAccountFiles = {"account.flx", "account.m_d", "account.m_r",
                                                      "account.pfx", "account.qtn", "account.sce"};

class TheBatTest : public ClientTest {
protected:
  // The hive and the files are written before each test body, so a test that needs other registry
  // contents calls WriteUserHive again and replaces these.
  TheBatTest() {
    WriteUserHive(testing::TheBatUserKeys());
    testing::WriteTheBat(prefix_, AppData());
  }

  std::string UserFolder(std::string_view user) const {
    return testing::TheBatUserFolder(AppData(), user);
  }
  // Users in the default place have their folders below this one too (Alice and Carol here), so
  // listing or removing it covers their mail as well as the address book.
  std::string AddressBook() const { return AppData() + "\\The Bat!"; }

  // An empty tick list means everything is ticked. A list that is given must be at least as long
  // as its names, since at() throws on a missing position: {false, true, false} for Alice, Bob and
  // Carol ticks Bob alone.
  static archive::BackupSelection Selection(const std::vector<std::string>& identities,
                                            const std::vector<bool>& identityTicks = {},
                                            const std::vector<bool>& itemTicks = {}) {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kTheBat;
    for (std::size_t i = 0; i < identities.size(); ++i)
      selection.Identities.push_back({identityTicks.empty() || identityTicks.at(i), identities[i]});
    for (std::size_t i = 0; i < kItems.size(); ++i)
      selection.Items.push_back({itemTicks.empty() || itemTicks.at(i), kItems[i]});
    return selection;
  }

  // BackupClient returns true on failure. The ASSERT leaves just this helper, so after a failed
  // backup the calling test still runs on and reports its own failures too.
  void BackUp(const std::vector<bool>& identityTicks = {},
              const std::vector<bool>& itemTicks = {}) {
    ASSERT_FALSE(
        BackupClient(*context_, Selection(testing::TheBatUsers(), identityTicks, itemTicks)))
        << session_->LastErrorText();
  }

  // The restore's lists for the archive, as the restore page builds them.
  archive::BackupSelection ArchiveSelection(const std::vector<bool>& identityTicks = {}) {
    // The names come from the archive and not from the installation, so identityTicks counts
    // positions among the users stored there. Items take the default and are all ticked.
    return Selection(archive::ReadClientManifest(Extracted("infobak.ini")).identities,
                     identityTicks);
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  // An entry extracted into a folder of its own, read back.
  platform::IniFile Extracted(std::string_view entry, std::string folder = "C:\\check\\") {
    // The file lands directly in the folder, without the entry's own path. Two entries of the same
    // name, such as the users' directory.ini files, therefore need different folders. The folder
    // must end in a backslash because the name is appended to it as it stands.
    session_->BeginExtract();
    session_->SelectFile(entry, folder);
    session_->ExtractSelected(kArchive);
    session_->EndExtract();
    // For an entry without a backslash rfind gives npos, and npos + 1 wraps to 0, so "infobak.ini"
    // is kept whole while "Alice\directory.ini" becomes "directory.ini".
    const std::string_view name = entry.substr(entry.rfind('\\') + 1);
    return platform::IniFile(Host(folder + std::string(name)));
  }

  // The Users Depot and the rest of the client's keys, value by value.
  using ValueList = std::vector<std::pair<std::string, platform::RegistryValue>>;
  ValueList Values(std::string_view key) {
    ValueList found;
    auto values = registry_.Key(platform::RootKey::kCurrentUser, key).Values();
    // A failed read gives an empty list, the same as a key without values, so an empty result does
    // not tell the two apart.
    if (values.ok()) {
      for (const platform::NamedValue& value : *values)
        found.emplace_back(value.name, value.value);
    }
    return found;
  }

  // An installation without data: the user hive holds nothing of the client.
  void MakeEmpty() {
    // This also takes Alice's and Carol's folders, which lie below the address book's folder.
    // Bob's folder lies elsewhere, hence the second tree.
    ASSERT_TRUE(files_.RemoveTree(AddressBook()).ok());
    ASSERT_TRUE(files_.RemoveTree("C:\\Mail").ok());
    WriteUserHive();
  }

  static std::map<std::string, std::string> Without(std::map<std::string, std::string> files,
                                                    const std::vector<std::string>& names) {
    for (const std::string& name : names)
      files.erase(name);
    return files;
  }
};

// "Count" decides how many users are listed, not the "User #n" values present: a count of 1 hides
// Bob at number 2, and without a count nobody is listed. In the last case the key has two values,
// so two numbers are looked at; number 2 has no user and stays in the list as an empty name, which
// keeps later numbers in step with the depot.
TEST_F(TheBatTest, ListingKeepsTheDepotsNumbering) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, platform::RegistryValue>> depot;
    std::vector<std::string> identities;
  } kCases[] = {
      {"three users", testing::TheBatUserKeys()[2].values, {"Alice", "Bob", "Carol"}},
      {"count below the users",
       {{"Count", platform::RegistryValue::Dword(1)},
        {"User #1", platform::RegistryValue::String("Alice")},
        {"User #2", platform::RegistryValue::String("Bob")}},
       {"Alice"}},
      {"no count", {{"User #1", platform::RegistryValue::String("Alice")}}, {}},
      // Each user has values of its own, so the listing stops at the key's values.
      {"count far beyond the users",
       {{"Count", platform::RegistryValue::Dword(0xffffffff)},
        {"User #1", platform::RegistryValue::String("Alice")}},
       {"Alice", ""}},
  };
  for (const auto& testCase : kCases) {
    // Replaces the hive of the previous case, so no user of an earlier depot can show up in this
    // one.
    WriteUserHive({{kDepot, testCase.depot}});
    std::vector<std::string> identities;
    std::vector<std::string> items;
    // The call succeeds even where no user is found, and the items are still reported in full.
    EXPECT_TRUE(ListLiveClient(*context_, kTheBat, identities, items)) << testCase.name;
    EXPECT_EQ(identities, testCase.identities) << testCase.name;
    EXPECT_EQ(items, kItems) << testCase.name;
  }
}

// The listing is compared as a vector, so the order of the entries is checked along with their
// names: the registry export comes first, then the users in depot order, the address book, and the
// manifest last.
TEST_F(TheBatTest, BackupStoresEachUserWithItsOwnFolderList) {
  BackUp();

  std::vector<std::string> expected = {"TheBat.reg"};
  const auto addUser = [&](const std::string& user, const std::vector<std::string>& folders,
                           const std::vector<std::string>& accountFiles,
                           const std::vector<std::string>& settings) {
    // An empty folder name stands for the user's root, giving "Alice\Messages.tbi"; "Inbox\" gives
    // "Alice\Inbox\Messages.tbi". The names bring their own backslash, so none is added between
    // folder and file.
    for (const std::string& folder : folders) {
      expected.push_back(user + "\\" + folder + "Messages.tbi");
      expected.push_back(user + "\\" + folder + "Messages.tbb");
    }
    for (const std::string& name : accountFiles)
      expected.push_back(user + "\\" + name);
    // The folder list sits between the account files and the settings, and is expected for all
    // three users, even for Carol, who has no folder but her root.
    expected.push_back(user + "\\directory.ini");
    for (const std::string& name : settings)
      expected.push_back(user + "\\" + name);
  };
  addUser("Alice", {"", "Inbox\\", "Inbox\\Sub\\", "Sent\\"},
          {"account.flx", "account.m_d", "account.m_r", "account.pfx", "account.qtn", "account.sce",
           "ACCOUNT.SRB", "ACCOUNT.HIS", "ACCOUNT.FLB", "Account.CFN", "Account.log"},
          {"account.cfg", "account.vcf", "account.srx"});
  addUser("Bob", {"", "Outbox\\"}, {"account.flx", "Account.log"}, {"account.cfg"});
  addUser("Carol", {""}, {}, {"account.cfg", "account.srx"});
  expected.insert(expected.end(),
                  {"Address Book\\Friends.abd", "Address Book\\Main.abd",
                   "Address Book\\Groups.cfg", "Address Book\\ADDRBOOK.INI", "infobak.ini"});
  EXPECT_EQ(Listing(), expected);

  // Each user's list holds its own folders, relative and with a trailing backslash.
  EXPECT_EQ(archive::ReadDirectoryManifest(Extracted("Alice\\directory.ini", "C:\\check\\a\\")),
            (std::vector<std::string>{"", "Inbox\\", "Inbox\\Sub\\", "Sent\\"}));
  EXPECT_EQ(archive::ReadDirectoryManifest(Extracted("Bob\\directory.ini", "C:\\check\\b\\")),
            (std::vector<std::string>{"", "Outbox\\"}));

  // Extracted's default folder is free for this one, because the two folder lists above went into
  // folders of their own.
  const platform::IniFile manifest = Extracted("infobak.ini");
  const archive::ClientManifest client = archive::ReadClientManifest(manifest);
  EXPECT_EQ(client.emailClient, "TheBat");
  EXPECT_EQ(client.identities, testing::TheBatUsers());
  EXPECT_EQ(client.items, kItems);
  // One entry per user in the order of the identities: "default" marks a user in the client's
  // usual place, while Bob's actual folder is written out.
  EXPECT_EQ(
      archive::ReadNumberedValues(manifest, "Directory", "Item"),
      (std::vector<std::string>{"default", std::string(testing::kTheBatBobFolder), "default"}));
  // Three groups per user and one for the address book.
  EXPECT_EQ(session_->ProgressGroups().size(), 10u);
}

TEST_F(TheBatTest, UntickedUsersAndItemsStayOut) {
  // Ticks Bob and "Filters". This adds no entry of Bob's own, yet the registry export and the
  // manifest are stored all the same.
  BackUp({false, true, false}, {false, false, true, false});
  EXPECT_EQ(Listing(), (std::vector<std::string>{"TheBat.reg", "infobak.ini"}));
  const platform::IniFile manifest = Extracted("infobak.ini");
  EXPECT_EQ(archive::ReadClientManifest(manifest).identities, std::vector<std::string>{"Bob"});
  // The numbering follows the users backed up, not the depot: Bob is number 2 in the depot, but
  // his folder is the first and sole entry here.
  EXPECT_EQ(archive::ReadNumberedValues(manifest, "Directory", "Item"),
            std::vector<std::string>{std::string(testing::kTheBatBobFolder)});
}

TEST_F(TheBatTest, RestoreIntoAnEmptyEnvironmentBringsEverythingBack) {
  BackUp();
  // The registry values have to be read before MakeEmpty, which replaces the hive they are
  // compared with after the restore.
  std::map<std::string, ValueList> keys;
  for (const testing::HiveKeyFixture& key : testing::TheBatUserKeys())
    keys[key.path] = Values(key.path);
  MakeEmpty();

  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection())) << session_->LastErrorText();
  for (const std::string& user : testing::TheBatUsers())
    EXPECT_EQ(FilesBelow(UserFolder(user)), testing::TheBatUserFiles(user)) << user;
  // The expected tree below "The Bat!" is the address book plus the two users in the default
  // place. Paths are joined with "/" because FilesBelow reports them that way. The maps must match
  // exactly, so a file of Bob's turning up here would fail the test.
  std::map<std::string, std::string> book = testing::TheBatAddressBook();
  for (const std::string user : {"Alice", "Carol"}) {
    for (const auto& [relative, contents] : testing::TheBatUserFiles(user))
      book[user + "/" + relative] = contents;
  }
  EXPECT_EQ(FilesBelow(AddressBook()), book);
  // The depot comes back as it was: "default" users with an empty folder.
  for (const auto& [key, values] : keys)
    EXPECT_EQ(Values(key), values) << key;
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 60, 60, 100}));
  // A replaced destination or a skipped registry key would have left a note, as the tests with
  // handmade archives show.
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(TheBatTest, OnlyTheTickedSecondUserIsTouched) {
  BackUp();
  MakeEmpty();
  // The ticks go by position in the archive's manifest, where Bob is second. MakeEmpty has removed
  // the other users' folders, so finding one of them would mean that the restore created it.
  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection({false, true, false})));
  EXPECT_EQ(FilesBelow(UserFolder("Bob")), testing::TheBatUserFiles("Bob"));
  EXPECT_FALSE(std::filesystem::exists(Host(UserFolder("Alice"))));
  EXPECT_FALSE(std::filesystem::exists(Host(UserFolder("Carol"))));
}

TEST_F(TheBatTest, RestoreIntoAFolderTakesWhatAnImportNeeds) {
  BackUp();
  MakeEmpty();
  archive::BackupSelection selection = ArchiveSelection();
  // With the hive and the client's files emptied first, the checks below can tell a restore into
  // this folder from one that also writes to the client.
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();

  for (const std::string& user : testing::TheBatUsers()) {
    std::map<std::string, std::string> expected;
    for (const auto& [relative, contents] : testing::TheBatUserFiles(user)) {
      // The comparison is case-sensitive, so the three spellings the fixture uses are tested one
      // by one.
      const bool accountFile = relative.starts_with("account.") ||
                               relative.starts_with("ACCOUNT.") || relative.starts_with("Account.");
      const bool forImport = std::find(kImportAccountFiles.begin(), kImportAccountFiles.end(),
                                       relative) != kImportAccountFiles.end();
      const bool settings =
          relative == "account.cfg" || relative == "account.vcf" || relative == "account.srx";
      // Mail files pass because they are not account files at all. Of the account files,
      // "account.flx" stays as one an import takes and "account.cfg" as a setting, while
      // "Account.log" is neither and must be missing from the folder.
      if (!accountFile || forImport || settings) expected[relative] = contents;
    }
    EXPECT_EQ(FilesBelow("C:\\Import\\" + user), expected) << user;
  }
  EXPECT_EQ(FilesBelow("C:\\Import\\Address Book"), testing::TheBatAddressBook());
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\Import\\TheBat.reg")));
  // MakeEmpty left no depot, and a restore into a folder must not bring one back.
  EXPECT_TRUE(Values(kDepot).empty());
}

// Archives made by hand: what a backup of this program never writes.
class CraftedTheBatTest : public TheBatTest {
protected:
  // Alice's root and Inbox messages, her folder list as given, her stored folder, and
  // a registry export when one is given.
  void WriteCraftedArchive(const std::vector<std::string>& folderList,
                           const std::string& storedFolder,
                           const std::string& registryExport = "") {
    // Builds the archive in the layout a backup uses: mail below the user's name, the folder list
    // beside it, the optional export and the manifest at the top. The mail is always the same two
    // files; folderList and storedFolder are written as given, so they may disagree with it.
    prefix_.WriteFile("C:\\craft\\Alice\\Messages.tbi", "root index");
    prefix_.WriteFile("C:\\craft\\Alice\\Inbox\\Messages.tbi", "inbox index");
    session_->BeginAdd();
    // The last argument is the part of the source path that is dropped: the Inbox file below
    // becomes "Alice\Inbox\Messages.tbi".
    session_->AddFile("C:\\craft\\Alice\\Messages.tbi", "Alice", "C:\\craft\\Alice\\");
    session_->AddFile("C:\\craft\\Alice\\Inbox\\Messages.tbi", "Alice", "C:\\craft\\Alice\\");
    ASSERT_TRUE(files_.CreateFolder("C:\\craft\\list").ok());
    ASSERT_TRUE(archive::WriteDirectoryManifest(files_, "C:\\craft\\list", folderList).ok());
    session_->AddFile("C:\\craft\\list\\directory.ini", "Alice", "C:\\craft\\list\\");
    // Without an export the restore has no registry data to import, and the depot starts from
    // whatever the hive holds.
    if (!registryExport.empty()) {
      prefix_.WriteFile("C:\\craft\\TheBat.reg", registryExport);
      session_->AddFile("C:\\craft\\TheBat.reg", "", "C:\\craft\\");
    }
    const archive::BackupSelection selection = Selection({"Alice"});
    auto manifest = archive::StartManifest(files_, "C:\\craft", archive::kClientManifestName);
    ASSERT_TRUE(manifest.ok());
    ASSERT_TRUE(archive::WriteClientSections(*manifest, "TheBat", selection).ok());
    // One folder for one identity: the entry belongs to Alice because both are number 1 in their
    // lists.
    ASSERT_TRUE(archive::WriteNumberedValues(*manifest, "Directory", "Item", {storedFolder}).ok());
    // Must come before AddFile, so that the manifest on disk holds both parts when the session is
    // given its path.
    ASSERT_TRUE(manifest->Flush().ok());
    session_->AddFile("C:\\craft\\infobak.ini", "", "C:\\craft\\");
    session_->CommitAdd(kArchive);
    session_->EndAdd();
    // The AddFile results are not looked at one by one; the session's error flag stands for all of
    // them. A flag left set by an earlier restore would fail here too, so a test that builds
    // several archives resets it first.
    ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  }

  // Keeps the order in which the notes were made, so comparing with a list checks the order as
  // well.
  std::vector<std::string> NoteDetails(std::string_view key) const {
    std::vector<std::string> details;
    for (const RestoreNote& note : context_->notes)
      if (note.messageKey == key) details.push_back(note.detail);
    return details;
  }
};

TEST_F(CraftedTheBatTest, FolderListsThatClimbOutRestoreNothingOutside) {
  // Covers climbing from the start, climbing after a valid folder, a full path, a rooted path, a
  // drive without a root, and a wildcard in place of a name.
  const std::vector<std::string> kClimbing = {"..\\..\\..\\..\\..\\Outside\\",
                                              "Inbox\\..\\..\\..\\Outside\\",
                                              "C:\\Outside\\",
                                              "\\Outside\\",
                                              "Z:Outside\\",
                                              "*\\"};
  std::vector<std::string> folderList = {"", "Inbox\\"};
  folderList.insert(folderList.end(), kClimbing.begin(), kClimbing.end());
  MakeEmpty();
  WriteCraftedArchive(folderList, "default");

  for (const bool toFolder : {false, true}) {
    // Both passes use the same context and session, so notes and error flag of the first would
    // otherwise count towards the second.
    context_->notes.clear();
    session_->SetErrorOccurred(false);
    archive::BackupSelection selection = ArchiveSelection();
    selection.TargetFolder = "C:\\Import\\";
    // True means an error was reported: a refused folder makes the restore count as failed,
    // although the two good folders are still written.
    EXPECT_TRUE(toFolder ? RestoreClientToFolder(*context_, selection)
                         : RestoreClient(*context_, selection));
    // One note per refused folder, in the order of the list and spelled as the archive has it.
    EXPECT_EQ(NoteDetails(kMessageUnsafeEntryName), kClimbing);
    const std::string folder = toFolder ? std::string("C:\\Import\\Alice") : UserFolder("Alice");
    EXPECT_EQ(FilesBelow(folder),
              (std::map<std::string, std::string>{{"Messages.tbi", "root index"},
                                                  {"Inbox/Messages.tbi", "inbox index"}}));
  }
  // The mail lands in its user's folder and nowhere else.
  std::size_t found = 0;
  // Walks the whole environment on the host. The iterator does not follow links to directories by
  // default, so it stays inside the prefix.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.Root())) {
    if (entry.path().filename() != "Messages.tbi") continue;
    ++found;
    const std::string path = entry.path().string();
    EXPECT_TRUE(path.find("/craft/Alice/") != std::string::npos ||
                path.find("/Import/Alice/") != std::string::npos ||
                path.find("/The Bat!/Alice/") != std::string::npos)
        << path;
  }
  // Two files each in the handmade source, the client's folder and the import folder. The count
  // holds because MakeEmpty removed the fixture's own mail beforehand.
  EXPECT_EQ(found, 6u);
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\Outside")));
}

TEST_F(CraftedTheBatTest, AStoredFolderOutsideTheEnvironmentFallsBackToTheDefaultPlace) {
  MakeEmpty();
  const std::string outside = "Z:" + (temp_.path() / "outside").string();
  WriteCraftedArchive({"", "Inbox\\"}, outside + "\\");

  // Unlike a refused folder, a replaced destination is no error: the mail is restored in the
  // default place and a note tells of the change.
  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection()));
  EXPECT_EQ(prefix_.ReadFile(UserFolder("Alice") + "\\Inbox\\Messages.tbi"), "inbox index");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "outside"));
  EXPECT_EQ(NoteDetails(kMessageDestinationReplaced), std::vector<std::string>{outside});
  // The depot points to where the files are.
  auto dir = registry_.Key(platform::RootKey::kCurrentUser, kDepot).ReadString("Dir #1");
  ASSERT_TRUE(dir.ok());
  // Alice is the first user in an empty depot, hence number 1. The empty text stands for the
  // default place, so the client looks where the mail really went.
  EXPECT_EQ(*dir, std::optional<std::string>(""));
}

TEST_F(CraftedTheBatTest, AStoredFolderThatRunsFilesOrIsAnotherUsersFallsBackToTheDefaultPlace) {
  const struct {
    std::string place; // as the client names it, without a closing backslash
    // Another user's profile is reported under a key of its own; the other places share the
    // general one.
    std::string_view messageKey;
  } kCases[] = {
      {"C:\\Windows\\SYSTEM32\\Mail", kMessageDestinationReplaced},
      {"C:\\users\\" + prefixRoot_.UserName() +
           "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
       kMessageDestinationReplaced},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp",
       kMessageDestinationReplaced},
      {"C:\\users\\other\\Mail", kMessageOtherUsersFolder},
      {"C:", kMessageDestinationReplaced},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.place);
    // Also clears what the previous case restored, so the mail found below belongs to this case.
    MakeEmpty();
    context_->notes.clear();
    session_->SetErrorOccurred(false);
    // The folder exists before the restore, so the fallback cannot be put down to a missing
    // destination.
    prefix_.MakeFolder(testCase.place + "\\");
    WriteCraftedArchive({"", "Inbox\\"}, testCase.place + "\\");

    EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection()));
    EXPECT_EQ(prefix_.ReadFile(UserFolder("Alice") + "\\Messages.tbi"), "root index");
    EXPECT_EQ(prefix_.ReadFile(UserFolder("Alice") + "\\Inbox\\Messages.tbi"), "inbox index");
    // Checks the place both with and without a subfolder for the user, since mail could have been
    // laid out either way.
    EXPECT_FALSE(std::filesystem::exists(Host(testCase.place + "\\Alice")));
    EXPECT_FALSE(std::filesystem::exists(Host(testCase.place + "\\Inbox")));
    EXPECT_FALSE(std::filesystem::exists(Host(testCase.place + "\\Messages.tbi")));
    EXPECT_EQ(NoteDetails(testCase.messageKey), std::vector<std::string>{testCase.place});
    // Besides, the default place is the client's own folder, since no working
    // directory is registered.
    EXPECT_EQ(context_->notes.size(), 2u);
    EXPECT_EQ(NoteDetails(kMessageClientFolderNotFound).size(), 1u);
  }
}

TEST_F(CraftedTheBatTest, TheRegistryExportReachesNothingButTheClientsKeys) {
  MakeEmpty();
  const std::string outside = "Z:" + (temp_.path() / "outside").string();
  // The export holds one key of the client, whose working directory lies outside the environment,
  // and one key that does not belong to the client.
  WriteCraftedArchive(
      {"", "Inbox\\"}, "default",
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\RIT\\The Bat!]\r\n"
      "\"Working Directory\"=\"" +
          outside +
          "\\\"\r\n\r\n"
          "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
          "\"Evil\"=\"C:\\evil.exe\"\r\n");

  // Leaving out a foreign key and replacing the destination both count as notes, not as errors.
  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection()));
  // The client's own key is imported; the working directory it names is not written to.
  auto workingDirectory = registry_.Key(platform::RootKey::kCurrentUser, "Software\\RIT\\The Bat!")
                              .ReadString("Working Directory");
  ASSERT_TRUE(workingDirectory.ok());
  // The value is imported unchanged; it is merely not used as the place to write to.
  EXPECT_EQ(*workingDirectory, std::optional<std::string>(outside + "\\"));
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "outside"));
  EXPECT_EQ(prefix_.ReadFile(UserFolder("Alice") + "\\Inbox\\Messages.tbi"), "inbox index");
  EXPECT_EQ(NoteDetails(kMessageDestinationReplaced), std::vector<std::string>{outside});
  EXPECT_EQ(NoteDetails(kMessageRegistryKeySkipped),
            std::vector<std::string>{
                "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"});
  EXPECT_TRUE(Values("Software\\Microsoft\\Windows\\CurrentVersion\\Run").empty());
}

TEST_F(CraftedTheBatTest, AUserMissingFromTheDepotIsAppended) {
  // An archive without the registry export: the depot stays the installation's own.
  WriteUserHive({{kDepot,
                  {{"Count", platform::RegistryValue::Dword(1)},
                   {"User #1", platform::RegistryValue::String("Dave")},
                   {"Dir #1", platform::RegistryValue::String("D:\\Dave\\")}}},
                 testing::TheBatUserKeys()[1]});
  // The folder list names just the root, so Alice's root mail is what this test looks for.
  WriteCraftedArchive({""}, "default");

  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection()));
  // Dave keeps number 1 and his folder, Alice gets the next number, and "Count" goes from 1 to 2.
  // Her "Dir #2" is empty because the archive stores "default" for her. The order counts in this
  // comparison, and the values come back sorted by name.
  const ValueList expected = {
      {"Count", platform::RegistryValue::Dword(2)},
      {"Dir #1", platform::RegistryValue::String("D:\\Dave\\")},
      {"Dir #2", platform::RegistryValue::String("")},
      {"User #1", platform::RegistryValue::String("Dave")},
      {"User #2", platform::RegistryValue::String("Alice")},
  };
  EXPECT_EQ(Values(kDepot), expected);
  EXPECT_EQ(prefix_.ReadFile(UserFolder("Alice") + "\\Messages.tbi"), "root index");
}

} // namespace
} // namespace corvane::clients
