// The figures beside a job's bar during a real backup of the sample's clients, in each
// shipped language: the file in work, the bytes and files done of the whole in the
// language's number format, and the speed and time left.

#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include <QDateTime>
#include <QLabel>

#include "modal_driver.h"
#include "program_fixture.h"
#include "shell/ui/language_locale.h"
#include "shell/ui/progress_details.h"
#include "shell/ui/progress_dialogs.h"
#include "support/thunderbird_fixture.h"
#include "thunderbird_backup.h"

namespace corvane::shell::ui {
namespace {

// What the dialog showed while its job ran.
struct Seen {
  std::set<std::string> files;
  std::vector<QString> done;
  std::set<QString> speeds;
};

class ProgressTextsTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {
protected:
  ProgressTextsTest() {
    testing::WriteThunderbird(prefix_, ThunderbirdFolder());
    // A mailbox large enough that the engine reports within it, not only between files.
    prefix_.WriteFile(ThunderbirdFolder() + "\\Profiles\\k3x9.default\\Mail\\Local Folders\\Big",
                      std::string(3 << 20, 'm'));
    prefix_.MakeFolder("C:\\Backups");
  }

  QString Text(std::string_view key) { return QString::fromStdString(Context().Text(key)); }
};

TEST_P(ProgressTextsTest, ABackupShowsItsFileBytesSpeedAndTimeLeftInTheLanguagesFormat) {
  ProgramContext& context = Context();
  context.Languages().ChangeLanguage(GetParam());
  const QLocale locale = LanguageLocale(context.Languages());
  Seen seen;
  ModalDriver driver;
  driver.When<TForm2>(
      "figures while the job runs",
      [&](TForm2& dialog) {
        if (dialog.CurrentState() == JobDialog::State::kRunning &&
            !dialog.Details().FileText().isEmpty()) {
          seen.files.insert(dialog.Details().FileText().toStdString());
          seen.done.push_back(dialog.Details().DoneText());
          seen.speeds.insert(dialog.Details().SpeedText());
        }
        return dialog.CurrentState() == JobDialog::State::kFinished;
      },
      [&](TForm2& dialog) {
        // The outcome in the language's words; the English ones as the wizard says them.
        const QString status = dialog.findChild<QLabel*>("Label3")->text();
        const QString sentence = dialog.findChild<QLabel*>("Label1")->text();
        EXPECT_EQ(status, Text("Message18"));
        EXPECT_EQ(sentence, Text("Message19"));
        if (std::string_view(GetParam()) == "English") {
          EXPECT_EQ(status, "Backup successfully completed.");
          EXPECT_EQ(sentence, "Corvane has successfully backed up your email data to:");
        }
        dialog.close();
      });
  const JobOutcome outcome = TForm2::RunBackup(context, WholeThunderbird(), std::nullopt, nullptr);
  ASSERT_EQ(outcome.state, OutcomeState::kSucceeded) << outcome.statusLine;

  const std::vector<archive::FileRow>& rows = context.Session().FileList();
  std::set<std::string> sources;
  for (const archive::FileRow& row : rows)
    sources.insert(row.name);
  ASSERT_FALSE(seen.files.empty());
  for (const std::string& file : seen.files)
    EXPECT_TRUE(sources.contains(file)) << file;

  // Every figure is one of the whole: "<done> of <total> (file <n> of <rows>)".
  const std::uint64_t total = std::accumulate(
      rows.begin(), rows.end(), std::uint64_t{0},
      [](std::uint64_t sum, const archive::FileRow& row) { return sum + row.size; });
  const QString totalText = FormatBytes(locale, total);
  const QString rowCount = locale.toString(static_cast<qulonglong>(rows.size()));
  for (const QString& done : seen.done)
    EXPECT_TRUE(done.contains(totalText)) << done.toStdString();
  EXPECT_EQ(seen.done.back(), Text("MessageProgressBytesOf").arg(totalText, totalText) +
                                  QStringLiteral(" (") +
                                  Text("MessageProgressFilesOf").arg(rowCount, rowCount) + ')');
  if (std::string_view(GetParam()) == "Deutsch") {
    EXPECT_TRUE(seen.done.back().contains(" von ")) << seen.done.back().toStdString();
    EXPECT_TRUE(totalText.contains(',')) << totalText.toStdString();
  }
  for (const QString& speed : seen.speeds) {
    EXPECT_TRUE(speed == Text("MessageProgressEstimating") ||
                speed.endsWith(Text("MessageProgressPerSecond").remove("%1")))
        << speed.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, ProgressTextsTest,
                         ::testing::Values("English", "Deutsch"));

// Sizes and dates follow the language, whatever the host's locale is.
TEST(LanguageLocaleTest, SizesAndDatesFollowTheLanguage) {
  const QLocale german("de_DE");
  const QLocale english("en_US");
  EXPECT_EQ(FormatBytes(german, 2908), "2,84 KiB");
  EXPECT_EQ(FormatBytes(english, 2908), "2.84 KiB");
  const QDateTime when(QDate(2026, 12, 18), QTime(14, 5));
  EXPECT_TRUE(FormatDateTime(german, when).startsWith("18.12.2026"))
      << FormatDateTime(german, when).toStdString();
  EXPECT_TRUE(FormatDateTime(english, when).startsWith("12/18/2026"))
      << FormatDateTime(english, when).toStdString();
  EXPECT_EQ(FormatDuration(65), "1:05");
  EXPECT_EQ(FormatDuration(3605), "1:00:05");
}

} // namespace
} // namespace corvane::shell::ui
