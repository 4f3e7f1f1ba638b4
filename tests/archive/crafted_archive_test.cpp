// Archives whose headers say one thing and whose data or other headers another. Each
// entry of such an archive is either restored as its central record describes it, or
// reported as damaged; nothing is dropped without a word and nothing grows past what the
// archive declares.

#include <sys/resource.h>

#include <csignal>
#include <map>

#include "archiver_fixture.h"
#include "platform/file_io.h"
#include "support/child_session.h"

namespace corvane::archive {
namespace {

namespace fs = std::filesystem;

constexpr char kArchive[] = "C:\\backup\\Crafted.cvb";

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
