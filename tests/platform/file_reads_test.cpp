// The reads the archive writer's workers make of many files: one stat for kind, size and
// time, exact range reads, and positioned reads of a file kept open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

class FileReadsTest : public ::testing::Test {
protected:
  FileReadsTest() {
    text_ = "0123456789abcdefghij";
    std::ofstream(Path("file"), std::ios::binary) << text_;
    fs::create_directory(Path("folder"));
    fs::create_symlink(Path("file"), Path("link"));
    fs::create_symlink(Path("gone"), Path("dangling"));
    fs::create_symlink(Path("folder"), Path("folder-link"));
    EXPECT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  }

  std::string Path(const std::string& name) const { return (temp_.path() / name).string(); }

  testing::TempFolder temp_;
  std::string text_;
};

TEST_F(FileReadsTest, StatTellsKindAndSizeOfWhatAPathLeadsTo) {
  using Kind = HostFileStatus::Kind;
  struct Case {
    const char* name;
    Kind kind;
    uint64_t size;
  };
  // Links are followed; one that leads nowhere is as missing as a name that is not there.
  const Case cases[] = {
      {"file", Kind::Regular, 20},  {"link", Kind::Regular, 20},
      {"folder", Kind::Folder, 0},  {"folder-link", Kind::Folder, 0},
      {"fifo", Kind::Other, 0},     {"dangling", Kind::Missing, 0},
      {"absent", Kind::Missing, 0}, {"file/below", Kind::Missing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostFileStatus status = StatHostFile(Path(c.name));
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.size, c.size);
  }
}

TEST_F(FileReadsTest, StatGivesTheModificationTimeToTheNanosecond) {
  // A time before 1970 as well: its seconds must not be off by one.
  for (const timespec when : {timespec{1'600'000'000, 123'456'789}, timespec{-1'000, 500}}) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("file").c_str(), times, 0), 0);
    const auto modified = StatHostFile(Path("file")).modified;
    const auto expected = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(when.tv_sec) + std::chrono::nanoseconds(when.tv_nsec)));
    EXPECT_EQ(modified, expected) << when.tv_sec;
    EXPECT_EQ(std::chrono::system_clock::to_time_t(modified),
              std::chrono::system_clock::to_time_t(
                  std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                      std::chrono::file_clock::to_sys(fs::last_write_time(Path("file"))))));
  }
}

TEST_F(FileReadsTest, RangeReadsGiveExactlyTheBytesAskedForOrFail) {
  struct Case {
    const char* what;
    std::string name;
    uint64_t offset;
    size_t size;
    bool ok;
  };
  const Case cases[] = {
      {"the whole file", "file", 0, 20, true},
      {"a file that is longer than asked", "file", 0, 7, true},
      {"a range inside", "file", 13, 5, true},
      {"a range that ends with the file", "file", 15, 5, true},
      {"through a link", "link", 2, 3, true},
      {"nothing at the end", "file", 20, 0, true},
      {"one byte more than the file holds", "file", 0, 21, false},
      {"a range past the end", "file", 18, 4, false},
      {"a missing file", "absent", 0, 1, false},
      {"a folder", "folder", 0, 1, false},
      // A pipe with no writer must neither block nor pass for a file.
      {"a pipe", "fifo", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> out(c.size + 1, '#');
    EXPECT_EQ(ReadFileRange(Path(c.name), c.offset, out.data(), c.size), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end() - 1), text_.substr(c.offset, c.size));
    }
    // Never a byte past the range asked for.
    EXPECT_EQ(out.back(), '#');
  }
}

TEST_F(FileReadsTest, AnOpenFileReadsAnyRangeInAnyOrderAndFailsPastItsEnd) {
  EXPECT_FALSE(ReadOnlyFile::Open(Path("absent")));
  std::optional<ReadOnlyFile> file = ReadOnlyFile::Open(Path("file"));
  ASSERT_TRUE(file);
  unsigned char out[8] = {};
  ASSERT_TRUE(file->ReadAt(12, out, 8));
  EXPECT_EQ(std::string(out, out + 8), text_.substr(12, 8));
  ASSERT_TRUE(file->ReadAt(0, out, 4));
  EXPECT_EQ(std::string(out, out + 4), "0123");
  EXPECT_FALSE(file->ReadAt(16, out, 5));
  EXPECT_FALSE(file->ReadAt(1'000, out, 1));
  // Moved, it still reads, and the file it came from reads no more.
  ReadOnlyFile moved = std::move(*file);
  EXPECT_TRUE(moved.ReadAt(4, out, 2));
  EXPECT_FALSE(file->ReadAt(4, out, 2));
}

} // namespace
} // namespace corvane::platform
