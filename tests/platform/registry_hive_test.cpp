/*
 * Exercises the conversion between Wine's registry text and the HiveFile tree, in both directions
 * and in memory. For values, a one-value hive is built and serialized, the text behind the key's
 * stamp is compared to the letter, and the whole is then parsed again and the value looked up by
 * path. Other tests start from text and check what the parser keeps, merges, sorts, drops or
 * rejects. The expected texts follow Wine's own form, down to line wraps and the order of keys.
 */
#include "platform/registry_hive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "support/hive_builder.h"
#include "support/wine_hive_text.h"

namespace corvane::platform {
namespace {

using testing::kFixtureTime;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes)
    out.push_back(static_cast<char>(b));
  return out;
}

std::string Utf16Bytes(std::u16string_view units) {
  std::string out;
  for (char16_t unit : units) {
    // Low byte first: U+20AC becomes AC 20. Units are not checked or paired, so lone surrogates
    // pass through.
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

// UTF-16LE bytes of the text with its terminating NUL, as a string value holds it.
std::string Terminated(std::u16string_view units) {
  return Utf16Bytes(units) + std::string(2, '\0');
}

HiveFile OneValueHive(std::string_view name, const RegistryValue& value) {
  return testing::BuildHive({{"Software\\Test", {{std::string(name), value}}}});
}

// The line (or wrapped lines) the writer produced for the one value of the hive.
std::string ValueText(const HiveFile& hive) {
  const std::string text = SerializeHive(hive);
  // Relies on the key having a #time line and on the value being the last thing in the text.
  // Without that line npos + 1 wraps to 0 and the cut falls after the first line of the hive.
  const size_t start = text.find("\n#time=");
  const size_t valueStart = text.find('\n', start + 1) + 1;
  return text.substr(valueStart);
}

HiveFile ParseOk(std::string_view text) {
  Result<HiveFile> hive = ParseHive(text, "test.reg");
  // EXPECT rather than ASSERT, because ASSERT returns without a value. After a failure the caller
  // gets an empty hive, in which FindValue gives null.
  EXPECT_TRUE(hive.ok()) << hive.message();
  return hive.ok() ? std::move(hive).value() : HiveFile();
}

// Walks the tree one path part at a time. The result points into the hive, so the hive must
// outlive it; an empty path means the root key.
const RegistryValue* FindValue(const HiveFile& hive, std::string_view path, std::string_view name) {
  const HiveKey* key = &hive.root();
  size_t start = 0;
  while (key != nullptr && start < path.size()) {
    // npos is cut to the path's length, which makes the last part end there. For "Software\Test"
    // the parts are 0 to 8 and 9 to 13; start then becomes 14 and the loop ends.
    const size_t end = std::min(path.find('\\', start), path.size());
    key = key->FindSubkey(path.substr(start, end - start));
    start = end + 1;
  }
  if (key == nullptr) return nullptr;
  const HiveValue* value = key->FindValue(name);
  return value ? &value->value : nullptr;
}

struct ValueCase {
  const char* what;
  RegistryValue value;
  const char* text; // as the writer must put it, after the value's name and "="
};

TEST(RegistryHiveTest, EveryValueTypeIsWrittenAsWineWritesItAndReadBackExactly) {
  // Data that fits its type gets the readable form; data that does not, such as a string without
  // its NUL or a dword of three bytes, falls back to hex with the type number. Text forms leave
  // off the last NUL: a, NUL, b, NUL, NUL is written "a\0b\0", and a lone NUL as "". Qword bytes
  // go lowest first.
  const ValueCase cases[] = {
      {"string", RegistryValue::String("C:\\users\\root"), "\"C:\\\\users\\\\root\"\n"},
      {"empty string", RegistryValue::String(""), "\"\"\n"},
      {"expandable string", RegistryValue::ExpandString("%USERPROFILE%\\Documents"),
       "str(2):\"%USERPROFILE%\\\\Documents\"\n"},
      {"multi-string", RegistryValue::MultiString({"cryptnet.dll"}),
       "str(7):\"cryptnet.dll\\0\"\n"},
      {"multi-string of two", RegistryValue::MultiString({"a", "b"}), "str(7):\"a\\0b\\0\"\n"},
      {"dword", RegistryValue::Dword(10), "dword:0000000a\n"},
      {"dword high", RegistryValue::Dword(0xFFFFFFFE), "dword:fffffffe\n"},
      {"binary", RegistryValue::Binary(Bytes({0x01, 0xFF})), "hex:01,ff\n"},
      {"empty binary", RegistryValue::Binary(""), "hex:\n"},
      {"qword", RegistryValue::Qword(0x0102030405060708ull), "hex(b):08,07,06,05,04,03,02,01\n"},
      {"driver type", RegistryValue::Raw(static_cast<ValueType>(0xffff0007), Bytes({3, 0, 0, 0})),
       "hex(ffff0007):03,00,00,00\n"},
      {"none", RegistryValue::Raw(ValueType::kNone, ""), "hex(0):\n"},
      {"empty string data", RegistryValue::Raw(ValueType::kString, ""), "hex(1):\n"},
      {"string without NUL", RegistryValue::Raw(ValueType::kString, Bytes({'a', 0})),
       "hex(1):61,00\n"},
      {"string of odd length", RegistryValue::Raw(ValueType::kExpandString, Bytes({'a', 0, 0})),
       "hex(2):61,00,00\n"},
      {"multi-string of one byte", RegistryValue::Raw(ValueType::kMultiString, Bytes({0})),
       "hex(7):00\n"},
      {"empty multi-string", RegistryValue::Raw(ValueType::kMultiString, Bytes({0, 0})),
       "str(7):\"\"\n"},
      {"string with inner NUL",
       RegistryValue::Raw(ValueType::kString, Terminated(std::u16string_view(u"a\0b", 3))),
       "\"a\\0b\"\n"},
      {"dword of three bytes", RegistryValue::Raw(ValueType::kDword, Bytes({1, 2, 3})),
       "hex(4):01,02,03\n"},
      {"big-endian dword", RegistryValue::Raw(ValueType::kDwordBigEndian, Bytes({0, 0, 0, 1})),
       "hex(5):00,00,00,01\n"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HiveFile hive = OneValueHive("v", c.value);
    EXPECT_EQ(ValueText(hive), "\"v\"=" + std::string(c.text));
    const HiveFile back = ParseOk(SerializeHive(hive));
    const RegistryValue* read = FindValue(back, "Software\\Test", "v");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type, c.value.type);
    EXPECT_EQ(read->data, c.value.data);
  }
}

struct EscapeCase {
  std::u16string units; // the string's text
  const char* written;  // between the quotation marks
};

TEST(RegistryHiveTest, StringEscapesFollowWineAndRoundTrip) {
  // The writer uses the shortest escape unless the next character could be read as part of it.
  // U+0001 before x is \1, but before 7 it is \001, since \17 would be one octal escape; é before
  // g is \xe9, before a \x00e9. The C++ literals are split for a like reason, and the one with a
  // NUL inside needs its length, 3, or it would end there.
  const EscapeCase cases[] = {
      {u"quote\"back\\slash", "quote\\\"back\\\\slash"},
      {u"\a\b\t\n\v\f\r\x1b", "\\a\\b\\t\\n\\v\\f\\r\\e"},
      {u"\x01x", "\\1x"},
      {u"\x01"
       u"7",
       "\\0017"}, // a digit after an octal escape forces three digits
      {u"\x1f", "\\37"},
      {std::u16string(u"a\0"
                      u"1",
                      3),
       "a\\0001"},
      {u"del\x7f", "del\x7f"}, // DEL stays raw
      {u"caf\u00e9g", "caf\\xe9g"},
      {u"\u00e9a", "\\x00e9a"}, // a hex digit after \x forces four digits
      {u"\u20ac1", "\\x20ac1"},
      {u"\u00ff"
       u"f",
       "\\x00fff"},
      {u"\U0001F600", "\\xd83d\\xde00"}, // outside the BMP: a surrogate pair
      {u"[brackets] stay", "[brackets] stay"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.written);
    const RegistryValue value = RegistryValue::Raw(ValueType::kString, Terminated(c.units));
    const HiveFile hive = OneValueHive("s", value);
    EXPECT_EQ(ValueText(hive), "\"s\"=\"" + std::string(c.written) + "\"\n");
    const HiveFile back = ParseOk(SerializeHive(hive));
    const RegistryValue* read = FindValue(back, "Software\\Test", "s");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data, value.data);
  }
}

TEST(RegistryHiveTest, ReaderAcceptsWhatWineAccepts) {
  struct ReadCase {
    const char* line;
    RegistryValue value;
  };
  // Forms the parser takes although the writer does not produce them: short or capital hex digits,
  // the str: prefix, a carriage return at the line end. Octal 101 and hex 41 are both 65, the
  // letter A.
  const ReadCase cases[] = {
      {"\"v\"=\"\\q\\[\\]\"", RegistryValue::String("q[]")}, // other escapes stand for themselves
      {"\"v\"=\"a\\xg\"", RegistryValue::String("axg")},     // \x without digits is an x
      {"\"v\"=\"\\101\\x41\"", RegistryValue::String("AA")},
      {"\"v\"=\"caf\xc3\xa9\"", RegistryValue::String("caf\xc3\xa9")}, // raw UTF-8
      {"\"v\"=str:\"plain\"", RegistryValue::String("plain")},
      {"\"v\"=dword:a", RegistryValue::Dword(10)},
      {"\"v\"=hex:1,FF", RegistryValue::Binary(Bytes({0x01, 0xFF}))},
      {"\"v\"=hex:01,02,\\\n    03", RegistryValue::Binary(Bytes({1, 2, 3}))},
      {"\"v\"=hex(2):41,00,00,00", RegistryValue::ExpandString("A")},
      {"\"v\"=\"crlf\"\r", RegistryValue::String("crlf")},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text =
        "WINE REGISTRY Version 2\n\n[Software\\\\Test] 1\n" + std::string(c.line) + "\n";
    const HiveFile hive = ParseOk(text);
    const RegistryValue* read = FindValue(hive, "Software\\Test", "v");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, c.value);
  }
}

