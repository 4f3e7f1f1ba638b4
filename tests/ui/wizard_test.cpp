/*
 * Walks the wizard from page to page as a user does and checks the page reached, the controls, the
 * job and settings in the program context, and the files written. The fixture makes the wizard on
 * first use, so a test can set up registry keys and files before it. Backups and restores really
 * run and need the event loop, so the tests wait for the result page. Answers to message boxes are
 * queued before the click that raises them, and the questions asked are read back afterwards.
 */
#include "shell/ui/wizard_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMouseEvent>
#include <QTimer>

#include "clients/client_codes.h"
#include "modal_driver.h"
#include "platform/text.h"
#include "program_fixture.h"
#include "shell/backup_job.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/open_backup_dialog.h"
#include "shell/ui/options_panel.h"
#include "support/netscape_fixture.h"
#include "support/thunderbird_fixture.h"
#include "thunderbird_backup.h"

namespace corvane::shell::ui {
namespace {

namespace fs = std::filesystem;
using platform::RootKey;

// Each installed mail client has a subkey here, and the key's default value names the default
// client. The two are independent: a default client may have no subkey.
constexpr char kMailClients[] = "\\software\\clients\\mail";

// Runs the event loop until the condition holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& condition) {
  // The condition is tested before the clock, so one that already holds returns at once, and a run
  // that takes over 60000 ms, one minute, gives false for the caller's ASSERT to report.
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 60000) return false;
    // The job goes on through events, so merely sleeping would stop it. Each turn runs a loop for
    // about 20 ms and then looks at the condition again.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// The release alone is enough for the labels of the client page, so no press is sent. The event
// goes straight to the widget, which therefore need not be on a shown window.
void ClickOn(QWidget& widget) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &release);
}

// Gives the rows' texts from top to bottom, all of them or just the ticked ones. Comparing the two
// results for one list tells whether everything in it is ticked.
std::vector<std::string> Captions(const QListWidget& list, bool tickedOnly = false) {
  std::vector<std::string> captions;
  for (int row = 0; row < list.count(); ++row) {
    if (!tickedOnly || list.item(row)->checkState() == Qt::Checked)
      captions.push_back(list.item(row)->text().toStdString());
  }
  return captions;
}

void TickAll(QListWidget& list, bool ticked) {
  for (int row = 0; row < list.count(); ++row)
    list.item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

class WizardTest : public ProgramTest {
protected:
  // Sets up the client's files and registry key but not the wizard, so that a test can still add
  // clients of its own before the wizard looks for them.
  WizardTest() {
    testing::WriteThunderbird(prefix_, ThunderbirdFolder());
    MailClientKey("Mozilla Thunderbird");
  }

  // The key is created without a value; its presence is what counts.
  void MailClientKey(const std::string& name) {
    EXPECT_TRUE(registry_.Key(RootKey::kLocalMachine, std::string(kMailClients) + "\\" + name)
                    .Create()
                    .ok());
  }

  // The wizard in a window named like the main window, with the bottom panel's buttons.
  WizardPages& Wizard() {
    // Later calls return the same wizard with its page and ticks unchanged. The folders below are
    // set on the first call, so a test that wants another backup folder has to set it after that.
    if (wizard_ != nullptr) return *wizard_;
    Context().Settings().BackupDir = "C:\\Backups\\";
    Context().Job().currentBackupFolder = "C:\\Backups\\";
    form_ = std::make_unique<QWidget>();
    // Captions are looked up by the form's name and the control's name, so "Form1" and the button
    // names below have to match those of the main window.
    form_->setObjectName("Form1");
    // The buttons are made first because the wizard takes them in its constructor. The form is the
    // parent of all four and deletes them; the fixture's pointers do not own them.
    back_ = new QPushButton(form_.get());
    next_ = new QPushButton(form_.get());
    home_ = new QPushButton(form_.get());
    back_->setObjectName("Button20");
    next_->setObjectName("Button21");
    home_->setObjectName("Button22");
    wizard_ = new WizardPages(Context(), {back_, next_, home_}, form_.get());
    wizard_->ShowWelcome();
    return *wizard_;
  }
  // This and Page() make the wizard if there is none yet. The button pointers are null until then,
  // so a test calls one of these, or Wizard(), before it uses next_ or back_.
  const WizardWidgets& W() { return Wizard().Widgets(); }
  int Page() { return Wizard().currentIndex(); }

  const ClientChoice& Client(archive::ClientCode code) {
    for (const ClientChoice& choice : W().clients)
      if (choice.code == code) return choice;
    // A code without an entry on the client page is a mistake in the test, and the exception ends
    // that test.
    throw std::logic_error("no such client");
  }

  // From the welcome page to the ready-to-back-up page with Thunderbird and everything.
  void WalkToReadyToBackUp() {
    W().backup->click();
    ClickOn(*Client(clients::kThunderbird).label);
    // Clicks "Next >" once for each page between the two, which relies on the page numbers being
    // consecutive and on every page accepting its preset values.
    for (int page = kClientPage; page < kReadyToBackUpPage; ++page)
      next_->click();
    ASSERT_EQ(Page(), kReadyToBackUpPage);
  }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    // Asked() also holds other kinds of question, such as the one about running programs. Those
    // are left out, so a test can compare the exact list of messages.
    std::vector<std::string> texts;
    for (const testing::AskedQuestion& asked : prompts_->Asked())
      if (const auto* message = std::get_if<platform::MessageRequest>(&asked))
        texts.push_back(message->text);
    return texts;
  }
  std::string Text(const char* key) { return Context().Text(key); }

  // Owns the buttons and the wizard. As a member of the derived class it is destroyed before the
  // base fixture, whose context the wizard uses.
  std::unique_ptr<QWidget> form_;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* home_ = nullptr;
  WizardPages* wizard_ = nullptr;
};

