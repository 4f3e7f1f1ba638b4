#include "platform/new_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/unique_fd_linux.h"

namespace corvane::platform {

std::optional<NewFilesFolder> NewFilesFolder::Open(const std::filesystem::path& folder,
                                                   int& error) {
  UniqueFd descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.valid()) {
    error = errno;
    return std::nullopt;
  }
  return NewFilesFolder(folder, descriptor.release());
}

NewFilesFolder::NewFilesFolder(NewFilesFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

NewFilesFolder& NewFilesFolder::operator=(NewFilesFolder&& other) noexcept {
  if (this != &other) {
    UniqueFd old(std::exchange(descriptor_, std::exchange(other.descriptor_, -1)));
    path_ = std::move(other.path_);
  }
  return *this;
}

NewFilesFolder::~NewFilesFolder() {
  UniqueFd old(descriptor_);
}

NewFilesFolder::Outcome NewFilesFolder::WriteNew(std::string_view name, const char* data,
                                                 size_t size, std::optional<std::time_t> modified,
                                                 int& error) const {
  UniqueFd file(::openat(descriptor_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!file.valid()) {
    // Kernels and file systems without unnamed files answer with one of these.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) {
      return Outcome::Unsupported;
    }
    error = errno;
    return Outcome::Failed;
  }
  while (size > 0) {
    const ssize_t written = ::write(file.get(), data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : EIO;
      return Outcome::Failed;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  if (modified) {
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = *modified;
    static_cast<void>(::futimens(file.get(), times));
  }
  // An unnamed file is linked through its entry in /proc: linking the descriptor itself
  // would take a privilege that a user's process lacks.
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  const std::string fileName(name);
  if (::linkat(AT_FDCWD, self.c_str(), descriptor_, fileName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return Outcome::NameTaken;
    // Without /proc nothing here can give the file its name.
    if (errno == ENOENT) return Outcome::Unsupported;
    error = errno;
    return Outcome::Failed;
  }
  // Closing can report what a file system that defers its writes found late; the file
  // is then not known to be whole and does not stay under its name.
  if (file.Close() != 0) {
    error = errno;
    static_cast<void>(::unlinkat(descriptor_, fileName.c_str(), 0));
    return Outcome::Failed;
  }
  return Outcome::Written;
}

} // namespace corvane::platform
