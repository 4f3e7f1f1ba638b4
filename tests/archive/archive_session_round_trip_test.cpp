// The session over the real archiver library: archives built from named files, listed and
// extracted again, with passwords, volumes and aborts.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <random>

#include "archive/archive_messages.h"
#include "archive/archive_session.h"
#include "archive/archiver_binding.h"
#include "archive/manifests.h"
#include "archive/reading_cycles.h"
#include "archiver_fixture.h"
#include "platform/file_io.h"
#include "session_fixture.h"
#include "support/child_session.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

class SessionRoundTripTest : public SessionTest {
protected:
  SessionRoundTripTest() {
    auto bound = BindArchiver(CVBZIP_FOLDER);
    if (!bound) throw std::runtime_error(bound.message());
    archiver_.emplace(std::move(*bound));
    session_ = MakeSession(archiver_->Calls());
  }

  // Backs up files (source, prefix, base) into an archive.
  void Backup(const std::string& archive, const std::vector<std::array<std::string, 3>>& files) {
    session_->BeginAdd();
    for (const auto& [source, prefix, base] : files)
      session_->AddFile(source, prefix, base);
    session_->CommitAdd(archive);
    session_->EndAdd();
  }

  std::optional<Archiver> archiver_;
  std::unique_ptr<ArchiveSession> session_;
};

TEST_F(SessionRoundTripTest, OddNamesComeBackByNameAndByPrefixWithAndWithoutFolders) {
  WriteFile("C:\\src\\prefs.js", "user_pref(1);\n");
  WriteFile("C:\\src\\with blanks\\Posteingang Ärger.mbx", std::string(300000, 'x') + "tail");
  WriteFile("C:\\src\\Ελληνικά.txt", "greek");
  WriteFile("C:\\src\\a\\b\\deep.txt", "deep");
  WriteFile("C:\\src\\empty.dat", "");
  BackupSelection selection;
  selection.ClientCode = 11;
  selection.Identities = {{true, "Identities"}};
  selection.Items = {{true, "Settings"}, {false, "Emails"}};

  session_->BeginAdd();
  // The folder's direct entries; its sub-folders are listed too and skipped by the library.
  session_->AddFolderFiles("C:\\src", "Mail", "C:\\src\\", "*");
  session_->AddFile("C:\\src\\with blanks\\Posteingang Ärger.mbx", "Mail", "C:\\src\\");
  session_->AddFile("C:\\src\\a\\b\\deep.txt", "Deep", "C:\\src\\a\\");
  ASSERT_TRUE(WriteClientManifest(files_, session_->WorkFolder(), selection).ok());
  session_->AddFile("C:\\work\\infobak.ini", "", "C:\\work\\");
  session_->CommitAdd("C:\\backup\\Mail.cvb");
  session_->EndAdd();
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  EXPECT_EQ(progress_.Of("backup").back(), "100");

  // The first cycle of a restore fetches the manifest and lists the archive.
  ExtractFiles(*session_, "C:\\backup\\Mail.cvb", {"INFOBAK.INI"}, "C:\\restore\\", true);
  EXPECT_EQ(session_->ArchiveListing(),
            (std::vector<std::string>{"Mail\\empty.dat", "Mail\\prefs.js", "Mail\\Ελληνικά.txt",
                                      "Mail\\with blanks\\Posteingang Ärger.mbx",
                                      "Deep\\b\\deep.txt", "infobak.ini"}));
  auto manifest = OpenManifest(files_, "C:\\restore\\infobak.ini");
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(ReadClientManifest(*manifest).clientCode, 11);
  session_->SetRestoreFileCount(static_cast<int64_t>(session_->ArchiveListing().size()));

  // By prefix, letter case aside, without the stored folders ...
  ExtractTree(*session_, "C:\\backup\\Mail.cvb", "mail", "C:\\flat\\");
  EXPECT_EQ(
      FilesBelow(Host("C:\\flat")),
      (std::vector<std::string>{"Posteingang Ärger.mbx", "empty.dat", "prefs.js", "Ελληνικά.txt"}));
  EXPECT_EQ(ReadFile("C:\\flat\\Posteingang Ärger.mbx").size(), 300004u);
  // ... and with them, below the destination.
  ExtractTree(*session_, "C:\\backup\\Mail.cvb", "DEEP", "C:\\kept\\", true);
  EXPECT_EQ(ReadFile("C:\\kept\\Deep\\b\\deep.txt"), "deep");
  EXPECT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  EXPECT_EQ(session_->RestoreFilesDone(), 5);
  EXPECT_EQ(progress_.Of("restore").back(), "100");
  // Nothing landed in the work folder but the manifest written there.
  EXPECT_EQ(FilesBelow(Host("C:\\work")), std::vector<std::string>{"infobak.ini"});

  // An entry without a selection row of its own lands in the work folder.
  session_->BeginExtract();
  session_->SelectFile("Mail\\prefs.js", "C:\\one\\");
  session_->SelectFile("not in the archive", "C:\\two\\");
  session_->SelectFile("Deep\\b\\deep.txt", "C:\\three\\");
  session_->ExtractSelected("C:\\backup\\Mail.cvb");
  session_->EndExtract();
  EXPECT_EQ(ReadFile("C:\\one\\prefs.js"), "user_pref(1);\n");
  // Each entry goes where the row that named it says, even past a name the archive lacks.
  EXPECT_EQ(ReadFile("C:\\three\\deep.txt"), "deep");
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\two\\deep.txt")));

  // Names selected in another order than the archive's still reach their own folders.
  session_->BeginExtract();
  session_->SelectFile("deep\\B\\DEEP.TXT", "C:\\first\\");
  session_->SelectFile("Mail\\prefs.js", "C:\\second\\");
  session_->ExtractSelected("C:\\backup\\Mail.cvb");
  session_->EndExtract();
  EXPECT_EQ(ReadFile("C:\\first\\deep.txt"), "deep");
  EXPECT_EQ(ReadFile("C:\\second\\prefs.js"), "user_pref(1);\n");
  EXPECT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
}

