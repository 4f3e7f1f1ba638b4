// Archives of other writers, as the library meets them: names in the code page of the
// writer's system, methods and encryptions no reader here decodes, a directory record
// that cannot be read, and the old PKWARE encryption with its one-byte password check.
// Whatever the archive holds, every entry is restored or named with its reason.

#include <map>

#include "archiver_fixture.h"
#include "platform/code_page.h"
#include "platform/file_io.h"
#include "platform/registry.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

constexpr char kArchive[] = "C:\\backup\\Foreign.zip";

struct Failure {
  std::string name;
  int code = 0;
  std::string detail;
  bool operator==(const Failure&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
  return out << failure.name << " " << failure.code << " (" << failure.detail << ")";
}

class ForeignArchiveTest : public ArchiverTest {
protected:
  void WriteArchive(const std::vector<CraftedEntry>& entries) {
    const fs::path path = Host(kArchive);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(path, CraftedZip(entries)).ok());
  }

  void SetOemCodePage(const std::string& codePage) {
    platform::Registry registry(platform::Prefix(prefix_.Root()));
    ASSERT_TRUE(registry
                    .Key(platform::RootKey::kLocalMachine,
                         "System\\CurrentControlSet\\Control\\Nls\\CodePage")
                    .SetString("OEMCP", codePage)
                    .ok());
  }

  // Extracts every entry into a fresh C:\out; the failures named, in order.
  int ExtractAll(std::vector<Failure>& failures, const std::string& password = {}) {
    fs::remove_all(Host("C:\\out"));
    ScriptedCallback callback;
    callback.answer = ProgramAnswers({}, password);
    const int code = Extract(kArchive, {"*.*"}, callback, ExtractOptions("C:\\out", true));
    for (const Notice& notice : callback.Of(SQX_NOTIFY_ENTRY_FAILED))
      failures.push_back({notice.fileName, notice.value, notice.outputPath});
    return code;
  }

  std::map<std::string, std::string> Restored() const {
    std::map<std::string, std::string> files;
    const fs::path out = Host("C:\\out");
    for (const std::string& name : FilesBelow(out))
      files[name] = *platform::ReadFileBytes(out / name);
    return files;
  }
};

CraftedEntry Bzip2Entry(std::string name, std::string_view contents) {
  CraftedEntry entry = PlainEntry(std::move(name), contents);
  entry.method = 12;
  entry.data = Bzip2ed(contents);
  return entry;
}

// A name stored in the bytes of a code page, without the UTF-8 mark.
CraftedEntry CodePageEntry(std::string_view utf8Name, unsigned codePage, std::string contents) {
  // The names' bytes in their code pages, checked by decoding them again.
  static const std::map<std::pair<std::string, unsigned>, std::string> kEncoded = {
      {{"Grüße.txt", 437},
       "Gr\x81\xE1"
       "e.txt"},
      {{"Grüße.txt", 850},
       "Gr\x81\xE1"
       "e.txt"},
      {{"Łódź.txt", 852},
       "\x9D\xA2"
       "d\xAB.txt"},
      {{"Почта.txt", 866}, "\x8F\xAE\xE7\xE2\xA0.txt"},
      {{"表だよ/一覧表.txt", 932}, "\x95\x5C\x82\xBE\x82\xE6/\x88\xEA\x97\x97\x95\x5C.txt"},
  };
  const std::string raw = kEncoded.at({std::string(utf8Name), codePage});
  EXPECT_EQ(platform::DecodeCodePage(raw, codePage), std::string(utf8Name));
  CraftedEntry entry = PlainEntry(raw, contents, true);
  entry.utf8 = false;
  return entry;
}