TEST_F(WizardTest, ClientPageGreysWhatIsNotInstalledAndStartsOnTheDefaultClient) {
  platform::Registry& registry = registry_;
  // Eudora becomes the default client without a subkey of its own, so it is the default and yet
  // not installed. This has to precede W(), which makes the wizard.
  ASSERT_TRUE(registry.Key(RootKey::kLocalMachine, kMailClients).SetString("", "Eudora").ok());
  W().backup->click();
  ASSERT_EQ(Page(), kClientPage);
  EXPECT_FALSE(back_->isHidden());
  EXPECT_FALSE(next_->isHidden());

  for (const ClientChoice& choice : W().clients) {
    // Internet Explorer counts as installed although the fixture adds nothing for it.
    const bool installed =
        choice.code == clients::kThunderbird || choice.code == clients::kInternetExplorer;
    EXPECT_EQ(choice.button->isEnabled(), installed) << choice.code;
    EXPECT_EQ(choice.label->isEnabled(), installed) << choice.code;
  }
  // The default client is chosen even when it is not installed; the lists then stay empty.
  EXPECT_EQ(Context().Job().jobClientCode, clients::kEudora);
  EXPECT_TRUE(Client(clients::kEudora).button->isChecked());

  // The label of a client that is not installed is disabled, so clicking it leaves the choice at
  // Eudora.
  ClickOn(*Client(clients::kOutlook).label);
  EXPECT_EQ(Context().Job().jobClientCode, clients::kEudora);
  ClickOn(*Client(clients::kThunderbird).label);
  EXPECT_EQ(Context().Job().jobClientCode, clients::kThunderbird);
  EXPECT_TRUE(Client(clients::kThunderbird).button->isChecked());
  EXPECT_FALSE(Client(clients::kEudora).button->isChecked());
}

TEST_F(WizardTest, VersionListOffersEachInstalledVersionOfTheFamily) {
  // Sets up both versions of the family before the wizard is made. The client page has one entry
  // for them, and the version is chosen on the next page.
  testing::WriteMozilla(prefix_, AppData());
  ASSERT_TRUE(registry_.Key(RootKey::kCurrentUser, "\\Software\\Netscape\\Netscape Navigator")
                  .Create()
                  .ok());
  MailClientKey("Netscape Messenger");
  W().backup->click();
  ClickOn(*Client(clients::kNetscape).label);
  next_->click();
  ASSERT_EQ(Page(), kBackupItemsPage);

  QComboBox& versions = *W().versions;
  EXPECT_FALSE(versions.isHidden());
  ASSERT_EQ(versions.count(), 2);
  EXPECT_EQ(versions.itemText(0), "6.x/7.x");
  EXPECT_EQ(versions.itemText(1), "4.x");
  // The first version of the list is taken at once: the job's code changes from the family's to
  // that of 6.x/7.x without a choice by the user.
  EXPECT_EQ(Context().Job().jobClientCode, clients::kNetscape6);
  EXPECT_FALSE(Captions(*W().backupLists.identities).empty());
  // Everything is ticked to begin with.
  EXPECT_EQ(Captions(*W().backupLists.identities, true), Captions(*W().backupLists.identities));

  // Setting the current index from code does not emit activated(), which stands for a choice by
  // the user, so the test emits it.
  emit versions.activated(1);
  EXPECT_EQ(Context().Job().jobClientCode, clients::kNetscape4);

  // A family without versions hides the list.
  back_->click();
  ClickOn(*Client(clients::kThunderbird).label);
  next_->click();
  EXPECT_TRUE(versions.isHidden());
  EXPECT_EQ(Context().Job().jobClientCode, clients::kThunderbird);
}

