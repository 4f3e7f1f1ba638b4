#include "platform/binary_hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/hivex_type_linux.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// The base block: "regf", the two sequence numbers, and the size of the hive bins that
// follow the 4096 bytes of the block.
constexpr size_t kBaseBlockSize = 4096;
constexpr size_t kPrimarySequenceAt = 4;
constexpr size_t kSecondarySequenceAt = 8;
constexpr size_t kBinsSizeAt = 0x28;

struct HiveCloser {
  void operator()(hive_h* hive) const { hivex_close(hive); }
};
using HiveHandle = std::unique_ptr<hive_h, HiveCloser>;

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
template <class T> using Allocated = std::unique_ptr<T, FreeDeleter>;

uint32_t ReadLittle32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

Error Damaged(const std::filesystem::path& file, std::string_view why) {
  return MakeError("The registry file \"" + file.string() +
                   "\" is damaged or is no registry hive (" + std::string(why) +
                   "); nothing was read from it or written to it.");
}

struct Header {
  uint32_t primarySequence = 0;
  uint32_t secondarySequence = 0;
};

// hivex is lenient with a hive cut short after its header, so the sizes the header
// promises are checked here first: a truncated copy of a disk must not read as a hive
// that merely lacks keys.
Result<Header> ReadHeader(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return MakeError("Cannot open the registry file \"" + file.string() +
                     "\": " + std::strerror(errno));
  }
  unsigned char block[kBaseBlockSize];
  in.read(reinterpret_cast<char*>(block), sizeof block);
  if (in.gcount() != static_cast<std::streamsize>(sizeof block)) {
    return Damaged(file, "shorter than its header");
  }
  if (std::memcmp(block, "regf", 4) != 0) return Damaged(file, "no \"regf\" signature");
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(file, error);
  const uint32_t bins = ReadLittle32(block + kBinsSizeAt);
  if (error || bins == 0 || size < kBaseBlockSize + uintmax_t(bins)) {
    return Damaged(file,
                   "cut short: its header promises " + std::to_string(bins) + " bytes of keys");
  }
  return Header{ReadLittle32(block + kPrimarySequenceAt),
                ReadLittle32(block + kSecondarySequenceAt)};
}

// An open hive with the header it was checked by, so that the header is read once.
struct OpenHive {
  HiveHandle handle;
  Header header;

  bool clean() const { return header.primarySequence == header.secondarySequence; }
};

Result<OpenHive> Open(const std::filesystem::path& file, int flags) {
  Result<Header> header = ReadHeader(file);
  if (!header) return header.error();
  hive_h* hive = hivex_open(file.c_str(), flags);
  if (hive == nullptr) return Damaged(file, std::strerror(errno));
  return OpenHive{HiveHandle(hive), *header};
}

// A name that hivex hands out, or nothing when it could not read it: an empty name is
// the key's default value, so a name that failed must not pass for one.
std::optional<std::string> TakeName(char* text) {
  Allocated<char> owned(text);
  if (!owned) return std::nullopt;
  return std::string(owned.get());
}

struct StoredValue {
  std::string name;
  RegistryValue value;
};

// The data of one value. hivex gives no data for an empty value on some paths, so only
// an error number or a length without data says that the value could not be read.
Result<RegistryValue> ValueOf(hive_h* hive, hive_value_h value, std::string_view name,
                              const std::filesystem::path& file) {
  hive_type type{};
  size_t length = 0;
  errno = 0;
  Allocated<char> data(hivex_value_value(hive, value, &type, &length));
  if (!data && (length != 0 || errno != 0))
    return Damaged(file, "the value \"" + std::string(name) + "\" cannot be read");
  return RegistryValue::Raw(static_cast<ValueType>(HiveTypeNumber(type)),
                            std::string(data ? data.get() : "", data ? length : 0));
}

// The values of a key, in the hive's order. A value whose name or data cannot be read
// makes the whole key an error that names it: a backup that went on without it would
// keep a key that lacks one of its values, and a write would delete the value.
Result<std::vector<StoredValue>> ValuesOf(hive_h* hive, hive_node_h node,
                                          const std::filesystem::path& file) {
  Allocated<hive_value_h> values(hivex_node_values(hive, node));
  if (!values) return Damaged(file, "a key's values cannot be read");
  std::vector<StoredValue> stored;
  for (const hive_value_h* value = values.get(); *value != 0; ++value) {
    std::optional<std::string> name = TakeName(hivex_value_key(hive, *value));
    if (!name) return Damaged(file, "the name of a value cannot be read");
    Result<RegistryValue> data = ValueOf(hive, *value, *name, file);
    if (!data) return data.error();
    stored.push_back({std::move(*name), std::move(data).value()});
  }
  return stored;
}

