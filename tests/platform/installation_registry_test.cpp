// The registry of a Windows installation on disk behind the same interface as a Wine
// prefix's: each root key leads to the hive Windows loads it from, names are found
// without regard to case on disk and in the hives, and a restore's changes reach the
// binary hives (as hivex reads them) or, where a hive must not be written, nothing does.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/installation.h"
#include "platform/prefix.h"
#include "platform/registry.h"
#include "support/hive_builder.h"
#include "support/host_files.h"
#include "support/installation_fixture.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::InstallationFixture;
using testing::WindowsLayout;

// Unwraps a result inside an expression. An error is recorded as a test failure with its message,
// and the test goes on with an empty T, so EXPECT_FALSE(Must(...)) still fails on an error
// although the fallback false would satisfy it.
template <class T> T Must(Result<T> result) {
  EXPECT_TRUE(result.ok()) << result.message();
  return result.ok() ? std::move(result).value() : T{};
}

// Binary mode and stream buffer iterators keep each byte as it is, so two reads can be compared
// exactly. A file that cannot be opened yields an empty string.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The keys are chosen to overlap: .eml is in both the user's and the machine's classes with
// different defaults, its Content Type and the whole of .dbx are only in the machine's. The tests
// on merging and on where a write lands depend on this split.
InstallationFixture MailInstallation(WindowsLayout layout) {
  InstallationFixture fixture;
  fixture.layout = layout;
  // The first list of keys goes into the user's own hive, the second into the user's classes hive,
  // whose paths start directly at the class name.
  fixture.users.push_back({"bob",
                           {{"Software\\Microsoft\\Outlook Express\\5.0",
                             {{"Store Root", RegistryValue::ExpandString("%UserProfile%\\Mail")}}},
                            {"Identities", {{"Default User ID", RegistryValue::String("{1234}")}}}},
                           {{".eml", {{"", RegistryValue::String("Outlook.File.eml.user")}}}}});
  // Paths here start below HKEY_LOCAL_MACHINE\Software, because that is where the hive is
  // attached; the tests therefore put "Software\" in front of them.
  fixture.softwareKeys = {{"Classes\\.eml",
                           {{"", RegistryValue::String("machine.eml")},
                            {"Content Type", RegistryValue::String("message/rfc822")}}},
                          {"Classes\\.dbx", {{"", RegistryValue::String("machine.dbx")}}},
                          {"Qualcomm\\Eudora\\CommandLine",
                           {{"Current", RegistryValue::String("C:\\Eudora\\Eudora.exe")}}}};
  fixture.systemKeys = {{"Select", {{"Current", RegistryValue::Dword(1)}}}};
  return fixture;
}

class InstallationRegistryTest : public ::testing::TestWithParam<WindowsLayout> {
protected:
  // The order matters: the hives must be on disk before the installation is opened, and the
  // registry is made from the paths that opening finds. Tests that damage a hive make a registry
  // of their own afterwards instead of using this one.
  void SetUp() override {
    testing::BuildInstallation(drive_, MailInstallation(GetParam()));
    installation_ = testing::OpenFixtureInstallation(drive_, "bob");
    registry_.emplace(Prefix::ForInstallation(installation_),
                      testing::IsolatedRegistryOptions(temp_.path()));
  }

  // Must stay the first member: drive_ is initialised from its path, and since members are
  // destroyed in reverse order the registry is gone before the folder is.
  testing::TempFolder temp_;
  std::filesystem::path drive_ = temp_.path() / "c";
  Installation installation_;
  // Optional because a Registry is built from an opened installation, which exists only once SetUp
  // has run.
  std::optional<Registry> registry_;
};

