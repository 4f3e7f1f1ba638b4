#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "archiver_fixture.h"
#include "platform/file_io.h"
#include "support/mutator.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  auto bytes = platform::ReadFileBytes(path);
  return bytes ? *bytes : "<missing>";
}

void Write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomic(path, bytes).ok());
}

// The entries of the archive under test, by their extracted path below the output
// folder: text that deflates, bytes that are stored, and a small file.
const std::map<std::string, std::string>& Entries() {
  static const std::map<std::string, std::string> entries = [] {
    std::string text;
    for (int i = 0; i < 400; ++i)
      text += "From sender" + std::to_string(i) + "@example.com\nSubject: line\n\n";
    return std::map<std::string, std::string>{
        {"Mail/Inbox", text}, {"Mail/attachment.bin", RandomBytes(6000, 3)}, {"prefs.js", "p"}};
  }();
  return entries;
}

// Where each entry's data starts in a one-volume archive: after its local header.
size_t DataOffset(const std::string& archive, std::string_view storedName) {
  for (size_t at = archive.find("PK\x03\x04"); at != std::string::npos;
       at = archive.find("PK\x03\x04", at + 4)) {
    const auto u16 = [&](size_t offset) {
      return static_cast<size_t>(static_cast<unsigned char>(archive[at + offset])) |
             static_cast<size_t>(static_cast<unsigned char>(archive[at + offset + 1])) << 8;
    };
    const size_t nameLength = u16(26);
    if (archive.compare(at + 30, nameLength, storedName) == 0) {
      return at + 30 + nameLength + u16(28);
    }
  }
  ADD_FAILURE() << "no entry " << storedName;
  return 0;
}

class DamagedArchiveTest : public ArchiverTest {
protected:
  // Writes the entries into an archive at C:\backup\Mail.cvb; returns its bytes.
  std::string MakeArchive(const std::string& password = {}) {
    std::vector<std::string> sources;
    ProgramAnswers answers({}, password);
    for (const auto& [name, bytes] : Entries()) {
      std::string windows = name;
      std::replace(windows.begin(), windows.end(), '/', '\\');
      WriteFile("C:\\src\\" + windows, bytes);
      sources.push_back("C:\\src\\" + windows);
      answers.entryNames.push_back(windows);
    }
    ScriptedCallback adding;
    adding.answer = answers;
    EXPECT_EQ(Add("C:\\backup\\Mail.cvb", sources, adding, AddOptions(password)), SQX_OK);
    return Read(Host("C:\\backup\\Mail.cvb"));
  }

  int ExtractAll(const std::string& password, std::vector<std::string>* asked = nullptr) {
    ScriptedCallback callback;
    callback.answer = ProgramAnswers({}, password);
    const int code =
        Extract("C:\\backup\\Mail.cvb", {"*.*"}, callback, ExtractOptions("C:\\out", true));
    if (asked != nullptr) {
      for (const Notice& notice : callback.Of(SQX_NOTIFY_NEXT_FILE_EXTRACT))
        asked->push_back(notice.fileName);
    }
    return code;
  }

  // Nothing but the archive and the output folder on C:, no temporary file left, and
  // every file below the output folder holds exactly its entry's data (or what `kept`
  // says). With renamedToo, a file under a name no entry has may hold any entry's data:
  // damage to a stored name is seen by no checksum, but it cannot change the data.
  void ExpectOnlyWholeEntries(const std::map<std::string, std::string>& kept = {},
                              bool renamedToo = false) {
    std::map<std::string, std::string> expected = Entries();
    for (const auto& [name, bytes] : kept)
      expected[name] = bytes;
    for (const std::string& file : FilesBelow(prefix_.DriveC())) {
      if (file.rfind("src/", 0) == 0 || file == "backup/Mail.cvb") continue;
      ASSERT_EQ(file.rfind("out/", 0), 0u) << file;
      const std::string name = file.substr(4);
      const std::string bytes = Read(Host("C:\\out") / name);
      if (const auto found = expected.find(name); found != expected.end()) {
        EXPECT_EQ(bytes, found->second) << file;
        continue;
      }
      ASSERT_TRUE(renamedToo) << file;
      EXPECT_TRUE(std::any_of(Entries().begin(), Entries().end(), [&](const auto& entry) {
        return entry.second == bytes;
      })) << file;
    }
  }
};

