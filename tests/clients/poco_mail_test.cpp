// PocoMail: the data folder by variant and "DataPath", the main identity and the users
// with their items, the nested mail folders, and the three ways back.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/poco_mail.h"
#include "support/poco_mail_fixture.h"

namespace corvane::clients {
namespace {

constexpr char kArchive[] = "C:\\backup\\Poco.cvb";
constexpr char kProgram[] = "C:\\Program Files\\PocoMail";
// Ticks are matched to these names by position, so the order matters: flag 3 is "Signatures" and
// flag 5 is "Scripts".
const std::vector<std::string> kItems = {"Accounts Settings", "Mail Folders", "Filters",
                                         "Signatures",        "Address Book", "Scripts"};

// Starts each test with a PocoMail installation registered under the 3.x key, its data folder
// being the program folder itself. Tests that need another variant call Register again, build tick
// lists with Selection or RestoreSelection, and read the archive back through SortedListing and
// Manifest.
class PocoMailTest : public ClientTest {
protected:
  PocoMailTest() {
    testing::WritePocoMail(prefix_, kProgram, kProgram);
    Register({testing::PocoMailKey::kVersion3});
  }

  // Pairs keys with folders by index, and a key without a folder of its own points to kProgram.
  // The installer key goes into the machine hive, the others into the user hive. Both hives are
  // written on every call, even with an empty list, so keys of an earlier call don't linger and
  // decide the variant.
  void Register(const std::vector<testing::PocoMailKey>& keys,
                const std::vector<std::string>& folders = {}) {
    std::vector<testing::HiveKeyFixture> user;
    std::vector<testing::HiveKeyFixture> machine;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::string folder = k < folders.size() ? folders[k] : kProgram;
      (keys[k] == testing::PocoMailKey::kInstaller ? machine : user)
          .push_back(testing::PocoMailRegistration(keys[k], folder));
    }
    WriteUserHive(user);
    WriteMachineHive(machine);
  }

  // Identities are given by position, and a shorter list leaves the remaining names out instead of
  // listing them unticked: {true} holds just "Default User", while {false, false, true} lists
  // three names with "Bob" ticked. The name tables bound the input to three identities and six
  // items.
  static archive::BackupSelection Selection(ClientCode code, std::vector<bool> identities,
                                            std::vector<bool> items = std::vector<bool>(6, true)) {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = code;
    const std::vector<std::string> names = {"Default User", "alice", "Bob"};
    for (std::size_t k = 0; k < identities.size(); ++k)
      selection.Identities.push_back({identities[k], names[k]});
    for (std::size_t k = 0; k < items.size(); ++k)
      selection.Items.push_back({items[k], kItems[k]});
    return selection;
  }

