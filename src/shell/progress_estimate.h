#pragma once

// The speed and the time left of a running job, from its figures and the time it has run.
// A backup knows its bytes and is measured by them; a restore knows only its entries and
// is measured by those. Nothing is estimated before the job has run long enough for a
// rate to mean something, since the first files (the manifests, the registry exports)
// are tiny and say nothing about the rest.

#include <cstdint>
#include <optional>

#include "archive/progress.h"

namespace corvane::shell {

struct ProgressEstimate {
  // Bytes per second of a backup; nothing for a restore or before a rate is known.
  std::optional<double> bytesPerSecond;
  // Whole seconds until the job is done; nothing before a rate is known.
  std::optional<std::uint64_t> secondsLeft;
};

// A rate is taken only after this long.
inline constexpr double kEstimateAfterSeconds = 1.0;

ProgressEstimate EstimateProgress(const archive::ProgressFigures& figures, double elapsedSeconds);

} // namespace corvane::shell