TEST(RegistryHiveTest, WineHiveComesBackByteForByte) {
  const HiveFile hive = ParseOk(testing::kWineHiveText);
  EXPECT_EQ(SerializeHive(hive), testing::kWineHiveText);

  // appId holds the wow6432node key, the parent of AppId. The path is spelled "software" here and
  // "Software" further down, and both must reach a key.
  const HiveKey* appId =
      hive.root().FindSubkey("software")->FindSubkey("CLASSES")->FindSubkey("wow6432node");
  ASSERT_NE(appId, nullptr);
  const HiveKey* link = appId->FindSubkey("AppId");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->isLink());
  EXPECT_EQ(link->keyClass(), std::u16string(u"Class \"x\""));
  EXPECT_EQ(link->LinkTarget(), "\\Registry");
  EXPECT_NE(hive.root().FindSubkey("Software")->FindSubkey("Odd")->FindSubkey("Br[ack]et"),
            nullptr);
  EXPECT_EQ(hive.Arch(), "win64");
}

TEST(RegistryHiveTest, HexWrapsWhereWineWrapsForEveryNameLength) {
  // Bytes on the first line for a name of this many characters (quotes included), as
  // Wine wrote 60 bytes of data; every further line holds 25 bytes.
  const std::pair<size_t, size_t> cases[] = {{4, 23}, {24, 16}, {54, 6}, {59, 5},
                                             {60, 4}, {62, 4},  {74, 1}, {94, 1}};
  // 'Z' is 0x5a, so each byte puts exactly one letter a on its line; neither the name, made of n,
  // nor "hex" has one. Counting a therefore counts bytes.
  const std::string data(60, 'Z');
  for (const auto& [quotedLength, firstLineBytes] : cases) {
    SCOPED_TRACE(quotedLength);
    const std::string text =
        ValueText(OneValueHive(std::string(quotedLength - 2, 'n'), RegistryValue::Binary(data)));
    std::vector<size_t> bytesPerLine;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      bytesPerLine.push_back(static_cast<size_t>(std::count(line.begin(), line.end(), 'a')));
      start = end + 1;
    }
    ASSERT_GE(bytesPerLine.size(), 2u);
    EXPECT_EQ(bytesPerLine[0], firstLineBytes);
    // The last line is left out, since it holds the rest: for a quoted length of 4 the lines have
    // 23, 25 and 12 bytes. The sum below covers it.
    for (size_t i = 1; i + 1 < bytesPerLine.size(); ++i)
      EXPECT_EQ(bytesPerLine[i], 25u);
    EXPECT_EQ(std::accumulate(bytesPerLine.begin(), bytesPerLine.end(), size_t{0}), data.size());
  }
}

