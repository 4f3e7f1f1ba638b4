// Pegasus Mail: whole mailbox folders, the user list and the user name, backed up from
// multi-user and single-user installations and restored into the client, into the
// wizard's folder and into a folder for a manual import.

#include <gtest/gtest.h>

#include <optional>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/pegasus_mail.h"
#include "support/pegasus_mail_fixture.h"

namespace corvane::clients {
namespace {

using testing::PegasusMode;

// Backups in these tests write this archive, and the restores, listings and manifest reads all
// take it from here, so a helper that reads it needs a backup or a hand-made archive first.
constexpr char kArchive[] = "C:\\backup\\Pegasus.cvb";
// The single user's caption in the language of these tests, which is not the prefix its
// files are stored under.
constexpr char kSingleUserCaption[] = "Standardbenutzer";
// The order counts, because listings and manifests are compared with it element by element. The
// fixture's message source holds only Message65, so these English names are what a listing gives
// when it finds no message for an item.
const std::vector<std::string> kItems = {"Accounts Settings", "Mail Folders", "Signatures",
                                         "Address Book"};

// Tests go through a fixed cycle: Install writes registry and files, BackUp stores what
// LiveSelection ticks, MakeEmpty clears the installation, and a restore takes its lists from
// ArchiveSelection. Folder and MakeEmpty follow mode_, so Install has to come before them.
class PegasusMailTest : public ClientTest {
protected:
  PegasusMailTest() {
    // Only the caption of the single user is given, so a test can tell this localised text from
    // the fixed archive prefix "Default User".
    messages_ = archive::MapMessageSource(
        std::map<std::string, std::string, std::less<>>{{"Message65", kSingleUserCaption}});
  }

  void Install(PegasusMode mode) {
    // The mode is kept first because Folder, MakeEmpty and the expected entries are derived from
    // it later.
    mode_ = mode;
    WriteMachineHive(testing::PegasusMailMachineKeys(mode));
    testing::WritePegasusMail(prefix_, mode);
  }

  // An installation that nobody has used: the mailbox is named, no file is there.
  void MakeEmpty() {
    ASSERT_TRUE(files_.RemoveTree("C:\\PMAIL").ok());
    // The false leaves out the Username key while the mailbox stays named. A user name found after
    // a restore must therefore have come from the archive.
    WriteMachineHive(testing::PegasusMailMachineKeys(mode_, false));
  }

  std::string Folder() const { return std::string(testing::PegasusFolder(mode_)); }

  // The live lists, ticked as told (all when ticks is empty).
  archive::BackupSelection LiveSelection(const std::vector<bool>& ticks = {}) {
    // Identities come from the real listing, so ticks are matched by its order: for the multi-user
    // fixture that is ADMIN, ALICE, BOB.
    std::vector<std::string> identities;
    std::vector<std::string> items;
    pegasus_mail::ListLive(*context_, identities, items);
    return Selection(identities, items, ticks);
  }

  // The lists a restore offers for the archive.
  archive::BackupSelection ArchiveSelection(const std::vector<bool>& ticks = {}) {
    // Reads the captions out of infobak.ini, so the archive has to exist already. It offers only
    // the identities that were ticked at backup time: after ticking ADMIN and BOB there are two,
    // and ticks then needs two values.
    return Selection(archive::ReadClientManifest(Manifest("infobak.ini")).identities, kItems,
                     ticks);
  }

  static archive::BackupSelection Selection(const std::vector<std::string>& identities,
                                            const std::vector<std::string>& items,
                                            const std::vector<bool>& ticks) {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = kPegasusMail;
    // An empty ticks means that all are ticked. Otherwise it needs a value for each identity,
    // since at() throws on a short list; {false, false, true} ticks only the third. Surplus values
    // are ignored.
    for (std::size_t i = 0; i < identities.size(); ++i)
      selection.Identities.push_back({ticks.empty() || ticks.at(i), identities[i]});
    for (const std::string& item : items)
      selection.Items.push_back({true, item});
    return selection;
  }

