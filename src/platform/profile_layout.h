#pragma once

// Where the environment keeps a user's folders when its registry does not say: Wine's
// fresh prefix uses the Vista layout below C:\users; a Windows installation on disk has
// its user's profile wherever ProfileList put it, in the layout of its Windows (XP's
// "Application Data" and "My Documents", or Vista's "AppData" and "Documents").

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/prefix.h"

namespace corvane::platform {

struct ProfileLayout {
  std::string userProfile;   // "C:\users\bob"
  std::string windowsFolder; // "C:\windows"
  std::string programData;   // where the machine keeps program data for all users
  std::string allUsers;      // ALLUSERSPROFILE: XP's "All Users" profile, Vista's ProgramData
  std::string publicFolder;  // the public profile
  // Shell folder names and their places relative to the profile.
  std::vector<std::pair<std::string, std::string>> defaultFolders;
  std::string tempFolder; // relative to the profile
  // Windows itself reads a user's folders from "User Shell Folders", and a folder that
  // has no value there is at its default place; it only mirrors them into "Shell
  // Folders", which an installation on disk may hold stale. Wine keeps "Shell Folders"
  // current and is read as before.
  bool userShellFoldersFirst = false;
};

ProfileLayout ProfileLayoutOf(const Prefix& prefix);

} // namespace corvane::platform