TEST_F(WizardTest, NextKeepsThePageWhileItsCheckFails) {
  W().backup->click();
  ClickOn(*Client(clients::kThunderbird).label);
  next_->click();
  ASSERT_EQ(Page(), kBackupItemsPage);
  ASSERT_FALSE(Captions(*W().backupLists.identities).empty());
  ASSERT_FALSE(Captions(*W().backupLists.items).empty());

  // One answer for each of the three refusals below, queued in advance: no identity ticked, no
  // item ticked, no file name.
  prompts_->AnswerMessage(platform::MessageAnswer::kOk)
      .AnswerMessage(platform::MessageAnswer::kOk)
      .AnswerMessage(platform::MessageAnswer::kOk);
  TickAll(*W().backupLists.identities, false);
  next_->click();
  EXPECT_EQ(Page(), kBackupItemsPage);
  TickAll(*W().backupLists.identities, true);
  TickAll(*W().backupLists.items, false);
  next_->click();
  EXPECT_EQ(Page(), kBackupItemsPage);
  // One ticked item is enough to go on. It is also the mark by which the end of the test
  // recognises that the list was not filled again.
  W().backupLists.items->item(0)->setCheckState(Qt::Checked);
  next_->click();
  ASSERT_EQ(Page(), kFileNamePage);

  W().fileName->clear();
  next_->click();
  EXPECT_EQ(Page(), kFileNamePage);
  // The exact list shows that each refusal gave one message and that the step that succeeded gave
  // none.
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text("Message34"), Text("Message35"),
                                                  Text("MessageBackupPathEmpty")}));

  // Coming back to a page does not refill it: the user's ticks stay.
  back_->click();
  EXPECT_EQ(Captions(*W().backupLists.items, true),
            std::vector<std::string>{Captions(*W().backupLists.items)[0]});
}

// The file name page names the volume sizes as the Options tab and dialog do, in the
// language in force.
TEST_F(WizardTest, TheVolumeSizesAreNamedAsInTheOptions) {
  const auto names = [](const QComboBox& sizes) {
    QStringList texts;
    for (int i = 0; i < sizes.count(); ++i)
      texts << sizes.itemText(i);
    return texts;
  };
  for (const char* language : {"English", "Deutsch"}) {
    SCOPED_TRACE(language);
    Context().Languages().ChangeLanguage(language);
    // The tab and the dialog are made anew in each language, while the wizard is kept from the
    // first round. The second round thus also checks that the wizard follows a change of language.
    const OptionsPanel tab(Context(), OptionsPanel::Place::kTab);
    const TForm9 dialog(Context());
    // Takes the kept wizard back to its first page, so that both rounds walk the same way.
    Wizard().ShowWelcome();
    W().backup->click();
    ClickOn(*Client(clients::kThunderbird).label);
    next_->click();
    next_->click();
    ASSERT_EQ(Page(), kFileNamePage);
    const QStringList wizard = names(*W().volumeSize);
    // A fixed name is checked first, since three empty lists would also be equal. value() gives an
    // empty text for a missing row, so a short list fails here without a crash.
    EXPECT_EQ(wizard.value(4), "CD 700 MB");
    EXPECT_EQ(names(*tab.findChild<QComboBox*>("ComboBox4")), wizard);
    EXPECT_EQ(names(*dialog.findChild<QComboBox*>("ComboBox4")), wizard);
  }
}