  void BackUp(const archive::BackupSelection& selection) {
    // BackupClient returns true on failure, and the session then holds the error text.
    // ASSERT_FALSE needs a function returning void, which is why the outcome is not passed on.
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  std::vector<std::string> Listing() { return ArchiveListing(kArchive); }

  platform::IniFile Manifest(std::string_view name) { return ArchiveEntryAsIni(kArchive, name); }

  std::string ExtractedText(std::string_view name) {
    // Called for its side effect: reading an entry as an INI file first extracts it below
    // C:\check, where the next line picks up the raw text. The parsed result is dropped.
    Manifest(name);
    return prefix_.ReadFile(std::string("C:\\check\\") + std::string(name));
  }

  // The entries a mailbox gives under a prefix, in the order they are stored.
  static std::vector<std::string> MailboxEntries(PegasusMode mode, const std::string& mailbox,
                                                 const std::string& prefix) {
    std::vector<std::string> entries;
    for (const auto& [name, contents] : testing::PegasusMailboxes(mode).at(mailbox))
      entries.push_back(prefix + "\\" + name);
    return entries;
  }

  // Reads the unnamed value of the key. A failed read and a missing value both give nullopt, so
  // the tests can't tell an absent key from a key without a value.
  std::optional<std::string> UserName() {
    auto value = registry_
                     .Key(platform::RootKey::kLocalMachine,
                          "Software\\Classes\\software\\pegasus mail\\Username")
                     .ReadString("");
    return value.ok() ? *value : std::nullopt;
  }

  PegasusMode mode_ = PegasusMode::kMultiUser;
};

TEST_F(PegasusMailTest, UserListNamesLieBetweenTheFlagsAndTheLastSemicolon) {
  // The first two characters of a line are flags and the name runs to the last semicolon, spaces
  // included: "N  Mary Smith ;x;0" loses "N " and ";0" and leaves " Mary Smith ;x". Lines with
  // nothing between, such as "N ;" and "ab;", give no name. "ADMIN" without a semicolon is taken
  // whole, without cutting off any flags.
  const struct {
    std::string text;
    std::vector<std::string> names;
  } kCases[] = {
      {"Y ADMIN;\r\n", {"ADMIN"}},
      {"N  Mary Smith ;x;0\r\n", {" Mary Smith ;x"}},
      {"      \r\n\r\nN ;\r\nab;\r\n", {}},
      {"ADMIN\r\n", {"ADMIN"}},
      {std::string(testing::PegasusUserList()), {"ADMIN", "ALICE", "BOB"}},
  };
  for (const auto& testCase : kCases) {
    EXPECT_EQ(pegasus_mail::UserListNames(testCase.text), testCase.names) << testCase.text;
  }
}

TEST_F(PegasusMailTest, ListingFollowsTheInstallationsUserName) {
  // The single-user name is matched without regard to case and wins even though a user list is
  // present. Any other name, or none at all, means multi-user, where the names come from the list
  // alone; without the file the result is empty rather than an error.
  const struct {
    const char* name;
    std::optional<std::string> userName;
    bool withUserList;
    std::vector<std::string> identities;
  } kCases[] = {
      {"single-user in mixed case", "sINGLE-user Mode", true, {kSingleUserCaption}},
      {"multi-user", "ADMIN", true, {"ADMIN", "ALICE", "BOB"}},
      {"multi-user without its list", "ADMIN", false, {}},
      {"no user name", std::nullopt, true, {"ADMIN", "ALICE", "BOB"}},
  };
  Install(PegasusMode::kMultiUser);
  for (const auto& testCase : kCases) {
    // Each pass starts from keys without a user name and adds one only if the case has it, so the
    // last case really runs without the key although earlier passes wrote it.
    std::vector<testing::HiveKeyFixture> keys =
        testing::PegasusMailMachineKeys(PegasusMode::kMultiUser, false);
    if (testCase.userName) {
      keys.push_back({"Software\\Classes\\software\\pegasus mail\\Username",
                      {{"", platform::RegistryValue::String(*testCase.userName)}}});
    }
    WriteMachineHive(keys);
    // The list is written or removed in every pass because the third case deletes it and the
    // fourth needs it again.
    if (testCase.withUserList) {
      prefix_.WriteFile(Folder() + "\\PMAIL.USR", testing::PegasusUserList());
    } else {
      std::filesystem::remove(Host(Folder() + "\\PMAIL.USR"));
    }
    std::vector<std::string> identities;
    std::vector<std::string> items;
    // The items are shown for information only.
    EXPECT_FALSE(ListLiveClient(*context_, kPegasusMail, identities, items)) << testCase.name;
    EXPECT_EQ(identities, testCase.identities) << testCase.name;
    EXPECT_EQ(items, kItems) << testCase.name;
  }
}

TEST_F(PegasusMailTest, MultiUserBackupStoresTheTickedMailboxesWhole) {
  Install(PegasusMode::kMultiUser);
  // Ticks ADMIN and BOB and leaves out ALICE between them, so a mix-up of list position and ticked
  // position would show.
  BackUp(LiveSelection({true, false, true}));

  // Listing is not sorted, so this also fixes the order of storage: the mailboxes in list order,
  // then the exported user name, the user list and, last, the manifest.
  std::vector<std::string> expected = MailboxEntries(mode_, "ADMIN", "ADMIN");
  for (std::string& entry : MailboxEntries(mode_, "BOB", "BOB"))
    expected.push_back(std::move(entry));
  expected.insert(expected.end(), {"user.reg", "Pmail.usr", "infobak.ini"});
  EXPECT_EQ(Listing(), expected);

  const archive::ClientManifest manifest = archive::ReadClientManifest(Manifest("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "PegasusMail");
  // The manifest names only the ticked identities; a restore can't offer ALICE, whose files are
  // not in the archive.
  EXPECT_EQ(manifest.identities, (std::vector<std::string>{"ADMIN", "BOB"}));
  EXPECT_EQ(manifest.items, kItems);
  EXPECT_EQ(ExtractedText("Pmail.usr"), testing::PegasusUserList());
  // The user name's key alone, not the mailbox below the same parent.
  const std::string userExport = ExtractedText("user.reg");
  EXPECT_NE(userExport.find("pegasus mail\\Username]"), std::string::npos) << userExport;
  // The unnamed value is exported with an empty quoted name, the same form the hand-made user.reg
  // further down uses.
  EXPECT_NE(userExport.find("\"\"=\"ADMIN\""), std::string::npos) << userExport;
  EXPECT_EQ(userExport.find("MailBox"), std::string::npos) << userExport;
  // Fatal on a wrong size, because the next line indexes the first group.
  ASSERT_EQ(session_->ProgressGroups().size(), 2u);
  EXPECT_EQ(session_->ProgressGroups()[0].label, "Accounts Settings");
}

TEST_F(PegasusMailTest, SingleUserBackupStoresTheMailFolderUnderDefaultUser) {
  Install(PegasusMode::kSingleUser);
  BackUp(LiveSelection());

  // Three names are in play for one mailbox: the folder on disk is "Mail", the archive prefix is
  // the fixed "Default User", and the manifest holds the localised caption. There is no Pmail.usr
  // entry in this mode.
  std::vector<std::string> expected = MailboxEntries(mode_, "Mail", "Default User");
  expected.insert(expected.end(), {"user.reg", "infobak.ini"});
  EXPECT_EQ(Listing(), expected);
  EXPECT_EQ(archive::ReadClientManifest(Manifest("infobak.ini")).identities,
            std::vector<std::string>{kSingleUserCaption});
}

TEST_F(PegasusMailTest, RestoreIntoAnUnusedInstallationBringsEverythingBack) {
  for (const PegasusMode mode : {PegasusMode::kMultiUser, PegasusMode::kSingleUser}) {
    SCOPED_TRACE(mode == PegasusMode::kMultiUser ? "multi-user" : "single-user");
    Install(mode);
    BackUp(LiveSelection());
    MakeEmpty();
    // The bar's positions pile up over both passes, and each pass expects exactly 30 and 100.
    wizard_.restoreBar.clear();

    EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection())) << session_->LastErrorText();
    for (const auto& [mailbox, files] : testing::PegasusMailboxes(mode))
      EXPECT_EQ(FilesBelow(Folder() + "\\" + mailbox), files) << mailbox;
    if (mode == PegasusMode::kMultiUser) {
      EXPECT_EQ(prefix_.ReadFile(Folder() + "\\Pmail.usr"), testing::PegasusUserList());
    } else {
      // The single-user archive holds no user list, so the restore must not leave an empty one
      // behind either.
      EXPECT_FALSE(std::filesystem::exists(Host(Folder() + "\\Pmail.usr")));
    }
    // MakeEmpty took the key away, so this shows that user.reg was imported and not merely copied.
    EXPECT_EQ(UserName(), std::string(testing::PegasusUserName(mode)));
    EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 100}));
    EXPECT_TRUE(context_->notes.empty());
  }
}

