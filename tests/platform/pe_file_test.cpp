/*
 * Checks the reading of exports and version data from PE files held as bytes. BuildPe produces an
 * image along with the offsets of its parts, so a test can overwrite one field and hand the bytes
 * to PeFile::FromBytes. Opening checks the headers and the section table; damage in the export or
 * version data shows only when that data is asked for. Three outcomes are kept apart: a failed
 * result for damaged data, false or an empty optional for something absent, and a value.
 */
#include "platform/pe_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/pe_writer.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::BuildPe;
using testing::PeBuild;
using testing::PeContents;
using testing::VersionResourceContents;

constexpr const char* kProductVersionPath = "StringFileInfo\\040904E4\\ProductVersion";

// Holds characters outside ASCII, an empty text, and a file version that differs from the product
// version, so that mixing the two up would show.
VersionResourceContents OperaLikeVersion() {
  VersionResourceContents version;
  version.fileVersion = {7, 54, 3869, 0};
  version.productVersion = {7, 54, 0, 1};
  version.strings = {{"CompanyName", "Example Software ASA"},
                     {"FileDescription", "Grüße – mail client"},
                     {"ProductVersion", "7.54"},
                     {"Comments", ""}};
  return version;
}

PeContents FullContents(bool pe32Plus) {
  PeContents contents;
  contents.pe32Plus = pe32Plus;
  // Not in alphabetical order, whereas ExportedNames is expected to list them sorted. Once sorted,
  // Beep comes first and ReplaceFile last, which the damage cases below rely on.
  contents.exports = {"ReplaceFile", "Beep", "GetLocaleInfoEx"};
  contents.version = OperaLikeVersion();
  return contents;
}

// Writes the low byte first, as PE fields are stored: 0x0107 becomes 07 01. Both bytes must
// already exist, as the string is not grown.
void Put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Writes the low half first, so 0x7FFF0000 is stored as 00 00 FF 7F.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// The parameter is true for PE32+ and false for PE32. Their optional headers differ in size, so
// what follows lies at other offsets.
class PeLayoutTest : public ::testing::TestWithParam<bool> {};

TEST_P(PeLayoutTest, ExportsAreFoundByExactName) {
  Result<PeFile> file = PeFile::FromBytes(BuildPe(FullContents(GetParam())).bytes);
  ASSERT_TRUE(file.ok()) << file.message();
  EXPECT_EQ(file->IsPe32Plus(), GetParam());

  Result<std::vector<std::string>> names = file->ExportedNames();
  ASSERT_TRUE(names.ok()) << names.message();
  EXPECT_EQ(*names, (std::vector<std::string>{"Beep", "GetLocaleInfoEx", "ReplaceFile"}));

  // Beside the three real names come a change of case, a name cut short, a longer one and the
  // empty name. None of these may match, so the comparison covers case and full length.
  const std::pair<const char*, bool> probes[] = {
      {"GetLocaleInfoEx", true},
      {"Beep", true},
      {"ReplaceFile", true},
      {"getlocaleinfoex", false},
      {"GetLocaleInfo", false},
      {"GetLocaleInfoExW", false},
      {"", false},
  };
  for (const auto& [name, exported] : probes) {
    Result<bool> found = file->Exports(name);
    ASSERT_TRUE(found.ok()) << found.message();
    EXPECT_EQ(*found, exported) << name;
  }
}