  void BackUp(const archive::BackupSelection& selection) {
    // BackupClient returns true when something went wrong. A failed ASSERT leaves this helper but
    // not the calling test, which goes on to its own checks.
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  // The restore side's lists: the archive's ticked identities, all items ticked.
  static archive::BackupSelection RestoreSelection(ClientCode code,
                                                   const std::vector<std::string>& identities) {
    // Starting from no identities lets the caller add names in the archive's order, including
    // names outside the fixed three, such as the climbing one in the last test.
    archive::BackupSelection selection = Selection(code, {});
    for (const std::string& name : identities)
      selection.Identities.push_back({true, name});
    return selection;
  }

  std::vector<std::string> SortedListing() {
    session_->ListArchive(kArchive);
    std::vector<std::string> names = session_->ArchiveListing();
    // Sorting is by byte value, so capitals come before small letters: "users\\Bob\\Templates"
    // precedes "users\\Bob\\accounts.ini". Expected lists written out by hand have to follow that
    // order.
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }

  // What a backup of everything stores, by path relative to the data folder.
  static std::map<std::string, std::string> StoredFiles(std::string_view dataFolder) {
    // Keys use forward slashes, the form FilesBelow is compared with. Archive entries use
    // backslashes and need converting first.
    std::map<std::string, std::string> stored = testing::PocoMailFiles(dataFolder);
    for (const std::string& unstored : testing::PocoMailUnstoredFiles())
      stored.erase(unstored);
    return stored;
  }
};

TEST_F(PocoMailTest, BackupStoresEachIdentityAndTheNestedMailFolders) {
  BackUp(Selection(kPocoMail3, {true, true, true}));
  std::vector<std::string> expected = {"directory.ini", "infobak.ini"};
  for (const auto& [relative, contents] : StoredFiles(kProgram)) {
    std::string entry = relative;
    // Backslashes have to be in place before the prefix test below. "Mail/Inbox/x" becomes
    // "Mail\\Inbox\\x" and then, with its first five characters dropped, "Inbox\\x". Files
    // directly in "Mail" keep their full path.
    std::replace(entry.begin(), entry.end(), '/', '\\');
    // The nested mail folders are stored by their path below "Mail".
    if (entry.starts_with("Mail\\Inbox\\")) entry = entry.substr(5);
    expected.push_back(entry);
  }
  // The map's order no longer holds once slashes are replaced, "Mail\\" is cut off and the two
  // manifests are put in front.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SortedListing(), expected);

  EXPECT_EQ(archive::ReadDirectoryManifest(Manifest("directory.ini")),
            (std::vector<std::string>{"Inbox", "Inbox\\Old"}));
  const archive::ClientManifest manifest = archive::ReadClientManifest(Manifest("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "PocoMail3");
  EXPECT_EQ(manifest.identities, (std::vector<std::string>{"Default User", "alice", "Bob"}));
  EXPECT_EQ(manifest.items, kItems);
  // Six items for each of three identities, each closing its own group.
  ASSERT_EQ(session_->ProgressGroups().size(), 18u);
  // Groups run through the items of one identity before the next begins, so index 1 is the second
  // item of the first identity. Going item by item would give "Accounts Settings" here.
  EXPECT_EQ(session_->ProgressGroups()[1].label, "Mail Folders");
}

TEST_F(PocoMailTest, TickingOnlyAUserStoresThatUserAlone) {
  // Accounts, mail folders and scripts are ticked for Bob. The list below has no "directory.ini",
  // because the nested mail folders belong to the main identity, which is unticked here.
  BackUp(Selection(kPocoMail3, {false, false, true}, {true, true, false, false, false, true}));
  EXPECT_EQ(SortedListing(), (std::vector<std::string>{
                                 "infobak.ini",
                                 "users\\Bob\\Messages\\Inbox.mbx",
                                 "users\\Bob\\Scripts\\Private.pms",
                                 "users\\Bob\\Templates\\Note.txt",
                                 "users\\Bob\\accounts.ini",
                                 "users\\Bob\\poco.ini",
                             }));
}

TEST_F(PocoMailTest, TheDataFolderAndManifestNameFollowTheVariant) {
  using testing::PocoMailKey;
  struct Case {
    ClientCode code;
    std::vector<PocoMailKey> keys;
    std::vector<std::string> folders;
    std::string emailClient;
  };
  // No PocoMail data is written here. In the cases with two keys, the key that should lose points
  // to this folder, so following it would leave "poco.ini" out of the archive.
  const std::string other = "C:\\Other";
  const std::vector<Case> cases = {
      {kPocoMail2, {PocoMailKey::kVersion2}, {}, "PocoMail2"},
      {kPocoMail3, {PocoMailKey::kVersion3}, {}, "PocoMail3"},
      {kPocoMail3, {PocoMailKey::kVersion4}, {}, "PocoMail4"},
      // The 3.x key wins when both are there, whatever version detection says.
      {kPocoMail3, {PocoMailKey::kVersion4, PocoMailKey::kVersion3}, {other}, "PocoMail3"},
      {kPocoMail4, {PocoMailKey::kVersion3, PocoMailKey::kVersion4}, {other}, "PocoMail4"},
      {kPocoMail20, {PocoMailKey::kInstaller}, {}, "PocoMail20"},
  };
  for (const Case& c : cases) {
    Register(c.keys, c.folders);
    // With no item ticked, "poco.ini" is still stored for a ticked identity. That is enough to
    // show that the right data folder was found.
    BackUp(Selection(c.code, {true}, std::vector<bool>(6, false)));
    EXPECT_EQ(SortedListing(), (std::vector<std::string>{"infobak.ini", "poco.ini"})) << c.code;
    EXPECT_EQ(archive::ReadClientManifest(Manifest("infobak.ini")).emailClient, c.emailClient);
  }
}

TEST_F(PocoMailTest, DataPathMovesTheDataFolderOnlyThroughAVariable) {
  const std::string moved = AppData() + "\\Pocomail";
  struct Case {
    std::string dataPath;
    std::string dataFolder;
  };
  // A plain path such as "D:\\Elsewhere" is ignored and the program folder stays. A value with a
  // variable is expanded and "\\Pocomail" appended; an unknown variable expands to nothing, which
  // leaves just "\\Pocomail".
  const std::vector<Case> cases = {
      {"", kProgram},
      {"D:\\Elsewhere", kProgram},
      {"%APPDATA%", moved},
      {"%NoSuchVariable%", "\\Pocomail"},
  };
  for (const Case& c : cases) {
    testing::WritePocoMail(prefix_, kProgram, kProgram, c.dataPath);
    EXPECT_EQ(poco_mail::ApplyDataPath(*context_, kProgram), c.dataFolder) << c.dataPath;
  }

  // The data moved to the application data is what the listing and backup read.
  testing::WritePocoMail(prefix_, kProgram, moved, "%APPDATA%");
  // The constructor and the loop above left users below the program folder. With those gone, alice
  // and Bob can be found only in the moved folder.
  ASSERT_TRUE(files_.RemoveTree(std::string(kProgram) + "\\users").ok());
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kPocoMail3, identities, items));
  // The main identity's label is looked up as a message, Message65 in the listing test. This test
  // sets no messages, and the label then reads "ERROR".
  EXPECT_EQ(identities, (std::vector<std::string>{"ERROR", "alice", "Bob"}));
  BackUp(Selection(kPocoMail3, {false, true}, {false, false, false, true, false, false}));
  EXPECT_EQ(SortedListing(),
            (std::vector<std::string>{"infobak.ini", "users\\alice\\Signatures\\alice.sig",
                                      "users\\alice\\poco.ini"}));
}

TEST_F(PocoMailTest, ListingShowsTheUsersFoldersInListingOrder) {
  // Message numbers don't follow the item order: 62 is the address book and 63 the signatures, yet
  // signatures are listed first.
  messages_ = archive::MapMessageSource({{"Message58", "Konten"},
                                         {"Message59", "Ordner"},
                                         {"Message60", "Filter"},
                                         {"Message62", "Adressen"},
                                         {"Message63", "Signaturen"},
                                         {"Message65", "Standard"},
                                         {"Message67", "Skripte"}});
  // A file beside the users' folders is no user.
  prefix_.WriteFile(std::string(kProgram) + "\\users\\desktop.ini", "");
  Register({testing::PocoMailKey::kVersion2});
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kPocoMail2, identities, items));
  // User folders are ordered without regard to letter case; a byte-wise sort would put "Bob"
  // before "alice".
  EXPECT_EQ(identities, (std::vector<std::string>{"Standard", "alice", "Bob"}));
  EXPECT_EQ(items, (std::vector<std::string>{"Konten", "Ordner", "Filter", "Signaturen", "Adressen",
                                             "Skripte"}));

