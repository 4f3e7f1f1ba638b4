/*
 * Follows a drive's type from the text of the mount table to the answer for a drive letter. The
 * first tests take the steps singly: parsing mount lines, finding the mount that holds a path, and
 * classifying it with the help of sysfs. The drive tests then ask FileSystem, first with a mount
 * table written by the test and finally with the host's own, where only loose claims can hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_system.h"
#include "platform/mount_table.h"
#include "support/prefix_files.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(MountTableTest, ReadsMountInfo) {
  // The number of optional fields before the lone "-" varies, here one, two and none, so the file
  // system type can only be found by looking for that separator. "\040" is the table's octal
  // escape for a space, and a line with too few fields is skipped without losing those after it.
  const std::vector<MountEntry> mounts = ParseMountInfo(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:52 / /media/bob/My\\040Disc ro master:2 shared:9 - iso9660 /dev/sr0 ro\n"
      "short line\n"
      "41 22 0:53 / /mnt/share rw - nfs4 server:/export rw,vers=4.2\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].major, 8u);
  EXPECT_EQ(mounts[0].minor, 1u);
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[1].mountPoint, "/media/bob/My Disc");
  EXPECT_EQ(mounts[1].fileSystemType, "iso9660");
  EXPECT_EQ(mounts[2].fileSystemType, "nfs4");

  // The root mount also contains this path, but the deeper mount point wins. The result points
  // into the given vector.
  EXPECT_EQ(FindMount(mounts, "/media/bob/My Disc/x"), &mounts[1]);
  // A mount point matches whole path components only: "My Discs" merely begins with the same
  // letters as "My Disc", so it belongs to the root.
  EXPECT_EQ(FindMount(mounts, "/media/bob/My Discs"), &mounts[0]);
  EXPECT_EQ(FindMount(mounts, "/mnt/share"), &mounts[2]);

  // A later mount on the same point hides the earlier one.
  const std::vector<MountEntry> stacked =
      ParseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:9 / / rw - tmpfs tmpfs rw\n");
  EXPECT_EQ(FindMount(stacked, "/x")->fileSystemType, "tmpfs");
  EXPECT_EQ(FindMount({}, "/x"), nullptr);
}

TEST(MountTableTest, ClassifiesMounts) {
  // A fake sysfs: disk sdb is removable and holds partition sdb1; sda is fixed.
  testing::TempFolder sys;
  // As in the real sysfs, dev/block holds links named by device number that lead to the device
  // folders. Only the disk's folder has a "removable" file, so for partition 8:17 the answer has
  // to come from its parent, sdb.
  const fs::path devices = sys.path() / "devices" / "pci" / "block";
  fs::create_directories(devices / "sdb" / "sdb1");
  std::ofstream(devices / "sdb" / "removable") << "1\n";
  std::ofstream(devices / "sdb" / "sdb1" / "partition") << "1\n";
  fs::create_directories(devices / "sda");
  std::ofstream(devices / "sda" / "removable") << "0\n";
  fs::create_directories(sys.path() / "dev" / "block");
  fs::create_symlink(devices / "sdb" / "sdb1", sys.path() / "dev" / "block" / "8:17");
  fs::create_symlink(devices / "sda", sys.path() / "dev" / "block" / "8:0");

  struct Case {
    MountEntry mount;
    DriveType type;
  };
  // Network and disc mounts are told by the mount entry itself, as the fake sysfs has no 0:50 or
  // 11:0. A device sysfs doesn't know, such as tmpfs on 0:60, counts as fixed.
  const Case cases[] = {
      {{11, 0, "/media/cd", "iso9660", "/dev/sr0"}, DriveType::kCdRom},
      {{11, 0, "/media/dvd", "udf", "/dev/sr0"}, DriveType::kCdRom},
      {{0, 50, "/mnt/nfs", "nfs4", "server:/x"}, DriveType::kRemote},
      {{0, 51, "/mnt/smb", "cifs", "//server/x"}, DriveType::kRemote},
      {{0, 52, "/mnt/ssh", "fuse.sshfs", "bob@host:"}, DriveType::kRemote},
      {{8, 17, "/media/stick", "vfat", "/dev/sdb1"}, DriveType::kRemovable},
      {{8, 0, "/data", "ext4", "/dev/sda"}, DriveType::kFixed},
      {{0, 60, "/tmp", "tmpfs", "tmpfs"}, DriveType::kFixed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyMount(c.mount, sys.path()), c.type) << c.mount.fileSystemType;
  }
}

TEST(DriveTest, AnswersForTheDrivesOfThePrefix) {
  testing::TempFolder temp;
  const testing::PrefixFiles files(temp.path() / "prefix");
  // The mount table must name the folders by their resolved paths, or a temporary folder reached
  // through a link would not match.
  const fs::path base = fs::canonical(temp.path());
  files.MapDrive('D', base / "cd");
  files.MapDrive('N', base / "net");
  files.MapDrive('M', base / "gone");
  // With its target gone, M: is mapped but leads nowhere, and must get the same answers as Q:,
  // which was never mapped.
  fs::remove(base / "gone");
  const fs::path mountInfo = base / "mountinfo";
  std::ofstream(mountInfo) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           << "2 1 11:0 / " << (base / "cd").string()
                           << " ro - iso9660 /dev/sr0 ro\n"
                           << "3 1 0:40 / " << (base / "net").string() << " rw - cifs //s/x rw\n";
  // The sysfs folder does not exist, so C:, which falls under the root mount, has no removable
  // flag to read and comes out as fixed.
  const FileSystem fileSystem(Prefix(files.Root()), {mountInfo, base / "no-sys"});

  EXPECT_EQ(fileSystem.GetDriveType('C'), DriveType::kFixed);
  // Drive letters are accepted in either case.
  EXPECT_EQ(fileSystem.GetDriveType('d'), DriveType::kCdRom);
  EXPECT_EQ(fileSystem.GetDriveType('N'), DriveType::kRemote);
  EXPECT_EQ(fileSystem.GetDriveType('M'), DriveType::kNoRootDir);
  EXPECT_EQ(fileSystem.GetDriveType('Q'), DriveType::kNoRootDir);

  EXPECT_TRUE(fileSystem.DriveRootExists('c'));
  EXPECT_FALSE(fileSystem.DriveRootExists('M'));
  EXPECT_FALSE(fileSystem.DriveRootExists('Q'));
  EXPECT_GT(fileSystem.FreeBytes('C').value(), 0u);
  EXPECT_FALSE(fileSystem.FreeBytes('M'));
  EXPECT_FALSE(fileSystem.FreeBytes('Q'));
}

TEST(DriveTest, ReadsTheHostMountTableByDefault) {
  testing::TempFolder temp;
  const testing::PrefixFiles files(temp.path() / "prefix");
  const FileSystem fileSystem{Prefix(files.Root())};
  // The temporary folder may lie on a fixed, removable or network file system depending on the
  // host, so the test only rules out a missing root and a disc, which could not have been written
  // to.
  const DriveType type = fileSystem.GetDriveType('C');
  EXPECT_NE(type, DriveType::kNoRootDir);
  EXPECT_NE(type, DriveType::kCdRom);
}

} // namespace
} // namespace corvane::platform
