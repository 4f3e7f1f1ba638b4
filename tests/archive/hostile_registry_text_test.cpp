/*
 * Damages one registry export in many ways and follows it along two paths. The first test stays in
 * memory: it reads the whole text, then sends each line to the key or value parsers and checks
 * that what the escaped form accepts survives being written and parsed again. The second hands the
 * damaged lines to the importer, which writes to a registry in a temporary prefix, and then parses
 * the hive files found on disk. In both, a refusal is an acceptable outcome as long as it comes
 * with a message.
 */
#include <gtest/gtest.h>

#include "archive/registry_io.h"
#include "archive/registry_text.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "support/hive_builder.h"
#include "support/mutator.h"
#include "support/prefix_files.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::archive {
namespace {

// An export as this program writes it, with every value form and escapes in names.
constexpr std::string_view kExport = "REGEDIT4\r\n"
                                     "; Corvane escaped strings\r\n"
                                     "\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\K]\r\n"
                                     "\"\"=\"default\"\r\n"
                                     "\"Bytes\"=hex:01,FF\r\n"
                                     "\"Number\"=dword:0000000A\r\n"
                                     "\"Path \\\"quoted\\\"\"=\"C:\\\\dir\\\\ \\\"x\\\"\"\r\n"
                                     "\"Expand\"=hex(2):25,41,25,00\r\n"
                                     "\"List\"=hex(7):61,00,62,00,00\r\n"
                                     "\"Long\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                     "\"Odd\"=raw(2):61,00,62\r\n"
                                     "\"Wine\"=hex(ffff0007):05\r\n"
                                     "\"Grüße\"=\"Ärger\"\r\n"
                                     "\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\K\\A]\r\n"
                                     "\r\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\K\\B\\B1]\r\n"
                                     "\"Empty\"=hex:\r\n";

// Fragments for the mutator, chosen to hit the places where a parser must decide: lone brackets,
// quotes and backslashes, type prefixes without data, a dword of nine digits where 32 bits need at
// most eight, and line continuations. The header lines and the UTF-16 and UTF-8 byte order marks
// can change how the whole text is read, and the forms with a minus sign are the registry editor's
// notation for deleting a key or a value.
const std::vector<std::string> kRegTokens = {"[",
                                             "]",
                                             "\"",
                                             "\\\"",
                                             "\\\\",
                                             "=",
                                             "@=",
                                             "hex:",
                                             "hex(",
                                             "hex(7):",
                                             "hex(ffffffff):",
                                             "raw(1):",
                                             "dword:",
                                             ",",
                                             "dword:fffffffff",
                                             "\r\n[HKEY_DYN_DATA\\x]\r\n",
                                             "\r\n[HKEY_CURRENT_USER]\r\n",
                                             "\\",
                                             "\r\n[]\r\n",
                                             "\r\n[HKEY_USERS\\.Default\\x]\r\n",
                                             "REGEDIT4\r\n",
                                             "; Corvane escaped strings\r\n",
                                             "Windows Registry Editor Version 5.00\r\n",
                                             "; Corvane registry editor form\r\n",
                                             "\xFF\xFE",
                                             "\xEF\xBB\xBF",
                                             "[-",
                                             "=-",
                                             ",\\\r\n  ",
                                             "\\\r\n"};

// Each line of a damaged export parses to a value or an error that says what is
// wrong; a value read in the exact form is written back in a line that reads as it.
TEST(HostileRegistryTextTest, DamagedLinesGiveErrorsOrValuesThatComeBack) {
  const testing::Mutator mutator(kRegTokens);
  for (int i = 0; i < testing::Mutator::CaseCount(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const std::string bytes = mutator.Mutate(kExport, i);
    // A file that can be read comes in the importer's form, which is stable: bringing
    // it into that form again changes nothing (and so cannot change how it is read).
    auto read = ReadRegText(bytes, "damaged.reg");
    if (read) {
      EXPECT_EQ(NormalizedRegTextLines(*read), *read);
    } else {
      // The label passed to the reader must appear in the error, so that a user can tell which
      // file was refused.
      EXPECT_NE(read.message().find("damaged.reg"), std::string::npos);
    }
    // The lines are split from the damaged bytes, not taken from the result above, so the line
    // parsers also meet input that the whole-file reader refused.
    const std::vector<std::string> lines = RegTextLines(bytes);
    (void)FormOf(lines);
    for (const std::string& line : lines) {
      const std::string_view text = WithoutLeadingBlanks(line);
      if (text.empty()) continue;
      // Only a line that starts with a bracket after its blanks is a key line. Its result is
      // dropped, because either outcome is fine for damaged text; the call just has to return.
      if (text.front() == '[') {
        (void)ParseKeyLine(text);
        continue;
      }
      (void)ParseValueLine(text, RegTextForm::kEarlier);
      // The two editor forms are checked for a message on failure only; the round trip below
      // belongs to the escaped form.
      for (const RegTextForm editor : {RegTextForm::kEditor, RegTextForm::kUnicodeEditor}) {
        auto parts = ParseValueLineParts(text, editor);
        if (!parts) {
          EXPECT_FALSE(parts.message().empty());
        }
      }
      auto value = ParseValueLine(text, RegTextForm::kEscaped);
      if (!value) {
        EXPECT_FALSE(value.message().empty());
        continue;
      }
      // Success without a value is a third outcome beside an error and a parsed value, and it
      // leaves nothing to write back.
      if (!*value) continue;
      // The written line may be spelled differently from the damaged one, so the comparison is
      // between parsed names and values, not between the two texts.
      const std::string written = ValueLine(**value);
      auto back = ParseValueLine(written, RegTextForm::kEscaped);
      // This has to be an assertion that ends the test, since the next lines dereference the
      // result.
      ASSERT_TRUE(back.ok() && *back) << written;
      EXPECT_EQ((*back)->name, (*value)->name) << written;
      EXPECT_EQ((*back)->value, (*value)->value) << written;
    }
  }
}

// Damaged exports imported into a registry: an import stops at a bad line with a text
// that says why, and the hives it wrote stay files the registry and Wine can read.
TEST(HostileRegistryTextTest, DamagedImportsLeaveReadableHives) {
  testing::TempFolder temp;
  testing::PrefixFiles files(temp.path() / "prefix");
  platform::Prefix prefix(files.Root());
  const platform::RegistryOptions options = testing::IsolatedRegistryOptions(temp.path());
  // One registry serves all the rounds, so each import lands on whatever the earlier ones left in
  // the hives, including those that stopped halfway.
  platform::Registry registry(prefix, options);
  platform::FileSystem fileSystem(prefix);
  testing::ScriptedPrompts prompts;
  TIORegistry io(registry, fileSystem, prompts);
  io.SetImportSource(TExpImpSource::eiProperty);

  const testing::Mutator mutator(kRegTokens);
  for (int i = 0; i < testing::Mutator::CaseCount(40); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    // The lines are put straight into the importer's data, so no export file has to be written for
    // each round.
    io.RegistryData() = RegTextLines(mutator.Mutate(kExport, i));
    if (!io.ImportFile("")) {
      EXPECT_FALSE(io.LastErrorText().empty());
    }
    for (platform::Hive hive : {platform::Hive::kUser, platform::Hive::kMachine}) {
      const auto path = prefix.HivePath(hive);
      // A hive that no import has written yet has no file, and there is nothing to check for it.
      if (!std::filesystem::exists(path)) continue;
      auto text = platform::ReadFileBytes(path);
      ASSERT_TRUE(text.ok()) << text.message();
      // Parsing the bytes from disk, instead of asking the registry object, keeps its state in
      // memory from hiding a badly written file.
      auto parsed = platform::ParseHive(*text, path.string());
      ASSERT_TRUE(parsed.ok()) << parsed.message();
    }
  }
}

} // namespace
} // namespace corvane::archive
