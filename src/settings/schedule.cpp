#include "settings/schedule.h"

#include <algorithm>
#include <string>

#include "settings/date_time.h"
#include "settings/setting_values.h"
#include "settings/settings_store.h"

namespace corvane::settings {
namespace {

constexpr std::string_view kSelected = "Selected";
constexpr std::string_view kIdentity = "Identity";
constexpr std::string_view kItems = "Items";
constexpr std::string_view kIdentityIds = "IdentityIds";
constexpr std::string_view kItemIds = "ItemIds";

// The listed entries with the ticks stored for them.
TickList TicksOfListed(const TickList& stored, const std::vector<ListedEntry>& listed,
                       NameRule rule) {
  const TickMatch match = MatchTicks(stored, listed, rule);
  TickList ticks;
  for (std::size_t e = 0; e < listed.size(); ++e) {
    const std::optional<std::size_t> s = match.storedOfListed[e];
    ticks.push_back({listed[e].Caption, s && stored[*s].Ticked, listed[e].Id});
  }
  return ticks;
}

} // namespace

// The clamp works on 64 bits before the narrowing, so a large number cannot wrap into the range:
// 4294967298 gives 99, where casting first would give 2. Zero and negative numbers give 1.
int32_t ClampedInterval(int64_t interval) {
  return static_cast<int32_t>(std::clamp<int64_t>(interval, kShortestInterval, kLongestInterval));
}

// For date -1.0 and time 0.25 the result is -1.25, 29 December 1899 at 06:00; plain addition would
// give -0.75, which is day 0 at 18:00. Any time of day carried by the date is overwritten.
double ScheduleStart(double date, double time) {
  // Through the calendar, so that days before day 0 (whose fraction counts backwards)
  // combine as well.
  CalendarDateTime moment = DecodeDateTime(date);
  const CalendarDateTime clock = DecodeDateTime(TimePart(time));
  moment.hour = clock.hour;
  moment.minute = clock.minute;
  moment.second = clock.second;
  moment.millisecond = clock.millisecond;
  return EncodeDateTime(moment);
}

double MoveBackOneInterval(double moment, int32_t period, int32_t interval) {
  const int32_t n = ClampedInterval(interval);
  switch (static_cast<ScheduleUnit>(period)) {
  case ScheduleUnit::kHours:
    // The divisor is 24.0 because an integer division would give 0 for fewer than 24 hours; 6
    // hours are 0.25 of a day.
    return moment - n / 24.0;
  case ScheduleUnit::kDays:
    return moment - n;
  case ScheduleUnit::kWeeks:
    return moment - 7.0 * n;
  case ScheduleUnit::kMonths:
    return AddMonths(moment, -n);
  }
  // Reached by a stored period outside 0 to 3, which the cast to the enumeration lets through.
  return moment;
}

ScheduleSelection ReadStoredSelection(const platform::RegistryKey& clientKey, LoadReport& report) {
  ScheduleSelection stored;
  stored.Identity = ReadTicks(clientKey.Subkey(kIdentity), report);
  stored.Items = ReadTicks(clientKey.Subkey(kItems), report);
  ReadTickIds(clientKey.Subkey(kIdentityIds), stored.Identity);
  ReadTickIds(clientKey.Subkey(kItemIds), stored.Items);
  return stored;
}

Schedule::Schedule(platform::Registry& registry) : registry_(registry) {}

platform::RegistryKey Schedule::ClientKey(int32_t code) const {
  return registry_.Key(platform::RootKey::kCurrentUser, SettingsStore::kKeyPath)
      .Subkey(std::string(kScheduleClientsKey) + "\\" + std::to_string(code));
}

platform::Result<bool> Schedule::ShowNode(int32_t code) {
  const platform::RegistryKey key = ClientKey(code);
  platform::Result<std::optional<uint32_t>> selected = key.ReadDword(kSelected);
  if (!selected) return selected.error();
  if (*selected) return **selected != 0;
  if (platform::Status written = WriteFlag(key, kSelected, false); !written) return written.error();
  return false;
}

platform::Result<ScheduleSelection>
Schedule::LoadScheduleSelection(int32_t code, const std::vector<ListedEntry>& identities,
                                const std::vector<ListedEntry>& items, bool itemsEnabled) const {
  LoadReport report;
  const ScheduleSelection stored = ReadStoredSelection(ClientKey(code), report);
  if (!report.problems.empty()) return platform::MakeError(report.problems.front().text);

  ScheduleSelection selection;
  selection.itemsEnabled = itemsEnabled;
  selection.Identity = TicksOfListed(stored.Identity, identities, NameRule::kNoCase);
  selection.Items = TicksOfListed(stored.Items, items, NameRule::kExact);
  if (!itemsEnabled) {
    for (TickedName& item : selection.Items)
      item.Ticked = true;
  }
  return selection;
}

platform::Status Schedule::WriteSelection(int32_t code, const ScheduleSelection& selection) {
  const platform::RegistryKey key = ClientKey(code);
  if (platform::Status written = WriteTicks(key.Subkey(kIdentity), selection.Identity); !written)
    return written;
  if (platform::Status written = WriteTickIds(key.Subkey(kIdentityIds), selection.Identity);
      !written)
    return written;
  if (platform::Status written = WriteTicks(key.Subkey(kItems), selection.Items); !written)
    return written;
  return WriteTickIds(key.Subkey(kItemIds), selection.Items);
}

platform::Status Schedule::SaveScheduleSelection(int32_t code, const ScheduleSelection& selection) {
  platform::Result<platform::RegistryBatch> batch = registry_.BeginBatch();
  if (!batch) return batch.error();
  if (platform::Status written = WriteSelection(code, selection); !written) return written;
  return batch->Commit();
}

platform::Status Schedule::ScheduleMyBackup(const Settings& settings,
                                            const std::vector<ScheduleNode>& nodes,
                                            int32_t currentClient,
                                            const ScheduleSelection& current) {
  const double start = ScheduleStart(settings.BackupDate, settings.BackupTime);
  const double last = MoveBackOneInterval(start, settings.BackupPeriod, settings.BackupInterval);

  platform::Result<platform::RegistryBatch> batch = registry_.BeginBatch();
  if (!batch) return batch.error();
  const platform::RegistryKey settingsKey =
      registry_.Key(platform::RootKey::kCurrentUser, SettingsStore::kKeyPath);
  if (platform::Status written = WriteDateTime(settingsKey, kLastBackupDate, last); !written)
    return written;
  for (const ScheduleNode& node : nodes) {
    if (platform::Status written = WriteFlag(ClientKey(node.code), kSelected, node.ticked);
        !written)
      return written;
  }
  // Without a current client the date and the nodes' flags are still committed.
  if (currentClient > 0) {
    if (platform::Status written = WriteSelection(currentClient, current); !written) return written;
  }
  return batch->Commit();
}

} // namespace corvane::settings
