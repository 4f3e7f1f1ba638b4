// Opera: the Opera 6 accounts with their items, and the Opera 7 and Opera 9 profiles,
// backed up, restored into the client, into the wizard's folder and into a folder.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/manifests.h"
#include "client_fixture.h"
#include "clients/catalogue.h"
#include "clients/client_messages.h"
#include "clients/dispatch.h"
#include "clients/opera.h"
#include "support/opera_fixture.h"

namespace corvane::clients {
namespace {

// A test that backs up twice writes to this same path, and the profile test relies on the second
// backup leaving none of the first one's entries in the listing.
constexpr char kArchive[] = "C:\\backup\\Opera.cvb";
// Ticks are matched to these captions by position, so {false, false, false, true, false} selects
// Signatures alone. The Opera 6 listing is compared with this list as well, so the order matters
// there too.
const std::vector<std::string> kItems = {"Accounts Settings", "Mail Folders", "Filters",
                                         "Signatures", "Address Book"};

// What a restore should produce: the fixture's files less those a backup leaves out. It works on a
// copy, because the fixture's map is used again by other checks.
std::map<std::string, std::string> Stored(const testing::OperaFiles& files,
                                          const std::set<std::string>& unstored) {
  std::map<std::string, std::string> stored = files;
  // Erasing a name that is not in the map does nothing, so a misspelt entry in unstored shows up
  // later as a file missing from the comparison, not as an error here.
  for (const std::string& name : unstored)
    stored.erase(name);
  return stored;
}

class OperaTest : public ClientTest {
protected:
  // Ticks every identity passed in and leaves TargetFolder unset; tests that restore into a folder
  // fill it in themselves. The default ticks all five items.
  static archive::BackupSelection Selection(ClientCode code,
                                            const std::vector<std::string>& identities,
                                            std::vector<bool> items = std::vector<bool>(5, true)) {
    archive::BackupSelection selection;
    selection.ArchivePath = kArchive;
    selection.ClientCode = code;
    for (const std::string& name : identities)
      selection.Identities.push_back({true, name});
    // The loop runs over the ticks, so a vector longer than kItems would read past its end, and a
    // shorter one leaves the remaining items out of the selection instead of adding them unticked.
    for (std::size_t k = 0; k < items.size(); ++k)
      selection.Items.push_back({items[k], kItems[k]});
    return selection;
  }

  // BackupClient returns true on failure. The assertion leaves this helper but not the calling
  // test, so after a failed backup the test still runs on and its later checks fail too.
  void BackUp(const archive::BackupSelection& selection) {
    ASSERT_FALSE(BackupClient(*context_, selection)) << session_->LastErrorText();
  }

  // Sorting is by byte value: capitals come before the backslash and the backslash before small
  // letters. So Inbox.IDX sorts before Inbox\Inbox.idx, and infobak.ini comes after everything
  // below Work. Expected lists have to be written in that order.
  std::vector<std::string> SortedListing() {
    session_->ListArchive(kArchive);
    std::vector<std::string> names = session_->ArchiveListing();
    std::sort(names.begin(), names.end());
    return names;
  }

  // Extracts one entry into C:\check and parses it as an ini file. The file is looked up by the
  // last part of its entry name, so Work\directory.ini is read from C:\check\directory.ini.
  platform::IniFile Entry(std::string_view name) {
    session_->BeginExtract();
    session_->SelectFile(name, "C:\\check\\");
    session_->ExtractSelected(kArchive);
    session_->EndExtract();
    // For a name without a backslash rfind gives npos, and adding one wraps to zero, so
    // infobak.ini is taken whole.
    const std::string_view file = name.substr(name.rfind('\\') + 1);
    return platform::IniFile(Host(std::string("C:\\check\\") + std::string(file)));
  }
};

// The section head matches in any case, empty lines are skipped, and lines before the section or
// after the next head give no names.
TEST(OperaAccountList, NamesComeFromTheAccountsSectionAlone) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> names;
  };
  // In C:\Mail\acc1?Work01 the part after the question mark is Work01, which less two characters
  // is Work; x?y?Home01 is cut at its second mark. With nothing after the mark the whole line is
  // shortened instead, so Work? gives Wor, and a lone question mark gives no name.
  const std::vector<Case> cases = {
      {{"Count=2", "[Accounts]", "Work", "Home", "[Order]", "Later"}, {"Work", "Home"}},
      {{"[ACCOUNTS]", "Work", "", "Home"}, {"Work", "Home"}},
      // The name follows the last "?" and leaves out the line's last two characters.
      {{"[Accounts]", "C:\\Mail\\acc1?Work01", "x?y?Home01", "Work?", "?"},
       {"Work", "Home", "Wor"}},
      // A head anywhere in a line ends the list.
      {{"[Accounts]", "Work", "Home [old]", "Later"}, {"Work"}},
      {{"Work", "Home"}, {}},
  };
  // The first line labels a failing case, so each case needs at least one line.
  for (const Case& c : cases)
    EXPECT_EQ(opera::AccountNames(c.lines), c.names) << c.lines[0];
}

