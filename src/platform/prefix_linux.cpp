#include "platform/prefix.h"

#include "platform/named_mutex.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace corvane::platform {
namespace {

std::string AccountName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name) {
    return entry->pw_name;
  }
  return "user";
}

// Wine names the Windows user, and the profile folder below C:\users, after $USER and
// takes the account name only when $USER is unset; a $USER that holds a path counts by
// its last component. A name that is empty or a dot name would put the profile at or
// above C:\users, where nothing of the user belongs, so the account name stands in.
std::string CurrentUserName() {
  const char* user = std::getenv("USER");
  if (user == nullptr) return AccountName();
  std::string_view name(user);
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  if (name.empty() || name == "." || name == "..") return AccountName();
  return std::string(name);
}

} // namespace

Prefix::Prefix(std::filesystem::path root) : root_(std::move(root)), userName_(CurrentUserName()) {}

Prefix Prefix::ForInstallation(Installation installation) {
  Prefix prefix(installation.systemDrive);
  prefix.userName_ = installation.user.name;
  prefix.installation_ = std::make_shared<const Installation>(std::move(installation));
  return prefix;
}

namespace {

// An installation is made known to the rest of the process by these variables: the C:
// folder, the user's profile folder and identifier, and the further drives as
// "D=/folder" lines.
constexpr const char* kWindowsVariable = "CORVANE_WINDOWS";
constexpr const char* kProfileVariable = "CORVANE_WINDOWS_PROFILE";
constexpr const char* kSidVariable = "CORVANE_WINDOWS_SID";
constexpr const char* kDrivesVariable = "CORVANE_WINDOWS_DRIVES";
// Set for an installation opened to be read only, so that no process of the job writes it.
constexpr const char* kReadOnlyVariable = "CORVANE_WINDOWS_READONLY";

std::string VariableOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::move(fallback);
}

} // namespace

Prefix Prefix::FromEnvironment() {
  const std::string systemDrive = VariableOr(kWindowsVariable, "");
  const std::string profile = VariableOr(kProfileVariable, "");
  if (systemDrive.empty() || profile.empty()) return Prefix(DefaultRoot());
  InstallationUser user{std::filesystem::path(profile).filename().string(),
                        VariableOr(kSidVariable, "S-1-5-21-0-0-0-1000"), profile};
  std::vector<InstallationDrive> drives;
  const std::string lines = VariableOr(kDrivesVariable, "");
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line(lines.data() + start, end - start);
    if (line.size() > 2 && line[1] == '=') drives.push_back({line[0], std::string(line.substr(2))});
    start = end + 1;
  }
  Installation installation = OpenInstallation(systemDrive, std::move(user), std::move(drives));
  installation.readOnly = !VariableOr(kReadOnlyVariable, "").empty();
  return ForInstallation(std::move(installation));
}

bool Prefix::InstallationPublished() {
  return !VariableOr(kWindowsVariable, "").empty() && !VariableOr(kProfileVariable, "").empty();
}

void Prefix::PublishToProcess() const {
  if (installation_ == nullptr) {
    ::setenv("WINEPREFIX", root_.c_str(), 1);
    for (const char* name :
         {kWindowsVariable, kProfileVariable, kSidVariable, kDrivesVariable, kReadOnlyVariable})
      ::unsetenv(name);
    return;
  }
  ::setenv(kWindowsVariable, installation_->systemDrive.c_str(), 1);
  ::setenv(kProfileVariable, installation_->user.profileFolder.c_str(), 1);
  ::setenv(kSidVariable, installation_->user.sid.c_str(), 1);
  std::string drives;
  for (const InstallationDrive& drive : installation_->otherDrives)
    drives += std::string{drive.letter, '='} + drive.folder.string() + "\n";
  ::setenv(kDrivesVariable, drives.c_str(), 1);
  if (installation_->readOnly)
    ::setenv(kReadOnlyVariable, "1", 1);
  else
    ::unsetenv(kReadOnlyVariable);
}

std::filesystem::path Prefix::DefaultRoot() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : "/";
  }
  return std::filesystem::path(home) / ".wine";
}

std::filesystem::path Prefix::HivePath(Hive hive) const {
  switch (hive) {
  case Hive::kUser:
    return root_ / "user.reg";
  case Hive::kMachine:
    return root_ / "system.reg";
  case Hive::kDefaultUser:
    return root_ / "userdef.reg";
  }
  return root_ / "user.reg";
}

std::filesystem::path Prefix::RegistryLockPath() const {
  if (installation_ == nullptr) return root_ / ".corvane-registry.lock";
  // A backup from a Windows disk must leave the disk as it found it, so the lock of its
  // hives lies in the user's runtime folder, named after the installation's folder.
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::weakly_canonical(root_, failed);
  if (failed) folder = root_;
  char name[64];
  std::snprintf(name, sizeof name, "corvane-registry-%016zx.lock",
                std::hash<std::string>{}(folder.string()));
  // Without a runtime folder the system's temporary folder holds it: never the disk.
  Result<std::filesystem::path> runtime = NamedMutex::RuntimeFolder();
  if (runtime) return *runtime / name;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(failed);
  return (failed ? std::filesystem::path("/tmp") : temporary) / name;
}

} // namespace corvane::platform
