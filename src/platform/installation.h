#pragma once

// A Windows installation on disk as the environment: the folder that is its C: drive
// (a mounted Windows disk, or a copy of its C:), the further drives given for it, and
// the one user whose data the program works on. Windows finds folder and file names
// without regard to case, and an XP disk spells them its own way
// ("WINDOWS\system32\config\software"), so every name inside the installation is looked
// up the same way.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

struct InstallationUser {
  std::string name;                    // the profile folder's name
  std::string sid;                     // the key of the user below HKEY_USERS
  std::filesystem::path profileFolder; // on the host
};

struct InstallationDrive {
  char letter = 'D'; // upper case
  std::filesystem::path folder;
};

struct Installation {
  std::filesystem::path systemDrive; // the folder that is C:
  std::vector<InstallationDrive> otherDrives;
  InstallationUser user;
  // The hive files; they need not exist (a missing one reads as empty and cannot be
  // written).
  std::filesystem::path softwareHive;
  std::filesystem::path systemHive;
  std::filesystem::path userHive;
  std::filesystem::path userClassesHive;
  // The control set that Windows makes HKEY_LOCAL_MACHINE\System\CurrentControlSet when
  // it starts: the SYSTEM hive's Select\Current.
  std::string controlSet = "ControlSet001";
  // Opened to be read only, as a backup opens the disk it rescues mail from: every write
  // to its hives is refused, so that the source is never changed.
  bool readOnly = false;
};

// The host path of `relative` (names separated by backslashes or slashes) below `base`:
// each name as it is on disk when the folder holds it with another case; names that do
// not exist keep their spelling, and so do the names after them. "." and ".." are left out,
// so that the path never leaves `base`.
std::filesystem::path FindNoCase(const std::filesystem::path& base, std::string_view relative);

// Whether the folder looks like the C: drive of a Windows installation: it holds a
// Windows folder and a Users or Documents and Settings folder.
bool IsInstallationFolder(const std::filesystem::path& folder);

// The users of the installation: the profiles that the SOFTWARE hive's ProfileList names
// (accounts of people, not the system's own), or, when it names none, the folders of
// Users or Documents and Settings that hold an NTUSER.DAT. Only profiles whose folder
// holds an NTUSER.DAT count. An error when the folder is no installation or its
// SOFTWARE hive is damaged.
Result<std::vector<InstallationUser>>
ListInstallationUsers(const std::filesystem::path& systemDrive);

// The installation opened for one of its users, with its hive files found.
Installation OpenInstallation(const std::filesystem::path& systemDrive, InstallationUser user,
                              std::vector<InstallationDrive> otherDrives);

} // namespace corvane::platform
