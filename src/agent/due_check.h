#pragma once

// When a scheduled backup is due, and where the schedule moves on to once it has been
// started. The schedule keeps the moment of its last backup (L); a backup is due one
// interval after it, and the schedule then moves on by whole intervals, so that backups
// keep the time of day of the first start and a machine that was off for several
// intervals runs one backup and skips the missed ones.

#include <cstdint>

namespace corvane::agent {

// The length of an hour in days as the schedule has always counted it. It is a little
// more than 1/24, and hourly schedules drift by it; both the check and the advance use
// it, so the schedule stays consistent with itself.
inline constexpr double kScheduleHour = 0.041667;

struct DueCheck {
  bool due = false;
  // The new "LastBackupDate" once the backup has been started; meaningful when due.
  double nextLast = 0;
};

// `last` and `now` are date-time values; `period` is 0 hours, 1 days, 2 weeks, 3 months
// (any other unit is never due); an `interval` outside 1 to 99 counts as the nearest end.
// Differences are taken to the millisecond, the clock's own precision, so that a moment
// computed by the calendar and the same moment read from the clock compare equal. A
// `last` that is no calendar moment is never due, and a due check's nextLast always lies
// after `last`, so that one due moment never starts two backups.
DueCheck CheckDue(double last, int32_t period, int32_t interval, double now);

// The number of whole calendar months from `from` to `to`: the largest m for which
// `from` moved forward by m months (day clamped) is not after `to`.
int WholeMonthsBetween(double from, double to);

} // namespace corvane::agent
