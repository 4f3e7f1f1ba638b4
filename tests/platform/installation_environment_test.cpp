// A Windows installation on disk seen through the platform's other interfaces: its drives,
// its user's shell folders and variables in the XP and Vista layouts and where they lead
// on its disks, its Windows version and its current control set, and that it is never
// "completed" like a fresh prefix.

#include <gtest/gtest.h>

#include "platform/path_mapper.h"
#include "platform/prefix_setup.h"
#include "platform/registry.h"
#include "platform/reported_windows_version.h"
#include "platform/shell_folders.h"
#include "support/hive_builder.h"
#include "support/host_files.h"
#include "support/installation_fixture.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

using testing::InstallationFixture;
using testing::WindowsLayout;

constexpr std::string_view kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::string_view kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TEST(InstallationEnvironmentTest, DrivesAreTheInstallationTheGivenFoldersAndTheHost) {
  testing::TempFolder temp;
  InstallationFixture fixture;
  fixture.users = {{"bob"}};
  testing::BuildInstallation(temp.path() / "c", fixture);
  std::filesystem::create_directories(temp.path() / "d" / "Mail");
  Installation installation = testing::OpenFixtureInstallation(temp.path() / "c", "bob");
  installation.otherDrives = {{'D', temp.path() / "d"}};
  const PathMapper mapper(Prefix::ForInstallation(installation));

  EXPECT_EQ(mapper.DriveLetters(), (std::vector<char>{'C', 'D', 'Z'}));
  EXPECT_EQ(*mapper.ToHostPath("c:\\USERS\\Bob\\ntuser.dat"),
            temp.path() / "c" / "Users" / "bob" / "NTUSER.DAT");
  EXPECT_EQ(*mapper.ToHostPath("D:\\mail\\x.mbx"), temp.path() / "d" / "Mail" / "x.mbx");
  EXPECT_EQ(mapper.ToWindowsPath(temp.path() / "c" / "Users")->ToString(), "C:\\Users");
  EXPECT_EQ(mapper.ToWindowsPath("/")->ToString(), "Z:\\");
  EXPECT_FALSE(mapper.DriveRoot('E').ok());
  EXPECT_FALSE(*mapper.StaysInsideDrive(*WindowsPath::Parse("Z:\\etc")));
  EXPECT_FALSE(PrefixNeedsSetup(Prefix::ForInstallation(installation)));
}

struct LayoutCase {
  WindowsLayout layout;
  const char* profile;
  const char* documents;       // without a value in "User Shell Folders"
  const char* documentsOnDisk; // its folder as the disk spells it, below C:
  const char* temp;
  const char* windows;
  const char* allUsers;
};

