#include "agent/due_check.h"

#include <cmath>

#include "settings/date_time.h"
#include "settings/schedule.h"

namespace corvane::agent {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

// `later` - `earlier` in days, to the millisecond.
double DaysBetween(double earlier, double later) {
  return std::round((later - earlier) * kMillisecondsPerDay) / kMillisecondsPerDay;
}

} // namespace

int WholeMonthsBetween(double from, double to) {
  const settings::CalendarDateTime start = settings::DecodeDateTime(from);
  const settings::CalendarDateTime end = settings::DecodeDateTime(to);
  int months = (end.year - start.year) * 12 + (end.month - start.month);
  // The count of month boundaries is one too many when the day and time of `from` have
  // not yet come round in the last month; clamping can only move a moment earlier.
  if (DaysBetween(settings::AddMonths(from, months), to) < 0) --months;
  return months;
}

namespace {

// The check itself, with an interval inside its range and moments that are dates.
DueCheck DueAfter(double last, int32_t period, int64_t n, double now) {
  const double elapsed = DaysBetween(last, now);
  switch (period) {
  case 0: {
    const double length = static_cast<double>(n) * kScheduleHour;
    if (elapsed < length) return {};
    const double intervals = std::trunc(elapsed / length);
    return {true, last + static_cast<double>(n) * (intervals * kScheduleHour)};
  }
  case 1:
  case 2: {
    const int64_t days = period == 1 ? n : 7 * n;
    if (elapsed < static_cast<double>(days)) return {};
    const int64_t intervals = static_cast<int64_t>(std::trunc(elapsed)) / days;
    return {true, last + static_cast<double>(days * intervals)};
  }
  case 3: {
    if (DaysBetween(settings::AddMonths(last, static_cast<int>(n)), now) < 0) return {};
    const int months = WholeMonthsBetween(last, now);
    return {true, settings::AddMonths(last, static_cast<int>(n * (months / n)))};
  }
  default:
    return {};
  }
}

// The calendar the schedule keeps: 1 January of year 1 up to 31 December 9999. A stored
// moment beyond it is damaged, and its arithmetic would leave the range of the clock.
constexpr double kFirstDay = -693593.0;
constexpr double kDayAfterLast = 2958466.0;

bool IsCalendarMoment(double value) {
  return std::isfinite(value) && value >= kFirstDay && value < kDayAfterLast;
}

} // namespace

DueCheck CheckDue(double last, int32_t period, int32_t interval, double now) {
  // A moment that is no date (a damaged value) is never due: it could not move on.
  if (!IsCalendarMoment(last) || !IsCalendarMoment(now)) return {};
  const DueCheck check = DueAfter(last, period, settings::ClampedInterval(interval), now);
  // The schedule must move on past the moment it started a backup for, or the next tick
  // would start another for the same moment.
  if (check.due && !(check.nextLast > last)) return {};
  return check;
}

} // namespace corvane::agent
