#include "support/installation_fixture.h"

#include <stdexcept>

namespace corvane::testing {
namespace {

using platform::RegistryValue;

std::string ConfigFolder(WindowsLayout layout) {
  return layout == WindowsLayout::kXp ? "WINDOWS/system32/config" : "Windows/System32/config";
}

std::string ClassesFile(WindowsLayout layout) {
  return layout == WindowsLayout::kXp
             ? "Local Settings/Application Data/Microsoft/Windows/UsrClass.dat"
             : "AppData/Local/Microsoft/Windows/UsrClass.dat";
}

} // namespace

std::string FixtureUserSid(size_t index) {
  return "S-1-5-21-1111111111-2222222222-3333333333-" + std::to_string(1001 + index);
}

std::string FixtureProfileFolder(WindowsLayout layout, const std::string& user) {
  return (layout == WindowsLayout::kXp ? "Documents and Settings\\" : "Users\\") + user;
}

void BuildInstallation(const std::filesystem::path& systemDrive,
                       const InstallationFixture& fixture) {
  const bool xp = fixture.layout == WindowsLayout::kXp;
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
  for (size_t i = 0; i < fixture.users.size(); ++i) {
    const InstallationUserFixture& user = fixture.users[i];
    const std::filesystem::path profile =
        systemDrive / (xp ? "Documents and Settings" : "Users") / user.name;
    WriteBinaryHive(profile / "NTUSER.DAT", user.userKeys);
    WriteBinaryHive(profile / ClassesFile(fixture.layout), user.classKeys);
    if (!user.inProfileList) continue;
    software.push_back(
        {"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + FixtureUserSid(i),
         {{"ProfileImagePath",
           RegistryValue::ExpandString((xp ? "C:\\" : "%SystemDrive%\\") +
                                       FixtureProfileFolder(fixture.layout, user.name))}}});
  }
  WriteBinaryHive(config / (xp ? "software" : "SOFTWARE"), software);
  WriteBinaryHive(config / (xp ? "system" : "SYSTEM"), fixture.systemKeys);
  std::filesystem::create_directories(systemDrive / (xp ? "Documents and Settings" : "Users"));
  std::filesystem::create_directories(systemDrive / (xp ? "WINDOWS" : "Windows"));
}

platform::Installation OpenFixtureInstallation(const std::filesystem::path& systemDrive,
                                               const std::string& user) {
  platform::Result<std::vector<platform::InstallationUser>> users =
      platform::ListInstallationUsers(systemDrive);
  if (!users) throw std::runtime_error(users.message());
  for (const platform::InstallationUser& found : *users) {
    if (found.name == user) return platform::OpenInstallation(systemDrive, found, {});
  }
  throw std::runtime_error("no user " + user + " in " + systemDrive.string());
}

} // namespace corvane::testing
