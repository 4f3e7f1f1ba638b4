#include "platform/registry_store_linux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/binary_hive.h"

#include "platform/file_io.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// Links may point at links; a chain this long is a loop.
constexpr int kMaxLinks = 16;

Error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return MakeError(what + " \"" + path.string() + "\": " + std::strerror(error));
}

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  return stamp;
}

FileStamp StampOfPath(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return StampOf(info);
}

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::vector<std::string> SplitNames(std::string_view path) {
  std::vector<std::string> names;
  for (std::string_view name : SplitPath(path))
    names.emplace_back(name);
  return names;
}

// A link target names a key the way the kernel does ("\Registry\Machine\Software\...",
// "\Registry\User\<user>\..."): as a key of HKEY_LOCAL_MACHINE or HKEY_USERS.
std::optional<std::pair<RootKey, std::vector<std::string>>> LinkTargetKey(std::string_view target) {
  std::vector<std::string> names = SplitNames(target);
  if (names.size() < 2 || !EqualsNoCase(names[0], "Registry")) return std::nullopt;
  std::optional<RootKey> root;
  if (EqualsNoCase(names[1], "Machine")) root = RootKey::kLocalMachine;
  if (EqualsNoCase(names[1], "User")) root = RootKey::kUsers;
  if (!root) return std::nullopt;
  names.erase(names.begin(), names.begin() + 2);
  return std::make_pair(*root, std::move(names));
}

