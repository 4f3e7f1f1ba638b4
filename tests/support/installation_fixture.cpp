/*
 * Lays out a Windows system drive below a host folder, with binary hives at the paths the chosen
 * layout uses, and opens the result again for one user. BuildInstallation gives each user a
 * profile folder with two hives and, where asked, a ProfileList entry; the entries collect among
 * the software keys, so that hive is written after the users. OpenFixtureInstallation finds its
 * user through the platform's own listing, not from the fixture. BinaryKeysOf lets keys described
 * for Wine hives serve here too.
 */
#include "support/installation_fixture.h"

#include <stdexcept>

#include "platform/text.h"

namespace corvane::testing {
namespace {

using platform::RegistryValue;

// Letter case differs between the layouts too, which matters on a host file system that tells case
// apart.
std::string ConfigFolder(WindowsLayout layout) {
  return layout == WindowsLayout::kXp ? "WINDOWS/system32/config" : "Windows/System32/config";
}

// Relative to the profile folder, not to the drive.
std::string ClassesFile(WindowsLayout layout) {
  return layout == WindowsLayout::kXp
             ? "Local Settings/Application Data/Microsoft/Windows/UsrClass.dat"
             : "AppData/Local/Microsoft/Windows/UsrClass.dat";
}

// The shell folders Windows writes into every profile's hive at its first logon: the
// expandable form under "User Shell Folders" and the expanded mirror under "Shell
// Folders".
std::vector<BinaryHiveKey> ShellFolderKeys(WindowsLayout layout, const std::string& profile) {
  const bool xp = layout == WindowsLayout::kXp;
  const std::pair<const char*, const char*> folders[] = {
      {"AppData", xp ? "Application Data" : "AppData\\Roaming"},
      {"Local AppData", xp ? "Local Settings\\Application Data" : "AppData\\Local"},
      {"Personal", xp ? "My Documents" : "Documents"},
      {"Favorites", "Favorites"},
      {"Desktop", "Desktop"},
  };
  BinaryHiveKey shell{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"};
  BinaryHiveKey user{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"};
  for (const auto& [name, relative] : folders) {
    // For profile "C:\Users\bob" on Windows 10, AppData is "C:\Users\bob\AppData\Roaming" here and
    // "%USERPROFILE%\AppData\Roaming" in the other key.
    shell.values.emplace_back(name, RegistryValue::String(profile + "\\" + relative));
    user.values.emplace_back(
        name, RegistryValue::ExpandString(std::string("%USERPROFILE%\\") + relative));
  }
  return {shell, user};
}

} // namespace

std::string FixtureUserSid(size_t index) {
  return "S-1-5-21-1111111111-2222222222-3333333333-" + std::to_string(1001 + index);
}

// Knows the layout's own folder only; a fixture that sets profilesFolder has its profiles
// elsewhere.
std::string FixtureProfileFolder(WindowsLayout layout, const std::string& user) {
  return (layout == WindowsLayout::kXp ? "Documents and Settings\\" : "Users\\") + user;
}

std::vector<BinaryHiveKey> BinaryKeysOf(const std::vector<HiveKeyFixture>& keys,
                                        std::string_view branch) {
  std::vector<BinaryHiveKey> converted;
  // The trailing backslash keeps "SoftwareX\Key" from matching the branch "Software". With that
  // branch "Software\Vendor\Key" becomes "Vendor\Key", and the key "Software" itself is dropped as
  // too short. An empty branch keeps full paths.
  const std::string prefix = branch.empty() ? std::string() : std::string(branch) + "\\";
  for (const HiveKeyFixture& key : keys) {
    if (key.linkTarget) continue;
    // The length test also guards the substr below, which throws when its start lies past the end
    // of the path.
    if (key.path.size() < prefix.size() ||
        !platform::EqualsNoCase(std::string_view(key.path).substr(0, prefix.size()), prefix))
      continue;
    converted.push_back({key.path.substr(prefix.size()), key.values});
  }
  return converted;
}

void BuildInstallation(const std::filesystem::path& systemDrive,
                       const InstallationFixture& fixture) {
  const bool xp = fixture.layout == WindowsLayout::kXp;
  const std::string profiles = !fixture.profilesFolder.empty() ? fixture.profilesFolder
                               : xp                            ? "Documents and Settings"
                                                               : "Users";
  const std::filesystem::path config = systemDrive / ConfigFolder(fixture.layout);
  std::vector<BinaryHiveKey> software = fixture.softwareKeys;
  software.push_back(
      {"Microsoft\\Windows NT\\CurrentVersion",
       {{"ProductName", RegistryValue::String(xp ? "Microsoft Windows XP" : "Windows 10 Pro")},
        {"CurrentVersion", RegistryValue::String(xp ? "5.1" : "6.3")},
        {"CurrentBuildNumber", RegistryValue::String(xp ? "2600" : "19045")}}});
  // The system's own accounts are listed too; they are no users to choose.
  software.push_back(
      {"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-18",
       {{"ProfileImagePath",
         RegistryValue::ExpandString("%systemroot%\\system32\\config\\systemprofile")}}});
  // The index, not the position in ProfileList, makes the SID: a user left out of the list still
  // uses up a number, so the third user ends in 1003 either way.
  for (size_t i = 0; i < fixture.users.size(); ++i) {
    const InstallationUserFixture& user = fixture.users[i];
    const std::filesystem::path profile = systemDrive / profiles / user.name;
    std::vector<BinaryHiveKey> userKeys =
        ShellFolderKeys(fixture.layout, "C:\\" + profiles + "\\" + user.name);
    userKeys.insert(userKeys.end(), user.userKeys.begin(), user.userKeys.end());
    // Both hives are written before the inProfileList test, so an unlisted user still leaves a
    // complete profile folder on disk.
    WriteBinaryHive(profile / "NTUSER.DAT", userKeys);
    WriteBinaryHive(profile / ClassesFile(fixture.layout), user.classKeys);
    if (!user.inProfileList) continue;
    software.push_back(
        {"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + FixtureUserSid(i),
         {{"ProfileImagePath", RegistryValue::ExpandString((xp ? "C:\\" : "%SystemDrive%\\") +
                                                           profiles + "\\" + user.name)}}});
  }
  // Must follow the loop, which adds the ProfileList keys to `software`.
  WriteBinaryHive(config / (xp ? "software" : "SOFTWARE"), software);
  WriteBinaryHive(config / (xp ? "system" : "SYSTEM"), fixture.systemKeys);
  // With no users the loop makes no profile, so the profiles folder is made here; a folder that
  // exists already is no error.
  std::filesystem::create_directories(systemDrive / profiles);
  std::filesystem::create_directories(systemDrive / (xp ? "WINDOWS" : "Windows"));
}

platform::Installation OpenFixtureInstallation(const std::filesystem::path& systemDrive,
                                               const std::string& user) {
  platform::Result<std::vector<platform::InstallationUser>> users =
      platform::ListInstallationUsers(systemDrive);
  if (!users) throw std::runtime_error(users.message());
  for (const platform::InstallationUser& found : *users) {
    // The name must match exactly, case included; otherwise the search ends in the exception
    // below.
    if (found.name == user) return platform::OpenInstallation(systemDrive, found, {});
  }
  throw std::runtime_error("no user " + user + " in " + systemDrive.string());
}

} // namespace corvane::testing
