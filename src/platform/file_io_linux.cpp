#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "platform/file_io_linux.h"
#include "platform/unique_fd_linux.h"

namespace corvane::platform {
namespace {

Error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return MakeError(what + " \"" + path.string() + "\": " + std::strerror(error));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `descriptor`.
bool PathNames(const std::filesystem::path& path, int descriptor) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         SameFile(opened, named);
}

// What WriteFileAtomic puts after the target's name: the mark and mkostemp's letters and
// digits.
constexpr std::string_view kWriteMark = ".corvane-";
constexpr size_t kWriteTokenLength = 6;

// Whether name is that of a temporary file WriteFileAtomic makes for target.
bool IsLeftoverWriteOf(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + kWriteMark.size() + kWriteTokenLength ||
      !name.starts_with(target) || name.substr(target.size(), kWriteMark.size()) != kWriteMark) {
    return false;
  }
  const std::string_view token = name.substr(target.size() + kWriteMark.size());
  return std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Whether name is that of a temporary file WriteFileAtomic makes for any target.
bool IsLeftoverWrite(std::string_view name) {
  if (name.size() <= kWriteMark.size() + kWriteTokenLength) return false;
  const size_t stem = name.size() - kWriteMark.size() - kWriteTokenLength;
  return IsLeftoverWriteOf(name, name.substr(0, stem));
}

enum class MarkResult { kMarked, kTaken, kNoLocks };

// Marks the file just created as `descriptor` under `path` in use, through a descriptor
// of its own held in `mark`. kTaken when a cleaner has it (or removed it) first;
// kNoLocks on a file system without locks, where the file goes unmarked.
MarkResult MarkNewFile(const std::filesystem::path& path, int descriptor, UniqueFd& mark) {
  UniqueFd held(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (held.get() < 0) return MarkResult::kTaken;
  if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? MarkResult::kTaken : MarkResult::kNoLocks;
  }
  if (!PathNames(path, descriptor)) return MarkResult::kTaken;
  mark = std::move(held);
  return MarkResult::kMarked;
}

} // namespace

