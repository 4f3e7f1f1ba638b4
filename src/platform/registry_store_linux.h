#pragma once

// The registry's data on Linux: the prefix's three hive files, each loaded on first use
// and again whenever another process replaced it, the lock that serialises writers, and
// the way from a root key and path to a key in one of the hives (following links).

#include <sys/types.h>

#include <array>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_hive.h"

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

  // Where a key path leads: a key of a hive (null when it does not exist), or the
  // HKEY_USERS root, which lists the users but holds nothing itself.
  struct Location {
    Hive hive = Hive::kUser;
    HiveKey* key = nullptr;
    bool usersRoot = false;
  };

  // Finds a key, following links; with `create`, makes the missing keys (only inside a
  // batch). `path` holds names separated by single backslashes.
  Result<Location> Find(RootKey root, std::string_view path, bool create);

  // Marks a hive as changed in the open batch.
  void MarkChanged(Hive hive) { slots_[Index(hive)].changed = true; }

  bool InBatch() const { return batchDepth_ > 0; }
  Status BeginBatch(); // the outermost batch: lock, check Wine, bring data up to date
  void JoinBatch() { ++batchDepth_; }
  void LeaveBatch() { --batchDepth_; }
  Status CommitBatch();
  void AbandonBatch();

private:
  struct Slot {
    Hive hive;
    std::filesystem::path path;
    std::optional<HiveFile> file;
    FileStamp stamp;
    // A file that failed to load, kept until the file changes, so that a malformed
    // hive is not parsed again for every read.
    std::optional<Error> loadError;
    FileStamp failedStamp;
    bool changed = false;
    bool checkedInBatch = false;
  };

  static size_t Index(Hive hive) { return static_cast<size_t>(hive); }

  // The hive's data, up to date with the file on disk.
  Result<HiveFile*> Load(Hive hive);
  Result<Location> Walk(Hive hive, std::vector<std::string> names, bool create, int linksFollowed);
  std::string NewHiveArch(Hive hive);
  void ReleaseLock();
  Error WineRunningError() const;

  Prefix prefix_;
  RegistryOptions options_;
  std::array<Slot, 3> slots_;
  int lockFd_ = -1;
  int batchDepth_ = 0;
  // Whether the leftovers of killed hive writes have been removed, which the first
  // batch does.
  bool leftoversRemoved_ = false;
};

} // namespace corvane::platform
