#pragma once

// An IncrediMail installation: four identity keys (two named, one without a name, one
// marked invalid) with accounts and rules, their data folders with message stores,
// attachments, rule order and address books, and the eight stationery content folders
// with their settings. The same keys serve both layouts: with the current user (the
// application folder there and the shared content folder with the machine), or, as older
// installations keep them, all with the machine.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/hive_builder.h"
#include "support/prefix_files.h"

namespace corvane::testing {

inline constexpr std::string_view kIncrediMailAliceKey = "{2A6C1D40-3B7E-4F21-8C55-1E9A0B7D3F10}";
inline constexpr std::string_view kIncrediMailBobKey = "{5B1F3C2A-0D4E-4B8F-9A61-2E7C4D9F1A01}";
inline constexpr std::string_view kIncrediMailNamelessKey =
    "{7C3E5A91-6F20-4D8B-B1A2-93C4E5F60712}";
inline constexpr std::string_view kIncrediMailInvalidKey = "{9E4D2B83-1A5C-4E6F-8D7B-A0B1C2D3E4F5}";

// Files below the identities folder, relative with "/", keyed by identity folder first.
const std::map<std::string, std::string>& IncrediMailIdentityFiles();
// Files below the stationery folder, relative with "/".
const std::map<std::string, std::string>& IncrediMailStationeryFiles();
// Files of the two maps above that no item of a backup of Alice and Bob covers.
const std::set<std::string>& IncrediMailUncoveredFiles();

// The keys below "SOFTWARE\incredimail": identities with accounts and rules, and content.
std::vector<HiveKeyFixture> IncrediMailSettingsKeys();
// The current user's installation: the settings and the application folder.
std::vector<HiveKeyFixture> IncrediMailUserKeys(std::string_view applicationPath);
// The machine's part of it: the shared content folder and the mail-client entry.
std::vector<HiveKeyFixture> IncrediMailMachineKeys(std::string_view commonDataPath);
// An older installation, all with the machine.
std::vector<HiveKeyFixture> IncrediMailOldMachineKeys(std::string_view applicationPath);

void WriteIncrediMail(const PrefixFiles& prefix, std::string_view identitiesFolder,
                      std::string_view stationeryFolder);

} // namespace corvane::testing