TEST(InstallationEnvironmentTest, ShellFoldersFollowTheUsersHiveAndTheLayoutsDefaults) {
  const LayoutCase cases[] = {
      {WindowsLayout::kXp, "C:\\Documents and Settings\\bob",
       "C:\\Documents and Settings\\bob\\My Documents", "Documents and Settings/bob/my documents",
       "C:\\Documents and Settings\\bob\\Local Settings\\Temp\\", "C:\\WINDOWS",
       "C:\\Documents and Settings\\All Users"},
      {WindowsLayout::kWindows10, "C:\\Users\\bob", "C:\\Users\\bob\\Documents",
       "Users/bob/DOCUMENTS", "C:\\Users\\bob\\AppData\\Local\\Temp\\", "C:\\Windows",
       "C:\\ProgramData"},
  };
  for (const LayoutCase& c : cases) {
    testing::TempFolder temp;
    InstallationFixture fixture;
    fixture.layout = c.layout;
    fixture.users = {{"bob",
                      {{std::string(kUserShellFolders),
                        {{"Favorites", RegistryValue::ExpandString("%USERPROFILE%\\Lesezeichen")},
                         // Stored as REG_SZ by some tools, and still expanded by Windows.
                         {"Local AppData", RegistryValue::String("%USERPROFILE%\\Lokal")},
                         {"Cache", RegistryValue::ExpandString("%APPDATA%\\Cache")},
                         {"Desktop", RegistryValue::ExpandString("%SystemDrive%\\Desk")},
                         {"My Pictures", RegistryValue::String("d:\\pictures")},
                         // A reference to itself must not hang the program.
                         {"AppData", RegistryValue::ExpandString("%APPDATA%")}}},
                       {std::string(kShellFolders),
                        {{"Favorites", RegistryValue::String("C:\\stale")},
                         {"Personal", RegistryValue::String("C:\\stale documents")},
                         {"My Music", RegistryValue::String("D:\\Music")}}}}}};
    testing::BuildInstallation(temp.path() / "c", fixture);
    std::filesystem::create_directories(temp.path() / "c" / c.documentsOnDisk);
    std::filesystem::create_directories(temp.path() / "d" / "Pictures");
    Installation installation = testing::OpenFixtureInstallation(temp.path() / "c", "bob");
    installation.otherDrives = {{'D', temp.path() / "d"}};
    Registry registry(Prefix::ForInstallation(installation),
                      testing::IsolatedRegistryOptions(temp.path()));
    // A profile whose "User Shell Folders" lacks a folder: Windows puts it at its default
    // place, whatever the stale mirror says.
    const Result<bool> deleted =
        registry.Key(RootKey::kCurrentUser, kUserShellFolders).DeleteValue("Personal");
    ASSERT_TRUE(deleted.ok() && *deleted) << deleted.message();
    const ShellFolders folders(registry);
    const std::string profile = c.profile;
    EXPECT_EQ(folders.UserProfile(), profile);
    EXPECT_EQ(folders.Folder("Favorites"), profile + "\\Lesezeichen");
    EXPECT_EQ(folders.Folder("Local AppData"), profile + "\\Lokal");
    EXPECT_EQ(folders.Folder("Desktop"), "C:\\Desk");
    // A folder only the mirror names is taken from it.
    EXPECT_EQ(folders.Folder("My Music"), "D:\\Music");
    EXPECT_EQ(folders.DocumentsFolder(), c.documents);
    EXPECT_EQ(folders.TempPath(), c.temp);
    EXPECT_EQ(folders.WindowsFolder(), c.windows);
    EXPECT_EQ(folders.Expand("%USERNAME%:%SystemRoot%"), "bob:" + std::string(c.windows));
    EXPECT_EQ(folders.Variable("ALLUSERSPROFILE"), c.allUsers);
    // The self-reference ends in some text; what matters is that it ends.
    EXPECT_TRUE(folders.Folder("AppData").has_value());

    // The folders lead to the disk's own spelling of them, on C: and on a given drive.
    const PathMapper mapper(Prefix::ForInstallation(installation));
    EXPECT_EQ(*mapper.ToHostPath(folders.DocumentsFolder()), temp.path() / "c" / c.documentsOnDisk);
    EXPECT_EQ(*mapper.ToHostPath(*folders.Folder("My Pictures")), temp.path() / "d" / "Pictures");
  }
}

TEST(InstallationEnvironmentTest, VersionAndCurrentControlSetComeFromTheHives) {
  testing::TempFolder temp;
  InstallationFixture fixture;
  fixture.layout = WindowsLayout::kXp;
  fixture.users = {{"bob"}};
  fixture.systemKeys = {{"Select", {{"Current", RegistryValue::Dword(2)}}},
                        {"ControlSet002\\Control\\ProductOptions",
                         {{"ProductType", RegistryValue::String("WinNT")}}}};
  testing::BuildInstallation(temp.path() / "c", fixture);
  const Installation installation = testing::OpenFixtureInstallation(temp.path() / "c", "bob");
  EXPECT_EQ(installation.controlSet, "ControlSet002");
  Registry registry(Prefix::ForInstallation(installation),
                    testing::IsolatedRegistryOptions(temp.path()));
  EXPECT_EQ(
      *registry.Key(RootKey::kLocalMachine, "System\\CurrentControlSet\\Control\\ProductOptions")
           .ReadString("ProductType"),
      "WinNT");
  const std::optional<WindowsVersion> version = ReportedWindowsVersion(registry);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 5u);
  EXPECT_EQ(version->minor, 1u);
  EXPECT_EQ(version->build, 2600u);
  EXPECT_FALSE(version->server);
}

} // namespace
} // namespace corvane::platform
