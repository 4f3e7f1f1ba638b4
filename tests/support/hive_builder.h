#pragma once

// Writes Wine hive files for test fixtures from a compact description:
//
//   WriteHive(prefix, Hive::kUser, {{"Software\\Vendor\\Key", {{"Name",
//   RegistryValue::String("x")}}}});
//
// Every key gets the same old time stamp (kFixtureTime), so that a test can tell a key
// the code under test changed from one it left alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefix.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "platform/registry_value.h"

namespace corvane::testing {

// 2023-06-17 00:14:59 UTC as a FILETIME.
inline constexpr uint64_t kFixtureTime = 0x1d9a0b0c0d0e0f0ull;

struct HiveKeyFixture {
  std::string path; // relative to the hive's root, "Software\\Vendor\\Key"
  std::vector<std::pair<std::string, platform::RegistryValue>> values;
  // Makes the key a symbolic link to this kernel path ("\\Registry\\Machine\\...").
  std::optional<std::string> linkTarget = std::nullopt;
};

// The hive as a model, for tests that want to inspect or extend it before writing.
platform::HiveFile BuildHive(const std::vector<HiveKeyFixture>& keys,
                             platform::Hive hive = platform::Hive::kUser,
                             std::string_view arch = "win64");

void WriteHive(const std::filesystem::path& file, const std::vector<HiveKeyFixture>& keys,
               platform::Hive hive = platform::Hive::kUser, std::string_view arch = "win64");
void WriteHive(const platform::Prefix& prefix, platform::Hive hive,
               const std::vector<HiveKeyFixture>& keys);

// Writes fixture keys through a running environment's registry, as the client would have.
void ApplyKeys(platform::Registry& registry, platform::RootKey root,
               const std::vector<HiveKeyFixture>& keys);

// Registry options that look for a running Wine's lock only below `folder`, never in the
// real /tmp, and end a server by signal; every test that makes a Registry uses them. The
// server processes of the user are still looked at: only a server that a test starts for
// its own fresh prefix can match it.
platform::RegistryOptions IsolatedRegistryOptions(const std::filesystem::path& folder);

} // namespace corvane::testing
