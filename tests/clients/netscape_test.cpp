// Netscape 4.x users and Netscape 6.x/7.x profiles: found, backed up, restored into the
// client and into a folder, and archives that name folders a restore must not trust.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/netscape.h"
#include "support/netscape_fixture.h"

namespace corvane::clients {
namespace {

using namespace std::string_literals;

// Backups made by the tests and archives crafted by hand go to this same path, so Listing,
// Extracted and the restore selections agree on the file without it being passed around.
constexpr char kArchive[] = "C:\\backup\\Netscape.cvb";

// What both variants' tests share: selections over the fixed items, the archive's
// listing and its work files read back.
class NetscapeTest : public ClientTest {
protected:
  // One selection serves both directions: ArchivePath is where a backup writes and where a restore
  // reads. The items are all ticked, so a test varies only the identities and whether each one is
  // ticked.
  archive::BackupSelection Selection(ClientCode code,
                                     const std::vector<archive::selected>& identities) const {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = code;
    selection.Identities = identities;
    for (const std::string& item : netscape::ItemList())
      selection.Items.push_back({true, item});
    return selection;
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  // An entry of the archive extracted into a folder of its own and read as an INI file.
  platform::IniFile Extracted(std::string_view entry) {
    const std::string folder = "C:\\check\\" + std::to_string(++checks_) + "\\";
    // The selection belongs to the open extract operation: the entry is chosen between
    // BeginExtract and ExtractSelected, and the file is read back only once EndExtract has closed
    // it.
    session_->BeginExtract();
    session_->SelectFile(entry, folder);
    session_->ExtractSelected(kArchive);
    session_->EndExtract();
    // The file is read back by its last name part, without the entry's own folders:
    // "bob\directory.ini" is read as C:\check\1\directory.ini. For an entry with no backslash,
    // such as "infobak.ini", rfind gives npos, adding 1 wraps to 0, and the whole entry is the
    // name.
    const std::string_view name = entry.substr(entry.rfind('\\') + 1);
    return platform::IniFile(Host(folder + std::string(name)));
  }

  // Keeps the order and the repeats of the notes, so a comparison against it also checks how often
  // a message was given and which came first.
  std::vector<std::string> NoteKeys() const {
    std::vector<std::string> keys;
    for (const RestoreNote& note : context_->notes)
      keys.push_back(note.messageKey);
    return keys;
  }

  // Every file below the drive named name, wherever it lies.
  std::vector<std::filesystem::path> FilesNamed(std::string_view name) const {
    // Walks the whole of drive C: instead of testing one path, which lets a test show that a file
    // landed nowhere, including places it did not think of. The name comparison is exact, case
    // included.
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.DriveC()))
      if (entry.path().filename() == name) found.push_back(entry.path());
    return found;
  }

  // Raised before use, so the numbers start at 1 and none comes up twice within a test.
  int checks_ = 0;
};

// ---- Netscape 4.x ----

class Netscape4Test : public NetscapeTest {
protected:
  // The users are set up in two places: their keys in the user hive and their files on the drive.
  // googletest builds the fixture anew for each test, so this setup runs again before every one.
  Netscape4Test() {
    WriteUserHive(testing::Netscape4UserKeys());
    testing::WriteNetscape4(prefix_);
  }

  // The listing's order: the registry's, which sorts the users.
  archive::BackupSelection Users(bool alice = true, bool bob = true) const {
    // An unticked user stays in the list instead of being left out, which keeps the positions
    // those of the listing. Users(false, true) still has alice at 0, unticked, and bob at 1.
    return Selection(kNetscape4, {{alice, "alice"}, {bob, "bob"}});
  }

