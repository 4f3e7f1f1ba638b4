// A backup killed at random moments: the archive already at its path stays whole and
// restores as it did, no partly written archive ever appears under the archive's name,
// and the next backup into the folder removes what the killed runs left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/file_io.h"
#include "shell/crash_fixture.h"
#include "support/kill_schedule.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class KilledBackupTest : public CrashTest {};

TEST_F(KilledBackupTest, EarlierArchiveSurvivesEveryKillAndLeftoversGoWithTheNextBackup) {
  const Files files = WriteMail(6 << 20, 0);
  const fs::path folder = temp_.path() / "backups";
  std::chrono::microseconds took{};
  const fs::path archive = BackUp(folder, &took);
  ASSERT_FALSE(archive.empty());
  const std::string earlier = Bytes(archive);
  ASSERT_EQ(Summary(RestoredFiles(archive)), Summary(files));

  testing::KillSchedule schedule;
  const int runs = testing::KillSchedule::RunCount(4);
  int landed = 0;
  for (int run = 0; run < runs; ++run) {
    const auto delay = schedule.NextDelay(took);
    SCOPED_TRACE("run " + std::to_string(run) + " of seed " + std::to_string(schedule.seed()) +
                 ", killed after " + std::to_string(delay.count()) + " us");
    const KilledCorvaneRun killed = RunCorvaneKilledAfter(
        {"/b", "/c:thunderbird", "/p:" + folder.string()}, Environment(prefixRoot_), delay);
    if (killed.killed) ++landed;

    for (const std::string& name : NamesIn(folder)) {
      EXPECT_TRUE(name == archive.filename().string() || IsTemporaryName(name)) << name;
    }
    // The archive is the earlier one, byte for byte, or a whole new one.
    const std::string now = Bytes(archive);
    if (now != earlier) {
      EXPECT_EQ(Summary(RestoredFiles(archive)), Summary(files));
    }
  }
  // Most kills must land while the program runs, or the test shows nothing.
  EXPECT_GE(landed, runs / 2) << "a backup takes " << took.count() << " us";

  // Beside the leftovers: names that only look like them, a folder, and a temporary
  // file that a living writer (this test) holds. The next backup removes none of them.
  const std::string hex(32, 'a');
  const std::vector<std::string> kept = {"Dir.cvb.part-" + hex, "Held.cvb.part-" + hex,
                                         "Mail.cvb.part-" + std::string(32, 'A'),
                                         "Notes.txt.part-" + hex.substr(1)};
  fs::create_directory(folder / kept[0]);
  for (size_t i = 1; i < kept.size(); ++i)
    std::ofstream(folder / kept[i]) << "mine";
  platform::Result<platform::FileInUseMark> held = platform::FileInUseMark::Take(folder / kept[1]);
  ASSERT_TRUE(held) << held.message();

  const fs::path again = BackUp(folder);
  std::vector<std::string> expected = kept;
  expected.push_back(archive.filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(folder), expected);
  EXPECT_EQ(Summary(RestoredFiles(again)), Summary(files));
}

} // namespace
} // namespace corvane::shell