TEST(RegistryHiveTest, OrderIsWinesWhateverTheFileOrder) {
  const HiveFile hive = ParseOk("WINE REGISTRY Version 2\n\n"
                                "[AB2]\n\"b\"=\"\"\n\"A_\"=\"\"\n\"a[\"=\"\"\n\"AB\"=\"\"\n"
                                "[ab]\n[a_]\n[a[]\n[a\\\\x]\n");
  std::vector<std::string> keys;
  for (const auto& key : hive.root().subkeys())
    keys.push_back(key->name());
  // Names sort as if in lower case: [ is 0x5B, _ is 0x5F and b is 0x62. Folded to capitals, B at
  // 0x42 would put ab before a[. Key "a" has no section of its own and exists through its subkey.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "a[", "a_", "ab", "AB2"}));
  std::vector<std::string> values;
  for (const HiveValue& value : hive.root().FindSubkey("ab2")->values())
    values.push_back(value.name);
  EXPECT_EQ(values, (std::vector<std::string>{"a[", "A_", "AB", "b"}));
  // Subkeys follow their parent before the parent's next sibling.
  const std::string text = SerializeHive(hive);
  // Sorting whole paths would give the reverse, as [ (0x5B) comes before the backslash (0x5C).
  EXPECT_LT(text.find("[a\\\\x]"), text.find("[a\\[]"));
}