  // BackupClient answers true on failure, hence ASSERT_FALSE. The assertion needs a void function
  // and, when it fails, leaves only this helper: the test body carries on with its next line.
  void BackUp(const archive::BackupSelection& selection) {
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  std::string UsersRoot() const { return std::string(testing::kNetscapeUsersRoot); }
};

// The user folder lies two levels above the popstate file and the users' root three: dropping
// "popstate" and "mail" gives C:\Netscape\Users\bob\, dropping "bob" gives C:\Netscape\Users\.
// Both keep their closing backslash. A path too short to hold a user and a mail folder, such as
// C:\popstate, gives two empty strings rather than a guess.
TEST(NetscapeFolders, PopstatePathGivesTheUserFolderAndItsParent) {
  struct Case {
    std::string popstate, userFolder, usersRoot;
  };
  const std::vector<Case> kCases = {
      {"C:\\Netscape\\Users\\bob\\mail\\popstate", "C:\\Netscape\\Users\\bob\\",
       "C:\\Netscape\\Users\\"},
      {"C:\\bob\\mail\\popstate", "C:\\bob\\", "C:\\"},
      {"C:\\popstate", "", ""},
      {"popstate", "", ""},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    const netscape::UserFolders folders = netscape::UserFoldersFromPopstate(c.popstate);
    EXPECT_EQ(folders.userFolder, c.userFolder) << c.popstate;
    EXPECT_EQ(folders.usersRoot, c.usersRoot) << c.popstate;
  }
}

// As with the backup, false means success. The names come from the keys in the user hive, while
// the items are the same fixed list whatever the users have.
TEST_F(Netscape4Test, ListingShowsTheRegisteredUsers) {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_FALSE(ListLiveClient(*context_, kNetscape4, identities, items));
  EXPECT_EQ(identities, (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(items, netscape::ItemList());
}

TEST_F(Netscape4Test, BackupStoresEachUserUnderItsName) {
  BackUp(Users());
  // The comparison covers the order of the entries too. Plain mail files go to Mailbox and the
  // .sbd trees to Mail, each user's notes follow that user's files, and infobak.ini comes once, at
  // the end. Files a user lacks are left out without an error: alice has no liprefs.js, bob has
  // one.
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "alice\\Address\\pab.na2",
                           "alice\\nsreg.dat",
                           "alice\\prefs.js",
                           "alice\\Mailbox\\Inbox",
                           "alice\\Mail\\Family.sbd\\Kids",
                           "alice\\directorydat.ini",
                           "alice\\identity.reg",
                           "alice\\directory.ini",
                           "bob\\Address\\abook.na2",
                           "bob\\Address\\pab.na2",
                           "bob\\nsreg.dat",
                           "bob\\prefs.js",
                           "bob\\liprefs.js",
                           "bob\\Mailbox\\Inbox",
                           "bob\\Mailbox\\Inbox.snm",
                           "bob\\Mailbox\\popstate",
                           "bob\\Mailbox\\Sent",
                           "bob\\Mail\\Inbox.sbd\\Work",
                           "bob\\Mail\\Inbox.sbd\\Work.snm",
                           "bob\\Mail\\Inbox.sbd\\Old.sbd\\2001",
                           "bob\\directorydat.ini",
                           "bob\\identity.reg",
                           "bob\\directory.ini",
                           "infobak.ini",
                       }));
  // Each user's own mail trees, also when both are backed up together.
  EXPECT_EQ(archive::ReadNumberedValues(Extracted("alice\\directorydat.ini"), "Directory", "Dir"),
            std::vector<std::string>{"Mail\\Family.sbd"});
  // A nested tree gets a value of its own, after its parent: Old.sbd is listed as well as the
  // Inbox.sbd that contains it. The paths are relative to the user's folder in the archive.
  EXPECT_EQ(archive::ReadNumberedValues(Extracted("bob\\directorydat.ini"), "Directory", "Dir"),
            (std::vector<std::string>{"Mail\\Inbox.sbd", "Mail\\Inbox.sbd\\Old.sbd"}));
  // The location note holds the user's folder in Dir and its parent in Dir2. Dir carries no number
  // here, so the values are read singly and not with ReadNumberedValues. Restore reads these
  // places back, as the crafted note further down shows.
  const platform::IniFile note = Extracted("bob\\directory.ini");
  EXPECT_EQ(note.ReadString("Directory", "Dir", ""), UsersRoot() + "\\bob\\");
  EXPECT_EQ(note.ReadString("Directory", "Dir2", ""), UsersRoot() + "\\");
  // The export is looked at in the session's work folder, where it still lies after the backup.
  // Bob's export must not carry alice's key, or restoring bob alone would overwrite her settings.
  EXPECT_EQ(
      prefix_.ReadFile(session_->WorkFolder() + "\\bob\\identity.reg").find("\\biff\\users\\alice"),
      std::string::npos);
  const archive::ClientManifest manifest = archive::ReadClientManifest(Extracted("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "Netscape4");
  EXPECT_EQ(manifest.identities, (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(session_->ProgressGroups().size(), 2u);
  EXPECT_EQ(session_->ProgressGroups().front().label, "Mail Folders");
}

TEST_F(Netscape4Test, UserWithoutMailServerStoresOnlyItsKeyAndNotes) {
  std::vector<testing::HiveKeyFixture> keys = testing::Netscape4UserKeys();
  // Carol has a key with no values, so nothing leads to a mail folder. She is still a user to back
  // up: the archive gets no mail, preferences or directorydat.ini for her, and the backup does not
  // fail.
  keys.push_back({"Software\\Netscape\\Netscape Navigator\\biff\\users\\carol", {}});
  WriteUserHive(keys);
  BackUp(Selection(kNetscape4, {{true, "carol"}}));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"carol\\nsreg.dat", "carol\\identity.reg",
                                                 "carol\\directory.ini", "infobak.ini"}));
}

TEST_F(Netscape4Test, RestoreIntoNetscapeBringsBackEveryUser) {
  BackUp(Users());
  // The users' folders, the Netscape registry file and the keys in the hive are all taken away
  // first, so whatever the checks below find can only have come out of the archive.
  ASSERT_TRUE(files_.RemoveTree(UsersRoot()).ok());
  ASSERT_TRUE(files_.DeleteFile(std::string(testing::kNetscapeRegistryFile)).ok());
  WriteUserHive();

  EXPECT_FALSE(RestoreClient(*context_, Users())) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(UsersRoot()), testing::Netscape4Files());
  EXPECT_EQ(prefix_.ReadFile(testing::kNetscapeRegistryFile), testing::Netscape4RegistryBytes());
  for (const testing::HiveKeyFixture& key : testing::Netscape4UserKeys()) {
    if (key.path.find("\\biff\\") == std::string::npos) continue;
    for (const auto& [name, value] : key.values) {
      auto read = registry_.Key(platform::RootKey::kCurrentUser, key.path).ReadValue(name);
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(*read, std::optional(value)) << key.path << " " << name;
    }
  }
  // Putting everything back where it was recorded moves and refuses nothing, so the user has
  // nothing to be told.
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(Netscape4Test, RestoreIntoAFolderLaysOutEachUserFolder) {
  BackUp(Users());
  // The archive holds both users and only bob is ticked. As the whole of C:\Import is compared
  // below, a single file of alice's would fail the test.
  archive::BackupSelection selection = Users(false, true);
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();

  // Address books go to Address, the mail folder keeps its trees, and the user's
  // registry key and location note lie beside the preferences, not imported.
  std::map<std::string, std::string> expected;
  // Builds the expected layout from the live one. substr(4) cuts off "bob/", so an address book
  // "bob/pab.na2" is expected at "bob/Address/pab.na2"; other files keep their path.
  for (const auto& [path, contents] : testing::Netscape4Files()) {
    if (!path.starts_with("bob/")) continue;
    const bool addressBook = path.ends_with(".na2");
    expected[addressBook ? "bob/Address/" + path.substr(4) : path] = contents;
  }
  std::map<std::string, std::string> restored = FilesBelow("C:\\Import");
  // erase answers how many entries it removed, so each line checks that the file is there and also
  // takes it out of the map before the exact comparison.
  EXPECT_EQ(restored.erase("bob/identity.reg"), 1u);
  EXPECT_EQ(restored.erase("bob/directory.ini"), 1u);
  EXPECT_EQ(restored, expected);
}

TEST_F(Netscape4Test, RestoreDoesNotFollowFoldersOrNamesOutsideTheEnvironment) {
  // A location note pointing at the host's file system, and an identity that climbs.
  prefix_.WriteFile("C:\\craft\\bob\\prefs.js", "crafted");
  // Z: leads to the host's root, so these two values name /tmp/corvane-evil/bob and its parent on
  // the host, outside the environment.
  prefix_.WriteFile(
      "C:\\craft\\bob\\directory.ini",
      "[Directory]\r\nDir=Z:\\tmp\\corvane-evil\\bob\\\r\nDir2=Z:\\tmp\\corvane-evil\\\r\n");
  prefix_.WriteFile("C:\\craft\\infobak.ini", "[Backup]\r\nEmailClient=Netscape4\r\n");
  // Packs the archive by hand. Names are taken relative to C:\craft\, which turns
  // C:\craft\bob\prefs.js into the entry "bob\prefs.js", the same form a real backup stores. The
  // files are added between BeginAdd and CommitAdd, and EndAdd closes the operation.
  session_->BeginAdd();
  for (const char* file :
       {"C:\\craft\\bob\\prefs.js", "C:\\craft\\bob\\directory.ini", "C:\\craft\\infobak.ini"})
    session_->AddFile(file, "", "C:\\craft\\");
  session_->CommitAdd(kArchive);
  session_->EndAdd();
  // Without the original folders, the prefs.js found below must be the one the restore wrote at
  // the client's own place.
  ASSERT_TRUE(files_.RemoveTree(UsersRoot()).ok());

  RestoreClient(*context_, Selection(kNetscape4, {{true, "bob"}, {true, ".."}}));
  EXPECT_EQ(prefix_.ReadFile(UsersRoot() + "\\bob\\prefs.js"), "crafted");
  EXPECT_FALSE(std::filesystem::exists("/tmp/corvane-evil"));
  // Order and number both count: the note names two folders on Z: and two replacements are
  // reported, and then comes the refusal of the identity "..".
  EXPECT_EQ(NoteKeys(), (std::vector<std::string>{std::string(kMessageDestinationReplaced),
                                                  std::string(kMessageDestinationReplaced),
                                                  std::string(kMessageUnsafeEntryName)}));
  // The refused identity marks the session as failed even though bob was restored: one bad name
  // does not stop the others, but it does not pass unnoticed either.
  EXPECT_TRUE(session_->ErrorOccurred());
}

// ---- Netscape 6.x/7.x ----

TEST(MozillaProfiles, RegistryBytesNameTheProfilesInFileOrder) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> folders;
  };
  // One entry more than the search returns. The s suffix matters: it makes strings that keep the
  // zero bytes inside the literal, where a plain literal would end at the first one.
  std::string many;
  for (int i = 0; i < 1001; ++i)
    many += "directory\0C:\\p\\"s + std::to_string(i) + "\\x.slt\0"s;
  // In "dirdirectory" the first three letters match, the next "d" breaks the match, and the search
  // goes on after that "d" with "irectory", which no longer holds the name. In "dir directory" the
  // breaking byte is the space, so the full name follows it and is found. The folder runs to the
  // next zero or to the end of the bytes; a name with nothing after it gives no folder.
  const std::vector<Case> kCases = {
      {"two entries",
       testing::MozillaRegistryBytes(
           {"C:\\a\\Profiles\\default\\ab12cd.slt", "C:\\a\\Profiles\\work\\x9y8z7.slt"}),
       {"C:\\a\\Profiles\\default\\ab12cd.slt", "C:\\a\\Profiles\\work\\x9y8z7.slt"}},
      // A mismatch restarts the match after the byte that broke it.
      {"doubled first letter", "ddirectory\0C:\\x\\y\0"s, {}},
      {"restart on the breaking letter", "dirdirectory\0C:\\x\\y\0"s, {}},
      {"after a partial match", "dir directory\0C:\\x\\y\0"s, {"C:\\x\\y"}},
      {"no terminating zero", "directory\0C:\\x\\y"s, {"C:\\x\\y"}},
      {"name at the very end", "xdirectory"s, {}},
      {"no profiles",
       "\x76\x6b\x23\x1b"
       "Common\0"s,
       {}},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(netscape::FindProfileFolders(c.bytes), c.folders) << c.name;
  // The search stops at 1000 folders, so the last of the 1001 entries is dropped.
  EXPECT_EQ(netscape::FindProfileFolders(many).size(), 1000u);
}

// The identity is the name of the folder directly above the .slt folder, and the place is that
// name with the .slt folder behind it. D:\Mail\me\p1.slt shows that no "Profiles" folder is
// needed, and a bare p1.slt has no folder above it, hence an empty identity.
TEST(MozillaProfiles, FolderNamesTheIdentityAndItsPlace) {
  struct Case {
    std::string folder, identity, below;
  };
  const std::vector<Case> kCases = {
      {"C:\\u\\AppData\\Mozilla\\Profiles\\default\\ab12cd.slt", "default", "default\\ab12cd.slt"},
      {"C:\\u\\AppData\\MOZILLA\\profiles\\Work Mail\\x.slt", "Work Mail", "Work Mail\\x.slt"},
      {"D:\\Mail\\me\\p1.slt", "me", "me\\p1.slt"},
      {"p1.slt", "", "p1.slt"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(netscape::ProfileIdentityName(c.folder), c.identity) << c.folder;
    EXPECT_EQ(netscape::ProfileBelowProfilesFolder(c.folder), c.below) << c.folder;
  }
}

class MozillaTest : public NetscapeTest {
protected:
  // Unlike the Netscape 4 fixture this writes no registry hive, since the profiles are named by
  // the registry.dat file below the Mozilla folder.
  MozillaTest() { testing::WriteMozilla(prefix_, AppData()); }

  archive::BackupSelection Profiles(bool first = true, bool second = true) const {
    return Selection(kNetscape6, {{first, "default"}, {second, "work"}});
  }

  void BackUp(const archive::BackupSelection& selection) {
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  std::string Mozilla() const { return AppData() + "\\Mozilla"; }

  // The files a restore of both profiles brings back below the "Mozilla" folder.
  std::map<std::string, std::string> RestoredFiles() const {
    // registry.dat is read from the drive at the moment of the call, so a test that removes the
    // Mozilla folder has to take this map first, or call it after the restore has brought the file
    // back.
    std::map<std::string, std::string> files = testing::MozillaFiles();
    files["registry.dat"] = prefix_.ReadFile(Mozilla() + "\\registry.dat");
    return files;
  }
};

TEST_F(MozillaTest, ListingNamesEachProfile) {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_FALSE(ListLiveClient(*context_, kNetscape6, identities, items));
  EXPECT_EQ(identities, (std::vector<std::string>{"default", "work"}));
  EXPECT_EQ(items, netscape::ItemList());

  // Without a profile registry there is nothing to list.
  ASSERT_TRUE(files_.DeleteFile(Mozilla() + "\\registry.dat").ok());
  // Emptied so that the names of the first listing cannot stand in for the result of the second.
  identities.clear();
  ListLiveClient(*context_, kNetscape6, identities, items);
  EXPECT_TRUE(identities.empty());
}

TEST_F(MozillaTest, BackupStoresMailByProfilePathAndFilesByIdentity) {
  BackUp(Profiles());
  // Mail is stored below the profile's path, default\ab12cd.slt\Mail, but prefs.js and its like
  // directly below the identity. The top-level accounts.ini appears twice, once after each
  // profile's files, and the listing shows both; registry.dat and infobak.ini follow once for the
  // whole archive.
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "default\\ab12cd.slt\\Mail\\accounts.ini",
                           "default\\ab12cd.slt\\Mail\\Local Folders\\Inbox",
                           "default\\ab12cd.slt\\Mail\\Local Folders\\Inbox.msf",
                           "default\\ab12cd.slt\\Mail\\pop.example.org\\Inbox",
                           "default\\ab12cd.slt\\Mail\\pop.example.org\\Inbox.sbd\\Sub",
                           "default\\directory.ini",
                           "default\\prefs.js",
                           "default\\abook.mab",
                           "default\\history.mab",
                           "default\\panacea.dat",
                           "default\\xul.mfl",
                           "default\\localstore.rdf",
                           "default\\panels.rdf",
                           "accounts.ini",
                           "work\\x9y8z7.slt\\Mail\\accounts.ini",
                           "work\\x9y8z7.slt\\Mail\\Local Folders\\Inbox",
                           "work\\x9y8z7.slt\\Mail\\Local Folders\\Inbox.msf",
                           "work\\directory.ini",
                           "work\\prefs.js",
                           "work\\abook.mab",
                           "work\\history.mab",
                           "work\\panacea.dat",
                           "work\\xul.mfl",
                           "work\\localstore.rdf",
                           "work\\panels.rdf",
                           "accounts.ini",
                           "registry.dat",
                           "infobak.ini",
                       }));
  // Lists the mail folders of one profile, parents before children, relative to the Profiles
  // folder. Files are not named here.
  EXPECT_EQ(archive::ReadDirectoryManifest(Extracted("default\\directory.ini")),
            (std::vector<std::string>{"default\\ab12cd.slt\\Mail",
                                      "default\\ab12cd.slt\\Mail\\Local Folders",
                                      "default\\ab12cd.slt\\Mail\\pop.example.org",
                                      "default\\ab12cd.slt\\Mail\\pop.example.org\\Inbox.sbd"}));
  const platform::IniFile manifest = Extracted("infobak.ini");
  EXPECT_EQ(archive::ReadClientManifest(manifest).emailClient, "Netscape");
  // The absolute profile folders stand in the order of the identities, Dir1 for the first. A
  // restore takes each profile's place from here.
  EXPECT_EQ(archive::ReadNumberedValues(manifest, "Directory", "Dir"),
            (std::vector<std::string>{Mozilla() + "\\Profiles\\default\\ab12cd.slt",
                                      Mozilla() + "\\Profiles\\work\\x9y8z7.slt"}));
}

