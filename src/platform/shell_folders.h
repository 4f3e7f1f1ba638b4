#pragma once

// The user's special folders and environment variables, as a Windows program sees them
// in this environment. Wine keeps the folders under "Shell Folders" of the current user
// and builds the environment from the "Environment" keys of the machine and the user;
// the program reads the same places, so it finds what the e-mail clients running under
// Wine see. When a value is missing the answer is Wine's default for a fresh prefix. In a
// Windows installation on disk the user's own "User Shell Folders" come first, expanded
// for that user, and the defaults are those of the installation's layout.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile_layout.h"
#include "platform/registry.h"

namespace corvane::platform {

class ShellFolders {
public:
  // The registry must outlive this object.
  explicit ShellFolders(Registry& registry);

  // A value under "Shell Folders" ("AppData", "Local AppData", "Personal", "Favorites",
  // ...), with Wine's default when the value is missing; nothing for a folder name
  // without a default that the registry does not hold either.
  std::optional<std::string> Folder(std::string_view name) const;

  // An environment variable of the user's Windows environment, expanded: the user's
  // "Environment" key wins over the machine's; USERPROFILE, APPDATA, LOCALAPPDATA,
  // SystemRoot, windir, USERNAME, ProgramData, ALLUSERSPROFILE, PUBLIC and the temporary
  // folders have Wine's values when no key sets them. Nothing for an unknown variable.
  std::optional<std::string> Variable(std::string_view name) const;

  // "%NAME%" references replaced by Variable(NAME); unknown ones are left as written,
  // as Windows does.
  std::string Expand(std::string_view text) const;

  std::string UserProfile() const;     // C:\users\<user>
  std::string DocumentsFolder() const; // "Personal"
  std::string TempPath() const;        // TEMP with a trailing backslash
  std::string WindowsFolder() const;   // C:\windows

  // The Start Menu, its Programs folder and its Startup folder, of this user and of all
  // users: every place the registry names for them ("Shell Folders" and "User Shell
  // Folders" of the user, the "Common ..." values of the machine, expanded), which may be
  // localized or moved, and Wine's default places besides, since a program that starts
  // at logon needs only one of them. Values that are empty are left out; the list may
  // name a folder twice.
  std::vector<std::string> StartMenuFolders() const;

private:
  std::optional<std::string> FolderAt(std::string_view name, int depth) const;
  std::optional<std::string> DefaultVariable(std::string_view name, int depth) const;
  std::optional<std::string> VariableFromKey(RootKey root, std::string_view path,
                                             std::string_view name, int depth) const;
  std::optional<std::string> Lookup(std::string_view name, int depth) const;
  std::string ExpandAt(std::string_view text, int depth) const;

  Registry& registry_;
  ProfileLayout layout_;
};

} // namespace corvane::platform
