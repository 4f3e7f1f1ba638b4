// A restore whose writes fail (a file-size limit stands in for a full disk, since CI runs
// as root and permissions cannot refuse a write there): the program reports the error,
// writes no file cut short, and restores the other entries, those after the failing one
// included.

#include <gtest/gtest.h>

#include "shell/crash_fixture.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

class FailingRestoreTest : public RestoreTest {};

TEST_F(FailingRestoreTest, FilesPastTheLimitFailAndTheOthersAreRestored) {
  constexpr uint64_t kLimit = 1 << 20;
  Files fitting;
  int tooLarge = 0;
  for (const auto& [name, contents] : backedUp_.files) {
    if (contents.size() <= kLimit) {
      fitting.emplace(name, contents);
    } else {
      ++tooLarge;
    }
  }
  ASSERT_GE(tooLarge, 2);
  // The failing files are not the last ones the archive holds.
  ASSERT_LT(backedUp_.files.rbegin()->second.size(), kLimit);

  const fs::path fresh = temp_.path() / "fresh";
  const CorvaneRun run =
      RunCorvaneWithFileSizeLimit(RestoreParameters(backedUp_.archive), Environment(fresh), kLimit);
  EXPECT_NE(run.exitStatus, 0);
  // A write that does not fit is the full disk's error (the archiver's result for it
  // gives the same text for a restore as for a backup), not a failure without a cause.
  EXPECT_NE(run.standardError.find("Disk is full"), std::string::npos) << run.standardError;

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
