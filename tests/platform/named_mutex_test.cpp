/*
 * Checks that a name has one holder at a time, within a process and between processes, and that
 * its lock file stays where it belongs. Most tests hand NamedMutex::Acquire a fresh temporary
 * folder, so they meet no mutex from outside. A refusal must come back at once as a failed result:
 * an Acquire that waited would hang the first test, whose own thread holds the mutex. The last two
 * tests cover the choice of folder.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(NamedMutexTest, ASecondHolderInTheSameProcessIsRefused) {
  testing::TempFolder folder;
  auto first = NamedMutex::Acquire("Brindle", folder.path());
  ASSERT_TRUE(first.ok()) << first.message();
  auto second = NamedMutex::Acquire("Brindle", folder.path());
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.message().find("already held"), std::string::npos) << second.message();

  // Names compare exactly: another name, or the same in other letters, is another mutex.
  EXPECT_TRUE(NamedMutex::Acquire("brindle", folder.path()).ok());
  EXPECT_TRUE(NamedMutex::Acquire("Other", folder.path()).ok());

  // Moving keeps the mutex held; destroying the last holder releases it.
  NamedMutex moved = std::move(*first);
  // `first` still exists but has handed the mutex to `moved`, so the name must stay taken.
  EXPECT_FALSE(NamedMutex::Acquire("Brindle", folder.path()).ok());
  { NamedMutex released = std::move(moved); }
  // `released` was destroyed at the end of its block, so the name is free although the moved-from
  // `first` and `moved` are still in scope.
  EXPECT_TRUE(NamedMutex::Acquire("Brindle", folder.path()).ok());
}

// A process that forks from the test takes the mutex, then the test tries; killing the
// holder (as a crash would) frees the name.
TEST(NamedMutexTest, AnotherProcessHoldsItUntilItEnds) {
  testing::TempFolder folder;
  // The pipe orders the two processes: the child writes only after its Acquire has returned, so
  // the parent's read cannot finish before the mutex is taken.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto mutex = NamedMutex::Acquire("Brindle", folder.path());
    // A failed assertion in the child would not reach the parent's test result, so the outcome
    // travels as one byte.
    const char status = mutex.ok() ? 'y' : 'n';
    (void)!::write(ready[1], &status, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char status = 0;
  // With the parent's write end closed, a child that died early makes this read return 0 instead
  // of blocking forever.
  ASSERT_EQ(::read(ready[0], &status, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(status, 'y');

  EXPECT_FALSE(NamedMutex::Acquire("Brindle", folder.path()).ok());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // waitpid has returned, so the holder is gone and this attempt cannot race with its exit.
  EXPECT_TRUE(NamedMutex::Acquire("Brindle", folder.path()).ok());
}

TEST(NamedMutexTest, NoNameLeavesTheFolder) {
  const char* names[] = {"..",      ".",       "../../etc/passwd", "a/b", "Global\\Brindle",
                         ".hidden", "ünïcode", "with space",       "\n"};
  testing::TempFolder folder;
  for (const char* name : names) {
    const std::string fileName = NamedMutex::FileNameFor(name);
    EXPECT_EQ(fileName.find('/'), std::string::npos) << name;
    // Ruling out a leading dot covers `.` and `..` as well as hidden files.
    EXPECT_NE(fileName.front(), '.') << name;
    auto mutex = NamedMutex::Acquire(name, folder.path());
    ASSERT_TRUE(mutex.ok()) << name << ": " << mutex.message();
    EXPECT_EQ(mutex->LockFile().parent_path(), folder.path()) << name;
    EXPECT_TRUE(fs::is_regular_file(mutex->LockFile())) << name;
  }
  // Distinct names never share a file.
  EXPECT_NE(NamedMutex::FileNameFor("a/b"), NamedMutex::FileNameFor("a%2Fb"));
  // Linux file systems commonly allow 255 bytes for a file name, which 300 characters exceed.
  EXPECT_FALSE(NamedMutex::Acquire("", folder.path()).ok());
  EXPECT_FALSE(NamedMutex::Acquire(std::string(300, 'x'), folder.path()).ok());
}

TEST(NamedMutexTest, LivesInTheRuntimeFolder) {
  testing::TempFolder runtime;
  const testing::ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.path().string());
  auto mutex = NamedMutex::Acquire("Brindle");
  ASSERT_TRUE(mutex.ok()) << mutex.message();
  EXPECT_EQ(mutex->LockFile().parent_path(), runtime.path());
}

TEST(NamedMutexTest, FallbackFolderIsCreatedPrivateAndRefusedOtherwise) {
  testing::TempFolder root;
  const fs::path folder = root.path() / ("corvane-" + std::to_string(::geteuid()));

  auto created = NamedMutex::FallbackFolder(root.path());
  ASSERT_TRUE(created.ok()) << created.message();
  EXPECT_EQ(*created, folder);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode must be
  // exactly 0700.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(NamedMutex::FallbackFolder(root.path()).ok()) << "an existing private folder";

  const struct {
    const char* what;
    void (*make)(const fs::path&);
  } hostile[] = {
      {"open to others",
       [](const fs::path& f) { fs::create_directory(f), ::chmod(f.c_str(), 0755); }},
      {"a file", [](const fs::path& f) { std::ofstream(f) << "x"; }},
      {"a link to a private folder",
       [](const fs::path& f) {
         fs::create_directory(f.string() + "-real");
         ::chmod((f.string() + "-real").c_str(), 0700);
         // The target is private and owned by the same user, so the link itself is the only ground
         // for refusal; a check that followed links would accept it.
         fs::create_directory_symlink(f.string() + "-real", f);
       }},
      {"another user's",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0700);
         (void)!::chown(f.c_str(), ::geteuid() == 0 ? 65534 : 0, static_cast<gid_t>(-1));
       }},
  };
  for (const auto& c : hostile) {
    testing::TempFolder otherRoot;
    const fs::path other = otherRoot.path() / ("corvane-" + std::to_string(::geteuid()));
    c.make(other);
    if (std::string(c.what) == "another user's") {
      struct stat owner {};
      ::lstat(other.c_str(), &owner);
      if (owner.st_uid == ::geteuid()) continue; // cannot give a folder away unless root
    }
    EXPECT_FALSE(NamedMutex::FallbackFolder(otherRoot.path()).ok()) << c.what;
  }
}

} // namespace
} // namespace corvane::platform
