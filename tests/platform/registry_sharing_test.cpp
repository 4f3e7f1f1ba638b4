// How the registry shares the hives: with other processes of ours (batches, reloading,
// writers at the same time) and with a running Wine, which owns them.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/file_io.h"
#include "platform/registry.h"
#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

// A forked child that is killed and reaped however the test ends.
class Child {
public:
  // The child leaves through _exit, so it never returns into the test and skips the destructors
  // and exit handlers copied from the parent. If fork fails, pid_ is -1 and started() is false.
  explicit Child(const std::function<int()>& body) {
    pid_ = ::fork();
    if (pid_ == 0) ::_exit(body());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    // There is nothing to do after Wait or a failed fork. Without this check, kill with -1 would
    // signal every process this user may signal, and with 0 the whole process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  bool started() const { return pid_ > 0; }

  // The exit code, or -1 when the child did not exit normally.
  int Wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    // Once reaped, the number may be given to another process, so the destructor must not use it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  pid_t pid_ = -1;
};

// Stands in for a wineserver: holds a POSIX lock on `lockFile` until killed.
class FakeWineServer {
public:
  explicit FakeWineServer(const std::filesystem::path& lockFile) {
    std::filesystem::create_directories(lockFile.parent_path());
    int ready[2];
    if (::pipe(ready) != 0) return;
    // A separate process is needed, since POSIX locks belong to a process and never conflict with
    // its own requests. The lock is taken after the fork because a child does not inherit it. The
    // pipe tells the parent when it is held.
    child_ = std::make_unique<Child>([&]() {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
      // With start and length left at zero, the lock covers the whole file.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) return 1;
      if (::write(ready[1], "x", 1) != 1) return 1;
      for (;;)
        ::pause();
    });
    ::close(ready[1]);
    // The parent has closed its write end, so if the child fails and exits, read returns 0 and
    // locked_ stays false instead of the test hanging.
    char byte = 0;
    locked_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }

  bool locked() const { return locked_; }
  // Runs ~Child, which kills and reaps the process; the kernel drops its lock with it, while the
  // lock file stays behind.
  void Stop() { child_.reset(); }

private:
  std::unique_ptr<Child> child_;
  bool locked_ = false;
};

class RegistrySharingTest : public ::testing::Test {
protected:
  RegistrySharingTest() { std::filesystem::create_directory(root_); }

  std::string HiveText(Hive hive) { return ReadFileBytes(prefix_.HivePath(hive)).value_or(""); }

  // The server's folder is named after the device and inode numbers of the prefix folder, in hex:
  // device 0x801 and inode 0x2a give "server-801-2a". The prefix folder must exist by then.
  std::string ServerFolderName() {
    struct stat info {};
    ::stat(root_.c_str(), &info);
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return name;
  }

  // The order of declaration matters: the later members are built from the earlier ones, and temp_
  // is destroyed last.
  testing::TempFolder temp_;
  std::filesystem::path root_ = temp_.path() / "prefix";
  Prefix prefix_{root_};
  RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path());
  Registry registry_{prefix_, options_};
};

// On failure the test is marked failed but goes on with a default T, so T must be default
// constructible.
template <class T> T Must(Result<T> result) {
  EXPECT_TRUE(result.ok()) << result.message();
  return result.ok() ? std::move(result).value() : T{};
}

TEST_F(RegistrySharingTest, BatchWritesEachHiveOnceWhenCommitted) {
  testing::WriteHive(prefix_, Hive::kUser, {{"Software\\Other", {{"v", RegistryValue::Dword(1)}}}});
  const std::string before = HiveText(Hive::kUser);
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Import");
  {
    auto batch = registry_.BeginBatch();
    ASSERT_TRUE(batch.ok()) << batch.message();
    // The values spread over ten keys by their last digit: V993 lands in K3, and K9 gets 100
    // values, V9 to V999.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(
          key.Subkey("K" + std::to_string(i % 10)).SetDword("V" + std::to_string(i), i).ok());
    }
    ASSERT_TRUE(registry_.Key(RootKey::kLocalMachine, "Software\\Import").SetDword("m", 1).ok());
    // Nothing has reached the disk yet: the thousand changes will be one write.
    EXPECT_EQ(HiveText(Hive::kUser), before);
    EXPECT_EQ(Must(key.Subkey("K3").ReadDword("V993")), 993u);
    ASSERT_TRUE(batch->Commit().ok());
  }
  // A fresh Registry has nothing from the batch in memory, so it shows what reached the disk.
  Registry reader(prefix_, options_);
  EXPECT_EQ(Must(reader.Key(RootKey::kCurrentUser, "Software\\Import\\K9").ValueNames()).size(),
            100u);
  EXPECT_EQ(Must(reader.Key(RootKey::kLocalMachine, "Software\\Import").ReadDword("m")), 1u);
  EXPECT_EQ(Must(reader.Key(RootKey::kCurrentUser, "Software\\Other").ReadDword("v")), 1u);
}

TEST_F(RegistrySharingTest, BatchWithoutCommitChangesNothingAndInnerBatchesJoin) {
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  ASSERT_TRUE(key.SetDword("Kept", 1).ok());
  {
    auto batch = registry_.BeginBatch();
    ASSERT_TRUE(batch.ok());
    ASSERT_TRUE(key.SetDword("Dropped", 1).ok());
    ASSERT_TRUE(key.SetDword("Kept", 2).ok());
  }
  // The batch ended without Commit, so reads through the same registry must fall back to the
  // stored values.
  EXPECT_FALSE(Must(key.HasValue("Dropped")));
  EXPECT_EQ(Must(key.ReadDword("Kept")), 1u);

  {
    auto outer = registry_.BeginBatch();
    ASSERT_TRUE(outer.ok());
    {
      auto inner = registry_.BeginBatch();
      ASSERT_TRUE(inner.ok());
      ASSERT_TRUE(key.SetDword("Inner", 1).ok());
      ASSERT_TRUE(inner->Commit().ok());
    }
    // The inner Commit reports success but writes nothing; the outer one decides.
    EXPECT_EQ(HiveText(Hive::kUser).find("Inner"), std::string::npos);
    ASSERT_TRUE(outer->Commit().ok());
  }
  EXPECT_NE(HiveText(Hive::kUser).find("\"Inner\"=dword:00000001"), std::string::npos);
}