TEST_P(InstallationRegistryTest, EachRootLeadsToTheHiveWindowsLoadsItFrom) {
  Registry& registry = *registry_;
  // The path and the value name differ in case from the stored ones, and the REG_EXPAND_SZ text
  // comes back with its %UserProfile% unexpanded.
  EXPECT_EQ(Must(registry.Key(RootKey::kCurrentUser, "software\\microsoft\\OUTLOOK EXPRESS\\5.0")
                     .ReadString("store root")),
            "%UserProfile%\\Mail");
  EXPECT_EQ(Must(registry.Key(RootKey::kLocalMachine, "SOFTWARE\\Qualcomm\\Eudora\\CommandLine")
                     .ReadString("Current")),
            "C:\\Eudora\\Eudora.exe");
  EXPECT_EQ(Must(registry.Key(RootKey::kLocalMachine, "System\\Select").ReadDword("Current")), 1u);
  // The user's classes come from UsrClass.dat and win over the machine's; what only the
  // machine has shows through.
  EXPECT_EQ(Must(registry.Key(RootKey::kCurrentUser, "Software\\Classes\\.eml").ReadString("")),
            "Outlook.File.eml.user");
  // HKEY_CLASSES_ROOT is the merged view: .eml is answered from the user's classes, while .dbx,
  // which the user lacks, falls through to the machine's.
  EXPECT_EQ(Must(registry.Key(RootKey::kClassesRoot, ".eml").ReadString("")),
            "Outlook.File.eml.user");
  EXPECT_EQ(Must(registry.Key(RootKey::kClassesRoot, ".dbx").ReadString("")), "machine.dbx");
  // The classes of both are listed together, each name once; so are the values of a
  // class both hold, the user's over the machine's.
  EXPECT_EQ(Must(registry.Key(RootKey::kClassesRoot, "").SubkeyNames()),
            (std::vector<std::string>{".dbx", ".eml"}));
  // One key object draws on two hives: the default value is the user's, Content Type the
  // machine's. The default value exists in both but is listed once.
  const RegistryKey eml = registry.Key(RootKey::kClassesRoot, ".EML");
  EXPECT_EQ(Must(eml.ReadString("content type")), "message/rfc822");
  EXPECT_EQ(Must(eml.ValueNames()), (std::vector<std::string>{"", "Content Type"}));
  const std::vector<NamedValue> values = Must(eml.Values());
  // Fatal on a wrong count, since the next lines index into the vector.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].value, RegistryValue::String("Outlook.File.eml.user"));
  EXPECT_EQ(values[1].value, RegistryValue::String("message/rfc822"));
  const std::string sid = testing::FixtureUserSid(0);
  EXPECT_EQ(Must(registry.Key(RootKey::kUsers, sid + "\\Identities").ReadString("Default User ID")),
            "{1234}");
  // HKEY_USERS shows the one opened user twice, as Windows does: the profile hive under the SID
  // and the classes hive under the SID with "_Classes" added.
  EXPECT_EQ(Must(registry.Key(RootKey::kUsers, "").SubkeyNames()),
            (std::vector<std::string>{sid, sid + "_Classes"}));
  EXPECT_EQ(Must(registry.Key(RootKey::kLocalMachine, "").SubkeyNames()),
            (std::vector<std::string>{"SOFTWARE", "SYSTEM"}));
  // A SID with no hive loaded is a missing key and not an error; Must would report an error as a
  // failure.
  EXPECT_FALSE(Must(registry.Key(RootKey::kUsers, "S-1-5-21-9\\Software").Exists()));
  EXPECT_TRUE(registry.TakeWarnings().empty());
}

