/*
 * Checks how an autostart entry becomes the Exec line of a desktop file, which entries are
 * refused, and how the file is written to and removed from the config folder. The first two tests
 * look only at returned results. The last one touches the disk, so it points XDG_CONFIG_HOME into
 * a temporary folder before its first write.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

TEST(AutostartTest, ExecLineQuotesAndEscapesForTheDesktop) {
  struct Case {
    std::string program;
    std::string prefix;
    std::string exec;
  };
  // Two layers of escaping add up: quoting puts a backslash before a quote, dollar or backtick,
  // and the desktop file's string rules double that backslash. A backslash in the path therefore
  // ends up as four. A percent sign is doubled because a single one starts a field code.
  const Case cases[] = {
      {"/opt/c/wendle", "/home/bob/.wine", R"(env "WINEPREFIX=/home/bob/.wine" "/opt/c/wendle")"},
      {"/opt/my programs/wendle", "/p q", R"(env "WINEPREFIX=/p q" "/opt/my programs/wendle")"},
      {"/opt/100%/wendle", "/a\"b$c`d", R"(env "WINEPREFIX=/a\\"b\\$c\\`d" "/opt/100%%/wendle")"},
      {"/opt/back\\slash/wendle", "/x\ny", R"(env "WINEPREFIX=/x\ny" "/opt/back\\\\slash/wendle")"},
  };
  for (const Case& c : cases) {
    AutostartEntry entry{"corvane-wendle", "Wendle", "", c.program, {{"WINEPREFIX", c.prefix}}};
    Result<std::string> exec = AutostartCommand(entry);
    ASSERT_TRUE(exec.ok()) << exec.message();
    EXPECT_EQ(*exec, c.exec);
  }
}

TEST(AutostartTest, RefusesWhatTheExecLineCannotCarry) {
  EXPECT_FALSE(AutostartCommand({"a", "A", "", "relative/wendle", {}}).ok());
  // With a variable set the program runs through env, which would take a word containing "=" for
  // another assignment.
  EXPECT_FALSE(AutostartCommand({"a", "A", "", "/opt/a=b/wendle", {{"WINEPREFIX", "/p"}}}).ok());
  EXPECT_FALSE(AutostartCommand({"a", "A", "", "/opt/\x01/wendle", {}}).ok());
  EXPECT_FALSE(AutostartFile("../escape").ok());
}

TEST(AutostartTest, EntryIsWrittenToTheConfigFolderAndRemoved) {
  testing::TempFolder temp;
  testing::ScopedEnvironment config("XDG_CONFIG_HOME", (temp.path() / "config").string());
  const AutostartEntry entry{"corvane-wendle", "Wendle", "Starts backups", "/opt/c/wendle", {}};
  ASSERT_TRUE(WriteAutostartEntry(entry).ok());
  const std::filesystem::path file =
      temp.path() / "config" / "autostart" / "corvane-wendle.desktop";
  const std::string text = ReadFileBytes(file).value_or("");
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Wendle\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/opt/c/wendle\"\n"), std::string::npos);

  // The value tells whether a file was there to remove. Each fallback is the opposite of the
  // expected answer, so an error fails the check too.
  EXPECT_TRUE(RemoveAutostartEntry("corvane-wendle").value_or(false));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(RemoveAutostartEntry("corvane-wendle").value_or(true));

  // A relative config folder is ignored in favour of the home folder's.
  testing::ScopedEnvironment relative("XDG_CONFIG_HOME", "config");
  testing::ScopedEnvironment home("HOME", (temp.path() / "home").string());
  EXPECT_EQ(AutostartFolder().value_or(""), temp.path() / "home" / ".config" / "autostart");
}

} // namespace
} // namespace corvane::platform
