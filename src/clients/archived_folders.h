#pragma once

// The user's own folders of the environment a backup was made in, kept in its
// "infobak.ini", so that a restore into another environment puts a folder the archive
// names at the same place among this user's folders.
//
// A store folder, a data folder named on a command line or a profile path is written into
// the archive as the source environment spelt it: "C:\Documents and Settings\bob\Local
// Settings\Application Data\..." on a Windows XP disk, "C:\Users\Bob\AppData\Roaming\..."
// on Windows 10, "C:\users\bob\..." in a Wine prefix. Restored for another user, or from a
// disk into a prefix, that folder belongs to no one here. The folder the path lies in
// (the longest of the user's application data, local application data, documents,
// desktop and profile) is known from the manifest, and the rest of the path is put below
// this environment's folder of the same kind. Archives written before the manifest held
// these folders read as holding none, and their folders are judged as they stand.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini_file.h"
#include "platform/result.h"
#include "platform/shell_folders.h"

namespace corvane::clients {

class ArchivedFolders {
public:
  // The folders of the environment a backup runs in.
  static ArchivedFolders Of(const platform::ShellFolders& shellFolders);
  // The folders a manifest records; none for a manifest without them.
  static ArchivedFolders Read(const platform::IniFile& manifest);

  platform::Status Write(platform::IniFile& manifest) const;

  // The folder moved from the archived folder it lies in to the same folder of this
  // environment, with the rest of its path kept (and a trailing backslash kept); nothing
  // when it lies in none of them, or when that folder is the same here.
  std::optional<std::string> Rebased(std::string_view folder,
                                     const platform::ShellFolders& here) const;

  bool Empty() const { return folders_.empty(); }

private:
  // Each folder by the name ShellFolders knows it by ("Profile" for the profile itself).
  std::vector<std::pair<std::string, std::string>> folders_;
};

} // namespace corvane::clients