TEST_F(MozillaTest, BackupCountsPositionsInTheListingTheUserSaw) {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  // This call is what fixes the positions: the context keeps the listing, and the later backup
  // counts in it.
  ListLiveClient(*context_, kNetscape6, identities, items);
  // The profile registry changes order after the listing; the backup of the first
  // identity still takes the profile the listing showed first.
  std::vector<std::string> reversed;
  // Inserting each profile at the front turns the order around, so the file now names work first
  // and default second.
  for (const std::string& profile : testing::MozillaProfiles())
    reversed.insert(reversed.begin(), AppData() + "\\" + profile);
  prefix_.WriteFile(Mozilla() + "\\registry.dat", testing::MozillaRegistryBytes(reversed));

  BackUp(Profiles(true, false));
  // Profile files are named by the identity, mail by the profile's own folder.
  const std::vector<std::string> listing = Listing();
  EXPECT_NE(std::find(listing.begin(), listing.end(), "default\\ab12cd.slt\\Mail\\accounts.ini"),
            listing.end());
  // In the changed file position 0 is work. A backup that read the file again would have stored
  // the mail of x9y8z7.slt for the ticked first identity, which this rules out.
  EXPECT_EQ(std::find(listing.begin(), listing.end(), "work\\x9y8z7.slt\\Mail\\accounts.ini"),
            listing.end());
}