TEST(RegistryHiveTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  HiveFile hive = ParseOk("WINE REGISTRY Version 2\n\n"
                          "[Software\\\\Vendor]\n\"Name\"=\"one\"\n"
                          "[SOFTWARE\\\\VENDOR]\n\"NAME\"=\"two\"\n\"\xc3\x89t\xc3\xa9\"=\"x\"\n");
  const HiveKey* vendor = hive.root().FindSubkey("software")->FindSubkey("vendor");
  ASSERT_NE(vendor, nullptr);
  // Both sections go into one key: the first spelling of each name stays, and the later value
  // replaces the earlier.
  EXPECT_EQ(hive.root().subkeys().size(), 1u);
  EXPECT_EQ(vendor->name(), "Vendor");
  ASSERT_EQ(vendor->values().size(), 2u);
  EXPECT_EQ(vendor->FindValue("name")->name, "Name");
  EXPECT_EQ(vendor->FindValue("name")->value, RegistryValue::String("two"));
  EXPECT_NE(vendor->FindValue("\xc3\xa9T\xc3\x89"), nullptr); // "éTÉ" finds "Été"
}

TEST(RegistryHiveTest, UnknownOptionsStayWithTheirKeyAndCommentsGo) {
  // A line with one semicolon is dropped, while the ";;" line belongs to the header and stays. The
  // seconds already agree with #time, so the section line comes out as it went in.
  const HiveFile hive =
      ParseOk("WINE REGISTRY Version 2\n;; relative\n#arch=win32\n\n"
              "[Key] 1686960899\n#time=1d9a0b0c0d0e0f0\n; a comment\n#future=1\n\"v\"=\"x\"\n");
  EXPECT_EQ(SerializeHive(hive),
            "WINE REGISTRY Version 2\n;; relative\n#arch=win32\n\n"
            "[Key] 1686960899\n#time=1d9a0b0c0d0e0f0\n#future=1\n\"v\"=\"x\"\n");
  EXPECT_EQ(hive.Arch(), "win32");
}

