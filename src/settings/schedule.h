#pragma once

// The schedule's own values beside the settings store: the per-client choice under
// "\Software\Corvane\AutoBackup\<code>" ("Selected", the identity and item ticks and,
// beside them, their ids) and "LastBackupDate", which tells the agent when the next backup
// is due.
//
// The editor's widgets are not here: they hand in what they show (the ticked tree nodes,
// the listed identities and items of the current client) and show what comes back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"
#include "settings/settings.h"
#include "settings/tick_list.h"
#include "settings/tick_matching.h"

namespace corvane::settings {

// The unit of "BackupPeriod".
enum class ScheduleUnit : int32_t { kHours = 0, kDays = 1, kWeeks = 2, kMonths = 3 };

// The range of "BackupInterval": 1 to 99 units. A value outside it, written by hand or
// damaged, is taken as the nearest end wherever the interval is read, moved by or stored,
// so that the date arithmetic stays inside the calendar and the next due moment always
// lies ahead of the last one.
inline constexpr int32_t kShortestInterval = 1;
inline constexpr int32_t kLongestInterval = 99;
int32_t ClampedInterval(int64_t interval);

inline constexpr std::string_view kLastBackupDate = "LastBackupDate";
inline constexpr std::string_view kScheduleClientsKey = "AutoBackup";

// The start moment: the day of `date` at the time of day of `time`.
double ScheduleStart(double date, double time);

// `moment` moved back by one interval of `interval` units of `period` (the interval
// clamped to its range): hours and days by their length, weeks by seven days, months by
// calendar months with the day clamped to the target month. An unknown unit leaves the
// moment as it is.
double MoveBackOneInterval(double moment, int32_t period, int32_t interval);

// One node of the schedule's client tree as the editor shows it.
struct ScheduleNode {
  int32_t code = 0;
  bool ticked = false;
};

// The current client's lists as the editor shows them: captions with ticks and ids, and
// whether the item list may be changed.
struct ScheduleSelection {
  TickList Identity;
  TickList Items;
  bool itemsEnabled = true;
};

// The ticks a client key holds, in registry order, each with the id stored for it. A
// value that is not a flag is reported and counts as not ticked.
ScheduleSelection ReadStoredSelection(const platform::RegistryKey& clientKey, LoadReport& report);

class Schedule {
public:
  // The registry must outlive the schedule.
  explicit Schedule(platform::Registry& registry);

  // "\Software\Corvane\AutoBackup\<code>".
  platform::RegistryKey ClientKey(int32_t code) const;

  // Whether a node shows ticked: its "Selected", written as false first when missing.
  platform::Result<bool> ShowNode(int32_t code);

  // The current client's lists for the listed identities and items, each entry with the
  // tick stored for it (MatchTicks: identities without regard to case, items exactly);
  // others stay unticked. A disabled item list has every item ticked.
  platform::Result<ScheduleSelection>
  LoadScheduleSelection(int32_t code, const std::vector<ListedEntry>& identities,
                        const std::vector<ListedEntry>& items, bool itemsEnabled) const;

  // Replaces the client's "Identity" and "Items" with the lists, and their ids beside
  // them, in one write.
  platform::Status SaveScheduleSelection(int32_t code, const ScheduleSelection& selection);

  // The schedule's save, in one write: "LastBackupDate" = the start moment moved back by
  // one interval (so that the first backup falls on the start moment), "Selected" of
  // every node, and the current client's lists when its code is above 0.
  platform::Status ScheduleMyBackup(const Settings& settings,
                                    const std::vector<ScheduleNode>& nodes, int32_t currentClient,
                                    const ScheduleSelection& current);

private:
  platform::Status WriteSelection(int32_t code, const ScheduleSelection& selection);

  platform::Registry& registry_;
};

} // namespace corvane::settings