TEST_F(MozillaTest, BackupWithoutAListingListsFirst) {
  // Nothing has listed the client in this test, so the backup has to make the listing itself
  // before it can tell that position 1 is the work profile.
  BackUp(Profiles(false, true));
  const std::vector<std::string> listing = Listing();
  EXPECT_NE(
      std::find(listing.begin(), listing.end(), "work\\x9y8z7.slt\\Mail\\Local Folders\\Inbox"),
      listing.end());
  EXPECT_NE(std::find(listing.begin(), listing.end(), "work\\prefs.js"), listing.end());
}

TEST_F(MozillaTest, RestoreIntoMozillaBringsBackEveryProfile) {
  BackUp(Profiles());
  // Taken before the folder is removed on the next line, because it reads registry.dat from there.
  const std::map<std::string, std::string> expected = RestoredFiles();
  ASSERT_TRUE(files_.RemoveTree(Mozilla()).ok());

  EXPECT_FALSE(RestoreClient(*context_, Profiles())) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(Mozilla()), expected);
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(MozillaTest, RestoreOfAnotherUsersProfilesStaysWithTheCurrentUser) {
  // The backup is made by a user "olduser" of this environment.
  const std::string oldAppData = "C:\\users\\olduser\\AppData\\Roaming";
  // Application data points at olduser while the backup runs, so the archive's manifest records
  // that user's folders. The plain WriteUserHive() after the backup makes the current user's hive
  // apply again.
  testing::WriteHive(prefixRoot_, platform::Hive::kUser,
                     {{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       {{"AppData", platform::RegistryValue::String(oldAppData)}}}});
  testing::WriteMozilla(prefix_, oldAppData);
  BackUp(Profiles());
  WriteUserHive();

  // Whether the old user's folder still exists or not, the profiles go below the
  // current user's application data: another user's profile is not this restore's to
  // write, and the report says where they were and where they went.
  ASSERT_TRUE(files_.RemoveTree(oldAppData + "\\Mozilla").ok());
  // The order of the two passes matters: the second removes olduser's whole folder, and nothing
  // puts it back.
  for (const bool oldUserExists : {true, false}) {
    SCOPED_TRACE(oldUserExists);
    if (!oldUserExists) {
      ASSERT_TRUE(files_.RemoveTree("C:\\users\\olduser").ok());
    }
    // Clears the profiles the fixture wrote or the previous pass restored, so the files counted
    // below belong to this pass.
    ASSERT_TRUE(files_.RemoveTree(Mozilla()).ok());
    context_->notes.clear();
    EXPECT_FALSE(RestoreClient(*context_, Profiles())) << session_->LastErrorText();
    EXPECT_EQ(FilesBelow(Mozilla()).size(), RestoredFiles().size());
    EXPECT_EQ(prefix_.ReadFile(Mozilla() + "\\Profiles\\work\\x9y8z7.slt\\abook.mab"),
              testing::MozillaFiles().at("Profiles/work/x9y8z7.slt/abook.mab"));
    EXPECT_FALSE(std::filesystem::exists(Host(oldAppData + "\\Mozilla")));
    // The restore must leave the old user's folder as it found it: not removed in the first pass,
    // not created in the second.
    EXPECT_EQ(std::filesystem::exists(Host("C:\\users\\olduser")), oldUserExists);
    ASSERT_FALSE(context_->notes.empty());
    EXPECT_EQ(context_->notes[0].messageKey, kMessageFolderMoved);
    // The note names the application data folders, old and new, and not each profile below them.
    EXPECT_EQ(context_->notes[0].detail, oldAppData + " \u2192 " + AppData());
  }
}

