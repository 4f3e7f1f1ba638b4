#pragma once

// The desktop's autostart entries: a ".desktop" file in $XDG_CONFIG_HOME/autostart/
// (~/.config/autostart/ when that is unset or not absolute) makes the desktop start a
// program when the user logs on. The scheduler agent is registered this way beside its
// Run-key value, since nothing on this host reads the Run key at logon.
//
// The entry records the environment variables it is given, so that a program started at
// logon works on the same Windows environment as the one that wrote the entry.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace corvane::platform {

struct AutostartEntry {
  // The file name without ".desktop"; letters, digits, '-', '_' and '.' only.
  std::string id;
  std::string displayName;
  std::string comment;
  std::filesystem::path program; // absolute
  std::vector<std::pair<std::string, std::string>> environment;
};

// The autostart folder of the current user.
Result<std::filesystem::path> AutostartFolder();

// The entry's file in the autostart folder.
Result<std::filesystem::path> AutostartFile(std::string_view id);

// The Exec line's text (after "Exec="): the program, preceded by "env NAME=VALUE ..."
// when there is an environment, each argument quoted and escaped for the desktop's
// parser, so that blanks, quotes, backslashes, dollars and percent signs survive.
Result<std::string> AutostartCommand(const AutostartEntry& entry);

// Writes (or replaces) the entry, creating the folder when missing.
Status WriteAutostartEntry(const AutostartEntry& entry);

// Removes the entry; true when it existed.
Result<bool> RemoveAutostartEntry(std::string_view id);

} // namespace corvane::platform
