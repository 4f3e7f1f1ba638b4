// A direct restore killed at random moments: every file of the client is whole, with its
// contents from before the restore or from the archive, never cut short or mixed, and the
// next restore removes the temporary files the killed runs left in the client's folders.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_io.h"
#include "shell/crash_fixture.h"
#include "support/kill_schedule.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

class KilledRestoreTest : public RestoreTest {};

TEST_F(KilledRestoreTest, EveryClientFileIsItsOldOrItsNewContentsAndLeftoversGoWithTheNextRun) {
  const auto& [restoring, archive] = backedUp_;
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
    const KilledCorvaneRun killed =
        RunCorvaneKilledAfter(RestoreParameters(archive), Environment(prefixRoot_), delay);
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

  // Beside what the last killed run left: a leftover in a folder the restore writes to,
  // and names that only look like leftovers, a folder, and a temporary file that a living
  // writer (this test) holds. The next restore removes the leftovers and nothing else.
  const fs::path mail = client / "Profiles" / "k3x9.default" / "Mail" / "Local Folders";
  const std::string hex(32, 'c');
  const std::vector<std::string> kept = {"Dir.part-" + hex, "Held.part-" + hex,
                                         "Large1.part-" + std::string(32, 'C'),
                                         "Large2.part-" + hex.substr(1), ".part-" + hex};
  fs::create_directories(mail / kept[0]);
  Files expected = restoring;
  for (size_t i = 1; i < kept.size(); ++i) {
    std::ofstream(mail / kept[i]) << "mine";
    expected[fs::relative(mail / kept[i], client).generic_string()] = "mine";
  }
  std::ofstream(mail / ("Large0.part-" + hex)) << "left";
  const platform::Result<platform::FileInUseMark> held =
      platform::FileInUseMark::Take(mail / kept[1]);
  ASSERT_TRUE(held) << held.message();

  const CorvaneRun next = RunCorvane(RestoreParameters(archive), Environment(prefixRoot_));
  EXPECT_EQ(next.exitStatus, 0) << next.standardError;
  EXPECT_EQ(Summary(FilesBelow(client)), Summary(expected));
  EXPECT_TRUE(fs::is_directory(mail / kept[0]));
}

} // namespace
} // namespace corvane::shell
