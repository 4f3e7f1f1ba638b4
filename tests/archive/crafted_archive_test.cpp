// Archives whose headers say one thing and whose data or other headers another. Each
// entry of such an archive is either restored as its central record describes it, or
// reported as damaged; nothing is dropped without a word and nothing grows past what the
// archive declares.

#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <map>

#include "archiver_fixture.h"
#include "platform/file_io.h"
#include "support/child_session.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

constexpr char kArchive[] = "C:\\backup\\Crafted.cvb";

// data as one raw deflate stream at level, flushed with flush (Z_SYNC_FLUSH or
// Z_FULL_FLUSH) after each of the given offsets.
std::string DeflatedWithFlushes(std::string_view data, int level, int flush,
                                const std::vector<size_t>& flushes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()) + 64 * (flushes.size() + 1), '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  size_t done = 0;
  for (size_t i = 0; i <= flushes.size(); ++i) {
    const size_t end = i < flushes.size() ? flushes[i] : data.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + done));
    z.avail_in = static_cast<uInt>(end - done);
    EXPECT_EQ(deflate(&z, i < flushes.size() ? flush : Z_FINISH),
              i < flushes.size() ? Z_OK : Z_STREAM_END);
    done = end;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

class CraftedArchiveTest : public ArchiverTest {
protected:
  void WriteArchive(const std::vector<CraftedEntry>& entries) {
    const fs::path path = Host(kArchive);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(path, CraftedZip(entries)).ok());
  }

  int ExtractAll(ScriptedCallback& callback) {
    return Extract(kArchive, {"*.*"}, callback, ExtractOptions("C:\\out", true));
  }

  // The files below the output folder with their sizes.
  std::map<std::string, uintmax_t> Restored() const {
    std::map<std::string, uintmax_t> sizes;
    const fs::path out = Host("C:\\out");
    for (const std::string& name : FilesBelow(out))
      sizes[name] = fs::file_size(out / name);
    return sizes;
  }
};