TEST_F(WizardTest, FileNamePageCompletesTheNameAndChecksTheRetypedPassword) {
  W().backup->click();
  ClickOn(*Client(clients::kThunderbird).label);
  next_->click();
  next_->click();
  ASSERT_EQ(Page(), kFileNamePage);
  const WizardWidgets& w = W();
  EXPECT_EQ(w.fileName->text().toStdString(), kThunderbirdArchive);
  EXPECT_FALSE(w.password->isEnabled());
  // The rule is there before anything is typed, not only in the refusal.
  EXPECT_EQ(w.passwordRule->text().toStdString(), Text("MessagePasswordRule"));

  // The name is added to whatever is taken for a folder. "D:\Backup" gets a backslash and the
  // name, while "C:\Backups\" gets the name alone. The dot in "C:\My.Folder\Sub" belongs to a
  // folder and does not count as an extension, "C:\Mine.cvb" is kept as a file, and an empty field
  // stays empty, so that "Next >" can refuse it.
  const std::string name = "ThunderbirdBackup 31-12-2008.cvb";
  const std::vector<std::pair<std::string, std::string>> completions = {
      {"D:\\Backup", "D:\\Backup\\" + name},
      {"C:\\Backups\\", "C:\\Backups\\" + name},
      {"C:\\My.Folder\\Sub", "C:\\My.Folder\\Sub\\" + name},
      {"C:\\Mine.cvb", "C:\\Mine.cvb"},
      {"", ""},
  };
  for (const auto& [typed, completed] : completions) {
    w.fileName->setText(QString::fromStdString(typed));
    // setText() does not emit editingFinished(), so the test stands in for the user leaving the
    // field.
    emit w.fileName->editingFinished();
    EXPECT_EQ(w.fileName->text().toStdString(), completed) << typed;
  }
  // The last case left the field empty; the path is put back for the check of the job's archive
  // path below.
  w.fileName->setText(kThunderbirdArchive);

  w.usePassword->setChecked(true);
  EXPECT_TRUE(w.password->isEnabled());
  EXPECT_TRUE(w.retype->isEnabled());
  EXPECT_EQ(w.password->maxLength(), 50);
  EXPECT_EQ(w.password->echoMode(), QLineEdit::Password);
  w.password->setText("secret");
  // The two differ just in the case of the last letter, so the comparison has to be
  // case-sensitive.
  w.retype->setText("secreT");
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  emit w.retype->editingFinished();
  EXPECT_EQ(Messages(), std::vector<std::string>{Text("MessagePasswordsDiffer")});
  // The second field is emptied for another try, while the password itself stays.
  EXPECT_TRUE(w.retype->text().isEmpty());
  EXPECT_EQ(w.password->text(), "secret");
  w.retype->setText("secret");
  emit w.retype->editingFinished();
  // The count still stands at one: a matching entry raises no message.
  EXPECT_EQ(Messages().size(), 1u);

  w.multipleFiles->setChecked(true);
  EXPECT_TRUE(w.volumeSize->isEnabled());
  w.volumeSize->setCurrentIndex(1);

  // Leaving the page puts its choices into the run's settings, not into the registry.
  back_->click();
  const settings::Settings& settings = Context().Settings();
  EXPECT_TRUE(settings.BackupUsePsw);
  EXPECT_EQ(settings.StoredPassword, "secret");
  EXPECT_TRUE(settings.MultipleVolumes);
  EXPECT_EQ(settings.Volumes, 1);
  EXPECT_EQ(Context().Job().currentArchivePath, kThunderbirdArchive);

  next_->click();
  // Turning the password off empties both fields, so no typed password stays behind in them.
  w.usePassword->setChecked(false);
  EXPECT_TRUE(w.password->text().isEmpty());
  EXPECT_TRUE(w.retype->text().isEmpty());
  EXPECT_FALSE(w.retype->isEnabled());
}