// Archives made by hand: which of them count as single-user, whatever the caption says.
TEST_F(PegasusMailTest, TheArchivedUserNameDecidesOverTheCaption) {
  // An exported user name settles the matter: "single-user mode" leads to "Mail" even with a
  // foreign caption, while the name "Default User" is an ordinary multi-user name and keeps its
  // own mailbox. Only without an export does the caption count, and then "Default User" means the
  // single user.
  const struct {
    const char* name;
    std::optional<std::string> exportedUserName;
    std::string caption;
    std::string mailbox;
  } kCases[] = {
      {"single-user name, caption of another language", "single-user mode", "Utilisateur", "Mail"},
      {"multi-user name, caption of the single user", "Default User", "Default User",
       "Default User"},
      {"no export, caption of the single user", std::nullopt, "Default User", "Mail"},
      {"no export, another caption", std::nullopt, "Utilisateur", "Utilisateur"},
  };
  // The target is registered as single-user, yet the second case expects a mailbox named after its
  // caption. What the archive says has to win over the live registration.
  Install(PegasusMode::kSingleUser);
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.name);
    ASSERT_TRUE(files_.RemoveTree("C:\\PMAIL").ok());
    // The files lie under the prefix a backup of such an installation gives them.
    const bool singleUser = testCase.mailbox == "Mail";
    // In the first case the file is stored under "Default User" although the caption is
    // "Utilisateur", so the restore can't find it by caption and has to recognise the single user
    // first.
    const std::string prefix = singleUser ? "Default User" : testCase.caption;
    prefix_.WriteFile("C:\\craft\\INBOX.PMM", "inbox");
    session_->BeginAdd();
    // The last argument is the part of the path that is cut off, so the entry becomes the prefix
    // followed by INBOX.PMM.
    session_->AddFile("C:\\craft\\INBOX.PMM", prefix, "C:\\craft\\");
    if (testCase.exportedUserName) {
      prefix_.WriteFile("C:\\craft\\user.reg",
                        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\software\\"
                        "pegasus mail\\Username]\r\n\"\"=\"" +
                            *testCase.exportedUserName + "\"\r\n");
      session_->AddFile("C:\\craft\\user.reg", "", "C:\\craft\\");
    }
    archive::BackupSelection selection = Selection({testCase.caption}, kItems, {});
    // Writes infobak.ini into C:\craft, which must happen before the file is added below.
    ASSERT_TRUE(archive::WriteClientManifest(files_, "C:\\craft", selection).ok());
    session_->AddFile("C:\\craft\\infobak.ini", "", "C:\\craft\\");
    session_->CommitAdd(kArchive);
    session_->EndAdd();

    EXPECT_FALSE(RestoreClient(*context_, selection)) << session_->LastErrorText();
    EXPECT_EQ(FilesBelow(Folder() + "\\" + testCase.mailbox),
              (std::map<std::string, std::string>{{"INBOX.PMM", "inbox"}}));
    ASSERT_TRUE(files_.RemoveTree("C:\\craft").ok());
  }
}

