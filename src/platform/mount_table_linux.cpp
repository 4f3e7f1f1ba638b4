/*
 * Turns mountinfo text into entries, picks the entry that holds a path and derives a Windows drive
 * type from it. The three public functions are used in that order, each taking what the one before
 * returned. Parsing and searching work on memory alone; classifying may also read the sysfs tree
 * under sysRoot. FindMount returns a pointer into the caller's vector, which must stay alive and
 * unchanged while the pointer is used.
 */
#include "platform/mount_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// mountinfo writes space, tab, newline and backslash in names as three octal digits.
std::string Unescape(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // The length test comes first so that the digit check cannot run past the end. A backslash
    // without three octal digits after it is kept as it stands.
    if (field[i] == '\\' && field.size() - i >= 4 &&
        std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space.
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The fields are views into line, so its text must outlive them. A run of spaces separates only
// once, so no field is empty.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    if (i == line.size()) break;
    size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

bool ContainsPath(std::string_view mountPoint, std::string_view path) {
  if (mountPoint == "/") return true;
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  // The slash keeps "/mnt" from holding "/mnt2/x", where the character at position 4 is "2". The
  // root is handled above because its own slash is already the separator.
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

bool IsNetworkFileSystem(std::string_view type) {
  static constexpr std::array<std::string_view, 18> kNetwork = {
      "nfs",  "nfs4",  "cifs", "smb3",  "smbfs",  "ncpfs",  "afs",    "9p",        "coda",
      "ceph", "sshfs", "s3fs", "davfs", "davfs2", "rclone", "lustre", "glusterfs", "gvfsd-fuse"};
  // FUSE mounts name their driver after a dot: "fuse.sshfs".
  if (type.substr(0, 5) == "fuse.") type.remove_prefix(5);
  return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

// A file that is missing or empty reads as false.
bool ReadsAsOne(const fs::path& file) {
  std::ifstream stream(file);
  char value = 0;
  return stream.get(value) && value == '1';
}

// The sysfs folder of the block device behind a mount; a partition answers for the
// disk that holds it, which is where the kernel records removability.
bool IsRemovableDevice(const MountEntry& mount, const fs::path& sysRoot) {
  std::error_code error;
  fs::path device =
      sysRoot / "dev" / "block" / (std::to_string(mount.major) + ":" + std::to_string(mount.minor));
  // Some file systems, btrfs among them, report a device number that has no entry here. The source
  // then gives the name: "/dev/sda1" leads to class/block/sda1.
  if (!fs::exists(device, error) && mount.source.rfind("/dev/", 0) == 0) {
    device = sysRoot / "class" / "block" / fs::path(mount.source).filename();
  }
  // These entries are links. Only on the resolved path is the parent of a partition's folder its
  // disk, so this must come before parent_path. A mount without a block device fails here and
  // counts as not removable.
  device = fs::canonical(device, error);
  if (error) return false;
  if (fs::exists(device / "partition", error)) device = device.parent_path();
  return ReadsAsOne(device / "removable");
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> fields = SplitFields(text.substr(start, end - start));
    start = end + 1;

    // id parent major:minor root mount-point options [optional...] - type source ...
    if (fields.size() < 9) continue;
    const auto separator = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
    // A missing "-" gives 0 here, and a smaller distance than 3 would put separator[2] past the
    // end.
    if (fields.end() - separator < 3) continue;
    MountEntry mount;
    // sscanf needs a terminated string, which a view into the text is not.
    const std::string device(fields[2]);
    if (std::sscanf(device.c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
    // Unescaped only after the split, since a decoded space would otherwise cut the name in two.
    mount.mountPoint = Unescape(fields[4]);
    mount.fileSystemType = Unescape(separator[1]);
    mount.source = Unescape(separator[2]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const fs::path& path) {
  const std::string text = path.string();
  const MountEntry* best = nullptr;
  for (const MountEntry& mount : mounts) {
    if (!ContainsPath(mount.mountPoint, text)) continue;
    // Both mount points hold the same path, so equal length means the same point, and ">=" lets
    // the later mount win.
    if (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
  }
  return best;
}

// The type is tested before the device, so a disc in a drive that the kernel marks removable is
// still a CD-ROM.
DriveType ClassifyMount(const MountEntry& mount, const fs::path& sysRoot) {
  const std::string& type = mount.fileSystemType;
  if (type == "iso9660" || type == "udf") return DriveType::kCdRom;
  if (IsNetworkFileSystem(type)) return DriveType::kRemote;
  if (IsRemovableDevice(mount, sysRoot)) return DriveType::kRemovable;
  return DriveType::kFixed;
}

} // namespace corvane::platform
