// The registry of a Wine prefix: user.reg is HKEY_CURRENT_USER, system.reg
// HKEY_LOCAL_MACHINE, userdef.reg HKEY_USERS\.Default, and HKEY_CLASSES_ROOT and
// HKEY_CURRENT_CONFIG are branches of the machine's hive.

#include "platform/registry_layout.h"
#include "platform/text.h"

namespace corvane::platform {
namespace {

// Wine gives the one user of a prefix this fixed security identifier.
constexpr std::string_view kUserSid = "S-1-5-21-0-0-0-1000";

enum : size_t { kUserHive, kMachineHive, kDefaultUserHive };

std::vector<std::string> Prepend(std::vector<std::string> names,
                                 std::initializer_list<std::string> front) {
  names.insert(names.begin(), front);
  return names;
}

class WineRegistryLayout final : public RegistryLayout {
public:
  explicit WineRegistryLayout(const Prefix& prefix) {
    for (Hive hive : {Hive::kUser, Hive::kMachine, Hive::kDefaultUser})
      hives_.push_back({prefix.HivePath(hive), HiveFormat::kWineText, hive});
  }

  RegistryRoute Route(RootKey root, std::vector<std::string> names) const override {
    switch (root) {
    case RootKey::kCurrentUser:
      return One(kUserHive, std::move(names));
    case RootKey::kLocalMachine:
      return One(kMachineHive, std::move(names));
    case RootKey::kClassesRoot:
      return One(kMachineHive, Prepend(std::move(names), {"Software", "Classes"}));
    case RootKey::kCurrentConfig:
      return One(kMachineHive, Prepend(std::move(names), {"System", "CurrentControlSet",
                                                          "Hardware Profiles", "Current"}));
    case RootKey::kUsers:
      break;
    }
    if (names.empty()) {
      RegistryRoute route;
      route.mountNames = std::vector<std::string>{".Default", std::string(kUserSid)};
      return route;
    }
    const std::string user = names.front();
    names.erase(names.begin());
    if (EqualsNoCase(user, ".Default")) return One(kDefaultUserHive, std::move(names));
    if (EqualsNoCase(user, kUserSid)) return One(kUserHive, std::move(names));
    RegistryRoute route;
    route.outside = "HKEY_USERS\\" + user + " is not a user of this Windows environment";
    return route;
  }

private:
  static RegistryRoute One(size_t hive, std::vector<std::string> names) {
    RegistryRoute route;
    route.candidates.push_back({hive, std::move(names)});
    return route;
  }
};

} // namespace

std::unique_ptr<RegistryLayout> MakeWineRegistryLayout(const Prefix& prefix) {
  return std::make_unique<WineRegistryLayout>(prefix);
}

std::unique_ptr<RegistryLayout> MakeRegistryLayout(const Prefix& prefix) {
  if (const Installation* installation = prefix.installation())
    return MakeInstallationRegistryLayout(*installation);
  return MakeWineRegistryLayout(prefix);
}

} // namespace corvane::platform
