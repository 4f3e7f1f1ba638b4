// The registry of a Windows installation on disk, as Windows assembles it at logon from
// the hive files: HKEY_LOCAL_MACHINE\Software is the SOFTWARE hive and \System the SYSTEM
// hive, HKEY_CURRENT_USER the user's NTUSER.DAT with its Software\Classes from
// UsrClass.dat, HKEY_USERS the loaded user (and the user's classes), and
// HKEY_CLASSES_ROOT the user's classes over the machine's.

#include "platform/registry_layout.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

enum : size_t { kSoftwareHive, kSystemHive, kUserHive, kUserClassesHive };

bool StartsWith(const std::vector<std::string>& names, std::string_view first,
                std::string_view second) {
  return names.size() >= 2 && EqualsNoCase(names[0], first) && EqualsNoCase(names[1], second);
}

std::vector<std::string> Drop(std::vector<std::string> names, size_t count) {
  names.erase(names.begin(), names.begin() + static_cast<ptrdiff_t>(count));
  return names;
}

class InstallationRegistryLayout final : public RegistryLayout {
public:
  explicit InstallationRegistryLayout(const Installation& installation)
      : userSid_(installation.user.sid), controlSet_(installation.controlSet) {
    hives_.push_back({installation.softwareHive, HiveFormat::kBinary});
    hives_.push_back({installation.systemHive, HiveFormat::kBinary});
    hives_.push_back({installation.userHive, HiveFormat::kBinary});
    hives_.push_back({installation.userClassesHive, HiveFormat::kBinary});
  }

  RegistryRoute Route(RootKey root, std::vector<std::string> names) const override {
    switch (root) {
    case RootKey::kCurrentUser:
      return User(std::move(names));
    case RootKey::kLocalMachine:
      if (names.empty()) return Mount({"SOFTWARE", "SYSTEM"});
      if (EqualsNoCase(names[0], "Software")) return One(kSoftwareHive, Drop(std::move(names), 1));
      if (EqualsNoCase(names[0], "System")) {
        names = Drop(std::move(names), 1);
        // Windows makes CurrentControlSet a link to the control set it started with; a
        // hive on disk has only the numbered sets.
        if (!names.empty() && EqualsNoCase(names[0], "CurrentControlSet")) names[0] = controlSet_;
        return One(kSystemHive, std::move(names));
      }
      return Outside("HKEY_LOCAL_MACHINE\\" + names[0] +
                     " is not kept in a hive of this Windows installation");
    case RootKey::kClassesRoot: {
      RegistryRoute route;
      route.candidates.push_back({kUserClassesHive, names});
      std::vector<std::string> machine = std::move(names);
      machine.insert(machine.begin(), "Classes");
      route.candidates.push_back({kSoftwareHive, std::move(machine)});
      return route;
    }
    case RootKey::kCurrentConfig:
      return Outside("HKEY_CURRENT_CONFIG exists only while Windows runs");
    case RootKey::kUsers:
      break;
    }
    if (names.empty()) return Mount({userSid_, userSid_ + "_Classes"});
    if (EqualsNoCase(names[0], userSid_)) return User(Drop(std::move(names), 1));
    if (EqualsNoCase(names[0], userSid_ + "_Classes"))
      return One(kUserClassesHive, Drop(std::move(names), 1));
    return Outside("HKEY_USERS\\" + names[0] + " is not the user this installation was opened for");
  }

private:
  RegistryRoute User(std::vector<std::string> names) const {
    if (StartsWith(names, "Software", "Classes"))
      return One(kUserClassesHive, Drop(std::move(names), 2));
    return One(kUserHive, std::move(names));
  }
  static RegistryRoute One(size_t hive, std::vector<std::string> names) {
    RegistryRoute route;
    route.candidates.push_back({hive, std::move(names)});
    return route;
  }
  static RegistryRoute Mount(std::vector<std::string> names) {
    RegistryRoute route;
    route.mountNames = std::move(names);
    return route;
  }
  static RegistryRoute Outside(std::string why) {
    RegistryRoute route;
    route.outside = std::move(why);
    return route;
  }

  std::string userSid_;
  std::string controlSet_;
};

} // namespace

std::unique_ptr<RegistryLayout> MakeInstallationRegistryLayout(const Installation& installation) {
  return std::make_unique<InstallationRegistryLayout>(installation);
}

} // namespace corvane::platform
