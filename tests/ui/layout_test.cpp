// Every window, tab, wizard page and dialog in every shipped language shows each of its
// controls whole, at the size it opens with and at the smallest size it can be given. The
// test program runs at scale 1 and once more at scale 2 (QT_SCALE_FACTOR), as CTest
// registers it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include "layout_walk.h"
#include "modal_driver.h"
#include "program_fixture.h"
#include "shell/ui/about_box.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/main_window.h"
#include "shell/ui/open_backup_dialog.h"
#include "shell/ui/options_panel.h"
#include "shell/ui/password_form.h"
#include "shell/ui/progress_dialogs.h"
#include "shell/ui/running_programs_form.h"
#include "shell/ui/schedule_panel.h"
#include "shell/ui/verify_dialog.h"
#include "shell/ui/volume_form.h"
#include "shell/ui/wizard_pages.h"
#include "support/thunderbird_fixture.h"
#include "thunderbird_backup.h"

namespace corvane::shell::ui {
namespace {

// Each test below loops over these names, so a layout is checked only in a language listed here.
constexpr const char* kLanguages[] = {"English", "Deutsch"};

// Showing, resizing or recaptioning a widget queues layout work as events, and handling one event
// may queue another. Three passes let nested layouts catch up. Without them the sizes read
// afterwards could still be those from before the change.
void Settle() {
  for (int pass = 0; pass < 3; ++pass)
    QCoreApplication::processEvents();
}

// The window as it opened, then at its smallest: no control may be cut in either.
void ExpectWhole(QWidget& window, const std::string& where) {
  Settle();
  const std::vector<LayoutFault> opened = LayoutFaults(window);
  EXPECT_TRUE(opened.empty()) << where << " as opened at " << window.width() << "x"
                              << window.height() << ":\n"
                              << Describe(opened);
  const QSize before = window.size();
  // The smallest size is the larger of the hint and the set minimum in each direction. A hint of
  // 400x300 with a minimum of 350x320 gives 400x320. An invalid hint of -1x-1 leaves just the set
  // minimum.
  window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
  Settle();
  const std::vector<LayoutFault> smallest = LayoutFaults(window);
  EXPECT_TRUE(smallest.empty()) << where << " at its smallest, " << window.width() << "x"
                                << window.height() << ":\n"
                                << Describe(smallest);
  // The former size comes back because callers pass the same window again for its next tab or
  // page, and the smallest size must not carry over. Mnemonics do not depend on the size, so they
  // are checked once, after the two walks.
  window.resize(before);
  Settle();
  const std::vector<LayoutFault> mnemonics = MnemonicFaults(window);
  EXPECT_TRUE(mnemonics.empty()) << where << ":\n" << Describe(mnemonics);
}

// A window the user may resize grows as far as asked and shrinks no further than its
// minimum.
void ExpectResizable(QWidget& window, const std::string& where) {
  SCOPED_TRACE(where);
  Settle();
  const QSize least = window.minimumSize();
  // A window without a set minimum would make the shrinking half meaningless, so the check stops
  // here. An ASSERT leaves only this function; the calling test goes on.
  ASSERT_FALSE(least.isEmpty());
  const QSize larger = least + QSize(300, 200);
  window.resize(larger);
  Settle();
  EXPECT_EQ(window.size(), larger);
  // Asks for less than allowed in both directions. With a minimum of 550x440 the window grows to
  // 850x640, is then asked for 450x340 and must stop at 550x440. It stays at its minimum
  // afterwards, so a caller that wants the opening size walked has to call ExpectWhole first, as
  // the dialog tests do.
  window.resize(least - QSize(100, 100));
  Settle();
  EXPECT_EQ(window.size(), least);
}

class LayoutTest : public ProgramTest {
protected:
  // Written in the constructor, before a test body first asks for the context, so that the program
  // finds an installed client from its start.
  LayoutTest() { testing::WriteThunderbird(prefix_, ThunderbirdFolder()); }