TEST_P(InstallationRegistryTest, ChangesReachTheBinaryHivesAndTheOriginalsAreKept) {
  Registry& registry = *registry_;
  {
    // The block ends the batch's life before the checks below. Keys made from the same registry
    // write into the open batch without being handed it.
    Result<RegistryBatch> batch = registry.BeginBatch();
    ASSERT_TRUE(batch.ok()) << batch.message();
    const RegistryKey account =
        registry.Key(RootKey::kCurrentUser, "Software\\Microsoft\\Internet Account Manager\\"
                                            "Accounts\\00000001");
    ASSERT_TRUE(account.SetString("POP3 Server", "pop.example.org").ok());
    ASSERT_TRUE(account.SetDword("POP3 Port", 110).ok());
    // .mbx is in neither classes hive and .eml is in both, so these two writes through the same
    // root are expected to end up in different files.
    ASSERT_TRUE(registry.Key(RootKey::kClassesRoot, ".mbx").SetString("", "Eudora.mbx").ok());
    ASSERT_TRUE(registry.Key(RootKey::kClassesRoot, ".eml").SetString("", "restored").ok());
    // A value or class that only the machine has is deleted from the machine's classes,
    // also where the user's classes hold the key.
    ASSERT_TRUE(Must(registry.Key(RootKey::kClassesRoot, ".eml").DeleteValue("Content Type")));
    ASSERT_TRUE(Must(registry.Key(RootKey::kClassesRoot, ".dbx").Delete()));
    // Deletes a whole tree: the fixture's value sits two levels further down, in
    // Eudora\CommandLine, and must go too.
    ASSERT_TRUE(registry.Key(RootKey::kLocalMachine, "Software\\Qualcomm").Delete().ok());
    ASSERT_TRUE(batch->Commit().ok());
  }
  const auto& hives = installation_;
  // From here the hive files are read directly, not through the registry, so a change held only in
  // memory would not pass.
  EXPECT_EQ(testing::ReadBinaryHiveValue(hives.userHive,
                                         "Software\\Microsoft\\Internet Account Manager\\"
                                         "Accounts\\00000001",
                                         "POP3 Port"),
            RegistryValue::Dword(110));
  // A new class goes to the machine's classes, an existing user class stays the user's.
  EXPECT_EQ(testing::ReadBinaryHiveValue(hives.softwareHive, "Classes\\.mbx", ""),
            RegistryValue::String("Eudora.mbx"));
  EXPECT_EQ(testing::ReadBinaryHiveValue(hives.userClassesHive, ".eml", ""),
            RegistryValue::String("restored"));
  // The machine's own default for .eml has to survive the write that went to the user's class,
  // although the same key in this hive lost its Content Type in the same batch.
  EXPECT_EQ(testing::ReadBinaryHiveValue(hives.softwareHive, "Classes\\.eml", ""),
            RegistryValue::String("machine.eml"));
  EXPECT_FALSE(testing::ReadBinaryHiveValue(hives.softwareHive, "Classes\\.eml", "Content Type"));
  EXPECT_FALSE(testing::ReadBinaryHiveValue(hives.softwareHive, "Classes\\.dbx", ""));
  EXPECT_FALSE(
      testing::ReadBinaryHiveValue(hives.softwareHive, "Qualcomm\\Eudora\\CommandLine", "Current"));
  // The hive the batch left alone has no copy beside it.
  const std::vector<std::string> userFolder = testing::NamesIn(hives.userHive.parent_path());
  // The batch set two values in this hive, yet one copy is expected: a copy is made per commit and
  // hive, not per value. The rfind at position 0 tests for a prefix.
  EXPECT_EQ(
      std::count_if(userFolder.begin(), userFolder.end(),
                    [](const std::string& n) { return n.rfind("NTUSER.DAT.corvane-", 0) == 0; }),
      1);
  // The software and system hives share this folder. The batch changed only the software hive, so
  // 2 hives + 1 copy = 3 names.
  const std::vector<std::string> config = testing::NamesIn(hives.systemHive.parent_path());
  EXPECT_EQ(config.size(), 3u) << ::testing::PrintToString(config); // two hives, one copy

  // A second registry on the same installation sees the changes.
  Registry again(Prefix::ForInstallation(installation_),
                 testing::IsolatedRegistryOptions(temp_.path()));
  EXPECT_EQ(Must(again
                     .Key(RootKey::kCurrentUser,
                          "Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001")
                     .ReadString("POP3 Server")),
            "pop.example.org");
}

TEST_P(InstallationRegistryTest, HiveNotCleanlyWrittenStopsTheWholeBatchAndChangesNothing) {
  // The hive is marked before the registry below is made, so that this registry loads it in that
  // state.
  testing::MarkBinaryHiveNotClean(installation_.userHive);
  Registry registry(Prefix::ForInstallation(installation_),
                    testing::IsolatedRegistryOptions(temp_.path()));
  // Taken after the marking, so that the comparison at the end shows only what the commit did.
  const std::string user = FileBytes(installation_.userHive);
  const std::string software = FileBytes(installation_.softwareHive);

  // Such a hive can still be read; the price is one warning that names the file. Only writing is
  // refused.
  EXPECT_EQ(Must(registry.Key(RootKey::kCurrentUser, "Identities").ReadString("Default User ID")),
            "{1234}");
  const std::vector<std::string> warnings = registry.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(installation_.userHive.string()), std::string::npos);

  // Opening the batch and setting values succeed; the refusal comes from Commit. The software hive
  // could be written by itself, and its change is made first, so the test would catch a commit
  // that writes hive by hive until one fails.
  Result<RegistryBatch> batch = registry.BeginBatch();
  ASSERT_TRUE(batch.ok()) << batch.message();
  ASSERT_TRUE(registry.Key(RootKey::kLocalMachine, "Software\\Corvane").SetDword("A", 1).ok());
  ASSERT_TRUE(registry.Key(RootKey::kCurrentUser, "Software\\Corvane").SetDword("A", 1).ok());
  Status committed = batch->Commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_NE(committed.message().find("fast startup"), std::string::npos) << committed.message();
  EXPECT_EQ(FileBytes(installation_.userHive), user);
  EXPECT_EQ(FileBytes(installation_.softwareHive), software);
  // The refused change must also vanish from the registry's own view, not just stay off the disk.
  EXPECT_FALSE(Must(registry.Key(RootKey::kLocalMachine, "Software\\Corvane").Exists()));
}