TEST_F(RegistrySharingTest, ChangesOfAnotherWriterAreSeenAndKept) {
  Registry other(prefix_, options_);
  const RegistryKey mine = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  const RegistryKey theirs = other.Key(RootKey::kCurrentUser, "Software\\Corvane");
  ASSERT_TRUE(mine.SetDword("Mine", 1).ok());
  EXPECT_EQ(Must(theirs.ReadDword("Mine")), 1u);
  ASSERT_TRUE(theirs.SetDword("Theirs", 2).ok());
  EXPECT_EQ(Must(mine.ReadDword("Theirs")), 2u); // read again after the other write
  ASSERT_TRUE(theirs.SetDword("Late", 3).ok());
  ASSERT_TRUE(mine.SetDword("Mine", 4).ok()); // reloads before changing, so keeps "Late"
  EXPECT_EQ(Must(theirs.ReadDword("Late")), 3u);
  EXPECT_EQ(Must(theirs.ReadDword("Mine")), 4u);
}

TEST_F(RegistrySharingTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 300;
  auto writer = [&](const std::string& prefix) {
    // prefix is copied because the parameter ends when writer returns; the other captures outlive
    // both children.
    return [&, prefix]() {
      Registry registry(prefix_, options_);
      const RegistryKey key = registry.Key(RootKey::kCurrentUser, "Software\\Race");
      // Outside a batch each SetDword is written on its own, so the two processes interleave read,
      // change and write on one hive, 600 times in all. A change built on stale content would
      // erase the other's value and lower the count.
      for (int i = 0; i < kWrites; ++i) {
        if (!key.SetDword(prefix + std::to_string(i), static_cast<uint32_t>(i)).ok()) return 1;
      }
      return 0;
    };
  };
  Child first(writer("A"));
  Child second(writer("B"));
  ASSERT_TRUE(first.started() && second.started());
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);

  const std::vector<NamedValue> values =
      Must(registry_.Key(RootKey::kCurrentUser, "Software\\Race").Values());
  EXPECT_EQ(values.size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    for (const char* prefix : {"A", "B"}) {
      const auto value = Must(registry_.Key(RootKey::kCurrentUser, "Software\\Race")
                                  .ReadDword(prefix + std::to_string(i)));
      ASSERT_EQ(value, static_cast<uint32_t>(i)) << prefix << i;
    }
  }
}

TEST_F(RegistrySharingTest, WritesAreRefusedWhileWineRuns) {
  testing::WriteHive(prefix_, Hive::kUser,
                     {{"Software\\Corvane", {{"v", RegistryValue::Dword(1)}}}});
  const std::string before = HiveText(Hive::kUser);
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");

  // Upstream Wine keeps its lock below /tmp/.wine-<uid>; Debian's below a random folder
  // in the temporary folder that the prefix's "wineserver" file names.
  const std::filesystem::path upstream =
      options_.wineServer.userFolder / ServerFolderName() / "lock";
  ASSERT_TRUE(WriteFileAtomic(root_ / "wineserver", "wine-AbC123").ok());
  const std::filesystem::path debian =
      options_.wineServer.tempFolders.front() / "wine-AbC123" / ServerFolderName() / "lock";

  // In the second round the first lock file still exists, and WineRunning must be false all the
  // same before the new server starts.
  for (const auto& lockFile : {upstream, debian}) {
    SCOPED_TRACE(lockFile.string());
    EXPECT_FALSE(registry_.WineRunning());
    FakeWineServer server(lockFile);
    ASSERT_TRUE(server.locked());
    EXPECT_TRUE(registry_.WineRunning());

    const Status refused = key.SetDword("v", 2);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("Wine is running"), std::string::npos) << refused.message();
    EXPECT_NE(refused.message().find("wineserver -k"), std::string::npos);
    EXPECT_FALSE(registry_.BeginBatch().ok());
    EXPECT_FALSE(key.Delete().ok());
    EXPECT_EQ(HiveText(Hive::kUser), before);
    EXPECT_EQ(Must(key.ReadDword("v")), 1u); // reads still work

    server.Stop();
    EXPECT_FALSE(registry_.WineRunning()); // the lock file alone means nothing
  }
  EXPECT_TRUE(key.SetDword("v", 2).ok());
}

TEST_F(RegistrySharingTest, WineStartingDuringABatchDiscardsIt) {
  const RegistryKey key = registry_.Key(RootKey::kCurrentUser, "Software\\Corvane");
  auto batch = registry_.BeginBatch();
  ASSERT_TRUE(batch.ok());
  ASSERT_TRUE(key.SetDword("v", 1).ok());
  FakeWineServer server(options_.wineServer.userFolder / ServerFolderName() / "lock");
  ASSERT_TRUE(server.locked());
  // BeginBatch passed because no server ran then, so Commit has to look again.
  EXPECT_FALSE(batch->Commit().ok());
  // No hive existed before the batch, so a discarded one must not leave a file; the next check
  // shows that the registry no longer offers the value either.
  EXPECT_FALSE(std::filesystem::exists(prefix_.HivePath(Hive::kUser)));
  EXPECT_FALSE(Must(key.HasValue("v")));
}

} // namespace
} // namespace corvane::platform