TEST_F(WizardTest, BacksUpOnceTheRunningClientIsClosedAndShowsTheOutcome) {
  // With BackupMode 1 this older archive of the same client is gone once the new one is made, as
  // checked below.
  prefix_.WriteFile("C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb", "older");
  Context().Settings().BackupMode = 1;
  WalkToReadyToBackUp();

  // "Close all" keeps the page; the next "Next >" finds the client gone and goes on.
  windows_ = {{7, "Inbox - Mozilla Thunderbird", 70, "thunderbird.exe", true}};
  prompts_->AnswerRunningPrograms(platform::RunningProgramsChoice::kCloseAll);
  next_->click();
  EXPECT_EQ(Page(), kReadyToBackUpPage);
  EXPECT_EQ(terminated_, std::vector<platform::ProcessId>{70});
  // The fixture's window list does not change by itself: emptying it stands for the client having
  // closed.
  windows_.clear();
  next_->click();

  // The click starts the job, and the page changes when events have carried it to its end.
  ASSERT_TRUE(WaitFor([&] { return Page() == kBackupResultPage; }));
  const WizardWidgets& w = W();
  EXPECT_EQ(w.backupResult.outcome->text().toStdString(), Text("Message37"));
  EXPECT_EQ(w.backupResult.sentence->text().toStdString(), Text("Message40"));
  EXPECT_EQ(w.backupResultPath->text().toStdString(), kThunderbirdArchive);
  EXPECT_EQ(w.backingUp.path->text().toStdString(), kThunderbirdArchive);
  EXPECT_EQ(w.backingUp.bar->value(), 100);
  EXPECT_TRUE(fs::is_regular_file(prefix_.HostPath(kThunderbirdArchive)));
  EXPECT_FALSE(fs::exists(prefix_.HostPath("C:\\Backups\\ThunderbirdBackup 01-01-2008.cvb")));
  EXPECT_TRUE(back_->isHidden());
  EXPECT_TRUE(next_->isHidden());
  EXPECT_FALSE(home_->isHidden());

  // The wizard's controls are lent to the adapters only while its job runs.
  EXPECT_FALSE(Context().WizardControls().RestoreInOtherDirectory());

  // "Go to folder" shows the archive's folder on the host.
  fs::path opened;
  // The replacement notes the folder instead of opening a file manager.
  Wizard().SetFolderOpener([&opened](const fs::path& folder) { opened = folder; });
  w.goToFolder->click();
  std::error_code error;
  // equivalent() compares the folders themselves, so two spellings of one path agree. A folder
  // that does not exist gives false rather than an exception.
  EXPECT_TRUE(fs::equivalent(opened, prefix_.HostPath("C:\\Backups"), error)) << opened;

  home_->click();
  EXPECT_EQ(Page(), kWelcomePage);
  EXPECT_TRUE(home_->isHidden());
  // The job had turned the button off; it has to work again for the next walk through the wizard.
  EXPECT_TRUE(next_->isEnabled());
}

TEST_F(WizardTest, AbortDuringALongBackupShowsTheAbortedOutcome) {
  // Enough incompressible mail that the engine comes back to the window many times.
  std::string bytes(1 << 20, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    // The unsigned sum wraps at 2^32 by definition. The top eight bits are taken because the low
    // bits of such a generator repeat after a few steps. From 12345 the first state is 87628868,
    // and shifted right by 24 it gives the byte 5.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  for (int i = 0; i < 12; ++i) {
    prefix_.WriteFile(ThunderbirdFolder() + "\\Profiles\\k3x9.default\\Mail\\Local Folders\\Big" +
                          std::to_string(i),
                      bytes);
  }
  WalkToReadyToBackUp();

  // The page's own Abort button is live while the bottom panel's buttons are off: the
  // click arrives with the first pending events the engine lets through.
  QTimer::singleShot(0, [this] {
    EXPECT_FALSE(next_->isEnabled());
    ASSERT_TRUE(W().backingUp.abort->isEnabled());
    EXPECT_EQ(W().backingUp.abort->text().toStdString(), Text("Message7"));
    W().backingUp.abort->click();
  });
  next_->click();
  ASSERT_TRUE(WaitFor([&] { return Page() == kBackupResultPage; }));
  const WizardWidgets& w = W();
  EXPECT_EQ(w.backupResult.outcome->text().toStdString(), Text("Message38"));
  EXPECT_EQ(w.backupResult.sentence->text().toStdString(), Text("Message41"));
  // An aborted backup leaves no archive to name, so the path stays empty.
  EXPECT_TRUE(w.backupResultPath->text().isEmpty());

  home_->click();
  // The request is withdrawn on the way home; left standing, it would apply to the next job as
  // well.
  EXPECT_FALSE(Context().Session().AbortRequested());
}

