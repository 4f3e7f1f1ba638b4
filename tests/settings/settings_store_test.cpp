/*
 * Runs a SettingsStore against a hive file in a temporary prefix and checks both sides of its
 * loads and saves: the Settings in memory and the values in the registry. Tests plant values with
 * WriteSettings, make a store with NewStore, load or save, and then read single values through
 * StoredValue or the whole file through HiveText. Load is not a pure read, since it writes missing
 * values with their defaults, so several tests compare the hive before and after a step. Stores
 * made by NewStore share one key file, which lets a later store open a password an earlier one
 * protected.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "settings/password_scrambler.h"
#include "support/fake_wine_server.h"
#include "support/hive_builder.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace corvane::settings {
namespace {

using platform::Hive;
using platform::RegistryValue;

// Ends in a backslash because the AutoBackup folder name is appended to it directly.
constexpr const char* kDocuments = "C:\\users\\bob\\Documents\\";
// The odd 15 seconds show whether the time is kept to the second when this moment is split into
// BackupDate and BackupTime.
const double kFirstStart = EncodeDateTime({2024, 3, 10, 9, 30, 15});

// Unwraps a result without stopping the test: a failure is recorded with its message and the
// caller goes on with a default-made T, so T needs a default constructor.
template <class T> T Must(platform::Result<T> result) {
  EXPECT_TRUE(result.ok()) << result.message();
  return result.ok() ? std::move(result).value() : T{};
}

std::vector<std::string> TextsOf(const std::vector<SettingsProblem>& problems) {
  std::vector<std::string> texts;
  for (const SettingsProblem& problem : problems)
    texts.push_back(problem.text);
  return texts;
}

// Members are built in the order declared, and config_ has to stand before keyFile_: it points
// XDG_CONFIG_HOME into the temporary folder before DefaultKeyFile is asked for a path. The prefix
// folder itself is made in the constructor body, after all members exist.
class SettingsStoreTest : public ::testing::Test {
protected:
  SettingsStoreTest() { std::filesystem::create_directories(root_); }

  // Writes the hive directly and not through a store, so that a test can plant values of the wrong
  // type or outside their range.
  void WriteSettings(const std::vector<std::pair<std::string, RegistryValue>>& values) {
    testing::WriteHive(prefix_, Hive::kUser, {{"Software\\Corvane", values}});
  }
  // A hive that cannot be read, or is not there yet, gives the empty text.
  std::string HiveText() {
    return platform::ReadFileBytes(prefix_.HivePath(Hive::kUser)).value_or("");
  }
  platform::RegistryKey Stored() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  }
  std::optional<RegistryValue> StoredValue(std::string_view name) {
    return Must(Stored().ReadValue(name));
  }

  // A store as a new run of the program makes it.
  SettingsStore NewStore(double now = kFirstStart) {
    // Each store gets its own SecretProtection on the same key file, but they share one registry
    // object. The moment given as now supplies the default schedule day and time.
    return SettingsStore(registry_, platform::SecretProtection(keyFile_), kDocuments, now);
  }

  testing::TempFolder temp_;
  testing::ScopedEnvironment config_{"XDG_CONFIG_HOME", (temp_.path() / "config").string()};
  std::filesystem::path keyFile_ = platform::SecretProtection::DefaultKeyFile();
  std::filesystem::path root_ = temp_.path() / "prefix";
  platform::Prefix prefix_{root_};
  platform::RegistryOptions options_ = testing::IsolatedRegistryOptions(temp_.path());
  platform::Registry registry_{prefix_, options_};
};

TEST_F(SettingsStoreTest, FirstStartCreatesEveryValueWithItsDefault) {
  SettingsStore store = NewStore();
  Settings settings;
  const LoadReport report = store.Load(settings);
  EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(TextsOf(report.problems));
  EXPECT_FALSE(report.savingRefused);

  // The previous mode starts as 3 and not as the current mode 2. The moment of the first start is
  // split: BackupTime takes its time part and BackupDate its date part.
  const std::pair<const char*, RegistryValue> expected[] = {
      {"Language", RegistryValue::String("English")},
      {"MultipleVolumes", RegistryValue::Dword(0)},
      {"Volumes", RegistryValue::Dword(4)},
      {"BackupMode", RegistryValue::Dword(2)},
      {"OldBackupMode", RegistryValue::Dword(3)},
      {"BackupKeep", RegistryValue::Dword(3)},
      {"BackupUsePsw", RegistryValue::Dword(0)},
      {"BackupPsw", RegistryValue::String("")},
      {"VerifyAfterBackup", RegistryValue::Dword(0)},
      {"ReuseEarlierBackup", RegistryValue::Dword(1)},
      {"X", RegistryValue::Dword(394)},
      {"Y", RegistryValue::Dword(287)},
      {"BackupDir", RegistryValue::String(kDocuments)},
      {"RestoreDir", RegistryValue::String(kDocuments)},
      {"Wizard mode", RegistryValue::Dword(0)},
      {"AutoBackup", RegistryValue::Dword(0)},
      {"AutoBackupDir", RegistryValue::String(std::string(kDocuments) + "AutoBackup\\")},
      {"BackupTime", RegistryValue::Binary(DateTimeToBytes(TimePart(kFirstStart)))},
      {"BackupDate", RegistryValue::Binary(DateTimeToBytes(DatePart(kFirstStart)))},
      {"BackupPeriod", RegistryValue::Dword(3)},
      {"BackupInterval", RegistryValue::Dword(2)},
  };
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StoredValue(name), value);
  }
  // With each expected value found above, an equal count proves that the load wrote nothing else,
  // column widths included.
  EXPECT_EQ(Must(Stored().ValueNames()).size(), std::size(expected));

  // The settings in memory are the defaults; no password means no key is made.
  const Settings defaults = DefaultSettings(kDocuments, kFirstStart);
  EXPECT_EQ(settings.BackupDir, defaults.BackupDir);
  EXPECT_EQ(settings.BackupDate, defaults.BackupDate);
  EXPECT_EQ(settings.BackupTime, defaults.BackupTime);
  // A time alone has day number 0, which decodes as 30 December 1899, the zero day of this date
  // format.
  EXPECT_EQ(DecodeDateTime(settings.BackupTime), (CalendarDateTime{1899, 12, 30, 9, 30, 15}));
  EXPECT_EQ(DecodeDateTime(settings.BackupDate), (CalendarDateTime{2024, 3, 10}));
  EXPECT_EQ(settings.StoredPassword, "");
  EXPECT_FALSE(std::filesystem::exists(keyFile_));

  // A later start finds everything and writes nothing.
  const std::string written = HiveText();
  // The write time is compared as well as the text, since a rewrite with the same bytes would
  // leave the text equal.
  const auto stamp = std::filesystem::last_write_time(prefix_.HivePath(Hive::kUser));
  Settings again;
  // Dates count in days, so this start is three days later; a default taken from it would give 13
  // March.
  EXPECT_TRUE(NewStore(kFirstStart + 3).Load(again).problems.empty());
  EXPECT_EQ(HiveText(), written);
  EXPECT_EQ(std::filesystem::last_write_time(prefix_.HivePath(Hive::kUser)), stamp);
  EXPECT_EQ(again.BackupDate, defaults.BackupDate); // the first start's day stays
}

TEST_F(SettingsStoreTest, StoredValuesAreRead) {
  WriteSettings({{"Language", RegistryValue::String("Deutsch")},
                 {"MultipleVolumes", RegistryValue::Dword(5)}, // any non-zero number is on
                 {"Volumes", RegistryValue::Dword(1)},
                 {"X", RegistryValue::Dword(static_cast<uint32_t>(-40))},
                 {"BackupDir", RegistryValue::ExpandString("D:\\Backups\\")},
                 {"Wizard mode", RegistryValue::Dword(1)},
                 {"BackupTime", RegistryValue::Binary(DateTimeToBytes(0.25))},
                 {"BackupInterval", RegistryValue::Dword(12)}});
  Settings settings;
  EXPECT_TRUE(NewStore().Load(settings).problems.empty());
  EXPECT_EQ(settings.Language, "Deutsch");
  EXPECT_TRUE(settings.MultipleVolumes);
  EXPECT_EQ(settings.Volumes, 1);
  // Stored as the DWORD 4294967256 and read back as a signed number.
  EXPECT_EQ(settings.X, -40);
  EXPECT_EQ(settings.BackupDir, "D:\\Backups\\");
  EXPECT_TRUE(settings.WizardMode);
  EXPECT_EQ(settings.BackupTime, 0.25);
  EXPECT_EQ(settings.BackupInterval, 12);
  EXPECT_EQ(settings.BackupMode, 2); // missing: default
}

// An interval outside 1 to 99, written by hand or damaged, is read and stored as the
// nearest end, so the schedule editor shows and saves a value the schedule can keep.
TEST_F(SettingsStoreTest, IntervalOutsideItsRangeIsTakenAsTheNearestEnd) {
  const struct {
    uint32_t stored;
    int32_t read;
  } cases[] = {{370000, 99}, {100, 99}, {99, 99}, {1, 1}, {0, 1}, {0xFFFFFFFF, 1}};
  // 0xFFFFFFFF is taken as the signed -1 and so becomes 1, not 99. The same registry_ serves each
  // round, so it has to see the hive that WriteSettings has just written anew.
  for (const auto& c : cases) {
    WriteSettings({{"BackupInterval", RegistryValue::Dword(c.stored)}});
    SettingsStore store = NewStore();
    Settings settings;
    (void)store.Load(settings);
    EXPECT_EQ(settings.BackupInterval, c.read) << c.stored;
  }
  SettingsStore store = NewStore();
  Settings settings;
  (void)store.Load(settings);
  // The limit holds on saving too, when the value in memory was set past it after the load.
  settings.BackupInterval = 370000;
  ASSERT_TRUE(store.SaveWindowAndFolders(settings).ok());
  EXPECT_EQ(StoredValue("BackupInterval"), RegistryValue::Dword(99));
}

// For a folder, empty text counts as missing: the default goes into memory and also back into the
// hive. AutoBackupDir takes its own subfolder of the documents folder, the other two the folder
// itself.
TEST_F(SettingsStoreTest, EmptyFoldersTakeTheirDefaultsAndAreRewritten) {
  WriteSettings({{"BackupDir", RegistryValue::String("")},
                 {"RestoreDir", RegistryValue::String("")},
                 {"AutoBackupDir", RegistryValue::String("")},
                 {"Language", RegistryValue::String("")}});
  Settings settings;
  EXPECT_TRUE(NewStore().LoadWindowAndFolders(settings).problems.empty());
  EXPECT_EQ(settings.BackupDir, kDocuments);
  EXPECT_EQ(settings.RestoreDir, kDocuments);
  EXPECT_EQ(settings.AutoBackupDir, std::string(kDocuments) + "AutoBackup\\");
  EXPECT_EQ(StoredValue("BackupDir"), RegistryValue::String(kDocuments));
  EXPECT_EQ(StoredValue("RestoreDir"), RegistryValue::String(kDocuments));
  EXPECT_EQ(StoredValue("AutoBackupDir"),
            RegistryValue::String(std::string(kDocuments) + "AutoBackup\\"));
  // Only folders: an empty language is what it says.
  EXPECT_TRUE(NewStore().LoadOptions(settings).problems.empty());
  EXPECT_EQ(settings.Language, "");
}

TEST_F(SettingsStoreTest, WronglyTypedValuesAreReportedAndDefaultedWhileTheRestLoads) {
  // Text and number stand in each other's place in the first two uses. BackupDate gets the right
  // kind, binary, but only four bytes, and Wizard mode gets a binary where a number belongs.
  const RegistryValue stray[] = {RegistryValue::String("3"), RegistryValue::Dword(7),
                                 RegistryValue::Binary("\x01\x02\x03\x04"),
                                 RegistryValue::Binary("\x01")};
  WriteSettings({{"BackupMode", stray[0]},
                 {"Language", stray[1]},
                 {"BackupDate", stray[2]},
                 {"Wizard mode", stray[3]},
                 {"Volumes", RegistryValue::Dword(1)}});
  Settings settings;
  const LoadReport report = NewStore().Load(settings);

  const std::vector<std::string> texts = TextsOf(report.problems);
  ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
  // The problems come in the order the store reports them, not the order written above. The quotes
  // belong to the search text, so that a message about "OldBackupMode" does not pass for one about
  // "BackupMode".
  const char* names[] = {"\"Language\"", "\"BackupMode\"", "\"Wizard mode\"", "\"BackupDate\""};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_NE(texts[i].find(names[i]), std::string::npos) << texts[i];
    EXPECT_NE(texts[i].find("default"), std::string::npos) << texts[i];
    EXPECT_EQ(report.problems[i].messageKey, kMessageSettingUnreadable);
  }
  EXPECT_EQ(settings.BackupMode, 2);
  EXPECT_EQ(settings.Language, "English");
  EXPECT_FALSE(settings.WizardMode);
  EXPECT_EQ(settings.BackupDate, DatePart(kFirstStart));
  EXPECT_EQ(settings.Volumes, 1);
  EXPECT_EQ(settings.BackupInterval, 2);
  // The stray values are kept as they are; the missing ones were still written.
  EXPECT_EQ(StoredValue("BackupMode"), stray[0]);
  EXPECT_EQ(StoredValue("BackupDate"), stray[2]);
  EXPECT_EQ(StoredValue("BackupInterval"), RegistryValue::Dword(2));
}

TEST_F(SettingsStoreTest, WhileWineHoldsTheHivesTheProgramStartsAndLosesNothing) {
  WriteSettings({{"Volumes", RegistryValue::Dword(1)}});
  const std::string before = HiveText();
  testing::FakeWineServer wine(root_, options_);
  // Without the lock the saves below would not be refused and the test would show nothing.
  ASSERT_TRUE(wine.locked());

  SettingsStore store = NewStore();
  Settings settings;
  const LoadReport report = store.Load(settings);
  EXPECT_TRUE(report.problems.empty());
  // The refusal has a field of its own and is not counted among the problems. The assertion stops
  // the test when it is empty, as the next lines dereference it.
  ASSERT_TRUE(report.savingRefused);
  EXPECT_EQ(report.savingRefused->messageKey, kMessageSettingsNotSaved);
  EXPECT_NE(report.savingRefused->text.find("Wine is running"), std::string::npos)
      << report.savingRefused->text;
  EXPECT_EQ(settings.Volumes, 1);
  EXPECT_EQ(settings.BackupDir, kDocuments);
  EXPECT_EQ(HiveText(), before);

  // Said once; saves are refused with the reason, and leave memory and hive alone.
  ColumnWidths widths;
  EXPECT_FALSE(store.LoadColumnWidths(widths).savingRefused);
  EXPECT_EQ(widths, ColumnWidths{});
  settings.Language = "Deutsch";
  // The new mode is passed beside the settings, and BackupMode in memory may change only once the
  // write has succeeded, so it is still 2 after this refusal.
  const platform::Status options = store.SaveOptions(settings, 3);
  ASSERT_FALSE(options.ok());
  EXPECT_NE(options.message().find("cannot be saved"), std::string::npos) << options.message();
  EXPECT_NE(options.message().find("Wine is running"), std::string::npos) << options.message();
  EXPECT_EQ(settings.BackupMode, 2);
  EXPECT_FALSE(store.SaveWindowAndFolders(settings).ok());
  EXPECT_FALSE(store.SaveLastClient({6, {}, {}}).ok());
  EXPECT_EQ(HiveText(), before);

  // Once Wine has ended, the next save writes its values and the defaults the load could
  // not: the first start's schedule moment among them.
  wine.Stop();
  // This has to be the same store object, as it remembers which defaults are still unwritten. A
  // save of the options therefore also brings BackupDate and AutoBackupDir into the hive.
  ASSERT_TRUE(store.SaveOptions(settings, 3).ok());
  EXPECT_EQ(StoredValue("Language"), RegistryValue::String("Deutsch"));
  EXPECT_EQ(StoredValue("BackupMode"), RegistryValue::Dword(3));
  EXPECT_EQ(StoredValue("Volumes"), RegistryValue::Dword(1));
  EXPECT_EQ(StoredValue("BackupDate"),
            RegistryValue::Binary(DateTimeToBytes(DatePart(kFirstStart))));
  EXPECT_EQ(StoredValue("AutoBackupDir"),
            RegistryValue::String(std::string(kDocuments) + "AutoBackup\\"));
}

TEST_F(SettingsStoreTest, SavesRoundTripAndKeepThePreviousMode) {
  SettingsStore store = NewStore();
  Settings settings;
  (void)store.Load(settings);
  // The values set from here on differ from their defaults, so that a setting left out of the
  // saves would show after the reload.
  settings.Language = "Français";
  settings.MultipleVolumes = true;
  settings.Volumes = 0;
  settings.BackupKeep = 7;
  settings.BackupUsePsw = true;
  settings.StoredPassword = "s3cret pässword";
  settings.VerifyAfterBackup = true;
  settings.X = -12;
  settings.Y = 40;
  settings.BackupDir = "D:\\Mail backups\\";
  settings.RestoreDir = "E:\\";
  settings.WizardMode = true;
  settings.AutoBackup = true;
  settings.AutoBackupDir = "D:\\Auto\\";
  settings.BackupTime = EncodeDateTime({1899, 12, 30, 22, 15});
  settings.BackupDate = EncodeDateTime({2024, 4, 1});
  settings.BackupPeriod = 0;
  settings.BackupInterval = 99;

  // The 2 held in memory becomes OldBackupMode and the 3 passed in becomes BackupMode; the
  // settings object is updated along with the hive.
  ASSERT_TRUE(store.SaveOptions(settings, 3).ok());
  EXPECT_EQ(settings.OldBackupMode, 2);
  EXPECT_EQ(settings.BackupMode, 3);
  // Saved again without a change of mode, the previous mode is the mode itself.
  ASSERT_TRUE(store.SaveOptions(settings, 3).ok());
  EXPECT_EQ(StoredValue("OldBackupMode"), RegistryValue::Dword(3));
  EXPECT_EQ(StoredValue("BackupMode"), RegistryValue::Dword(3));
  ASSERT_TRUE(store.SaveWindowAndFolders(settings).ok());

  // The password is stored protected, not readable from the hive.
  const std::string stored = Must(Stored().ReadString("BackupPsw")).value_or("");
  EXPECT_TRUE(platform::SecretProtection::IsProtected(stored)) << stored;
  // Only the plain letters are searched for, since the ä might be written in another form.
  EXPECT_EQ(HiveText().find("s3cret"), std::string::npos);

  // A fresh Registry over the same prefix, so that the values come from the file and not from what
  // registry_ may hold in memory.
  platform::Registry reopened(prefix_, options_);
  Settings loaded;
  // The documents folder and the start moment differ from before, so that a folder or date filled
  // from a default would not equal the saved one. The key file is the same, or the password would
  // not open.
  const LoadReport report =
      SettingsStore(reopened, platform::SecretProtection(keyFile_), "C:\\other\\", 1.0)
          .Load(loaded);
  EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(TextsOf(report.problems));
  EXPECT_EQ(loaded.Language, settings.Language);
  EXPECT_EQ(loaded.MultipleVolumes, settings.MultipleVolumes);
  EXPECT_EQ(loaded.Volumes, settings.Volumes);
  EXPECT_EQ(loaded.BackupMode, 3);
  EXPECT_EQ(loaded.OldBackupMode, 3);
  EXPECT_EQ(loaded.BackupKeep, settings.BackupKeep);
  EXPECT_EQ(loaded.BackupUsePsw, settings.BackupUsePsw);
  EXPECT_EQ(loaded.StoredPassword, settings.StoredPassword);
  EXPECT_TRUE(loaded.VerifyAfterBackup);
  EXPECT_EQ(loaded.X, settings.X);
  EXPECT_EQ(loaded.Y, settings.Y);
  EXPECT_EQ(loaded.BackupDir, settings.BackupDir);
  EXPECT_EQ(loaded.RestoreDir, settings.RestoreDir);
  EXPECT_EQ(loaded.WizardMode, settings.WizardMode);
  EXPECT_EQ(loaded.AutoBackup, settings.AutoBackup);
  EXPECT_EQ(loaded.AutoBackupDir, settings.AutoBackupDir);
  EXPECT_EQ(loaded.BackupTime, settings.BackupTime);
  EXPECT_EQ(loaded.BackupDate, settings.BackupDate);
  EXPECT_EQ(loaded.BackupPeriod, settings.BackupPeriod);
  EXPECT_EQ(loaded.BackupInterval, settings.BackupInterval);
}

// The restore works on the settings in memory; the hive stays as it was until a save. Language,
// previous mode and window position are outside what it resets.
TEST_F(SettingsStoreTest, RestoringDefaultOptionsKeepsLanguageAndWritesNothing) {
  SettingsStore store = NewStore();
  Settings settings;
  (void)store.Load(settings);
  settings.Language = "Deutsch";
  // Options to be reset are first moved off their defaults, such as BackupKeep to 9 where the
  // default is 3, so that a skipped one would show.
  settings.BackupMode = 1;
  settings.OldBackupMode = 3;
  settings.BackupKeep = 9;
  settings.BackupUsePsw = true;
  settings.StoredPassword = "hunter22";
  settings.MultipleVolumes = true;
  settings.Volumes = 0;
  settings.VerifyAfterBackup = true;
  settings.X = 5;
  const std::string before = HiveText();

  RestoreDefaultOptions(settings);
  EXPECT_EQ(settings.BackupMode, 2);
  EXPECT_EQ(settings.BackupKeep, 3);
  EXPECT_FALSE(settings.BackupUsePsw);
  EXPECT_EQ(settings.StoredPassword, "");
  EXPECT_FALSE(settings.MultipleVolumes);
  EXPECT_EQ(settings.Volumes, 4);
  EXPECT_FALSE(settings.VerifyAfterBackup);
  EXPECT_EQ(settings.Language, "Deutsch");
  EXPECT_EQ(settings.OldBackupMode, 3);
  EXPECT_EQ(settings.X, 5);
  EXPECT_EQ(HiveText(), before);
}

TEST_F(SettingsStoreTest, ScrambledPasswordOfEarlierSettingsIsReadAndStoredProtected) {
  // The older form of a stored password, which the store has to tell from a protected text and
  // unscramble on load.
  const std::string scrambled = Must(PasswordScrambler(42).Scramble("hunter22"));
  WriteSettings({{"BackupPsw", RegistryValue::String(scrambled)}});
  SettingsStore store = NewStore();
  Settings settings;
  EXPECT_TRUE(store.Load(settings).problems.empty());
  EXPECT_EQ(settings.StoredPassword, "hunter22");
  // Loading alone does not convert the stored text.
  EXPECT_EQ(StoredValue("BackupPsw"), RegistryValue::String(scrambled));

  // Any save stores it protected, even one that does not save the options.
  ASSERT_TRUE(store.SaveWindowAndFolders(settings).ok());
  const std::string upgraded = Must(Stored().ReadString("BackupPsw")).value_or("");
  EXPECT_TRUE(platform::SecretProtection::IsProtected(upgraded)) << upgraded;
  Settings again;
  EXPECT_TRUE(NewStore().LoadOptions(again).problems.empty());
  EXPECT_EQ(again.StoredPassword, "hunter22");
}

TEST_F(SettingsStoreTest, UnreadablePasswordCountsAsNoneWithAMessage) {
  const std::string good = Must(platform::SecretProtection(keyFile_).Protect("hunter22"));
  std::string damaged = good;
  // Changes one character; the choice between A and B makes sure that it differs from whatever
  // stood there.
  damaged[12] = damaged[12] == 'A' ? 'B' : 'A';
  // Well formed, but protected with the key in another file, so the store's own key cannot open
  // it.
  const std::string foreign =
      Must(platform::SecretProtection(temp_.path() / "elsewhere.key").Protect("hunter22"));
  for (const std::string& stored : {damaged, foreign, std::string("NOT-OURS")}) {
    SCOPED_TRACE(stored);
    WriteSettings({{"BackupPsw", RegistryValue::String(stored)}});
    Settings settings;
    // The load has to clear this field; leaving it alone would keep an old password in use beside
    // the error.
    settings.StoredPassword = "left over";
    const LoadReport report = NewStore().LoadOptions(settings);
    EXPECT_EQ(settings.StoredPassword, "");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].messageKey, kMessagePasswordUnreadable);
    EXPECT_NE(report.problems[0].text.find("backup password"), std::string::npos);
    // The message is meant for showing and must not carry the password.
    EXPECT_EQ(report.problems[0].text.find("hunter22"), std::string::npos);
  }
}

TEST_F(SettingsStoreTest, LastClientReplacesItsTicks) {
  SettingsStore store = NewStore();
  LastClient none;
  // Nothing is stored yet. Unlike Load, LoadLastClient leaves missing values unwritten, and code 0
  // stands for no saved client.
  EXPECT_TRUE(store.LoadLastClient(none).problems.empty());
  EXPECT_EQ(none.Code, 0);
  EXPECT_FALSE(Must(Stored().Exists())); // reading writes nothing

  // Gives the next save ticks to replace: Gone must not be found after it.
  ASSERT_TRUE(store.SaveLastClient({1, {{"Gone", true}}, {{"Gone too", true}}}).ok());
  const LastClient saved{
      6, {{"Main Identity", true}, {"Work", false}}, {{"Mail", true}, {"Address Book", false}}};
  Settings settings = DefaultSettings(kDocuments, kFirstStart);
  ASSERT_TRUE(store.SaveOnClose(settings, saved).ok());

  LastClient loaded;
  EXPECT_TRUE(store.LoadLastClient(loaded).problems.empty());
  EXPECT_EQ(loaded.Code, 6);
  // The registry lists names in its own order, without regard to case.
  EXPECT_EQ(loaded.Identity, (TickList{{"Main Identity", true}, {"Work", false}}));
  EXPECT_EQ(loaded.Items, (TickList{{"Address Book", false}, {"Mail", true}}));
  // The lookup gives an optional, so an entry that is not there differs from one that is unticked.
  // Identities are looked up without regard to case, items by the exact name.
  EXPECT_EQ(FindTickNoCase(loaded.Identity, "main IDENTITY"), true);
  EXPECT_EQ(FindTickNoCase(loaded.Identity, "Gone"), std::nullopt);
  EXPECT_EQ(FindTickExact(loaded.Items, "Mail"), true);
  EXPECT_EQ(FindTickExact(loaded.Items, "mail"), std::nullopt);
  // The window went with it.
  EXPECT_EQ(StoredValue("X"), RegistryValue::Dword(394));
}

TEST_F(SettingsStoreTest, ColumnWidthsAreReadWithTheirDefaultsWritten) {
  WriteSettings({{"Col2", RegistryValue::Dword(120)}});
  ColumnWidths widths;
  EXPECT_TRUE(NewStore().LoadColumnWidths(widths).problems.empty());
  // Columns are read one by one: 120 comes from the hive, and the other three widths are defaults,
  // which the load also stores.
  EXPECT_EQ(widths, (ColumnWidths{173, 120, 75, 75}));
  EXPECT_EQ(StoredValue("Col1"), RegistryValue::Dword(173));
  EXPECT_EQ(StoredValue("Col4"), RegistryValue::Dword(75));
}

TEST_F(SettingsStoreTest, DefaultFoldersLieInTheDocumentsFolder) {
  // With no Personal value in the registry, the path is built from the prefix's user name; once
  // the value is there, it is used instead.
  EXPECT_EQ(SettingsStore::DocumentsFolder(registry_),
            "C:\\users\\" + prefix_.UserName() + "\\Documents\\");
  testing::WriteHive(prefix_, Hive::kUser,
                     {{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       {{"Personal", RegistryValue::String("D:\\Docs\\")}}}});
  EXPECT_EQ(SettingsStore::DocumentsFolder(registry_), "D:\\Docs\\");
}

} // namespace
} // namespace corvane::settings
