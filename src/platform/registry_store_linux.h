#pragma once

// The registry's data on Linux: the environment's hive files (Wine's text hives or an
// installation's binary ones, as its layout says), each loaded on first use and again
// whenever another process replaced it, the lock that serialises writers, and the way
// from a root key and path to a key in one of the hives (following links).

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "platform/registry_layout.h"

namespace corvane::platform {

// Identifies one version of a file on disk: a rename gives a new inode, a rewrite in
// place a new size or modification time (with nanoseconds).
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileStamp& other) const;
};

class Registry::Store {
public:
  Store(Prefix prefix, RegistryOptions options);
  ~Store();

  const Prefix& prefix() const { return prefix_; }
  const RegistryOptions& options() const { return options_; }

  // Where a key path leads: a key of a hive (null when it does not exist), or a key that
  // holds nothing but hives (HKEY_USERS), which lists their names.
  struct Location {
    size_t hive = 0;
    HiveKey* key = nullptr;
    bool mountPoint = false;
    std::vector<std::string> mountNames = {};
  };

  // Finds a key, following links; with `create`, makes the missing keys (only inside a
  // batch). `path` holds names separated by single backslashes.
  Result<Location> Find(RootKey root, std::string_view path, bool create);
  // Every place that holds the key, in the order of their precedence: one for most
  // keys, two for a key of HKEY_CLASSES_ROOT that both the user's and the machine's
  // classes hold, whose subkeys Windows lists together.
  Result<std::vector<Location>> FindAll(RootKey root, std::string_view path);

  // The values of a key as the registry shows them, in the registry's order of names:
  // for a key that several places hold, each name once, with the value of the first
  // place that has it (Windows shows a class's user values over the machine's, and the
  // machine's other values beside them). Empty for a missing key.
  Result<std::vector<const HiveValue*>> VisibleValues(RootKey root, std::string_view path);

  // Marks a hive as changed in the open batch.
  void MarkChanged(size_t hive) { slots_[hive].changed = true; }

  // The warnings of hives read since the last call (a hive not cleanly written).
  std::vector<std::string> TakeWarnings() { return std::exchange(warnings_, {}); }

  bool InBatch() const { return batchDepth_ > 0; }
  Status BeginBatch(); // the outermost batch: lock, check Wine, bring data up to date
  void JoinBatch() { ++batchDepth_; }
  void LeaveBatch() { --batchDepth_; }
  Status CommitBatch();
  void AbandonBatch();

private:
  struct Slot {
    HiveSource source;
    std::filesystem::path path;
    std::optional<HiveFile> file;
    FileStamp stamp;
    // A file that failed to load, kept until the file changes, so that a malformed
    // hive is not parsed again for every read.
    std::optional<Error> loadError;
    FileStamp failedStamp;
    bool changed = false;
    bool checkedInBatch = false;
    // A binary hive whose header says it was not cleanly written: read, never written.
    bool notClean = false;
  };

  // The hive's data, up to date with the file on disk.
  Result<HiveFile*> Load(size_t hive);
  Result<Location> Resolve(const RegistryRoute& route, bool create, std::string_view path,
                           int& links);
  Result<Location> Walk(const HiveRoute& route, bool create, std::string_view path, int& links);
  Status WriteSlot(Slot& slot);
  std::string NewHiveArch(Hive hive);
  void ReleaseLock();
  Error WineRunningError() const;

  Prefix prefix_;
  RegistryOptions options_;
  std::unique_ptr<RegistryLayout> layout_;
  std::vector<Slot> slots_;
  std::vector<std::string> warnings_;
  int lockFd_ = -1;
  int batchDepth_ = 0;
  // Whether the leftovers of killed hive writes have been removed, which the first
  // batch does.
  bool leftoversRemoved_ = false;
};

} // namespace corvane::platform
