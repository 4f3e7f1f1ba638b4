// Sizes and dates in the lists and fields of the window follow the language in force, not
// the host's locale: a German window lists "2,84 KiB" and "18.12.2026".

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>

#include "program_fixture.h"
#include "settings/date_time.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/schedule_panel.h"
#include "shell/ui/wizard_pages.h"

namespace corvane::shell::ui {
namespace {

namespace fs = std::filesystem;

constexpr char kBackupFolder[] = "C:\\Backups\\";

class LanguageFormatTest : public ProgramTest {
protected:
  // One backup of 2908 bytes, whose size needs a decimal separator in every language.
  LanguageFormatTest() { prefix_.WriteFile("C:\\Backups\\EudoraBackup 1-1-2008.cvb", Bytes()); }
  static std::string Bytes() { return std::string(2908, 'x'); }

  // The backup was written at noon of 18 December 2026, local time, so that no time zone
  // moves its day.
  void DateTheBackup() {
    const QDateTime noon(QDate(2026, 12, 18), QTime(12, 0));
    const auto since = std::chrono::seconds(noon.toSecsSinceEpoch());
    fs::last_write_time(
        prefix_.HostPath("C:\\Backups\\EudoraBackup 1-1-2008.cvb"),
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(since)));
  }
};

TEST_F(LanguageFormatTest, BackupListsAndTheScheduleDayUseTheLanguagesFormat) {
  struct Case {
    const char* language;
    const char* size;
    // The day the backup was written and the schedule's start day.
    const char* written;
    const char* start;
  };
  const Case cases[] = {{"English", "2.84 KiB", "12/18/2026", "1/4/2027"},
                        {"Deutsch", "2,84 KiB", "18.12.2026", "04.01.2027"}};
  ProgramContext& context = Context();
  context.Settings().BackupDate = settings::EncodeDateTime({2027, 1, 4});
  DateTheBackup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    context.Languages().ChangeLanguage(c.language);
    const QString day = c.written;

    BackupList list(context);
    list.ShowFolder(kBackupFolder);
    ASSERT_EQ(list.topLevelItemCount(), 1);
    const QTreeWidgetItem& row = *list.topLevelItem(0);
    EXPECT_EQ(row.text(2).toStdString(), c.size);
    EXPECT_TRUE(row.text(1).startsWith(day)) << row.text(1).toStdString();

    // The wizard's archive page lists the same backup alike.
    QWidget form;
    form.setObjectName("Form1");
    WizardPages wizard(
        context, {new QPushButton(&form), new QPushButton(&form), new QPushButton(&form)}, &form);
    wizard.ShowArchiveFolder(kBackupFolder);
    const QTableWidget& archives = *wizard.Widgets().archiveList;
    ASSERT_EQ(archives.rowCount(), 1);
    EXPECT_EQ(archives.item(0, 1)->text().toStdString(), c.size);
    EXPECT_TRUE(archives.item(0, 3)->text().startsWith(day))
        << archives.item(0, 3)->text().toStdString();

    // The schedule's start day.
    SchedulePanel panel(context, SchedulePanel::Place::kTab);
    const auto& field = *panel.findChild<QDateEdit*>("DateTime1");
    EXPECT_EQ(field.text().toStdString(), c.start);
  }
}

} // namespace
} // namespace corvane::shell::ui
