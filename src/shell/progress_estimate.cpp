/*
 * Derives a rate from the work done so far and assumes that the rest goes at the same pace;
 * without a usable rate both results stay empty.
 */
#include "shell/progress_estimate.h"

#include <cmath>

namespace corvane::shell {

ProgressEstimate EstimateProgress(const archive::ProgressFigures& figures, double elapsedSeconds) {
  ProgressEstimate estimate;
  if (!(elapsedSeconds >= kEstimateAfterSeconds)) return estimate;
  // What is done and what is left, in the one measure the job knows.
  const bool byBytes = figures.bytesTotal > 0;
  const double done = static_cast<double>(byBytes ? figures.bytesDone : figures.filesDone);
  const double total = static_cast<double>(byBytes ? figures.bytesTotal : figures.filesTotal);
  // A rate of zero would make the division below meaningless.
  if (done <= 0 || total <= 0) return estimate;
  const double rate = done / elapsedSeconds;
  if (byBytes) estimate.bytesPerSecond = rate;
  // Work done beyond the total counts as nothing left, not as a negative time.
  const double left = total > done ? (total - done) / rate : 0.0;
  estimate.secondsLeft = static_cast<std::uint64_t>(std::ceil(left));
  return estimate;
}

} // namespace corvane::shell