// Lays out an Opera 6 installation and registers its Opera.exe in the user hive. A restore finds
// the program folder through that registration, not by looking at the disk, so replacing the hive
// is enough to make the folder unknown.
class Opera6Test : public OperaTest {
protected:
  Opera6Test() {
    testing::WriteOpera6(prefix_);
    WriteUserHive(
        {testing::OperaRegistration(std::string(testing::kOpera6ProgramFolder) + "\\Opera.exe")});
  }

  static std::string Program() { return std::string(testing::kOpera6ProgramFolder); }

  void BackUpEverything() { BackUp(Selection(kOpera6, {"Work", "Home"})); }

  // What a full restore should put below the program folder, keyed by relative path with forward
  // slashes. Home's signature lies outside that folder and is not in this map, so tests check it
  // separately.
  static std::map<std::string, std::string> StoredFiles() {
    return Stored(testing::Opera6Files(), testing::Opera6UnstoredFiles());
  }
};

// The return value is true with accounts and without them, whereas the Opera 7 and Opera 9 listing
// further down expects false.
TEST_F(Opera6Test, ListingReadsTheAccountList) {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  EXPECT_TRUE(ListLiveClient(*context_, kOpera6, identities, items));
  EXPECT_EQ(identities, (std::vector<std::string>{"Work", "Home"}));
  EXPECT_EQ(items, kItems);

  // Emptied so that names from the first call cannot pass for results of the second. Deleting just
  // Accounts.ini leaves the account folders on disk, which shows that the names come from the list
  // and not from the folders.
  identities.clear();
  ASSERT_TRUE(files_.DeleteFile(Program() + "\\Mail\\Accounts.ini").ok());
  EXPECT_TRUE(ListLiveClient(*context_, kOpera6, identities, items));
  EXPECT_TRUE(identities.empty());
}

// Work has mailboxes in subfolders and so gets a directory.ini; Home has none and gets no such
// file. Both accounts have a signatures.ini beside a Signatures folder holding the signature
// itself.
TEST_F(Opera6Test, BackupStoresEachAccountWithItsNotes) {
  BackUpEverything();
  EXPECT_EQ(SortedListing(), (std::vector<std::string>{
                                 "Accounts.ini",
                                 "Contacts.adr",
                                 "Home\\Account.ini",
                                 "Home\\Folder.ini",
                                 "Home\\Inbox.IDX",
                                 "Home\\Inbox.MBS",
                                 "Home\\Signatures\\home.sig",
                                 "Home\\filters.dat",
                                 "Home\\signatures.ini",
                                 "Work\\Account.ini",
                                 "Work\\Drafts.IDX",
                                 "Work\\Drafts.MBS",
                                 "Work\\Folder.ini",
                                 "Work\\Inbox.IDX",
                                 "Work\\Inbox.MBS",
                                 "Work\\Inbox\\Inbox.idx",
                                 "Work\\Inbox\\Inbox.mbs",
                                 "Work\\Inbox\\Sub\\Sub.idx",
                                 "Work\\Inbox\\Sub\\Sub.mbs",
                                 "Work\\Inbox\\Sub\\folder.ini",
                                 "Work\\Inbox\\folder.ini",
                                 "Work\\Projects\\Alpha.mbs",
                                 "Work\\Projects\\Beta.mbs",
                                 "Work\\Projects\\Projects.idx",
                                 "Work\\Projects\\Projects.mbs",
                                 "Work\\Projects\\folder.ini",
                                 "Work\\Sent.IDX",
                                 "Work\\Sent.MBS",
                                 "Work\\Signatures\\work.txt",
                                 "Work\\directory.ini",
                                 "Work\\filters.dat",
                                 "Work\\signatures.ini",
                                 "infobak.ini",
                             }));
  // The folder with three mailboxes is listed once.
  EXPECT_EQ(archive::ReadDirectoryManifest(Entry("Work\\directory.ini")),
            (std::vector<std::string>{"Work\\Inbox", "Work\\Inbox\\Sub", "Work\\Projects"}));
  // The note records where the signature was kept, as a folder with its trailing backslash and a
  // file name. A restore into the client needs both to put the file back outside the account's
  // folder.
  const platform::IniFile note = Entry("Work\\signatures.ini");
  EXPECT_EQ(note.ReadString("Directory", "Dir", ""), Program() + "\\Signatures\\");
  EXPECT_EQ(note.ReadString("Files", "File", ""), "work.txt");
  const archive::ClientManifest manifest = archive::ReadClientManifest(Entry("infobak.ini"));
  EXPECT_EQ(manifest.emailClient, "Opera");
  EXPECT_EQ(manifest.identities, (std::vector<std::string>{"Work", "Home"}));
}

