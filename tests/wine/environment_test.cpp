// What Corvane finds out about an environment, checked against what Debian's Wine makes
// and reports: the Windows version a prefix is set to play, the version texts of Wine's
// own programs, and the user folder of a prefix that Corvane made itself.

#include <gtest/gtest.h>

#include <set>

#include "clients/detection.h"
#include "platform/file_system.h"
#include "platform/pe_file.h"
#include "platform/prefix.h"
#include "platform/prefix_setup.h"
#include "platform/registry.h"
#include "support/scoped_environment.h"
#include "wine/real_wine.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using platform::RootKey;

std::string VersionNameOf(const fs::path& root) {
  platform::Prefix prefix(root);
  platform::Registry registry(prefix);
  platform::FileSystem files(prefix);
  return clients::WindowsVersionName(registry, files);
}

// Wine's system library exports Vista's functions in every prefix; the version the
// prefix is set to is the one its programs are told, and the one Corvane must take.
TEST(WineEnvironment, WindowsVersionIsTheOneThePrefixIsSetTo) {
  CORVANE_REQUIRE_WINE();
  TempFolder temp;
  ClonedPrefix prefix(temp.path() / "prefix");
  // A new prefix plays Windows 7.
  EXPECT_EQ(VersionNameOf(prefix.Root()), "OsWinVista");

  // A 64-bit prefix offers XP under the name "winxp64" (its "winxp" is 32-bit only).
  const struct {
    const char* setting;
    const char* expected;
  } kCases[] = {{"winxp64", "OsWinXP"}, {"win10", "OsWinVista"}};
  for (const auto& testCase : kCases) {
    const WineRun set =
        RealWine::Get().Run(prefix.Root(), {"wine", "winecfg", "/v", testCase.setting});
    ASSERT_EQ(set.exitStatus, 0) << testCase.setting << ": " << set.errors;
    // The server writes the hives when it ends.
    RealWine::Get().EndServer(prefix.Root());
    EXPECT_EQ(VersionNameOf(prefix.Root()), testCase.expected) << testCase.setting;
  }
}

// Wine's own browser keeps its version texts under US English in Unicode (040904B0), not
// in the Windows Latin 1 table that was once the only one read.
TEST(WineEnvironment, VersionTextOfWinesOwnProgramIsRead) {
  CORVANE_REQUIRE_WINE();
  platform::Result<platform::PeFile> browser = platform::PeFile::Open(
      RealWine::Get().WinebootPrefix() / "drive_c/Program Files/Internet Explorer/iexplore.exe");
  ASSERT_TRUE(browser.ok()) << browser.message();
  platform::Result<std::optional<std::string>> version = browser->VersionText("ProductVersion");
  ASSERT_TRUE(version.ok()) << version.message();
  EXPECT_EQ(*version, std::optional<std::string>("9.0.8112.16421"));
}

// The smallest prefix Corvane makes on a fresh machine is one Wine completes and then
// uses as it stands: the values written before and the user's profile folder. $USER
// holds a path here, which Wine reduces to its last component, as Corvane must.
TEST(WineEnvironment, PrefixMadeByCorvaneIsTakenOnByWine) {
  CORVANE_REQUIRE_WINE();
  TempFolder temp;
  const fs::path root = temp.path() / "made";
  const std::string user = "home/oracle";
  {
    ScopedEnvironment userVariable("USER", user);
    platform::Prefix prefix(root);
    ASSERT_EQ(prefix.UserName(), "oracle");
    platform::Result<bool> made = platform::EnsurePrefix(prefix);
    ASSERT_TRUE(made.ok()) << made.message();
    ASSERT_TRUE(*made);
    platform::Registry registry(prefix);
    ASSERT_TRUE(registry.Key(RootKey::kCurrentUser, "Software\\Corvane Oracle")
                    .SetString("Made", "before Wine")
                    .ok());
  }

  const WineEnvironment environment{{"USER", user}};
  const WineRun update = RealWine::Get().Run(root, {"wineboot", "-u"}, environment);
  ASSERT_EQ(update.exitStatus, 0) << update.errors;
  const WineRun query = RealWine::Get().Run(
      root, {"wine", "reg", "query", "HKCU\\Software\\Corvane Oracle"}, environment);
  EXPECT_EQ(query.exitStatus, 0) << query.errors;
  EXPECT_NE(query.output.find("before Wine"), std::string::npos) << query.output;
  RealWine::Get().EndServer(root, environment);

  // Wine's own shell folders lead into the profile Corvane made, and Wine made no other.
  platform::Registry registry{platform::Prefix(root)};
  platform::Result<std::optional<std::string>> appData =
      registry
          .Key(RootKey::kCurrentUser,
               "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")
          .ReadString("AppData");
  ASSERT_TRUE(appData.ok()) << appData.message();
  EXPECT_EQ(*appData, std::optional<std::string>("C:\\users\\oracle\\AppData\\Roaming"));
  std::set<std::string> profiles;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "drive_c/users"))
    profiles.insert(entry.path().filename().string());
  EXPECT_EQ(profiles, (std::set<std::string>{"Public", "oracle"}));
}

} // namespace
} // namespace corvane::testing