Result<std::string> ReadFileBytes(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return SystemError("Cannot open", path, errno);
  std::string bytes;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("Cannot read", path, errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

namespace {

// Reads exactly size bytes from offset of an open file; short reads go on where they
// stopped, and an end of file before size bytes fails.
bool ReadExactlyAt(int descriptor, uint64_t offset, unsigned char* out, size_t size) {
  while (size > 0) {
    const ssize_t n = ::pread(descriptor, out, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

} // namespace

HostFileStatus StatHostFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return HostFileStatus();
  return StatusFromStat(info);
}

HostFileStatus StatusFromStat(const struct stat& info) {
  HostFileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.kind = HostFileStatus::Kind::Regular;
    status.size = static_cast<uint64_t>(info.st_size);
  } else {
    status.kind =
        S_ISDIR(info.st_mode) ? HostFileStatus::Kind::Folder : HostFileStatus::Kind::Other;
  }
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  status.modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
  return status;
}

bool ReadFileRange(const std::string& path, uint64_t offset, unsigned char* out, size_t size) {
  // Never blocks on a pipe or device that took the place of a file since it was looked up.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return false;
  return ReadExactlyAt(file.get(), offset, out, size);
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  return ReadOnlyFile(descriptor);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool ReadOnlyFile::ReadAt(uint64_t offset, unsigned char* out, size_t size) const {
  return ReadExactlyAt(descriptor_, offset, out, size);
}

bool CreateWriteTemporary(const std::filesystem::path& target, WriteTemporary& temporary) {
  // A unique temporary name: two writers of one file (threads, or a crashed run's
  // leftover) never share a temporary file. A cleaner may take the new file in the moment
  // before it is marked; then a new name.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string name = target.native() + std::string(kWriteMark) + "XXXXXX";
    UniqueFd created(::mkostemp(name.data(), O_CLOEXEC));
    if (created.get() < 0) return false;
    UniqueFd mark;
    switch (MarkNewFile(name, created.get(), mark)) {
    case MarkResult::kMarked:
    case MarkResult::kNoLocks:
      temporary.path = std::move(name);
      temporary.file = std::move(created);
      temporary.mark = std::move(mark);
      return true;
    case MarkResult::kTaken:
      break;
    }
  }
  errno = EEXIST;
  return false;
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  mode_t mode = 0644;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  WriteTemporary created;
  if (!CreateWriteTemporary(path, created)) return SystemError("Cannot create", path, errno);
  UniqueFd& file = created.file;
  const std::filesystem::path& temporary = created.path;
  if (::fchmod(file.get(), mode) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemError("Cannot create", path, error);
  }
  auto fail = [&](const char* what) {
    const int error = errno;
    ::close(file.release());
    ::unlink(temporary.c_str());
    return Status(SystemError(what, path, error));
  };
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Cannot write");
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(file.get()) != 0) return fail("Cannot flush");
  if (::close(file.release()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemError("Cannot write", path, error);
  }
  // The mark holds until the file has its final name, when it is no leftover any more.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemError("Cannot replace", path, error);
  }
  return Status::Ok();
}

void RemoveLeftoverWritesOf(const std::filesystem::path& path) {
  RemoveLeftoverWritesOf(std::vector<std::filesystem::path>{path});
}

void RemoveLeftoverWritesOf(const std::vector<std::filesystem::path>& paths) {
  std::map<std::filesystem::path, std::vector<std::string>> targetsByFolder;
  for (const std::filesystem::path& path : paths) {
    std::string target = path.filename().native();
    if (!target.empty()) targetsByFolder[path.parent_path()].push_back(std::move(target));
  }
  for (const auto& entry : targetsByFolder) {
    const std::vector<std::string>& targets = entry.second;
    RemoveUnusedFilesIn(entry.first, [&targets](std::string_view name) {
      return std::any_of(targets.begin(), targets.end(), [name](const std::string& target) {
        return IsLeftoverWriteOf(name, target);
      });
    });
  }
}

void RemoveLeftoverWritesIn(const std::filesystem::path& folder) {
  RemoveUnusedFilesIn(folder, IsLeftoverWrite);
}

void LeftoverWriteSweep::BeforeWritingInto(const std::filesystem::path& folder) {
  {
    std::lock_guard lock(mutex_);
    if (!cleaned_.insert(folder).second) return;
  }
  RemoveLeftoverWritesIn(folder);
}

Status SyncFileToDisk(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return SystemError("Cannot open", path, errno);
  if (::fsync(file.get()) != 0) return SystemError("Cannot flush", path, errno);
  return Status::Ok();
}

Status SyncStreamToDisk(std::FILE* stream) {
  if (std::fflush(stream) != 0 || ::fsync(::fileno(stream)) != 0) {
    return MakeError(std::string("Cannot flush: ") + std::strerror(errno));
  }
  return Status::Ok();
}

int WriteStraightToFile(std::FILE* stream, const void* data, size_t size) {
  const int descriptor = ::fileno(stream);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

void StartWritingToDisk(std::FILE* stream, uint64_t offset, uint64_t length) {
  // A file system without it (or a pipe) answers an error; nothing is lost by that.
  ::sync_file_range(::fileno(stream), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

Status SetStreamModifiedTime(std::FILE* stream, std::time_t modified) {
  struct timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = modified;
  if (::futimens(::fileno(stream), times) != 0) {
    return MakeError(std::string("Cannot set the time: ") + std::strerror(errno));
  }
  return Status::Ok();
}

Result<FileInUseMark> FileInUseMark::Take(const std::filesystem::path& path) {
  // The lock sits on a descriptor of its own, so that the writer may close its stream
  // and rename the file while the mark still holds.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return SystemError("Cannot open", path, errno);
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return SystemError("Cannot lock", path, errno);
  // A cleaner removes a file only while it holds the lock; holding it now, the file is
  // ours for good if the name still leads to it.
  if (!PathNames(path, file.get())) return SystemError("Cannot lock", path, ENOENT);
  return FileInUseMark(file.release(), true);
}

Result<FileInUseMark> FileInUseMark::TakeOnStream(std::FILE* stream,
                                                  const std::filesystem::path& path) {
  const int descriptor = ::fileno(stream);
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) return SystemError("Cannot lock", path, errno);
  // A cleaner removes a file only while it holds the lock, so holding it now the file is
  // ours for good unless a cleaner removed it first. Nobody but its writer gives a new
  // file a second name, so a file that still has a name still has this one.
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || info.st_nlink == 0) {
    return SystemError("Cannot lock", path, ENOENT);
  }
  return FileInUseMark(descriptor, false);
}

FileInUseMark::FileInUseMark(FileInUseMark&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), owned_(other.owned_) {}

FileInUseMark& FileInUseMark::operator=(FileInUseMark&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0 && owned_) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    owned_ = other.owned_;
  }
  return *this;
}

FileInUseMark::~FileInUseMark() {
  if (descriptor_ >= 0 && owned_) ::close(descriptor_);
}

bool RemoveUnusedFile(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // The name is removed while the lock is held, and only when it still names the file
  // that was found unmarked.
  return PathNames(path, file.get()) && ::unlink(path.c_str()) == 0;
}

void RemoveUnusedFilesIn(const std::filesystem::path& folder,
                         const std::function<bool(std::string_view name)>& isLeftover) {
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (isLeftover(it->path().filename().native())) RemoveUnusedFile(it->path());
  }
}

} // namespace corvane::platform
