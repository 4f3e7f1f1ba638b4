// The running-client guard takes a process snapshot and a window list on every pass of
// its dialog, and the scheduler agent may start the main program every second; these
// measure what one of each costs on the machine that runs them.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/process_handle.h"
#include "platform/processes.h"
#include "platform/program_start.h"
#include "platform/top_level_windows.h"

namespace corvane::platform {
namespace {

void BM_ProcessSnapshot(benchmark::State& state) {
  size_t processes = 0;
  for (auto _ : state) {
    auto snapshot = TakeProcessSnapshot();
    processes = snapshot.ok() ? snapshot->size() : 0;
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_ProcessSnapshot);

void BM_StandInWindowList(benchmark::State& state) {
  for (auto _ : state) {
    auto windows = ListTopLevelWindows("");
    benchmark::DoNotOptimize(windows);
  }
}
BENCHMARK(BM_StandInWindowList);

// Start a program that ends at once and wait for its end, as a scheduled start would.
void BM_StartProgram(benchmark::State& state) {
  for (auto _ : state) {
    const StartOutcome outcome = StartProgram("/bin/true", std::vector<std::string>{});
    if (!outcome.ok()) {
      state.SkipWithError(outcome.message.c_str());
      break;
    }
    if (auto handle = ProcessHandle::OpenForTermination(outcome.id); handle.ok()) {
      (void)handle->WaitForExit();
    }
  }
}
BENCHMARK(BM_StartProgram)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane::platform
