/*
 * Keeps the tree of a registry hive in sorted vectors and finds entries by a binary search that
 * ignores case. Searching, inserting and removing share one lower-bound helper, which yields a
 * position that the caller must still check for a match. The sort order is the rule they all rely
 * on: an insertion at any other place would make later searches miss entries. A new hive starts
 * with an empty root and a ready header, from which the architecture can be read back.
 */
#include "platform/registry_hive.h"

#include <algorithm>
#include <chrono>

#include "platform/text.h"

namespace corvane::platform {
namespace {

// Returns the first entry whose name is not less than `name`, or the end. That entry may bear
// another name: with "Fonts" and "Wine" stored, a search for "Software" stops at "Wine". Hence the
// second comparison in each caller.
template <class Entries, class NameOf>
auto LowerBound(Entries& entries, std::string_view name, NameOf nameOf) {
  return std::lower_bound(entries.begin(), entries.end(), name,
                          [&](const auto& entry, std::string_view wanted) {
                            return CompareNoCase(nameOf(entry), wanted) < 0;
                          });
}

const std::string& SubkeyName(const std::unique_ptr<HiveKey>& key) {
  return key->name();
}
const std::string& ValueName(const HiveValue& value) {
  return value.name;
}

} // namespace

uint64_t FileTimeNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  // Dividing nanoseconds by 100 gives FILETIME ticks, so one second counts as 10,000,000.
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
  return kFileTimeOfUnixEpoch + static_cast<uint64_t>(ticks);
}

HiveKey* HiveKey::FindSubkey(std::string_view name) const {
  auto it = LowerBound(subkeys_, name, SubkeyName);
  if (it == subkeys_.end() || !EqualsNoCase((*it)->name(), name)) return nullptr;
  return it->get();
}

HiveKey& HiveKey::AddSubkey(std::string_view name, bool* created) {
  // Hive files and bulk imports add keys in order, so the end is the common place.
  auto it = subkeys_.end();
  // When the last name sorts before the new one, the new one cannot be present, and `it` stays at
  // the end without a search.
  if (!subkeys_.empty() && CompareNoCase(subkeys_.back()->name(), name) >= 0) {
    it = LowerBound(subkeys_, name, SubkeyName);
    if (it != subkeys_.end() && EqualsNoCase((*it)->name(), name)) {
      if (created != nullptr) *created = false;
      return **it;
    }
  }
  if (created != nullptr) *created = true;
  // Insertion moves only the owning pointers, so references to existing keys stay valid; the
  // reader's cached path depends on that.
  return **subkeys_.insert(it, std::make_unique<HiveKey>(std::string(name)));
}

bool HiveKey::RemoveSubkey(std::string_view name) {
  auto it = LowerBound(subkeys_, name, SubkeyName);
  if (it == subkeys_.end() || !EqualsNoCase((*it)->name(), name)) return false;
  // Destroys the whole subtree as well, so pointers to any key below it dangle afterwards.
  subkeys_.erase(it);
  return true;
}

const HiveValue* HiveKey::FindValue(std::string_view name) const {
  auto it = LowerBound(values_, name, ValueName);
  if (it == values_.end() || !EqualsNoCase(it->name, name)) return nullptr;
  return &*it;
}

bool HiveKey::SetValue(std::string_view name, RegistryValue value) {
  auto it = values_.end();
  if (!values_.empty() && CompareNoCase(values_.back().name, name) >= 0) {
    it = LowerBound(values_, name, ValueName);
    if (it != values_.end() && EqualsNoCase(it->name, name)) {
      if (it->value == value) return false;
      it->value = std::move(value);
      return true;
    }
  }
  // Values live in the vector itself, so an insertion can invalidate pointers that FindValue
  // returned earlier.
  values_.insert(it, HiveValue{std::string(name), std::move(value)});
  return true;
}

bool HiveKey::RemoveValue(std::string_view name) {
  auto it = LowerBound(values_, name, ValueName);
  if (it == values_.end() || !EqualsNoCase(it->name, name)) return false;
  values_.erase(it);
  return true;
}

std::optional<std::string> HiveKey::LinkTarget() const {
  if (!isLink_) return std::nullopt;
  const HiveValue* target = FindValue("SymbolicLinkValue");
  if (target == nullptr) return std::nullopt;
  // Wine stores the target without a terminating NUL; cut at one all the same.
  return RegistryValue{ValueType::kString, target->value.data}.AsText();
}

HiveFile HiveFile::NewFor(Hive hive, std::string_view arch) {
  std::string relativeTo;
  switch (hive) {
  case Hive::kUser:
    // Each "\\\\" in the source is two backslashes in the header, the form in which hive text
    // separates key names.
    relativeTo = "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000";
    break;
  case Hive::kMachine:
    relativeTo = "REGISTRY\\\\Machine";
    break;
  case Hive::kDefaultUser:
    relativeTo = "REGISTRY\\\\User\\\\.Default";
    break;
  }
  HiveFile file;
  file.SetHeader({"WINE REGISTRY Version 2", ";; All keys relative to " + relativeTo, "",
                  "#arch=" + std::string(arch)});
  return file;
}

std::optional<std::string> HiveFile::Arch() const {
  constexpr std::string_view kArch = "#arch=";
  for (const std::string& line : header_) {
    // compare() clips its range to the line's length, so a line shorter than the prefix is merely
    // unequal.
    if (line.compare(0, kArch.size(), kArch) == 0) return line.substr(kArch.size());
  }
  return std::nullopt;
}

} // namespace corvane::platform
