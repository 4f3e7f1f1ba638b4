#pragma once

// The folders Outlook Express writes into its registry values as path variables, and
// the rule that moves a store folder of another machine onto a drive that exists here.
//
// Outlook Express stores a mail store folder or the stationery folder with a variable in
// front ("%UserProfile%\Local Settings\..."). The variables are not the environment's:
// they are derived from the base folder of the backup or restore (the user's application
// data, or the folder the wizard redirects a restore to), so that a redirected restore
// puts the stores below its own folder.

#include <string>
#include <string_view>

#include "clients/adapter.h"
#include "platform/file_system.h"

namespace corvane::clients::outlook_express {

struct PathVariables {
  std::string userProfile;  // %userprofile%
  std::string systemDrive;  // %systemdrive%
  std::string programFiles; // %programfiles%
  std::string systemRoot;   // %systemroot%

  // The folders for base folder `base`. programFilesValue is the machine's own
  // program-files setting (may be empty); windowsFolder the Windows folder.
  static PathVariables FromBase(std::string_view base, std::string_view programFilesValue,
                                std::string_view windowsFolder);
  // The same, with the machine's setting and Windows folder read from the environment.
  static PathVariables Read(ClientContext& context, std::string_view base);

  // The path with a leading variable (any letter case) replaced by its folder; a path
  // without one comes back as it is.
  std::string Expand(std::string_view path) const;
};

// A folder of an archive, made fit for this machine: kept when it exists or can be made
// here (with its parents), otherwise moved to the first fixed drive from A: to X:
// (nothing is made then). A path that no drive helps stays as it is.
std::string ApplyDriveRule(const platform::FileSystem& files, std::string_view folder);

} // namespace corvane::clients::outlook_express
