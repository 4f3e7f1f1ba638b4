#include "shell/language_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/file_io.h"
#include "platform/prompts.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

namespace corvane::shell {
namespace {

using platform::MessageAnswer;

// The file a first start in an empty folder must write, byte for byte: the shipped English
// file with Windows line ends, so that a folder without language files reads every text and
// caption as one with the English file does.
std::string ExpectedBuiltInFile() {
  const std::string shipped =
      platform::ReadFileBytes(std::filesystem::path(CORVANE_LANG_FOLDER) / "English.lng")
          .value_or("<missing>");
  std::string crlf;
  for (const char c : shipped) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// A small second language, enough to tell which file a text came from.
constexpr const char* kGermanFixture = "[Language]\r\n"
                                       "Language=Deutsch\r\n"
                                       "[Messages]\r\n"
                                       "Message1=\"Ungültiger Befehl!\"\r\n"
                                       "[Form1]\r\n"
                                       "Button2=Sicherung erstellen!\r\n";

// Every test gets its own empty folder and its own prompt script, so neither files nor recorded
// questions carry over from one test to the next.
class LanguageFilesTest : public ::testing::Test {
protected:
  const std::filesystem::path& Folder() const { return folder_.path(); }

  void Put(const std::string& name, const std::string& bytes) {
    // A failed ASSERT in a helper leaves only the helper. The test goes on, with the failure
    // already recorded.
    ASSERT_TRUE(platform::WriteFileAtomic(Folder() / name, bytes).ok());
  }
  std::string Bytes(const std::string& name) const {
    // A missing file reads as a marker text, so a comparison fails with a readable difference
    // instead of an exception.
    return platform::ReadFileBytes(Folder() / name).value_or("<missing>");
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const testing::AskedQuestion& question : prompts_.Asked()) {
      // std::get throws when the recorded question is not a message box, so a prompt of another
      // kind also fails the test.
      texts.push_back(std::get<platform::MessageRequest>(question).text);
    }
    return texts;
  }

  testing::TempFolder folder_;
  // LanguageFiles is given a pointer to this object. The tests create theirs as locals, which are
  // destroyed before the fixture's members, so the pointer stays valid for their whole life.
  testing::ScriptedPrompts prompts_;
};

TEST_F(LanguageFilesTest, FirstStartInEmptyFolderWritesBuiltInEnglish) {
  LanguageFiles languages(Folder(), &prompts_);
  // Deutsch has no file here, so the call succeeds with English instead, and the checks below see
  // the language in use and not the one asked for.
  ASSERT_TRUE(languages.ChooseAtStart("Deutsch").ok());

  EXPECT_EQ(languages.Language(), "English");
  EXPECT_EQ(languages.File(), Folder() / "English.lng");
  EXPECT_EQ(Bytes("English.lng"), ExpectedBuiltInFile());
  const std::vector<std::string> list = languages.LanguageList();
  EXPECT_EQ(list, std::vector<std::string>{"English"});
  EXPECT_EQ(IndexOfLanguage(list, "ENGLISH"), 0);
  EXPECT_EQ(IndexOfLanguage(list, "Deutsch"), -1);
}

TEST_F(LanguageFilesTest, BuiltInTextAnswersItsKeysAndErrorForTheRest) {
  LanguageFiles languages(Folder(), &prompts_);
  ASSERT_TRUE(languages.ChooseAtStart("English").ok());

  struct Case {
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"Message1", "Invalid command!"},
      {"message15", "Disk is full. Replace or select other!"}, // keys ignore case
      {"Message20", "There was an error: "},                   // the quotes keep the blank
      {"Message33", "Password ..."},
      {"Message9", "ERROR"}, // numbers the program never asks for
      {"Message64", "ERROR"},
      // The texts beyond the first numbered ones, the captions of the items included: a
      // folder without language files must not show "ERROR" for an item or a result.
      {"Message34", "No identity selected! Please tick at least one identity."},
      {"Message36", "Processing: "},
      {"Message58", "Accounts Settings"},
      {"Message68", "Favorites"},
      {"MessageIETU", "Typed Addresses"},
      {"MessageIESettings", "Internet Explorer Settings"},
      {"Message69", "The archiver library could not be loaded from the program folder. Corvane "
                    "cannot work without it; please reinstall the program."},
      {"MessageArchiveDamaged", "The backup file is damaged or incomplete!"},
      {"MessageRegistryWriteFailed", "Eroare la scriere in registry"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(languages.Text(c.key), c.text) << c.key;
  EXPECT_TRUE(prompts_.Asked().empty());
}

TEST_F(LanguageFilesTest, BuiltInCaptionsMatchWindowAndControlExactly) {
  LanguageFiles languages(Folder(), &prompts_);
  ASSERT_TRUE(languages.ChooseAtStart("English").ok());
  const std::optional<CaptionSource> captions = languages.Captions();
  ASSERT_TRUE(captions.has_value());

  EXPECT_EQ(captions->Caption("Form1", "Button2"), "Create Backu&p!");
  EXPECT_EQ(captions->Caption("Form5", "Button2"), "Wait 5 minutes");
  EXPECT_EQ(captions->Caption("passwordform1", "Label1"), "Backup password:");
  // The quotes keep the blanks that frame a group box's title.
  EXPECT_EQ(captions->Caption("Form1", "GroupBox1"), " Restore Location ");
  // The dialogs beyond the first ones have their captions too.
  EXPECT_EQ(captions->Caption("Form9", "Button1"), "&Save");
  EXPECT_EQ(captions->Caption("volumeform1", "volumeform1"), "Next volume");
  EXPECT_EQ(captions->Caption("Form1", "button2"), std::nullopt);
  EXPECT_EQ(captions->Caption("FORM1", "Button2"), std::nullopt);
  EXPECT_EQ(captions->Caption("Form1", "Button99"), std::nullopt);
  EXPECT_EQ(captions->LanguageName(), "English");
  EXPECT_EQ(captions->CharacterSet(), 0);
  EXPECT_EQ(captions->FontSize(8), 8);
}

TEST_F(LanguageFilesTest, StartUsesTheStoredLanguageOrAnyEnglishFileWithoutWriting) {
  Put("Deutsch.lng", kGermanFixture);
  Put("english.lng", "[Language]\r\nLanguage=English\r\n[Messages]\r\nMessage1=\"Own text\"\r\n");

  LanguageFiles languages(Folder(), &prompts_);
  // The stored name differs from the file's only in case and must still find it.
  ASSERT_TRUE(languages.ChooseAtStart("deutsch").ok());
  EXPECT_EQ(languages.File(), Folder() / "Deutsch.lng");
  EXPECT_EQ(languages.Text("Message1"), "Ungültiger Befehl!");

  // A language without a file falls back to the English file there is, whatever its case.
  ASSERT_TRUE(languages.ChooseAtStart("Français").ok());
  EXPECT_EQ(languages.Language(), "English");
  EXPECT_EQ(languages.File(), Folder() / "english.lng");
  EXPECT_EQ(languages.Text("Message1"), "Own text");
  // This check needs a file system that tells case apart; elsewhere "English.lng" would name the
  // existing english.lng. The list of two languages below confirms that no third file was written.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "English.lng"));
  EXPECT_EQ(languages.LanguageList().size(), 2u);
}

TEST_F(LanguageFilesTest, FailedWriteOfBuiltInTextIsReportedAndReadsAsUnreadable) {
  // The folder does not exist, so the built-in file cannot be written into it. English still
  // becomes the current language, and the lookups then meet a file that is not there.
  LanguageFiles languages(Folder() / "missing", &prompts_);
  EXPECT_FALSE(languages.ChooseAtStart("English").ok());
  EXPECT_EQ(languages.Language(), "English");

  // One answer serves two lookups, because only the first of them may show the warning.
  prompts_.AnswerMessage(MessageAnswer::kOk);
  EXPECT_EQ(languages.Text("Message1"), "ERROR");
  EXPECT_EQ(languages.Text("Message2"), "ERROR"); // the warning comes once per choice
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "WARNING!!!\r\n Language File Not Found! Its now creating a new!"});
}

TEST_F(LanguageFilesTest, ChangingLanguageReachesEveryHolderOfTheMessageSource) {
  Put("Deutsch.lng", kGermanFixture);
  LanguageFiles languages(Folder(), &prompts_);
  ASSERT_TRUE(languages.ChooseAtStart("English").ok());
  // The reference is taken once and kept across the changes, as a holder of the message source
  // would keep it. It must see each new language without being fetched again.
  const archive::MessageSource& engineTexts = languages;
  EXPECT_EQ(engineTexts.Text("Message1"), "Invalid command!");

  languages.ChangeLanguage("Deutsch");
  EXPECT_EQ(languages.Language(), "Deutsch");
  EXPECT_EQ(engineTexts.Text("Message1"), "Ungültiger Befehl!");
  // A text missing from the chosen file is not filled in from the English one, although
  // English.lng is in the same folder.
  EXPECT_EQ(engineTexts.Text("Message2"), "ERROR"); // not in this file
  const std::optional<CaptionSource> captions = languages.Captions();
  ASSERT_TRUE(captions.has_value());
  EXPECT_EQ(captions->Caption("Form1", "Button2"), "Sicherung erstellen!");
  EXPECT_EQ(captions->Caption("Form1", "Button3"), std::nullopt); // keeps its caption

  // English.lng exists because ChooseAtStart wrote it above, so switching back finds a file and
  // shows no warning.
  languages.ChangeLanguage("english");
  EXPECT_EQ(languages.File(), Folder() / "English.lng");
  EXPECT_EQ(engineTexts.Text("Message1"), "Invalid command!");
  EXPECT_TRUE(prompts_.Asked().empty());
}

TEST_F(LanguageFilesTest, ChangingToALanguageWithoutFileWarnsAndReadsError) {
  LanguageFiles languages(Folder(), &prompts_);
  ASSERT_TRUE(languages.ChooseAtStart("English").ok());
  // Two answers are needed because the message lookup and the caption lookup each show a box of
  // their own.
  prompts_.AnswerMessage(MessageAnswer::kOk).AnswerMessage(MessageAnswer::kOk);

  languages.ChangeLanguage("ERROR"); // what the list shows for a file without a name
  EXPECT_EQ(languages.Text("Message1"), "ERROR");
  const std::optional<CaptionSource> captions = languages.Captions();
  ASSERT_TRUE(captions.has_value());
  EXPECT_EQ(captions->Caption("Form1", "Button2"), "ERROR");
  // With an unreadable file even an unknown control gets "ERROR". With a readable one, the same
  // lookup would give no value.
  EXPECT_EQ(captions->Caption("Form1", "NoSuchControl"), "ERROR");
  EXPECT_EQ(Shown().size(), 2u);
  // Looking up texts for a language without a file does not create one. In these tests the
  // built-in text is written by ChooseAtStart alone.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "ERROR.lng"));
}

TEST_F(LanguageFilesTest, WithoutAFileLookupsShowAnErrorAndCaptionsStop) {
  LanguageFiles languages(Folder(), &prompts_);
  // Nothing has been chosen yet, so the message lookup and the caption lookup each show an error,
  // worded differently. The list at the end checks the texts and their order.
  prompts_.AnswerMessage(MessageAnswer::kOk).AnswerMessage(MessageAnswer::kOk);
  EXPECT_EQ(languages.Text("Message1"), "ERROR");
  EXPECT_FALSE(languages.Captions().has_value());

  ASSERT_TRUE(languages.ChooseAtStart("English").ok());
  EXPECT_EQ(languages.Text("Message1"), "Invalid command!");
  // Reset brings back the state before any choice: the lookup below shows the first box again,
  // although English.lng is still in the folder.
  languages.Reset();
  prompts_.AnswerMessage(MessageAnswer::kOk);
  EXPECT_EQ(languages.Text("Message1"), "ERROR");
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "ERROR!!!\r\nSpecified language file not present!",
                         "ERROR!!!\r\nFile not preset!",
                         "ERROR!!!\r\nSpecified language file not present!",
                     }));
}

