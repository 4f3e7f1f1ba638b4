#include "archive/folder_tree.h"

#include <gtest/gtest.h>

#include <random>

#include "archive/archive_messages.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "archiver_fixture.h"
#include "session_fixture.h"

namespace corvane::archive {
namespace {

TEST(FolderTreeNamesTest, FoldersAreNumberedOnceInTheOrderOfTheirFirstReport) {
  EXPECT_EQ(DistinctFolders({"C:\\R\\", "C:\\R\\", "C:\\R\\Profiles\\", "C:\\R\\Profiles\\p\\",
                             "c:\\r\\PROFILES\\p\\", "C:\\R\\Profiles\\p\\Mail\\", "C:\\R\\"}),
            (std::vector<std::string>{"C:\\R\\", "C:\\R\\Profiles\\", "C:\\R\\Profiles\\p\\",
                                      "C:\\R\\Profiles\\p\\Mail\\"}));
  EXPECT_TRUE(DistinctFolders({}).empty());
  EXPECT_EQ(FolderPrefix(12), "Dir12");
}

TEST(FolderTreeNamesTest, RelativeFoldersAndTheirDestinations) {
  struct Case {
    const char* root;
    const char* folder;
    const char* relative;
  };
  for (const Case& c :
       {Case{"C:\\R", "C:\\R\\", ""}, Case{"C:\\R\\", "C:\\R", ""},
        Case{"C:\\R\\", "C:\\R\\Links\\", "Links"},
        Case{"C:\\R", "c:\\r\\Tief\\Ä b\\", "Tief\\Ä b"}, Case{"C:\\R", "C:\\Rx\\", "C:\\Rx"}}) {
    EXPECT_EQ(RelativeFolder(c.root, c.folder), c.relative) << c.root << " " << c.folder;
  }
  struct Destination {
    const char* root;
    const char* relative;
    const char* destination;
  };
  for (const Destination& d :
       {Destination{"D:\\Safe\\Thunderbird", "", "D:\\Safe\\Thunderbird\\"},
        Destination{"D:\\Safe\\Thunderbird", "Profiles\\p", "D:\\Safe\\Thunderbird\\Profiles\\p\\"},
        Destination{"C:\\target\\", "", "C:\\target\\"},
        Destination{"C:\\target\\", "Links", "C:\\target\\Links\\"},
        Destination{"C:\\", "a", "C:\\a\\"}}) {
    EXPECT_EQ(FolderTreeDestination(d.root, d.relative), d.destination) << d.root;
  }
}

class FolderTreeTest : public SessionTest {
protected:
  FolderTreeTest() {
    auto bound = BindArchiver(CVBZIP_FOLDER);
    if (!bound) throw std::runtime_error(bound.message());
    archiver_.emplace(std::move(*bound));
    session_ = MakeSession(archiver_->Calls());
  }

  // Backs up the tree as a client does: its folders, then the client's manifest.
  void BackUp(const std::vector<std::string>& found, const FolderTreeBackup& tree,
              BackupSelection& selection) {
    session_->BeginAdd();
    auto folders = AddFolderTree(*session_, files_, selection, found, tree);
    ASSERT_TRUE(folders.ok()) << folders.message();
    ASSERT_TRUE(WriteClientManifest(files_, session_->WorkFolder(), selection).ok());
    session_->AddFile("C:\\work\\infobak.ini", "", "C:\\work\\");
    session_->CommitAdd("C:\\backup\\tree.cvb");
    session_->EndAdd();
    ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  }

  // Restores it below a folder as a client does.
  void Restore(std::string_view destinationRoot) {
    ExtractFiles(*session_, "C:\\backup\\tree.cvb", {"infobak.ini"}, "C:\\work\\", true);
    session_->SetRestoreFileCount(static_cast<int64_t>(session_->ArchiveListing().size()));
    const std::vector<std::string> folders =
        FetchDirectoryManifest(*session_, files_, "C:\\backup\\tree.cvb");
    ExtractFolderTree(*session_, "C:\\backup\\tree.cvb", folders, destinationRoot);
    EXPECT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  }

