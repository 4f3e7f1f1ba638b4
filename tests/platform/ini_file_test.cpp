/*
 * Checks profile files at two levels: IniDocument parses and keeps text in memory, and IniFile
 * ties such a document to a path. An IniFile loads when it is built, answers from memory, and
 * writes on Flush or when it is destroyed, which is why many tests put it in an inner scope before
 * they look at the disk. The tests compare whole files byte for byte, since an edit may change
 * only the lines it concerns. A file that could not be read refuses changes.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/ini_document.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using Lines = std::vector<std::string>;

class IniFileTest : public ::testing::Test {
protected:
  // Writes the bytes as given, in place of what an earlier call put under the same name. One test
  // uses this to change a file behind a live IniFile.
  std::filesystem::path Put(const std::string& bytes, const char* name = "test.ini") {
    const std::filesystem::path path = folder_.path() / name;
    EXPECT_TRUE(WriteFileAtomic(path, bytes).ok());
    return path;
  }
  // A failed read is recorded and gives an empty string, so the caller's comparison still runs.
  std::string Bytes(const std::filesystem::path& path) {
    Result<std::string> bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.ok()) << bytes.message();
    return bytes.value_or("");
  }

  testing::TempFolder folder_;
};

// One lookup in a text. The text is a std::string and the rest are plain literals, so only the
// text could carry null bytes.
struct ReadCase {
  const char* label;
  std::string text;
  const char* section;
  const char* key;
  const char* expected; // the default is "<default>"
};

TEST(IniDocumentTest, ReadStringFollowsTheProfileRules) {
  // Some rules worth a trace: "[a]b]" ends at its last bracket, so the name is "a]b". In
  // k="A"#13#10"B"#13#10" only the first and the last quote go, and the inner ones stay. A
  // repeated section is never merged: with a=1 in the first [S] and k in the second, asking for k
  // gives the default. A section or key with an empty name cannot be read at all.
  const ReadCase cases[] = {
      {"plain", "[Backup]\r\nEmailClient=Thunderbird\r\n", "Backup", "EmailClient", "Thunderbird"},
      {"blanks around everything", "  [ Backup ]\t\r\n \t EmailClient  =  Opera 7 \t\r\n", "Backup",
       "EmailClient", "Opera 7"},
      {"blanks in the caller's names", "[Backup]\nEmailClient=x\n", " Backup\t", " EmailClient ",
       "x"},
      {"empty value is no default", "[S]\r\nk=\r\n", "S", "k", ""},
      {"value keeps later equals signs", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
      {"semicolon inside a value is text", "[S]\r\nk=v ; note\r\n", "S", "k", "v ; note"},
      {"text after the header's bracket", "[S] ; the section\r\nk=v\r\n", "S", "k", "v"},
      {"last bracket ends the name", "[a]b]\r\nk=v\r\n", "a]b", "k", "v"},
      {"LF endings", "[S]\nk=v\n", "S", "k", "v"},
      {"lone CR endings", "[S]\rk=v\r", "S", "k", "v"},
      {"no final line ending", "[S]\r\nk=v", "S", "k", "v"},
      {"DOS end-of-file mark", "[S]\r\nk=v\r\n\x1a", "S", "k", "v"},
      {"non-UTF-8 bytes pass through", "[S]\r\nk=caf\xe9\r\n", "S", "k", "caf\xe9"},
      // Quotes: one enclosing pair of either kind goes; nothing else is touched.
      {"double quotes", "[S]\r\nk=\"quoted\"\r\n", "S", "k", "quoted"},
      {"single quotes", "[S]\r\nk='quoted'\r\n", "S", "k", "quoted"},
      {"quotes keep inner blanks", "[S]\r\nk=\" Restore Location \"\r\n", "S", "k",
       " Restore Location "},
      {"only the outer pair", "[S]\r\nk=\"A\"#13#10\"B\"#13#10\"\r\n", "S", "k",
       "A\"#13#10\"B\"#13#10"},
      {"empty quotes", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
      {"lone quote", "[S]\r\nk=\"\r\n", "S", "k", "\""},
      {"mismatched quotes", "[S]\r\nk=\"text'\r\n", "S", "k", "\"text'"},
      {"quote at one end only", "[S]\r\nk=\"text\r\n", "S", "k", "\"text"},
      // Case: ASCII and other scripts fold alike.
      {"ASCII case", "[Backup]\r\nEmailClient=x\r\n", "BACKUP", "emailclient", "x"},
      {"Latin-1 case", "[Éléments]\r\nClé=x\r\n", "éLÉMENTS", "CLÉ", "x"},
      {"Cyrillic case", "[ПОЧТА]\r\nКлюч=x\r\n", "почта", "КЛЮЧ", "x"},
      // First occurrence wins.
      {"duplicate key", "[S]\r\nk=first\r\nK=second\r\n", "S", "k", "first"},
      {"duplicate section", "[S]\r\na=1\r\n[s]\r\nk=second\r\n", "S", "k", "<default>"},
      {"duplicate section's first keys", "[S]\r\nk=first\r\n[s]\r\nk=second\r\n", "s", "k",
       "first"},
      // What is not a key.
      {"line without equals sign", "[S]\r\nk\r\nk=v\r\n", "S", "k", "v"},
      {"comment", "[S]\r\n;k=v\r\n", "S", ";k", "<default>"},
      {"lines before any section", "k=v\r\n[S]\r\n", "S", "k", "<default>"},
      {"key of another section", "[S]\r\n[T]\r\nk=v\r\n", "S", "k", "<default>"},
      {"missing section", "[S]\r\nk=v\r\n", "T", "k", "<default>"},
      {"missing key", "[S]\r\nk=v\r\n", "S", "j", "<default>"},
      {"empty names", "[]\r\n=v\r\n", "", "", "<default>"},
      {"empty text", "", "S", "k", "<default>"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(IniDocument(c.text).ReadString(c.section, c.key, "<default>"), c.expected) << c.label;
  }
}

TEST(IniDocumentTest, ListsSectionsKeysAndLines) {
  // Lines before [First] belong to no section. "[]" opens a section without a name, so it ends
  // [Empty] and hides hidden=1 from lookups. The second header, [first], matches the same name as
  // [First] and is shadowed by it.
  const IniDocument document("; preamble\r\n"
                             "orphan=1\r\n"
                             "[First]\r\n"
                             "a=1\n"
                             "  B  =  \"two\"  \r\n"
                             "; comment=no\r\n"
                             "  plain line  \r\n"
                             "\r\n"
                             "a = dup\r"
                             "=no key\r\n"
                             "[Empty]\r\n"
                             "[]\r\n"
                             "hidden=1\r\n"
                             "[first]\r\n"
                             "c=3\r\n");

  // A repeated section is listed again in its own spelling, in file order, although lookups reach
  // only the first.
  EXPECT_EQ(document.ReadSections(), (Lines{"First", "Empty", "first"}));
  // Keys come in file order with their own spelling, and the repeated "a" is listed twice. Lines
  // without "=" or without a key give no name.
  EXPECT_EQ(document.ReadSection("FIRST"), (Lines{"a", "B", "a"}));
  // Blanks around the key and the value go, but quotes stay, whereas ReadString would give two
  // without them. A line without "=" is kept; comments, empty lines and "=no key" are not.
  EXPECT_EQ(document.ReadSectionValues("first"),
            (Lines{"a=1", "B=\"two\"", "plain line", "a=dup"}));
  EXPECT_EQ(document.ReadSection("Empty"), Lines{});
  EXPECT_EQ(document.ReadSectionValues("Missing"), Lines{});

  EXPECT_TRUE(document.SectionExists("empty"));
  EXPECT_FALSE(document.SectionExists("Missing"));
  // The text does have a "[]" header, but an empty name never counts as a section.
  EXPECT_FALSE(document.SectionExists(""));
  EXPECT_TRUE(document.ValueExists("First", "b"));
  EXPECT_FALSE(document.ValueExists("First", "c")); // only in the second [first]
  EXPECT_FALSE(document.ValueExists("First", "plain line"));
  // The key stands above the first header, so no section owns it.
  EXPECT_FALSE(document.ValueExists("First", "orphan"));
}

TEST(IniDocumentTest, UntouchedTextComesBackByteForByte) {
  // Texts with mixed or missing line endings, broken headers and stray bytes. The last needs its
  // length of 15 spelled out, because a null byte sits in the middle.
  const std::string texts[] = {
      "",
      "\r\n\n\r\r\n",
      "[S]",
      "[S]\r\nk=v\r",
      "  [ S ] tail \n\tk = v \r\n;c\r\nplain\r\n\r\n",
      "[broken\nk=v\n[]\n=x\n",
      std::string("[S]\r\nk=a\0b\r\n\xff\xfe\x1a", 15),
  };
  for (const std::string& text : texts) {
    IniDocument document(text);
    EXPECT_EQ(document.Text(), text) << ::testing::PrintToString(text);
    // Neither parsing nor asking for the text may count as a change, as that would cause a
    // needless write.
    EXPECT_FALSE(document.Modified());
  }
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated) {
  const std::filesystem::path path = folder_.path() / "missing.ini";
  {
    IniFile ini(path);
    EXPECT_TRUE(ini.LoadStatus().ok());
    EXPECT_EQ(ini.ReadString("Backup", "EmailClient", "none"), "none");
    EXPECT_EQ(ini.ReadSections(), Lines{});
    EXPECT_EQ(ini.ReadSectionValues("Backup"), Lines{});
    EXPECT_FALSE(ini.SectionExists("Backup"));
    // Deleting what is not there succeeds without marking a change, so neither Flush nor the
    // destructor has a reason to create the file.
    EXPECT_TRUE(ini.DeleteKey("Backup", "EmailClient").ok());
    EXPECT_TRUE(ini.EraseSection("Backup").ok());
    EXPECT_TRUE(ini.Flush().ok());
  }
  // Checked after the inner scope, so the destructor has had its chance to write.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The file's bytes before and after one edit. An empty before stands for a file that does not
// exist yet.
struct EditCase {
  const char* label;
  std::string before;
  std::function<void(IniFile&)> edit;
  std::string after;
};

// Used by edits that have to be accepted; a refusal fails the test with the file's own message.
void Write(IniFile& ini, const char* section, const char* key, const std::string& value) {
  const Status status = ini.WriteString(section, key, value);
  EXPECT_TRUE(status.ok()) << status.message();
}

TEST_F(IniFileTest, EditsRewriteOnlyTheLinesTheyConcern) {
  // Lines the edits must leave alone: mixed endings, a comment, odd spacing, bytes that
  // are not UTF-8 and a line without "=".
  const std::string mixed = "; written by hand\r\n"
                            "[Main]\n"
                            "  Path   =  C:\\Mail\\caf\xe9  \r\n"
                            "Size=10\r"
                            "plain line\r\n"
                            "\r\n"
                            "; about [Other]\r\n"
                            "[Other]\r\n"
                            "x=1";
  // A replaced line is written anew as key=value: "  Path   =  ..." becomes "Path=D:\" with its
  // old ending. A new key goes after the section's last entry, here "plain line", and so stays
  // above the blank line and the comment that introduce the next section. If the last line has no
  // ending it gets one first: "x=1" becomes "x=1", CR LF, "y=2", CR LF. Erasing a section leaves
  // the comment above its header, because that line belongs to the section before.
  const EditCase cases[] = {
      {"replace keeps the key's spelling and its line's ending", mixed,
       [](IniFile& ini) { Write(ini, "MAIN", "path", "D:\\"); },
       "; written by hand\r\n[Main]\nPath=D:\\\r\nSize=10\rplain line\r\n\r\n"
       "; about [Other]\r\n[Other]\r\nx=1"},
      {"new key follows the section's last entry, before blanks and comments", mixed,
       [](IniFile& ini) { Write(ini, "Main", "New", "v"); },
       "; written by hand\r\n[Main]\n  Path   =  C:\\Mail\\caf\xe9  \r\nSize=10\r"
       "plain line\r\nNew=v\r\n\r\n; about [Other]\r\n[Other]\r\nx=1"},
      {"new key after a last line without ending", mixed,
       [](IniFile& ini) { Write(ini, "Other", "y", "2"); },
       "; written by hand\r\n[Main]\n  Path   =  C:\\Mail\\caf\xe9  \r\nSize=10\r"
       "plain line\r\n\r\n; about [Other]\r\n[Other]\r\nx=1\r\ny=2\r\n"},
      {"new section at the end", mixed,
       [](IniFile& ini) { Write(ini, "Backup", "EmailClient", "Eudora"); },
       mixed + "\r\n[Backup]\r\nEmailClient=Eudora\r\n"},
      {"delete a key", mixed, [](IniFile& ini) { ASSERT_TRUE(ini.DeleteKey("main", "SIZE").ok()); },
       "; written by hand\r\n[Main]\n  Path   =  C:\\Mail\\caf\xe9  \r\nplain line\r\n\r\n"
       "; about [Other]\r\n[Other]\r\nx=1"},
      {"erase a section", mixed, [](IniFile& ini) { ASSERT_TRUE(ini.EraseSection("other").ok()); },
       "; written by hand\r\n[Main]\n  Path   =  C:\\Mail\\caf\xe9  \r\nSize=10\r"
       "plain line\r\n\r\n; about [Other]\r\n"},
      {"a file of LF lines gets LF lines", "[A]\nx=1\n",
       [](IniFile& ini) {
         // The new key and the new section's header both take the LF the file already uses.
         Write(ini, "A", "y", "2");
         Write(ini, "B", "z", "3");
       },
       "[A]\nx=1\ny=2\n[B]\nz=3\n"},
      {"a new file gets CR LF lines", "",
       [](IniFile& ini) {
         Write(ini, "Backup", "EmailClient", "Thunderbird");
         Write(ini, "Identities", "Item1", "Main Identity");
         // Goes back to the first section, so the line has to land before [Identities] and not at
         // the end of the file.
         Write(ini, "Backup", "Extra", "1");
       },
       "[Backup]\r\nEmailClient=Thunderbird\r\nExtra=1\r\n[Identities]\r\nItem1=Main Identity\r\n"},
      {"a key under a header that ends the file", "[A]",
       [](IniFile& ini) { Write(ini, "a", "k", "v"); }, "[A]\r\nk=v\r\n"},
      {"a key into a section without entries", "[A]\r\n; note\r\n[B]\r\n",
       [](IniFile& ini) { Write(ini, "A", "k", "v"); }, "[A]\r\nk=v\r\n; note\r\n[B]\r\n"},
      {"values are written as given, leading blanks dropped", "",
       [](IniFile& ini) {
         // The quotes reach the disk, but ReadString would take this pair off again. Leading
         // blanks are dropped here, and reading would trim them anyway. The byte that is not UTF-8
         // goes out unchanged.
         Write(ini, "S", "q", "\"quoted\"");
         Write(ini, "S", "b", "  x");
         Write(ini, "S", "l", "caf\xe9");
       },
       "[S]\r\nq=\"quoted\"\r\nb=x\r\nl=caf\xe9\r\n"},
      {"writes go to the first of a repeated section", "[S]\r\na=1\r\n[S]\r\nk=old\r\n",
       [](IniFile& ini) { Write(ini, "S", "k", "new"); },
       "[S]\r\na=1\r\nk=new\r\n[S]\r\nk=old\r\n"},
      {"deleting removes every line of the key, erasing every copy of the section",
       "[S]\r\nk=1\r\nK=2\r\nj=3\r\n[T]\r\n[s]\r\nk=4\r\n",
       [](IniFile& ini) {
         // Both k=1 and K=2 have to go, or the second would surface as the key's value. k=4 under
         // the later [s] stays, and ValueExists does not see it because only the first section
         // counts.
         ASSERT_TRUE(ini.DeleteKey("S", "k").ok());
         EXPECT_FALSE(ini.ValueExists("S", "k"));
         ASSERT_TRUE(ini.EraseSection("T").ok());
       },
       "[S]\r\nj=3\r\n[s]\r\nk=4\r\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::filesystem::path path = folder_.path() / "edit.ini";
    // The cases share one path, so the previous result has to go before a case that starts without
    // a file.
    std::filesystem::remove(path);
    if (!c.before.empty()) Put(c.before, "edit.ini");
    IniFile ini(path);
    c.edit(ini);
    // Flushed explicitly because the bytes are read while the object still lives, before its
    // destructor could write.
    ASSERT_TRUE(ini.Flush().ok());
    EXPECT_EQ(Bytes(path), c.after);
  }
}

TEST_F(IniFileTest, WritesAreReadBackAndReachTheDiskOnFlushOrDestruction) {
  const std::filesystem::path path = folder_.path() / "infobak.ini";
  {
    IniFile ini(path);
    Write(ini, "Backup", "EmailClient", "OutlookExpress");
    Write(ini, "Identities", "Item1", "Main Identity");
    // Answered from memory, as the file does not exist yet.
    EXPECT_EQ(ini.ReadString("backup", "emailclient", ""), "OutlookExpress");
    EXPECT_EQ(ini.ReadSectionValues("Identities"), Lines{"Item1=Main Identity"});
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing is written before Flush
    ASSERT_TRUE(ini.Flush().ok());
    // A second object loads from disk, which shows that Flush wrote the text while the first one
    // is still open.
    EXPECT_EQ(IniFile(path).ReadString("Backup", "EmailClient", ""), "OutlookExpress");
    Write(ini, "Items", "Item1", "Mail"); // pending when the object goes
  }
  IniFile reread(path);
  EXPECT_EQ(reread.ReadSections(), (Lines{"Backup", "Identities", "Items"}));
  EXPECT_EQ(reread.ReadString("Items", "Item1", ""), "Mail");
}

// A write killed midway leaves its temporary file beside the profile file; the next
// write of the file removes it, and nothing that belongs to another file.
TEST_F(IniFileTest, AWriteRemovesWhatKilledWritesOfTheFileLeft) {
  // This name is the written file's own name with a suffix, and the next one is another file's. A
  // profile write removes only its own leftovers, whereas FileSystem's first write into a folder
  // clears those of other files too.
  const std::filesystem::path left = folder_.path() / "prefs.ini.corvane-Zz9Xq1";
  const std::filesystem::path other = folder_.path() / "other.ini.corvane-abcdef";
  for (const std::filesystem::path& path : {left, other})
    std::ofstream(path) << "left";
  IniFile ini(folder_.path() / "prefs.ini");
  Write(ini, "Backup", "EmailClient", "Opera");
  ASSERT_TRUE(ini.Flush().ok());
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(IniFileTest, UnchangedValuesDoNotRewriteTheFile) {
  const std::filesystem::path path = Put("[S]\r\nk=v\r\n");
  IniFile ini(path);
  // The object has already loaded the old text. If one of the calls below counted as a change,
  // Flush would put that text back over this one.
  Put("changed behind the object's back");
  // The names differ in case, but the value is the same, so nothing is marked as changed.
  Write(ini, "s", "K", "v");
  ASSERT_TRUE(ini.EraseSection("Missing").ok());
  ASSERT_TRUE(ini.DeleteKey("S", "missing").ok());
  ASSERT_TRUE(ini.Flush().ok());
  EXPECT_EQ(Bytes(path), "changed behind the object's back");
}

TEST_F(IniFileTest, RefusesWhatTheFileCouldNotHold) {
  const struct {
    const char* section;
    const char* key;
    // Each row would read back as something else: an empty name cannot be looked up, a line break
    // would split the line, "a=b" would become key "a", ";k" a comment and "[k]" a header.
    const char* value;
  } cases[] = {
      {"", "k", "v"},       {"  ", "k", "v"},     {"a\r\nb", "k", "v"}, {"S", "", "v"},
      {"S", "a=b", "v"},    {"S", ";k", "v"},     {"S", "[k]", "v"},    {"S", "a\nb", "v"},
      {"S", "k", "line\r"}, {"S", "k", "a\r\nb"},
  };
  const std::filesystem::path path = folder_.path() / "refused.ini";
  IniFile ini(path);
  for (const auto& c : cases) {
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value).ok())
        << "[" << c.section << "] " << c.key << "=" << c.value;
  }
  // A null byte in a key is refused too; the length is given so that it reaches the call.
  EXPECT_FALSE(ini.WriteString("S", std::string("k\0j", 3), "v").ok());
  // A refused write leaves nothing pending, so Flush succeeds and creates no file.
  ASSERT_TRUE(ini.Flush().ok());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverOverwritten) {
  // A folder in the file's place cannot be read; as on Windows it reads as empty, but
  // nothing may be written over it.
  const std::filesystem::path path = folder_.path() / "folder.ini";
  std::filesystem::create_directory(path);
  IniFile ini(path);
  EXPECT_FALSE(ini.LoadStatus().ok());
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
  EXPECT_FALSE(ini.WriteString("S", "k", "v").ok());
  // Refused although there is no such key, unlike with a missing file, where the same call
  // succeeds. What the unread file holds is unknown, so no answer about it can be trusted.
  EXPECT_FALSE(ini.DeleteKey("S", "k").ok());
  // Flush reports the failure even though no change was accepted, so a caller that checks only
  // Flush still learns of it.
  EXPECT_FALSE(ini.Flush().ok());
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(IniFileTest, ByteOrderMarksAreKept) {
  // UTF-8 with a mark: the mark is no part of the first section's name and stays.
  const std::filesystem::path utf8 = Put("\xEF\xBB\xBF[Language]\r\nLanguage=Français\r\n");
  {
    IniFile ini(utf8);
    EXPECT_EQ(ini.ReadString("language", "LANGUAGE", ""), "Français");
    // Written when the scope ends. The new line goes after the last entry, and the mark stays in
    // front of the first header.
    Write(ini, "Language", "Charset", "0");
  }
  EXPECT_EQ(Bytes(utf8), "\xEF\xBB\xBF[Language]\r\nLanguage=Français\r\nCharset=0\r\n");

  // UTF-16 in both byte orders is read and written back in its own encoding.
  const std::u16string text = u"[Язык]\r\nИмя=Русский\r\n";
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
    // Puts the byte order mark first and then each 16-bit unit as two bytes. The letter U+042F
    // becomes 04 2F in big-endian order and 2F 04 in little-endian order.
    auto encode = [bigEndian](std::u16string_view units) {
      std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
      }
      return bytes;
    };
    const std::filesystem::path utf16 = Put(encode(text), "unicode.ini");
    {
      IniFile ini(utf16);
      // Callers use UTF-8 names whatever the file's encoding is, and case is ignored for Cyrillic
      // here as well.
      EXPECT_EQ(ini.ReadString("язык", "имя", ""), "Русский");
      Write(ini, "Язык", "Код", "204");
    }
    // The whole file is compared, so the mark, the old lines and the added one all have to be in
    // the original byte order.
    EXPECT_EQ(Bytes(utf16), encode(text + u"Код=204\r\n"));
  }
}

TEST_F(IniFileTest, LongValuesAndLargeFilesAreReadWhole) {
  const std::filesystem::path path = folder_.path() / "large.ini";
  // Far longer than a fixed read buffer would usually hold, so a cut value would show.
  const std::string longValue(200000, 'x');
  {
    IniFile ini(path);
    // Neither this nor the writes in the loop are flushed by hand; the destructor writes them
    // together at the end of the scope.
    Write(ini, "S", "Long", longValue);
    for (int i = 1; i <= 2000; ++i) {
      Write(ini, ("Section" + std::to_string(i)).c_str(), "Dir1", std::to_string(i));
    }
  }
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "Long", ""), longValue);
  // The 2000 numbered sections and "S".
  EXPECT_EQ(ini.ReadSections().size(), 2001u);
  // A section near the end of the file, found in another case, shows that reading did not stop
  // early.
  EXPECT_EQ(ini.ReadString("SECTION1999", "dir1", ""), "1999");
}

} // namespace
} // namespace corvane::platform
