#include "shell/ui/options_panel.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "settings/settings.h"
#include "widget_input.h"

namespace corvane::shell::ui {
namespace {

using platform::MessageAnswer;

class OptionsPanelTest : public ProgramTest {
protected:
  template <class Control> static Control& Find(QWidget& window, const char* name) {
    auto* control = window.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }

  platform::RegistryKey Corvane() {
    return registry_.Key(platform::RootKey::kCurrentUser, "Software\\Corvane");
  }

  // Keeps two cases apart: a failed read fails the test, while a value that isn't there comes back
  // empty. An empty result is unequal to any number, so a check against 0u also proves that the
  // value exists.
  std::optional<uint32_t> StoredNumber(const char* name) {
    platform::Result<std::optional<uint32_t>> value = Corvane().ReadDword(name);
    EXPECT_TRUE(value.ok()) << name;
    return value.ok() ? *value : std::nullopt;
  }

  // The options as a fresh start would load them.
  settings::Settings StoredOptions() {
    // Loads into an object of its own, so the settings of the running program, which the tests
    // compare with it, are left untouched.
    settings::Settings stored;
    (void)Context().SettingsStore().LoadOptions(stored);
    return stored;
  }

  // The texts of the error boxes shown so far.
  std::vector<std::string> ErrorsShown() const {
    // The list grows through the whole test, so a later check must count the earlier boxes as
    // well. Requests of other kinds are skipped.
    std::vector<std::string> texts;
    for (const testing::AskedQuestion& asked : prompts_->Asked()) {
      if (const auto* message = std::get_if<platform::MessageRequest>(&asked)) {
        texts.push_back(message->text);
      }
    }
    return texts;
  }

