// The registry on a hive the size of a real system.reg (about 5 MB): parsing it, writing
// it, loading it through the registry, reading a value from a deep key, and a batch
// import of a thousand values.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "support/hive_builder.h"
#include "support/temp_folder.h"

namespace corvane::platform {
namespace {

constexpr const char* kDeepKey = "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000004000}"
                                 "\\InprocServer32\\Deep\\Deeper";

std::string Guid(int i) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "{%08X-0000-0000-0000-%012X}", i * 7919, i);
  return buffer;
}

// A machine hive shaped like Wine's: many class registrations with a few strings each,
// driver and font keys with binary data long enough to wrap, and some of every type.
HiveFile MakeSystemHive() {
  HiveFile hive = HiveFile::NewFor(Hive::kMachine);
  HiveKey& classes = hive.root().AddSubkey("Software").AddSubkey("Classes");
  HiveKey& clsid = classes.AddSubkey("CLSID");
  for (int i = 0; i < 13000; ++i) {
    HiveKey& entry =
        clsid.AddSubkey(i == 0x4000 ? "{00000000-0000-0000-0000-000000004000}" : Guid(i));
    entry.Touch(testing::kFixtureTime);
    entry.SetValue("", RegistryValue::String("Component " + std::to_string(i)));
    HiveKey& server = entry.AddSubkey("InprocServer32");
    server.Touch(testing::kFixtureTime);
    server.SetValue("", RegistryValue::String("C:\\windows\\system32\\component" +
                                              std::to_string(i % 500) + ".dll"));
    server.SetValue("ThreadingModel", RegistryValue::String(i % 3 ? "Both" : "Apartment"));
    if (i % 8 == 0) {
      std::string blob(64 + i % 200, '\0');
      for (size_t b = 0; b < blob.size(); ++b)
        blob[b] = static_cast<char>((b * 31 + i) & 0xFF);
      entry.SetValue("Data", RegistryValue::Binary(blob));
      entry.SetValue("Flags", RegistryValue::Dword(static_cast<uint32_t>(i)));
      entry.SetValue("Path",
                     RegistryValue::ExpandString("%SystemRoot%\\system32\\caf\xc3\xa9.dll"));
      entry.SetValue("List", RegistryValue::MultiString({"one", "two", "three"}));
      entry.SetValue("Size", RegistryValue::Qword(static_cast<uint64_t>(i) << 33));
    }
  }
  HiveKey& deep = hive.root()
                      .AddSubkey("Software")
                      .AddSubkey("Classes")
                      .AddSubkey("CLSID")
                      .AddSubkey("{00000000-0000-0000-0000-000000004000}")
                      .AddSubkey("InprocServer32")
                      .AddSubkey("Deep")
                      .AddSubkey("Deeper");
  deep.Touch(testing::kFixtureTime);
  deep.SetValue("Target", RegistryValue::Dword(42));
  return hive;
}

const std::string& SystemHiveText() {
  static const std::string text = SerializeHive(MakeSystemHive());
  return text;
}

void BM_ParseSystemHive(benchmark::State& state) {
  const std::string& text = SystemHiveText();
  for (auto _ : state) {
    Result<HiveFile> hive = ParseHive(text, "system.reg");
    if (!hive) state.SkipWithError(hive.message().c_str());
    benchmark::DoNotOptimize(hive);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseSystemHive)->Unit(benchmark::kMillisecond);

void BM_SerializeSystemHive(benchmark::State& state) {
  const HiveFile hive = ParseHive(SystemHiveText(), "system.reg").value();
  for (auto _ : state)
    benchmark::DoNotOptimize(SerializeHive(hive));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SystemHiveText().size()));
}
BENCHMARK(BM_SerializeSystemHive)->Unit(benchmark::kMillisecond);

struct BenchPrefix {
  BenchPrefix() { (void)WriteFileAtomic(prefix.HivePath(Hive::kMachine), SystemHiveText()); }
  testing::TempFolder folder;
  Prefix prefix{folder.path()};
  RegistryOptions options = testing::IsolatedRegistryOptions(folder.path());
};

// A fresh registry each time: reading the file from disk and parsing it.
void BM_FirstReadLoadsSystemHive(benchmark::State& state) {
  BenchPrefix bench;
  for (auto _ : state) {
    Registry registry(bench.prefix, bench.options);
    auto value = registry.Key(RootKey::kLocalMachine, kDeepKey).ReadDword("Target");
    if (!value || *value != 42u) state.SkipWithError("deep value not found");
  }
}
BENCHMARK(BM_FirstReadLoadsSystemHive)->Unit(benchmark::kMillisecond);

// A loaded registry: one check that the file is unchanged, then the lookup.
void BM_ReadDeepValue(benchmark::State& state) {
  BenchPrefix bench;
  Registry registry(bench.prefix, bench.options);
  const RegistryKey key = registry.Key(RootKey::kLocalMachine, kDeepKey);
  for (auto _ : state) {
    auto value = key.ReadDword("Target");
    if (!value || *value != 42u) state.SkipWithError("deep value not found");
  }
}
BENCHMARK(BM_ReadDeepValue)->Unit(benchmark::kMicrosecond);

// An import into the big hive: lock, reload check, a thousand changes, one write.
void BM_ImportThousandValuesInOneBatch(benchmark::State& state) {
  BenchPrefix bench;
  Registry registry(bench.prefix, bench.options);
  const RegistryKey key = registry.Key(RootKey::kLocalMachine, "Software\\Imported");
  uint32_t round = 0;
  for (auto _ : state) {
    auto batch = registry.BeginBatch();
    if (!batch) state.SkipWithError(batch.message().c_str());
    ++round;
    for (int i = 0; i < 1000; ++i) {
      (void)key.Subkey("K" + std::to_string(i / 50)).SetDword("V" + std::to_string(i), round);
    }
    if (!batch->Commit()) state.SkipWithError("commit failed");
  }
}
BENCHMARK(BM_ImportThousandValuesInOneBatch)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane::platform
