/*
 * Checks the translation between the Windows names of the program's executables and their names on
 * this system, in both directions, and the file paths built from it. Names that are not in the
 * translation give no value when asked for directly, but are kept unchanged when a path is built.
 */
#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane::platform {
namespace {

// Case is ignored but the whole name must match: "Wendle" without its extension and "wendle.exe "
// with a trailing blank are both refused.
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
  const ProgramFiles files("/opt/corvane/bin");
  EXPECT_EQ(files.PathOf("Corvane.exe"), "/opt/corvane/bin/corvane");
  EXPECT_EQ(files.PathOf("WENDLE.exe"), "/opt/corvane/bin/wendle");
  // Keeps its capital C: sharing the first part of the name with an executable is not enough to be
  // translated.
  EXPECT_EQ(files.PathOf("Corvane.chm"), "/opt/corvane/bin/Corvane.chm");
  EXPECT_EQ(files.PathOf("English.lng"), "/opt/corvane/bin/English.lng");
}

TEST(ProgramFilesTest, RunningProgramFolderHoldsTheRunningExecutable) {
  auto files = ProgramFiles::OfRunningProgram();
  ASSERT_TRUE(files.ok()) << files.message();
  // Relies on the test executable being called platform_tests; renaming it means changing this
  // line.
  EXPECT_TRUE(std::filesystem::exists(files->Folder() / "platform_tests"));
}

} // namespace
} // namespace corvane::platform
