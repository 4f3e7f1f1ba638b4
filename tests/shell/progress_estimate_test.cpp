#include "shell/progress_estimate.h"

#include <gtest/gtest.h>

namespace corvane::shell {
namespace {

// A backup is measured by its bytes, a restore by its entries; nothing is estimated
// before a second has passed or before anything is done.
TEST(ProgressEstimateTest, RatesComeFromWhatIsDoneInTheJobsOwnMeasure) {
  struct Case {
    const char* what;
    archive::ProgressFigures figures;
    double elapsed;
    std::optional<double> bytesPerSecond;
    std::optional<std::uint64_t> secondsLeft;
  };
  const Case cases[] = {
      {"too early", {"f", 500, 1000, 1, 2}, 0.5, std::nullopt, std::nullopt},
      {"nothing done", {"f", 0, 1000, 0, 2}, 3.0, std::nullopt, std::nullopt},
      {"backup", {"f", 500, 2000, 1, 4}, 2.0, 250.0, 6},
      {"backup done", {"f", 2000, 2000, 4, 4}, 4.0, 500.0, 0},
      {"restore", {"f", 0, 0, 3, 9}, 3.0, std::nullopt, 6},
      {"restore of an empty listing", {"f", 0, 0, 0, 0}, 3.0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const ProgressEstimate estimate = EstimateProgress(c.figures, c.elapsed);
    EXPECT_EQ(estimate.bytesPerSecond, c.bytesPerSecond) << c.what;
    EXPECT_EQ(estimate.secondsLeft, c.secondsLeft) << c.what;
  }
}

} // namespace
} // namespace corvane::shell