// With one item and one account ticked, neither the account list nor the contacts are stored, but
// the manifest still is.
TEST_F(Opera6Test, SignaturesAloneStoreTheNoteAndTheFile) {
  BackUp(Selection(kOpera6, {"Home"}, {false, false, false, true, false}));
  EXPECT_EQ(SortedListing(), (std::vector<std::string>{"Home\\Signatures\\home.sig",
                                                       "Home\\signatures.ini", "infobak.ini"}));
  // The note stays in the session's work folder after the backup has finished.
  EXPECT_TRUE(files_.FileExists(session_->WorkFolder() + "\\Home\\signatures.ini"));
}

// Both places that hold client files are removed first, so whatever is found afterwards came from
// the archive. The hive is left alone and still names the program folder, which the restore has to
// create again.
TEST_F(Opera6Test, RestoreIntoTheClientBringsBackEveryStoredFile) {
  BackUpEverything();
  ASSERT_TRUE(files_.RemoveTree(Program()).ok());
  ASSERT_TRUE(files_.RemoveTree("C:\\Signatures").ok());

  EXPECT_FALSE(RestoreClient(*context_, Selection(kOpera6, {"Work", "Home"})))
      << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(Program()), StoredFiles());
  EXPECT_EQ(prefix_.ReadFile(testing::kOpera6OutsideSignature),
            testing::kOpera6OutsideSignatureText);
  // The whole sequence is compared, so the repeated 60 is part of what is expected.
  EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 60, 60, 100}));
  EXPECT_TRUE(context_->notes.empty());
}

// Into a folder, and into the wizard's folder, nothing goes where the client keeps it:
// each account's signature stays with the account.
TEST_F(Opera6Test, RestoreIntoAFolderKeepsEachAccountTogether) {
  BackUpEverything();
  // Built by hand because the layout differs from the client's: accounts move up to the top, and
  // each signature lies directly in its account's folder, so Signatures/work.txt becomes
  // Work/work.txt.
  std::map<std::string, std::string> expected;
  for (const auto& [relative, contents] : StoredFiles()) {
    // Five is the length of "Mail/", so Mail/Work/Inbox.MBS is expected as Work/Inbox.MBS. Files
    // outside Mail are added one by one below.
    if (relative.starts_with("Mail/")) expected[relative.substr(5)] = contents;
  }
  expected["Contacts.adr"] = testing::Opera6Files().at("Contacts.adr");
  expected["Work/work.txt"] = testing::Opera6Files().at("Signatures/work.txt");
  expected["Home/home.sig"] = testing::kOpera6OutsideSignatureText;

  archive::BackupSelection selection = Selection(kOpera6, {"Work", "Home"});
  selection.TargetFolder = "C:\\Import\\";
  EXPECT_FALSE(RestoreClientToFolder(*context_, selection));
  EXPECT_EQ(FilesBelow("C:\\Import"), expected);

  // The original signature has to go before the second restore, or the last check could not tell
  // an untouched file from one written back to its old place.
  ASSERT_TRUE(files_.RemoveTree("C:\\Signatures").ok());
  prefix_.MapDrive('d', temp_.path() / "d");
  // With the wizard's other folder chosen, RestoreClient adds a folder of the client's name below
  // it, here Opera6, and the layout inside equals that of a restore into a folder.
  wizard_.otherDirectory = true;
  wizard_.folder = "D:\\Safe";
  EXPECT_FALSE(RestoreClient(*context_, Selection(kOpera6, {"Work", "Home"})));
  EXPECT_EQ(FilesBelow("D:\\Safe\\Opera6"), expected);
  EXPECT_FALSE(files_.FileExists(testing::kOpera6OutsideSignature));
}