// The key at `keyPath` (names separated by backslashes) below `node`, or 0 when there is
// none. hivex compares names without regard to case, as Windows does, for ASCII names;
// the keys looked up this way are the system's own, which are.
hive_node_h FindNode(hive_h* hive, hive_node_h node, std::string_view keyPath) {
  size_t start = 0;
  while (node != 0 && start < keyPath.size()) {
    size_t end = keyPath.find('\\', start);
    if (end == std::string_view::npos) end = keyPath.size();
    if (end > start) {
      const std::string name(keyPath.substr(start, end - start));
      node = hivex_node_get_child(hive, node, name.c_str());
    }
    start = end + 1;
  }
  return node;
}

Status ReadNode(hive_h* hive, hive_node_h node, HiveKey& key, const std::filesystem::path& file,
                int depth) {
  // Real hives are a few dozen levels deep; a cycle of key cells in a damaged one
  // would otherwise recurse until the stack ends.
  if (depth > 512) return Damaged(file, "its keys nest without end");
  const int64_t stamp = hivex_node_timestamp(hive, node);
  if (stamp > 0) key.SetModified(static_cast<uint64_t>(stamp));

  Result<std::vector<StoredValue>> values = ValuesOf(hive, node, file);
  if (!values) return values.error();
  for (StoredValue& value : *values) {
    // hivex does not show a key's flags, so a link key is told by its target: only link
    // keys hold a "SymbolicLinkValue" of type REG_LINK.
    if (value.value.type == ValueType::kLink && EqualsNoCase(value.name, "SymbolicLinkValue"))
      key.SetLink(true);
    key.SetValue(value.name, std::move(value.value));
  }

  Allocated<hive_node_h> children(hivex_node_children(hive, node));
  if (!children) return Damaged(file, "a key's subkeys cannot be read");
  for (const hive_node_h* child = children.get(); *child != 0; ++child) {
    const std::optional<std::string> name = TakeName(hivex_node_name(hive, *child));
    if (!name) return Damaged(file, "the name of a key cannot be read");
    if (Status read = ReadNode(hive, *child, key.AddSubkey(*name), file, depth + 1); !read)
      return read;
  }
  return Status::Ok();
}

