#pragma once

// A binary registry hive of a Windows installation (SOFTWARE, SYSTEM, NTUSER.DAT,
// UsrClass.dat) read into the same tree of keys and values as a Wine hive, and a tree
// written back into it. The hive file itself is read and changed through hivex, so that
// what a Windows installation keeps and this program does not know (security
// descriptors, key classes, big-data records) is left as it was.
//
// Windows marks a hive whose last changes are still in its transaction logs
// (NTUSER.DAT.LOG1 and .LOG2, after hibernation or fast startup) by two sequence numbers
// in its header that differ. Such a hive reads with a warning, since recent changes may
// be missing, and is never written: merging the logs is Windows' own job.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry_hive.h"
#include "platform/result.h"

namespace corvane::platform {

struct BinaryHive {
  HiveFile tree;
  // Set when the hive was not cleanly written: the text of the warning to show.
  std::optional<std::string> notCleanWarning;
};

// Reads a hive file; a file that is not a hive, or is damaged or cut short, is an error
// that names it.
Result<BinaryHive> ReadBinaryHive(const std::filesystem::path& file);

// The key at `keyPath` (below the hive's root) with everything below it, without reading
// the rest of the hive: the tree's root is that key. nullopt when the hive lacks it.
Result<std::optional<BinaryHive>> ReadBinaryHiveKey(const std::filesystem::path& file,
                                                    std::string_view keyPath);

// One value of the hive, found without reading the whole hive (nullopt when the key or
// the value is missing); `keyPath` is below the hive's root.
Result<std::optional<RegistryValue>> ReadBinaryHiveValue(const std::filesystem::path& file,
                                                         std::string_view keyPath,
                                                         std::string_view valueName);

// Makes the hive file hold `tree`: keys missing from it are added, keys it holds and the
// tree does not are deleted, and a key's values are replaced where they differ. The new
// hive is written to a temporary file beside the hive; the original is copied to
// "<file>.corvane-<backupDate>" (once per date: the first copy of a day is the state
// before the day's changes) and then replaced by the temporary file. A hive that is not
// cleanly written is refused with an error that says what to do.
Status WriteBinaryHive(const std::filesystem::path& file, const HiveFile& tree,
                       std::string_view backupDate);

// The error text for a change refused because the hive is not cleanly written.
std::string NotCleanHiveRefusal(const std::filesystem::path& file);

} // namespace corvane::platform