TEST_F(LanguageFilesTest, MessagesAreReadAnewAndSplitIntoLines) {
  Put("Test.lng", "[Language]\r\nLanguage=Test\r\n[Messages]\r\nMessage1=\"before\"\r\n");
  LanguageFiles languages(Folder());
  languages.ChangeLanguage("Test");
  EXPECT_EQ(languages.Text("Message1"), "before");

  // Message1 has enclosing quotes and Message2 has none. Taking the outer pair off Message1 leaves
  // A"#13#10"B"#13#10, which is exactly what Message2 holds, so both split into the same two
  // lines. No language is chosen again, so the new text shows that the file is read anew.
  Put("Test.lng", "[Language]\r\nLanguage=Test\r\n[Messages]\r\n"
                  "Message1=\"A\"#13#10\"B\"#13#10\"\r\n"
                  "Message2=A\"#13#10\"B\"#13#10\r\n");
  // Whether or not the stored value has enclosing quotes, what is left is two lines.
  EXPECT_EQ(languages.Text("Message1"), "A\r\nB\r\n");
  EXPECT_EQ(languages.Text("Message2"), "A\r\nB\r\n");

  // An editor that rewrites the file in place keeps its identity.
  std::ofstream(Folder() / "Test.lng", std::ios::binary | std::ios::trunc)
      << "[Messages]\r\nMessage1=\"edited\"\r\n";
  EXPECT_EQ(languages.Text("Message1"), "edited");
  std::filesystem::remove(Folder() / "Test.lng");
  // A file that disappears after being read gives "ERROR" and not the last text seen.
  EXPECT_EQ(languages.Text("Message1"), "ERROR");
}

