#include "platform/prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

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
  return root_ / ".corvane-registry.lock";
}

} // namespace corvane::platform
