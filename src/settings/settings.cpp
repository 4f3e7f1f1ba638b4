#include "settings/settings.h"

#include "settings/date_time.h"

namespace corvane::settings {

Settings DefaultSettings(std::string_view documents, double now) {
  Settings settings;
  settings.BackupDir = std::string(documents);
  settings.RestoreDir = std::string(documents);
  // The folder must already end in a backslash: "D:\Docs\" gives "D:\Docs\AutoBackup\".
  settings.AutoBackupDir = std::string(documents) + "AutoBackup\\";
  settings.BackupTime = TimePart(now);
  settings.BackupDate = DatePart(now);
  return settings;
}

void RestoreDefaultOptions(Settings& settings) {
  const Settings defaults;
  settings.BackupMode = defaults.BackupMode;
  settings.BackupKeep = defaults.BackupKeep;
  settings.BackupUsePsw = defaults.BackupUsePsw;
  settings.ReuseEarlierBackup = defaults.ReuseEarlierBackup;
  settings.StoredPassword = defaults.StoredPassword;
  settings.MultipleVolumes = defaults.MultipleVolumes;
  settings.Volumes = defaults.Volumes;
  settings.VerifyAfterBackup = defaults.VerifyAfterBackup;
}

} // namespace corvane::settings