// A hand-built archive mixes usable entries with a signature folder on drive Z:, a mail folder
// that climbs upwards and identity names that are not plain folder names. The usable parts should
// still be restored, and each refusal should leave a note.
TEST_F(Opera6Test, NotesThatLeadElsewhereAreNotFollowed) {
  prefix_.WriteFile("C:\\craft\\Work\\Signatures\\sig.txt", "sig");
  prefix_.WriteFile("C:\\craft\\Work\\Inbox\\Inbox.mbs", "mail");
  prefix_.WriteFile("C:\\craft\\Work\\signatures.ini",
                    "[Directory]\r\nDir=Z:\\tmp\\\r\n[Files]\r\nFile=sig.txt\r\n");
  ASSERT_TRUE(
      archive::WriteDirectoryManifest(files_, "C:\\craft\\Work", {"Work\\Inbox", "..\\..\\Evil"})
          .ok());
  // The third argument is the root dropped from the entry names, so C:\craft\Work\Inbox\Inbox.mbs
  // is stored as Work\Inbox\Inbox.mbs. The two subfolders are added by calls of their own.
  session_->BeginAdd();
  session_->AddFolderFiles("C:\\craft\\Work", "", "C:\\craft\\", "*");
  session_->AddFolderFiles("C:\\craft\\Work\\Signatures", "", "C:\\craft\\", "*");
  session_->AddFolderFiles("C:\\craft\\Work\\Inbox", "", "C:\\craft\\", "*");
  session_->CommitAdd(kArchive);
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  ASSERT_TRUE(files_.RemoveTree(Program()).ok());

  // The result is true because parts were refused, although the mail and the signature checked
  // next were restored.
  EXPECT_TRUE(RestoreClient(*context_, Selection(kOpera6, {"Work", "..", "a\\b"})));
  EXPECT_EQ(prefix_.ReadFile(Program() + "\\Mail\\Work\\Inbox\\Inbox.mbs"), "mail");
  // The signature stays in the account's folder instead of the host's /tmp.
  EXPECT_EQ(prefix_.ReadFile(Program() + "\\Mail\\Work\\sig.txt"), "sig");
  // Kept as a list, so the order counts: first the notes for Work, its mail folder before its
  // signature folder, then the two refused identity names as they were selected.
  std::vector<std::pair<std::string, std::string>> notes;
  for (const RestoreNote& note : context_->notes)
    notes.emplace_back(note.messageKey, note.detail);
  EXPECT_EQ(notes, (std::vector<std::pair<std::string, std::string>>{
                       {std::string(kMessageUnsafeEntryName), "..\\..\\Evil"},
                       {std::string(kMessageDestinationReplaced), "Z:\\tmp\\"},
                       {std::string(kMessageUnsafeEntryName), ".."},
                       {std::string(kMessageUnsafeEntryName), "a\\b"},
                   }));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\Program Files\\Evil")));
}

// Writing the hive without keys drops the Opera registration. The installation is still on disk,
// so this also shows that the restore does not fall back on finding it there.
TEST_F(Opera6Test, WithoutAProgramFolderARestoreWritesNothing) {
  BackUpEverything();
  WriteUserHive();
  EXPECT_TRUE(RestoreClient(*context_, Selection(kOpera6, {"Work"})));
  // An assertion, because the next line reads the first note and would go out of bounds on an
  // empty list.
  ASSERT_EQ(context_->notes.size(), 1u);
  EXPECT_EQ(context_->notes[0].messageKey, kMessageClientFolderMissing);
}

// Opera 7 and Opera 9 keep one profile; a table holds what differs.
struct ProfileCase {
  ClientCode code;
  std::string emailClient;
  std::string profile; // below the application data
  // Functions rather than maps, so the table refers to the fixture's data without copying it.
  const testing::OperaFiles& (*files)();
  const std::set<std::string>& (*unstored)();
  // Compared directly with SortedListing(), so these have to be in byte order.
  std::vector<std::string> entries;
};

class OperaProfileTest : public OperaTest {
protected:
  // The address books differ between the two: Opera 7's profile/contacts.adr is stored at the top
  // level as contacts.adr, while Opera 9 has one entry there and another below profile.
  std::vector<ProfileCase> Cases() const {
    return {
        {kOpera7,
         "Opera7",
         "\\Opera\\Opera7",
         testing::Opera7Files,
         testing::Opera7UnstoredFiles,
         {"Cache\\0001.tmp", "Mail\\accounts.ini", "Mail\\index.ini", "contacts.adr",
          "index\\0001.idx", "index\\0002.idx", "infobak.ini", "storage\\draft1.mbs",
          "storage\\signature1.txt"}},
        {kOpera9,
         "Opera9",
         "\\Opera\\Opera",
         testing::Opera9Files,
         testing::Opera9UnstoredFiles,
         {"Cache\\0001.tmp", "Mail\\accounts.ini", "Mail\\index.ini",
          "Mail\\store\\2007\\01\\a.mbs", "Mail\\store\\2007\\02\\a.mbs", "Mail\\store\\store.log",
          "contacts.adr", "indexer\\0.idx", "indexer\\lexicon\\deep\\more.dat",
          "indexer\\lexicon\\words.dat", "infobak.ini", "profile\\contacts.adr",
          "profile\\notes.adr", "profile\\opera6.ini"}},
    };
  }