  identities.clear();
  items.clear();
  EXPECT_TRUE(ListLiveClient(*context_, kPocoMail3, identities, items));
  // Version 3 names its items in English; they are shown in the language's words too, and
  // a word the language lacks stays English.
  EXPECT_EQ(items, (std::vector<std::string>{"Konten", "Ordner", "Filters", "Signaturen",
                                             "Adressen", "Skripte"}));
  // 4.x archives are restored only; nothing lists the live client under their code.
  EXPECT_FALSE(ListLiveClient(*context_, kPocoMail4, identities, items));
}

TEST_F(PocoMailTest, RestoreIntoTheClientBringsBackEveryStoredFile) {
  BackUp(Selection(kPocoMail3, {true, true, true}));
  // Only the files go; the registration stays in the hive, so the restore still knows its target,
  // and whatever is found there afterwards was written by it.
  ASSERT_TRUE(files_.RemoveTree(kProgram).ok());

  EXPECT_FALSE(
      RestoreClient(*context_, RestoreSelection(kPocoMail3, {"Default User", "alice", "Bob"})))
      << session_->LastErrorText();
  // Both sides map relative paths to contents, so a missing, extra or altered file fails the
  // comparison.
  EXPECT_EQ(FilesBelow(kProgram), StoredFiles(kProgram));
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 100}));
  EXPECT_TRUE(context_->notes.empty());
}

