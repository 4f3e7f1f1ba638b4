/*
 * Puts one folder handle through a complete file, an empty file, a name already taken and a write
 * cut short by a size limit. The steps share one temporary folder and build on each other, so the
 * count of entries at the end covers them all. The failing write runs in a forked child, which
 * keeps the limit and the ignored signal out of the test process.
 */
#include "platform/new_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

mode_t Umask() {
  // The mask can be read only by replacing it, so it is put back at once; a file made between the
  // two calls would get unmasked permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A new file appears whole under its name with its time, never over a file already
// there, and a write that fails (a file-size limit plays the full disk) leaves no file
// of any name behind.
TEST(NewFilesFolderTest, WritesWholeNewFilesAndNothingElse) {
  testing::TempFolder temp;
  int error = 0;
  auto folder = NewFilesFolder::Open(temp.path(), error);
  ASSERT_TRUE(folder) << error;

  const std::string text = "From: ivan\n\nhello\n";
  ASSERT_EQ(folder->WriteNew("a.eml", text.data(), text.size(), 1'000'000'000, error),
            NewFilesFolder::Outcome::Written);
  EXPECT_EQ(ReadFileBytes(temp.path() / "a.eml").value_or("missing"), text);
  struct stat written {};
  ASSERT_EQ(::stat((temp.path() / "a.eml").c_str(), &written), 0);
  EXPECT_EQ(written.st_mtime, 1'000'000'000);
  EXPECT_EQ(written.st_mode & 0777, 0666 & ~Umask());
  ASSERT_EQ(folder->WriteNew("empty", "", 0, std::nullopt, error),
            NewFilesFolder::Outcome::Written);
  EXPECT_EQ(fs::file_size(temp.path() / "empty"), 0u);

  EXPECT_EQ(folder->WriteNew("a.eml", "other", 5, std::nullopt, error),
            NewFilesFolder::Outcome::NameTaken);
  EXPECT_EQ(ReadFileBytes(temp.path() / "a.eml").value_or("missing"), text);

  const pid_t child = ::fork();
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored, the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // 5000 bytes against a limit of 1000: the start of the data still fits, so a partly written
    // file is there to be cleaned up.
    const std::string large(5000, 'x');
    int failure = 0;
    const auto outcome = folder->WriteNew("large", large.data(), large.size(), 0, failure);
    ::_exit(outcome == NewFilesFolder::Outcome::Failed && failure == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path()))
    ++files;
  // These are a.eml and empty. The iterator also lists names that begin with a dot, so a leftover
  // temporary file would raise the count.
  EXPECT_EQ(files, 2u);
}

} // namespace
} // namespace corvane::platform
