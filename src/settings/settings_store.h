#pragma once

// Loads and saves the settings under HKEY_CURRENT_USER "\Software\Corvane".
//
// Loading reads each value in a fixed order with its default, and writes every missing
// default at once, all in one registry batch (one write of the hive however many
// defaults a first start creates). Saving writes one group of values in one batch.
//
// While Wine holds the hives (or the registry refuses writes for another reason) the
// program still starts: a load uses what it can read and the defaults, writes nothing,
// and says once, through its report, that the settings cannot be saved now. Saves are
// then refused with the reason, never dropped in silence, and nothing is half-written.
// The defaults that could not be written are written by the first save that succeeds.
//
// The stored backup password is kept protected for the user (platform/secret_protection.h)
// rather than scrambled, since the scrambled form can be read back by anyone who reads
// the hive. A value in the scrambled form of earlier settings is still read, and stored
// protected by the next save.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/result.h"
#include "platform/secret_protection.h"
#include "settings/date_time.h"
#include "settings/setting_values.h"
#include "settings/settings.h"

namespace corvane::settings {

class SettingsStore {
public:
  // The settings' key under HKEY_CURRENT_USER.
  static constexpr std::string_view kKeyPath = "Software\\Corvane";

  // The user's documents folder with a trailing backslash: the default of the folders.
  static std::string DocumentsFolder(platform::Registry& registry);

  // `documents` and `now` make the defaults (DefaultSettings). The registry must outlive
  // the store.
  SettingsStore(platform::Registry& registry, platform::SecretProtection protection,
                std::string documents, double now = NowDateTime());

  const Settings& defaults() const { return defaults_; }
  // "\Software\Corvane", for the schedule's own values and subkeys.
  platform::RegistryKey Key() const;

  // Both load steps of the start in one batch: the options, then the window and folders.
  LoadReport Load(Settings& settings);
  // "Language", "MultipleVolumes", "Volumes", "BackupMode", "OldBackupMode",
  // "BackupKeep", "BackupUsePsw", "BackupPsw", "ReuseEarlierBackup".
  LoadReport LoadOptions(Settings& settings);
  // "X", "Y", "BackupDir", "RestoreDir", "Wizard mode", "AutoBackup", "AutoBackupDir",
  // "BackupTime", "BackupDate", "BackupPeriod", "BackupInterval".
  LoadReport LoadWindowAndFolders(Settings& settings);
  // "Col1" to "Col4", with their defaults written when missing; they are never saved.
  LoadReport LoadColumnWidths(ColumnWidths& widths);
  // "LastClient": "Code" (0 when missing) and the ticks of "Identity" and "Items".
  LoadReport LoadLastClient(LastClient& lastClient);

  // Saves the options with `chosenMode` as the new backup mode: "OldBackupMode" becomes
  // the mode in force before (settings.BackupMode), then settings.BackupMode the chosen
  // one. On refusal nothing is written and `settings` is unchanged.
  platform::Status SaveOptions(Settings& settings, int32_t chosenMode);
  platform::Status SaveWindowAndFolders(const Settings& settings);
  // "Code", and "Identity" and "Items" replaced by the given ticks.
  platform::Status SaveLastClient(const LastClient& lastClient);
  // What the closing main window saves: the last client, then the window and folders,
  // in one batch.
  platform::Status SaveOnClose(const Settings& settings, const LastClient& lastClient);

private:
  // One load: opens a batch when it can, reads, commits.
  template <class Body> LoadReport RunLoad(Body body);
  // One save: a batch around the writes, refused with the reason when none can be had.
  template <class Body> platform::Status RunSave(Body body);

  // Inside a save's batch: writes the defaults that a refused load could not write, and
  // (when `upgradePassword`) stores a password still in the scrambled form protected.
  platform::Status CatchUp(bool upgradePassword);

  std::string DecodePassword(const std::string& stored, LoadReport& report) const;
  platform::Result<std::string> EncodePassword(std::string_view password) const;

  platform::Registry& registry_;
  platform::SecretProtection protection_;
  Settings defaults_;
  // The refusal to save is told once per stretch of refusals, not at every load.
  bool refusalReported_ = false;
};

} // namespace corvane::settings