TEST_P(InstallationRegistryTest, DamagedHiveIsAnErrorNamingItAndOthersStillRead) {
  // A hive file starts with a 4096-byte header followed by bins in multiples of 4096 bytes, so
  // 6000 bytes leave the header and 1904 bytes of a first bin that is cut short.
  std::filesystem::resize_file(installation_.softwareHive, 6000);
  Registry registry(Prefix::ForInstallation(installation_),
                    testing::IsolatedRegistryOptions(temp_.path()));
  // Asks through the merged classes: the user's half is intact but has no .dbx, and the answer
  // must be an error rather than "no such value".
  Result<std::optional<std::string>> read =
      registry.Key(RootKey::kClassesRoot, ".dbx").ReadString("");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.message().find(installation_.softwareHive.string()), std::string::npos);
  // A write must not replace the damaged hive with a new one; the unchanged size on the next line
  // confirms it.
  EXPECT_FALSE(registry.Key(RootKey::kLocalMachine, "Software\\X").SetDword("A", 1).ok());
  EXPECT_EQ(std::filesystem::file_size(installation_.softwareHive), 6000u);
  EXPECT_EQ(Must(registry.Key(RootKey::kCurrentUser, "Identities").ReadString("Default User ID")),
            "{1234}");
}

// Windows keeps a few keys as links to others (CurrentControlSet, a user's classes);
// the registry follows them into the hive that holds the target.
TEST(InstallationLinksTest, LinkKeysAreFollowedAcrossHivesAndNeverEndlessly) {
  testing::TempFolder temp;
  InstallationFixture fixture;
  fixture.users = {{"bob", {{"Software\\Vendor", {{"Who", RegistryValue::String("bob")}}}}}};
  const std::string user = "\\REGISTRY\\USER\\" + testing::FixtureUserSid(0);
  // The third member makes a key a link to an absolute path in the kernel's spelling. Hop leads to
  // Mirror, which leads to Services; Loop leads to itself; ToUser crosses into another hive;
  // Hardware names a key that no hive on the disk holds.
  fixture.systemKeys = {
      {"Select", {{"Current", RegistryValue::Dword(1)}}},
      {"ControlSet001\\Services\\Mail", {{"Start", RegistryValue::Dword(2)}}},
      {"ControlSet001\\Mirror", {}, "\\Registry\\Machine\\System\\ControlSet001\\Services"},
      {"ControlSet001\\ToUser", {}, user + "\\Software"},
      {"ControlSet001\\Hop", {}, "\\Registry\\Machine\\System\\ControlSet001\\Mirror"},
      {"ControlSet001\\Loop", {}, "\\Registry\\Machine\\System\\ControlSet001\\Loop"},
      {"ControlSet001\\Hardware", {}, "\\Registry\\Machine\\Hardware\\Description"}};
  testing::BuildInstallation(temp.path() / "c", fixture);
  Registry registry(
      Prefix::ForInstallation(testing::OpenFixtureInstallation(temp.path() / "c", "bob")),
      testing::IsolatedRegistryOptions(temp.path()));

  const struct {
    const char* path;
    const char* value;
    // Empty means the read succeeds and finds nothing, which is what a link to an unloaded target
    // gives.
    std::optional<uint32_t> number;
  } numbers[] = {
      {"System\\CurrentControlSet\\Mirror\\Mail", "Start", 2},
      {"System\\ControlSet001\\hop\\mail", "Start", 2},
      {"System\\ControlSet001\\Hardware", "Start", std::nullopt},
  };
  // The first path goes CurrentControlSet, ControlSet001 (as Current is 1), Mirror, Services, then
  // Mail, whose Start is 2. The second takes two links, hop to Mirror to Services, with names in
  // another case.
  for (const auto& c : numbers)
    EXPECT_EQ(Must(registry.Key(RootKey::kLocalMachine, c.path).ReadDword(c.value)), c.number)
        << c.path;
  EXPECT_EQ(Must(registry.Key(RootKey::kLocalMachine, "System\\ControlSet001\\ToUser\\Vendor")
                     .ReadString("Who")),
            "bob");
  EXPECT_EQ(
      Must(registry.Key(RootKey::kLocalMachine, "System\\ControlSet001\\Mirror").SubkeyNames()),
      (std::vector<std::string>{"Mail"}));
  // A loop is an error, not a hang; a link out of the loaded hives makes no key.
  EXPECT_FALSE(registry.Key(RootKey::kLocalMachine, "System\\ControlSet001\\Loop").Exists().ok());
  EXPECT_FALSE(
      registry.Key(RootKey::kLocalMachine, "System\\ControlSet001\\Hardware\\X").Create().ok());

  // Writing through a link lands in the target's hive.
  ASSERT_TRUE(registry.Key(RootKey::kLocalMachine, "System\\ControlSet001\\ToUser\\Vendor")
                  .SetDword("Port", 110)
                  .ok());
  const Installation installation = testing::OpenFixtureInstallation(temp.path() / "c", "bob");
  // No batch was open, so the single SetDword has to have reached the user's hive file already,
  // though the key was addressed under HKEY_LOCAL_MACHINE.
  EXPECT_EQ(testing::ReadBinaryHiveValue(installation.userHive, "Software\\Vendor", "Port"),
            RegistryValue::Dword(110));
}

