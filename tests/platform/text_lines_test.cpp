/*
 * Checks splitting text into lines and writing, appending and reading files of lines. Written
 * files are compared through ReadFileBytes, byte for byte, so a mistake shared by the writer and
 * ReadTextLines cannot cancel itself out. Each test that touches the disk works in a temporary
 * folder of its own.
 */
#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLinesTest, SplitsAtEveryKindOfLineEnding) {
  const struct {
    std::string text;
    // An ending closes a line instead of separating two: "a\nb\n" gives two lines, "\r\n" one
    // empty line and "" none.
    Lines lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},   // LF then CR is two endings
      {"a\r\r\nb", {"a", "", "b"}}, // a lone CR before a CR LF
      {"mix\r\nof\nall\rkinds", {"mix", "of", "all", "kinds"}},
      {"caf\xe9\r\n\xff\xfe", {"caf\xe9", "\xff\xfe"}}, // bytes stay bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << ::testing::PrintToString(c.text);
  }
}

TEST(TextLinesTest, WritesCrLfAndReadsBackTheSameLines) {
  corvane::testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "export.reg";
  const Lines lines = {"REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Caf\xe9]", "\"a\"=\"b\""};
  ASSERT_TRUE(WriteTextLines(path, lines).ok());
  EXPECT_EQ(ReadFileBytes(path).value_or(""),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Caf\xe9]\r\n\"a\"=\"b\"\r\n");
  const Result<Lines> read = ReadTextLines(path);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(*read, lines);

  ASSERT_TRUE(WriteTextLines(path, {}).ok());
  // The expected content is empty here, so the fallback has to be something else, or a failed read
  // would pass as an empty file.
  EXPECT_EQ(ReadFileBytes(path).value_or("?"), "");
}

TEST(TextLinesTest, AppendNeverJoinsALineToTheLastOne) {
  corvane::testing::TempFolder folder;
  const struct {
    const char* label;
    const char* before; // nullptr: no file
    // Bytes already in the file stay as they are: "a\n" keeps its bare LF, and only an unfinished
    // "b" gets a CR LF before "x".
    const char* after;
  } cases[] = {
      {"missing file", nullptr, "x\r\ny\r\n"},
      {"empty file", "", "x\r\ny\r\n"},
      {"ending kept", "a\n", "a\nx\r\ny\r\n"},
      {"last line without ending", "a\r\nb", "a\r\nb\r\nx\r\ny\r\n"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path path = folder.path() / "list.txt";
    // The cases share one path, so a nullptr case finds no file wherever it stands in the table.
    // Removing a missing file is no error.
    std::filesystem::remove(path);
    if (c.before) {
      ASSERT_TRUE(WriteFileAtomic(path, c.before).ok());
    }
    ASSERT_TRUE(AppendTextLines(path, {"x", "y"}).ok()) << c.label;
    EXPECT_EQ(ReadFileBytes(path).value_or("?"), c.after) << c.label;
  }
}

TEST(TextLinesTest, ReadingAMissingFileFails) {
  corvane::testing::TempFolder folder;
  const Result<Lines> read = ReadTextLines(folder.path() / "missing.txt");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.message().find("missing.txt"), std::string::npos);
}

} // namespace
} // namespace corvane::platform
