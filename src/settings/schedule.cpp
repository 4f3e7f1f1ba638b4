/*
 * Turns the schedule's start date, time, period and interval into the last-backup moment, and
 * keeps the per-client ticks in the registry. ClientKey leads every per-client read and write to
 * the same place. The two saves open a batch, write through WriteSelection or the flag and date
 * writers, and commit last; a write that fails returns before the commit. The object holds no
 * state but the registry reference.
 */
#include "settings/schedule.h"

#include <algorithm>
#include <string>

#include "settings/date_time.h"
#include "settings/setting_values.h"
#include "settings/settings_store.h"

namespace corvane::settings {
namespace {

constexpr std::string_view kSelected = "Selected";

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
Schedule::LoadScheduleSelection(int32_t code, const std::vector<std::string>& identities,
                                const std::vector<std::string>& items, bool itemsEnabled) const {
  const platform::RegistryKey key = ClientKey(code);
  LoadReport report;
  const TickList storedIdentities = ReadTicks(key.Subkey("Identity"), report);
  const TickList storedItems = ReadTicks(key.Subkey("Items"), report);
  // Only the first problem becomes the error. An unreadable list fails the whole load rather than
  // showing unticked, since a later save would replace what is stored.
  if (!report.problems.empty()) return platform::MakeError(report.problems.front().text);

  ScheduleSelection selection;
  selection.itemsEnabled = itemsEnabled;
  for (const std::string& caption : identities)
    selection.Identity.push_back(
        {caption, FindTickNoCase(storedIdentities, caption).value_or(false)});
  for (const std::string& caption : items) {
    // With the item list disabled the stored item ticks are not consulted, though an error in
    // reading them has already ended the load above.
    const bool ticked = !itemsEnabled || FindTickExact(storedItems, caption).value_or(false);
    selection.Items.push_back({caption, ticked});
  }
  return selection;
}

// Opens no batch itself, so both callers hold one around it; otherwise new identities could be
// stored beside old items.
platform::Status Schedule::WriteSelection(int32_t code, const ScheduleSelection& selection) {
  const platform::RegistryKey key = ClientKey(code);
  if (platform::Status written = WriteTicks(key.Subkey("Identity"), selection.Identity); !written)
    return written;
  return WriteTicks(key.Subkey("Items"), selection.Items);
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