TEST(SplitMessageLinesTest, FollowsTheStoredLineFormat) {
  struct Case {
    const char* text;
    const char* lines;
  };
  // In a stored text #13#10 is written out as characters, and a quote marks the end of a line. In
  // A"#13#10"B"#13#10 the quote ends "A", the seven characters #13#10" are passed over, and "B"
  // ends the same way. Text without a quote is returned unchanged. In the last case seven letters
  // stand in place of those seven characters; counted as fourteen bytes, they would leave a
  // remainder and add an empty line.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"A\"#13#10\"B\"#13#10", "A\r\nB\r\n"},
      {"\"#13#10\"B\"#13#10", "\r\nB\r\n"},
      // Text behind the last quote: one empty line per started run of seven characters.
      {"A\"#13#10\"xyz", "A\r\n\r\n"},
      {"A\"#13#10\"1234567", "A\r\n\r\n"},
      {"A\"#13#10\"12345678", "A\r\n\r\n\r\n"},
      // Characters, not bytes, are counted.
      {"Ä\"#13#10\"Ö\"#13#10", "Ä\r\nÖ\r\n"},
      {"A\"ÄÖÜßäöü", "A\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitMessageLines(c.text), c.lines) << c.text;
}

TEST_F(LanguageFilesTest, RussianCaptionsUseItsCharacterSetAndGrowSmallFonts) {
  Put("Russian.lng", "[Language]\r\nLanguage=Russian\r\n[Form1]\r\nLabel1=Резервная копия\r\n");
  LanguageFiles languages(Folder());
  languages.ChangeLanguage("Russian");
  const std::optional<CaptionSource> captions = languages.Captions();
  ASSERT_TRUE(captions.has_value());
  EXPECT_EQ(captions->Caption("Form1", "Label1"), "Резервная копия");
  // The character set comes from the file's Language= name, not from the letters in its captions.
  EXPECT_EQ(captions->CharacterSet(), 204);
  EXPECT_EQ(captions->FontSize(8), 9);
  EXPECT_EQ(captions->FontSize(7), 8);
  // Sizes below 9 grow by one and 9 stays, so 7 becomes 8 and not 9.
  EXPECT_EQ(captions->FontSize(9), 9);
}

TEST(CharacterSetTest, FollowsTheDisplayName) {
  struct Case {
    const char* name;
    int characterSet;
  };
  // The name is matched with its case, unlike in IndexOfLanguage: "russian" gets 0, as do a
  // language that is not listed and an empty name.
  const Case cases[] = {{"Arabic", 178}, {"Japanese", 128}, {"Russian", 204},
                        {"russian", 0},  {"English", 0},    {"", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CharacterSetOf(c.name), c.characterSet) << c.name;
  // The same size 8 stays as it is for character set 0 and grows for 128, so the set decides
  // whether the size changes at all.
  EXPECT_EQ(CaptionFontSize(0, 8), 8);
  EXPECT_EQ(CaptionFontSize(128, 8), 9);
}

TEST_F(LanguageFilesTest, LanguageListReadsEveryLanguageFileOfTheFolder) {
  // The extension is matched without regard to case, and a file without a Language= line still
  // appears, as "ERROR". It is written first but listed second, so the list does not follow the
  // order of creation.
  Put("b.LNG", "[Messages]\r\nMessage1=\"no name\"\r\n");
  Put("a.lng", "[Language]\r\nLanguage=Alpha\r\n");
  Put("notes.txt", "[Language]\r\nLanguage=Notes\r\n");
  // A folder with a matching name must be passed over; taken for a file, it would add a third
  // entry to the list.
  std::filesystem::create_directory(Folder() / "c.lng");
  LanguageFiles languages(Folder());

  const std::vector<std::string> list = languages.LanguageList();
  EXPECT_EQ(list, (std::vector<std::string>{"Alpha", "ERROR"}));
  EXPECT_EQ(IndexOfLanguage(list, "alpha"), 0);
  EXPECT_EQ(IndexOfLanguage(list, "Beta"), -1);
}

TEST_F(LanguageFilesTest, TheUsersOwnFilesAreListedBesideTheShippedOnesAndStandInForThem) {
  // The shipped folder of an installed program cannot be changed by its user; their own
  // folder can, and may not exist yet at all.
  const std::filesystem::path shipped = Folder() / "share";
  const std::filesystem::path own = Folder() / "own";
  std::filesystem::create_directories(shipped);
  LanguageFiles beforeOwn(shipped, nullptr, own);
  ASSERT_TRUE(platform::WriteFileAtomic(shipped / "English.lng",
                                        "[Language]\r\nLanguage=English\r\n[Messages]\r\n"
                                        "Message1=\"shipped\"\r\n")
                  .ok());
  ASSERT_TRUE(
      platform::WriteFileAtomic(shipped / "German.lng", "[Language]\r\nLanguage=German\r\n").ok());
  EXPECT_EQ(beforeOwn.LanguageList(), (std::vector<std::string>{"English", "German"}));

  std::filesystem::create_directories(own);
  ASSERT_TRUE(platform::WriteFileAtomic(own / "Dutch.lng",
                                        "[Language]\r\nLanguage=Dutch\r\n[Messages]\r\n"
                                        "Message1=\"eigen\"\r\n")
                  .ok());
  ASSERT_TRUE(platform::WriteFileAtomic(own / "GERMAN.lng",
                                        "[Language]\r\nLanguage=Deutsch (eigene)\r\n[Messages]\r\n"
                                        "Message1=\"eigene\"\r\n")
                  .ok());
  LanguageFiles languages(shipped, nullptr, own);
  EXPECT_EQ(languages.LanguageList(),
            (std::vector<std::string>{"English", "Deutsch (eigene)", "Dutch"}));
  const struct {
    const char* language;
    std::filesystem::path file;
    const char* message;
  } cases[] = {
      {"English", shipped / "English.lng", "shipped"},
      {"German", own / "GERMAN.lng", "eigene"},
      {"dutch", own / "Dutch.lng", "eigen"},
  };
  for (const auto& c : cases) {
    languages.ChangeLanguage(c.language);
    EXPECT_EQ(languages.File(), c.file) << c.language;
    EXPECT_EQ(languages.Text("Message1"), c.message) << c.language;
  }
  // Nothing is written into either folder when the shipped English is there.
  ASSERT_TRUE(languages.ChooseAtStart("Klingon").ok());
  EXPECT_EQ(languages.File(), shipped / "English.lng");
}

// A caption written in any language is read back by what every language says: the file in
// force, every file shipped or the user's own (the user's standing in for a shipped one),
// and the built-in English, even where the English file says otherwise.
TEST_F(LanguageFilesTest, EveryLanguageAndTheBuiltInEnglishAnswerAKey) {
  const std::filesystem::path shipped = Folder() / "share";
  const std::filesystem::path own = Folder() / "own";
  std::filesystem::create_directories(shipped);
  std::filesystem::create_directories(own);
  Put("share/English.lng", "[Language]\r\nLanguage=English\r\n[Messages]\r\n"
                           "Message62=\"Contacts\"\r\n");
  Put("share/Deutsch.lng", "[Language]\r\nLanguage=Deutsch\r\n[Messages]\r\n"
                           "Message62=\"Adressbuch\"\r\n");
  Put("share/Lacking.lng", "[Language]\r\nLanguage=Lacking\r\n");
  Put("own/deutsch.lng", "[Language]\r\nLanguage=Deutsch\r\n[Messages]\r\n"
                         "Message62=\"Kontakte\"\r\n");
  LanguageFiles languages(shipped, nullptr, own);
  languages.ChangeLanguage("Deutsch");
  EXPECT_EQ(languages.TextsInEveryLanguage("Message62"),
            (std::vector<std::string>{"Kontakte", "Kontakte", "Contacts", "Address Book"}));
  EXPECT_TRUE(languages.TextsInEveryLanguage("Message64").empty());
}

} // namespace
} // namespace corvane::shell