// The ready page says what will be done before it is done, and the job's page labels its
// bars and ends with the whole job's figures.
TEST_F(WizardTest, ReadyPageSumsUpTheBackupAndTheJobPageShowsItsFigures) {
  // Makes the form, which the captions are applied to; form_ is null before this call.
  Wizard();
  if (std::optional<CaptionSource> captions = Context().Languages().Captions())
    ApplyCaptions(*form_, *captions);
  WalkToReadyToBackUp();
  const WizardWidgets& w = W();
  const std::string summary = w.backupSummary->text().toStdString();
  // The lines are searched for one by one, so neither their order nor further lines matter. Chosen
  // items share a line, separated by commas.
  for (const std::string& line : {Text("MessageSummaryClient") + " Thunderbird",
                                  Text("MessageSummaryIdentities") + " default",
                                  Text("MessageSummaryItems") + " Settings, Emails",
                                  Text("MessageSummaryBackupFile") + " " + kThunderbirdArchive,
                                  Text("MessageSummaryPassword") + " " + Text("MessageSummaryNo")})
    EXPECT_NE(summary.find(line), std::string::npos) << line << "\n in: " << summary;

  next_->click();
  ASSERT_TRUE(WaitFor([&] { return Page() == kBackupResultPage; }));
  EXPECT_EQ(w.wholeBackupLabel->text().toStdString(), Text("MessageProgressWholeBackup"));
  EXPECT_TRUE(w.backingUp.abort->isHidden());
  // The same number goes into both places of the text: the files done must equal the files in all,
  // as counted by the session's list.
  const QString done = w.backingUp.details->DoneText();
  const std::size_t rows = Context().Session().FileList().size();
  EXPECT_TRUE(done.endsWith(
      QString::fromStdString(Text("MessageProgressFilesOf")).arg(rows).arg(rows) + ')'))
      << done.toStdString();
  EXPECT_TRUE(w.backingUp.details->FileText().endsWith("infobak.ini"))
      << w.backingUp.details->FileText().toStdString();
  // The manifests come after the last item: the line names the file, not a bare prefix.
  EXPECT_NE(w.progressLine->text().toStdString(), Text("Message36"));
}