TEST_P(PeLayoutTest, VersionStringsAreReadByPath) {
  Result<PeFile> file = PeFile::FromBytes(BuildPe(FullContents(GetParam())).bytes);
  ASSERT_TRUE(file.ok()) << file.message();

  // A leading backslash is optional and case is ignored. Comments exists without text and gives an
  // empty string, while an unknown name, an unknown table, a path that goes on below a string and
  // the root alone give no text without being errors.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {kProductVersionPath, "7.54"},
      {"\\StringFileInfo\\040904E4\\CompanyName", "Example Software ASA"},
      {"stringfileinfo\\040904e4\\FILEDESCRIPTION", "Grüße – mail client"},
      {"StringFileInfo\\040904E4\\Comments", ""},
      {"StringFileInfo\\040904E4\\LegalCopyright", std::nullopt},
      {"StringFileInfo\\040704B0\\ProductVersion", std::nullopt},
      {"StringFileInfo\\040904E4\\ProductVersion\\Deeper", std::nullopt},
      {"\\", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    Result<std::optional<std::string>> text = file->VersionString(path);
    ASSERT_TRUE(text.ok()) << path << ": " << text.message();
    EXPECT_EQ(*text, expected) << path;
  }

  Result<std::optional<FixedFileVersion>> fixed = file->FixedVersion();
  ASSERT_TRUE(fixed.ok()) << fixed.message();
  ASSERT_TRUE(fixed->has_value());
  EXPECT_EQ(**fixed, (FixedFileVersion{{7, 54, 3869, 0}, {7, 54, 0, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PeLayoutTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// A file's texts are found in the table it lists as its translation, or failing that in
// one of the usual US-English tables, as programs that read version resources look.
TEST(PeFileTest, VersionTextComesFromTheTableTheFileNames) {
  using Strings = std::vector<std::pair<std::string, std::string>>;
  using Tables = std::vector<std::pair<std::string, Strings>>;
  const struct {
    const char* what;
    std::string firstTable;
    Strings firstStrings;
    Tables moreTables;
    // Unset means that firstTable is the listed one; an empty vector means no list. The order
    // counts: with 040904E4 listed before 041D04B0 the answer is `en`, although the `sv` table is
    // firstTable.
    std::optional<std::vector<std::string>> translations;
    // Unset when no text may be found. In the 7.54 case the listed 040704B0 holds only
    // CompanyName, so the search falls back to the US-English 040904E4; the unlisted 041104B0 is
    // never fallen back to.
    std::optional<std::string> expected;
  } kCases[] = {
      {"Unicode table it lists",
       "040904B0",
       {{"ProductVersion", "9.0.8112.16421"}},
       {},
       std::nullopt,
       "9.0.8112.16421"},
      {"another language it lists",
       "040704B0",
       {{"ProductVersion", "6.05"}},
       {},
       std::nullopt,
       "6.05"},
      {"its translations in their order",
       "041D04B0",
       {{"ProductVersion", "sv"}},
       {{"040904E4", {{"ProductVersion", "en"}}}},
       std::vector<std::string>{"040904E4", "041D04B0"},
       "en"},
      {"listed table without the text, US English has it",
       "040904E4",
       {{"ProductVersion", "7.54"}},
       {{"040704B0", {{"CompanyName", "x"}}}},
       std::vector<std::string>{"040704B0"},
       "7.54"},
      {"no translation list, US English Unicode",
       "040904B0",
       {{"ProductVersion", "9.64"}},
       {},
       std::vector<std::string>{},
       "9.64"},
      {"no translation list, US English neutral",
       "04090000",
       {{"ProductVersion", "2.1"}},
       {},
       std::vector<std::string>{},
       "2.1"},
      {"a translation naming no table",
       "040904E4",
       {{"ProductVersion", "7.0"}},
       {},
       std::vector<std::string>{"FFFFFFFF"},
       "7.0"},
      {"lower-case table name",
       "040904b0",
       {{"ProductVersion", "1.0"}},
       {},
       std::vector<std::string>{},
       "1.0"},
      // An unlisted table of another language is not guessed at.
      {"unlisted other language",
       "041104B0",
       {{"ProductVersion", "5.0"}},
       {},
       std::vector<std::string>{},
       std::nullopt},
      {"no such text anywhere",
       "040904B0",
       {{"FileVersion", "1.0"}},
       {},
       std::nullopt,
       std::nullopt},
  };
  for (const auto& testCase : kCases) {
    VersionResourceContents version;
    version.stringTable = testCase.firstTable;
    version.strings = testCase.firstStrings;
    version.moreTables = testCase.moreTables;
    version.translations = testCase.translations;
    for (bool pe32Plus : {false, true}) {
      Result<PeFile> file = PeFile::FromBytes(
          BuildPe({.pe32Plus = pe32Plus, .exports = {}, .version = version}).bytes);
      ASSERT_TRUE(file.ok()) << file.message();
      Result<std::optional<std::string>> text = file->VersionText("ProductVersion");
      ASSERT_TRUE(text.ok()) << testCase.what << ": " << text.message();
      EXPECT_EQ(*text, testCase.expected) << testCase.what;
    }
  }
  Result<PeFile> bare = PeFile::FromBytes(BuildPe(PeContents{}).bytes);
  ASSERT_TRUE(bare.ok()) << bare.message();
  EXPECT_EQ(bare->VersionText("ProductVersion").value(), std::nullopt);
}

TEST(PeFileTest, MissingTablesMeanNoExportsAndNoVersion) {
  Result<PeFile> bare = PeFile::FromBytes(BuildPe(PeContents{}).bytes);
  ASSERT_TRUE(bare.ok()) << bare.message();
  // Each value() needs a successful result, so an absent table has to be reported as nothing
  // found, not as an error.
  EXPECT_TRUE(bare->ExportedNames().value().empty());
  EXPECT_FALSE(bare->Exports("Beep").value());
  EXPECT_EQ(bare->VersionString(kProductVersionPath).value(), std::nullopt);
  EXPECT_EQ(bare->FixedVersion().value(), std::nullopt);
}

TEST(PeFileTest, NameWithEmptyFunctionSlotDoesNotResolve) {
  PeBuild build = BuildPe(FullContents(false));
  // The address table follows the 40-byte directory; slot 0 belongs to "Beep".
  Put32(build.bytes, build.exportDirectory + 40, 0);
  Result<PeFile> file = PeFile::FromBytes(build.bytes);
  ASSERT_TRUE(file.ok()) << file.message();
  // The name is still in the name table, but its address is 0, which marks an unused slot. The
  // answer is a plain no, and the other names keep resolving.
  EXPECT_FALSE(file->Exports("Beep").value());
  EXPECT_TRUE(file->Exports("GetLocaleInfoEx").value());
}

TEST(PeFileTest, OpenNamesTheFileItCannotRead) {
  corvane::testing::TempFolder folder;
  const auto kernel32 = folder.path() / "windows" / "system32" / "kernel32.dll";
  Result<PeFile> missing = PeFile::Open(kernel32);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find("kernel32.dll"), std::string::npos);

  corvane::testing::WritePe(kernel32, FullContents(true));
  Result<PeFile> file = PeFile::Open(kernel32);
  ASSERT_TRUE(file.ok()) << file.message();
  EXPECT_TRUE(file->Exports("GetLocaleInfoEx").value());
}

// The earliest step at which the damage must be reported. The steps before it have to succeed:
// kExports files still open, and kVersion files still open and resolve their exports.
enum class FailsAt { kOpening, kExports, kVersion };

struct Damage {
  const char* what;
  FailsAt failsAt;
  // Gets the bytes to change and the undamaged build, whose offsets say where to change them.
  std::function<void(std::string&, const PeBuild&)> apply;
};

TEST(PeFileTest, DamagedFilesAreErrors) {
  // Offsets count from the parts BuildPe reports. The 20-byte file header ends where the optional
  // header begins, so optionalHeader - 4 is its field for the optional header's size and
  // optionalHeader - 18 its section count. In the export directory, the counts of addresses and
  // names lie 20 and 24 bytes in. exportNames + 4 is the second name pointer, so the first, for
  // Beep, stays intact.
  const Damage damages[] = {
      {"empty file", FailsAt::kOpening, [](std::string& b, const PeBuild&) { b.clear(); }},
      {"cut inside the first header", FailsAt::kOpening,
       [](std::string& b, const PeBuild&) { b.resize(40); }},
      {"no MZ mark", FailsAt::kOpening, [](std::string& b, const PeBuild&) { b[0] = 'X'; }},
      {"PE header pointer past the end", FailsAt::kOpening,
       [](std::string& b, const PeBuild&) { Put32(b, 0x3C, 0xFFFFFFF0); }},
      {"wrong PE signature", FailsAt::kOpening,
       [](std::string& b, const PeBuild&) { b[0x41] = 'X'; }},
      {"unknown optional header", FailsAt::kOpening,
       [](std::string& b, const PeBuild& p) { Put16(b, p.optionalHeader, 0x107); }},
      {"optional header past the end", FailsAt::kOpening,
       [](std::string& b, const PeBuild& p) { Put16(b, p.optionalHeader - 4, 0xFFFF); }},
      {"optional header too short for its directories", FailsAt::kOpening,
       [](std::string& b, const PeBuild& p) { Put16(b, p.optionalHeader - 4, 64); }},
      {"section count past the end", FailsAt::kOpening,
       [](std::string& b, const PeBuild& p) { Put16(b, p.optionalHeader - 18, 0xFFFF); }},
      {"cut inside the section table", FailsAt::kOpening,
       [](std::string& b, const PeBuild& p) { b.resize(p.sectionTable + 20); }},
      {"export table outside every section", FailsAt::kExports,
       [](std::string& b, const PeBuild& p) { Put32(b, p.dataDirectories, 0x7FFF0000); }},
      {"export name count beyond the section", FailsAt::kExports,
       [](std::string& b, const PeBuild& p) { Put32(b, p.exportDirectory + 24, 0x10000000); }},
      {"export address count beyond the section", FailsAt::kExports,
       [](std::string& b, const PeBuild& p) { Put32(b, p.exportDirectory + 20, 0x10000000); }},
      {"export name outside the file", FailsAt::kExports,
       [](std::string& b, const PeBuild& p) { Put32(b, p.exportNames + 4, 0x7FFF0000); }},
      {"export name without its end", FailsAt::kExports,
       [](std::string& b, const PeBuild& p) {
         // ReplaceFile sorts last among the names. Overwriting from there to 0x200 bytes past the
         // start of the directory removes the zero byte that should end it.
         const std::size_t last = b.find("ReplaceFile", p.exportDirectory);
         for (std::size_t i = last; i < p.exportDirectory + 0x200; ++i)
           b[i] = 'A';
       }},
      {"cut inside the export section", FailsAt::kExports,
       [](std::string& b, const PeBuild& p) { b.resize(p.exportNames + 6); }},
      {"resource entry count beyond the section", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put16(b, p.resourceDirectory + 14, 0xFFFF); }},
      {"resource subdirectory outside the section", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) {
         // The top bit marks an offset that leads to another directory; the other 31 bits, here
         // 0x7FFFFFF0, count from the start of the resource data and land far beyond it. The next
         // case leaves the bit clear, so the type entry claims to lead straight to data at 72.
         Put32(b, p.resourceDirectory + 20, 0x80000000u | 0x7FFFFFF0u);
       }},
      {"resource type leading straight to data", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put32(b, p.resourceDirectory + 20, 72); }},
      {"resource language leading to a directory", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) {
         // Type, name and language each have a directory with a 16-byte header and one 8-byte
         // entry, so the directories start at 0, 24 and 48, and the last one's offset field is at
         // 48 + 16 + 4 = 68. Storing 48 there with the top bit set makes the language directory
         // lead to itself, where only data may follow.
         Put32(b, p.resourceDirectory + 68, 0x80000000u | 48);
       }},
      {"resource data entry outside the section", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put32(b, p.resourceDirectory + 68, 0x7FFFFFF0); }},
      {"version data outside every section", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put32(b, p.resourceDataEntry, 0x7FFF0000); }},
      {"version data longer than its section", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put32(b, p.resourceDataEntry + 4, 0x100000); }},
      {"version root longer than its data", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put16(b, p.versionData, 0xFFFF); }},
      {"version root shorter than a block header", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put16(b, p.versionData, 4); }},
      {"version key without its end", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put16(b, p.versionData, 20); }},
      // The string table block follows the root's 92 bytes of header, key and fixed part.
      {"version child shorter than a block header", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { Put16(b, p.versionData + 92, 2); }},
      {"cut inside the version data", FailsAt::kVersion,
       [](std::string& b, const PeBuild& p) { b.resize(p.versionData + 100); }},
  };

  for (bool pe32Plus : {false, true}) {
    // One intact build serves all cases of a layout; each case damages its own copy, so no damage
    // carries over.
    const PeBuild build = BuildPe(FullContents(pe32Plus));
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(damage.what) + (pe32Plus ? " (PE32+)" : " (PE32)"));
      std::string bytes = build.bytes;
      damage.apply(bytes, build);

      Result<PeFile> file = PeFile::FromBytes(bytes);
      if (damage.failsAt == FailsAt::kOpening) {
        EXPECT_FALSE(file.ok());
        continue;
      }
      ASSERT_TRUE(file.ok()) << file.message();
      if (damage.failsAt == FailsAt::kExports) {
        EXPECT_FALSE(file->ExportedNames().ok());
        // Looking up Beep must fail even where only another name is damaged, as in the case that
        // changes the second name pointer, so the lookup cannot simply stop at the first match.
        EXPECT_FALSE(file->Exports("Beep").ok());
      } else {
        // Damage to the version data must not spread to the exports.
        EXPECT_TRUE(file->Exports("Beep").value());
        Result<std::optional<std::string>> text = file->VersionString(kProductVersionPath);
        EXPECT_FALSE(text.ok()) << (text.ok() && *text ? **text : "");
      }
    }
  }
}

