// A direct restore killed at random moments: every file of the client is whole, with its
// contents from before the restore or from the archive, never cut short or mixed.

#include <gtest/gtest.h>

#include "shell/crash_fixture.h"
#include "support/kill_schedule.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

class KilledRestoreTest : public CrashTest {};

TEST_F(KilledRestoreTest, EveryClientFileIsItsOldOrItsNewContents) {
  const Files restoring = WriteMail(6 << 20, 1);
  const fs::path archive = BackUp(temp_.path() / "backups");
  ASSERT_FALSE(archive.empty());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Summary(RestoredFiles(archive)), Summary(restoring));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  const fs::path client = ThunderbirdHostFolder(prefixRoot_);
  testing::KillSchedule schedule;
  const int runs = testing::KillSchedule::RunCount(4);
  int landed = 0;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(client);
    const Files earlier = WriteMail(6 << 20, 0);
    const auto delay = schedule.NextDelay(took);
    SCOPED_TRACE("run " + std::to_string(run) + " of seed " + std::to_string(schedule.seed()) +
                 ", killed after " + std::to_string(delay.count()) + " us");
    const KilledCorvaneRun killed = RunCorvaneKilledAfter(
        {"/r", "/f:" + archive.string(), "/p:" + (temp_.path() / "out").string()},
        Environment(prefixRoot_), delay);
    if (killed.killed) ++landed;

    for (const auto& [name, contents] : FilesBelow(client)) {
      if (IsTemporaryName(fs::path(name).filename().string())) continue;
      const auto before = earlier.find(name);
      const auto after = restoring.find(name);
      const bool whole = (before != earlier.end() && contents == before->second) ||
                         (after != restoring.end() && contents == after->second);
      EXPECT_TRUE(whole) << name << " holds " << contents.size() << " bytes";
    }
    // Nothing went into the folder: no client ran, so the restore was a direct one.
    EXPECT_TRUE(FilesBelow(temp_.path() / "out").empty());
  }
  EXPECT_GE(landed, runs / 2) << "a restore takes " << took.count() << " us";
}

} // namespace
} // namespace corvane::shell