TEST_F(WizardTest, RestoresIntoAnotherFolderWithoutTouchingTheClient) {
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(Context(), prefix_));
  // The client's folder is removed after the backup, so that its absence at the end proves that
  // nothing was restored there.
  fs::remove_all(prefix_.HostPath(ThunderbirdFolder()));
  const settings::ColumnWidths widths;

  W().restore->click();
  ASSERT_EQ(Page(), kArchivePage);
  QTableWidget& list = *W().archiveList;
  // The name column is as wide as the settings say, or as the longest name needs.
  EXPECT_GE(list.columnWidth(0), widths.Col1);
  EXPECT_EQ(list.columnWidth(3), widths.Col4);
  // The columns have their headings, not numbers.
  EXPECT_EQ(list.horizontalHeaderItem(0)->text().toStdString(),
            *Context().Languages().Captions()->Caption("Form1", "ListView1.Columns[0]"));
  // Of these two files just the second is listed, as the extension is compared without regard to
  // case. It is no archive at all, which does not keep it off the list.
  prefix_.WriteFile("C:\\Backups\\notes.txt", "x");
  prefix_.WriteFile("C:\\Backups\\OTHER.CVB", "not ours");
  // The page listed the folder before the two files were written, so it has to be shown again.
  Wizard().ShowArchiveFolder("C:\\Backups\\");
  ASSERT_EQ(list.rowCount(), 2);
  // The newest first.
  EXPECT_EQ(list.item(0, 0)->text(), "OTHER.CVB");
  EXPECT_GE(list.columnWidth(0), 160);
  EXPECT_GE(list.columnWidth(0), list.fontMetrics().horizontalAdvance(list.item(1, 0)->text()));
  EXPECT_EQ(list.columnWidth(2), 80);
  EXPECT_EQ(list.item(1, 4)->text(), "Thunderbird");

  // Double-clicking the archive chooses it and goes on.
  list.setCurrentCell(1, 0);
  EXPECT_TRUE(platform::EqualsNoCase(Context().Job().currentArchivePath, kThunderbirdArchive))
      << Context().Job().currentArchivePath;
  emit list.cellDoubleClicked(1, 0);
  ASSERT_EQ(Page(), kRestoreItemsPage);
  EXPECT_EQ(Context().Job().jobClientCode, clients::kThunderbird);
  EXPECT_EQ(Captions(*W().restoreLists.identities, true), std::vector<std::string>{"default"});
  EXPECT_EQ(Captions(*W().restoreLists.items, true), Captions(*W().restoreLists.items));

  next_->click();
  ASSERT_EQ(Page(), kLocationPage);
  const WizardWidgets& w = W();
  EXPECT_TRUE(w.restoreDirect->isChecked());
  EXPECT_FALSE(w.otherFolder->isEnabled());
  w.restoreOther->setChecked(true);
  EXPECT_TRUE(w.otherFolder->isEnabled());
  EXPECT_TRUE(w.browseFolder->isEnabled());
  // No folder has been given yet, so "Next >" is refused with one message.
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  next_->click();
  EXPECT_EQ(Page(), kLocationPage);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text("Message3")});

  // The folder picker puts the Windows path of the host folder chosen into the field.
  prefix_.MakeFolder("C:\\Restored");
  {
    ModalDriver driver;
    // The picker works with host paths, so the Windows path is translated for it. accept() is
    // protected in QFileDialog but public in QDialog; the call through the base still runs the
    // picker's own version, as it is virtual.
    driver.When<QFileDialog>("choose the folder", [this](QFileDialog& dialog) {
      dialog.selectFile(QString::fromStdString(prefix_.HostPath("C:\\Restored").string()));
      // The dialog's own accept() checks the choice as its "Choose" button does.
      static_cast<QDialog&>(dialog).accept();
    });
    w.browseFolder->click();
  }
  EXPECT_TRUE(platform::EqualsNoCase(w.otherFolder->text().toStdString(), "C:\\Restored"))
      << w.otherFolder->text().toStdString();
  next_->click();
  ASSERT_EQ(Page(), kReadyToRestorePage);
  // The ready page names where the data goes before it goes there.
  const std::string summary = w.restoreSummary->text().toStdString();
  EXPECT_NE(summary.find(Text("MessageSummaryBackupFile") + " "), std::string::npos) << summary;
  EXPECT_NE(
      summary.find(Text("MessageSummaryRestoreTo") + " " + w.otherFolder->text().toStdString()),
      std::string::npos)
      << summary;
  next_->click();
  ASSERT_TRUE(WaitFor([&] { return Page() == kRestoreResultPage; }));
  EXPECT_EQ(w.restoreResult.outcome->text().toStdString(), Text("Message43"));
  EXPECT_EQ(w.restoreResult.sentence->text().toStdString(), Text("Message46"));
  EXPECT_EQ(w.restoring.bar->value(), 100);
  // Compares the whole tree with the fixture's files, so a missing file and an extra one both
  // fail.
  EXPECT_EQ(FilesBelow(prefix_.HostPath("C:\\Restored")), testing::ThunderbirdFiles());
  EXPECT_FALSE(fs::exists(prefix_.HostPath(ThunderbirdFolder())));
  EXPECT_FALSE(home_->isHidden());
}

