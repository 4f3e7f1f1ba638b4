/*
 * Checks how text becomes a normalised path with a drive, which text is refused, and how a parsed
 * path leads to its parents and children.
 */
#include "platform/windows_path.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

struct ParseCase {
  const char* text;
  const char* expected;
  // Describes the parsed path, not the text: "C:" and "C:\a\.." have no separator at their end,
  // yet both become the root "C:\", which has one.
  bool endsWithSeparator;
};

TEST(WindowsPathTest, ReadsPathsAsWindowsDoes) {
  const ParseCase cases[] = {
      {"C:\\users\\bob\\x.ini", "C:\\users\\bob\\x.ini", false},
      {"c:\\Users", "C:\\Users", false}, // drive letter in upper case
      {"C:\\a\\\\b", "C:\\a\\b", false}, // repeated separators count once
      {"C:\\a\\\\\\b\\\\", "C:\\a\\b\\", true},
      {"C:/a/b", "C:\\a\\b", false},     // "/" separates as well
      {"C:\\a/b\\", "C:\\a\\b\\", true}, // a trailing separator is kept
      {"C:\\a\\.\\b", "C:\\a\\b", false},
      {"C:\\a\\..\\b", "C:\\b", false},
      {"C:\\..\\..\\x", "C:\\x", false}, // ".." stops at the root
      {"C:\\a\\..\\..\\..\\", "C:\\", true},
      {"C:\\a\\..", "C:\\", true},
      {"C:\\a\\b\\..", "C:\\a", false},
      {"C:\\", "C:\\", true},
      {"C:", "C:\\", true}, // no current folder: the root
      {"C:a\\b", "C:\\a\\b", false},
      {"\\\\?\\D:\\long\\path", "D:\\long\\path", false}, // long-path prefix
      {"C:\\Ärger\\süß.txt", "C:\\Ärger\\süß.txt", false},
  };
  for (const ParseCase& c : cases) {
    Result<WindowsPath> path = WindowsPath::Parse(c.text);
    // Has to stop the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(path) << c.text << ": " << path.message();
    EXPECT_EQ(path->ToString(), c.expected) << c.text;
    EXPECT_EQ(path->EndsWithSeparator(), c.endsWithSeparator) << c.text;
  }
}

TEST(WindowsPathTest, RefusesPathsWithoutADrive) {
  // Relative, rooted and UNC paths, a device name, and drive parts that are not exactly one
  // letter: a digit, nothing, two letters.
  for (const char* text : {"", "a\\b", "\\a\\b", "/home/bob", "\\\\server\\share\\x",
                           "//server/share", "\\\\.\\COM1", "1:\\x", ":\\x", "CC:\\x"}) {
    EXPECT_FALSE(WindowsPath::Parse(text)) << text;
  }
}

TEST(WindowsPathTest, WalksUpAndDown) {
  const WindowsPath path = WindowsPath::Parse("C:\\a\\b\\").value();
  // The trailing separator of "C:\a\b\" does not count as an empty last name.
  EXPECT_EQ(path.FileName(), "b");
  EXPECT_EQ(path.Parent().ToString(), "C:\\a");
  // Goes one step past the top: "C:\a", then "C:\", whose parent is again "C:\".
  EXPECT_EQ(path.Parent().Parent().Parent().ToString(), "C:\\");
  EXPECT_EQ(path.Child("c.txt").ToString(), "C:\\a\\b\\c.txt");
  // Parent gives "C:\a" without a separator; AsFolder puts it back.
  EXPECT_EQ(path.Parent().AsFolder().ToString(), "C:\\a\\");
  EXPECT_EQ(WindowsPath::Root('d'), WindowsPath::Parse("D:\\").value());
  EXPECT_EQ(WindowsPath::Root('d').FileName(), "");
}

} // namespace
} // namespace corvane::platform
