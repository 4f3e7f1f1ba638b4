// A process killed while it writes the registry: the hive it was writing always loads
// afterwards and holds either the values of the last write that ended or those of the
// write under way, each batch whole, and the next write removes the temporary files the
// killed writers left beside the hives.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include "platform/file_io.h"
#include "platform/registry.h"
#include "support/hive_builder.h"
#include "support/kill_schedule.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

constexpr std::string_view kKeyPath = "Software\\Crash";

// A value large enough that writing the hive takes a while, different in every round.
std::string Ballast(uint32_t round) {
  std::string bytes(256 << 10, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 31 + round * 7) & 0xFF);
  return bytes;
}

class KilledRegistryWriteTest : public ::testing::Test {
protected:
  KilledRegistryWriteTest() { std::filesystem::create_directory(prefix_.Root()); }

  testing::TempFolder temp_;
  Prefix prefix_{temp_.path() / "prefix"};
  RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path());
};

// Writes rounds 1, 2, ... each as one batch of three values, and reports every round
// that has reached the disk through `reported`; never returns.
[[noreturn]] void WriteRounds(const Prefix& prefix, const RegistryOptions& options, int reported,
                              uint32_t first) {
  Registry registry(prefix, options);
  const RegistryKey key = registry.Key(RootKey::kCurrentUser, kKeyPath);
  for (uint32_t round = first;; ++round) {
    Result<RegistryBatch> batch = registry.BeginBatch();
    if (!batch) ::_exit(1);
    if (!key.SetDword("Round", round) || !key.SetBinary("Ballast", Ballast(round)) ||
        !key.SetString("Mirror", std::to_string(round)) || !batch->Commit()) {
      ::_exit(1);
    }
    if (::write(reported, &round, sizeof round) != sizeof round) ::_exit(1);
  }
}

TEST_F(KilledRegistryWriteTest,
       HiveLoadsWithTheLastWriteOrTheOneUnderWayAndLeftoversGoWithTheNextWrite) {
  testing::KillSchedule schedule;
  const int runs = testing::KillSchedule::RunCount(5);
  uint32_t lastDone = 0;
  int killedMidway = 0;
  for (int run = 0; run < runs; ++run) {
    const auto delay = schedule.NextDelay(std::chrono::milliseconds(300));
    SCOPED_TRACE("run " + std::to_string(run) + " of seed " + std::to_string(schedule.seed()) +
                 ", killed after " + std::to_string(delay.count()) + " us");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeEnds[0]);
      WriteRounds(prefix_, options_, pipeEnds[1], lastDone + 1);
    }
    ::close(pipeEnds[1]);
    ASSERT_GT(child, 0);
    // The delay counts from the child's first finished round, so that every run moves the
    // values on however slow the machine (or a sanitizer build) is.
    uint32_t round = 0;
    struct pollfd ready = {pipeEnds[0], POLLIN, 0};
    const bool started =
        ::poll(&ready, 1, 30000) == 1 && ::read(pipeEnds[0], &round, sizeof round) == sizeof round;
    uint32_t reportedLast = started ? round : lastDone;
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status);
    EXPECT_TRUE(killed) << "the writer ended by itself: " << status;
    EXPECT_TRUE(started);
    while (::read(pipeEnds[0], &round, sizeof round) == sizeof round)
      reportedLast = round;
    ::close(pipeEnds[0]);

    // A fresh registry loads the hive from the disk.
    Registry registry(prefix_, options_);
    const RegistryKey key = registry.Key(RootKey::kCurrentUser, kKeyPath);
    const Result<std::optional<uint32_t>> found = key.ReadDword("Round");
    ASSERT_TRUE(found) << found.message();
    const uint32_t stored = found->value_or(0);
    EXPECT_TRUE(stored == reportedLast || stored == reportedLast + 1)
        << "stored " << stored << ", last reported " << reportedLast;
    if (stored != 0) {
      EXPECT_EQ(key.ReadString("Mirror").value_or(std::nullopt), std::to_string(stored));
      EXPECT_TRUE(key.ReadBinary("Ballast").value_or(std::nullopt) == Ballast(stored));
    }
    if (stored > lastDone && stored != reportedLast) ++killedMidway;
    lastDone = stored;
  }
  ::testing::Test::RecordProperty("killedMidway", killedMidway);

  // Beside what the killed writers left: leftovers of each hive, and names that only look
  // like them, another file's temporary file, a folder, and a temporary file that a
  // living writer (this test) holds. The next registry write removes the hives' leftovers
  // and nothing else.
  const std::filesystem::path root = prefix_.Root();
  const std::vector<std::string> kept = {"user.reg.corvane-Held01",  "user.reg.corvane-12345",
                                         "user.reg.corvane-1234567", "user.reg.corvane-ab_def",
                                         "user.reg.corvane-",        "user.reg.Corvane-abcdef",
                                         "notes.ini.corvane-abcdef", "xuser.reg.corvane-abcdef"};
  std::filesystem::create_directory(root / "user.reg.corvane-Dir123");
  for (const std::string& name : kept)
    std::ofstream(root / name) << "mine";
  for (const char* name : {"user.reg.corvane-Zz9Xq1", "system.reg.corvane-abcDEF"})
    std::ofstream(root / name) << "left";
  const Result<FileInUseMark> held = FileInUseMark::Take(root / kept[0]);
  ASSERT_TRUE(held) << held.message();

  Registry registry(prefix_, options_);
  ASSERT_TRUE(registry.Key(RootKey::kCurrentUser, kKeyPath).SetDword("Round", lastDone + 1));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    const bool lock = entry.path() == prefix_.RegistryLockPath();
    if (name.find("orvane-") != std::string::npos && entry.is_regular_file() && !lock)
      left.push_back(name);
  }
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(std::filesystem::is_directory(root / "user.reg.corvane-Dir123"));
}

} // namespace
} // namespace corvane::platform
