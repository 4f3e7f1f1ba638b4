// Message lookups and caption loading on the shipped English file. The archive engine
// looks up its progress text once per archived file, so a lookup must stay far below the
// cost of archiving a small file.

#include <benchmark/benchmark.h>

#include "platform/program_files.h"
#include "shell/language_files.h"

namespace corvane::shell {
namespace {

LanguageFiles ShippedEnglish() {
  const auto program = platform::ProgramFiles::OfRunningProgram();
  LanguageFiles languages(program ? program->Folder() : std::filesystem::path("."));
  languages.ChangeLanguage("English");
  return languages;
}

void BM_MessageLookup(benchmark::State& state) {
  const LanguageFiles languages = ShippedEnglish();
  for (auto _ : state)
    benchmark::DoNotOptimize(languages.Text("Message36"));
}
BENCHMARK(BM_MessageLookup);

void BM_LoadCaptions(benchmark::State& state) {
  const LanguageFiles languages = ShippedEnglish();
  for (auto _ : state)
    benchmark::DoNotOptimize(languages.Captions());
}
BENCHMARK(BM_LoadCaptions);

} // namespace
} // namespace corvane::shell