TEST_F(SessionRoundTripTest, ADestinationRemovedBetweenTwoRestoresIsMadeAgain) {
  WriteFile("C:\\src\\Inbox", "From a\n");
  WriteFile("C:\\src\\Sent", "From b\n");
  WriteFile("C:\\src\\Drafts", "From c\n");
  Backup("C:\\backup\\Mail.cvb", {{"C:\\src\\Inbox", "Mail", "C:\\src\\"},
                                   {"C:\\src\\Sent", "Mail", "C:\\src\\"},
                                   {"C:\\src\\Drafts", "Mail", "C:\\src\\"}});
  ExtractFiles(*session_, "C:\\backup\\Mail.cvb", {"INFOBAK.INI"}, "C:\\restore\\", true);
  // Every entry of the tree shares one destination, which the first restore makes.
  ExtractTree(*session_, "C:\\backup\\Mail.cvb", "Mail", "C:\\deep\\store\\");
  EXPECT_EQ(FilesBelow(Host("C:\\deep\\store")),
            (std::vector<std::string>{"Drafts", "Inbox", "Sent"}));
  // The same session restores again after the destination went: it must not count on
  // the folders the earlier restore made.
  std::filesystem::remove_all(Host("C:\\deep"));
  ExtractTree(*session_, "C:\\backup\\Mail.cvb", "Mail", "C:\\deep\\store\\");
  EXPECT_EQ(FilesBelow(Host("C:\\deep\\store")),
            (std::vector<std::string>{"Drafts", "Inbox", "Sent"}));
  EXPECT_EQ(ReadFile("C:\\deep\\store\\Sent"), "From b\n");
  EXPECT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
}

TEST_F(SessionRoundTripTest, AWrongPasswordIsAnErrorWithItsTextNeverASuccess) {
  WriteFile("C:\\src\\secret.txt", "top secret");
  session_->SetBackupPassword("right one");
  Backup("C:\\secret.cvb", {{"C:\\src\\secret.txt", "", "C:\\src\\"}});
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();

  // Names can be listed without the password.
  session_->SetBackupPassword("");
  session_->ListArchive("C:\\secret.cvb");
  EXPECT_EQ(session_->ArchiveListing(), std::vector<std::string>{"secret.txt"});
  EXPECT_FALSE(session_->PasswordRequested());

  struct Case {
    std::optional<std::string> typed;
    const char* text;
  };
  for (const Case& c :
       {Case{"wrong one", "Wrong password for this backup file!"},
        Case{std::nullopt, "This backup file is protected by a password, and none was given!"},
        Case{"right one", ""}}) {
    SCOPED_TRACE(c.text);
    session_->SetErrorOccurred(false);
    session_->SetBackupPassword("");
    session_->SetPasswordRequested(false);
    prompts_.AnswerPassword(c.typed);
    ExtractFiles(*session_, "C:\\secret.cvb", {"secret.txt"}, "C:\\out\\");
    EXPECT_TRUE(session_->PasswordRequested());
    // A success leaves the text of an earlier failure; the flag tells.
    EXPECT_EQ(session_->ErrorOccurred(), c.text[0] != '\0');
    // The failure's text, and the file that it kept from being restored.
    if (session_->ErrorOccurred()) {
      EXPECT_EQ(session_->LastErrorText(), std::string(c.text) + " " +
                                               messages_.Text(kMessageFilesNotRestored) +
                                               " secret.txt");
    }
    EXPECT_FALSE(session_->AbortedByUser());
  }
  EXPECT_EQ(ReadFile("C:\\out\\secret.txt"), "top secret");
}

