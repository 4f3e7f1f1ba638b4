/*
 * Maps paths between the host and the environment through the file system's path translator,
 * reporting a failed mapping as an empty result instead of an error.
 */
#include "shell/ui/host_windows_paths.h"

#include <filesystem>

namespace corvane::shell::ui {

std::optional<std::string> WindowsPathOfHostFile(const platform::FileSystem& files,
                                                 const QString& hostPath) {
  if (hostPath.isEmpty()) return std::nullopt;
  platform::Result<platform::WindowsPath> path =
      files.Paths().ToWindowsPath(std::filesystem::path(hostPath.toStdString()));
  if (!path) return std::nullopt;
  return path->ToString();
}

QString HostPathOf(const platform::FileSystem& files, std::string_view windowsPath) {
  platform::Result<std::filesystem::path> host = files.Paths().ToHostPath(windowsPath);
  if (!host) return {};
  return QString::fromStdString(host->string());
}

std::string FolderPart(std::string_view path) {
  // 'C:\Data\a.zip' gives 'C:\Data\', and 'C:\a.zip' gives 'C:\', still a drive's root because the
  // backslash is kept.
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

} // namespace corvane::shell::ui