// Whatever one damaged byte or a cut does, reading stays inside the file; the sanitizer
// build turns any stray read into a failure.
TEST(PeFileTest, NoSingleByteDamageReadsOutsideTheFile) {
  for (bool pe32Plus : {false, true}) {
    const std::string original = BuildPe(FullContents(pe32Plus)).bytes;
    // The results are ignored, because a changed byte may leave the file readable or not; what
    // counts is where the reading goes.
    auto exercise = [](std::string bytes) {
      Result<PeFile> file = PeFile::FromBytes(std::move(bytes));
      if (!file) return;
      (void)file->ExportedNames();
      (void)file->Exports("GetLocaleInfoEx");
      (void)file->VersionString(kProductVersionPath);
      (void)file->FixedVersion();
    };
    for (std::size_t i = 0; i < original.size(); ++i) {
      // Zero, the largest positive signed byte, the sign bit alone and all ones push counts, sizes
      // and offsets towards their extremes.
      for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
        std::string bytes = original;
        bytes[i] = static_cast<char>(value);
        exercise(std::move(bytes));
      }
      // Cuts the intact file to its first i bytes, from empty up to one byte short. With the four
      // changed copies that makes five readings per byte and layout.
      exercise(original.substr(0, i));
    }
  }
}

} // namespace
} // namespace corvane::platform
