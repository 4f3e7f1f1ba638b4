// The main program, the agent and a restore working on one Windows environment at the
// same time, each in a process of its own: the program saving its settings, the agent
// moving "LastBackupDate" on, a restore importing a client's keys. No write of any of
// them is lost.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "archive/registry_io.h"
#include "platform/file_system.h"
#include "settings/schedule.h"
#include "settings/setting_values.h"
#include "settings/settings_store.h"
#include "support/hive_builder.h"
#include "support/scoped_environment.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::settings {
namespace {

constexpr int kRounds = 20;
constexpr double kFirstLastBackup = 45000.25;

// Processes that are killed and collected however the test ends.
class Writers {
public:
  Writers() = default;
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;
  ~Writers() {
    for (const pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Runs body in a child; its exit status is what body returns.
  void Start(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    if (pid > 0) pids_.push_back(pid);
  }

  // The exit statuses in the order of Start; -1 for a child that did not exit.
  std::vector<int> Wait() {
    std::vector<int> statuses;
    for (const pid_t pid : pids_) {
      int status = 0;
      statuses.push_back(
          ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    pids_.clear();
    return statuses;
  }

private:
  std::vector<pid_t> pids_;
};

class SharedPrefixTest : public ::testing::Test {
protected:
  SharedPrefixTest() { std::filesystem::create_directories(root_); }

  SettingsStore NewStore(platform::Registry& registry) {
    return SettingsStore(registry, platform::SecretProtection(keyFile_),
                         "C:\\users\\bob\\Documents\\");
  }

  testing::TempFolder temp_;
  testing::ScopedEnvironment config_{"XDG_CONFIG_HOME", (temp_.path() / "config").string()};
  std::filesystem::path keyFile_ = platform::SecretProtection::DefaultKeyFile();
  std::filesystem::path root_ = temp_.path() / "prefix";
  platform::Prefix prefix_{root_};
  platform::RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path());
};

TEST_F(SharedPrefixTest, ProgramAgentAndRestoreLoseNoWrite) {
  Writers writers;
  // The main program: starts (loading and writing defaults) and saves its window place
  // and folders, as every run does when its window closes.
  writers.Start([&] {
    platform::Registry registry(prefix_, options_);
    for (int round = 1; round <= kRounds; ++round) {
      SettingsStore store = NewStore(registry);
      Settings settings;
      if (store.Load(settings).savingRefused) return 1;
      settings.X = round;
      settings.RestoreDir = "C:\\Restore\\" + std::to_string(round) + "\\";
      if (!store.SaveWindowAndFolders(settings)) return 1;
    }
    return 0;
  });
  // The agent: moves "LastBackupDate" on each time a backup falls due.
  writers.Start([&] {
    platform::Registry registry(prefix_, options_);
    const platform::RegistryKey key =
        registry.Key(platform::RootKey::kCurrentUser, SettingsStore::kKeyPath);
    for (int round = 1; round <= kRounds; ++round) {
      if (!WriteDateTime(key, kLastBackupDate, kFirstLastBackup + round)) return 1;
    }
    return 0;
  });
  // A restore: imports a client's exported keys, a new key each time.
  writers.Start([&] {
    platform::Registry registry(prefix_, options_);
    const platform::FileSystem files(prefix_);
    testing::ScriptedPrompts prompts;
    archive::TIORegistry importer(registry, files, prompts);
    importer.SetImportSource(archive::TExpImpSource::eiProperty);
    for (int round = 1; round <= kRounds; ++round) {
      char number[16];
      std::snprintf(number, sizeof number, "%08x", round);
      importer.RegistryData() = {"REGEDIT4",
                                 "",
                                 "[HKEY_CURRENT_USER\\Software\\Client\\Round" +
                                     std::to_string(round) + "]",
                                 std::string("\"Value\"=dword:") + number,
                                 "",
                                 "[HKEY_CURRENT_USER\\Software\\Client]",
                                 std::string("\"Last\"=dword:") + number};
      if (!importer.ImportFile("")) return 1;
    }
    return 0;
  });
  EXPECT_EQ(writers.Wait(), (std::vector<int>{0, 0, 0}));

  platform::Registry registry(prefix_, options_);
  Settings settings;
  const LoadReport loaded = NewStore(registry).Load(settings);
  EXPECT_TRUE(loaded.problems.empty() && !loaded.savingRefused);
  EXPECT_EQ(settings.X, kRounds);
  EXPECT_EQ(settings.RestoreDir, "C:\\Restore\\" + std::to_string(kRounds) + "\\");
  const platform::RegistryKey key =
      registry.Key(platform::RootKey::kCurrentUser, SettingsStore::kKeyPath);
  EXPECT_EQ(ReadDateTime(key, kLastBackupDate).value_or(std::nullopt), kFirstLastBackup + kRounds);
  const platform::RegistryKey client =
      registry.Key(platform::RootKey::kCurrentUser, "Software\\Client");
  EXPECT_EQ(client.ReadDword("Last").value_or(std::nullopt), static_cast<uint32_t>(kRounds));
  // Every imported key is there: a writer that wrote an older copy of the hive would
  // have dropped those imported meanwhile.
  for (int round = 1; round <= kRounds; ++round) {
    EXPECT_EQ(
        client.Subkey("Round" + std::to_string(round)).ReadDword("Value").value_or(std::nullopt),
        static_cast<uint32_t>(round))
        << round;
  }
}

} // namespace
} // namespace corvane::settings
