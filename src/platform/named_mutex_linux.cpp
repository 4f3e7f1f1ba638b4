#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane::platform {
namespace {

// File names longer than this are refused by the kernel; a name is never cut short,
// since two long names could then share one lock.
constexpr size_t kMaxFileName = 255;

bool IsPlainCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

Error FolderError(const std::filesystem::path& folder, const std::string& why) {
  return MakeError("Cannot use the folder \"" + folder.string() + "\" for named locks: " + why);
}

// The fallback folder must be a real folder of ours that nobody else can enter.
Status CheckPrivateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return FolderError(folder, std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return FolderError(folder, "it is not a folder.");
  if (info.st_uid != ::geteuid()) return FolderError(folder, "it belongs to another user.");
  if ((info.st_mode & 07777) != 0700) {
    return FolderError(folder, "others may use it (its permissions are not 0700).");
  }
  return Status::Ok();
}

} // namespace

std::string NamedMutex::FileNameFor(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // A fixed start keeps the file apart from the runtime folder's other files and means
  // that the name can never be "." or "..".
  std::string fileName = "corvane-mutex-";
  for (char c : name) {
    if (IsPlainCharacter(c)) {
      fileName.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      fileName.push_back('%');
      fileName.push_back(kHex[byte >> 4]);
      fileName.push_back(kHex[byte & 0x0F]);
    }
  }
  return fileName;
}

Result<std::filesystem::path> NamedMutex::RuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return std::filesystem::path(runtime);
  }
  return FallbackFolder("/tmp");
}

Result<std::filesystem::path> NamedMutex::FallbackFolder(const std::filesystem::path& tmpRoot) {
  const std::filesystem::path folder = tmpRoot / ("corvane-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return FolderError(folder, std::strerror(errno));
  }
  // mkdir applies the umask, which can only take bits away from 0700; a folder that
  // existed before is checked as it is.
  if (Status checked = CheckPrivateFolder(folder); !checked) return checked.error();
  return folder;
}

Result<NamedMutex> NamedMutex::Acquire(std::string_view name) {
  auto folder = RuntimeFolder();
  if (!folder) return folder.error();
  return Acquire(name, *folder);
}

Result<NamedMutex> NamedMutex::Acquire(std::string_view name, const std::filesystem::path& folder) {
  if (name.empty()) return MakeError("A named mutex needs a name.");
  const std::string fileName = FileNameFor(name);
  if (fileName.size() > kMaxFileName) {
    return MakeError("The mutex name \"" + std::string(name) + "\" is too long.");
  }
  std::filesystem::path lockFile = folder / fileName;
  // O_NOFOLLOW: a link planted under our name must not make us create or lock another
  // file.
  const int descriptor =
      ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (descriptor < 0) {
    return MakeError("Cannot create the mutex \"" + std::string(name) + "\" (" + lockFile.string() +
                     "): " + std::strerror(errno));
  }
  NamedMutex mutex(descriptor, std::move(lockFile));
  int locked = 0;
  while ((locked = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    if (errno == EWOULDBLOCK) {
      return MakeError("The mutex \"" + std::string(name) + "\" is already held.");
    }
    return MakeError("Cannot take the mutex \"" + std::string(name) +
                     "\": " + std::strerror(errno));
  }
  return mutex;
}

NamedMutex::NamedMutex(int descriptor, std::filesystem::path lockFile)
    : descriptor_(descriptor), lockFile_(std::move(lockFile)) {}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : descriptor_(other.descriptor_), lockFile_(std::move(other.lockFile_)) {
  other.descriptor_ = -1;
}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = other.descriptor_;
    lockFile_ = std::move(other.lockFile_);
    other.descriptor_ = -1;
  }
  return *this;
}

// Closing the only descriptor of the open file releases the lock.
NamedMutex::~NamedMutex() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

} // namespace corvane::platform