TEST_F(SessionRoundTripTest, AnAbortMidwayLeavesTheOlderArchiveIntact) {
  WriteFile("C:\\src\\old.txt", "old");
  Backup("C:\\backup\\Mail.cvb", {{"C:\\src\\old.txt", "", "C:\\src\\"}});
  ASSERT_FALSE(session_->ErrorOccurred());
  const std::string older = ReadFile("C:\\backup\\Mail.cvb");

  WriteFile("C:\\src\\big.bin", RandomBytes(3 << 20, 7));
  // The user clicks Abort once the bar has moved.
  progress_.onPump = [this] {
    if (!progress_.Of("backup").empty()) session_->SetAbortRequested(true);
  };
  Backup("C:\\backup\\Mail.cvb",
         {{"C:\\src\\big.bin", "", "C:\\src\\"}, {"C:\\src\\old.txt", "", "C:\\src\\"}});
  EXPECT_TRUE(session_->AbortedByUser());
  EXPECT_FALSE(session_->ErrorOccurred());
  EXPECT_EQ(ReadFile("C:\\backup\\Mail.cvb"), older);
  EXPECT_EQ(FilesBelow(Host("C:\\backup")), std::vector<std::string>{"Mail.cvb"});
}

TEST_F(SessionRoundTripTest, VolumesAreAskedForWhenWrittenAndWhenMissing) {
  volumes_.Set({true, 0});
  freeBytes_['C'] = uint64_t{1} << 40;
  const std::string data = RandomBytes(3 << 20, 11);
  WriteFile("C:\\src\\big.bin", data);
  prompts_.AnswerVolume("C:\\backup\\Mail.cvb.002").AnswerVolume("C:\\backup\\Mail.cvb.003");
  Backup("C:\\backup\\Mail.cvb", {{"C:\\src\\big.bin", "", "C:\\src\\"}});
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  EXPECT_EQ(FilesBelow(Host("C:\\backup")),
            (std::vector<std::string>{"Mail.cvb", "Mail.cvb.002", "Mail.cvb.003"}));

  ExtractFiles(*session_, "C:\\backup\\Mail.cvb", {"big.bin"}, "C:\\out\\");
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  EXPECT_TRUE(ReadFile("C:\\out\\big.bin") == data);

  // A missing volume is asked for; Cancel aborts the restore.
  fs::remove(Host("C:\\backup\\Mail.cvb.003"));
  prompts_.AnswerVolume(std::nullopt);
  ExtractFiles(*session_, "C:\\backup\\Mail.cvb", {"big.bin"}, "C:\\again\\");
  EXPECT_TRUE(session_->AbortedByUser());
  EXPECT_FALSE(fs::exists(Host("C:\\again\\big.bin")));

  // Confirmed again and again without the volume: the failure names the volume missing.
  for (int i = 0; i < 10; ++i)
    prompts_.AnswerVolume("C:\\backup\\Mail.cvb.003");
  session_->SetErrorOccurred(false);
  ExtractFiles(*session_, "C:\\backup\\Mail.cvb", {"big.bin"}, "C:\\again\\");
  EXPECT_FALSE(session_->AbortedByUser());
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->LastErrorText(), messages_.Text(kMessageVolumeFileMissing) + " Mail.cvb.003");
  EXPECT_FALSE(fs::exists(Host("C:\\again\\big.bin")));
}

// Every entry a restore did not write is named under the reason it failed for: a method
// the library cannot decode (with the method), a destination too long for the records
// (that entry alone, the others are restored), a directory record that cannot be read.
TEST_F(SessionRoundTripTest, ARestoreNamesEachEntryItDidNotWriteUnderItsReason) {
  CraftedEntry deflate64 = PlainEntry("T/x.bin", "sixty-four");
  deflate64.method = 9;
  const std::string archive =
      CraftedZip({PlainEntry("T/a.txt", "a"), deflate64, PlainEntry("U/b.txt", "b", true),
                  PlainEntry("U/c.txt", "c")});
  WriteFile("C:\\backup\\Other.zip", archive);
  session_->ListArchive("C:\\backup\\Other.zip");
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  session_->BeginExtract();
  session_->SelectTree("T", "C:\\out\\");
  session_->SelectFile("U\\b.txt", "C:\\" + std::string(280, 'f') + "\\");
  session_->SelectFile("U\\c.txt", "C:\\out\\");
  session_->ExtractSelected("C:\\backup\\Other.zip");
  session_->EndExtract();
  EXPECT_TRUE(session_->ErrorOccurred());
  const std::string notRestored = messages_.Text(kMessageFilesNotRestored);
  EXPECT_EQ(session_->LastErrorText(), messages_.Text(kMessageEntryMethodUnsupported) + " " +
                                           notRestored + " T\\x.bin (Deflate64)\n" +
                                           messages_.Text(kMessageNameTooLong) + " " + notRestored +
                                           " U\\b.txt");
  EXPECT_EQ(FilesBelow(Host("C:\\out")), (std::vector<std::string>{"a.txt", "c.txt"}));

  // A listing names the record it could not read, by its place when its name is lost.
  std::string damaged = archive;
  const std::string record("PK\x01\x02", 4);
  const size_t second = damaged.find(record, damaged.find(record) + 4);
  damaged.replace(second, 30, std::string(30, 'X'));
  WriteFile("C:\\backup\\Other.zip", damaged);
  session_->SetErrorOccurred(false);
  session_->ListArchive("C:\\backup\\Other.zip");
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->ArchiveListing(),
            (std::vector<std::string>{"T\\a.txt", "U\\b.txt", "U\\c.txt"}));
  EXPECT_EQ(session_->LastErrorText(), messages_.Text(kMessageArchiveDamaged) + " " + notRestored +
                                           " " +
                                           "entry 2 of the backup file, whose name cannot be read");
}