// The date in the names of the copies kept of an installation's hives.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// The "#arch=" of a hive file's header, read from its first lines only.
std::optional<std::string> ArchOfFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[512];
  const ssize_t length = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (length <= 0) return std::nullopt;
  const std::string_view head(buffer, static_cast<size_t>(length));
  const size_t at = head.find("\n#arch=");
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + 7;
  const size_t end = head.find_first_of("\r\n", start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(head.substr(start, end - start));
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

Registry::Store::Store(Prefix prefix, RegistryOptions options)
    : prefix_(std::move(prefix)), options_(std::move(options)),
      layout_(MakeRegistryLayout(prefix_)) {
  for (const HiveSource& source : layout_->Hives()) {
    Slot& slot = slots_.emplace_back();
    slot.source = source;
    slot.path = source.file;
  }
}

Registry::Store::~Store() {
  ReleaseLock();
}

Result<HiveFile*> Registry::Store::Load(size_t hive) {
  Slot& slot = slots_[hive];
  // Under the lock no other writer of ours can change a file, so one look per batch is
  // enough; outside a batch every read checks that the file is still the one loaded.
  if (slot.file && (slot.changed || (InBatch() && slot.checkedInBatch))) return &*slot.file;
  const FileStamp current = StampOfPath(slot.path);
  if (slot.file && current == slot.stamp) {
    slot.checkedInBatch = InBatch();
    return &*slot.file;
  }
  if (slot.loadError && current == slot.failedStamp) return *slot.loadError;

  slot.file.reset();
  slot.loadError.reset();
  slot.notClean = false;
  if (slot.source.format == HiveFormat::kBinary) {
    if (!current.exists) {
      // An installation may lack a hive (XP has no UsrClass.dat before a first logon):
      // it reads as empty, and a write to it is refused.
      slot.file.emplace();
      slot.stamp = {};
      slot.checkedInBatch = InBatch();
      return &*slot.file;
    }
    Result<BinaryHive> read = ReadBinaryHive(slot.path);
    if (!read) {
      slot.loadError = read.error();
      slot.failedStamp = current;
      return read.error();
    }
    if (read->notCleanWarning) {
      slot.notClean = true;
      warnings_.push_back(*read->notCleanWarning);
    }
    slot.file.emplace(std::move(read->tree));
    slot.stamp = current;
    slot.checkedInBatch = InBatch();
    return &*slot.file;
  }
  const int fd = ::open(slot.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return SystemError("Cannot open the registry file", slot.path, errno);
    // A hive that does not exist yet reads as empty; the first write creates it.
    slot.file.emplace();
    slot.stamp = {};
    slot.checkedInBatch = InBatch();
    return &*slot.file;
  }
  // The stamp comes from the open file, so that it describes exactly the bytes read.
  struct stat info {};
  std::string text;
  int readError = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (readError == 0) {
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) readError = errno;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  ::close(fd);
  if (readError != 0) return SystemError("Cannot read the registry file", slot.path, readError);

  Result<HiveFile> parsed = ParseHive(text, slot.path.string());
  if (!parsed) {
    slot.loadError = parsed.error();
    slot.failedStamp = StampOf(info);
    return parsed.error();
  }
  slot.file.emplace(std::move(parsed).value());
  slot.stamp = StampOf(info);
  slot.checkedInBatch = InBatch();
  return &*slot.file;
}

Result<Registry::Store::Location> Registry::Store::Find(RootKey root, std::string_view path,
                                                        bool create) {
  int links = 0;
  return Resolve(layout_->Route(root, SplitNames(path)), create, path, links);
}

Result<std::vector<Registry::Store::Location>> Registry::Store::FindAll(RootKey root,
                                                                        std::string_view path) {
  const RegistryRoute route = layout_->Route(root, SplitNames(path));
  std::vector<Location> found;
  if (route.mountNames || route.candidates.size() < 2) {
    int links = 0;
    Result<Location> one = Resolve(route, false, path, links);
    if (!one) return one.error();
    found.push_back(std::move(one).value());
    return found;
  }
  for (const HiveRoute& candidate : route.candidates) {
    int links = 0;
    Result<Location> place = Walk(candidate, false, path, links);
    if (!place) return place.error();
    if (place->key != nullptr || place->mountPoint) found.push_back(std::move(place).value());
  }
  if (found.empty()) found.push_back(Location{route.candidates.back().hive, nullptr, false});
  return found;
}

Result<std::vector<const HiveValue*>> Registry::Store::VisibleValues(RootKey root,
                                                                     std::string_view path) {
  Result<std::vector<Location>> locations = FindAll(root, path);
  if (!locations) return locations.error();
  std::vector<const HiveValue*> values;
  if (locations->size() == 1) {
    if (const HiveKey* key = locations->front().key) {
      values.reserve(key->values().size());
      for (const HiveValue& value : key->values())
        values.push_back(&value);
    }
    return values;
  }
  std::map<std::string_view, const HiveValue*, NoCaseLess> merged;
  for (const Location& location : *locations) {
    if (location.key == nullptr) continue;
    for (const HiveValue& value : location.key->values())
      merged.emplace(value.name, &value);
  }
  values.reserve(merged.size());
  for (const auto& [name, value] : merged)
    values.push_back(value);
  return values;
}

Result<Registry::Store::Location> Registry::Store::Resolve(const RegistryRoute& route, bool create,
                                                           std::string_view path, int& links) {
  if (route.mountNames) return Location{0, nullptr, true, *route.mountNames};
  if (route.candidates.empty()) {
    if (create) return MakeError(route.outside);
    return Location{};
  }
  // The first place that holds the key serves it; a new key goes to the last.
  for (const HiveRoute& candidate : route.candidates) {
    Result<Location> found = Walk(candidate, false, path, links);
    if (!found || found->key != nullptr || found->mountPoint) return found;
  }
  if (!create) return Location{route.candidates.back().hive, nullptr, false};
  return Walk(route.candidates.back(), true, path, links);
}

Result<Registry::Store::Location> Registry::Store::Walk(const HiveRoute& route, bool create,
                                                        std::string_view path, int& links) {
  Result<HiveFile*> file = Load(route.hive);
  if (!file) return file.error();
  HiveKey* key = &(*file)->root();
  for (size_t i = 0; i < route.names.size(); ++i) {
    const std::string& name = route.names[i];
    HiveKey* child = key->FindSubkey(name);
    if (child == nullptr) {
      if (!create) return Location{route.hive, nullptr, false};
      if (!InBatch()) return MakeError("Registry keys can only be created inside a batch");
      const uint64_t now = FileTimeNow();
      child = &key->AddSubkey(name);
      child->Touch(now);
      key->Touch(now);
      MarkChanged(route.hive);
    }
    if (child->isLink()) {
      if (++links > kMaxLinks)
        return MakeError("Too many registry links below \"" + std::string(path) + "\"");
      const std::optional<std::string> target = child->LinkTarget();
      if (!target) return MakeError("The registry link \"" + name + "\" has no target");
      auto targetKey = LinkTargetKey(*target);
      RegistryRoute next;
      if (targetKey) {
        std::vector<std::string> names = std::move(targetKey->second);
        names.insert(names.end(), route.names.begin() + static_cast<ptrdiff_t>(i) + 1,
                     route.names.end());
        next = layout_->Route(targetKey->first, std::move(names));
      }
      if (next.candidates.empty() && !next.mountNames) {
        // A link into a hive the environment does not load (a Windows disk has no
        // HKEY_LOCAL_MACHINE\Hardware) leads nowhere: the key reads as missing, and
        // only making a key through it is an error.
        if (!create) return Location{route.hive, nullptr, false};
        return MakeError("The registry link \"" + name +
                         "\" points outside this Windows environment: " + *target);
      }
      return Resolve(next, create, path, links);
    }
    key = child;
  }
  return Location{route.hive, key, false};
}

Status Registry::Store::BeginBatch() {
  const std::filesystem::path lockPath = prefix_.RegistryLockPath();
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT && prefix_.installation() != nullptr) {
    // The lock of an installation's hives lies in the runtime folder, which a fresh
    // session may not have made yet; it is the user's alone.
    std::error_code failed;
    std::filesystem::create_directories(lockPath.parent_path(), failed);
    if (!failed) {
      std::filesystem::permissions(lockPath.parent_path(), std::filesystem::perms::owner_all,
                                   failed);
    }
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0) return SystemError("Cannot open the registry lock", lockPath, errno);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    return SystemError("Cannot lock the registry", lockPath, error);
  }
  lockFd_ = fd;
  if (WineServerRunning(prefix_.Root(), options_.wineServer)) {
    ReleaseLock();
    return WineRunningError();
  }
  for (Slot& slot : slots_)
    slot.checkedInBatch = false;
  if (!leftoversRemoved_) {
    // A writer killed while it wrote a hive left its temporary file beside it. Under the
    // lock no writer of ours writes a hive now, and the mark keeps any other writer's.
    // The hives share a folder, which is listed once, and only in the first batch: a
    // program makes many batches, and a leftover has no effect but the room it takes.
    std::vector<std::filesystem::path> hives;
    for (const Slot& slot : slots_)
      hives.push_back(slot.path);
    RemoveLeftoverWritesOf(hives);
    leftoversRemoved_ = true;
  }
  batchDepth_ = 1;
  return Status::Ok();
}