// Names without the UTF-8 mark are decoded from code page 437, or from the OEM code page
// the environment states, or taken from the writer's Unicode name when that belongs to
// the very name; never written as raw bytes. A trail byte 0x5C of code page 932 stays
// inside its character instead of splitting the name into folders. Both readers agree:
// a bzip2 entry sends the archive to libarchive.
TEST_F(ForeignArchiveTest, NamesInACodePageAreDecodedAsTheWriterMeantThem) {
  CraftedEntry unicode = PlainEntry("Gr\x81\xE1"
                                    "e.txt",
                                    "unicode");
  unicode.utf8 = false;
  unicode.extra = ExtraField(0x7075, std::string("\x01", 1) + std::string(4, '\0') + "Größe.txt");
  {
    const uint32_t crc = Crc32(unicode.name);
    for (int i = 0; i < 4; ++i)
      unicode.extra[5 + i] = static_cast<char>(crc >> (8 * i));
  }
  // A Unicode name made for another name (the entry was renamed later) does not count.
  CraftedEntry stale = unicode;
  stale.name = "N\x84"
               "he.txt";
  stale.data = "stale";
  stale.crc = Crc32("stale");
  stale.size = 5;

  struct Case {
    const char* label;
    std::string oemCodePage; // empty: the environment states none
    std::vector<CraftedEntry> entries;
    std::map<std::string, std::string> restored;
  };
  const Case cases[] = {
      {"437 unless stated", "", {CodePageEntry("Grüße.txt", 437, "a")}, {{"Grüße.txt", "a"}}},
      {"850", "850", {CodePageEntry("Grüße.txt", 850, "b")}, {{"Grüße.txt", "b"}}},
      {"852", "852", {CodePageEntry("Łódź.txt", 852, "c")}, {{"Łódź.txt", "c"}}},
      {"866", "866", {CodePageEntry("Почта.txt", 866, "d")}, {{"Почта.txt", "d"}}},
      {"932", "932", {CodePageEntry("表だよ/一覧表.txt", 932, "e")}, {{"表だよ/一覧表.txt", "e"}}},
      {"a code page not known here",
       "99999",
       {CodePageEntry("Grüße.txt", 437, "f")},
       {{"Grüße.txt", "f"}}},
      {"Unicode name", "", {unicode, stale}, {{"Größe.txt", "unicode"}, {"Nähe.txt", "stale"}}},
  };
  for (const bool fallback : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fallback ? "libarchive, " : "own reader, ") + c.label);
      SetOemCodePage(c.oemCodePage);
      std::vector<CraftedEntry> entries = c.entries;
      std::map<std::string, std::string> restored = c.restored;
      if (fallback) {
        entries.push_back(Bzip2Entry("other.txt", "bzip2 data"));
        restored["other.txt"] = "bzip2 data";
      }
      WriteArchive(entries);
      int code = -1;
      std::vector<std::string> expectedNames;
      for (const auto& [name, data] : restored) {
        std::string listed = name;
        std::replace(listed.begin(), listed.end(), '/', '\\');
        expectedNames.push_back(listed);
      }
      std::vector<std::string> listed = ListNames(kArchive, code);
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(code, SQX_OK);
      EXPECT_EQ(listed, expectedNames);
      std::vector<Failure> failures;
      EXPECT_EQ(ExtractAll(failures), SQX_OK);
      EXPECT_EQ(failures, std::vector<Failure>{});
      EXPECT_EQ(Restored(), restored);
    }
  }
}

// Entries whose method or encryption no reader here decodes are named with it, and not
// reported as damage of the archive; the other entries restore, whichever reader takes
// the archive.
TEST_F(ForeignArchiveTest, AnEntryOfAnUnsupportedMethodIsNamedAndTheOthersRestore) {
  CraftedEntry strong = PlainEntry("strong.bin", "strongly encrypted", true);
  strong.flags = 1 | 64;
  // WinZip AES over bzip2: the AES field names the method inside.
  CraftedEntry aesBzip2 = Bzip2Entry("aes-bzip2.txt", "inside");
  aesBzip2.flags = 1;
  aesBzip2.method = 99;
  aesBzip2.extra = ExtraField(0x9901, std::string("\x02\x00"
                                                  "AE\x03\x0c\x00",
                                                  7));
  CraftedEntry deflate64 = PlainEntry("deflate64.bin", "sixty-four");
  deflate64.method = 9;
  CraftedEntry zipCryptoLzma = ZipCryptoEntry("lzma.txt", "lzma", "pw", false, 3);
  zipCryptoLzma.method = 14;

  const std::vector<Failure> named = {
      {"strong.bin", SQX_ERROR_UNSUPPORTED_ARCHIVE, "strong encryption"},
      {"aes-bzip2.txt", SQX_ERROR_UNSUPPORTED_ARCHIVE, "bzip2, AES encryption"},
      {"deflate64.bin", SQX_ERROR_UNSUPPORTED_ARCHIVE, "Deflate64"},
      {"lzma.txt", SQX_ERROR_UNSUPPORTED_ARCHIVE, "LZMA, ZipCrypto encryption"},
  };
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "libarchive" : "own reader");
    std::vector<CraftedEntry> entries = {
        PlainEntry("a.txt", "first"),     strong, aesBzip2, deflate64, zipCryptoLzma,
        PlainEntry("z.txt", "last", true)};
    std::map<std::string, std::string> restored = {{"a.txt", "first"}, {"z.txt", "last"}};
    if (fallback) {
      entries.push_back(Bzip2Entry("other.txt", "bzip2 data"));
      restored["other.txt"] = "bzip2 data";
    }
    WriteArchive(entries);
    int code = -1;
    EXPECT_EQ(ListNames(kArchive, code).size(), entries.size());
    EXPECT_EQ(code, SQX_OK);
    std::vector<Failure> failures;
    EXPECT_EQ(ExtractAll(failures, "pw"), SQX_ERROR_UNSUPPORTED_ARCHIVE);
    EXPECT_EQ(failures, named);
    EXPECT_EQ(Restored(), restored);
  }
}

