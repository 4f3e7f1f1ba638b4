/*
 * Turns lists of HiveKeyFixture into registry content by two routes. BuildHive makes a hive model
 * in memory, which WriteHive serializes to a file; ApplyKeys instead sends the keys through a live
 * Registry. Failed writes throw, so a test stops at its setup rather than running on half a
 * fixture.
 */
#include "support/hive_builder.h"

#include <stdexcept>

#include "platform/file_io.h"

namespace corvane::testing {

platform::HiveFile BuildHive(const std::vector<HiveKeyFixture>& keys, platform::Hive hive,
                             std::string_view arch) {
  platform::HiveFile file = platform::HiveFile::NewFor(hive, arch);
  for (const HiveKeyFixture& fixture : keys) {
    platform::HiveKey* key = &file.root();
    std::string_view rest = fixture.path;
    // Takes one name off the front per round: "Software\Vendor" gives "Software", then "Vendor",
    // then an empty rest ends the loop. An empty path leaves `key` at the root.
    while (!rest.empty()) {
      const size_t split = rest.find('\\');
      const std::string_view name = rest.substr(0, split);
      // Leading, doubled and trailing backslashes give empty names, which add no key.
      if (!name.empty()) key = &key->AddSubkey(name);
      rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    }
    key->Touch(kFixtureTime);
    for (const auto& [name, value] : fixture.values)
      key->SetValue(name, value);
    // A registry link is a flagged key whose target stands in "SymbolicLinkValue" as UTF-16 text
    // of the link type, so both the flag and the value are set.
    if (fixture.linkTarget) {
      key->SetLink(true);
      key->SetValue("SymbolicLinkValue",
                    platform::RegistryValue::Raw(platform::ValueType::kLink,
                                                 platform::TextToUtf16Bytes(*fixture.linkTarget)));
    }
  }
  return file;
}

void WriteHive(const std::filesystem::path& file, const std::vector<HiveKeyFixture>& keys,
               platform::Hive hive, std::string_view arch) {
  const platform::Status written =
      platform::WriteFileAtomic(file, platform::SerializeHive(BuildHive(keys, hive, arch)));
  if (!written) throw std::runtime_error(written.message());
}

void WriteHive(const platform::Prefix& prefix, platform::Hive hive,
               const std::vector<HiveKeyFixture>& keys) {
  // No arch is passed, so the hive gets the default, "win64".
  WriteHive(prefix.HivePath(hive), keys, hive);
}

void ApplyKeys(platform::Registry& registry, platform::RootKey root,
               const std::vector<HiveKeyFixture>& keys) {
  for (const HiveKeyFixture& fixture : keys) {
    // Only the path and values are used here; linkTarget and the fixture time stamp play no part
    // on this route.
    const platform::RegistryKey key = registry.Key(root, fixture.path);
    if (!key.Create().ok()) throw std::runtime_error("cannot create key " + fixture.path);
    for (const auto& [name, value] : fixture.values) {
      if (!key.SetValue(name, value).ok())
        throw std::runtime_error("cannot write value " + fixture.path + "\\" + name);
    }
  }
}

platform::RegistryOptions IsolatedRegistryOptions(const std::filesystem::path& folder) {
  platform::RegistryOptions options;
  options.wineServer.userFolder = folder / "wine-user";
  options.wineServer.tempFolders = {folder / "wine-tmp"};
  // A test's server is one of its own making, ended by signal: Wine's own program would
  // look for it, and leave its folders, where the test does not look.
  options.wineServer.serverProgram.clear();
  return options;
}

} // namespace corvane::testing
