#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  // A unique temporary name: two writers of one file (threads, or a crashed run's
  // leftover) never share a temporary file.
  std::string temporaryName = path.native() + ".corvane-XXXXXX";
  mode_t mode = 0644;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  UniqueFd file(::mkostemp(temporaryName.data(), O_CLOEXEC));
  const std::filesystem::path temporary = temporaryName;
  if (file.get() < 0) return SystemError("Cannot create", path, errno);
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
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemError("Cannot replace", path, error);
  }
  return Status::Ok();
}

Status SyncFileToDisk(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return SystemError("Cannot open", path, errno);
  if (::fsync(file.get()) != 0) return SystemError("Cannot flush", path, errno);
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
  return FileInUseMark(file.release());
}

FileInUseMark::FileInUseMark(FileInUseMark&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileInUseMark& FileInUseMark::operator=(FileInUseMark&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileInUseMark::~FileInUseMark() {
  if (descriptor_ >= 0) ::close(descriptor_);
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

} // namespace corvane::platform
