#pragma once

// A Wine hive file (user.reg, system.reg, userdef.reg) held in memory as a tree of keys
// and values, with the reader and writer of its text form. Reading and writing keeps
// everything Wine keeps: key and value names in their first spelling, raw value bytes,
// key times, classes, symbolic links and option lines this program does not know. The
// writer produces what Wine itself would write for the same tree, in Wine's order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefix.h"
#include "platform/registry_value.h"
#include "platform/result.h"

namespace corvane::platform {

struct HiveValue {
  std::string name; // empty for the key's default value
  RegistryValue value;
};

// Windows FILETIME: 100-nanosecond ticks since 1601-01-01 UTC.
uint64_t FileTimeNow();
// 1970-01-01 as a FILETIME: the distance between the epochs of Windows and Unix time.
inline constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;

class HiveKey {
public:
  explicit HiveKey(std::string name) : name_(std::move(name)) {}
  HiveKey(const HiveKey&) = delete;
  HiveKey& operator=(const HiveKey&) = delete;

  const std::string& name() const { return name_; }

  // Subkeys and values are kept in Wine's order: names compared without regard to case,
  // a name that is a prefix of another first. Lookups ignore case; a new entry keeps
  // the spelling it was created with, a later write with another spelling does not
  // rename it.
  const std::vector<std::unique_ptr<HiveKey>>& subkeys() const { return subkeys_; }
  HiveKey* FindSubkey(std::string_view name) const;
  // The subkey with this name, created when missing; `created` tells which.
  HiveKey& AddSubkey(std::string_view name, bool* created = nullptr);
  bool RemoveSubkey(std::string_view name);

  const std::vector<HiveValue>& values() const { return values_; }
  const HiveValue* FindValue(std::string_view name) const;
  // Returns false when the value already held exactly this type and data: Wine leaves
  // such a key untouched, and so does the caller.
  bool SetValue(std::string_view name, RegistryValue value);
  bool RemoveValue(std::string_view name);

  // The last change, as a FILETIME (Wine's "#time="); empty for a key the file only
  // implied as the parent of others.
  std::optional<uint64_t> modified() const { return modified_; }
  // The Unix seconds written after the key's name. The writer derives them from
  // modified() when the key has a time, as Wine does, and keeps them as read otherwise.
  std::optional<uint32_t> seconds() const { return seconds_; }
  void SetModified(std::optional<uint64_t> fileTime) { modified_ = fileTime; }
  void SetSeconds(std::optional<uint32_t> seconds) { seconds_ = seconds; }
  void Touch(uint64_t fileTime) { modified_ = fileTime; }

  // The key's class text in UTF-16 ("#class="), as stored.
  const std::optional<std::u16string>& keyClass() const { return class_; }
  void SetClass(std::optional<std::u16string> keyClass) { class_ = std::move(keyClass); }

  // A symbolic link ("#link"): its target is the REG_LINK value "SymbolicLinkValue".
  bool isLink() const { return isLink_; }
  void SetLink(bool isLink) { isLink_ = isLink; }

  // "#..." lines of the key that this program does not know, kept as written.
  const std::vector<std::string>& otherOptions() const { return otherOptions_; }
  void AddOtherOption(std::string line) { otherOptions_.push_back(std::move(line)); }

  // The name of a link key's target ("\Registry\Machine\..."); empty when this is not
  // a link or its value is missing.
  std::optional<std::string> LinkTarget() const;

private:
  std::string name_;
  std::vector<std::unique_ptr<HiveKey>> subkeys_;
  std::vector<HiveValue> values_;
  std::optional<uint64_t> modified_;
  std::optional<uint32_t> seconds_;
  std::optional<std::u16string> class_;
  bool isLink_ = false;
  std::vector<std::string> otherOptions_;
};

class HiveFile {
public:
  HiveFile() : root_(std::make_unique<HiveKey>("")) {}

  // An empty hive with the header Wine writes for this hive and architecture.
  static HiveFile NewFor(Hive hive, std::string_view arch = "win64");

  HiveKey& root() { return *root_; }
  const HiveKey& root() const { return *root_; }

  // The lines before the first key, without the blank lines that end them. Wine writes
  // the version line, the "relative to" comment and "#arch=".
  const std::vector<std::string>& header() const { return header_; }
  void SetHeader(std::vector<std::string> lines) { header_ = std::move(lines); }
  // The value of the header's "#arch=" line, when there is one.
  std::optional<std::string> Arch() const;

  // The size of the text the hive was read from: the writer's first guess at its own.
  size_t sizeHint() const { return sizeHint_; }
  void SetSizeHint(size_t bytes) { sizeHint_ = bytes; }

private:
  std::unique_ptr<HiveKey> root_;
  std::vector<std::string> header_;
  size_t sizeHint_ = 0;
};

// Parses the text of a hive file. `fileName` names the file in the messages of a
// malformed hive, which also give the line number. An empty text is an empty hive.
Result<HiveFile> ParseHive(std::string_view text, std::string_view fileName);

// The text Wine would write for this hive.
std::string SerializeHive(const HiveFile& hive);

} // namespace corvane::platform
