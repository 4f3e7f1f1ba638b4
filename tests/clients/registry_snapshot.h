#pragma once

// Every key below a registry key with its values, to compare what a restore wrote with
// what the backup saw.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"

namespace corvane::clients {

// Key path relative to the root key given (case-folded, so that a key recreated with
// other letter case compares equal) -> its values in registry order.
using RegistrySnapshot =
    std::map<std::string, std::vector<std::pair<std::string, platform::RegistryValue>>>;

inline void AddToSnapshot(const platform::RegistryKey& key, const std::string& relative,
                          RegistrySnapshot& snapshot) {
  auto& values = snapshot[platform::FoldCase(relative)];
  if (auto read = key.Values(); read.ok()) {
    for (platform::NamedValue& value : *read)
      values.emplace_back(std::move(value.name), std::move(value.value));
  }
  auto names = key.SubkeyNames();
  if (!names.ok()) return;
  for (const std::string& name : *names)
    AddToSnapshot(key.Subkey(name), relative.empty() ? name : relative + "\\" + name, snapshot);
}

// Empty when the key does not exist.
inline RegistrySnapshot SnapshotBelow(platform::Registry& registry, platform::RootKey root,
                                      std::string_view path) {
  RegistrySnapshot snapshot;
  const platform::RegistryKey key = registry.Key(root, path);
  auto exists = key.Exists();
  if (exists.ok() && *exists) AddToSnapshot(key, "", snapshot);
  return snapshot;
}

} // namespace corvane::clients