  // The language's captions, as the prompts take them.
  std::optional<CaptionSource> Captions() { return Context().Languages().Captions(); }
};

// One window goes through both languages, so this also covers captions replaced in a window
// already laid out. The language is changed on the context directly, which is why the window is
// told through LanguageChanged before anything is measured.
TEST_F(LayoutTest, EveryTabAndWizardPageShowsItsControlsWhole) {
  ProgramContext& context = Context();
  TForm1 window(context);
  window.show();
  for (const char* language : kLanguages) {
    context.Languages().ChangeLanguage(language);
    window.LanguageChanged();
    window.SwitchMode(false);
    ExpectResizable(window, std::string(language) + " tabs");
    // Tabs and pages are counted from the widgets, so a new one is walked without a change here.
    for (int tab = 0; tab < window.Tabs().count(); ++tab) {
      window.Tabs().setCurrentIndex(tab);
      ExpectWhole(window,
                  std::string(language) + " tab " + window.Tabs().tabText(tab).toStdString());
    }
    window.SwitchMode(true);
    ExpectResizable(window, std::string(language) + " wizard");
    WizardPages& wizard = window.Wizard();
    for (int page = 0; page < wizard.count(); ++page) {
      wizard.setCurrentIndex(page);
      // The bottom panel as each page shows it: no navigation on the welcome page, "Home"
      // on the result pages, "< Back" and "Next >" elsewhere.
      const bool result = page == kBackupResultPage || page == kRestoreResultPage;
      // The page is set by index, past the wizard's own navigation, so the test has to set the
      // three buttons itself. It does so before the walk, because LayoutFaults skips hidden
      // controls and a button left hidden would go unchecked.
      window.findChild<QPushButton*>("Button20")->setVisible(page != kWelcomePage && !result);
      window.findChild<QPushButton*>("Button21")->setVisible(page != kWelcomePage && !result);
      window.findChild<QPushButton*>("Button22")->setVisible(result);
      ExpectWhole(window, std::string(language) + " wizard page " +
                              wizard.widget(page)->objectName().toStdString());
    }
    // Repeated after the loop, so that growing and shrinking are also tried with the last page
    // showing.
    ExpectResizable(window, std::string(language) + " wizard");
    window.SwitchMode(false);
  }
}

// Both dialogs are built anew in each round, after the language has changed, so they need no call
// to pick up new captions.
TEST_F(LayoutTest, TheOptionsAndScheduleDialogsShowTheirControlsWhole) {
  for (const char* language : kLanguages) {
    Context().Languages().ChangeLanguage(language);
    TForm9 options(Context());
    options.show();
    ExpectWhole(options, std::string(language) + " options dialog");
    ExpectResizable(options, std::string(language) + " options dialog");
    TForm10 schedule(Context());
    schedule.show();
    ExpectWhole(schedule, std::string(language) + " schedule dialog");
    ExpectResizable(schedule, std::string(language) + " schedule dialog");
  }
}

TEST_F(LayoutTest, TheAboutBoxAndThePromptsShowTheirControlsWhole) {
  for (const char* language : kLanguages) {
    Context().Languages().ChangeLanguage(language);
    // The prompts below receive a pointer into this optional, so it must outlive them. Being
    // declared first in the loop body, it is destroyed last.
    const std::optional<CaptionSource> captions = Captions();
    ASSERT_TRUE(captions.has_value());

    TForm4 about;
    // This dialog is built without a context, so its captions are put in from outside, and before
    // it is shown, so that the first walk already measures the translated texts.
    ApplyCaptions(about, *captions);
    about.show();
    ExpectWhole(about, std::string(language) + " About box");
    ExpectResizable(about, std::string(language) + " About box");

    Tpasswordform1 password({Context().Text("Message33"), {}}, &*captions);
    password.show();
    ExpectWhole(password, std::string(language) + " password prompt");
    ExpectResizable(password, std::string(language) + " password prompt");

    platform::RunningProgramsRequest running;
    running.windowTitles = {"Inbox - Mail", "Write: Monthly report"};
    TForm5 programs(running, &*captions);
    programs.show();
    ExpectWhole(programs, std::string(language) + " running programs");
    ExpectResizable(programs, std::string(language) + " running programs");

    // A request to read volume 2, with the matching ".002" file as its path, gives the prompt a
    // long path to fit in.
    const platform::VolumeRequest volume{platform::VolumeDirection::kReading,
                                         2,
                                         Context().Text("Message14") + " 2",
                                         {},
                                         "C:\\Backups\\ThunderbirdBackup 31-12-2008.cvb.002"};
    // Passed by pointer as well, so it is declared ahead of the form that uses it.
    const platform::PathMapper paths(Context().Prefix());
    TVolumeForm next(volume, &*captions, &paths);
    next.show();
    ExpectWhole(next, std::string(language) + " next volume");
    ExpectResizable(next, std::string(language) + " next volume");
  }
}

TEST_F(LayoutTest, TheBackupDialogShowsItsControlsWholeWhenTheJobIsOver) {
  for (const char* language : kLanguages) {
    Context().Languages().ChangeLanguage(language);
    ASSERT_TRUE(Context().Files().CreateFolder("C:\\Backups").ok());
    ModalDriver driver;
    // RunBackup does not return while its dialog is open, so the checks run from inside, once the
    // dialog reports that its job is finished. The click on Button1 then closes the dialog and
    // lets RunBackup return.
    driver.When<TForm2>(
        "finished",
        [](TForm2& dialog) { return dialog.CurrentState() == JobDialog::State::kFinished; },
        [&](TForm2& dialog) {
          ExpectWhole(dialog, std::string(language) + " backup dialog");
          dialog.findChild<QPushButton*>("Button1")->click();
        });
    (void)TForm2::RunBackup(Context(), WholeThunderbird(), std::nullopt, nullptr);
  }
}

// The lists of archives fit their columns to their width at every size: a long name is
// shortened, whole in its tooltip, and no list scrolls sideways.
TEST_F(LayoutTest, LongArchiveNamesAreShortenedRatherThanScrolledSideways) {
  // The umlauts make the lookups and tooltip comparisons below cover the conversion between UTF-8
  // and QString too.
  const std::string longName =
      "ThunderbirdBackup Arbeitsrechner im Büro mit allen Postfächern und Ordnern 31-12-2008.cvb";
  // One byte is enough content: both lists are expected to show these files without their being
  // readable archives.
  prefix_.WriteFile("C:\\Backups\\" + longName, "x");
  prefix_.WriteFile("C:\\Backups\\EudoraBackup 31-12-2008.cvb", "x");
  ProgramContext& context = Context();
  context.Settings().BackupDir = "C:\\Backups\\";
  for (const char* language : kLanguages) {
    context.Languages().ChangeLanguage(language);
    OpenBackupDialog dialog(context, "C:\\Backups\\");
    dialog.show();
    auto& list = *dialog.findChild<BackupList*>("BackupList");
    ASSERT_EQ(list.topLevelItemCount(), 2);
    // The search compares the item's stored text, not what is painted. An exact match in column 3
    // therefore shows that the name is kept whole and shortened only on the screen.
    const QTreeWidgetItem& row =
        *list.findItems(QString::fromStdString(longName), Qt::MatchExactly, 3).value(0);
    EXPECT_EQ(row.toolTip(3).toStdString(), longName);
    ExpectWhole(dialog, std::string(language) + " Open backup dialog");

    TForm1 window(context);
    window.show();
    window.LanguageChanged();
    window.SwitchMode(false);
    window.Tabs().setCurrentIndex(1);
    ExpectWhole(window, std::string(language) + " Restore tab with long names");
    window.SwitchMode(true);
    window.Wizard().Widgets().restore->click();
    window.Wizard().ShowArchiveFolder("C:\\Backups\\");
    const QTableWidget& archives = *window.Wizard().Widgets().archiveList;
    ASSERT_EQ(archives.rowCount(), 2);
    EXPECT_EQ(archives.findItems(QString::fromStdString(longName), Qt::MatchExactly)
                  .value(0)
                  ->toolTip()
                  .toStdString(),
              longName);
    ExpectWhole(window, std::string(language) + " wizard archive page with long names");
  }
}

TEST_F(LayoutTest, TheVerifyDialogShowsItsControlsWholeWhileItRuns) {
  // The archive is made once and verified in each language. The macro is needed because an ASSERT
  // failing inside the helper would end only the helper.
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(Context(), prefix_));
  for (const char* language : kLanguages) {
    Context().Languages().ChangeLanguage(language);
    ModalDriver driver;
    // The dialog is caught while its job still runs, unlike the backup dialog above, so the
    // controls are measured in their running state. The click then comes before the job is over.
    driver.When<VerifyDialog>(
        "running",
        [](VerifyDialog& dialog) { return dialog.CurrentState() == JobDialog::State::kRunning; },
        [&](VerifyDialog& dialog) {
          ExpectWhole(dialog, std::string(language) + " verify dialog");
          dialog.findChild<QPushButton*>("Button1")->click();
        });
    (void)VerifyDialog::Run(Context(), kThunderbirdArchive, false, nullptr);
  }
}

} // namespace
} // namespace corvane::shell::ui
