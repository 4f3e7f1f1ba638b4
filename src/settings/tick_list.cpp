#include "settings/tick_list.h"

#include <algorithm>

#include "platform/text.h"

namespace corvane::settings {

TickList ReadTicks(const platform::RegistryKey& key, LoadReport& report) {
  TickList ticks;
  auto values = key.Values();
  if (!values) {
    // An unreadable key gives one reported problem and an empty list, so only the report tells it
    // from a key without values.
    report.problems.push_back({std::string(kMessageSettingUnreadable), values.message()});
    return ticks;
  }
  for (const platform::NamedValue& value : *values) {
    const std::optional<uint32_t> number = value.value.AsDword();
    const bool isFlag = value.value.type == platform::ValueType::kDword && number;
    if (!isFlag) {
      report.problems.push_back(
          {std::string(kMessageSettingUnreadable),
           "The registry value \"" + value.name + "\" of \"" + key.FullName() + "\" is " +
               platform::ValueTypeName(value.value.type) +
               ", not a 32-bit number (REG_DWORD of 4 bytes); it counts as not ticked."});
    }
    // Any non-zero number is a tick: 1 and 2 both count, 0 does not.
    ticks.push_back({value.name, isFlag && *number != 0});
  }
  return ticks;
}

platform::Status WriteTicks(const platform::RegistryKey& key, const TickList& ticks) {
  // Deleting first drops the flags of captions that are no longer in the list; writing over the
  // old key would leave them.
  if (auto deleted = key.Delete(); !deleted) return deleted.error();
  if (platform::Status created = key.Create(); !created) return created;
  for (const TickedName& tick : ticks) {
    if (platform::Status written = WriteFlag(key, tick.Caption, tick.Ticked); !written) {
      return written;
    }
  }
  return platform::Status::Ok();
}

void ReadTickIds(const platform::RegistryKey& key, TickList& ticks) {
  auto values = key.Values();
  if (!values) return;
  for (TickedName& tick : ticks) {
    // Value names compare without regard to case, as the registry finds them.
    const auto stored = std::find_if(values->begin(), values->end(), [&](const auto& value) {
      return value.value.IsText() && platform::EqualsNoCase(value.name, tick.Caption);
    });
    tick.Id = stored == values->end() ? std::string() : stored->value.AsText();
  }
}

platform::Status WriteTickIds(const platform::RegistryKey& key, const TickList& ticks) {
  if (auto deleted = key.Delete(); !deleted) return deleted.error();
  if (platform::Status created = key.Create(); !created) return created;
  for (const TickedName& tick : ticks) {
    if (tick.Id.empty()) continue;
    if (platform::Status written = key.SetString(tick.Caption, tick.Id); !written) return written;
  }
  return platform::Status::Ok();
}

// When stored captions differ only in case, the first one in the list decides.
std::optional<bool> FindTickNoCase(const TickList& ticks, std::string_view caption) {
  auto found = std::find_if(ticks.begin(), ticks.end(), [&](const TickedName& tick) {
    return platform::EqualsNoCase(tick.Caption, caption);
  });
  if (found == ticks.end()) return std::nullopt;
  return found->Ticked;
}

std::optional<bool> FindTickExact(const TickList& ticks, std::string_view caption) {
  auto found = std::find_if(ticks.begin(), ticks.end(),
                            [&](const TickedName& tick) { return tick.Caption == caption; });
  if (found == ticks.end()) return std::nullopt;
  return found->Ticked;
}

} // namespace corvane::settings
