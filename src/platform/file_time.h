#pragma once

// Time stamps of files as Windows gives them: a 64-bit count of 100-nanosecond ticks
// since 1 January 1601 UTC. The program itself reckons in date-time doubles (days
// since 30 December 1899, the time of day as the fraction, local time); this is the
// bridge between the two.

#include <chrono>
#include <compare>
#include <cstdint>

namespace corvane::platform {

struct FileTime {
  // Ticks between 1 January 1601 and 1 January 1970, both UTC.
  static constexpr int64_t kUnixEpochTicks = 116444736000000000;
  static constexpr int64_t kTicksPerSecond = 10000000;

  uint64_t ticks = 0;

  // Host time stamps can lie before 1601 only by mistake; those become 0.
  static FileTime FromUnix(int64_t seconds, int64_t nanoseconds);
  static FileTime FromTimePoint(std::chrono::system_clock::time_point time);
  std::chrono::system_clock::time_point ToTimePoint() const;

  auto operator<=>(const FileTime&) const = default;
};

// The program's date-time value for a file time, in the local time zone, as the
// program shows and compares its own dates.
double ToLocalDateTime(FileTime time);

} // namespace corvane::platform
