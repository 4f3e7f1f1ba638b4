#include "platform/prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::platform {
namespace {

std::string CurrentUserName() {
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name) {
    return entry->pw_name;
  }
  return "user";
}

} // namespace

Prefix::Prefix(std::filesystem::path root) : root_(std::move(root)), userName_(CurrentUserName()) {}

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
