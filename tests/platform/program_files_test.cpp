/*
 * Checks how the program's executables are named on each side and where its files are looked for.
 * Name lookups run over small tables, and the folder rules run on a layout built in a temporary
 * folder, where an installed tree is told from a single folder that holds everything. The last
 * tests cover the user's own data folder, which follows the environment, and the folder of the
 * running test program.
 */
#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

// The whole name has to match, extension included: "Wendle" without .exe and "wendle.exe " with a
// space at its end are both strangers.
TEST(ProgramFilesTest, WindowsNamesOfOurExecutablesMatchWithoutCase) {
  const struct {
    const char* windowsName;
    std::optional<std::string> hostName;
  } cases[] = {
      {"Corvane.exe", "corvane"},    {"CORVANE.EXE", "corvane"}, {"wendle.exe", "wendle"},
      {"Wendle.EXE", "wendle"},      {"Wendle", std::nullopt},   {"wendle.exe ", std::nullopt},
      {"notepad.exe", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OurHostName(c.windowsName), c.hostName) << c.windowsName;
}

// The way back is strict, since host names differ by case: "Corvane" is not our "corvane". The
// answer has one fixed spelling, whatever the Windows side typed.
TEST(ProgramFilesTest, HostNamesOfOurExecutablesMatchExactly) {
  const struct {
    const char* hostName;
    std::optional<std::string> windowsName;
  } cases[] = {
      {"corvane", "Corvane.exe"},    {"wendle", "Wendle.exe"},     {"Corvane", std::nullopt},
      {"corvane.exe", std::nullopt}, {"wendle-old", std::nullopt}, {"sleep", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OurWindowsName(c.hostName), c.windowsName) << c.hostName;
  }
}

TEST(ProgramFilesTest, PathOfMapsOurExecutablesAndKeepsOtherFiles) {
  // Built from one folder, so executables and other files both resolve there. Only our own
  // executables are renamed; Corvane.chm keeps its name and case.
  const ProgramFiles files("/opt/corvane/bin");
  EXPECT_EQ(files.PathOf("Corvane.exe"), "/opt/corvane/bin/corvane");
  EXPECT_EQ(files.PathOf("WENDLE.exe"), "/opt/corvane/bin/wendle");
  EXPECT_EQ(files.PathOf("Corvane.chm"), "/opt/corvane/bin/Corvane.chm");
  EXPECT_EQ(files.PathOf("English.lng"), "/opt/corvane/bin/English.lng");
}

TEST(ProgramFilesTest, AnInstalledProgramFindsItsDataAndLibrariesBesideItsBinFolder) {
  const testing::TempFolder temp;
  const std::filesystem::path prefix = temp.path() / "usr";
  // Three layouts: usr/bin with share/corvane beside it, a build/bin without, and a folder that is
  // not called bin.
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(temp.path() / "build" / "bin");
  std::filesystem::create_directories(temp.path() / "other");
  std::filesystem::create_directories(prefix / "share" / "corvane");

  const ProgramFiles installed = ProgramFiles::OfExecutableFolder(prefix / "bin");
  EXPECT_TRUE(installed.Installed());
  EXPECT_EQ(installed.Folder(), prefix / "bin");
  EXPECT_EQ(installed.DataFolder(), prefix / "share" / "corvane");
  // Only the parent's name is checked, which leaves the last part of the library path open.
  EXPECT_EQ(installed.LibraryFolder().parent_path().filename(), "lib");
  EXPECT_EQ(installed.PathOf("Wendle.exe"), prefix / "bin" / "wendle");
  // In an installation the kind of file decides: the executable above came from bin, while a
  // language file comes from the data folder.
  EXPECT_EQ(installed.PathOf("English.lng"), prefix / "share" / "corvane" / "English.lng");

  // The build's bin/ has no data folder beside it, and a folder of any other name is
  // never taken for an installation: everything lies in the one folder.
  for (const std::filesystem::path& folder :
       {temp.path() / "build" / "bin", temp.path() / "other"}) {
    const ProgramFiles one = ProgramFiles::OfExecutableFolder(folder);
    EXPECT_FALSE(one.Installed()) << folder;
    EXPECT_EQ(one.DataFolder(), folder);
    EXPECT_EQ(one.LibraryFolder(), folder);
    EXPECT_EQ(one.PathOf("Corvane.chm"), folder / "Corvane.chm");
  }
}

TEST(ProgramFilesTest, UsersOwnFolderFollowsTheDesktopsDataFolder) {
  const struct {
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    // A relative XDG_DATA_HOME counts as if unset, so HOME with .local/share decides. Without
    // either variable the call fails instead of choosing some folder.
    std::optional<std::string> expected;
  } cases[] = {
      {"/data", "/home/bob", "/data/corvane"},
      {"relative", "/home/bob", "/home/bob/.local/share/corvane"},
      {std::nullopt, "/home/bob", "/home/bob/.local/share/corvane"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both variables are set in every row, so the environment the tests are started in cannot
    // decide the outcome.
    const testing::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
    const testing::ScopedEnvironment home("HOME", c.home);
    const Result<std::filesystem::path> folder = UserDataFolder();
    // This has to stop the test on a mismatch, because the folder is read below whenever one is
    // expected.
    ASSERT_EQ(folder.ok(), c.expected.has_value()) << c.dataHome.value_or("-");
    if (c.expected) {
      EXPECT_EQ(*folder, *c.expected);
    }
  }
}

TEST(ProgramFilesTest, RunningProgramFolderHoldsTheRunningExecutable) {
  auto files = ProgramFiles::OfRunningProgram();
  ASSERT_TRUE(files.ok()) << files.message();
  // This is the file name of the test executable itself; renaming the build target means changing
  // it here too.
  EXPECT_TRUE(std::filesystem::exists(files->Folder() / "platform_tests"));
}

} // namespace
} // namespace corvane::platform
