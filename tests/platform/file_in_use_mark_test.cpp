#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// A cleaner opens the file on a descriptor of its own, as one in another process does,
// so these checks see what another process would.
TEST(FileInUseMarkTest, MarkOnTheWritersStreamHoldsUntilTheStreamCloses) {
  testing::TempFolder folder;
  const fs::path written = folder.path() / "message.eml.part";
  std::FILE* stream = std::fopen(written.c_str(), "wbx");
  ASSERT_NE(stream, nullptr);
  Result<FileInUseMark> mark = FileInUseMark::TakeOnStream(stream, written);
  ASSERT_TRUE(mark) << mark.message();
  ASSERT_GE(std::fputs("body", stream), 0);
  ASSERT_TRUE(SyncStreamToDisk(stream));
  ASSERT_TRUE(SetStreamModifiedTime(stream, 1000000000));
  EXPECT_FALSE(RemoveUnusedFile(written));

  // Renamed while the stream is open, the file keeps its mark under its new name; the
  // mark going away by itself does not drop it, closing the stream does.
  const fs::path final = folder.path() / "message.eml";
  fs::rename(written, final);
  EXPECT_FALSE(RemoveUnusedFile(final));
  mark = MakeError("dropped");
  EXPECT_FALSE(RemoveUnusedFile(final));
  std::fclose(stream);
  EXPECT_EQ(fs::last_write_time(final).time_since_epoch(),
            fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1000000000))
                .time_since_epoch());
  EXPECT_TRUE(RemoveUnusedFile(final));
}

TEST(FileInUseMarkTest, MarkOnAStreamFailsWhenACleanerRemovedTheFileFirst) {
  testing::TempFolder folder;
  const fs::path written = folder.path() / "message.eml.part";
  std::FILE* stream = std::fopen(written.c_str(), "wbx");
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(RemoveUnusedFile(written));
  EXPECT_FALSE(FileInUseMark::TakeOnStream(stream, written));
  std::fclose(stream);
}

} // namespace
} // namespace corvane::platform