TEST(RegistryHiveTest, TimeWinsOverSecondsAndKeysWithoutStampsStayWithout) {
  // #time counts steps of 100 nanoseconds from 1601; turned into Unix seconds it is 1686960899,
  // which replaces the 1700000000 read for A. B gets no stamp and C no #time line. The writer also
  // puts in the blank line that is lacking before C.
  const HiveFile hive = ParseOk(
      "WINE REGISTRY Version 2\n\n[A] 1700000000\n#time=1d9a0b0c0d0e0f0\n\n[B]\n\"v\"=\"1\"\n"
      "[C] 12\n");
  EXPECT_EQ(SerializeHive(hive),
            "WINE REGISTRY Version 2\n\n[A] 1686960899\n#time=1d9a0b0c0d0e0f0\n\n[B]\n\"v\"=\"1\"\n"
            "\n[C] 12\n");
}

TEST(RegistryHiveTest, NamesWithLoneSurrogatesAndControlCharactersRoundTrip) {
  HiveFile hive = HiveFile::NewFor(Hive::kUser);
  // 0xD800 is half of a surrogate pair and has no valid UTF-8 form, so the conversion to text must
  // keep it in a way that can be undone. The check further down therefore compares UTF-16 bytes.
  const std::string oddName = Utf16BytesToText(Utf16Bytes(u"a\xd800z\x01"));
  HiveKey& key = hive.root().AddSubkey(oddName);
  key.Touch(kFixtureTime);
  key.SetValue(oddName, RegistryValue::String("v"));
  const std::string text = SerializeHive(hive);
  EXPECT_NE(text.find("[a\\xd800z\\1]"), std::string::npos) << text;
  const HiveFile back = ParseOk(text);
  ASSERT_EQ(back.root().subkeys().size(), 1u);
  EXPECT_EQ(TextToUtf16Bytes(back.root().subkeys()[0]->name()), TextToUtf16Bytes(oddName));
  EXPECT_EQ(SerializeHive(back), text);
}

TEST(RegistryHiveTest, MalformedHiveNamesFileAndLine) {
  struct BadCase {
    const char* text;
    int line;
  };
  const BadCase cases[] = {
      {"REGEDIT4\n", 1},
      {"WINE REGISTRY Version 2\n\"v\"=\"x\"\n", 2},
      {"WINE REGISTRY Version 2\n\n[Key\n", 3},
      {"WINE REGISTRY Version 2\n\n[Key] 1 junk\n", 3},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=\"unterminated\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v=\"x\"\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=dword:xyz\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=hex:01 02\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=hex:01,\\\n  zz\n", 5},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=hex:01,\\\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=hex(x):01\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=other\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n\"v\"=\"x\" trailing\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n#time=zz\n", 4},
      {"WINE REGISTRY Version 2\n\n[Key]\n  stray\n", 4},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    Result<HiveFile> hive = ParseHive(c.text, "/prefix/user.reg");
    ASSERT_FALSE(hive.ok());
    EXPECT_NE(hive.message().find("\"/prefix/user.reg\", line " + std::to_string(c.line) + ":"),
              std::string::npos)
        << hive.message();
  }
}

TEST(RegistryHiveTest, EmptyTextIsAnEmptyHiveAndNewHivesHaveWinesHeader) {
  EXPECT_TRUE(ParseOk("").root().subkeys().empty());
  EXPECT_EQ(SerializeHive(HiveFile::NewFor(Hive::kMachine, "win32")),
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
            "#arch=win32\n");
  EXPECT_EQ(HiveFile::NewFor(Hive::kDefaultUser).header()[1],
            ";; All keys relative to REGISTRY\\\\User\\\\.Default");
}

} // namespace
} // namespace corvane::platform
