/*
 * Times an INI file on three paths: loading it, looking up strings in an instance already built,
 * and changing one value and flushing it. Each benchmark makes its own LargeIni before its loop,
 * so generating and writing the text is not timed. The load and the flush benchmarks build a new
 * IniFile in every round, while the read benchmark keeps one for the whole run.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "support/temp_folder.h"

namespace {

using corvane::platform::IniFile;

// About 1 MB: 3000 sections of ten keys each, as a large client settings file.
constexpr int kSections = 3000;
constexpr int kKeys = 10;

std::string LargeIniText() {
  std::string text;
  for (int s = 0; s < kSections; ++s) {
    text += "[Account" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < kKeys; ++k) {
      text += "Setting" + std::to_string(k) + "=C:\\Mail\\Account" + std::to_string(s) +
              "\\Folder" + std::to_string(k) + "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

class LargeIni {
public:
  LargeIni() : path_(folder_.path() / "large.ini") {
    const std::string text = LargeIniText();
    bytes_ = text.size();
    if (!corvane::platform::WriteFileAtomic(path_, text)) std::abort();
  }
  const std::filesystem::path& path() const { return path_; }
  std::size_t bytes() const { return bytes_; }

private:
  // Declared before path_, which is initialised from it; members are initialised in this order.
  corvane::testing::TempFolder folder_;
  std::filesystem::path path_;
  std::size_t bytes_ = 0;
};

void BM_IniLoadLargeFile(benchmark::State& state) {
  LargeIni file;
  for (auto _ : state) {
    IniFile ini(file.path());
    benchmark::DoNotOptimize(ini.SectionExists("Account0"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes()));
}
BENCHMARK(BM_IniLoadLargeFile)->Unit(benchmark::kMillisecond);

void BM_IniReadStringLargeFile(benchmark::State& state) {
  LargeIni file;
  IniFile ini(file.path());
  int s = 0;
  for (auto _ : state) {
    // Section and key are spelled in another case than in the file, which has "Account" and
    // "Setting7".
    const std::string section = "ACCOUNT" + std::to_string(s);
    benchmark::DoNotOptimize(ini.ReadString(section, "setting7", ""));
    // 7919 shares no factor with 3000, so the steps 0, 1919, 838 and so on reach every section
    // once before any repeats, and neighbouring lookups lie far apart.
    s = (s + 7919) % kSections;
  }
}
BENCHMARK(BM_IniReadStringLargeFile);

void BM_IniWriteAndFlushLargeFile(benchmark::State& state) {
  LargeIni file;
  int n = 0;
  for (auto _ : state) {
    IniFile ini(file.path());
    // The counter gives each round a value the file does not hold yet, so there is a real change
    // to flush.
    if (!ini.WriteString("Account1500", "Setting3", std::to_string(++n))) std::abort();
    if (!ini.Flush()) std::abort();
  }
}
BENCHMARK(BM_IniWriteAndFlushLargeFile)->Unit(benchmark::kMillisecond);

} // namespace
