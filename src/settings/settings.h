#pragma once

// The settings the main program keeps in memory for its whole run, one member per value
// of "\Software\Corvane", named as the values are (the value "Wizard mode" is WizardMode).
// Dates and times are date-time values (settings/date_time.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/tick_list.h"

namespace corvane::settings {

struct Settings {
  // The options, loaded first and saved by the Options tab and dialog.
  std::string Language = "English";
  bool MultipleVolumes = false;
  int32_t Volumes = 4;    // 0 floppy, 1 ZIP 100, 2 ZIP 250, 3 CD 650, 4 CD 700
  int32_t BackupMode = 2; // 1 overwrite, 2 new file, 3 new file keeping BackupKeep
  int32_t OldBackupMode = 3;
  int32_t BackupKeep = 3;
  bool BackupUsePsw = false;
  // "ReuseEarlierBackup": a backup copies the entries of the folder's earlier archive of
  // the same client that still hold a file's bytes, instead of compressing them again.
  // Off makes every backup compress everything (a full backup).
  bool ReuseEarlierBackup = true;
  // The password of "BackupPsw", in plain text. Never shown or logged.
  std::string StoredPassword;
  // Each archive is read back and checked once it is written; a backup whose archive
  // fails the check is a failed backup. Off by default, since it reads every byte again.
  bool VerifyAfterBackup = false;

  // The window, the folders and the schedule, saved when the main window closes.
  int32_t X = 394;
  int32_t Y = 287;
  std::string BackupDir;
  std::string RestoreDir;
  bool WizardMode = false;
  bool AutoBackup = false;
  std::string AutoBackupDir;
  double BackupTime = 0;    // the time of day alone
  double BackupDate = 0;    // the day alone
  int32_t BackupPeriod = 3; // 0 hours, 1 days, 2 weeks, 3 months
  int32_t BackupInterval = 2;
};

// Every default: the folders are `documents` (the documents folder with a trailing
// backslash) and its "AutoBackup\" folder, the schedule starts on the day and at the time
// of `now`.
Settings DefaultSettings(std::string_view documents, double now);

// "Restore to default" of the options: new file, keep 3, no password protection and no
// stored password, one single file, CD 700. The language and the mode in force before
// the last save stay.
void RestoreDefaultOptions(Settings& settings);

// The widths of the wizard's archive list columns, read each time that page is shown.
struct ColumnWidths {
  int32_t Col1 = 173;
  int32_t Col2 = 75;
  int32_t Col3 = 75;
  int32_t Col4 = 75;

  bool operator==(const ColumnWidths&) const = default;
};

// The client last chosen on the Backup tab, with its identity and item ticks.
struct LastClient {
  int32_t Code = 0;
  TickList Identity;
  TickList Items;
};

} // namespace corvane::settings