// A directory record that cannot be read is named, by its name where its bytes still
// hold one and by its place in the directory otherwise; the sound entries after it are
// still listed and restored, and both the listing and the extraction fail.
TEST_F(ForeignArchiveTest, ADamagedDirectoryRecordIsNamedAndTheEntriesAfterItRestore) {
  struct Case {
    const char* label;
    size_t at;         // offset in the record
    std::string bytes; // written there
    Failure failure;
  };
  const Case cases[] = {
      // The lengths still lead to the next record, so the name between is its own.
      {"its signature", 0, "XX", {"broken.txt", SQX_ERROR_ARCHIVE_DAMAGED, ""}},
      {"its fixed fields", 0, std::string(30, 'X'), {"", SQX_ERROR_ARCHIVE_DAMAGED, "2"}},
      // The extra fields' length runs past the directory's end; the name is still there.
      {"its extra fields' length", 30, "\xff\xff", {"broken.txt", SQX_ERROR_ARCHIVE_DAMAGED, ""}},
      // Four bytes of extra fields, which the next record's signature fills with a field
      // that claims far more.
      {"its extra field",
       30,
       std::string("\x04\x00", 2),
       {"broken.txt", SQX_ERROR_ARCHIVE_DAMAGED, ""}},
  };
  // libarchive, which a bzip2 entry calls in, reads the directory with the damaged record
  // left out.
  for (const bool fallback : {false, true}) {
    std::vector<CraftedEntry> entries = {
        PlainEntry("a.txt", "first"), PlainEntry("broken.txt", "second", true),
        PlainEntry("c.txt", "third", true), PlainEntry("d.txt", "fourth")};
    std::vector<std::string> listed = {"a.txt", "c.txt", "d.txt"};
    std::map<std::string, std::string> restored = {
        {"a.txt", "first"}, {"c.txt", "third"}, {"d.txt", "fourth"}};
    if (fallback) {
      entries.push_back(Bzip2Entry("other.txt", "bzip2 data"));
      listed.push_back("other.txt");
      restored["other.txt"] = "bzip2 data";
    }
    const std::string archive = CraftedZip(entries);
    const std::string signature("PK\x01\x02", 4);
    size_t broken = archive.find(signature);
    while (broken != std::string::npos && archive.compare(broken + 46, 10, "broken.txt") != 0)
      broken = archive.find(signature, broken + 4);
    ASSERT_NE(broken, std::string::npos);

    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fallback ? "libarchive, " : "own reader, ") + c.label);
      std::string damaged = archive;
      damaged.replace(broken + c.at, c.bytes.size(), c.bytes);
      const fs::path path = Host(kArchive);
      ASSERT_TRUE(platform::WriteFileAtomic(path, damaged).ok());
      int code = -1;
      ScriptedCallback listing;
      EXPECT_EQ(ListNames(kArchive, code, &listing), listed);
      EXPECT_EQ(code, SQX_ERROR_ARCHIVE_DAMAGED);
      ASSERT_EQ(listing.Of(SQX_NOTIFY_ENTRY_FAILED).size(), 1u);
      std::vector<Failure> failures;
      EXPECT_EQ(ExtractAll(failures), SQX_ERROR_ARCHIVE_DAMAGED);
      EXPECT_EQ(failures, std::vector<Failure>{c.failure});
      EXPECT_EQ(Restored(), restored);
    }
  }
}

// ZipCrypto checks a password with one byte, so one wrong password in 256 passes for an
// entry, which then decrypts to noise. When no entry decrypts with the password given,
// that is a wrong password, not a damaged archive; when one does, the password is right
// and an entry that fails is damaged.
TEST_F(ForeignArchiveTest, AWrongZipCryptoPasswordThatPassesTheCheckIsAWrongPassword) {
  const std::string text = MailText(5000, 4);
  const std::vector<CraftedEntry> entries = {ZipCryptoEntry("Mail/Inbox", text, "right", true, 1),
                                             ZipCryptoEntry("prefs.js", "p=1", "right", false, 2)};
  std::string wrong;
  for (int i = 0; wrong.empty(); ++i) {
    const std::string candidate = "wrong" + std::to_string(i);
    if (PassesZipCryptoCheck(entries[0], candidate) && PassesZipCryptoCheck(entries[1], candidate))
      wrong = candidate;
  }
  WriteArchive(entries);
  std::vector<Failure> failures;
  EXPECT_EQ(ExtractAll(failures, wrong), SQX_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(failures, (std::vector<Failure>{{"Mail\\Inbox", SQX_ERROR_WRONG_PASSWORD, ""},
                                            {"prefs.js", SQX_ERROR_WRONG_PASSWORD, ""}}));
  EXPECT_TRUE(Restored().empty());

  failures.clear();
  EXPECT_EQ(ExtractAll(failures, "right"), SQX_OK);
  EXPECT_EQ(Restored(),
            (std::map<std::string, std::string>{{"Mail/Inbox", text}, {"prefs.js", "p=1"}}));

  // The right password, and one entry's data damaged: that entry alone fails its check.
  std::vector<CraftedEntry> damaged = entries;
  damaged[1].data.back() = static_cast<char>(damaged[1].data.back() ^ 1);
  WriteArchive(damaged);
  failures.clear();
  EXPECT_EQ(ExtractAll(failures, "right"), SQX_ERROR_CRC_MISMATCH);
  EXPECT_EQ(failures, (std::vector<Failure>{{"prefs.js", SQX_ERROR_CRC_MISMATCH, ""}}));
  EXPECT_EQ(Restored(), (std::map<std::string, std::string>{{"Mail/Inbox", text}}));
}

} // namespace
} // namespace corvane::archive
