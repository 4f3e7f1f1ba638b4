#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/ini_document.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "support/mutator.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

// A profile file as clients and manifests write them: a few sections, numbered keys,
// quotes, comments, blanks, a repeated key and a section with no keys.
constexpr std::string_view kProfile = "; written by the client\r\n"
                                      "[Backup]\r\n"
                                      "EmailClient=Thunderbird\r\n"
                                      "Version = \"3.1\" \r\n"
                                      "\r\n"
                                      "[Identities]\r\n"
                                      "Item1=Main Identity\r\n"
                                      "Item2='Work'\r\n"
                                      "item1=shadowed\r\n"
                                      "[Directory]\r\n"
                                      "Dir1=Mail\\Local Folders\r\n"
                                      "Dir2=\r\n"
                                      "Dir3=Mail\\pop.example.com\\Inbox.sbd\r\n"
                                      "[Empty]\r\n"
                                      "\t[ Spaced ] trailing text\r\n"
                                      "key=value=with=equals\r\n"
                                      "line without equals\r\n";

const std::vector<std::string> kIniTokens = {"[",
                                             "]",
                                             "=",
                                             ";",
                                             "\"",
                                             "'",
                                             "\r\n",
                                             "\r",
                                             "\n",
                                             "\x1a",
                                             "\t",
                                             "[Backup]\r\n",
                                             "[Directory]\r\nDir9=..\\..\\x\r\n",
                                             "Item1="};

// Everything a reader can ask of a document, as one value to compare.
std::map<std::string, std::vector<std::string>> Contents(const IniDocument& document) {
  std::map<std::string, std::vector<std::string>> contents;
  for (const std::string& section : document.ReadSections()) {
    std::vector<std::string> lines = document.ReadSectionValues(section);
    for (const std::string& key : document.ReadSection(section)) {
      lines.push_back(key + " -> " + document.ReadString(section, key, "<none>"));
    }
    contents[section] = lines;
  }
  return contents;
}

// A damaged file reads without harm and comes back byte for byte; a change to one key
// leaves everything else as it read, and the changed key reads back.
TEST(HostileIniTest, DamagedDocumentsKeepTheirBytesAndTakeChanges) {
  const testing::Mutator mutator(kIniTokens);
  for (int i = 0; i < testing::Mutator::CaseCount(); ++i) {
    const std::string text = mutator.Mutate(kProfile, i);
    SCOPED_TRACE("case " + std::to_string(i));
    IniDocument document(text);
    ASSERT_EQ(document.Text(), text);
    std::map<std::string, std::vector<std::string>> before = Contents(document);

    ASSERT_TRUE(document.WriteString("Backup", "EmailClient", "Changed").ok());
    ASSERT_TRUE(document.WriteString("Corvane Check", "Key", "new").ok());
    const IniDocument reread(document.Text());
    EXPECT_EQ(reread.ReadString("backup", "emailclient", "<none>"), "Changed");
    EXPECT_EQ(reread.ReadString("Corvane Check", "Key", "<none>"), "new");

    document.EraseSection("Backup");
    document.EraseSection("Corvane Check");
    const IniDocument erased(document.Text());
    EXPECT_FALSE(erased.SectionExists("Backup"));
    std::map<std::string, std::vector<std::string>> after = Contents(erased);
    for (auto& [section, lines] : before) {
      if (!EqualsNoCase(section, "Backup")) {
        EXPECT_EQ(after[section], lines) << section;
      }
    }
  }
}

std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// A Unicode file that is no whole UTF-16 text: a line added to it could not be read
// back in either encoding, so it reads as empty, says why, and stays as it was.
TEST(HostileIniTest, DamagedUnicodeFilesRefuseChangesAndStayAsTheyWere) {
  using namespace std::string_literals;
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "unicode.ini";
  for (const std::string& bytes :
       {Utf16Le("[S]\r\nk=v\r\n") + "x"s, Utf16Le("[S]\r\nk=") + "\x00\xD8"s + Utf16Le("\r\n"),
        "\xFE\xFF\x00"s}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
    {
      IniFile file(path);
      EXPECT_NE(file.LoadStatus().message().find("damaged"), std::string::npos);
      EXPECT_FALSE(file.WriteString("S", "new", "1").ok());
      EXPECT_FALSE(file.Flush().ok());
    }
    EXPECT_EQ(*ReadFileBytes(path), bytes);
  }
}

// A Unicode profile file with broken UTF-16 either refuses changes or takes them
// without losing what the other sections held.
TEST(HostileIniTest, DamagedUnicodeFilesAreNeverWrittenWithLessThanTheyHeld) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "unicode.ini";
  const std::string valid = Utf16Le(kProfile);
  using namespace std::string_literals;
  const testing::Mutator mutator({"\x00\xD8"s, "\x00\xDC"s, "\xFF\xFE"s, "[\0"s, "]\0"s, "=\0"s});
  for (int i = 0; i < testing::Mutator::CaseCount(100); ++i) {
    const std::string bytes = mutator.Mutate(valid, i);
    SCOPED_TRACE("case " + std::to_string(i));
    ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
    std::map<std::string, std::string> before;
    {
      IniFile file(path);
      for (const std::string& section : file.ReadSections()) {
        // A repeated section reads as its first occurrence.
        if (before.count(section) != 0) continue;
        for (const std::string& line : file.ReadSectionValues(section))
          before[section] += line + "\n";
      }
      if (!file.WriteString("Corvane Check", "Key", "new").ok()) {
        EXPECT_FALSE(file.LoadStatus().ok());
        continue;
      }
      ASSERT_TRUE(file.Flush().ok());
    }
    IniFile file(path);
    ASSERT_TRUE(file.LoadStatus().ok()) << file.LoadStatus().message();
    EXPECT_EQ(file.ReadString("Corvane Check", "Key", "<none>"), "new");
    for (const auto& [section, lines] : before) {
      std::string now;
      for (const std::string& line : file.ReadSectionValues(section))
        now += line + "\n";
      EXPECT_EQ(now, lines) << section;
    }
  }
}

} // namespace
} // namespace corvane::platform
