#include <gtest/gtest.h>

#include "platform/registry_hive.h"
#include "support/mutator.h"

namespace corvane::platform {
namespace {

// A hive with every form the reader knows: implied parents, wrapped hex, a link with a
// class, escapes of every kind in names and strings, odd types, options it keeps.
constexpr std::string_view kHive = R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Control Panel\\Desktop\\WindowMetrics] 1797409671
#time=1dd8d37571337c4
"CaptionFont"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\
  00,00,00,00,00,00,00,22,4d,00,53,00,20,00,53,00,68,00,65,00,6c,00,6c,00,20,\
  00,00,00,00
"CaptionHeight"="18"
"Count"=dword:0000000a

[Software\\Classes\\Wow6432Node\\AppId] 1797409671
#time=1dd8d37575ec0e0
#class="Class \"x\""
#link
"SymbolicLinkValue"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,72,00,79,\
  00

[Software\\Odd\\Br\[ack\]et] 1797409677
#time=1dd8d375ab2d83a
#unknown=kept
@="\"C:\\Program Files\\x\\iexplore.exe\" %1"
"Dll"=str(7):"cryptnet.dll\0two\0"
"Esc\a\t\033"="\x00e9t\xe9\x20ac1 \xd83d\xde00 \1\0012"
"Na\"me"=hex(ffff1003):00,00
"Personal"=str(2):"%USERPROFILE%\\Documents"
"Quad"=hex(b):01,00,00,00,00,00,00,00
"Empty"=hex(1):
"Old"=str:"accepted"

[Software\\Odd\\Empty] 1797409677
#time=1dd8d375ab2d83a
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