  // Returns the raw text of the user's registry file, to look for a password that must not be
  // readable there.
  std::string UserHive() const {
    std::ifstream file(platform::Prefix(prefixRoot_).HivePath(platform::Hive::kUser));
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Setting the text alone does not count as leaving a field, so each one is left explicitly. The
  // retyped password goes last, because the two are compared once it is left.
  void EnterPassword(QWidget& panel, const QString& password, const QString& retyped) {
    Find<QLineEdit>(panel, "Edit6").setText(password);
    Leave(Find<QLineEdit>(panel, "Edit6"));
    Find<QLineEdit>(panel, "Edit7").setText(retyped);
    Leave(Find<QLineEdit>(panel, "Edit7"));
  }
};

// Tests both sides of the limit: abcd with 4 characters is refused, abcde with 5 is accepted.
TEST_F(OptionsPanelTest, SaveRefusesAPasswordUnderFiveCharactersAndWritesAProtectedOneOfFive) {
  OptionsPanel panel(Context(), OptionsPanel::Place::kTab);
  Find<QCheckBox>(panel, "CheckBox5").click();
  EXPECT_TRUE(Context().Settings().BackupUsePsw) << "the box takes effect at once";

  EnterPassword(panel, "abcd", "abcd");
  prompts_->AnswerMessage(MessageAnswer::kOk);
  Find<QPushButton>(panel, "Button1").click();
  EXPECT_EQ(ErrorsShown(), std::vector<std::string>{Context().Text("Message23")});
  // The refused save left the registry at 0 although the setting in memory is already true.
  EXPECT_EQ(StoredNumber("BackupUsePsw"), 0u);
  EXPECT_EQ(StoredOptions().StoredPassword, "");
  // The run keeps what the controls changed, and the controls show it.
  EXPECT_TRUE(Context().Settings().BackupUsePsw);
  EXPECT_TRUE(Find<QCheckBox>(panel, "CheckBox5").isChecked());

  EnterPassword(panel, "abcde", "abcde");
  Find<QPushButton>(panel, "Button1").click();
  // Still the one box from the first attempt, so the second Save raised none.
  EXPECT_EQ(ErrorsShown().size(), 1u);
  const settings::Settings stored = StoredOptions();
  EXPECT_TRUE(stored.BackupUsePsw);
  EXPECT_EQ(stored.StoredPassword, "abcde");
  EXPECT_EQ(UserHive().find("abcde"), std::string::npos) << "the password is stored protected";
}

TEST_F(OptionsPanelTest, AMismatchedRetypeIsRefusedAndKeepsTheStoredPassword) {
  OptionsPanel panel(Context(), OptionsPanel::Place::kTab);
  // The rule stands beside the fields before anything is typed, greyed with them.
  const QLabel& rule = Find<QLabel>(panel, "Label67");
  EXPECT_EQ(rule.text().toStdString(), Context().Text("MessagePasswordRule"));
  EXPECT_FALSE(rule.isEnabled());
  Find<QCheckBox>(panel, "CheckBox5").click();
  EXPECT_TRUE(rule.isEnabled());
  EnterPassword(panel, "first", "first");
  ASSERT_EQ(Context().Settings().StoredPassword, "first");

  prompts_->AnswerMessage(MessageAnswer::kOk);
  EnterPassword(panel, "second", "secnod");
  EXPECT_EQ(ErrorsShown(), std::vector<std::string>{Context().Text("MessagePasswordsDiffer")});
  EXPECT_EQ(Context().Settings().StoredPassword, "first");
  EXPECT_EQ(Find<QLineEdit>(panel, "Edit7").text(), "");
  EXPECT_EQ(Find<QLineEdit>(panel, "Edit6").selectedText(), "second");
}

TEST_F(OptionsPanelTest, RestoreToDefaultThenSaveWritesTheDefaultsAndKeepsTheLanguage) {
  settings::Settings& settings = Context().Settings();
  // Nearly every value differs from its default, so each control has to move visibly when the
  // defaults come back. They are saved first, with backup mode 1, to give the registry something
  // that Save must overwrite.
  settings.Language = "Deutsch";
  settings.BackupKeep = 7;
  settings.BackupUsePsw = true;
  settings.StoredPassword = "secret";
  settings.MultipleVolumes = true;
  settings.Volumes = 0;
  ASSERT_TRUE(Context().SettingsStore().SaveOptions(settings, 1).ok());

  OptionsPanel panel(Context(), OptionsPanel::Place::kTab);
  ASSERT_TRUE(Find<QRadioButton>(panel, "RadioButton3").isChecked());
  Find<QPushButton>(panel, "Button7").click();
  EXPECT_TRUE(Find<QRadioButton>(panel, "RadioButton4").isChecked());
  EXPECT_FALSE(Find<QCheckBox>(panel, "CheckBox4").isChecked());
  EXPECT_EQ(Find<QLineEdit>(panel, "Edit5").text(), "3");
  EXPECT_FALSE(Find<QCheckBox>(panel, "CheckBox5").isChecked());
  EXPECT_EQ(Find<QLineEdit>(panel, "Edit6").text(), "");
  EXPECT_TRUE(Find<QRadioButton>(panel, "RadioButton14").isChecked());
  EXPECT_EQ(Find<QComboBox>(panel, "ComboBox4").currentIndex(), 4);
  // The language is the one choice here that the defaults don't touch.
  EXPECT_EQ(Find<QComboBox>(panel, "ComboBox2").currentText(), "Deutsch");
  EXPECT_EQ(StoredNumber("BackupMode"), 1u) << "nothing is written before Save";

  Find<QPushButton>(panel, "Button1").click();
  EXPECT_EQ(StoredNumber("BackupMode"), 2u);
  EXPECT_EQ(StoredNumber("BackupKeep"), 3u);
  EXPECT_EQ(StoredNumber("BackupUsePsw"), 0u);
  EXPECT_EQ(StoredNumber("MultipleVolumes"), 0u);
  // The size is stored as the index of the list: row 4 above becomes 4 here, in place of the 0
  // saved at the start.
  EXPECT_EQ(StoredNumber("Volumes"), 4u);
  const settings::Settings stored = StoredOptions();
  EXPECT_EQ(stored.StoredPassword, "");
  EXPECT_EQ(stored.Language, "Deutsch");
  EXPECT_TRUE(prompts_->Asked().empty());
}

TEST_F(OptionsPanelTest, TheKeepFieldTakesDigitsOnlyAndBecomesOneWhenLeftEmptyOrZero) {
  OptionsPanel panel(Context(), OptionsPanel::Place::kTab);
  QLineEdit& keep = Find<QLineEdit>(panel, "Edit5");
  struct Case {
    const char* typed;
    const char* left;
  };
  // Letters are dropped as they are typed, so 4x2 leaves 42, and a third digit is refused, so 123
  // leaves 12. A field that ends up empty or zero, as with a or 00, becomes 1 when it is left.
  for (const Case& c : {Case{"a", "1"}, Case{"", "1"}, Case{"0", "1"}, Case{"00", "1"},
                        Case{"4x2", "42"}, Case{"123", "12"}}) {
    SCOPED_TRACE(c.typed);
    Retype(keep, c.typed);
    Leave(keep);
    EXPECT_EQ(keep.text(), c.left);
  }
  Retype(keep, "5");
  Find<QPushButton>(panel, "Button1").click();
  EXPECT_EQ(StoredNumber("BackupKeep"), 5u);
}

TEST_F(OptionsPanelTest, ArchiveChecksStartAtTheirDefaultsAreSavedWithSaveAndResetByTheDefaults) {
  const struct {
    const char* checkBox;
    const char* caption;
    const char* stored;
    bool settings::Settings::*setting;
    bool byDefault;
  } cases[] = {
      {"CheckBoxVerifyAfterBackup", "MessageVerifyAfterBackup", "VerifyAfterBackup",
       &settings::Settings::VerifyAfterBackup, false},
      {"CheckBoxReuseEarlierBackup", "MessageReuseEarlierBackup", "ReuseEarlierBackup",
       &settings::Settings::ReuseEarlierBackup, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checkBox);
    OptionsPanel panel(Context(), OptionsPanel::Place::kTab);
    QCheckBox& box = Find<QCheckBox>(panel, c.checkBox);
    EXPECT_EQ(box.isChecked(), c.byDefault);
    EXPECT_EQ(box.text().toStdString(), Context().Text(c.caption));
    box.click();
    EXPECT_EQ(Context().Settings().*c.setting, !c.byDefault);
    EXPECT_EQ(StoredNumber(c.stored), c.byDefault ? 1u : 0u) << "written only with Save";
    Find<QPushButton>(panel, "Button1").click();
    EXPECT_EQ(StoredNumber(c.stored), c.byDefault ? 0u : 1u);
    EXPECT_EQ(StoredOptions().*c.setting, !c.byDefault);
    Find<QPushButton>(panel, "Button7").click();
    EXPECT_EQ(box.isChecked(), c.byDefault);
    EXPECT_EQ(Context().Settings().*c.setting, c.byDefault);
  }
}

TEST_F(OptionsPanelTest, ControlEventsTakeEffectInMemoryAtOnceAndWriteNothing) {
  OptionsPanel panel(Context(), OptionsPanel::Place::kTab);
  // A reference and not a copy, so the later checks see each change the controls make.
  const settings::Settings& settings = Context().Settings();
  ASSERT_EQ(settings.BackupMode, 2);

  Find<QRadioButton>(panel, "RadioButton3").click();
  // These three belong to the mode of RadioButton4 and are greyed while the other mode is chosen.
  for (const char* name : {"CheckBox4", "Edit5", "Label15"}) {
    EXPECT_FALSE(Find<QWidget>(panel, name).isEnabled()) << name;
  }
  EXPECT_EQ(settings.BackupMode, 2) << "the mode changes only with Save";
  Find<QRadioButton>(panel, "RadioButton4").click();
  for (const char* name : {"CheckBox4", "Edit5", "Label15"}) {
    EXPECT_TRUE(Find<QWidget>(panel, name).isEnabled()) << name;
  }

  QComboBox& sizes = Find<QComboBox>(panel, "ComboBox4");
  EXPECT_FALSE(sizes.isEnabled());
  Find<QRadioButton>(panel, "RadioButton15").click();
  EXPECT_TRUE(sizes.isEnabled());
  sizes.setCurrentIndex(1);
  EXPECT_TRUE(settings.MultipleVolumes);
  EXPECT_EQ(settings.Volumes, 1);

  Find<QCheckBox>(panel, "CheckBox5").click();
  EXPECT_TRUE(Find<QLineEdit>(panel, "Edit7").isEnabled());
  Find<QCheckBox>(panel, "CheckBox5").click();
  EXPECT_FALSE(Find<QLabel>(panel, "Label16").isEnabled());
  EXPECT_FALSE(settings.BackupUsePsw);

  // Memory now holds true and 1, while the registry still has the 0 and 4 it started with, since
  // Save was never clicked.
  EXPECT_EQ(StoredNumber("MultipleVolumes"), 0u);
  EXPECT_EQ(StoredNumber("Volumes"), 4u);
}

TEST_F(OptionsPanelTest, TheDialogChangesTheLanguageAtOnceAndCancelLeavesTheRegistry) {
  TForm9 dialog(Context());
  int changes = 0;
  QObject::connect(&dialog, &TForm9::languageChanged, [&changes] { ++changes; });
  dialog.show();
  QComboBox& languages = Find<QComboBox>(dialog, "ComboBox2");
  EXPECT_EQ(languages.currentText(), "English");
  EXPECT_EQ(Find<QPushButton>(dialog, "Button2").text(), "&Cancel");

  languages.setCurrentIndex(languages.findText("Deutsch"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Context().Languages().Language(), "Deutsch");
  EXPECT_EQ(Context().Settings().Language, "Deutsch");
  EXPECT_EQ(Find<QPushButton>(dialog, "Button2").text(), "&Abbrechen");

  Find<QPushButton>(dialog, "Button2").click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  platform::Result<std::optional<std::string>> stored = Corvane().ReadString("Language");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, "English");
}

TEST_F(OptionsPanelTest, TheDialogClosesAfterSaveEvenWhenThePasswordRuleRefusesIt) {
  TForm9 dialog(Context());
  dialog.show();
  // The password is switched on but none is entered, which breaks the same length rule as a short
  // one.
  Find<QCheckBox>(dialog, "CheckBox5").click();
  prompts_->AnswerMessage(MessageAnswer::kOk);
  Find<QPushButton>(dialog, "Button1").click();
  EXPECT_EQ(ErrorsShown(), std::vector<std::string>{Context().Text("Message23")});
  EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace corvane::shell::ui
