#pragma once

// The Windows registry of the environment: open a key, read and write its values, walk
// and delete its subkeys. Keys are named by a root and a path ("\Software\Corvane";
// a leading backslash is optional and repeated backslashes count as one), and names
// compare without regard to case, keeping the spelling they were created with.
//
// Reading: a missing key or value is not an error, it reads as empty (std::nullopt);
// a value of another type than asked for is an error that says which type it has.
//
// Writing: every change is made under the registry lock of the environment, on the
// newest version of the data, and reaches the disk before the call returns. A
// RegistryBatch groups many changes into one lock and one write per changed store.
// While the environment is in use by its own registry server (Wine running), changes
// are refused with an error that says so, and nothing is written; reads still work. A
// Windows installation on disk keeps its registry in binary hives: a change replaces a
// hive only when complete, after a copy of the original is kept beside it, and a hive
// that Windows did not close cleanly is read with a warning and never written.
//
// A Registry is used from one thread. Keys and batches refer to their Registry and must
// not outlive it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefix.h"
#include "platform/registry_value.h"
#include "platform/result.h"
#include "platform/wine_server.h"

namespace corvane::platform {

enum class RootKey { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kCurrentConfig };

// "HKEY_CURRENT_USER" and so on, and back; an unknown name gives std::nullopt.
std::string_view RootKeyName(RootKey root);
std::optional<RootKey> RootKeyFromName(std::string_view name);

struct RegistryOptions {
  WineServerFolders wineServer = WineServerFolders::Default();
};

struct NamedValue {
  std::string name; // empty for the key's default value
  RegistryValue value;
};

class Registry;

// A key named by its root and path. Making one does not touch the registry; the key
// need not exist. Reads of a missing key find nothing; writes create it first.
class RegistryKey {
public:
  RootKey root() const { return root_; }
  // The path without leading, trailing or repeated backslashes ("Software\Corvane").
  const std::string& path() const { return path_; }
  // "HKEY_CURRENT_USER\Software\Corvane", for messages.
  std::string FullName() const;

  // The key below this one; `path` may hold several names separated by backslashes.
  RegistryKey Subkey(std::string_view path) const;

  Result<bool> Exists() const;
  // Subkey and value names in the registry's order (case-insensitive order of names).
  Result<std::vector<std::string>> SubkeyNames() const;
  Result<std::vector<std::string>> ValueNames() const;
  // Every value of the key with its name, in order: one call for a whole key.
  Result<std::vector<NamedValue>> Values() const;

  Result<bool> HasValue(std::string_view name) const;
  Result<std::optional<ValueType>> TypeOf(std::string_view name) const;

  // The value as stored, of any type.
  Result<std::optional<RegistryValue>> ReadValue(std::string_view name) const;
  // REG_SZ or REG_EXPAND_SZ (not expanded) as UTF-8, up to the first NUL.
  Result<std::optional<std::string>> ReadString(std::string_view name) const;
  Result<std::optional<uint32_t>> ReadDword(std::string_view name) const;
  Result<std::optional<uint64_t>> ReadQword(std::string_view name) const;
  Result<std::optional<std::string>> ReadBinary(std::string_view name) const;
  Result<std::optional<std::vector<std::string>>> ReadMultiString(std::string_view name) const;

  // Creates the key and its missing parents.
  Status Create() const;
  Status SetValue(std::string_view name, const RegistryValue& value) const;
  Status SetString(std::string_view name, std::string_view text) const;
  Status SetExpandString(std::string_view name, std::string_view text) const;
  Status SetDword(std::string_view name, uint32_t number) const;
  Status SetQword(std::string_view name, uint64_t number) const;
  Status SetBinary(std::string_view name, std::string_view bytes) const;
  Status SetMultiString(std::string_view name, const std::vector<std::string>& items) const;
  // True when the value existed.
  Result<bool> DeleteValue(std::string_view name) const;
  // Deletes the key with all its subkeys; true when it existed. A link key itself is
  // deleted, not the key it points to.
  Result<bool> Delete() const;

private:
  friend class Registry;
  RegistryKey(Registry* registry, RootKey root, std::string path)
      : registry_(registry), root_(root), path_(std::move(path)) {}

  // Runs a change inside the open batch, or in a batch of its own.
  template <class Change> Status Write(Change change) const;
  Error WrongType(std::string_view name, ValueType actual, std::string_view wanted) const;

  Registry* registry_;
  RootKey root_;
  std::string path_;
};

// Holds the registry lock while it lives. Changes made through the Registry meanwhile
// are kept in memory and written by Commit, each changed store once. A batch that ends
// without Commit discards its changes. A batch begun while another is open joins it:
// only the outermost one writes.
class [[nodiscard]] RegistryBatch {
public:
  RegistryBatch(RegistryBatch&& other) noexcept;
  RegistryBatch& operator=(RegistryBatch&&) = delete;
  ~RegistryBatch();

  Status Commit();

private:
  friend class Registry;
  RegistryBatch(Registry* registry, bool outermost) : registry_(registry), outermost_(outermost) {}

  Registry* registry_;
  bool outermost_;
  bool done_ = false;
};

class Registry {
public:
  explicit Registry(Prefix prefix, RegistryOptions options = {});
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry();

  const Prefix& prefix() const;

  RegistryKey Key(RootKey root, std::string_view path);

  // Opens a key that must exist (an error names it otherwise), or creates it first.
  enum class Open { kExisting, kCreate };
  Result<RegistryKey> OpenKey(RootKey root, std::string_view path, Open mode = Open::kExisting);

  // Takes the lock, brings the data up to date and checks that Wine is not running.
  Result<RegistryBatch> BeginBatch();

  // Whether a Wine server of this prefix is running (and would overwrite the hives).
  bool WineRunning() const;

  // What was read with doubts since the last call, each said once: a hive of a Windows
  // installation that Windows did not close cleanly, whose latest changes may be
  // missing (such a hive is never written).
  std::vector<std::string> TakeWarnings();

private:
  friend class RegistryKey;
  friend class RegistryBatch;
  class Store;
  std::unique_ptr<Store> store_;
};

} // namespace corvane::platform