TEST_F(PegasusMailTest, OnlyTheTickedThirdIdentityIsWritten) {
  // With the first two identities unticked, the files of BOB must still be looked up by its own
  // name and not by its place among the ticked ones.
  Install(PegasusMode::kMultiUser);
  BackUp(LiveSelection());
  MakeEmpty();

  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection({false, false, true})));
  EXPECT_EQ(FilesBelow(Folder() + "\\BOB"), testing::PegasusMailboxes(mode_).at("BOB"));
  EXPECT_FALSE(std::filesystem::exists(Host(Folder() + "\\ADMIN")));
  EXPECT_FALSE(std::filesystem::exists(Host(Folder() + "\\ALICE")));
}

TEST_F(PegasusMailTest, RestoreIntoAFolderPutsEachUserBelowItAndImportsNothing) {
  for (const PegasusMode mode : {PegasusMode::kMultiUser, PegasusMode::kSingleUser}) {
    SCOPED_TRACE(mode == PegasusMode::kMultiUser ? "multi-user" : "single-user");
    Install(mode);
    BackUp(LiveSelection());
    MakeEmpty();
    // The second pass would otherwise find the Pmail.usr of the first. In the first pass the
    // folder doesn't exist yet, so RemoveTree has to report success for a missing one.
    ASSERT_TRUE(files_.RemoveTree("C:\\Import").ok());

    archive::BackupSelection selection = ArchiveSelection();
    selection.TargetFolder = "C:\\Import\\";
    EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << session_->LastErrorText();
    for (const auto& [mailbox, files] : testing::PegasusMailboxes(mode)) {
      // The single user's files land below the localised caption here, neither below "Mail" nor
      // below the archive prefix.
      const std::string caption = mode == PegasusMode::kMultiUser ? mailbox : kSingleUserCaption;
      EXPECT_EQ(FilesBelow("C:\\Import\\" + caption), files) << caption;
    }
    // ReadFile gives an empty text for a file that isn't there, which is the single-user case.
    EXPECT_EQ(prefix_.ReadFile("C:\\Import\\Pmail.usr"),
              mode == PegasusMode::kMultiUser ? testing::PegasusUserList() : "");
    // For a manual import user.reg is left as a file; the registry and the client's own folder
    // stay untouched, as the next two checks show.
    EXPECT_TRUE(std::filesystem::exists(Host("C:\\Import\\user.reg")));
    EXPECT_FALSE(std::filesystem::exists(Host(Folder())));
    EXPECT_EQ(UserName(), std::nullopt);
  }
}

