#pragma once

// The host's mount table, read to tell what kind of drive a drive letter stands for:
// a CD-ROM, a network share, a removable disk or a fixed one.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

enum class DriveType {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6,
};

struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mountPoint;
  std::string fileSystemType;
  std::string source;
};

// Where the host describes its mounts and block devices. Tests point these at
// fixtures; the program uses the defaults.
struct HostMountSources {
  std::filesystem::path mountInfo = "/proc/self/mountinfo";
  std::filesystem::path sysRoot = "/sys";
};

// The entries of a mountinfo text, in its order. Lines that do not parse are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mount that holds path (absolute, links resolved): the longest mount point that
// contains it, the later one when several are mounted on the same point. Null when
// none does.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts,
                            const std::filesystem::path& path);

// The drive type of a mount: CD-ROM for iso9660 and udf, remote for network file
// systems, removable for a block device the kernel marks removable, fixed otherwise
// (memory file systems included, as Wine reports them).
DriveType ClassifyMount(const MountEntry& mount, const std::filesystem::path& sysRoot);

} // namespace corvane::platform
