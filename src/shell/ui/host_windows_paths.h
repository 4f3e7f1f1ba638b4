#pragma once

// The windows show the host's files (file dialogs, the Restore tab's folder tree) while
// the program works with Windows paths of the environment: a file chosen on the host
// becomes the Windows path Wine would give it, and a Windows folder opens at its host
// folder.

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "platform/file_system.h"

namespace corvane::shell::ui {

// The Windows path of a host file or folder; nothing for a path no drive holds.
std::optional<std::string> WindowsPathOfHostFile(const platform::FileSystem& files,
                                                 const QString& hostPath);

// The host path of a Windows path; empty when the environment has no such drive.
QString HostPathOf(const platform::FileSystem& files, std::string_view windowsPath);

// The text up to and including its last backslash; empty when it has none.
std::string FolderPart(std::string_view path);

} // namespace corvane::shell::ui