// CI runs as root, so a full disk is played by a file-size limit: every write past it fails
// as it would on a full drive. The backup runs in a child process that carries the limit,
// once failing early in the first file's data and once on the archive's last bytes.
TEST_F(SessionRoundTripTest, AFullDiskIsReportedAndLeavesTheOlderArchiveAlone) {
  WriteFile("C:\\src\\old.txt", "old");
  Backup("C:\\backup\\Mail.cvb", {{"C:\\src\\old.txt", "", "C:\\src\\"}});
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  const std::string older = ReadFile("C:\\backup\\Mail.cvb");

  WriteFile("C:\\src\\big.bin", RandomBytes(1 << 20, 5));
  WriteFile("C:\\src\\small.txt", std::string(5000, 's'));
  const std::vector<std::array<std::string, 3>> newer = {{"C:\\src\\big.bin", "", "C:\\src\\"},
                                                         {"C:\\src\\small.txt", "", "C:\\src\\"}};
  Backup("C:\\probe\\Mail.cvb", newer);
  ASSERT_FALSE(session_->ErrorOccurred()) << session_->LastErrorText();
  const uint64_t whole = fs::file_size(Host("C:\\probe\\Mail.cvb"));

  for (const uint64_t limit : {uint64_t{4096}, whole - 8}) {
    SCOPED_TRACE(limit);
    testing::ChildSession child(testing::ChildSession::Terminal::kNone, [&] {
      const rlimit size{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("no limit");
      std::signal(SIGXFSZ, SIG_IGN);
      Backup("C:\\backup\\Mail.cvb", newer);
      return std::string(session_->ErrorOccurred() ? "error: " : "no error: ") +
             session_->LastErrorText() + (session_->AbortedByUser() ? " (aborted)" : "");
    });
    EXPECT_EQ(child.Result(), "error: Disk is full. Replace or select other!");
    EXPECT_EQ(ReadFile("C:\\backup\\Mail.cvb"), older);
    EXPECT_EQ(FilesBelow(Host("C:\\backup")), std::vector<std::string>{"Mail.cvb"});
  }
}

// A tree restored from an archive whose local header names another file than its central
// record: the listing and the extraction agree on the central name, the entry is damaged,
// and the job's text names it; the rest of the tree is restored.
TEST_F(SessionRoundTripTest, ATreeRestoreNamesTheEntryItCouldNotWrite) {
  CraftedEntry renamed = PlainEntry("Mail/central.txt", "renamed");
  renamed.localName = "Mail/local.txt";
  const std::filesystem::path archive = Host("C:\\crafted.cvb");
  std::filesystem::create_directories(archive.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomic(archive, CraftedZip({PlainEntry("Mail/a.txt", "a"), renamed,
                                                             PlainEntry("Mail/z.txt", "z", true)}))
                  .ok());
  session_->ListArchive("C:\\crafted.cvb");
  EXPECT_EQ(session_->ArchiveListing(),
            (std::vector<std::string>{"Mail\\a.txt", "Mail\\central.txt", "Mail\\z.txt"}));
  ExtractTree(*session_, "C:\\crafted.cvb", "Mail", "C:\\out\\", false);
  EXPECT_TRUE(session_->ErrorOccurred());
  EXPECT_EQ(session_->LastErrorText(), messages_.Text(kMessageArchiveDamaged) + " " +
                                           messages_.Text(kMessageFilesNotRestored) +
                                           " Mail\\central.txt");
  EXPECT_EQ(FilesBelow(Host("C:\\out")), (std::vector<std::string>{"a.txt", "z.txt"}));
}

} // namespace
} // namespace corvane::archive
