#include "agent/due_check.h"

#include <cmath>

#include "settings/date_time.h"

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

DueCheck CheckDue(double last, int32_t period, int32_t interval, double now) {
  const int64_t n = interval < 1 ? 1 : interval;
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

} // namespace corvane::agent
