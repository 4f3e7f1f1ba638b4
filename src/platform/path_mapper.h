#pragma once

// Windows paths to host paths and back, as Wine maps them. A drive letter is the link
// "dosdevices/<x>:" in the prefix ("c:" -> "../drive_c", "z:" -> "/"); in a Windows
// installation on disk, C: is the installation's folder, the further drives are those
// given with it, and Z: is the host's root, so that a path a user types for an archive
// outside the installation has a Windows name there too. Below a drive's folder, each
// name is looked up as Wine looks it up: the exact name when the folder holds it,
// otherwise the first entry, in the order the folder lists its entries, whose name is
// equal without regard to case; a name that is not there keeps its spelling, and so do
// all names after it. Links are not resolved: a path through a link stays a path
// through it, as it does for Wine.
//
// Nothing is cached: a listing cached here could be stale the moment another process
// (an e-mail client, the agent) changes the folder, and the common case, a path whose
// names are all spelled as on disk, costs one lstat.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/prefix.h"
#include "platform/result.h"
#include "platform/windows_path.h"

namespace corvane::platform {

struct HostFileStatus;

class PathMapper {
public:
  explicit PathMapper(const Prefix& prefix);

  // The host folder that drive letter (either case) stands for: the target of its
  // dosdevices link, taken relative to the dosdevices folder when relative. An error
  // when the prefix has no such drive. The folder itself need not exist.
  Result<std::filesystem::path> DriveRoot(char letter) const;

  // The drive letters (upper case, A to Z) that the prefix defines.
  std::vector<char> DriveLetters() const;

  // The host path of a Windows path. A path that begins with "/" is a host path that a
  // user typed; it is taken as it stands, with "." and ".." applied. A path that ends
  // with a separator keeps a trailing "/", so that a file does not answer to it.
  Result<std::filesystem::path> ToHostPath(std::string_view path) const;
  Result<std::filesystem::path> ToHostPath(const WindowsPath& path) const;
  // The same, with what StatHostFile says about the host path in status (left as it was
  // on an error). The lookup's own look at the path answers that when it can, so that a
  // reader of many files pays one stat for each.
  Result<std::filesystem::path> ToHostPath(std::string_view path, HostFileStatus& status) const;

  // The Windows path of an absolute host path, through the drive whose folder holds it
  // most closely (the longest drive folder wins; Z:, the whole host, comes last on a
  // tie). Both the path as written and with its links resolved are tried, so a prefix
  // reached through a link still finds its C: drive. An error for a relative path,
  // for a path on no drive, and for a name that holds a backslash, which no Windows
  // name can.
  Result<WindowsPath> ToWindowsPath(const std::filesystem::path& hostPath) const;

  // Whether the host path of a Windows path, with every link resolved, still lies inside
  // its drive's folder (links resolved too), and that folder is not the host's root.
  // A folder a restore takes from an archive must pass this, so that no link in the
  // environment (user folders lead to $HOME) and no drive for the whole host lets an
  // archive write outside the environment. The path need not exist.
  Result<bool> StaysInsideDrive(const WindowsPath& path) const;
  // A path as a user gave it, Windows or host, as the Windows path the program uses.
  Result<WindowsPath> FromUserPath(std::string_view text) const;

private:
  // ToHostPath of a path on a drive; with status, the host path's status too when the
  // lookup learnt it (nullopt otherwise).
  Result<std::filesystem::path> MapBelowDrive(const WindowsPath& path,
                                              std::optional<HostFileStatus>* status) const;

  std::filesystem::path dosDevices_;
  // The drives of an installation on disk, by letter; empty for a Wine prefix.
  std::vector<std::pair<char, std::filesystem::path>> fixedDrives_;
};

} // namespace corvane::platform