TEST_F(MozillaTest, RestoreIntoAFolderLaysOutTheProfilesFolder) {
  BackUp(Profiles());
  // The live profiles stay in place here, so the comparison can read the original registry.dat
  // from them.
  archive::BackupSelection selection = Profiles();
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();
  // Profiles\default\ab12cd.slt and so on below the folder, with "registry.dat".
  EXPECT_EQ(FilesBelow("C:\\Import"), RestoredFiles());
}

TEST_F(MozillaTest, CraftedFoldersAreNotFollowed) {
  struct Case {
    std::string name;
    std::string profileFolder; // the manifest's folder of the profile
    std::string mailFolder;    // the profile's folder list
    std::string prefsAt;       // where prefs.js lands, empty for nowhere
    std::vector<std::string> notes;
    bool error; // a refused name fails the restore; a replaced folder does not
  };
  const std::string here = AppData() + "\\Mozilla\\Profiles\\default\\ab12cd.slt\\prefs.js";
  // A folder on the host is replaced: what follows "Profiles" is kept, and the profile arrives at
  // the same place below the current user's application data. A path with ".." in it is refused by
  // name instead, and this fails the session. A refused profile folder stops prefs.js too; a
  // refused mail folder does not, because the profile's own place is still good.
  const std::vector<Case> kCases = {
      {"host folder",
       "Z:\\tmp\\Mozilla\\Profiles\\default\\ab12cd.slt",
       "default\\ab12cd.slt\\Mail",
       here,
       {std::string(kMessageDestinationReplaced)},
       false},
      {"climbing profile folder",
       AppData() + "\\Mozilla\\Profiles\\..\\..\\..\\..\\Outside",
       "default\\ab12cd.slt\\Mail",
       "",
       {std::string(kMessageUnsafeEntryName)},
       true},
      {"climbing mail folder",
       AppData() + "\\Mozilla\\Profiles\\default\\ab12cd.slt",
       "..\\..\\Outside",
       here,
       {std::string(kMessageUnsafeEntryName)},
       true},
  };
  for (const Case& c : kCases) {
    ASSERT_TRUE(files_.RemoveTree(Mozilla()).ok());
    // The cases share one context and one session, so notes and the error flag left by one case
    // would be counted against the next.
    context_->notes.clear();
    session_->SetErrorOccurred(false);
    prefix_.WriteFile("C:\\craft\\default\\prefs.js", "crafted");
    prefix_.WriteFile("C:\\craft\\default\\directory.ini",
                      "[Directory]\r\nDir1=" + c.mailFolder + "\r\n");
    // Item1 and Dir1 belong together by number: the identity "default" gets the crafted profile
    // folder as its place.
    prefix_.WriteFile("C:\\craft\\infobak.ini",
                      "[Backup]\r\nEmailClient=Netscape\r\n[Identities]\r\nItem1=default\r\n"
                      "[Directory]\r\nDir1=" +
                          c.profileFolder + "\r\n");
    session_->BeginAdd();
    for (const char* file : {"C:\\craft\\default\\prefs.js", "C:\\craft\\default\\directory.ini",
                             "C:\\craft\\infobak.ini"})
      session_->AddFile(file, "", "C:\\craft\\");
    session_->CommitAdd(kArchive);
    session_->EndAdd();

    RestoreClient(*context_, Selection(kNetscape6, {{true, "default"}}));
    EXPECT_EQ(NoteKeys(), c.notes) << c.name;
    EXPECT_EQ(session_->ErrorOccurred(), c.error) << c.name;
    // An empty prefsAt means the file may land nowhere, which no single path can show, so the
    // whole drive is searched.
    if (c.prefsAt.empty()) {
      EXPECT_EQ(FilesNamed("prefs.js").size(), 1u) << c.name; // the crafted source alone
    } else {
      EXPECT_EQ(prefix_.ReadFile(c.prefsAt), "crafted") << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\users\\Outside"))) << c.name;
    // This is where the climbing mail folder would lead: counted from Mozilla\Profiles,
    // "..\..\Outside" goes up past Profiles and Mozilla and ends in the application data folder.
    EXPECT_FALSE(std::filesystem::exists(Host(AppData() + "\\Outside"))) << c.name;
  }
}

} // namespace
} // namespace corvane::clients
