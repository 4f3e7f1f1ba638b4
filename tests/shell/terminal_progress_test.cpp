// The terminal's progress line: drawn at most four times a second, never wider than the
// terminal, taken away before any other output and before a prompt, and written in the
// numbers of the language in force.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/text.h"
#include "shell/language_files.h"
#include "shell/number_text.h"
#include "shell/prompts_over_progress.h"
#include "shell/terminal_progress.h"
#include "support/scripted_prompts.h"

namespace corvane::shell {
namespace {

// The carriage return goes back to the first column and ESC [ K erases from there to the end of
// the row, so the two together leave an empty line with the cursor at its start.
constexpr std::string_view kClear = "\r\x1b[K";

// Fixed texts keep the expected lines independent of the shipped language files. The %1 and %2
// marks are filled in when a line is drawn, and itemPrefix is what gets stripped from a group
// caption: "Processing: Mail" shows as "Mail".
TerminalProgressTexts EnglishTexts() {
  TerminalProgressTexts texts;
  texts.itemPrefix = "Processing: ";
  texts.bytesOf = "%1 of %2";
  texts.filesOf = "file %1 of %2";
  texts.perSecond = "%1/s";
  texts.estimating = "estimating …";
  texts.percent = "%1%";
  texts.byteCount = "%1 bytes";
  texts.timeLeft = "%1 left";
  return texts;
}

// The total of 10 MiB keeps the percentages easy to check: 4 MiB done is 40%. Both byte and file
// totals are set, and the lines expected from these figures count bytes, so "file 2 of 4" appears
// in none of them.
archive::ProgressFigures BackupFigures(std::uint64_t done, std::string file = "C:\\Mail\\Inbox") {
  archive::ProgressFigures figures;
  figures.currentFile = std::move(file);
  figures.bytesDone = done;
  figures.bytesTotal = 10 * 1024 * 1024;
  figures.filesDone = 1;
  figures.filesTotal = 4;
  return figures;
}

// The lines drawn, in order: each begins after a carriage return and ends before the
// erasure of the rest of the line.
std::vector<std::string> DrawnLines(const std::string& shown) {
  std::vector<std::string> lines;
  for (std::size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', at + 1)) {
    const std::size_t end = shown.find("\x1b[K", at);
    // A carriage return with no erasure after it is an unfinished line and ends the search.
    if (end == std::string::npos) break;
    // A bare clearing has its erasure directly after the carriage return, so end equals at + 1 and
    // it is not counted as a drawn line.
    if (end > at + 1) lines.push_back(shown.substr(at + 1, end - at - 1));
  }
  return lines;
}

// Counts code points, not bytes, so "…" is one column although it takes three bytes in UTF-8. A
// character two cells wide also counts once, and a test that uses such characters must add the
// second cell itself.
std::size_t Columns(const std::string& line) {
  return platform::DecodeUtf8(line).size();
}

class TerminalProgressTest : public ::testing::Test {
protected:
  // The width is captured by value, but the clock reads now_ through the fixture, so a test moves
  // time on for an existing line just by changing now_.
  TerminalProgress MakeLine(int columns = 200) {
    return TerminalProgress(
        terminal_, EnglishTexts(), "Thunderbird", [columns] { return std::optional<int>(columns); },
        [this] { return now_; });
  }