TEST_F(PocoMailTest, RestoreFollowsTheArchivesCode) {
  // A 3.x/4.x client registered under the 4.x key only makes a "PocoMail4" archive.
  Register({testing::PocoMailKey::kVersion4});
  BackUp(Selection(kPocoMail3, {true}, {false, false, true, false, false, false}));
  // The backup ran under kPocoMail3, but the manifest name comes from the key that was found, so a
  // restore that reads the code from the archive gets kPocoMail4.
  ASSERT_EQ(archive::ClientCodeFromManifestName(
                archive::ReadClientManifest(Manifest("infobak.ini")).emailClient),
            kPocoMail4);

  // Each key gets a folder of its own, so the place where the files land shows which key the
  // restore followed.
  Register({testing::PocoMailKey::kVersion3, testing::PocoMailKey::kVersion4},
           {"C:\\Poco3", "C:\\Poco4"});
  for (const auto& [code, folder] :
       {std::pair{kPocoMail4, "C:\\Poco4"}, std::pair{kPocoMail3, "C:\\Poco3"}}) {
    EXPECT_FALSE(RestoreClient(*context_, RestoreSelection(code, {"Default User"})));
    // The two files are "poco.ini" and "Filters.ini", since the backup ticked filters alone.
    EXPECT_EQ(FilesBelow(folder).size(), 2u) << folder;
    EXPECT_EQ(prefix_.ReadFile(std::string(folder) + "\\Filters.ini"),
              testing::PocoMailFiles(kProgram).at("Filters.ini"));
  }
}

TEST_F(PocoMailTest, RestoreIntoAFolderLaysTheIdentitiesOutBelowIt) {
  BackUp(Selection(kPocoMail3, {true, true, true}));
  // A 4.x archive goes into the folder the same way.
  for (const ClientCode code : {kPocoMail3, kPocoMail4}) {
    // A separate target for each code keeps the first round's files from satisfying the second
    // round's check.
    const std::string target = "C:\\Import" + std::to_string(code);
    archive::BackupSelection selection = RestoreSelection(code, {"Default User", "alice", "Bob"});
    selection.TargetFolder = target + "\\";
    EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << code;
    EXPECT_EQ(FilesBelow(target), StoredFiles(kProgram)) << code;
  }
}

TEST_F(PocoMailTest, AnArchiveWithoutTheMainIdentityRestoresItsFirstUserAsAUser) {
  // Bob is the first identity in this archive. His files must still land below "users/Bob/" and
  // not in the data folder's root, where the main identity's files belong.
  BackUp(Selection(kPocoMail3, {false, false, true}));
  ASSERT_TRUE(files_.RemoveTree(kProgram).ok());
  EXPECT_FALSE(RestoreClient(*context_, RestoreSelection(kPocoMail3, {"Bob"})));
  std::map<std::string, std::string> expected;
  for (const auto& [relative, contents] : StoredFiles(kProgram))
    if (relative.starts_with("users/Bob/")) expected[relative] = contents;
  EXPECT_EQ(FilesBelow(kProgram), expected);
}

