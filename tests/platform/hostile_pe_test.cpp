#include <gtest/gtest.h>

#include "platform/pe_file.h"
#include "support/mutator.h"
#include "support/pe_writer.h"

namespace corvane::platform {
namespace {

// Several damages at once, offsets and sizes set to edge numbers among them: every
// question gets an answer or an error with a text, and the answers agree with each other.
TEST(HostilePeTest, StackedDamageGivesErrorsOrConsistentAnswers) {
  testing::VersionResourceContents version;
  version.fileVersion = {7, 54, 3869, 0};
  version.productVersion = {7, 54, 0, 1};
  version.strings = {{"CompanyName", "Example Software"}, {"ProductVersion", "7.54"}};
  const testing::Mutator mutator;
  for (bool pe32Plus : {false, true}) {
    const std::string original =
        testing::BuildPe({pe32Plus, {"Beep", "GetLocaleInfoEx", "ReplaceFile"}, version}).bytes;
    for (int i = 0; i < testing::Mutator::CaseCount(); ++i) {
      SCOPED_TRACE("case " + std::to_string(i) + (pe32Plus ? " (PE32+)" : " (PE32)"));
      Result<PeFile> file = PeFile::FromBytes(mutator.Mutate(original, i));
      if (!file) {
        EXPECT_FALSE(file.message().empty());
        continue;
      }
      Result<std::vector<std::string>> names = file->ExportedNames();
      if (names) {
        for (const std::string& name : *names) {
          Result<bool> exported = file->Exports(name);
          ASSERT_TRUE(exported.ok()) << exported.message();
          EXPECT_TRUE(*exported) << name;
        }
      } else {
        EXPECT_FALSE(names.message().empty());
        EXPECT_FALSE(file->Exports("Beep").ok());
      }
      Result<std::optional<std::string>> text =
          file->VersionString("StringFileInfo\\040904E4\\ProductVersion");
      if (!text) {
        EXPECT_FALSE(text.message().empty());
      }
      // The translation list is followed too: its pairs name tables to look into.
      Result<std::optional<std::string>> chosen = file->VersionText("ProductVersion");
      if (!chosen) {
        EXPECT_FALSE(chosen.message().empty());
      }
      Result<std::optional<FixedFileVersion>> fixed = file->FixedVersion();
      if (!fixed) {
        EXPECT_FALSE(fixed.message().empty());
      }
    }
  }
}

} // namespace
} // namespace corvane::platform