bool SameValues(const std::vector<StoredValue>& stored, const std::vector<HiveValue>& wanted) {
  if (stored.size() != wanted.size()) return false;
  for (const HiveValue& value : wanted) {
    bool found = false;
    for (const StoredValue& old : stored) {
      if (EqualsNoCase(old.name, value.name)) {
        found = old.name == value.name && old.value == value.value;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

Error WriteFailed(const std::filesystem::path& file, std::string_view what) {
  return MakeError("Cannot write the registry file \"" + file.string() +
                   "\": " + std::string(what) + "; the hive was left as it was.");
}

// Brings one key of the open hive to the state of `key`: the tree's subkeys that the
// hive lacks are added, the hive's subkeys the tree lacks are deleted.
Status SyncNode(hive_h* hive, hive_node_h node, const HiveKey& key,
                const std::filesystem::path& file) {
  Result<std::vector<StoredValue>> stored = ValuesOf(hive, node, file);
  if (!stored) return stored.error();
  if (!SameValues(*stored, key.values())) {
    std::vector<hive_set_value> values;
    values.reserve(key.values().size());
    for (const HiveValue& value : key.values()) {
      hive_set_value& set = values.emplace_back();
      set.key = const_cast<char*>(value.name.c_str());
      SetHiveTypeNumber(set.t, static_cast<uint32_t>(value.value.type));
      set.len = value.value.data.size();
      set.value = const_cast<char*>(value.value.data.data());
    }
    if (hivex_node_set_values(hive, node, values.size(), values.data(), 0) != 0) {
      return WriteFailed(file, std::string("values of a key: ") + std::strerror(errno));
    }
  }

  Allocated<hive_node_h> children(hivex_node_children(hive, node));
  if (!children) return WriteFailed(file, "a key's subkeys cannot be read");
  std::vector<std::pair<std::string, hive_node_h>> existing;
  for (const hive_node_h* child = children.get(); *child != 0; ++child) {
    std::optional<std::string> name = TakeName(hivex_node_name(hive, *child));
    if (!name) return Damaged(file, "the name of a key cannot be read");
    existing.emplace_back(std::move(*name), *child);
  }
  for (const auto& [name, child] : existing) {
    if (key.FindSubkey(name) == nullptr && hivex_node_delete_child(hive, child) != 0) {
      return WriteFailed(file,
                         "the key \"" + name + "\" cannot be deleted: " + std::strerror(errno));
    }
  }
  for (const auto& subkey : key.subkeys()) {
    hive_node_h child = 0;
    for (const auto& [name, node] : existing) {
      if (EqualsNoCase(name, subkey->name())) child = node;
    }
    if (child == 0) child = hivex_node_add_child(hive, node, subkey->name().c_str());
    if (child == 0) {
      return WriteFailed(file, "the key \"" + subkey->name() +
                                   "\" cannot be added: " + std::strerror(errno));
    }
    if (Status synced = SyncNode(hive, child, *subkey, file); !synced) return synced;
  }
  return Status::Ok();
}

Status SyncFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WriteFailed(file, std::strerror(errno));
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) return WriteFailed(file, std::strerror(error));
  return Status::Ok();
}

} // namespace

std::string NotCleanHiveRefusal(const std::filesystem::path& file) {
  return "The registry file \"" + file.string() +
         "\" was not closed cleanly by Windows: its latest changes are still in its "
         "transaction logs (.LOG1, .LOG2), as after hibernation or with fast startup. "
         "Corvane does not change such a hive, and nothing was written. Start this Windows "
         "once and shut it down fully (with fast startup turned off), then try again.";
}

Result<std::optional<BinaryHive>> ReadBinaryHiveKey(const std::filesystem::path& file,
                                                    std::string_view keyPath) {
  Result<OpenHive> hive = Open(file, 0);
  if (!hive) return hive.error();
  const hive_node_h root = hivex_root(hive->handle.get());
  if (root == 0) return Damaged(file, "no root key");
  const hive_node_h node = FindNode(hive->handle.get(), root, keyPath);
  if (node == 0) return std::optional<BinaryHive>();
  BinaryHive read;
  if (Status status = ReadNode(hive->handle.get(), node, read.tree.root(), file, 0); !status)
    return status.error();
  if (!hive->clean()) {
    read.notCleanWarning = "The registry file \"" + file.string() +
                           "\" was not closed cleanly by Windows (after hibernation or with "
                           "fast startup); its most recent changes may be missing.";
  }
  return std::optional<BinaryHive>(std::move(read));
}

Result<BinaryHive> ReadBinaryHive(const std::filesystem::path& file) {
  Result<std::optional<BinaryHive>> read = ReadBinaryHiveKey(file, "");
  if (!read) return read.error();
  return std::move(**read);
}

Result<std::optional<RegistryValue>> ReadBinaryHiveValue(const std::filesystem::path& file,
                                                         std::string_view keyPath,
                                                         std::string_view valueName) {
  Result<OpenHive> hive = Open(file, 0);
  if (!hive) return hive.error();
  const hive_node_h node = FindNode(hive->handle.get(), hivex_root(hive->handle.get()), keyPath);
  if (node == 0) return std::optional<RegistryValue>();
  const hive_value_h value =
      hivex_node_get_value(hive->handle.get(), node, std::string(valueName).c_str());
  if (value == 0) return std::optional<RegistryValue>();
  Result<RegistryValue> data = ValueOf(hive->handle.get(), value, valueName, file);
  if (!data) return data.error();
  return std::optional<RegistryValue>(std::move(data).value());
}

Status WriteBinaryHive(const std::filesystem::path& file, const HiveFile& tree,
                       std::string_view backupDate) {
  Result<OpenHive> hive = Open(file, HIVEX_OPEN_WRITE);
  if (!hive) return hive.error();
  if (!hive->clean()) return MakeError(NotCleanHiveRefusal(file));
  const hive_node_h root = hivex_root(hive->handle.get());
  if (root == 0) return Damaged(file, "no root key");
  if (Status synced = SyncNode(hive->handle.get(), root, tree.root(), file); !synced) return synced;

  std::filesystem::path temporary = file;
  temporary += ".corvane-new";
  if (hivex_commit(hive->handle.get(), temporary.c_str(), 0) != 0) {
    const int error = errno;
    std::filesystem::remove(temporary);
    return WriteFailed(file, std::strerror(error));
  }
  if (Status synced = SyncFile(temporary); !synced) {
    std::filesystem::remove(temporary);
    return synced;
  }

  std::filesystem::path backup = file;
  backup += ".corvane-" + std::string(backupDate);
  std::error_code error;
  if (!std::filesystem::exists(backup, error)) {
    std::filesystem::path partial = backup;
    partial += ".part";
    std::filesystem::copy_file(file, partial, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (!error) std::filesystem::rename(partial, backup, error);
    if (error) {
      std::filesystem::remove(partial);
      std::filesystem::remove(temporary);
      return WriteFailed(file, "the copy of the original hive (" + backup.string() +
                                   ") cannot be made: " + error.message());
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary);
    return WriteFailed(file, error.message());
  }
  if (const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return Status::Ok();
}

} // namespace corvane::platform
