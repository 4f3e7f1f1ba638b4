#include "support/binary_hive_builder.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/hivex_type_linux.h"

namespace corvane::testing {
namespace {

constexpr size_t kBaseBlockSize = 4096;
constexpr size_t kBinSize = 4096;
constexpr size_t kBinHeaderSize = 32;

void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xff);
  bytes[at + 1] = char(value >> 8);
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xff);
}

uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= uint32_t(static_cast<unsigned char>(bytes[at + size_t(i)])) << (8 * i);
  return value;
}

// The base block's checksum: the exclusive or of its first 127 double words.
void SetChecksum(std::string& bytes) {
  uint32_t sum = 0;
  for (size_t at = 0; at < 0x1fc; at += 4)
    sum ^= Get32(bytes, at);
  if (sum == 0) sum = 1;
  if (sum == 0xffffffff) sum = 0xfffffffe;
  Put32(bytes, 0x1fc, sum);
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

struct HiveCloser {
  void operator()(hive_h* hive) const { hivex_close(hive); }
};

std::unique_ptr<hive_h, HiveCloser> Open(const std::filesystem::path& file, int flags) {
  hive_h* hive = hivex_open(file.c_str(), flags);
  if (hive == nullptr) throw std::runtime_error("hivex cannot open " + file.string());
  return std::unique_ptr<hive_h, HiveCloser>(hive);
}

// Sets the link flag in the key record of each link key. hivex cannot set a key's
// flags, but a node handle is the file offset of the key's cell: its size, "nk", and
// then the flags.
void MarkLinks(const std::filesystem::path& file, const std::vector<BinaryHiveKey>& keys) {
  std::vector<hive_node_h> links;
  {
    auto hive = Open(file, 0);
    for (const BinaryHiveKey& key : keys) {
      if (!key.linkTarget) continue;
      hive_node_h node = hivex_root(hive.get());
      for (const std::string& name : SplitPath(key.path))
        node = hivex_node_get_child(hive.get(), node, name.c_str());
      links.push_back(node);
    }
  }
  if (links.empty()) return;
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  for (const hive_node_h node : links) {
    char record[8] = {};
    io.seekg(std::streamoff(node));
    io.read(record, sizeof record);
    if (!io || std::memcmp(record + 4, "nk", 2) != 0)
      throw std::runtime_error("no key record for a link in " + file.string());
    constexpr uint16_t kLinkFlag = 0x0010;
    const uint16_t flags = uint16_t(uint8_t(record[6]) | uint8_t(record[7]) << 8) | kLinkFlag;
    const char bytes[2] = {char(flags & 0xff), char(flags >> 8)};
    io.seekp(std::streamoff(node) + 6);
    io.write(bytes, sizeof bytes);
  }
  if (!io) throw std::runtime_error("cannot mark the links in " + file.string());
}

} // namespace