  std::string Profile(const ProfileCase& c) const { return AppData() + c.profile; }

  // The single identity can be left unticked while all items stay ticked, which shows that the
  // items alone store nothing.
  static archive::BackupSelection ProfileSelection(ClientCode code, bool ticked = true) {
    archive::BackupSelection selection = Selection(code, {"Default User"});
    selection.Identities[0].Ticked = ticked;
    return selection;
  }
};

TEST_F(OperaProfileTest, BackupStoresTheProfileUnderTheNamesItsRestoresRead) {
  for (const ProfileCase& c : Cases()) {
    testing::WriteOperaFiles(prefix_, Profile(c), c.files());
    BackUp(ProfileSelection(c.code));
    EXPECT_EQ(SortedListing(), c.entries) << c.emailClient;
    EXPECT_EQ(archive::ReadClientManifest(Entry("infobak.ini")).emailClient, c.emailClient);

    // The second backup goes to the same archive path, so the listing also shows that the first
    // one's entries are gone.
    BackUp(ProfileSelection(c.code, false));
    EXPECT_EQ(SortedListing(), std::vector<std::string>{"infobak.ini"}) << c.emailClient;
  }
}

// The captions come from the message texts, and single letters make their order visible: messages
// 58, 59, 66, 63 and 62, which is not numeric order. No profile is written here, so the listing
// does not depend on finding one.
TEST_F(OperaProfileTest, ListingOffersOneIdentityAndFixedItems) {
  messages_ = archive::MapMessageSource({{"Message58", "A"},
                                         {"Message59", "M"},
                                         {"Message62", "B"},
                                         {"Message63", "S"},
                                         {"Message65", "Default User"},
                                         {"Message66", "F"}});
  for (const ClientCode code : {kOpera7, kOpera9}) {
    std::vector<std::string> identities;
    std::vector<std::string> items;
    EXPECT_FALSE(ListLiveClient(*context_, code, identities, items));
    EXPECT_EQ(identities, std::vector<std::string>{"Default User"});
    EXPECT_EQ(items, (std::vector<std::string>{"A", "M", "F", "S", "B"}));
  }
}

TEST_F(OperaProfileTest, RestoresBringBackEveryStoredFile) {
  for (const ProfileCase& c : Cases()) {
    testing::WriteOperaFiles(prefix_, Profile(c), c.files());
    BackUp(ProfileSelection(c.code));
    ASSERT_TRUE(files_.RemoveTree(Profile(c)).ok());
    // The wizard is shared by all passes of the loop, so values left from the previous client
    // would break the comparison below.
    wizard_.restoreBar.clear();

    EXPECT_FALSE(RestoreClient(*context_, ProfileSelection(c.code))) << c.emailClient;
    EXPECT_EQ(FilesBelow(Profile(c)), Stored(c.files(), c.unstored())) << c.emailClient;
    EXPECT_EQ(wizard_.restoreBar, (std::vector<int>{30, 100}));

    // Into a folder the profile is laid out the same way; Opera 7 puts its address book
    // beside the mail.
    archive::BackupSelection selection = ProfileSelection(c.code);
    // Each client gets a folder of its own, or the second listing would also contain the first
    // client's files.
    selection.TargetFolder = "C:\\Import\\" + c.emailClient + "\\";
    EXPECT_FALSE(RestoreClientToFolder(*context_, selection)) << c.emailClient;
    std::map<std::string, std::string> expected = Stored(c.files(), c.unstored());
    // Taking the node out of the map renames the entry, so the old path is no longer expected. The
    // entry must exist, since an empty node has no value to read.
    if (c.code == kOpera7)
      expected["contacts.adr"] = expected.extract("profile/contacts.adr").mapped();
    EXPECT_EQ(FilesBelow(selection.TargetFolder), expected) << c.emailClient;
  }
}

} // namespace
} // namespace corvane::clients
