/*
 * Checks the setup of a new prefix and the lookup of Windows folders and environment variables in
 * it. EnsurePrefix writes hives and folders only where none are set up; a Registry opened on the
 * prefix then feeds ShellFolders, which answers from registry values, falls back to defaults and
 * expands %NAME% references.
 */
#include "platform/shell_folders.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/prefix_setup.h"
#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::HiveKeyFixture;
using testing::IsolatedRegistryOptions;
using testing::TempFolder;
using testing::WriteHive;

class ShellFoldersTest : public ::testing::Test {
protected:
  // prefix_ and options_ are both built from temp_, so it has to be declared first.
  TempFolder temp_;
  Prefix prefix_{temp_.path() / "prefix"};
  RegistryOptions options_ = IsolatedRegistryOptions(temp_.path() / "servers");
};

TEST_F(ShellFoldersTest, NewPrefixHasWineFoldersAndEnvironment) {
  auto made = EnsurePrefix(prefix_, options_);
  ASSERT_TRUE(made.ok()) << made.message();
  // True means that the prefix was made by this call, false that it was already there.
  EXPECT_TRUE(*made);

  Registry registry(prefix_, options_);
  ShellFolders shell(registry);
  const std::string profile = "C:\\users\\" + prefix_.UserName();
  EXPECT_EQ(shell.Folder("AppData"), profile + "\\AppData\\Roaming");
  // Folder names ignore case and may contain a blank, as in the registry's "Local AppData".
  EXPECT_EQ(shell.Folder("local appdata"), profile + "\\AppData\\Local");
  EXPECT_EQ(shell.DocumentsFolder(), profile + "\\Documents");
  EXPECT_EQ(shell.Variable("TEMP"), profile + "\\AppData\\Local\\Temp");
  // TempPath is the TEMP variable with a backslash added at the end.
  EXPECT_EQ(shell.TempPath(), profile + "\\AppData\\Local\\Temp\\");
  EXPECT_EQ(shell.Variable("APPDATA"), profile + "\\AppData\\Roaming");
  EXPECT_EQ(shell.WindowsFolder(), "C:\\windows");

  // Every folder the program writes to is really there.
  FileSystem files(prefix_);
  for (const std::string& folder :
       {shell.TempPath(), *shell.Folder("AppData"), *shell.Folder("Favorites"),
        shell.DocumentsFolder(), shell.WindowsFolder()}) {
    EXPECT_TRUE(files.FolderExists(folder)) << folder;
  }
  // Z: is the drive that Wine maps to the root of the Unix file system, so this is the host's
  // /tmp.
  EXPECT_TRUE(files.FolderExists("Z:\\tmp"));
  for (const char* hive : {"user.reg", "system.reg", "userdef.reg"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix_.Root() / hive)) << hive;
  }
}

TEST_F(ShellFoldersTest, ExistingPrefixIsLeftAlone) {
  std::filesystem::create_directories(prefix_.Root());
  // A user hive alone is enough for the prefix to count as set up, although it has no drive_c.
  // That folder must not be added later either.
  WriteHive(prefix_, Hive::kUser, {{"Software\\Kept", {{"A", RegistryValue::Dword(7)}}}});
  // Noted before the call, so that even a rewrite with the same content would be noticed.
  const auto before = std::filesystem::last_write_time(prefix_.Root() / "user.reg");

  EXPECT_FALSE(PrefixNeedsSetup(prefix_));
  auto made = EnsurePrefix(prefix_, options_);
  ASSERT_TRUE(made.ok());
  EXPECT_FALSE(*made);
  EXPECT_FALSE(std::filesystem::exists(prefix_.Root() / "drive_c"));
  EXPECT_EQ(std::filesystem::last_write_time(prefix_.Root() / "user.reg"), before);
}

TEST_F(ShellFoldersTest, RegistryValuesWinAndExpand) {
  std::filesystem::create_directories(prefix_.Root());
  // TEMP is set in both hives with different text, to show which one is preferred.
  WriteHive(prefix_, Hive::kUser,
            {{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
              {{"AppData", RegistryValue::String("D:\\Roaming")}}},
             {"Environment",
              {{"TEMP", RegistryValue::ExpandString("%USERPROFILE%\\Tmp")},
               {"LOOP", RegistryValue::ExpandString("%LOOP%x")},
               {"PLAIN", RegistryValue::String("%USERPROFILE%")}}}});
  WriteHive(prefix_, Hive::kMachine,
            {{"System\\CurrentControlSet\\Control\\Session Manager\\Environment",
              {{"TEMP", RegistryValue::ExpandString("%SystemRoot%\\TEMP")},
               {"MACHINEONLY", RegistryValue::ExpandString("%windir%\\m")}}}});
  Registry registry(prefix_, options_);
  ShellFolders shell(registry);
  const std::string profile = "C:\\users\\" + prefix_.UserName();

  EXPECT_EQ(shell.Folder("AppData"), "D:\\Roaming");
  // No Environment key here holds APPDATA; the variable follows the Shell Folders entry.
  EXPECT_EQ(shell.Variable("APPDATA"), "D:\\Roaming");
  EXPECT_EQ(shell.Variable("temp"), profile + "\\Tmp"); // the user's key wins
  // %windir% is not defined in these hives either, yet it expands to the default Windows folder.
  EXPECT_EQ(shell.Variable("MACHINEONLY"), "C:\\windows\\m");
  EXPECT_EQ(shell.Variable("PLAIN"), "%USERPROFILE%"); // REG_SZ is not expanded
  EXPECT_FALSE(shell.Variable("NOSUCHVARIABLE").has_value());
  EXPECT_FALSE(shell.Folder("NoSuchFolder").has_value());
  // A variable that names itself ends instead of hanging.
  EXPECT_TRUE(shell.Variable("LOOP").has_value());

  // An unknown name stays as written, percent signs included, and the text after it is still
  // expanded. A lone "%" and an empty "%%" are plain text, so "100% sure" comes back unchanged.
  const struct {
    const char* text;
    std::string expanded;
  } cases[] = {
      {"%APPDATA%\\The Bat!\\", "D:\\Roaming\\The Bat!\\"},
      {"%UNKNOWN%\\%APPDATA%", "%UNKNOWN%\\D:\\Roaming"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"a%USERNAME%b", "a" + prefix_.UserName() + "b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell.Expand(c.text), c.expanded) << c.text;
}

} // namespace
} // namespace corvane::platform