Status Registry::Store::CommitBatch() {
  bool anyChanged = false;
  for (const Slot& slot : slots_)
    anyChanged = anyChanged || slot.changed;
  if (anyChanged && WineServerRunning(prefix_.Root(), options_.wineServer)) {
    // Wine started while the batch was open; it would overwrite what we write.
    AbandonBatch();
    return WineRunningError();
  }
  if (anyChanged && prefix_.installation() != nullptr && prefix_.installation()->readOnly) {
    AbandonBatch();
    return MakeError("This Windows installation is open for reading only, as for a backup: "
                     "Corvane never changes the disk it backs up from, and nothing was written.");
  }
  // A hive that must not be written stops the whole batch before anything is written,
  // so that a restore never leaves half of its changes behind.
  for (const Slot& slot : slots_) {
    if (!slot.changed || slot.source.format != HiveFormat::kBinary) continue;
    Error refusal;
    if (slot.notClean) {
      refusal = MakeError(NotCleanHiveRefusal(slot.path));
    } else if (!slot.stamp.exists) {
      refusal = MakeError("The registry file \"" + slot.path.string() +
                          "\" does not exist: Corvane makes no new hive in a Windows "
                          "installation, and nothing was written.");
    } else {
      continue;
    }
    AbandonBatch();
    return refusal;
  }
  Status result;
  for (Slot& slot : slots_) {
    if (!slot.changed) continue;
    if (result.ok()) result = WriteSlot(slot);
    if (result.ok()) {
      slot.stamp = StampOfPath(slot.path);
    } else {
      slot.file.reset(); // what is on disk is the truth again
    }
    slot.changed = false;
  }
  ReleaseLock();
  batchDepth_ = 0;
  return result;
}

Status Registry::Store::WriteSlot(Slot& slot) {
  HiveFile& file = *slot.file;
  if (slot.source.format == HiveFormat::kBinary)
    return WriteBinaryHive(slot.path, file, TodayText());
  if (file.header().empty()) {
    file.SetHeader(
        HiveFile::NewFor(slot.source.wineHive, NewHiveArch(slot.source.wineHive)).header());
  }
  return WriteFileAtomic(slot.path, SerializeHive(file));
}

void Registry::Store::AbandonBatch() {
  for (Slot& slot : slots_) {
    if (slot.changed) slot.file.reset();
    slot.changed = false;
  }
  ReleaseLock();
  batchDepth_ = 0;
}

std::string Registry::Store::NewHiveArch(Hive hive) {
  // The three hives must agree on the architecture; a new one follows the others.
  for (const Slot& slot : slots_) {
    if (slot.source.wineHive == hive) continue;
    std::optional<std::string> arch = slot.file ? slot.file->Arch() : std::nullopt;
    if (!arch) arch = ArchOfFile(slot.path);
    if (arch) return *arch;
  }
  return "win64";
}

void Registry::Store::ReleaseLock() {
  if (lockFd_ < 0) return;
  ::close(lockFd_); // closing the descriptor releases the flock
  lockFd_ = -1;
}

Error Registry::Store::WineRunningError() const {
  const std::string root = prefix_.Root().string();
  return MakeError("Wine is running for the prefix \"" + root +
                   "\": it holds the registry and would overwrite any change. Close the "
                   "Windows programs, or end Wine with \"WINEPREFIX='" +
                   root + "' wineserver -k\", and try again.");
}

} // namespace corvane::platform
