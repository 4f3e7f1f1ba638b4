#include "platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "platform/directory_listing.h"
#include "platform/file_io.h"
#include "platform/file_io_linux.h"
#include "platform/unique_fd_linux.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

std::string Quoted(std::string_view text) {
  // Built up in steps: GCC 12 at -O3 takes "x" + std::string for an overlapping copy and
  // warns (-Wrestrict) where nothing overlaps.
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

std::string SystemReason(int error) {
  return std::strerror(error);
}

bool IsReadOnly(const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool EndsWithSlash(const fs::path& path) {
  const std::string& text = path.native();
  return text.size() > 1 && text.back() == '/';
}

// A file under a unique temporary name beside its final place, marked in use while it
// is written and removed again unless it was renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(const fs::path& target) {
    if (!CreateWriteTemporary(target, temporary_)) temporary_.path.clear();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    temporary_.file.Close();
    // Removed while the mark still holds, so that no cleaner meets it unmarked.
    if (!temporary_.path.empty()) ::unlink(temporary_.path.c_str());
  }
  int fd() const { return temporary_.file.get(); }
  const std::string& path() const { return temporary_.path.native(); }
  int Close() { return temporary_.file.Close(); }
  void Keep() { temporary_.path.clear(); }

private:
  WriteTemporary temporary_;
};

// The file a link points to, so that writing through a link keeps the link, as
// writing through it on Windows would.
fs::path FollowFileLink(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
  const fs::path target = fs::canonical(path, error);
  return error ? path : target;
}

// Renames without ever replacing an existing target. Some file systems cannot do that
// in one step; a hard link followed by removing the old name is the same guarantee.
// Folders cannot be linked, and there a test just before the rename has to do.
int RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from, to) == 0) return ::unlink(from);
  if (errno != EPERM && errno != EOPNOTSUPP) return -1;
  struct stat existing {};
  if (::lstat(to, &existing) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

int CopyContents(int from, int to) {
  // copy_file_range lets the file system share or clone blocks; where it cannot work
  // across these two files, plain reads and writes carry on from the same offsets.
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return -1;
  }
  static constexpr size_t kBufferSize = 1 << 16;
  std::string buffer(kBufferSize, '\0');
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    size_t written = 0;
    while (written < static_cast<size_t>(n)) {
      const ssize_t w = ::write(to, buffer.data() + written, static_cast<size_t>(n) - written);
      if (w < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      written += static_cast<size_t>(w);
    }
  }
}

// Copies one host file to another; the error is the reason alone, for the caller to
// put into its own message.
Status CopyHostFile(const fs::path& source, const fs::path& target, bool failIfExists,
                    LeftoverWriteSweep& sweep) {
  const auto reason = [](std::string text) { return Status(MakeError(std::move(text))); };
  if (EndsWithSlash(target)) return reason("the target names a folder");
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return reason(SystemReason(errno));
  struct stat sourceInfo {};
  if (::fstat(in.get(), &sourceInfo) != 0) return reason(SystemReason(errno));
  if (S_ISDIR(sourceInfo.st_mode)) return reason("the source is a folder");

  const fs::path destination = FollowFileLink(target);
  struct stat targetInfo {};
  if (::stat(destination.c_str(), &targetInfo) == 0) {
    if (S_ISDIR(targetInfo.st_mode)) return reason("the target is a folder");
    if (SameFile(sourceInfo, targetInfo)) return reason("source and target are the same file");
    if (failIfExists) return reason("the target exists");
    if (IsReadOnly(targetInfo)) return reason("the target is read-only");
  }

  sweep.BeforeWritingInto(destination.parent_path());
  TemporaryFile copy(destination);
  if (copy.fd() < 0) return reason(SystemReason(errno));
  if (CopyContents(in.get(), copy.fd()) != 0) return reason(SystemReason(errno));
  const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
  if (::fchmod(copy.fd(), sourceInfo.st_mode & 07777) != 0 || ::futimens(copy.fd(), times) != 0 ||
      ::fsync(copy.fd()) != 0 || copy.Close() != 0) {
    return reason(SystemReason(errno));
  }
  const int renamed = failIfExists ? RenameNoReplace(copy.path().c_str(), destination.c_str())
                                   : ::rename(copy.path().c_str(), destination.c_str());
  if (renamed != 0) return reason(errno == EEXIST ? "the target exists" : SystemReason(errno));
  copy.Keep();
  return Status::Ok();
}

// The last host name of a path, for the name of a file asked about directly.
std::string HostFileName(const fs::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// A path as the caller gave it: a Windows path with its host path, or a host path
// as it stands (no Windows form).
struct Located {
  fs::path host;
  std::optional<WindowsPath> windows;
};

Result<Located> Locate(const PathMapper& paths, std::string_view path) {
  if (!path.empty() && path.front() == '/') {
    Result<fs::path> host = paths.ToHostPath(path);
    if (!host) return host.error();
    return Located{std::move(host).value(), std::nullopt};
  }
  Result<WindowsPath> windows = WindowsPath::Parse(path);
  if (!windows) return windows.error();
  Result<fs::path> host = paths.ToHostPath(*windows);
  if (!host) return host.error();
  return Located{std::move(host).value(), std::move(windows).value()};
}

} // namespace

