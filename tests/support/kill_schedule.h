#pragma once

// When the crash tests kill the program they run: a seeded random delay per run, so that
// a failure names its run and the same seed gives the same moments again. CI runs a few
// kills per test; CORVANE_KILL_RUNS raises the count and CORVANE_KILL_SEED changes the
// seed for longer runs by hand. The moments are as repeatable as the machine's timing
// allows: the seed fixes the delays, not where the program happens to be.

#include <chrono>
#include <cstdint>
#include <random>

namespace corvane::testing {

class KillSchedule {
public:
  KillSchedule();

  // The number of kills to run: CORVANE_KILL_RUNS, or the default.
  static int RunCount(int defaultCount);

  uint64_t seed() const { return seed_; }

  // A delay spread evenly over [0, longest].
  std::chrono::microseconds NextDelay(std::chrono::microseconds longest);

  // A number spread evenly over [0, bound).
  uint64_t Below(uint64_t bound);

private:
  uint64_t seed_;
  std::mt19937_64 random_;
};

} // namespace corvane::testing