// One damaged byte in an entry's data: the checksum (or, encrypted, the authentication
// code) refuses that entry, the older file under its name stays, and the others restore.
TEST_F(DamagedArchiveTest, AFlippedByteLosesOnlyItsOwnEntry) {
  for (const std::string password : {"", "secret"}) {
    SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
    for (const auto& [damaged, bytes] : Entries()) {
      SCOPED_TRACE(damaged);
      fs::remove_all(Host("C:\\out"));
      std::string archive = MakeArchive(password);
      // Past the salt and check bytes of an encrypted entry, into the data itself.
      const size_t at = DataOffset(archive, damaged) + (password.empty() ? 0 : 18);
      archive[at] = static_cast<char>(archive[at] ^ 0x40);
      Write(Host("C:\\backup\\Mail.cvb"), archive);
      Write(Host("C:\\out") / damaged, "the user's older file");

      // A deflated entry may fail to decode before its checksum is reached.
      const int code = ExtractAll(password);
      EXPECT_TRUE(code == SQX_ERROR_CRC_MISMATCH || code == SQX_ERROR_ARCHIVE_DAMAGED) << code;
      ExpectOnlyWholeEntries({{damaged, "the user's older file"}});
      EXPECT_EQ(FilesBelow(Host("C:\\out")).size(), Entries().size());
    }
  }
}

// The type bits of an entry's directory record made into a folder's: no checksum covers
// them, but a folder carries no data, so the entry is reported instead of left out.
TEST_F(DamagedArchiveTest, AFileDamagedIntoAFolderIsReportedAndTheOthersRestore) {
  std::string archive = MakeArchive();
  // The name of a directory record starts 46 bytes into it, after the external
  // attributes, whose last byte is the high byte of the mode.
  size_t at = archive.find("Mail/attachment.bin", archive.find(std::string("PK\x01\x02", 4)));
  ASSERT_NE(at, std::string::npos);
  at -= 46 - 41;
  ASSERT_EQ(static_cast<unsigned char>(archive[at]), 0x81);
  archive[at] = 0x41;
  Write(Host("C:\\backup\\Mail.cvb"), archive);
  int code = SQX_OK;
  ListNames("C:\\backup\\Mail.cvb", code);
  EXPECT_EQ(code, SQX_ERROR_ARCHIVE_DAMAGED);
  EXPECT_EQ(ExtractAll(""), SQX_ERROR_ARCHIVE_DAMAGED);
  ExpectOnlyWholeEntries();
  EXPECT_EQ(FilesBelow(Host("C:\\out")), (std::vector<std::string>{"Mail/Inbox", "prefs.js"}));
}

TEST_F(DamagedArchiveTest, TruncatedArchivesAndWrongPasswordsRestoreNoData) {
  const std::string archive = MakeArchive("secret");
  for (size_t length : {size_t{0}, size_t{10}, archive.size() / 3, archive.size() / 2,
                        archive.size() - 23, archive.size() - 1}) {
    SCOPED_TRACE(length);
    Write(Host("C:\\backup\\Mail.cvb"), archive.substr(0, length));
    EXPECT_EQ(ExtractAll("secret"), SQX_ERROR_ARCHIVE_DAMAGED);
    ExpectOnlyWholeEntries();
    EXPECT_TRUE(FilesBelow(Host("C:\\out")).empty());
  }

  Write(Host("C:\\backup\\Mail.cvb"), archive);
  EXPECT_EQ(ExtractAll("Secret"), SQX_ERROR_WRONG_PASSWORD);
  EXPECT_TRUE(FilesBelow(Host("C:\\out")).empty());
  EXPECT_EQ(ExtractAll("secret"), SQX_OK);
  ExpectOnlyWholeEntries();
  EXPECT_EQ(FilesBelow(Host("C:\\out")).size(), Entries().size());
}

// A further volume that never turns up: the request is repeated a bounded number of
// times, then reading stops with its own error and nothing is restored.
TEST_F(DamagedArchiveTest, AMissingVolumeEndsWithAnErrorInsteadOfAskingForever) {
  WriteFile("C:\\src\\big.bin", RandomBytes(3'000'000, 9));
  WriteFile("C:\\src\\small.txt", "small");
  for (const char* missing : {"C:\\Split.cvb.002", "C:\\Split.cvb.003"}) {
    SCOPED_TRACE(missing);
    ScriptedCallback adding;
    adding.answer = ProgramAnswers{{"big.bin", "small.txt"}};
    SqxAddOptions options = AddOptions();
    options.multipleVolumes = 1;
    options.volumeSize = SQX_VOLUME_FLOPPY_BYTES;
    ASSERT_EQ(Add("C:\\Split.cvb", {"C:\\src\\big.bin", "C:\\src\\small.txt"}, adding, options),
              SQX_OK);
    ASSERT_TRUE(fs::remove(Host(missing)));
    ScriptedCallback patient;
    EXPECT_EQ(Extract("C:\\Split.cvb", {"*.*"}, patient, ExtractOptions("C:\\out", true)),
              SQX_ERROR_VOLUME_MISSING);
    EXPECT_GE(patient.Of(SQX_NOTIFY_VOLUME).size(), 1u);
    EXPECT_LE(patient.Of(SQX_NOTIFY_VOLUME).size(), 100u);
    EXPECT_TRUE(FilesBelow(Host("C:\\out")).empty());
  }
}

