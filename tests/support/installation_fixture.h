#pragma once

// Windows installations on disk for tests: the folder that is C:, in the layout of
// Windows XP (WINDOWS\system32\config, Documents and Settings, Local Settings) or of
// Windows 10 (Windows\System32\config, Users, AppData), with binary hives built by the
// test support and the ProfileList that names the users' folders.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/installation.h"
#include "support/binary_hive_builder.h"
#include "support/hive_builder.h"

namespace corvane::testing {

enum class WindowsLayout { kXp, kWindows10 };

struct InstallationUserFixture {
  std::string name;
  std::vector<BinaryHiveKey> userKeys = {};  // in NTUSER.DAT
  std::vector<BinaryHiveKey> classKeys = {}; // in UsrClass.dat
  bool inProfileList = true;
};

struct InstallationFixture {
  WindowsLayout layout = WindowsLayout::kWindows10;
  std::vector<InstallationUserFixture> users;
  std::vector<BinaryHiveKey> softwareKeys = {};
  std::vector<BinaryHiveKey> systemKeys = {};
  // The folder of the profiles when not the layout's own ("users", the spelling of the
  // client fixtures' paths).
  std::string profilesFolder = {};
};

// Wine-hive fixture keys as keys of a binary hive: the keys below `branch` ("Software"
// for the SOFTWARE hive, "" for a user's hive) with that branch taken off their path.
// Link keys are left out, as binary hives keep none that the fixtures need.
std::vector<BinaryHiveKey> BinaryKeysOf(const std::vector<HiveKeyFixture>& keys,
                                        std::string_view branch = {});

// The security identifier the fixture gives its n-th user (from 0).
std::string FixtureUserSid(size_t index);

// The profile folder of a user, relative to C: ("Users\\bob").
std::string FixtureProfileFolder(WindowsLayout layout, const std::string& user);

// Builds the installation below `systemDrive`.
void BuildInstallation(const std::filesystem::path& systemDrive,
                       const InstallationFixture& fixture);

// The installation opened for its user of that name, as the program opens it.
platform::Installation OpenFixtureInstallation(const std::filesystem::path& systemDrive,
                                               const std::string& user);

} // namespace corvane::testing