TEST_F(PocoMailTest, TheWizardsFolderTakesTheRestore) {
  BackUp(Selection(kPocoMail3, {true}, {true, false, false, false, false, false}));
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Safe";
  EXPECT_FALSE(RestoreClient(*context_, RestoreSelection(kPocoMail3, {"Default User"})));
  // The wizard's folder gets a "Pocomail" folder below it, unlike TargetFolder in
  // RestoreClientToFolder, which receives the files directly.
  EXPECT_EQ(FilesBelow("D:\\Safe\\Pocomail"),
            (std::map<std::string, std::string>{
                {"poco.ini", testing::PocoMailFiles(kProgram).at("poco.ini")},
                {"accounts.ini", testing::PocoMailFiles(kProgram).at("accounts.ini")}}));
}

TEST_F(PocoMailTest, AnUnregisteredClientGetsNothingAndSaysSo) {
  BackUp(Selection(kPocoMail3, {true}));
  // The archive has to be made before this, while the client is still registered; the hive is then
  // rewritten without the PocoMail key.
  WriteUserHive();
  EXPECT_TRUE(RestoreClient(*context_, RestoreSelection(kPocoMail3, {"Default User"})));
  ASSERT_EQ(context_->notes.size(), 1u);
  EXPECT_EQ(context_->notes[0].messageKey, kMessageClientFolderMissing);

  // The backup of an unregistered client holds the manifest alone.
  session_->SetErrorOccurred(false);
  BackUp(Selection(kPocoMail3, {true, true}));
  EXPECT_EQ(SortedListing(), std::vector<std::string>{"infobak.ini"});
}

// An archive whose settings and folder list name folders outside the data folder.
TEST_F(PocoMailTest, FoldersThatClimbOutOfTheDataFolderAreRefused) {
  // Seen from the data folder "C:\\Program Files\\PocoMail", the address path leads to
  // "C:\\Program Files\\Evil". MailPath is harmless, so the mail beside it should still be
  // restored.
  prefix_.WriteFile("C:\\craft\\poco.ini",
                    "[Program]\r\nAddressPath=..\\Evil\\\r\nMailPath=Mail\\\r\n");
  prefix_.WriteFile("C:\\craft\\Mail\\Inbox\\a.mbx", "good");
  session_->BeginAdd();
  session_->AddFile("C:\\craft\\poco.ini", "", "C:\\craft\\");
  // The third argument is the part cut from the path, so the entry is named "Inbox\\a.mbx", just
  // as a real backup stores nested mail folders.
  session_->AddFile("C:\\craft\\Mail\\Inbox\\a.mbx", "", "C:\\craft\\Mail\\");
  ASSERT_TRUE(archive::WriteDirectoryManifest(files_, "C:\\craft", {"Inbox", "..\\..\\Evil"}).ok());
  session_->AddFile("C:\\craft\\directory.ini", "", "C:\\craft\\");
  session_->CommitAdd(kArchive);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  ASSERT_TRUE(files_.RemoveTree(kProgram).ok());

  // True reports the refused folders, yet the restore doesn't stop at them: the good mail file is
  // checked next.
  EXPECT_TRUE(
      RestoreClient(*context_, RestoreSelection(kPocoMail3, {"Default User", "..\\..\\Evil"})));
  EXPECT_EQ(prefix_.ReadFile(std::string(kProgram) + "\\Mail\\Inbox\\a.mbx"), "good");
  std::vector<std::string> refused;
  for (const RestoreNote& note : context_->notes) {
    EXPECT_EQ(note.messageKey, kMessageUnsafeEntryName);
    refused.push_back(note.detail);
  }
  // The settings give "..\\Evil", noted without its trailing backslash. The two equal entries stem
  // from the identity name and the folder list. The comparison also fixes the order of the notes.
  EXPECT_EQ(refused, (std::vector<std::string>{"..\\..\\Evil", "..\\Evil", "..\\..\\Evil"}));
  // "..\\..\\Evil" leads to "C:\\Evil" from the data folder, but to "C:\\Program Files\\Evil" from
  // "Mail" or "users" below it, so both places are checked.
  for (const char* outside : {"C:\\Evil", "C:\\Program Files\\Evil"})
    EXPECT_FALSE(std::filesystem::exists(Host(outside))) << outside;
}

} // namespace
} // namespace corvane::clients
