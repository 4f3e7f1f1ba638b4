// A restore whose writes fail (a file-size limit stands in for a full disk, since CI runs
// as root and permissions cannot refuse a write there): the program reports the error,
// writes no file cut short, and restores the other entries, those after the failing one
// included.

#include <gtest/gtest.h>

#include "shell/crash_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

class FailingRestoreTest : public CrashTest {};

TEST_F(FailingRestoreTest, FilesPastTheLimitFailAndTheOthersAreRestored) {
  const Files files = WriteMail(6 << 20, 0);
  const fs::path archive = BackUp(temp_.path() / "backups");
  ASSERT_FALSE(archive.empty());

  constexpr uint64_t kLimit = 1 << 20;
  Files fitting;
  int tooLarge = 0;
  for (const auto& [name, contents] : files) {
    if (contents.size() <= kLimit) {
      fitting.emplace(name, contents);
    } else {
      ++tooLarge;
    }
  }
  ASSERT_GE(tooLarge, 2);
  // The failing files are not the last ones the archive holds.
  ASSERT_LT(files.rbegin()->second.size(), kLimit);

  const fs::path fresh = temp_.path() / "fresh";
  const CorvaneRun run = RunCorvaneWithFileSizeLimit(
      {"/r", "/f:" + archive.string(), "/p:" + (temp_.path() / "out").string()}, Environment(fresh),
      kLimit);
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_FALSE(run.standardError.empty());

  const fs::path client = ThunderbirdHostFolder(fresh);
  Files restored;
  for (auto& [name, contents] : FilesBelow(client)) {
    EXPECT_FALSE(IsTemporaryName(fs::path(name).filename().string())) << name;
    restored.emplace(name, std::move(contents));
  }
  EXPECT_EQ(Summary(restored), Summary(fitting)) << run.standardError;
}

} // namespace
} // namespace corvane::shell