INSTANTIATE_TEST_SUITE_P(Layouts, InstallationRegistryTest,
                         ::testing::Values(WindowsLayout::kXp, WindowsLayout::kWindows10),
                         [](const auto& info) {
                           // Test names must be unique within the suite, so a third layout added
                           // above needs its own name here; it would otherwise also become
                           // "Windows10".
                           return info.param == WindowsLayout::kXp ? "Xp" : "Windows10";
                         });

// Paths read from a disk's registry are found below the disk and never lead off it.
TEST(InstallationUsersTest, NamesAreFoundWithoutCaseAndNeverLeaveTheDisk) {
  testing::TempFolder temp;
  // One level below the temporary folder, so that a path climbing out of the disk would give a
  // visibly different result.
  const std::filesystem::path disk = temp.path() / "disk";
  std::filesystem::create_directories(disk / "Users" / "Bob");
  const struct {
    const char* relative;
    std::filesystem::path expected;
  } cases[] = {
      {"users\\bob", disk / "Users" / "Bob"},
      {"Users\\..\\..\\outside", disk / "Users" / "outside"},
      {"..\\..\\etc/./passwd", disk / "etc" / "passwd"},
  };
  // A ".." is dropped, not applied: "Users\..\..\outside" keeps Users and outside. "." is dropped
  // too, and both slashes separate. Parts that exist take the disk's spelling, as users\bob
  // becomes Users/Bob; the others stay as given.
  for (const auto& c : cases)
    EXPECT_EQ(FindNoCase(disk, c.relative), c.expected) << c.relative;
}

TEST(InstallationUsersTest, ProfilesComeFromProfileListOrTheFoldersHoldingAUserHive) {
  testing::TempFolder temp;
  InstallationFixture listed;
  listed.users = {{"bob"}, {"Carol Ann"}};
  testing::BuildInstallation(temp.path() / "win10", listed);
  std::vector<InstallationUser> users = Must(ListInstallationUsers(temp.path() / "win10"));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].name, "bob");
  EXPECT_EQ(users[0].sid, testing::FixtureUserSid(0));
  EXPECT_EQ(users[1].profileFolder, temp.path() / "win10" / "Users" / "Carol Ann");

  // An XP disk without ProfileList entries: the profile folders with a user hive, but
  // not the template and service profiles.
  InstallationFixture unlisted;
  unlisted.layout = WindowsLayout::kXp;
  // The last member, false, keeps the user out of ProfileList, so only the folders on the disk are
  // left to go by. "Default User" is the template profile that must be passed over.
  unlisted.users = {{"alice", {}, {}, false}, {"Default User", {}, {}, false}};
  testing::BuildInstallation(temp.path() / "xp", unlisted);
  users = Must(ListInstallationUsers(temp.path() / "xp"));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, "alice");
  const Installation opened = OpenInstallation(temp.path() / "xp", users[0], {});
  EXPECT_EQ(opened.softwareHive,
            temp.path() / "xp" / "WINDOWS" / "system32" / "config" / "software");
  EXPECT_EQ(opened.userClassesHive.filename(), "UsrClass.dat");
  EXPECT_NE(opened.userClassesHive.string().find("Local Settings"), std::string::npos);

  // This folder contains two installations but is not one itself; the search does not descend into
  // them, and the error names the folder that was asked for.
  Result<std::vector<InstallationUser>> none = ListInstallationUsers(temp.path());
  ASSERT_FALSE(none.ok());
  EXPECT_NE(none.message().find(temp.path().string()), std::string::npos);
}

} // namespace
} // namespace corvane::platform
