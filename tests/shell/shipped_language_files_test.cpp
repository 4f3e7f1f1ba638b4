// The language files shipped with the program. A language that lacks a key shows "ERROR"
// where the text should be, so every shipped file must hold every key that any other one
// holds, every key of the built-in English text and every message the program asks for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_messages.h"
#include "clients/client_messages.h"
#include "platform/file_io.h"
#include "platform/ini_document.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "settings/setting_values.h"
#include "shell/builtin_english.h"
#include "shell/command_line.h"
#include "shell/language_files.h"
#include "shell/shell_messages.h"
#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

using Keys = std::set<std::pair<std::string, std::string>>;

const std::filesystem::path kSourceFolder = CORVANE_LANG_FOLDER;
const std::filesystem::path kProgramFolder = CORVANE_PROGRAM_FOLDER;

std::vector<std::filesystem::path> ShippedFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kSourceFolder)) {
    if (entry.path().extension() == ".lng") files.push_back(entry.path());
  }
  return files;
}

// Every section and key, as spelled, since windows and controls match them exactly.
template <class Ini> Keys KeysOf(const Ini& ini) {
  Keys keys;
  for (const std::string& section : ini.ReadSections()) {
    for (const std::string& key : ini.ReadSection(section))
      keys.emplace(section, key);
  }
  return keys;
}

std::string Describe(const Keys& keys) {
  std::string text;
  for (const auto& [section, key] : keys)
    text += " [" + section + "]" + key;
  return text;
}

Keys Missing(const Keys& wanted, const Keys& present) {
  Keys missing;
  for (const auto& key : wanted) {
    if (!present.contains(key)) missing.insert(key);
  }
  return missing;
}

// Every message key the program asks for.
std::vector<std::string> ProgramMessageKeys() {
  std::vector<std::string> keys;
  for (int n = 1; n <= 69; ++n) {
    if ((n >= 9 && n <= 13) || n == 64) continue; // numbers the program never uses
    keys.push_back("Message" + std::to_string(n));
  }
  for (const char* key :
       {"MessageIETU", "MessageIESettings", "MessageStationery", "MessageSettings", "MessageEmails",
        "MessageWineRunning", "MessageWineRunningBackup", "MessageRestoredNothing",
        "MessageOpenToRestoreIntoFolder"}) {
    keys.push_back(key);
  }
  // The engine's and the settings' own keys, taken from the code that asks for them.
  for (std::string_view key : archive::EngineMessageKeys())
    keys.emplace_back(key);
  for (std::string_view key : clients::ClientMessageKeys())
    keys.emplace_back(key);
  for (std::string_view key : ShellMessageKeys())
    keys.emplace_back(key);
  for (std::string_view key :
       {settings::kMessageSettingUnreadable, settings::kMessageSettingsNotSaved,
        settings::kMessagePasswordUnreadable}) {
    keys.emplace_back(key);
  }
  for (std::string_view key : kCommandLineMessageKeys)
    keys.emplace_back(key);
  return keys;
}

TEST(ShippedLanguageFilesTest, AtLeastEnglishAndOneMoreAreShipped) {
  std::set<std::string> names;
  for (const auto& file : ShippedFiles())
    names.insert(file.filename().string());
  EXPECT_TRUE(names.contains("English.lng"));
  EXPECT_GE(names.size(), 2u);
}

TEST(ShippedLanguageFilesTest, EveryFileHoldsEveryKeyOfTheOthersAndOfTheBuiltInText) {
  const Keys builtIn = KeysOf(platform::IniDocument(BuiltInEnglishText()));
  const std::vector<std::filesystem::path> files = ShippedFiles();
  for (const auto& file : files) {
    const Keys keys = KeysOf(platform::IniFile(file));
    EXPECT_EQ(Describe(Missing(builtIn, keys)), "") << file.filename() << " lacks built-in keys";
    for (const auto& other : files) {
      EXPECT_EQ(Describe(Missing(KeysOf(platform::IniFile(other)), keys)), "")
          << file.filename() << " lacks keys of " << other.filename();
    }
  }
}

// Each shipped file, and the built-in English alone in a folder without language files.
TEST(ShippedLanguageFilesTest, EveryMessageReadsAsOneNonEmptyText) {
  const testing::TempFolder empty;
  std::vector<std::filesystem::path> files = ShippedFiles();
  files.push_back(empty.path() / "English.lng");
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const std::string language = file.stem().string();
    LanguageFiles languages(file.parent_path());
    ASSERT_TRUE(languages.ChooseAtStart(language).ok());
    ASSERT_EQ(languages.File(), file);
    for (const std::string& key : ProgramMessageKeys()) {
      const std::string text = languages.Text(key);
      EXPECT_NE(text, "ERROR") << key;
      EXPECT_NE(text, "") << key;
      // A double quote would make the text a series of lines.
      EXPECT_EQ(text.find('\r'), std::string::npos) << key << ": " << text;
    }
    EXPECT_EQ(languages.Text("Message36").back(), ' ') << "the file name follows it";
  }
}

TEST(ShippedLanguageFilesTest, FilesAreUtf8AndNameTheirOwnLanguage) {
  for (const auto& file : ShippedFiles()) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = platform::ReadFileBytes(file).value_or("");
    for (const char32_t c : platform::DecodeUtf8(bytes)) {
      EXPECT_FALSE(c >= 0xDC00 && c <= 0xDCFF) << "a byte that is not UTF-8";
    }
    EXPECT_EQ(platform::IniFile(file).ReadString("Language", "Language", ""), file.stem().string());
  }
}

TEST(ShippedLanguageFilesTest, BuildCopiesThemIntoTheProgramFolder) {
  for (const auto& file : ShippedFiles()) {
    const std::filesystem::path copy = kProgramFolder / file.filename();
    EXPECT_EQ(platform::ReadFileBytes(copy).value_or("<missing>"),
              platform::ReadFileBytes(file).value_or(""))
        << copy;
  }
}

} // namespace
} // namespace corvane::shell

namespace corvane::shell {
namespace {

// The built-in English is the shipped English file as the build took it in: every key of
// the one with the same value in the other, so that a key added to the file is never
// missing where no language file lies beside the program.
TEST(ShippedLanguageFilesTest, BuiltInEnglishHoldsTheShippedEnglishFile) {
  const platform::IniDocument builtIn(BuiltInEnglishText());
  const platform::IniFile english(kSourceFolder / "English.lng");
  const Keys keys = KeysOf(english);
  EXPECT_EQ(Describe(Missing(keys, KeysOf(builtIn))), "");
  EXPECT_EQ(Describe(Missing(KeysOf(builtIn), keys)), "");
  for (const auto& [section, key] : keys) {
    EXPECT_EQ(builtIn.ReadString(section, key, "<missing>"),
              english.ReadString(section, key, "<missing>"))
        << "[" << section << "]" << key;
  }
}

} // namespace
} // namespace corvane::shell

namespace corvane::shell {
namespace {

// A backup made in one language is read in another: every language's words for a key are
// at hand, and each shipped language names the locale of its numbers and dates.
TEST(ShippedLanguageFilesTest, EveryLanguageIsAskedForAKeyAndNamesItsLocale) {
  LanguageFiles languages(kSourceFolder);
  languages.ChangeLanguage("English");
  const std::vector<std::string> texts = languages.TextsInEveryLanguage("Message58");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Accounts Settings"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Kontoeinstellungen"), texts.end());
  EXPECT_EQ(languages.LocaleName(), "en_US");
  languages.ChangeLanguage("Deutsch");
  EXPECT_EQ(languages.LocaleName(), "de_DE");
}

} // namespace
} // namespace corvane::shell
