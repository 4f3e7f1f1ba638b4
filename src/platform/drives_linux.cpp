// The drive queries of the file system: what kind of drive a letter stands for, whether
// its folder exists and how much room is left on it.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/file_io.h"
#include "platform/file_system.h"

namespace corvane::platform {

namespace fs = std::filesystem;

DriveType FileSystem::GetDriveType(char letter) const {
  Result<fs::path> root = paths_.DriveRoot(letter);
  if (!root) return DriveType::kNoRootDir;
  std::error_code error;
  const fs::path folder = fs::canonical(*root, error);
  if (error || !fs::is_directory(folder, error)) return DriveType::kNoRootDir;
  // A host that hides its mount table still has its drives; fixed is the safe answer,
  // since the program refuses to write only to CD-ROMs.
  Result<std::string> table = ReadFileBytes(mounts_.mountInfo);
  if (!table) return DriveType::kFixed;
  const std::vector<MountEntry> mounts = ParseMountInfo(*table);
  const MountEntry* mount = FindMount(mounts, folder);
  return mount != nullptr ? ClassifyMount(*mount, mounts_.sysRoot) : DriveType::kFixed;
}

bool FileSystem::DriveRootExists(char letter) const {
  Result<fs::path> root = paths_.DriveRoot(letter);
  struct stat info {};
  return root && ::stat(root->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<uint64_t> FileSystem::FreeBytes(char letter) const {
  Result<fs::path> root = paths_.DriveRoot(letter);
  if (!root) return root.error();
  struct statvfs info {};
  if (::statvfs(root->c_str(), &info) != 0) {
    return MakeError(std::string("Cannot read the free space of drive ") + letter + ": " +
                     std::strerror(errno));
  }
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

} // namespace corvane::platform
