#include <gtest/gtest.h>

#include "platform/registry_hive.h"
#include "support/mutator.h"
#include "support/wine_hive_text.h"

namespace corvane::platform {
namespace {

// The valid hive the damage starts from: one as Wine writes it, and a key with the forms
// the reader accepts beyond those (options it keeps, escapes of every kind in names and
// strings, strings with several nulls, odd types, an empty value, the old string form).
const std::string kHive = std::string(testing::kWineHiveText) + R"(
[Software\\Odd\\Forms] 1797409677
#time=1dd8d375ab2d83a
#unknown=kept
"Dll"=str(7):"cryptnet.dll\0two\0"
"Esc\a\t\033"="\x00e9t\xe9\x20ac1 \xd83d\xde00 \1\0012"
"Quad"=hex(b):01,00,00,00,00,00,00,00
"Empty"=hex(1):
"Old"=str:"accepted"
)";

const std::vector<std::string> kHiveTokens = {
    "[",
    "]",
    "\\[",
    "\\]",
    "\\\\",
    "\"",
    "\\\"",
    "=",
    "@=",
    "\\x",
    "\\xd800",
    "\\xdc00",
    "\\x110000",
    "\\0",
    "\\777",
    "hex:",
    "hex(",
    "hex(7):",
    "hex(ffffffff):",
    ",",
    "\\\n  ",
    "dword:",
    "dword:fffffffff",
    "str(2):\"",
    "str(7):\"",
    "#time=",
    "#time=ffffffffffffffffff",
    "#link",
    "#class=\"",
    "\n[A] 4294967296\n",
    "\n[A\\\\B] 1\n#time=0\n",
    "\n\n",
    " 1797409677",
    ";",
};

// The reader either rejects a damaged hive with a message that names the file and the
// line, or reads a tree the writer can write; what it writes then reads back as written.
TEST(HostileHiveTest, DamagedHivesAreRejectedWithTheirLineOrReadConsistently) {
  ASSERT_TRUE(ParseHive(kHive, "user.reg").ok());
  const testing::Mutator mutator(kHiveTokens);
  int rejected = 0;
  for (int i = 0; i < testing::Mutator::CaseCount(); ++i) {
    const std::string text = mutator.Mutate(kHive, i);
    SCOPED_TRACE("case " + std::to_string(i));
    Result<HiveFile> hive = ParseHive(text, "/prefix/user.reg");
    if (!hive) {
      ++rejected;
      EXPECT_NE(hive.message().find("\"/prefix/user.reg\", line "), std::string::npos)
          << hive.message();
      continue;
    }
    const std::string written = SerializeHive(*hive);
    Result<HiveFile> back = ParseHive(written, "/prefix/user.reg");
    ASSERT_TRUE(back.ok()) << back.message() << "\n" << written;
    EXPECT_EQ(SerializeHive(*back), written);
  }
  // The damage must reach the checks: some inputs are refused, some still read.
  EXPECT_GT(rejected, 0);
  EXPECT_LT(rejected, testing::Mutator::CaseCount());
}

} // namespace
} // namespace corvane::platform
