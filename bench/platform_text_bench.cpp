/*
 * Times CompareNoCase on two ASCII paths that differ only in case, so the comparison has to run to
 * their end.
 */
#include <benchmark/benchmark.h>

#include "platform/text.h"

namespace {

void BM_CompareNoCaseAscii(benchmark::State& state) {
  const std::string a = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
  const std::string b = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER";
  for (auto _ : state)
    benchmark::DoNotOptimize(corvane::platform::CompareNoCase(a, b));
}
BENCHMARK(BM_CompareNoCaseAscii);

} // namespace