// An entry whose data inflates to 64 MiB while it declares far less: reading stops at
// what it declares, whichever reader takes the archive (a bzip2 entry sends it to
// libarchive) and whether the entry is read into memory or streamed to its file, the
// entry is damaged, and the other entries still restore. A file-size limit above the
// declared sizes shows that nothing beyond them reached the disk.
TEST_F(CraftedArchiveTest, AnEntryNeverYieldsMoreThanItDeclares) {
  const std::string zeros(64 << 20, '\0');
  const std::string deflated = Deflated(zeros);
  CraftedEntry bzip2 = PlainEntry("other.txt", "bzip2 data");
  bzip2.method = 12;
  bzip2.data = Bzip2ed("bzip2 data");

  for (const bool fallback : {false, true}) {
    for (const uint32_t declared : {1000u, 6u << 20}) {
      SCOPED_TRACE(std::string(fallback ? "libarchive, " : "own reader, ") +
                   std::to_string(declared));
      fs::remove_all(Host("C:\\out"));
      CraftedEntry bomb;
      bomb.name = "bomb.txt";
      bomb.method = 8;
      bomb.data = deflated;
      bomb.crc = Crc32(zeros);
      bomb.size = declared;
      // libarchive would take the sizes of a data descriptor over the central record's.
      bomb.descriptorSize = static_cast<uint32_t>(zeros.size());
      std::vector<CraftedEntry> entries = {PlainEntry("a.txt", "first"), bomb,
                                           PlainEntry("z.txt", "last", true)};
      if (fallback) entries.push_back(bzip2);
      WriteArchive(entries);

      testing::ChildSession child(testing::ChildSession::Terminal::kNone, [&] {
        const rlimit size{8 << 20, 8 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("no limit");
        std::signal(SIGXFSZ, SIG_IGN);
        ScriptedCallback callback;
        const int extracted = ExtractAll(callback);
        std::string failed;
        for (const Notice& notice : callback.Of(SQX_NOTIFY_ENTRY_FAILED))
          failed += " " + notice.fileName;
        // A test of the archive reads no further than the declared size either.
        const int tested =
            (*archiver_)->TestFiles(kArchive, List({"bomb.txt"}), nullptr, nullptr, nullptr);
        return std::to_string(extracted) + " " + std::to_string(tested) + failed;
      });
      EXPECT_EQ(child.Result(), std::to_string(SQX_ERROR_ARCHIVE_DAMAGED) + " " +
                                    std::to_string(SQX_ERROR_ARCHIVE_DAMAGED) + " bomb.txt");
      std::map<std::string, uintmax_t> expected = {{"a.txt", 5}, {"z.txt", 4}};
      if (fallback) expected["other.txt"] = 10;
      EXPECT_EQ(Restored(), expected);
    }
  }
}

// An entry whose local header disagrees with its central record (another name, or a
// header that several records share) is listed by its central name, as every reader of
// the central directory lists it, and reported as damaged by name; the other entries
// restore. Listing and extraction see the same names, so nothing goes missing unseen.
TEST_F(CraftedArchiveTest, AnEntryWhoseLocalHeaderDisagreesIsDamagedAndNamed) {
  struct Case {
    const char* label;
    std::vector<CraftedEntry> entries;
    std::vector<std::string> listed;
    std::vector<std::string> failed;
    std::map<std::string, uintmax_t> restored;
  };
  CraftedEntry renamed = PlainEntry("central.txt", "renamed");
  renamed.localName = "local.txt";
  CraftedEntry shared1 = PlainEntry("second.txt", "");
  shared1.sharesHeaderOf = 1;
  CraftedEntry shared2 = PlainEntry("third.txt", "");
  shared2.sharesHeaderOf = 1;
  CraftedEntry sharedSame = PlainEntry("first.txt", "");
  sharedSame.sharesHeaderOf = 1;
  const Case cases[] = {
      {"another name",
       {PlainEntry("a.txt", "a"), renamed, PlainEntry("z.txt", "zz", true)},
       {"a.txt", "central.txt", "z.txt"},
       {"central.txt"},
       {{"a.txt", 1}, {"z.txt", 2}}},
      {"one header for three records",
       {PlainEntry("a.txt", "a"), PlainEntry("first.txt", "one", true), shared1, shared2},
       {"a.txt", "first.txt", "second.txt", "third.txt"},
       {"first.txt", "second.txt", "third.txt"},
       {{"a.txt", 1}}},
      {"one header for two records of one name",
       {PlainEntry("a.txt", "a"), PlainEntry("first.txt", "one"), sharedSame},
       {"a.txt", "first.txt", "first.txt"},
       {"first.txt", "first.txt"},
       {{"a.txt", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Host("C:\\out"));
    WriteArchive(c.entries);
    int code = -1;
    EXPECT_EQ(ListNames(kArchive, code), c.listed);
    EXPECT_EQ(code, SQX_OK);
    ScriptedCallback callback;
    EXPECT_EQ(ExtractAll(callback), SQX_ERROR_ARCHIVE_DAMAGED);
    std::vector<std::string> failed;
    for (const Notice& notice : callback.Of(SQX_NOTIFY_ENTRY_FAILED)) {
      failed.push_back(notice.fileName);
      EXPECT_EQ(notice.value, SQX_ERROR_ARCHIVE_DAMAGED);
    }
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(Restored(), c.restored);
  }
}

// Entries whose names differ only in letter case are two files where the host keeps
// them apart, whichever reader takes the archive. An existing file of such a name is
// replaced by the first of them, as on Windows; an entry that would land on the file
// another entry took fails by name instead of silently overwriting it.
TEST_F(CraftedArchiveTest, NamesThatDifferOnlyInCaseAreTwoFiles) {
  struct Case {
    const char* label;
    std::vector<std::string> existing;
    std::vector<std::string> order;
    int code;
    std::vector<std::string> failed;
    std::map<std::string, std::string> restored;
  };
  const Case cases[] = {
      {"empty folder",
       {},
       {"notes", "NOTES"},
       SQX_OK,
       {},
       {{"Mail/NOTES", "NOTES"}, {"Mail/notes", "notes"}}},
      {"a third spelling there",
       {"Notes"},
       {"notes", "NOTES"},
       SQX_OK,
       {},
       {{"Mail/NOTES", "NOTES"}, {"Mail/Notes", "notes"}}},
      {"both spellings there",
       {"notes", "NOTES"},
       {"NOTES", "notes"},
       SQX_OK,
       {},
       {{"Mail/NOTES", "NOTES"}, {"Mail/notes", "notes"}}},
      {"the second one's spelling there",
       {"notes"},
       {"NOTES", "notes"},
       SQX_ERROR_IO,
       {"Mail\\notes"},
       {{"Mail/notes", "NOTES"}}},
  };
  for (const bool fallback : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fallback ? "libarchive, " : "own reader, ") + c.label);
      fs::remove_all(Host("C:\\out"));
      for (const std::string& name : c.existing)
        WriteFile("C:\\out\\Mail\\" + name, "old");
      std::vector<CraftedEntry> entries;
      for (const std::string& name : c.order)
        entries.push_back(PlainEntry("Mail/" + name, name, true));
      if (fallback) {
        CraftedEntry bzip2 = PlainEntry("other.txt", "bzip2 data");
        bzip2.method = 12;
        bzip2.data = Bzip2ed("bzip2 data");
        entries.push_back(bzip2);
      }
      WriteArchive(entries);
      ScriptedCallback callback;
      EXPECT_EQ(ExtractAll(callback), c.code);
      std::vector<std::string> failed;
      for (const Notice& notice : callback.Of(SQX_NOTIFY_ENTRY_FAILED))
        failed.push_back(notice.fileName);
      EXPECT_EQ(failed, c.failed);
      std::map<std::string, std::string> restored;
      for (const auto& [name, size] : Restored()) {
        if (name != "other.txt") restored[name] = *platform::ReadFileBytes(Host("C:\\out") / name);
      }
      EXPECT_EQ(restored, c.restored);
    }
  }
}

} // namespace
} // namespace corvane::archive