  std::optional<Archiver> archiver_;
  std::unique_ptr<ArchiveSession> session_;
};

TEST_F(FolderTreeTest, ADataFolderComesBackBelowAnotherRoot) {
  const std::string root = "C:\\data\\Thunderbird";
  WriteFile(root + "\\profiles.ini", "[Profile0]\n");
  WriteFile(root + "\\installs.ini", "[x]\n");
  WriteFile(root + "\\Profiles\\p\\prefs.js", "user_pref();\n");
  WriteFile(root + "\\Profiles\\p\\Mail\\Inbox", "From a\n");
  WriteFile(root + "\\Profiles\\p\\Mail\\Inbox.msf", "index");
  prefix_.MakeFolder(root + "\\Profiles\\p\\empty");
  // What a search for "*.*" reports: the folder of every entry, sub-folders included.
  const std::string r = root + "\\";
  const std::vector<std::string> found = {r,
                                          r,
                                          r,
                                          r + "Profiles\\",
                                          r + "Profiles\\p\\",
                                          r + "Profiles\\p\\",
                                          r + "Profiles\\p\\",
                                          r + "Profiles\\p\\Mail\\",
                                          r + "Profiles\\p\\Mail\\"};
  BackupSelection selection;
  selection.ClientCode = 11;
  selection.Items = {{true, "Settings"}, {false, "Emails"}};
  BackUp(found, {root, "*", "Settings"}, selection);

  EXPECT_EQ(selection.GroupCount, 4);
  EXPECT_EQ(ReadFile("C:\\work\\directory.ini"),
            "[Directory]\r\nDir1=\r\nDir2=Profiles\r\nDir3=Profiles\\p\r\n"
            "Dir4=Profiles\\p\\Mail\r\n");
  session_->ListArchive("C:\\backup\\tree.cvb");
  // Profiles holds only the folder p, so nothing is stored under Dir2.
  EXPECT_EQ(
      session_->ArchiveListing(),
      (std::vector<std::string>{"Dir1\\installs.ini", "Dir1\\profiles.ini", "Dir3\\prefs.js",
                                "Dir4\\Inbox", "Dir4\\Inbox.msf", "directory.ini", "infobak.ini"}));

  const auto safe = temp_.path() / "drive-d";
  prefix_.MapDrive('d', safe);
  Restore("D:\\Safe\\Thunderbird");
  // The root's own files go straight into the destination root; empty folders stay behind.
  EXPECT_EQ(FilesBelow(safe / "Safe" / "Thunderbird"),
            (std::vector<std::string>{"Profiles/p/Mail/Inbox", "Profiles/p/Mail/Inbox.msf",
                                      "Profiles/p/prefs.js", "installs.ini", "profiles.ini"}));
  EXPECT_FALSE(std::filesystem::exists(safe / "Safe" / "Thunderbird" / "Profiles" / "p" / "empty"));
  // The folder map and the five files.
  EXPECT_EQ(session_->RestoreFilesDone(), 6);
}

TEST_F(FolderTreeTest, OnlyEntriesOfTheExtensionAreStoredAndRestoredIntoAFolder) {
  const std::string root = "C:\\users\\me\\Favorites";
  WriteFile(root + "\\a.url", "[InternetShortcut]\n");
  WriteFile(root + "\\desktop.ini", "not a favorite");
  WriteFile(root + "\\Links\\b.url", "[InternetShortcut]\n");
  WriteFile(root + "\\Leer\\note.txt", "no favorites here");
  const std::string r = root + "\\";
  BackupSelection selection;
  selection.ClientCode = 10;
  BackUp({r, r + "Links\\"}, {root, "url", ""}, selection);
  EXPECT_EQ(selection.GroupCount, 0);

  Restore("C:\\target\\");
  EXPECT_EQ(FilesBelow(Host("C:\\target")), (std::vector<std::string>{"Links/b.url", "a.url"}));
}

TEST_F(FolderTreeTest, AnArchiveWithoutAFolderMapRestoresNoTree) {
  // A folder map of an earlier restore in this run does not stand in for the archive's.
  WriteFile("C:\\work\\directory.ini", "[Directory]\nDir1=\n");
  WriteFile("C:\\src\\x.txt", "x");
  session_->BeginAdd();
  session_->AddFile("C:\\src\\x.txt", "Dir1", "C:\\src\\");
  session_->CommitAdd("C:\\backup\\plain.cvb");
  session_->EndAdd();
  EXPECT_TRUE(FetchDirectoryManifest(*session_, files_, "C:\\backup\\plain.cvb").empty());
}

// A tree in a set of encrypted volumes is read by the library's other reader. One call
// still sends each folder's entries to its own destination, asks for the password once
// and stops at the user's abort before the later folders.
TEST_F(FolderTreeTest, AnEncryptedTreeInVolumesComesBackFolderByFolderInOneCall) {
  volumes_.Set({true, 0});
  freeBytes_['C'] = uint64_t{1} << 40;
  const std::string root = "C:\\data\\Client";
  const std::string big = RandomBytes(2 << 20, 5);
  WriteFile(root + "\\big.bin", big);
  WriteFile(root + "\\A\\a.txt", "a");
  WriteFile(root + "\\A\\B\\b.txt", "b");
  WriteFile(root + "\\C\\c.txt", "c");
  const std::string r = root + "\\";
  session_->SetBackupPassword("secret");
  prompts_.AnswerVolume("C:\\backup\\tree.cvb.002");
  BackupSelection selection;
  selection.ClientCode = 11;
  BackUp({r, r + "A\\", r + "A\\B\\", r + "C\\"}, {root, "*", ""}, selection);
  ASSERT_TRUE(std::filesystem::exists(Host("C:\\backup\\tree.cvb.002")));
  const std::vector<std::string> folders = {"", "A", "A\\B", "C"};

  struct Case {
    const char* typed;
    bool abort;
    std::vector<std::string> restored;
    std::string_view errorKey;
  };
  for (const Case& c :
       {Case{"secret", false, {"A/B/b.txt", "A/a.txt", "C/c.txt", "big.bin"}, {}},
        Case{"wrong", false, {}, kMessageWrongPassword}, Case{"secret", true, {"big.bin"}, {}}}) {
    SCOPED_TRACE(std::string(c.typed) + (c.abort ? " aborted" : ""));
    const std::string destination = "C:\\restore\\" + std::string(c.typed) + (c.abort ? "1" : "0");
    session_->SetErrorOccurred(false);
    session_->SetAbortRequested(false);
    session_->SetBackupPassword("");
    prompts_.AnswerPassword(c.typed);
    // The user clicks Abort while the second file is read.
    session_->SetRestoreFilesDone(0);
    progress_.onPump = [&] {
      if (c.abort && session_->RestoreFilesDone() >= 2) session_->SetAbortRequested(true);
    };
    const std::size_t asked = prompts_.Asked().size();
    session_->ListArchive("C:\\backup\\tree.cvb");
    ExtractFolderTree(*session_, "C:\\backup\\tree.cvb", folders, destination);
    progress_.onPump = nullptr;

    EXPECT_EQ(prompts_.Asked().size(), asked + 1);
    EXPECT_EQ(prompts_.UnusedAnswers(), 0u);
    EXPECT_EQ(session_->AbortedByUser(), c.abort);
    EXPECT_EQ(session_->ErrorOccurred(), !c.errorKey.empty());
    // The failure's text first, then the files it kept from being restored.
    if (!c.errorKey.empty()) {
      EXPECT_EQ(session_->LastErrorText(),
                messages_.Text(c.errorKey) + " " + messages_.Text(kMessageFilesNotRestored) +
                    " Dir1\\big.bin, Dir2\\a.txt, Dir3\\b.txt, Dir4\\c.txt");
    }
    const std::filesystem::path host = Host(destination);
    EXPECT_EQ(std::filesystem::exists(host) ? FilesBelow(host) : std::vector<std::string>{},
              c.restored);
  }
  EXPECT_TRUE(ReadFile("C:\\restore\\secret0\\big.bin") == big);
}

// However many folders a tree has, the library is called once for all of them, so the
// archive's directory is read once. A folder that would leave the destination is refused
// without keeping the others from theirs.
class FolderTreeCallTest : public ArchiveSessionTest {};

TEST_F(FolderTreeCallTest, AllFoldersOfATreeGoToTheLibraryInOneCall) {
  fake_.listing = {"Dir1\\prefs.js", "Dir2\\stolen.txt", "Dir3\\Inbox",  "Dir3\\Inbox.msf",
                   "Dir30\\stray",   "Dir4\\Trash",      "directory.ini"};
  session_->ListArchive("C:\\backup\\tree.cvb");
  for (const char* name : {"prefs.js", "Inbox", "Inbox.msf", "Trash"})
    fake_.steps.push_back(ExtractStep(std::string("C:\\work\\") + name));
  ExtractFolderTree(*session_, "C:\\backup\\tree.cvb",
                    {"", "..\\..\\escape", "Profiles\\p", "Profiles\\p\\Mail"}, "C:\\restore");

  ASSERT_EQ(fake_.calls.size(), 2u);
  EXPECT_EQ(fake_.calls[1].function, "ExtractFiles");
  EXPECT_EQ(fake_.calls[1].names, (std::vector<std::string>{"Dir1\\prefs.js", "Dir3\\Inbox",
                                                            "Dir3\\Inbox.msf", "Dir4\\Trash"}));
  EXPECT_EQ(fake_.calls[1].extractOptions->keepFolderNames, 0);
  std::vector<std::string> destinations;
  for (const FakeAnswer& answer : fake_.Answers()) {
    EXPECT_EQ(answer.answer, SQX_ANSWER_CONTINUE);
    destinations.push_back(answer.outputPath);
  }
  EXPECT_EQ(destinations,
            (std::vector<std::string>{"C:\\restore\\prefs.js", "C:\\restore\\Profiles\\p\\Inbox",
                                      "C:\\restore\\Profiles\\p\\Inbox.msf",
                                      "C:\\restore\\Profiles\\p\\Mail\\Trash"}));
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->LastErrorText(), messages_.Text(kMessageUnsafeEntryName));