TEST_F(WizardTest, DirectRestoreOfAnArchiveOpenedByFileAsksBeforeReplacing) {
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(Context(), prefix_));
  const fs::path clientFolder = prefix_.HostPath(ThunderbirdFolder());
  // With the folder gone, its presence later tells whether a restore has written something.
  fs::remove_all(clientFolder);

  W().restore->click();
  ASSERT_EQ(Page(), kArchivePage);
  // The drives of the environment, open at the backup folder with its archive listed.
  ASSERT_EQ(W().folderTree->topLevelItemCount(), 2);
  EXPECT_EQ(W().folderTree->topLevelItem(0)->text(0), "C:");
  EXPECT_EQ(W().folderTree->CurrentFolder(), "C:\\Backups\\");
  EXPECT_EQ(W().archiveList->rowCount(), 1);
  {
    ModalDriver driver;
    // The name is given without a folder, and the dialog has to find it in the backup folder.
    driver.When<OpenBackupDialog>("open the archive by its name", [](OpenBackupDialog& dialog) {
      dialog.FileName().setText("ThunderbirdBackup 31-12-2008.cvb");
      dialog.Open();
    });
    // Opening the archive goes straight to its items, without a click on "Next >".
    W().openBackup->click();
  }
  ASSERT_EQ(Page(), kRestoreItemsPage);
  EXPECT_EQ(Captions(*W().restoreLists.identities, true), std::vector<std::string>{"default"});
  next_->click();
  ASSERT_EQ(Page(), kLocationPage);
  EXPECT_TRUE(W().restoreDirect->isChecked());
  next_->click();
  ASSERT_EQ(Page(), kReadyToRestorePage);

  // No, the default, keeps the user on the page where the restore starts, with nothing
  // written; Yes restores.
  prompts_->AnswerMessage(platform::MessageAnswer::kNo);
  // No waiting is needed: the refusal is settled within the click and no job starts. The button
  // stays enabled, so the same step can be tried again.
  next_->click();
  EXPECT_EQ(Page(), kReadyToRestorePage);
  EXPECT_TRUE(next_->isEnabled());
  EXPECT_FALSE(fs::exists(clientFolder));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Thunderbird"), std::string::npos) << Messages()[0];

  prompts_->AnswerMessage(platform::MessageAnswer::kYes);
  next_->click();
  ASSERT_TRUE(WaitFor([&] { return Page() == kRestoreResultPage; }));
  EXPECT_EQ(W().restoreResult.outcome->text().toStdString(), Text("Message43"));
  EXPECT_EQ(FilesBelow(clientFolder), testing::ThunderbirdFiles());
  // One question for each click on "Next >", and none from the restore itself.
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(WizardTest, AnArchiveThatCannotBeReadSaysWhyOnTheItemsPage) {
  prefix_.WriteFile("C:\\Backups\\Broken.cvb", "no zip at all");
  // The path is set directly, without choosing the file from the archive list.
  Context().Job().currentArchivePath = "C:\\Backups\\Broken.cvb";
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  Wizard().OpenArchive();
  ASSERT_EQ(Page(), kRestoreItemsPage);
  EXPECT_EQ(W().restoreLists.identities->count(), 0);
  ASSERT_EQ(Messages().size(), 1u);
  // The message opens with the general sentence and goes on with the reason, so the start alone is
  // compared.
  EXPECT_TRUE(Messages()[0].starts_with(Text("Message45"))) << Messages()[0];
  EXPECT_EQ(Messages()[0].find("cannot read"), std::string::npos) << Messages()[0];
}

TEST_F(WizardTest, OpenArchiveStartsOnTheRestoreItemsAndAMissingArchiveListsNothing) {
  ASSERT_NO_FATAL_FAILURE(BackUpThunderbird(Context(), prefix_));
  // Making the wizard sets the backup folder but leaves this path alone, so it can be set first.
  Context().Job().currentArchivePath = kThunderbirdArchive;
  Wizard().OpenArchive();
  ASSERT_EQ(Page(), kRestoreItemsPage);
  EXPECT_FALSE(back_->isHidden());
  EXPECT_FALSE(next_->isHidden());
  EXPECT_EQ(Captions(*W().restoreLists.identities, true), std::vector<std::string>{"default"});
  // Thunderbird restores its folder whole: its profiles are shown, not offered.
  EXPECT_FALSE(W().restoreLists.identities->isEnabled());

  back_->click();
  EXPECT_EQ(Page(), kArchivePage);
  // Replaces the choice behind the list's back, as if the file had vanished since it was listed.
  Context().Job().currentArchivePath = "C:\\Backups\\Missing.cvb";
  next_->click();
  ASSERT_EQ(Page(), kRestoreItemsPage);
  EXPECT_EQ(W().restoreLists.identities->count(), 0);
  // Queued here and not earlier, because showing a missing archive raises no message. The one
  // message comes from the next click, where no identity is ticked.
  prompts_->AnswerMessage(platform::MessageAnswer::kOk);
  next_->click();
  EXPECT_EQ(Page(), kRestoreItemsPage);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text("Message34")});

  // The first click leads to the archive page and the second to the welcome page, although the
  // wizard was opened on the restore items.
  back_->click();
  back_->click();
  EXPECT_EQ(Page(), kWelcomePage);
  EXPECT_TRUE(back_->isHidden());
  EXPECT_TRUE(next_->isHidden());
}

} // namespace
} // namespace corvane::shell::ui