TEST_F(PegasusMailTest, TheWizardsChoiceRestoresIntoItsFolderItself) {
  Install(PegasusMode::kMultiUser);
  BackUp(LiveSelection());
  MakeEmpty();
  // D: has to be mapped to a host folder before a path on it can be written.
  prefix_.MapDrive('d', temp_.path() / "d");
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Import";

  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection()));
  // The mailboxes lie directly in the chosen folder, with no client folder in between.
  for (const auto& [mailbox, files] : testing::PegasusMailboxes(mode_))
    EXPECT_EQ(FilesBelow("D:\\Import\\" + mailbox), files) << mailbox;
  EXPECT_EQ(prefix_.ReadFile("D:\\Import\\Pmail.usr"), testing::PegasusUserList());
  EXPECT_FALSE(std::filesystem::exists(Host(Folder())));
}

TEST_F(PegasusMailTest, WithoutAMailboxTheRestoreGoesBelowTheDocumentsAndSaysSo) {
  Install(PegasusMode::kMultiUser);
  BackUp(LiveSelection());
  ASSERT_TRUE(files_.RemoveTree("C:\\PMAIL").ok());
  // MakeEmpty would not do here, since it keeps the mailbox named. With an empty hive there is no
  // folder to restore into, and the fallback below the documents is used.
  WriteMachineHive({});

  // Falling back is not an error: the call reports success and the note alone tells where the
  // files went.
  EXPECT_FALSE(RestoreClient(*context_, ArchiveSelection()));
  const std::string folder = shellFolders_.DocumentsFolder() + "\\PegasusMail";
  EXPECT_EQ(FilesBelow(folder + "\\ALICE"), testing::PegasusMailboxes(mode_).at("ALICE"));
  ASSERT_EQ(context_->notes.size(), 1u);
  EXPECT_EQ(context_->notes[0].messageKey, kMessageClientFolderNotFound);
  EXPECT_EQ(context_->notes[0].detail, folder);
}

TEST_F(PegasusMailTest, CaptionsThatLeaveTheFolderAreRefused) {
  Install(PegasusMode::kMultiUser);
  BackUp(LiveSelection());
  MakeEmpty();
  // A climbing path, an absolute path, a wildcard and an empty name: none of them may be used as a
  // folder name below the target.
  const std::vector<std::string> kRefused = {"..\\..\\Outside", "C:\\Outside", "*", ""};
  for (const bool toFolder : {false, true}) {
    // Notes and the session's error flag outlive a restore, so the second pass would start with
    // those of the first.
    context_->notes.clear();
    session_->SetErrorOccurred(false);
    archive::BackupSelection selection = ArchiveSelection();
    // The refused captions follow the real users in a fixed order, which lets the loop below match
    // note i with caption i.
    for (const std::string& caption : kRefused)
      selection.Identities.push_back({true, caption});
    // Set for both calls, but RestoreClient must not use it: its files are expected in Folder().
    selection.TargetFolder = "C:\\Import\\";

    // A refused caption makes the whole call report an error, though the valid users are still
    // written.
    EXPECT_TRUE(toFolder ? RestoreClientToFolder(*context_, selection)
                         : RestoreClient(*context_, selection));
    ASSERT_EQ(context_->notes.size(), kRefused.size());
    for (std::size_t i = 0; i < kRefused.size(); ++i) {
      EXPECT_EQ(context_->notes[i].messageKey, kMessageUnsafeEntryName);
      EXPECT_EQ(context_->notes[i].detail, kRefused[i]);
    }
    // The archive's own users are restored all the same.
    EXPECT_EQ(FilesBelow((toFolder ? std::string("C:\\Import") : Folder()) + "\\ADMIN"),
              testing::PegasusMailboxes(mode_).at("ADMIN"));
  }
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\Outside")));
}

} // namespace
} // namespace corvane::clients
