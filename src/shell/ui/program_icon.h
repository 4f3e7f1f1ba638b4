#pragma once

// The program's own icon, for its windows and the notification area: the sizes the build
// rendered from packaging/corvane.svg into the pictures/ folder of the data folder (the
// program folder in a build, share/corvane when installed), so that the program shows
// the icon the desktop's menu shows. Without those files (a bare program folder) the
// drawn picture of the client trees' root stands in.

#include <filesystem>

#include <QIcon>

namespace corvane::shell::ui {

QIcon ProgramIcon(const std::filesystem::path& dataFolder);

// The icon of the running program's own data folder.
QIcon ProgramIcon();

} // namespace corvane::shell::ui
