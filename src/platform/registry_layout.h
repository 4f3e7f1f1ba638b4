#pragma once

// Where the keys of the registry are kept: which hive files an environment has, and which
// hive and key inside it a root key and path lead to. A Wine prefix keeps HKEY_CURRENT_USER
// in user.reg and all of HKEY_LOCAL_MACHINE in system.reg; a Windows installation on disk
// keeps each branch in a binary hive of its own (SOFTWARE, SYSTEM, NTUSER.DAT,
// UsrClass.dat). Each kind of environment has one layout, in a file of its own; the
// registry store reads and writes the hives the same way for all of them.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefix.h"
#include "platform/registry.h"

namespace corvane::platform {

enum class HiveFormat { kWineText, kBinary };

struct HiveSource {
  std::filesystem::path file;
  HiveFormat format = HiveFormat::kWineText;
  // Which of Wine's hives a text hive is, for the header of a new file.
  Hive wineHive = Hive::kUser;
};

struct HiveRoute {
  size_t hive = 0;                // an index of RegistryLayout::Hives()
  std::vector<std::string> names; // the key below the hive's root
};

struct RegistryRoute {
  // The places that may hold the key, in order: the first that holds it serves reads and
  // writes. A key none of them holds is created in the last. Windows merges
  // HKEY_CLASSES_ROOT this way from the user's classes and the machine's.
  std::vector<HiveRoute> candidates;
  // Set for a key that holds nothing but hives (HKEY_USERS itself): the names it lists.
  std::optional<std::vector<std::string>> mountNames;
  // Why a key outside every hive cannot be created.
  std::string outside;
};

class RegistryLayout {
public:
  virtual ~RegistryLayout() = default;

  const std::vector<HiveSource>& Hives() const { return hives_; }
  // `names` are the path's names, without empty ones.
  virtual RegistryRoute Route(RootKey root, std::vector<std::string> names) const = 0;

protected:
  std::vector<HiveSource> hives_;
};

std::unique_ptr<RegistryLayout> MakeWineRegistryLayout(const Prefix& prefix);
std::unique_ptr<RegistryLayout> MakeInstallationRegistryLayout(const Installation& installation);

// The layout of the environment's kind.
std::unique_ptr<RegistryLayout> MakeRegistryLayout(const Prefix& prefix);

} // namespace corvane::platform
