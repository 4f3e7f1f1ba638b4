/*
 * Checks FileTime's 100-nanosecond ticks since 1601, their round trip through system_clock, and
 * the local date as a count of days from 1899-12-30. The local date depends on the process's TZ,
 * which TimeZone changes for one scope.
 */
#include "platform/file_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace corvane::platform {
namespace {

// Sets TZ for one test and puts the old value back.
class TimeZone {
public:
  explicit TimeZone(const char* zone) {
    // Copied, because setenv may invalidate the pointer. Staying empty means that TZ was not set,
    // which the destructor restores by unsetting it.
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

private:
  std::optional<std::string> old_;
};

TEST(FileTimeTest, CountsTicksFrom1601) {
  EXPECT_EQ(FileTime::FromUnix(0, 0).ticks, 116444736000000000u);
  // One second is 10,000,000 ticks and 500 nanoseconds are 5 more.
  EXPECT_EQ(FileTime::FromUnix(1, 500).ticks, 116444736000000000u + 10000005u);
  EXPECT_EQ(FileTime::FromUnix(-20000000000, 0).ticks, 0u); // before 1601
  const auto now = std::chrono::system_clock::now();
  const auto roundTrip = FileTime::FromTimePoint(now).ToTimePoint();
  // The clock may be finer than a tick, so the round trip can lose less than one tick.
  EXPECT_LT(std::chrono::abs(roundTrip - now), std::chrono::microseconds(1));
}

TEST(FileTimeTest, GivesTheProgramsLocalDateTime) {
  {
    const TimeZone utc("UTC0");
    EXPECT_DOUBLE_EQ(ToLocalDateTime(FileTime::FromUnix(0, 0)), 25569.0);
    EXPECT_DOUBLE_EQ(ToLocalDateTime(FileTime::FromUnix(43200, 0)), 25569.5);
    // 2000-03-01 06:00 UTC; 2000 is a leap year.
    EXPECT_DOUBLE_EQ(ToLocalDateTime(FileTime::FromUnix(951890400, 0)), 36586.25);
  }
  const TimeZone eastern("EST5");
  // Noon UTC is 07:00 here, five twenty-fourths of a day less.
  EXPECT_DOUBLE_EQ(ToLocalDateTime(FileTime::FromUnix(43200, 0)), 25569.5 - 5.0 / 24);
}

} // namespace
} // namespace corvane::platform