  // The extraction's own failure is the text the job shows; a tree whose every folder is
  // refused, or that has none, reaches the library not at all.
  struct Case {
    std::vector<std::string> folders;
    int result;
    std::size_t calls;
    std::string_view errorKey;
  };
  for (const Case& c :
       {Case{{"", "..\\x"}, SQX_ERROR_CRC_MISMATCH, 1, kMessageChecksumMismatch},
        Case{{"..", "a\\..\\.."}, SQX_OK, 0, kMessageUnsafeEntryName}, Case{{}, SQX_OK, 0, {}}}) {
    SCOPED_TRACE(c.folders.size());
    session_->SetErrorOccurred(false);
    session_->SetLastErrorText("");
    fake_.result = c.result;
    const std::size_t before = fake_.calls.size();
    ExtractFolderTree(*session_, "C:\\backup\\tree.cvb", c.folders, "C:\\restore");
    fake_.result = SQX_OK;
    EXPECT_EQ(fake_.calls.size() - before, c.calls);
    EXPECT_EQ(session_->ErrorOccurred(), !c.errorKey.empty());
    // A call that fails without a word about its entries leaves the tree's one file
    // unaccounted for, and it is named.
    const std::string named =
        c.calls == 0 ? "" : " " + messages_.Text(kMessageFilesNotRestored) + " Dir1\\prefs.js";
    EXPECT_EQ(session_->LastErrorText(),
              c.errorKey.empty() ? "" : messages_.Text(c.errorKey) + named);
  }
}

} // namespace
} // namespace corvane::archive
