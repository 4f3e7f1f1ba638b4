#include "settings/settings_store.h"

#include "platform/shell_folders.h"
#include "settings/password_scrambler.h"
#include "settings/schedule.h"

namespace corvane::settings {
namespace {

using platform::RegistryKey;
using platform::Status;

// Keeps the first failure of a run of writes. The writes after it still go into the
// batch, which is then discarded as a whole.
class FirstFailure {
public:
  // The right-hand side has already done its write when this runs, so a failure stops none of the
  // later writes; it only decides the status that RunSave sees.
  void operator+=(Status status) {
    if (status_.ok() && !status.ok()) status_ = std::move(status);
  }
  Status status() const { return status_; }

private:
  Status status_;
};

Status CannotSave(const std::string& reason) {
  return platform::MakeError("The settings cannot be saved: " + reason);
}

void ReadOptions(ValueReader& reader, const Settings& defaults, Settings& settings,
                 std::string& storedPassword) {
  settings.Language = reader.Text("Language", defaults.Language);
  settings.MultipleVolumes = reader.Flag("MultipleVolumes", defaults.MultipleVolumes);
  settings.Volumes = reader.Number("Volumes", defaults.Volumes);
  settings.BackupMode = reader.Number("BackupMode", defaults.BackupMode);
  settings.OldBackupMode = reader.Number("OldBackupMode", defaults.OldBackupMode);
  settings.BackupKeep = reader.Number("BackupKeep", defaults.BackupKeep);
  settings.BackupUsePsw = reader.Flag("BackupUsePsw", defaults.BackupUsePsw);
  settings.VerifyAfterBackup = reader.Flag("VerifyAfterBackup", defaults.VerifyAfterBackup);
  settings.ReuseEarlierBackup = reader.Flag("ReuseEarlierBackup", defaults.ReuseEarlierBackup);
  // No password is stored as the empty text, which needs no protection.
  storedPassword = reader.Text("BackupPsw", "");
}

void ReadWindowAndFolders(ValueReader& reader, const Settings& defaults, Settings& settings) {
  settings.X = reader.Number("X", defaults.X);
  settings.Y = reader.Number("Y", defaults.Y);
  settings.BackupDir = reader.Folder("BackupDir", defaults.BackupDir);
  settings.RestoreDir = reader.Folder("RestoreDir", defaults.RestoreDir);
  settings.WizardMode = reader.Flag("Wizard mode", defaults.WizardMode);
  settings.AutoBackup = reader.Flag("AutoBackup", defaults.AutoBackup);
  settings.AutoBackupDir = reader.Folder("AutoBackupDir", defaults.AutoBackupDir);
  settings.BackupTime = reader.DateTime("BackupTime", defaults.BackupTime);
  settings.BackupDate = reader.DateTime("BackupDate", defaults.BackupDate);
  settings.BackupPeriod = reader.Number("BackupPeriod", defaults.BackupPeriod);
  // Only the value in memory is clamped here: a stored 500 is used as 99 and stays 500 in the
  // registry until the next save of this group.
  settings.BackupInterval =
      ClampedInterval(reader.Number("BackupInterval", defaults.BackupInterval));
}

Status WriteOptions(const RegistryKey& key, const Settings& settings,
                    const std::string& storedPassword) {
  FirstFailure result;
  result += WriteText(key, "Language", settings.Language);
  result += WriteFlag(key, "MultipleVolumes", settings.MultipleVolumes);
  result += WriteNumber(key, "Volumes", settings.Volumes);
  result += WriteNumber(key, "OldBackupMode", settings.OldBackupMode);
  result += WriteNumber(key, "BackupMode", settings.BackupMode);
  result += WriteNumber(key, "BackupKeep", settings.BackupKeep);
  result += WriteFlag(key, "BackupUsePsw", settings.BackupUsePsw);
  result += WriteFlag(key, "VerifyAfterBackup", settings.VerifyAfterBackup);
  result += WriteFlag(key, "ReuseEarlierBackup", settings.ReuseEarlierBackup);
  result += WriteText(key, "BackupPsw", storedPassword);
  return result.status();
}

Status WriteWindowAndFolders(const RegistryKey& key, const Settings& settings) {
  FirstFailure result;
  result += WriteNumber(key, "X", settings.X);
  result += WriteNumber(key, "Y", settings.Y);
  result += WriteFlag(key, "Wizard mode", settings.WizardMode);
  result += WriteFlag(key, "AutoBackup", settings.AutoBackup);
  result += WriteText(key, "BackupDir", settings.BackupDir);
  result += WriteText(key, "RestoreDir", settings.RestoreDir);
  result += WriteText(key, "AutoBackupDir", settings.AutoBackupDir);
  result += WriteDateTime(key, "BackupTime", settings.BackupTime);
  result += WriteDateTime(key, "BackupDate", settings.BackupDate);
  result += WriteNumber(key, "BackupPeriod", settings.BackupPeriod);
  result += WriteNumber(key, "BackupInterval", ClampedInterval(settings.BackupInterval));
  return result.status();
}

Status WriteLastClient(const RegistryKey& key, const LastClient& lastClient) {
  FirstFailure result;
  result += WriteNumber(key, "Code", lastClient.Code);
  result += WriteTicks(key.Subkey("Identity"), lastClient.Identity);
  result += WriteTicks(key.Subkey("Items"), lastClient.Items);
  return result.status();
}

} // namespace

std::string SettingsStore::DocumentsFolder(platform::Registry& registry) {
  std::string documents = platform::ShellFolders(registry).DocumentsFolder();
  // The empty test comes first because back() needs at least one character. DefaultSettings relies
  // on the backslash when it appends its own folder name.
  if (documents.empty() || documents.back() != '\\') documents += '\\';
  return documents;
}

// The defaults are worked out once, so every later load falls back to the same start day and time,
// however long the program runs.
SettingsStore::SettingsStore(platform::Registry& registry, platform::SecretProtection protection,
                             std::string documents, double now)
    : registry_(registry), protection_(std::move(protection)),
      defaults_(DefaultSettings(documents, now)) {}

platform::RegistryKey SettingsStore::Key() const {
  return registry_.Key(platform::RootKey::kCurrentUser, kKeyPath);
}

// The reader may write defaults only if the batch was opened; without one the body still runs and
// the settings are usable. Values that could not be read do not hold back the commit, so the
// defaults of the missing ones are still stored.
template <class Body> LoadReport SettingsStore::RunLoad(Body body) {
  LoadReport report;
  auto batch = registry_.BeginBatch();
  ValueReader reader(Key(), batch.ok(), report);
  body(reader, report);
  const Status committed = batch.ok() ? batch->Commit() : Status(batch.error());
  // The refusal is reported by the first load that meets it and then kept quiet until a commit
  // succeeds, so a page that loads its values each time it is shown does not repeat the message.
  if (committed.ok()) {
    refusalReported_ = false;
  } else if (!refusalReported_) {
    refusalReported_ = true;
    report.savingRefused = SettingsProblem{
        std::string(kMessageSettingsNotSaved),
        "The settings cannot be saved now. The program uses the settings it could read and "
        "the defaults, and saves nothing until this is resolved: " +
            committed.message()};
  }
  return report;
}

// The body's writes belong to the batch opened here, so it must run between BeginBatch and Commit.
// A failed save also sets the flag: its caller gets the error from the returned status, and the
// next load need not report it again.
template <class Body> Status SettingsStore::RunSave(Body body) {
  auto batch = registry_.BeginBatch();
  if (!batch) {
    refusalReported_ = true;
    return CannotSave(batch.message());
  }
  // Returns before the commit, so none of the body's writes is kept. The flag stays as it was,
  // since this says nothing about whether a batch can be opened or committed.
  if (Status written = body(); !written) return CannotSave(written.message());
  if (Status committed = batch->Commit(); !committed) {
    refusalReported_ = true;
    return CannotSave(committed.message());
  }
  refusalReported_ = false;
  return Status::Ok();
}

LoadReport SettingsStore::Load(Settings& settings) {
  return RunLoad([&](ValueReader& reader, LoadReport& report) {
    std::string storedPassword;
    ReadOptions(reader, defaults_, settings, storedPassword);
    // A password that cannot be decoded adds a problem to the same report and leaves the member
    // empty; loading goes on with the next group.
    settings.StoredPassword = DecodePassword(storedPassword, report);
    ReadWindowAndFolders(reader, defaults_, settings);
  });
}

LoadReport SettingsStore::LoadOptions(Settings& settings) {
  return RunLoad([&](ValueReader& reader, LoadReport& report) {
    std::string storedPassword;
    ReadOptions(reader, defaults_, settings, storedPassword);
    settings.StoredPassword = DecodePassword(storedPassword, report);
  });
}

LoadReport SettingsStore::LoadWindowAndFolders(Settings& settings) {
  return RunLoad(
      [&](ValueReader& reader, LoadReport&) { ReadWindowAndFolders(reader, defaults_, settings); });
}

LoadReport SettingsStore::LoadColumnWidths(ColumnWidths& widths) {
  return RunLoad([&](ValueReader& reader, LoadReport&) {
    const ColumnWidths defaults;
    widths.Col1 = reader.Number("Col1", defaults.Col1);
    widths.Col2 = reader.Number("Col2", defaults.Col2);
    widths.Col3 = reader.Number("Col3", defaults.Col3);
    widths.Col4 = reader.Number("Col4", defaults.Col4);
  });
}

LoadReport SettingsStore::LoadLastClient(LastClient& lastClient) {
  // Nothing of the last client is written back when missing, so this load needs no batch.
  LoadReport report;
  const RegistryKey key = Key().Subkey("LastClient");
  // With false the reader never writes, so a missing code is 0 for this run and stays missing in
  // the registry.
  ValueReader reader(key, false, report);
  lastClient.Code = reader.Number("Code", 0);
  lastClient.Identity = ReadTicks(key.Subkey("Identity"), report);
  lastClient.Items = ReadTicks(key.Subkey("Items"), report);
  return report;
}

// The mode in force becomes the old mode: with BackupMode 2 and chosenMode 3, the registry gets
// OldBackupMode 2 and BackupMode 3. The work is done on a copy, so a failed save leaves the
// caller's settings as they were.
Status SettingsStore::SaveOptions(Settings& settings, int32_t chosenMode) {
  // Protected before the batch: a password that cannot be protected is not stored at all,
  // and certainly not in a form that others could read.
  auto storedPassword = EncodePassword(settings.StoredPassword);
  if (!storedPassword) return CannotSave(storedPassword.message());
  Settings saved = settings;
  saved.OldBackupMode = settings.BackupMode;
  saved.BackupMode = chosenMode;
  Status status = RunSave([&] {
    FirstFailure result;
    // Runs before WriteOptions so that the chosen values are written after any default. The
    // upgrade is left out because WriteOptions replaces the stored password anyway.
    result += CatchUp(false);
    result += WriteOptions(Key(), saved, *storedPassword);
    return result.status();
  });
  if (status) {
    settings.OldBackupMode = saved.OldBackupMode;
    settings.BackupMode = saved.BackupMode;
  }
  return status;
}

Status SettingsStore::SaveWindowAndFolders(const Settings& settings) {
  return RunSave([&] {
    FirstFailure result;
    // This group does not contain the password, so the upgrade from the scrambled form is asked
    // for here; it would otherwise wait for the next save of the options.
    result += CatchUp(true);
    result += WriteWindowAndFolders(Key(), settings);
    return result.status();
  });
}

Status SettingsStore::SaveLastClient(const LastClient& lastClient) {
  return RunSave([&] {
    FirstFailure result;
    result += CatchUp(true);
    result += WriteLastClient(Key().Subkey("LastClient"), lastClient);
    return result.status();
  });
}

// One batch for both groups, so that closing the program stores the last client and the window
// settings together or neither. Calling the two separate saves would commit twice.
Status SettingsStore::SaveOnClose(const Settings& settings, const LastClient& lastClient) {
  return RunSave([&] {
    FirstFailure result;
    result += CatchUp(true);
    result += WriteLastClient(Key().Subkey("LastClient"), lastClient);
    result += WriteWindowAndFolders(Key(), settings);
    return result.status();
  });
}

// Must run inside RunSave's batch, because the reader below writes defaults. Password text that
// cannot be upgraded counts as success, so it never blocks the save of other settings; only a
// failed write of the upgraded text is returned.
Status SettingsStore::CatchUp(bool upgradePassword) {
  // Reading both groups with defaults written is exactly what a load that could write
  // would have done; its reports were made at that load already.
  LoadReport ignored;
  ValueReader reader(Key(), true, ignored);
  // The values read into this object are dropped; the reads are made for the defaults they write,
  // and only the stored password is used further.
  Settings current;
  std::string storedPassword;
  ReadOptions(reader, defaults_, current, storedPassword);
  ReadWindowAndFolders(reader, defaults_, current);

  // An empty text means no password, and a protected one is already in the current form. An
  // unreadable value also arrives here as the empty default and is left alone.
  if (!upgradePassword || storedPassword.empty() ||
      platform::SecretProtection::IsProtected(storedPassword)) {
    return Status::Ok();
  }
  // The scrambled form of earlier settings: the same password, stored protected. When it
  // cannot be done now, the old value stays as it is and a later save tries again.
  auto password = PasswordScrambler::Unscramble(storedPassword);
  if (!password) return Status::Ok();
  auto protectedText = EncodePassword(*password);
  if (!protectedText) return Status::Ok();
  return WriteText(Key(), "BackupPsw", *protectedText);
}

// The form is recognised from the text itself, so values from earlier settings load without a
// separate marker. A failure is reported and gives the empty password, the same result as having
// none stored.
std::string SettingsStore::DecodePassword(const std::string& stored, LoadReport& report) const {
  if (stored.empty()) return {};
  auto password = platform::SecretProtection::IsProtected(stored)
                      ? protection_.Unprotect(stored)
                      : PasswordScrambler::Unscramble(stored);
  if (password) return std::move(password).value();
  report.problems.push_back({std::string(kMessagePasswordUnreadable),
                             "The stored backup password cannot be used and counts as no "
                             "password; enter it again in the options. " +
                                 password.message()});
  return {};
}

// The empty password stays the empty text, which DecodePassword turns back without calling the
// protection, so having no password works even where protecting fails.
platform::Result<std::string> SettingsStore::EncodePassword(std::string_view password) const {
  if (password.empty()) return std::string();
  return protection_.Protect(password);
}

} // namespace corvane::settings
