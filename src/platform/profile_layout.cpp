#include "platform/profile_layout.h"

#include "platform/text.h"

namespace corvane::platform {
namespace {

ProfileLayout VistaLayout(std::string userProfile, std::string windowsFolder, std::string users) {
  ProfileLayout layout;
  layout.userProfile = std::move(userProfile);
  layout.windowsFolder = std::move(windowsFolder);
  layout.programData = "C:\\ProgramData";
  // Copies programData, so it has to follow that assignment.
  layout.allUsers = layout.programData;
  layout.publicFolder = users + "\\Public";
  layout.defaultFolders = {
      {"AppData", "AppData\\Roaming"}, {"Local AppData", "AppData\\Local"},
      {"Personal", "Documents"},       {"Favorites", "Favorites"},
      {"Desktop", "Desktop"},          {"Cache", "AppData\\Local\\Microsoft\\Windows\\INetCache"}};
  layout.tempFolder = "AppData\\Local\\Temp";
  return layout;
}

ProfileLayout XpLayout(std::string userProfile, std::string windowsFolder, std::string users) {
  ProfileLayout layout;
  layout.userProfile = std::move(userProfile);
  layout.windowsFolder = std::move(windowsFolder);
  // XP has no ProgramData variable; its place is the All Users profile's Application
  // Data, which a program asking for the machine's program data gets there.
  layout.programData = users + "\\All Users\\Application Data";
  layout.allUsers = users + "\\All Users";
  // XP's public profile is All Users itself, so allUsers must be set first.
  layout.publicFolder = layout.allUsers;
  layout.defaultFolders = {
      {"AppData", "Application Data"}, {"Local AppData", "Local Settings\\Application Data"},
      {"Personal", "My Documents"},    {"Favorites", "Favorites"},
      {"Desktop", "Desktop"},          {"Cache", "Local Settings\\Temporary Internet Files"}};
  layout.tempFolder = "Local Settings\\Temp";
  return layout;
}

// "C:\Users\bob" for a host folder below the installation's C: folder.
std::string WindowsPathBelow(const std::filesystem::path& drive,
                             const std::filesystem::path& folder) {
  std::string path = "C:";
  // The comparison is purely textual and never touches the disk, so both paths must be written
  // from the same root: /mnt/c and /mnt/c/Users/bob give "C:\Users\bob".
  for (const auto& name : folder.lexically_relative(drive)) {
    // A folder equal to the drive yields the single element ".", which leaves plain "C:".
    if (name == ".") continue;
    path += "\\" + name.string();
  }
  return path;
}

} // namespace

ProfileLayout ProfileLayoutOf(const Prefix& prefix) {
  const Installation* installation = prefix.installation();
  // This early return leaves userShellFoldersFirst false, as Wine's prefix needs.
  if (installation == nullptr)
    return VistaLayout("C:\\users\\" + prefix.UserName(), "C:\\windows", "C:\\users");
  const std::string profile =
      WindowsPathBelow(installation->systemDrive, installation->user.profileFolder);
  const std::string users =
      WindowsPathBelow(installation->systemDrive, installation->user.profileFolder.parent_path());
  const std::string windows =
      WindowsPathBelow(installation->systemDrive, FindNoCase(installation->systemDrive, "Windows"));
  // A profile at "C:\Documents and Settings\bob" selects XP, in any letter case; every other
  // parent name gets the Vista layout.
  const bool xp = EqualsNoCase(installation->user.profileFolder.parent_path().filename().string(),
                               "Documents and Settings");
  ProfileLayout layout =
      xp ? XpLayout(profile, windows, users) : VistaLayout(profile, windows, users);
  layout.userShellFoldersFirst = true;
  return layout;
}

} // namespace corvane::platform
