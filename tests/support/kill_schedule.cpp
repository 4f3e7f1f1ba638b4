/*
 * Draws kill delays from one seeded generator, so the delays depend on the seed and on the order
 * of the calls.
 */
#include "support/kill_schedule.h"

#include <cstdlib>

namespace corvane::testing {
namespace {

constexpr uint64_t kDefaultSeed = 0xc0ffee5eed;

uint64_t SeedFromEnvironment() {
  const char* seed = std::getenv("CORVANE_KILL_SEED");
  if (seed == nullptr || *seed == '\0') return kDefaultSeed;
  // Base 0 takes decimal or "0x" hex.
  return std::strtoull(seed, nullptr, 0);
}

} // namespace

KillSchedule::KillSchedule() : seed_(SeedFromEnvironment()), random_(seed_) {}

int KillSchedule::RunCount(int defaultCount) {
  const char* count = std::getenv("CORVANE_KILL_RUNS");
  if (count == nullptr || *count == '\0') return defaultCount;
  const long value = std::strtol(count, nullptr, 10);
  // Zero, negative and non-numeric counts fall back to the default.
  return value > 0 ? static_cast<int>(value) : defaultCount;
}

std::chrono::microseconds KillSchedule::NextDelay(std::chrono::microseconds longest) {
  if (longest.count() <= 0) return std::chrono::microseconds(0);
  // The added 1 makes `longest` itself possible: 10 gives 0 to 10.
  return std::chrono::microseconds(Below(static_cast<uint64_t>(longest.count()) + 1));
}

uint64_t KillSchedule::Below(uint64_t bound) {
  // Without this, bound - 1 would wrap to the largest number.
  if (bound == 0) return 0;
  return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random_);
}

} // namespace corvane::testing