FileSystem::FileSystem(const Prefix& prefix, HostMountSources mounts)
    : paths_(prefix), mounts_(std::move(mounts)), sweep_(std::make_shared<LeftoverWriteSweep>()) {}

Result<std::vector<FileInfo>> FileSystem::List(std::string_view pattern) const {
  const auto fail = [&](const std::string& reason) {
    return MakeError("Cannot list " + Quoted(pattern) + ": " + reason);
  };
  const size_t separator = pattern.find_last_of("\\/");
  std::string_view folderText;
  std::string_view mask;
  if (separator != std::string_view::npos) {
    folderText = pattern.substr(0, separator + 1);
    mask = pattern.substr(separator + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    folderText = pattern.substr(0, 2);
    mask = pattern.substr(2);
  } else {
    return fail("it names no folder");
  }
  if (mask.empty()) return fail("it names no file or mask");

  Result<Located> folder = Locate(paths_, folderText);
  if (!folder) return fail(folder.message());
  // ".." describes the folder above in Windows terms, which for a folder reached
  // through a link is not the link target's host parent.
  Result<fs::path> parent = folder->windows ? paths_.ToHostPath(folder->windows->Parent())
                                            : paths_.ToHostPath(std::string(folderText) + "..");
  Result<std::vector<FileInfo>> entries =
      ListHostFolder(folder->host, parent ? *parent : folder->host, mask);
  if (!entries) return fail(entries.message());
  return entries;
}

Result<FileInfo> FileSystem::GetInfo(std::string_view path) const {
  Result<Located> located = Locate(paths_, path);
  if (!located) return located.error();
  // A drive's root has no name of its own; the host folder's name is not one.
  const bool isRoot = located->windows && located->windows->IsRoot();
  Result<FileInfo> info =
      ReadHostFileInfo(located->host, isRoot ? std::string() : HostFileName(located->host));
  if (!info) return MakeError("Cannot read " + Quoted(path) + ": " + info.message());
  return info;
}

bool FileSystem::FileExists(std::string_view path) const {
  Result<FileInfo> info = GetInfo(path);
  return info && !info->IsFolder();
}

bool FileSystem::FolderExists(std::string_view path) const {
  Result<FileInfo> info = GetInfo(path);
  return info && info->IsFolder();
}

Result<uint64_t> FileSystem::FileSize(std::string_view path) const {
  Result<FileInfo> info = GetInfo(path);
  if (!info) return info.error();
  if (info->IsFolder()) return MakeError(Quoted(path) + " is a folder, not a file.");
  return info->size;
}

Result<FileTime> FileSystem::LastWriteTime(std::string_view path) const {
  Result<FileInfo> info = GetInfo(path);
  if (!info) return info.error();
  return info->lastWriteTime;
}

Status FileSystem::CopyFile(std::string_view from, std::string_view to, bool failIfExists) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot copy " + Quoted(from) + " to " + Quoted(to) + ": " + reason));
  };
  Result<fs::path> source = paths_.ToHostPath(from);
  if (!source) return fail(source.message());
  Result<fs::path> target = paths_.ToHostPath(to);
  if (!target) return fail(target.message());
  if (Status copied = CopyHostFile(*source, *target, failIfExists, *sweep_); !copied) {
    return fail(copied.message());
  }
  return Status::Ok();
}

Status FileSystem::MoveFile(std::string_view from, std::string_view to,
                            bool replaceExisting) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot move " + Quoted(from) + " to " + Quoted(to) + ": " + reason));
  };
  Result<fs::path> source = paths_.ToHostPath(from);
  if (!source) return fail(source.message());
  struct stat sourceInfo {};
  if (::lstat(source->c_str(), &sourceInfo) != 0) return fail(SystemReason(errno));
  const bool sourceIsFolder = S_ISDIR(sourceInfo.st_mode);

  // The target as found (an existing entry whose name differs in case) and as spelled
  // (the name the caller gave, in the found folder), for a rename that changes case.
  Result<Located> located = Locate(paths_, to);
  if (!located) return fail(located.message());
  const fs::path& found = located->host;
  fs::path spelled = found;
  if (const std::optional<WindowsPath>& target = located->windows) {
    if (target->IsRoot()) return fail("the target is a drive's root");
    if (target->EndsWithSeparator() && !sourceIsFolder) return fail("the target names a folder");
    Result<fs::path> folder = paths_.ToHostPath(target->Parent());
    if (!folder) return fail(folder.message());
    spelled = *folder / target->FileName();
  }

  struct stat targetInfo {};
  const bool targetExists = ::lstat(found.c_str(), &targetInfo) == 0;
  if (targetExists && SameFile(sourceInfo, targetInfo) && found.native() == source->native()) {
    if (spelled.native() == source->native()) return Status::Ok();
    if (RenameNoReplace(source->c_str(), spelled.c_str()) != 0) return fail(SystemReason(errno));
    return Status::Ok();
  }
  const fs::path& destination = targetExists ? found : spelled;
  int renamed = 0;
  if (targetExists) {
    struct stat followed {};
    const bool followable = ::stat(found.c_str(), &followed) == 0;
    if (followable && S_ISDIR(followed.st_mode)) return fail("the target is a folder");
    if (!replaceExisting) return fail("the target exists");
    if (sourceIsFolder) return fail("a folder cannot replace a file");
    if (followable && IsReadOnly(followed)) return fail("the target is read-only");
    renamed = ::rename(source->c_str(), destination.c_str());
  } else {
    renamed = RenameNoReplace(source->c_str(), destination.c_str());
  }
  if (renamed == 0) return Status::Ok();
  if (errno != EXDEV) return fail(errno == EEXIST ? "the target exists" : SystemReason(errno));
  if (sourceIsFolder) return fail("a folder cannot move to another drive");
  if (Status copied = CopyHostFile(*source, destination, !replaceExisting, *sweep_); !copied) {
    return fail(copied.message());
  }
  if (::unlink(source->c_str()) != 0) return fail(SystemReason(errno));
  return Status::Ok();
}

