// Corvane's registry on a prefix as Debian's wineboot makes it, checked against Wine's
// own `reg` in both directions.

#include <gtest/gtest.h>

#include "platform/prefix.h"
#include "platform/registry.h"
#include "wine/real_wine.h"

namespace corvane::testing {
namespace {

using platform::RootKey;

// Corvane writes the values while its registry is open in the inner scope, then Wine's reg reads
// them in a process of its own.
TEST(WinebootPrefix, ValuesWrittenByCorvaneAreReadByWineReg) {
  CORVANE_REQUIRE_WINE();
  TempFolder temp;
  ClonedPrefix prefix(temp.path() / "prefix");
  {
    platform::Registry registry{platform::Prefix(prefix.Root())};
    const platform::RegistryKey key =
        registry.Key(RootKey::kCurrentUser, "Software\\Corvane Oracle\\Written");
    // The escaped bytes are an accented e and a euro sign in UTF-8, so the text reaches beyond
    // ASCII.
    ASSERT_TRUE(key.SetString("Text", "a \"quoted\" C:\\path \xc3\xa9\xe2\x82\xac").ok());
    ASSERT_TRUE(key.SetDword("Number", 0x1234abcd).ok());
    ASSERT_TRUE(key.SetExpandString("Expand", "%USERPROFILE%\\Mail").ok());
    // Shell folders are what every client's paths start from; wineboot wrote them.
    const platform::RegistryKey shellFolders =
        registry.Key(RootKey::kCurrentUser,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    platform::Result<std::optional<std::string>> appData = shellFolders.ReadString("AppData");
    // The outer result says whether the read worked, the inner optional whether the value exists;
    // both must hold before the double dereference.
    ASSERT_TRUE(appData.ok());
    ASSERT_TRUE(appData->has_value());
    EXPECT_NE((*appData)->find("\\AppData\\Roaming"), std::string::npos) << **appData;
  }
  const WineRun query = RealWine::Get().Run(
      prefix.Root(), {"wine", "reg", "query", "HKCU\\Software\\Corvane Oracle\\Written"});
  ASSERT_EQ(query.exitStatus, 0) << query.errors;
  EXPECT_NE(query.output.find("0x1234abcd"), std::string::npos) << query.output;
  // Finding the variable name itself shows that the text was stored unexpanded.
  EXPECT_NE(query.output.find("%USERPROFILE%\\Mail"), std::string::npos) << query.output;
  // Matches only the ASCII start of the text, so the check doesn't depend on how reg encodes the
  // other characters in its output.
  EXPECT_NE(query.output.find("a \"quoted\" C:\\path"), std::string::npos) << query.output;
}

} // namespace
} // namespace corvane::testing