namespace corvane::archive {
namespace {

// A large entry is inflated on several threads where its deflate stream can be cut into
// pieces that stand alone. Whatever the stream looks like (one piece, joins whose later
// pieces refer back past them, the joining bytes inside stored data, pieces of uneven
// size), the entry restores byte for byte; and damage in one piece, or a checksum the
// data misses, fails the entry by name and leaves nothing of it behind.
TEST_F(CraftedArchiveTest, ALargeEntryRestoresExactlyHoweverItsStreamIsCut) {
  constexpr size_t kMiB = 1 << 20;
  const std::string text = MailText(9 * kMiB + 12'345, 31);
  std::vector<size_t> everyMiB;
  for (size_t at = kMiB; at < text.size(); at += kMiB)
    everyMiB.push_back(at);
  std::vector<size_t> everyQuarter;
  for (size_t at = kMiB / 4; at < text.size(); at += kMiB / 4)
    everyQuarter.push_back(at);
  // Stored data that holds the bytes that join pieces again and again.
  std::string joins;
  while (joins.size() < 6 * kMiB)
    joins += MailText(997, static_cast<unsigned>(joins.size())) + std::string("\0\0\xff\xff", 4);

  struct Case {
    const char* label;
    std::string contents;
    std::string data;
  };
  const std::string independent = DeflatedWithFlushes(text, 6, Z_FULL_FLUSH, everyMiB);
  const Case cases[] = {
      {"one stream", text, DeflatedWithFlushes(text, 6, Z_NO_FLUSH, {})},
      {"independent pieces", text, independent},
      {"pieces that refer back", text, DeflatedWithFlushes(text, 6, Z_SYNC_FLUSH, everyQuarter)},
      {"uneven pieces", text,
       DeflatedWithFlushes(text, 1, Z_FULL_FLUSH, {1000, 300'000, 4'000'000, 8'500'000})},
      {"joining bytes in stored data", joins, DeflatedWithFlushes(joins, 0, Z_NO_FLUSH, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Host("C:\\out"));
    CraftedEntry big = PlainEntry("big.txt", c.contents, true);
    big.data = c.data;
    WriteArchive({big, PlainEntry("z.txt", "last", true)});
    ScriptedCallback callback;
    ASSERT_EQ(ExtractAll(callback), SQX_OK);
    const auto restored = platform::ReadFileBytes(Host("C:\\out\\big.txt"));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(*restored == c.contents);
    EXPECT_EQ(Restored().count("z.txt"), 1u);
  }

  CraftedEntry damaged = PlainEntry("big.txt", text, true);
  damaged.data = independent;
  damaged.data[damaged.data.size() * 3 / 5] ^= 0x55;
  CraftedEntry wrongCrc = PlainEntry("big.txt", text, true);
  wrongCrc.data = independent;
  wrongCrc.crc ^= 1;
  for (const CraftedEntry& big : {damaged, wrongCrc}) {
    SCOPED_TRACE(big.crc == wrongCrc.crc ? "wrong CRC" : "damaged piece");
    fs::remove_all(Host("C:\\out"));
    WriteArchive({big, PlainEntry("z.txt", "last", true)});
    ScriptedCallback callback;
    const int code = ExtractAll(callback);
    EXPECT_TRUE(code == SQX_ERROR_CRC_MISMATCH || code == SQX_ERROR_ARCHIVE_DAMAGED) << code;
    const std::vector<Notice> failed = callback.Of(SQX_NOTIFY_ENTRY_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].fileName, "big.txt");
    EXPECT_EQ(failed[0].value, code);
    EXPECT_EQ(Restored(), (std::map<std::string, uintmax_t>{{"z.txt", 4}}));
  }
}

} // namespace
} // namespace corvane::archive