void WriteEmptyBinaryHive(const std::filesystem::path& file) {
  std::string bytes(kBaseBlockSize + kBinSize, '\0');
  // Base block.
  std::memcpy(bytes.data(), "regf", 4);
  Put32(bytes, 0x04, 1);              // primary sequence number
  Put32(bytes, 0x08, 1);              // secondary sequence number
  Put32(bytes, 0x14, 1);              // major version
  Put32(bytes, 0x18, 5);              // minor version: the layout since Windows XP
  Put32(bytes, 0x1c, 0);              // a primary file
  Put32(bytes, 0x20, 1);              // loaded into memory as it stands
  Put32(bytes, 0x24, kBinHeaderSize); // the root key is the bin's first cell
  Put32(bytes, 0x28, kBinSize);       // the size of all bins
  Put32(bytes, 0x2c, 1);              // clustering factor
  SetChecksum(bytes);

  // The one bin.
  const size_t bin = kBaseBlockSize;
  std::memcpy(bytes.data() + bin, "hbin", 4);
  Put32(bytes, bin + 4, 0);
  Put32(bytes, bin + 8, kBinSize);

  // The root key's cell: a named key record whose name is stored in Latin-1.
  const std::string rootName = "CorvaneFixtureRoot";
  const size_t keyCell = bin + kBinHeaderSize;
  const size_t keySize = (4 + 76 + rootName.size() + 7) / 8 * 8;
  const size_t securityCell = keyCell + keySize;
  Put32(bytes, keyCell, uint32_t(-int32_t(keySize)));
  const size_t key = keyCell + 4;
  std::memcpy(bytes.data() + key, "nk", 2);
  Put16(bytes, key + 0x02, 0x2c);       // hive entry, not deletable, Latin-1 name
  Put32(bytes, key + 0x10, 0);          // parent
  Put32(bytes, key + 0x14, 0);          // subkeys
  Put32(bytes, key + 0x1c, 0xffffffff); // no subkey list
  Put32(bytes, key + 0x20, 0xffffffff); // no volatile subkey list
  Put32(bytes, key + 0x24, 0);          // values
  Put32(bytes, key + 0x28, 0xffffffff); // no value list
  Put32(bytes, key + 0x2c, uint32_t(securityCell - bin));
  Put32(bytes, key + 0x30, 0xffffffff); // no class
  Put16(bytes, key + 0x48, uint16_t(rootName.size()));
  std::memcpy(bytes.data() + key + 0x4c, rootName.data(), rootName.size());

  // The security record every key refers to, here a list of one: a self-relative
  // descriptor with no owner, no group and a present but empty (null) access list.
  const size_t descriptorSize = 20;
  const size_t securitySize = (4 + 20 + descriptorSize + 7) / 8 * 8;
  Put32(bytes, securityCell, uint32_t(-int32_t(securitySize)));
  const size_t security = securityCell + 4;
  std::memcpy(bytes.data() + security, "sk", 2);
  Put32(bytes, security + 0x04, uint32_t(securityCell - bin)); // next: itself
  Put32(bytes, security + 0x08, uint32_t(securityCell - bin)); // previous: itself
  Put32(bytes, security + 0x0c, 1);                            // used by one key
  Put32(bytes, security + 0x10, descriptorSize);
  bytes[security + 0x14] = 1;            // revision
  Put16(bytes, security + 0x16, 0x8004); // self-relative, list present

  // The rest of the bin is one free cell.
  const size_t freeCell = securityCell + securitySize;
  Put32(bytes, freeCell, uint32_t(bin + kBinSize - freeCell));

  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void AddBinaryHiveKeys(const std::filesystem::path& file, const std::vector<BinaryHiveKey>& keys) {
  auto hive = Open(file, HIVEX_OPEN_WRITE);
  for (const BinaryHiveKey& key : keys) {
    hive_node_h node = hivex_root(hive.get());
    for (const std::string& name : SplitPath(key.path)) {
      hive_node_h child = hivex_node_get_child(hive.get(), node, name.c_str());
      if (child == 0) child = hivex_node_add_child(hive.get(), node, name.c_str());
      if (child == 0) throw std::runtime_error("hivex cannot add " + key.path);
      node = child;
    }
    std::vector<std::pair<std::string, platform::RegistryValue>> values = key.values;
    if (key.linkTarget) {
      values.emplace_back("SymbolicLinkValue", platform::RegistryValue::Raw(
                                                   platform::ValueType::kLink,
                                                   platform::TextToUtf16Bytes(*key.linkTarget)));
    }
    for (const auto& [name, value] : values) {
      hive_set_value set{};
      set.key = const_cast<char*>(name.c_str());
      platform::SetHiveTypeNumber(set.t, static_cast<uint32_t>(value.type));
      set.len = value.data.size();
      set.value = const_cast<char*>(value.data.data());
      if (hivex_node_set_value(hive.get(), node, &set, 0) != 0)
        throw std::runtime_error("hivex cannot set " + key.path + " " + name);
    }
  }
  if (hivex_commit(hive.get(), nullptr, 0) != 0)
    throw std::runtime_error("hivex cannot write " + file.string());
  hive.reset();
  MarkLinks(file, keys);
}

void WriteBinaryHive(const std::filesystem::path& file, const std::vector<BinaryHiveKey>& keys) {
  WriteEmptyBinaryHive(file);
  if (!keys.empty()) AddBinaryHiveKeys(file, keys);
}

void MarkBinaryHiveNotClean(const std::filesystem::path& file) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  std::string block(kBaseBlockSize, '\0');
  io.read(block.data(), std::streamsize(block.size()));
  Put32(block, 0x04, Get32(block, 0x08) + 1);
  SetChecksum(block);
  io.seekp(0);
  io.write(block.data(), std::streamsize(block.size()));
}

void DamageBinaryHiveValue(const std::filesystem::path& file, const std::string& keyPath,
                           const std::string& valueName) {
  hive_value_h value = 0;
  {
    auto hive = Open(file, 0);
    hive_node_h node = hivex_root(hive.get());
    for (const std::string& name : SplitPath(keyPath))
      node = hivex_node_get_child(hive.get(), node, name.c_str());
    if (node != 0) value = hivex_node_get_value(hive.get(), node, valueName.c_str());
  }
  if (value == 0) throw std::runtime_error("no value " + keyPath + " " + valueName);
  // A value's handle is the file offset of its cell: its size, "vk", the name's length,
  // the data's length and then the data's offset.
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  char record[16] = {};
  io.seekg(std::streamoff(value));
  io.read(record, sizeof record);
  if (!io || std::memcmp(record + 4, "vk", 2) != 0)
    throw std::runtime_error("no value record in " + file.string());
  std::string offset(4, '\0');
  Put32(offset, 0, 0x7ffffff0);
  io.seekp(std::streamoff(value) + 12);
  io.write(offset.data(), 4);
  if (!io) throw std::runtime_error("cannot damage " + file.string());
}

std::optional<platform::RegistryValue> ReadBinaryHiveValue(const std::filesystem::path& file,
                                                           const std::string& keyPath,
                                                           const std::string& valueName) {
  auto hive = Open(file, 0);
  hive_node_h node = hivex_root(hive.get());
  for (const std::string& name : SplitPath(keyPath)) {
    node = hivex_node_get_child(hive.get(), node, name.c_str());
    if (node == 0) return std::nullopt;
  }
  const hive_value_h value = hivex_node_get_value(hive.get(), node, valueName.c_str());
  if (value == 0) return std::nullopt;
  hive_type type{};
  size_t length = 0;
  char* data = hivex_value_value(hive.get(), value, &type, &length);
  platform::RegistryValue read =
      platform::RegistryValue::Raw(static_cast<platform::ValueType>(platform::HiveTypeNumber(type)),
                                   data ? std::string(data, length) : std::string());
  std::free(data);
  return read;
}

} // namespace corvane::testing
