// The agent's idle cost: one check of a schedule that is not due, on a user hive of
// realistic size (about 5 MB) that holds the settings key. The registry is kept between
// checks, as the agent keeps it, so a check costs a look at the hive file's status and a
// few reads, not a parse; the parse itself is measured beside it for comparison.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "agent/idle_monitor.h"
#include "platform/registry_hive.h"
#include "settings/date_time.h"
#include "support/hive_builder.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::agent {
namespace {

using platform::HiveFile;
using platform::HiveKey;
using platform::RegistryValue;

HiveFile MakeUserHive() {
  HiveFile hive = HiveFile::NewFor(platform::Hive::kUser);
  HiveKey& software = hive.root().AddSubkey("Software");
  for (int vendor = 0; vendor < 300; ++vendor) {
    HiveKey& key = software.AddSubkey("Vendor" + std::to_string(vendor));
    key.Touch(testing::kFixtureTime);
    for (int sub = 0; sub < 30; ++sub) {
      HiveKey& child = key.AddSubkey("Settings" + std::to_string(sub));
      child.Touch(testing::kFixtureTime);
      for (int value = 0; value < 8; ++value) {
        child.SetValue("Value" + std::to_string(value),
                       RegistryValue::String("C:\\users\\bob\\AppData\\Roaming\\Vendor\\file" +
                                             std::to_string(value) + ".dat"));
      }
    }
  }
  HiveKey& corvane = software.AddSubkey("Corvane");
  corvane.Touch(testing::kFixtureTime);
  const double now = settings::NowDateTime();
  corvane.SetValue("LastBackupDate", RegistryValue::Binary(settings::DateTimeToBytes(now - 1)));
  corvane.SetValue("BackupTime", RegistryValue::Binary(settings::DateTimeToBytes(0.4)));
  corvane.SetValue("BackupPeriod", RegistryValue::Dword(3));
  corvane.SetValue("BackupInterval", RegistryValue::Dword(2));
  for (int i = 0; i < 20; ++i)
    corvane.SetValue("Option" + std::to_string(i), RegistryValue::Dword(i));
  return hive;
}

struct Fixture {
  testing::TempFolder temp;
  platform::Prefix prefix{temp.path() / "prefix"};
  std::string text;
  Fixture() {
    std::filesystem::create_directories(prefix.Root());
    text = platform::SerializeHive(MakeUserHive());
    std::ofstream(prefix.HivePath(platform::Hive::kUser), std::ios::binary) << text;
  }
};

Fixture& SharedFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_IdleCheck(benchmark::State& state) {
  Fixture& fixture = SharedFixture();
  platform::Registry registry(fixture.prefix,
                              testing::IsolatedRegistryOptions(fixture.temp.path()));
  testing::ScriptedPrompts prompts;
  int starts = 0;
  IdleMonitor monitor(
      registry, platform::ProgramFiles(fixture.temp.path()), prompts, ErrorRepeat::kOncePerFailure,
      [] { return settings::NowDateTime(); },
      [&](const std::filesystem::path&, std::string_view) {
        ++starts;
        return platform::StartOutcome{platform::kStartSucceeded, 1, ""};
      });
  if (monitor.Check() != IdleMonitor::Outcome::kNotDue) state.SkipWithError("not idle");
  for (auto _ : state) {
    benchmark::DoNotOptimize(monitor.Check());
  }
  if (starts != 0) state.SkipWithError("started");
  state.counters["hiveMB"] = static_cast<double>(fixture.text.size()) / 1e6;
}
BENCHMARK(BM_IdleCheck);

void BM_ParseUserHive(benchmark::State& state) {
  const std::string& text = SharedFixture().text;
  for (auto _ : state) {
    auto hive = platform::ParseHive(text, "user.reg");
    benchmark::DoNotOptimize(hive);
  }
}
BENCHMARK(BM_ParseUserHive)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane::agent