Status FileSystem::DeleteFile(std::string_view path) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot delete " + Quoted(path) + ": " + reason));
  };
  Result<fs::path> host = paths_.ToHostPath(path);
  if (!host) return fail(host.message());
  struct stat info {};
  if (::lstat(host->c_str(), &info) != 0) return fail(SystemReason(errno));
  if (::stat(host->c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail("it is a folder");
    if (IsReadOnly(info)) return fail("it is read-only");
  }
  if (::unlink(host->c_str()) != 0) return fail(SystemReason(errno));
  return Status::Ok();
}

Status FileSystem::CreateFolder(std::string_view path) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot create the folder " + Quoted(path) + ": " + reason));
  };
  Result<Located> located = Locate(paths_, path);
  if (!located) return fail(located.message());
  std::string root = "/";
  if (located->windows) {
    Result<fs::path> driveRoot = paths_.DriveRoot(located->windows->Drive());
    if (!driveRoot) return fail(driveRoot.message());
    root = driveRoot->native();
  }
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail("the drive's folder \"" + root + "\" does not exist");
  }
  // Every name below the drive's folder, made in turn; the resolved path spells the
  // existing ones as they are on disk.
  const std::string& text = located->host.native();
  size_t position = root.size();
  while (position < text.size()) {
    while (position < text.size() && text[position] == '/')
      ++position;
    if (position == text.size()) break;
    size_t end = text.find('/', position);
    if (end == std::string::npos) end = text.size();
    const std::string folder = text.substr(0, end);
    if (::mkdir(folder.c_str(), 0777) != 0) {
      const int error = errno;
      if (error != EEXIST) return fail(SystemReason(error));
      if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return fail(Quoted(HostFileName(folder)) + " is a file");
      }
    }
    position = end;
  }
  return Status::Ok();
}

Status FileSystem::RemoveFolder(std::string_view path) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot remove the folder " + Quoted(path) + ": " + reason));
  };
  Result<fs::path> host = paths_.ToHostPath(path);
  if (!host) return fail(host.message());
  if (::rmdir(host->c_str()) != 0) {
    return fail(errno == EEXIST ? SystemReason(ENOTEMPTY) : SystemReason(errno));
  }
  return Status::Ok();
}

Status FileSystem::RemoveTree(std::string_view path) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot remove the folder " + Quoted(path) + ": " + reason));
  };
  // A drive's root is never a folder of the program's own; removing it would take the
  // whole drive (or, through Z:, the whole host) with it.
  Result<WindowsPath> parsed = WindowsPath::Parse(path);
  if (parsed && parsed->IsRoot()) return fail("it is the root of a drive");
  Result<fs::path> host = paths_.ToHostPath(path);
  if (!host) return fail(host.message());
  // Without its trailing "/", a link is removed as a link instead of being followed.
  std::string target = host->native();
  while (target.size() > 1 && target.back() == '/')
    target.pop_back();
  if (target == "/") return fail("it is the root of the host");
  std::error_code error;
  fs::remove_all(target, error);
  if (error) return fail(error.message());
  return Status::Ok();
}

Result<std::string> FileSystem::ReadFile(std::string_view path) const {
  Result<fs::path> host = paths_.ToHostPath(path);
  if (!host) return host.error();
  return ReadFileBytes(*host);
}

Status FileSystem::WriteFile(std::string_view path, std::string_view bytes) const {
  const auto fail = [&](const std::string& reason) {
    return Status(MakeError("Cannot write " + Quoted(path) + ": " + reason));
  };
  Result<fs::path> host = paths_.ToHostPath(path);
  if (!host) return fail(host.message());
  if (EndsWithSlash(*host)) return fail("it names a folder");
  const fs::path target = FollowFileLink(*host);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail("it is a folder");
    if (IsReadOnly(info)) return fail("it is read-only");
  }
  sweep_->BeforeWritingInto(target.parent_path());
  return WriteFileAtomic(target, bytes);
}

} // namespace corvane::platform