// Random damage anywhere in the archive, headers and directory included: whatever the
// outcome, nothing lands outside the output folder and no file holds other data than
// its entry's. A damaged archive never reads as a whole one.
TEST_F(DamagedArchiveTest, RandomDamageNeverRestoresWrongData) {
  for (const std::string password : {"", "secret"}) {
    SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
    const std::string archive = MakeArchive(password);
    const testing::Mutator mutator(
        {"PK\x01\x02", "PK\x03\x04", "PK\x05\x06", "PK\x07\x08", "../", "/", "C:", "CON"});
    for (int i = 0; i < testing::Mutator::CaseCount(60); ++i) {
      SCOPED_TRACE("case " + std::to_string(i));
      fs::remove_all(Host("C:\\out"));
      const std::string damaged = mutator.Mutate(archive, i);
      Write(Host("C:\\backup\\Mail.cvb"), damaged);
      std::vector<std::string> asked;
      const int code = ExtractAll(password, &asked);
      ExpectOnlyWholeEntries({}, true);
      if (code == SQX_OK) {
        // Damage the checks cannot see (an unused field, a byte of a time stamp) may
        // leave every entry whole; then every one of them is restored.
        EXPECT_EQ(FilesBelow(Host("C:\\out")).size(), Entries().size());
      }
    }
  }
}

// An archive from another tool whose names would leave the destination or name a
// device: each is refused, the others restore.
TEST_F(DamagedArchiveTest, RefusesNamesThatLeaveTheDestinationOrNameADevice) {
  const std::vector<std::string> hostile = {
      "..\\up.txt",
      "a\\..\\..\\up.txt",
      "\\rooted.txt",
      "\\\\server\\share\\x.txt",
      "C:evil.txt",
      "C:\\windows\\x.txt",
      "c:/windows/y.txt",
      "//server/share/z.txt",
      "CON",
      "nul.txt",
      "Mail/COM1",
      "Mail/lpt9.log",
      "aux.",
      "PRN .txt",
      "Mail/CONIN$",
      "com\xC2\xB9.txt",
      "con/inside.txt",
      "tab\tname.txt",
      "..",
      "Mail/..",
  };
  const std::vector<std::string> fine = {"first.txt", "Mail/console.txt", "Mail/COM10",
                                         "nul_device.txt", "a/./b.txt"};
  std::vector<std::string> names = fine;
  names.insert(names.begin() + 2, hostile.begin(), hostile.end());
  WriteNamedArchive(Host("C:\\backup\\Hostile.cvb"), names);

  ScriptedCallback callback;
  EXPECT_EQ(
      Extract("C:\\backup\\Hostile.cvb", {"*.*"}, callback, ExtractOptions("C:\\deep\\out", true)),
      SQX_ERROR_UNSAFE_ENTRY_NAME);
  EXPECT_EQ(FilesBelow(prefix_.DriveC()),
            (std::vector<std::string>{"backup/Hostile.cvb", "deep/out/Mail/COM10",
                                      "deep/out/Mail/console.txt", "deep/out/a/b.txt",
                                      "deep/out/first.txt", "deep/out/nul_device.txt"}));
  EXPECT_EQ(callback.Of(SQX_NOTIFY_NEXT_FILE_EXTRACT).size(), fine.size());
}

// A symbolic link stored in an archive is no file of a client: restoring it as a link
// could lead later entries anywhere, restoring it as a file would give it wrong data.
TEST_F(DamagedArchiveTest, RefusesLinksAndWhatLiesBeyondThem) {
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  ASSERT_EQ(archive_write_open_filename(a, Host("C:\\links.cvb").c_str()), ARCHIVE_OK);
  struct archive_entry* link = archive_entry_new();
  archive_entry_set_pathname(link, "Mail");
  archive_entry_set_filetype(link, AE_IFLNK);
  archive_entry_set_perm(link, 0777);
  archive_entry_set_symlink(link, "/tmp");
  archive_write_header(a, link);
  archive_entry_free(link);
  struct archive_entry* file = archive_entry_new();
  archive_entry_set_pathname(file, "ok.txt");
  archive_entry_set_filetype(file, AE_IFREG);
  archive_entry_set_perm(file, 0644);
  archive_entry_set_size(file, 2);
  archive_write_header(a, file);
  archive_write_data(a, "ok", 2);
  archive_entry_free(file);
  archive_write_close(a);
  archive_write_free(a);

  ScriptedCallback callback;
  EXPECT_EQ(Extract("C:\\links.cvb", {"*.*"}, callback, ExtractOptions("C:\\out", true)),
            SQX_ERROR_UNSAFE_ENTRY_NAME);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("C:\\out\\Mail"))));
  EXPECT_EQ(FilesBelow(Host("C:\\out")), std::vector<std::string>{"ok.txt"});
}

} // namespace
} // namespace corvane::archive