  std::ostringstream terminal_;
  double now_ = 100.0;
};

TEST_F(TerminalProgressTest, DrawsAtMostFourTimesASecond) {
  TerminalProgress line = MakeLine();
  // Reports every 50 ms for two seconds, as the engine gives them for a large file.
  for (int step = 0; step <= 40; ++step) {
    // Twenty reports a second arrive and every fifth one may draw: steps 0, 5, 10 and so on up to
    // 40.
    now_ = 100.0 + step * 0.05;
    line.SetProgressFigures(BackupFigures(static_cast<std::uint64_t>(step) * 1000));
  }
  const std::vector<std::string> lines = DrawnLines(terminal_.str());
  // At 0, 0.25, 0.5, ... 2.0 seconds: nine draws over two seconds.
  EXPECT_EQ(lines.size(), 9u) << terminal_.str();
}

TEST_F(TerminalProgressTest, ShowsClientItemPercentBytesSpeedTimeLeftAndFile) {
  TerminalProgress line = MakeLine();
  line.SetWizardGroupCaption("Processing: Mail");
  line.SetProgressFigures(BackupFigures(0));
  // Two seconds for 4 MiB give 2.00 MiB/s, and the 6 MiB still to do take 3 more seconds, hence
  // "0:03 left". The first report has nothing to measure a speed from and shows the estimating
  // text instead.
  now_ += 2.0;
  line.SetProgressFigures(BackupFigures(4 * 1024 * 1024));
  const std::vector<std::string> lines = DrawnLines(terminal_.str());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Thunderbird | Mail | 0% | 0 bytes of 10.00 MiB | estimating … | "
                      "C:\\Mail\\Inbox");
  EXPECT_EQ(lines[1], "Thunderbird | Mail | 40% | 4.00 MiB of 10.00 MiB | 2.00 MiB/s | "
                      "0:03 left | C:\\Mail\\Inbox");
}

TEST_F(TerminalProgressTest, ARestoreCountsItsEntries) {
  TerminalProgress line = MakeLine();
  // No byte total is set here, so the line counts files. With 2,499 done, the one in work is
  // number 2,500, while the percentage comes from the finished ones and is cut, not rounded: 24.99
  // shows as 24%.
  archive::ProgressFigures figures;
  figures.currentFile = "Mail\\Local Folders\\Inbox";
  figures.filesDone = 2499;
  figures.filesTotal = 10000;
  line.SetProgressFigures(figures);
  EXPECT_EQ(DrawnLines(terminal_.str()).at(0),
            "Thunderbird | 24% | file 2,500 of 10,000 | estimating … | Mail\\Local Folders\\Inbox");
}

TEST_F(TerminalProgressTest, FitsTheTerminalCuttingTheFileNameFirst) {
  const std::string file = "C:\\users\\bob\\AppData\\Roaming\\Thunderbird\\Profiles\\x1y2.default\\"
                           "Mail\\Local Folders\\Archives.sbd\\2026.sbd\\December";
  struct Case {
    int columns;
    // The end of the file name that must show; empty: no file name at all.
    std::string fileShown;
  };
  // Client, item, percentage, bytes and the estimating text take 62 columns with their separators.
  // At 80 columns 79 are usable, which leaves 14 for the name after its own separator; at 64 only
  // one is left, so the name is dropped.
  const Case cases[] = {
      {300, file},      // room for all of it
      {80, "December"}, // the name's end, after an ellipsis
      {64, ""},         // too little room for a name worth reading
      {20, ""},         // too little even for the figures, which are cut
      {1, ""},          // nothing fits
  };
  for (const Case& c : cases) {
    // The previous round's line wrote its erasure when it went out of scope; emptying the stream
    // keeps that and the earlier drawing out of this round.
    terminal_.str({});
    TerminalProgress line = MakeLine(c.columns);
    line.SetWizardGroupCaption("Processing: Mail");
    line.SetProgressFigures(BackupFigures(1024, file));
    const std::vector<std::string> lines = DrawnLines(terminal_.str());
    // At a width of 1 no line is drawn at all, so calling front() unchecked would be undefined.
    const std::string shown = lines.empty() ? std::string() : lines.front();
    // The last column stays free, so that no terminal wraps the line.
    EXPECT_LE(Columns(shown), static_cast<std::size_t>(std::max(c.columns - 1, 0)))
        << c.columns << ": " << shown;
    if (c.fileShown.empty()) {
      EXPECT_EQ(shown.find("December"), std::string::npos) << c.columns << ": " << shown;
    } else {
      EXPECT_TRUE(shown.ends_with(c.fileShown)) << c.columns << ": " << shown;
      // A shortened name must use up the room exactly, which shows that no more of it was cut than
      // necessary.
      if (c.fileShown != file) {
        EXPECT_EQ(Columns(shown), static_cast<std::size_t>(c.columns - 1)) << shown;
        EXPECT_NE(shown.find("…"), std::string::npos) << shown;
      }
    }
    // Of the 19 usable columns this text takes 17; client, item and bytes have given way to the
    // percentage and the estimate.
    if (c.columns == 20) {
      EXPECT_EQ(shown, "0% | estimating …");
    }
    if (c.columns == 10) {
      EXPECT_EQ(shown, "0% | est…");
    }
  }
}

TEST_F(TerminalProgressTest, WideCharactersTakeTwoCells) {
  // Forty characters of two cells each need 80 cells, more than the 79 usable ones, so the name
  // has to be cut whatever else the line holds.
  std::string file = "C:\\Mail\\";
  for (int i = 0; i < 40; ++i)
    file += "郵";
  TerminalProgress line = MakeLine(80);
  line.SetProgressFigures(BackupFigures(0, file));
  const std::string shown = DrawnLines(terminal_.str()).at(0);
  std::size_t wide = 0;
  for (const char32_t c : platform::DecodeUtf8(shown))
    wide += c == U'郵' ? 1 : 0;
  EXPECT_GT(wide, 0u) << shown;
  EXPECT_LE(Columns(shown) + wide, 79u) << shown;
  // One cell may stay free, because a character two cells wide cannot fill a single remaining
  // cell.
  EXPECT_GE(Columns(shown) + wide, 78u) << shown;
}

TEST_F(TerminalProgressTest, ControlCharactersInNamesCannotDriveTheTerminal) {
  TerminalProgress line = MakeLine();
  // Printed raw, ESC ]0; up to the BEL would set the window title, and the carriage return would
  // restart the line. Each of these three control characters must come out as one question mark,
  // with the printable rest kept.
  line.SetProgressFigures(BackupFigures(0, "C:\\Mail\\evil\x1b]0;title\x07\rname"));
  const std::string shown = DrawnLines(terminal_.str()).at(0);
  EXPECT_TRUE(shown.ends_with("C:\\Mail\\evil?]0;title??name")) << shown;
}

TEST_F(TerminalProgressTest, OtherOutputAndTheEndTakeTheLineAwayFirst) {
  // The reference to the base class matters for the last check: rdbuf() on an ostringstream
  // returns its own string buffer, whereas through std::ostream it returns the buffer now
  // installed.
  std::ostream& stream = terminal_;
  {
    TerminalProgress line = MakeLine();
    line.SetProgressFigures(BackupFigures(0));
    stream << "Corvane: a note\n";
    // Further output finds a clean line already and adds no erasure of its own.
    stream << "Backup successfully completed."
           << " C:\\Out\\Mail.cvb\n";
    // A full second passes the quarter-second limit, so the next report draws again and there is a
    // line for the end of the scope to remove.
    now_ += 1.0;
    line.SetProgressFigures(BackupFigures(1024));
  }
  stream << "after\n";
  const std::string shown = terminal_.str();
  // Both outputs must stand next to each other; an erasure between them would break this match.
  const std::size_t note = shown.find("Corvane: a note\nBackup successfully completed. "
                                      "C:\\Out\\Mail.cvb\n");
  ASSERT_NE(note, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(note - kClear.size(), kClear.size()), kClear) << shown;
  // The line drawn after the outcome is taken away when the job ends, and what follows
  // goes straight to the stream again.
  EXPECT_TRUE(shown.ends_with(std::string(kClear) + "after\n")) << shown;
  EXPECT_EQ(stream.rdbuf(), terminal_.rdbuf());
}

TEST_F(TerminalProgressTest, APromptTakesTheLineAwayBeforeItAsks) {
  testing::ScriptedPrompts script;
  script.AnswerPassword("secret");
  std::string shownWhenAsked;
  // Forwards every call to the script and, for a password, first copies what the terminal shows at
  // that moment. Looking only after the call could not tell whether the line went before or after
  // the question.
  class Watching final : public platform::Prompts {
  public:
    Watching(testing::ScriptedPrompts& script, const std::ostringstream& terminal,
             std::string& shown)
        : script_(script), terminal_(terminal), shown_(shown) {}
    platform::MessageAnswer ShowMessage(const platform::MessageRequest& r) override {
      return script_.ShowMessage(r);
    }
    std::optional<std::string> AskPassword(const platform::PasswordRequest& r) override {
      shown_ = terminal_.str();
      return script_.AskPassword(r);
    }
    platform::RunningProgramsChoice
    AskAboutRunningPrograms(const platform::RunningProgramsRequest& r) override {
      return script_.AskAboutRunningPrograms(r);
    }
    std::optional<std::string> AskForVolume(const platform::VolumeRequest& r) override {
      return script_.AskForVolume(r);
    }

  private:
    testing::ScriptedPrompts& script_;
    const std::ostringstream& terminal_;
    std::string& shown_;
  };
  PromptsOverProgress prompts(std::make_unique<Watching>(script, terminal_, shownWhenAsked));
  TerminalProgress line = MakeLine();
  prompts.SetLine(&line);
  // Without a drawn line there would be nothing for the prompt to take away.
  line.SetProgressFigures(BackupFigures(0));
  EXPECT_EQ(prompts.AskPassword({"Corvane", "Backup password:"}), "secret");
  EXPECT_TRUE(shownWhenAsked.ends_with(kClear)) << shownWhenAsked;
}

TEST(NumberTextTest, NumbersFollowTheLanguagesLocale) {
  const NumberFormat english = NumberFormatOf("en_US");
  const NumberFormat german = NumberFormatOf("de_DE");
  struct Case {
    std::uint64_t bytes;
    std::string english;
    std::string german;
  };
  // Sizes below 1024 stay in bytes with grouped digits; from there on they get two decimals. 2908
  // / 1024 is 2.8398, shown as 2.84, and 1234567890 / 1024³ is 1.1498, shown as 1.15.
  const Case cases[] = {
      {0, "0 bytes", "0 Byte"},
      {1023, "1,023 bytes", "1.023 Byte"},
      {1024, "1.00 KiB", "1,00 KiB"},
      {2908, "2.84 KiB", "2,84 KiB"},
      {1234567890, "1.15 GiB", "1,15 GiB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeText(english, c.bytes, "%1 bytes"), c.english);
    EXPECT_EQ(SizeText(german, c.bytes, "%1 Byte"), c.german);
  }
  EXPECT_EQ(CountText(german, 1234567), "1.234.567");
  EXPECT_EQ(CountText(NumberFormatOf(""), 1234567), "1,234,567");
  // Hours appear only once there are some; the minutes then get two digits, as in 3605 = 3600 + 5.
  EXPECT_EQ(DurationText(65), "1:05");
  EXPECT_EQ(DurationText(3605), "1:00:05");
}

TEST(TerminalProgressTextsTest, TheShippedGermanFileGivesAGermanLine) {
  LanguageFiles languages(CORVANE_LANG_FOLDER);
  languages.ChangeLanguage("Deutsch");
  std::ostringstream terminal;
  double now = 0;
  {
    TerminalProgress line(
        terminal, TerminalProgressTextsOf(languages), "Thunderbird",
        [] { return std::optional<int>(200); }, [&now] { return now; });
    line.SetProgressFigures(BackupFigures(0));
    now = 2.0;
    // 4.5 of 10 MiB is 45%, and over two seconds 2.25 MiB/s. The remaining 5.5 MiB need about 2.44
    // seconds, shown as 0:03, so the time left is rounded up. No group caption was set, so no item
    // stands after the client.
    line.SetProgressFigures(BackupFigures(4 * 1024 * 1024 + 512 * 1024));
  }
  const std::vector<std::string> lines = DrawnLines(terminal.str());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Thunderbird | 45 % | 4,50 MiB von 10,00 MiB | 2,25 MiB/s | noch 0:03 | "
                      "C:\\Mail\\Inbox");
}

} // namespace
} // namespace corvane::shell
