#pragma once

// Files and folders of the Windows environment, named by Windows paths. Each path is
// mapped to the host as Wine maps it (see PathMapper); a path that begins with "/" is
// a host path a user typed and is taken as it stands. The operations keep Windows'
// rules where the program relies on them: a file that no one may write is read-only
// and is neither deleted nor replaced; a copy keeps the source's last-write time; a
// copy or a write replaces its target only once it is complete. A write or copy killed
// midway leaves its temporary file beside the target; the first write or copy of this
// object into a folder removes those that no living writer marks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_info.h"
#include "platform/mount_table.h"
#include "platform/path_mapper.h"
#include "platform/prefix.h"
#include "platform/result.h"

namespace corvane::platform {

class LeftoverWriteSweep;

class FileSystem {
public:
  explicit FileSystem(const Prefix& prefix, HostMountSources mounts = {});

  const PathMapper& Paths() const { return paths_; }

  // The entries of a folder that match a mask, given as one pattern: the folder, a
  // separator and the mask ("C:\mail\*.*", "C:\mail\*.dbx"). "." and ".." come first,
  // then the others in NTFS order (see directory_listing.h). A folder with no matching
  // entry gives an empty list; a folder that does not exist gives an error.
  Result<std::vector<FileInfo>> List(std::string_view pattern) const;

  // What a listing says about one file or folder, under the name it has on disk.
  Result<FileInfo> GetInfo(std::string_view path) const;

  bool FileExists(std::string_view path) const;
  bool FolderExists(std::string_view path) const;
  Result<uint64_t> FileSize(std::string_view path) const;
  Result<FileTime> LastWriteTime(std::string_view path) const;

  // Copies a file with its contents, permission bits and last-write time. The copy is
  // written beside the target under a temporary name and renamed over it when
  // complete, so a failed copy leaves the target as it was. With failIfExists an
  // existing target is an error, and no race can make the copy replace one.
  Status CopyFile(std::string_view from, std::string_view to, bool failIfExists) const;

  // Renames or moves a file or folder. An existing target is an error unless
  // replaceExisting is set, and a folder is never replaced. A name that differs only in
  // case renames the entry itself. A file moves to another host file system by copy
  // and delete; a folder does not.
  Status MoveFile(std::string_view from, std::string_view to, bool replaceExisting = false) const;

  // Deletes a file (not a folder). A read-only file is refused, as on Windows.
  Status DeleteFile(std::string_view path) const;

  // Creates a folder and every missing folder above it; an existing folder is fine.
  Status CreateFolder(std::string_view path) const;

  // Removes an empty folder.
  Status RemoveFolder(std::string_view path) const;

  // Removes a folder with everything below it. Links inside are removed, never followed,
  // so nothing outside the folder is touched. A missing folder is no error.
  Status RemoveTree(std::string_view path) const;

  Result<std::string> ReadFile(std::string_view path) const;

  // Writes a whole file through a temporary file and a rename. The folder must exist;
  // a read-only file is refused.
  Status WriteFile(std::string_view path, std::string_view bytes) const;

  // Drives, by letter (either case).
  DriveType GetDriveType(char letter) const;
  bool DriveRootExists(char letter) const;
  // Bytes that the user may still write on the drive.
  Result<uint64_t> FreeBytes(char letter) const;

private:
  PathMapper paths_;
  HostMountSources mounts_;
  // The folders cleaned of the leftovers of killed writes and copies, shared by copies
  // of this object.
  std::shared_ptr<LeftoverWriteSweep> sweep_;
};

} // namespace corvane::platform
