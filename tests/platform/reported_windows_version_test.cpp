/*
 * Checks which Windows version is derived from the registry. The main test writes a machine hive
 * and a user hive per case into a new prefix, opens a registry on it and compares the answer with
 * the expected version; the other test looks up Wine's version names directly. The order shown is:
 * a known Wine name in the user's hive, then the NT version, then the 9x number, then no version
 * at all.
 */
#include "platform/reported_windows_version.h"

#include <gtest/gtest.h>

#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::HiveKeyFixture;
using Values = std::vector<std::pair<std::string, RegistryValue>>;

// The first three paths are planted in the machine's hive, the last one in the user's.
constexpr char kNtKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kProductOptions[] = "System\\CurrentControlSet\\Control\\ProductOptions";
constexpr char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kWineKey[] = "Software\\Wine";

// The values Wine's configuration tool writes for a version of the NT line (as read back
// from a prefix after "winecfg /v <name>").
Values NtValues(const char* version, const char* build) {
  // Both build values get the same text, so the expected version does not depend on which of them
  // is read.
  return {{"CurrentVersion", RegistryValue::String(version)},
          {"CurrentBuildNumber", RegistryValue::String(build)},
          {"CurrentBuild", RegistryValue::String(build)}};
}

// A build of 0 is what a missing build number comes out as, and server stays false unless the
// product type says otherwise.
WindowsVersion Nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                  bool server = false) {
  return {WindowsLine::kWindowsNt, major, minor, build, server};
}

// The major number is fixed at 4, so "4.10.2222" is written as Nine(10, 2222).
WindowsVersion Nine(std::uint32_t minor, std::uint32_t build) {
  return {WindowsLine::kWindows9x, 4, minor, build, false};
}

// A source that is absent, malformed or of the wrong type is passed over and the next one asked.
// With "6.x" as NT version and "4.0.950" as 9x number the answer is Nine(0, 950). The two sources
// differ in strictness: an NT version without a build still counts, with build 0, while the 9x
// number "4.10" without its third part states nothing.
TEST(ReportedWindowsVersionTest, FollowsWinesOrderOfTheRegistrysStatements) {
  const struct {
    const char* what;
    std::vector<HiveKeyFixture> machine;
    std::vector<HiveKeyFixture> user;
    // Empty when the registry states no version that can be used.
    std::optional<WindowsVersion> expected;
  } kCases[] = {
      {"nothing stated", {}, {}, std::nullopt},
      {"XP as winecfg writes it",
       {{kNtKey, NtValues("5.1", "2600")},
        {kProductOptions, {{"ProductType", RegistryValue::String("WinNT")}}}},
       {},
       Nt(5, 1, 2600)},
      // 64-bit XP and Server 2003 share their numbers; the product type decides.
      {"server product type",
       {{kNtKey, NtValues("5.2", "3790")},
        {kProductOptions, {{"ProductType", RegistryValue::String("ServerNT")}}}},
       {},
       Nt(5, 2, 3790, true)},
      {"no product type is a workstation",
       {{kNtKey, NtValues("10.0", "18362")}},
       {},
       Nt(10, 0, 18362)},
      {"no build number",
       {{kNtKey, {{"CurrentVersion", RegistryValue::String("6.1")}}}},
       {},
       Nt(6, 1, 0)},
      // Wine reads the NT version first and the 9x number only without one.
      {"NT before 9x",
       {{kNtKey, NtValues("6.1", "7601")},
        {kWindowsKey, {{"VersionNumber", RegistryValue::String("4.10.2222")}}}},
       {},
       Nt(6, 1, 7601)},
      {"9x number alone",
       {{kWindowsKey, {{"VersionNumber", RegistryValue::String("4.90.3000")}}}},
       {},
       Nine(90, 3000)},
      {"a malformed NT version gives way to the 9x number",
       {{kNtKey, NtValues("6.x", "7601")},
        {kWindowsKey, {{"VersionNumber", RegistryValue::String("4.0.950")}}}},
       {},
       Nine(0, 950)},
      {"malformed values state nothing",
       {{kNtKey, {{"CurrentVersion", RegistryValue::String("")}}},
        {kWindowsKey, {{"VersionNumber", RegistryValue::String("4.10")}}}},
       {},
       std::nullopt},
      {"a value of another type states nothing",
       {{kNtKey, {{"CurrentVersion", RegistryValue::Dword(6)}}}},
       {},
       std::nullopt},
      // Wine's own version name overrides the machine's keys ...
      {"Wine's name wins",
       {{kNtKey, NtValues("6.1", "7601")}},
       {{kWineKey, {{"Version", RegistryValue::String("winxp")}}}},
       Nt(5, 1, 2600)},
      {"Wine's 9x name",
       {},
       {{kWineKey, {{"Version", RegistryValue::String("win98")}}}},
       Nine(10, 2222)},
      // ... but only a name Wine knows, spelt as Wine spells it.
      {"unknown name",
       {{kNtKey, NtValues("5.2", "3790")}},
       {{kWineKey, {{"Version", RegistryValue::String("win12")}}}},
       Nt(5, 2, 3790)},
      {"names compare exactly",
       {{kNtKey, NtValues("6.1", "7601")}},
       {{kWineKey, {{"Version", RegistryValue::String("WinXP")}}}},
       Nt(6, 1, 7601)},
  };
  for (const auto& testCase : kCases) {
    // Made anew for each case, so a value planted for one row cannot answer for another.
    testing::TempFolder temp;
    Prefix prefix(temp.path() / "prefix");
    std::filesystem::create_directories(prefix.Root());
    // Both hives are written even if a row lists no keys for them, so "nothing stated" means hives
    // without entries, not missing files.
    testing::WriteHive(prefix, Hive::kMachine, testCase.machine);
    testing::WriteHive(prefix, Hive::kUser, testCase.user);
    Registry registry(prefix, testing::IsolatedRegistryOptions(temp.path() / "servers"));
    EXPECT_EQ(ReportedWindowsVersion(registry), testCase.expected) << testCase.what;
  }
}

TEST(ReportedWindowsVersionTest, KnowsTheNamesOfWinesConfiguration) {
  EXPECT_EQ(WineVersionNamed("win10"), Nt(10, 0, 18362));
  // "winxp64" and "win2003" give the same numbers and differ only in the server flag.
  EXPECT_EQ(WineVersionNamed("winxp64"), Nt(5, 2, 3790));
  EXPECT_EQ(WineVersionNamed("win2003"), Nt(5, 2, 3790, true));
  EXPECT_EQ(WineVersionNamed("win2k"), Nt(5, 0, 2195));
  EXPECT_EQ(WineVersionNamed("win95"), Nine(0, 950));
  // Names are matched whole: an empty name is unknown, and a leading blank is not trimmed away.
  EXPECT_EQ(WineVersionNamed(""), std::nullopt);
  EXPECT_EQ(WineVersionNamed(" winxp"), std::nullopt);
}

} // namespace
} // namespace corvane::platform
