/*
 * Drives the wizard: a page change goes through ShowPage, which takes over the old page's input,
 * switches the stack and then prepares the new page. Next asks PageAllowsNext first, and forward_
 * tells a page whether to fill itself anew or to keep what the user entered. The choices travel in
 * the program context's job state and settings, where the summary and the job read them. Entering
 * a job page runs the job inside that call, while the engine reports back through the progress
 * methods and lets events through. When the job hides Next, the page timer moves on to the result
 * page.
 */
#include "shell/ui/wizard_pages.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QUrl>

#include "archive/archive_messages.h"
#include "clients/catalogue.h"
#include "clients/client_codes.h"
#include "clients/detection.h"
#include "platform/text.h"
#include "shell/archive_naming.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"
#include "shell/shell_messages.h"
#include "shell/ui/volume_sizes.h"
#include "shell/ui/wizard_page_helpers.h"

namespace corvane::shell::ui {
namespace {

// The longest wait, roughly, between the end of a job and its result page.
constexpr int kPageTimerMilliseconds = 200;

} // namespace

using namespace wizard;

// The navigation buttons belong to the surrounding window and may be null, so each use checks
// them. The pages are built on this object itself, which works because the QStackedWidget base is
// complete before the members are initialised.
WizardPages::WizardPages(ProgramContext& context, WizardButtons buttons, QWidget* parent)
    : QStackedWidget(parent), context_(context), buttons_(buttons),
      widgets_(BuildWizardPages(*this)), folderOpener_([](const std::filesystem::path& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
      }) {
  setObjectName("PageControl2");
  pageTimer_.setInterval(kPageTimerMilliseconds);
  connect(&pageTimer_, &QTimer::timeout, this, [this] { PageTimerTick(); });
  if (buttons_.back != nullptr)
    connect(buttons_.back, &QPushButton::clicked, this, [this] { Back(); });
  if (buttons_.next != nullptr)
    connect(buttons_.next, &QPushButton::clicked, this, [this] { Next(); });
  if (buttons_.home != nullptr)
    connect(buttons_.home, &QPushButton::clicked, this, [this] { Home(); });

  const WizardWidgets& w = widgets_;
  connect(w.backup, &QPushButton::clicked, this, [this] {
    // Back may have left this false, and the client page would then keep its old state instead of
    // looking for the installed clients.
    forward_ = true;
    ShowNavigation(true);
    ShowPage(kClientPage);
  });
  connect(w.restore, &QPushButton::clicked, this, [this] {
    ShowNavigation(true);
    ShowPage(kArchivePage);
  });
  connect(w.schedule, &QPushButton::clicked, this, &WizardPages::scheduleRequested);
  connect(w.options, &QPushButton::clicked, this, &WizardPages::optionsRequested);
  connect(w.standardMode, &QPushButton::clicked, this, &WizardPages::standardModeRequested);

  for (const ClientChoice& choice : w.clients) {
    const archive::ClientCode code = choice.code;
    // The signal clicked comes from the user alone, not from setChecked, so preselecting a client
    // does not run ChooseClient. The code is captured by value because choice changes with the
    // loop.
    connect(choice.button, &QRadioButton::clicked, this, [this, code] { ChooseClient(code); });
    choice.label->installEventFilter(this);
    choice.picture->installEventFilter(this);
  }
  // The signal activated also leaves out changes made by the program; EnterBackupItemsPage can
  // preselect a version without listing the items twice.
  connect(w.versions, &QComboBox::activated, this, [this](int index) { ChooseVersion(index); });

  connect(w.fileName, &QLineEdit::editingFinished, this, [this] { CompleteFileName(); });
  connect(w.password, &QLineEdit::editingFinished, this, [this] { PasswordLeft(); });
  connect(w.retype, &QLineEdit::editingFinished, this, [this] { RetypeLeft(); });
  connect(w.usePassword, &QCheckBox::toggled, this, [this](bool on) { UsePasswordToggled(on); });
  connect(w.browseFile, &QPushButton::clicked, this, [this] { BrowseBackupFile(); });
  // Unlike clicked, toggled also fires when EnterFileNamePage sets the button, so the setting is
  // written then too.
  connect(w.multipleFiles, &QRadioButton::toggled, this, [this](bool multiple) {
    context_.Settings().MultipleVolumes = multiple;
    widgets_.volumeSize->setEnabled(multiple);
  });
  connect(w.volumeSize, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Clearing the box reports index -1, which is no size and must not reach the settings.
    if (index >= 0) context_.Settings().Volumes = index;
  });

  // The captured pointers lead into widgets_, since w is a reference and not a copy, so they stay
  // valid for the life of the wizard.
  for (const JobPageWidgets* page : {&w.backingUp, &w.restoring}) {
    connect(page->abort, &QPushButton::clicked, this, [this, page] {
      // A click only leaves a request with the session. It arrives in mid-job because the engine
      // has the window's events processed, and the button goes grey until StartJobPage enables it
      // for the next job.
      context_.Session().SetAbortRequested(true);
      page->abort->setEnabled(false);
    });
    // Only a running job has anything to stop.
    page->abort->hide();
  }
  w.wholeBackupLabel->setText(ToQt(context_.Text(kMessageProgressWholeBackup)));
  connect(w.goToFolder, &QPushButton::clicked, this, [this] { GoToFolder(); });
  connect(w.folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { FolderChosen(); });
  connect(w.archiveList, &QTableWidget::itemSelectionChanged, this,
          [this] { ArchiveChosen(false); });
  connect(w.archiveList, &QTableWidget::cellDoubleClicked, this, [this] { ArchiveChosen(true); });
  connect(w.openBackup, &QPushButton::clicked, this, [this] { OpenBackup(); });

  // The two location buttons exclude each other, so watching one of them catches both choices.
  connect(w.restoreOther, &QRadioButton::toggled, this, [this] { LocationChosen(); });
  connect(w.browseFolder, &QPushButton::clicked, this, [this] { BrowseRestoreFolder(); });
  if (buttons_.home != nullptr) buttons_.home->hide();
}

WizardPages::~WizardPages() = default;

// ---- Navigation ----

void WizardPages::ShowWelcome() {
  ShowPage(kWelcomePage);
}

// Enters the restore branch past the archive page. Back from here still leads to that page, index
// 8 - 1 = 7.
void WizardPages::OpenArchive() {
  ShowNavigation(true);
  ShowPage(kRestoreItemsPage);
}

void WizardPages::Next() {
  const int page = currentIndex();
  // The result pages end their branch. Without this check Next on the backup result page, index 6,
  // would run on into the archive page, index 7, and so from a backup into a restore.
  if (page == kWelcomePage || page == kBackupResultPage || page >= kRestoreResultPage) return;
  if (!PageAllowsNext(page)) return;
  forward_ = true;
  ShowPage(page + 1);
}

void WizardPages::Back() {
  const int page = currentIndex();
  forward_ = false;
  // The archive page opens the restore branch, and the page before it by index is the backup
  // result, so Back leaves for the welcome page instead.
  if (page == kArchivePage) {
    ShowWelcome();
  } else if (page > kWelcomePage) {
    ShowPage(page - 1);
  }
}

// An abort request is dropped here so that it does not outlast its job. Back and Next are enabled
// again after RunBackup turned them off; ShowWelcome has to come last, because it hides the two
// that were just shown.
void WizardPages::Home() {
  context_.Session().SetAbortRequested(false);
  if (buttons_.home != nullptr) buttons_.home->hide();
  for (QPushButton* button : {buttons_.back, buttons_.next}) {
    if (button == nullptr) continue;
    button->setEnabled(true);
    button->show();
  }
  ShowWelcome();
}

// Changes visibility alone; whether the buttons are enabled is kept apart. A hidden Next also
// tells PageTimerTick that a job is over.
void WizardPages::ShowNavigation(bool visible) {
  for (QPushButton* button : {buttons_.back, buttons_.next})
    if (button != nullptr) button->setVisible(visible);
}

// The old page is left while it is still current, and the new one is on screen before it is
// prepared, so a job runs on its visible page. For a job page this call returns after the job has
// ended.
void WizardPages::ShowPage(int index) {
  const int from = currentIndex();
  if (from != index) LeavePage(from);
  setCurrentIndex(index);
  EnterPage(index);
}

// Runs for Back as well as Next, so input on the file name page is kept in both directions.
void WizardPages::LeavePage(int index) {
  if (index == kFileNamePage) TakeFileNamePage();
}

void WizardPages::EnterPage(int index) {
  switch (index) {
  case kWelcomePage:
    ShowNavigation(false);
    break;
  case kClientPage:
    // Going back skips the refill here and on the next two pages; otherwise a return would wipe
    // the client, the ticks or the file name the user had chosen.
    if (forward_) EnterClientPage();
    break;
  case kBackupItemsPage:
    if (forward_) EnterBackupItemsPage();
    break;
  case kFileNamePage:
    if (forward_) EnterFileNamePage();
    break;
  case kReadyToBackUpPage:
    ShowBackupSummary();
    break;
  case kBackingUpPage:
    // The start and finish calls must enclose the run: between them jobPage_ names the page that
    // receives the figures.
    StartJobPage(widgets_.backingUp);
    RunBackup();
    FinishJobPage(widgets_.backingUp);
    break;
  case kBackupResultPage:
    ShowBackupResult();
    break;
  case kArchivePage:
    EnterArchivePage();
    break;
  case kRestoreItemsPage:
    EnterRestoreItemsPage();
    break;
  case kLocationPage:
    EnterLocationPage();
    break;
  case kReadyToRestorePage:
    ShowRestoreSummary();
    break;
  case kRestoringPage:
    StartJobPage(widgets_.restoring);
    RunRestore();
    FinishJobPage(widgets_.restoring);
    break;
  case kRestoreResultPage:
    ShowRestoreResult();
    break;
  default:
    break;
  }
}

// Refusal holds a message key, and an empty one lets the user pass. Cases that need more than one
// message text, or show their own dialog, return false directly.
bool WizardPages::PageAllowsNext(int index) {
  const WizardWidgets& w = widgets_;
  std::string_view refusal;
  switch (index) {
  case kBackupItemsPage:
  case kRestoreItemsPage: {
    const CheckListPair& lists = index == kBackupItemsPage ? w.backupLists : w.restoreLists;
    // The identities come first, so with both lists unticked the user is told about the
    // identities.
    if (!AnyTicked(*lists.identities)) {
      refusal = "Message34";
    } else if (!AnyTicked(*lists.items)) {
      refusal = "Message35";
    }
    break;
  }
  case kFileNamePage: {
    // Read from the field, because the job state gets the path only when the page is left, after
    // this check.
    const std::string fileName = FromQt(w.fileName->text());
    refusal = CheckBackupTarget(context_.Files(), fileName);
    if (refusal.empty() && !BackupFolderWritable(context_.Files(), FolderPart(fileName))) {
      context_.ShowError(context_.Text(kMessageFolderNotWritable) + " " + FolderPart(fileName));
      return false;
    }
    break;
  }
  case kReadyToBackUpPage:
  case kReadyToRestorePage: {
    // After "Close all" the page stays, so that the user starts the job on a client that
    // is seen to be gone; the next "Next >" finds nothing running and goes on.
    const JobKind kind = index == kReadyToBackUpPage ? JobKind::kBackup : JobKind::kRestore;
    RunningClientGuard& guard = context_.Guard();
    // ClosedAll is asked only once GuardJob has answered false, so the order of the two matters.
    if (guard.GuardJob(context_.Job().jobClientCode, kind, context_.WindowsVersion()) ||
        guard.ClosedAll())
      return false;
    break;
  }
  case kLocationPage:
    // Blanks alone count as no folder; the field's text itself is not trimmed.
    if (w.restoreOther->isChecked() && w.otherFolder->text().trimmed().isEmpty())
      refusal = "Message3";
    break;
  default:
    break;
  }
  if (refusal.empty()) return true;
  context_.ShowError(context_.Text(refusal));
  return false;
}

void WizardPages::PageTimerTick() {
  // A visible Next means the job still runs, since ticks also arrive while the engine processes
  // events. isHidden asks about the button itself, so a hidden window is not taken for a finished
  // job.
  if (buttons_.next != nullptr && !buttons_.next->isHidden()) return;
  // Stopped before the page changes, so that one finished job brings up one result page.
  pageTimer_.stop();
  if (currentIndex() == kBackingUpPage) {
    ShowPage(kBackupResultPage);
  } else if (currentIndex() == kRestoringPage) {
    ShowPage(kRestoreResultPage);
  }
}

// Makes a client's label and picture act like its radio button. setChecked does not send clicked,
// so ChooseClient has to be called here; the click is then used up. Clients that are not installed
// do not react.
bool WizardPages::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (const ClientChoice& choice : widgets_.clients) {
      if ((watched == choice.label || watched == choice.picture) && choice.button->isEnabled()) {
        choice.button->setChecked(true);
        ChooseClient(choice.code);
        return true;
      }
    }
  }
  return QStackedWidget::eventFilter(watched, event);
}

// ---- Backup pages ----

void WizardPages::EnterClientPage() {
  JobState& job = context_.Job();
  job.jobClientCode = 0;
  for (const ClientChoice& choice : widgets_.clients) {
    const bool installed =
        clients::IsClientInstalled(context_.Registry(), choice.code, context_.WindowsVersion());
    choice.button->setEnabled(installed);
    choice.label->setEnabled(installed);
    choice.picture->setEnabled(installed);
  }
  // The first entry in screen order, code 1, goes by another name on Vista. ClientName reads the
  // label, so the summary shows it as well.
  if (context_.WindowsVersion() == clients::kWindowsVista)
    widgets_.clients.front().label->setText("Windows Mail");

  job.jobClientCode = clients::DefaultMailClient(context_.Registry());
  QButtonGroup* group = widgets_.clients.front().button->group();
  // An exclusive group refuses to uncheck its chosen button. With the rule lifted, the loop can
  // leave all buttons unchecked when the default client is none of those listed.
  group->setExclusive(false);
  for (const ClientChoice& choice : widgets_.clients)
    choice.button->setChecked(choice.code == job.jobClientCode);
  group->setExclusive(true);
}

// Only records the code; the items are listed when the next page is entered.
void WizardPages::ChooseClient(archive::ClientCode code) {
  context_.Job().jobClientCode = code;
}

void WizardPages::EnterBackupItemsPage() {
  JobState& job = context_.Job();
  // After a step back and forward again, the job may still hold a version's own code. The family
  // brings it back to the client, so the versions are detected anew.
  const archive::ClientCode family = clients::FamilyOf(job.jobClientCode);
  QComboBox& versions = *widgets_.versions;
  versions.clear();
  versionCodes_.clear();
  if (family == clients::kPocoMail || family == clients::kOpera || family == clients::kNetscape) {
    for (const clients::VersionEntry& entry : clients::DetectClientVersions(
             context_.Registry(), context_.Files(), context_.ShellFolders(), family)) {
      versions.addItem(ToQt(entry.VersionText));
      // Stays in step with the box: entry i of the list shown is code i here, which ChooseVersion
      // relies on.
      versionCodes_.push_back(entry.VariantCode);
    }
  }
  versions.setVisible(!versionCodes_.empty());
  if (!versionCodes_.empty()) {
    versions.setCurrentIndex(0);
    // The first version found is taken at once, and must be before ListBackupItems, which reads
    // the code from the job state.
    job.jobClientCode = versionCodes_.front();
  }
  ListBackupItems();
}

void WizardPages::ChooseVersion(int index) {
  // The box can report -1, and an index beyond the codes would read past the end of the vector.
  if (index < 0 || static_cast<std::size_t>(index) >= versionCodes_.size()) return;
  context_.Job().jobClientCode = versionCodes_[static_cast<std::size_t>(index)];
  ListBackupItems();
}

void WizardPages::ListBackupItems() {
  ListLiveClientInto(widgets_.backupLists, context_.Clients(), context_.Job().jobClientCode, true);
}

void WizardPages::EnterFileNamePage() {
  JobState& job = context_.Job();
  const settings::Settings& settings = context_.Settings();
  const WizardWidgets& w = widgets_;
  if (job.currentBackupFolder.empty()) job.currentBackupFolder = settings.BackupDir;
  // FolderPart cuts after the last backslash, so the folder has to end in one: "D:\Mail\" stays
  // whole, while "D:\Mail" would become "D:\". RunBackup counts on the same form.
  w.fileName->setText(ToQt(FolderPart(job.currentBackupFolder) + DefaultName()));

  // Copied before the controls change, because their signals write to the same settings while this
  // method is still filling the page.
  const bool usePassword = settings.BackupUsePsw;
  const bool multiple = settings.MultipleVolumes;
  const int volumes = settings.Volumes;
  w.usePassword->setChecked(usePassword);
  // setChecked sends toggled only on a real change, hence the direct call. It must come before the
  // fields are filled: switched off, it empties them, and leaving the page would then store that.
  UsePasswordToggled(usePassword);
  w.password->setText(ToQt(settings.StoredPassword));
  w.retype->setText(ToQt(settings.StoredPassword));
  w.passwordRule->setText(ToQt(context_.Text(kMessagePasswordRule)));

  {
    // Adding the first entry makes index 0 current; unblocked, that signal would overwrite the
    // stored size.
    const QSignalBlocker blocker(w.volumeSize);
    w.volumeSize->clear();
    w.volumeSize->addItems(VolumeSizeNames(context_.Languages()));
  }
  (multiple ? w.multipleFiles : w.oneFile)->setChecked(true);
  w.volumeSize->setEnabled(multiple);
  // A stored value out of range is pulled to the nearest size: 7 becomes 4, the last of five, and
  // -1 becomes 0.
  w.volumeSize->setCurrentIndex(std::clamp(volumes, 0, kVolumeSizeCount - 1));
}

// Takes a name without an extension for a folder: "D:\Mail" becomes "D:\Mail\" plus the default
// name. "D:\Mail.old" has an extension and stays a file name, while the dot in "D:\v1.2\Mail" does
// not count, as it stands before the last backslash.
void WizardPages::CompleteFileName() {
  std::string text = FromQt(widgets_.fileName->text());
  if (text.empty() || HasExtension(text)) return;
  widgets_.fileName->setText(ToQt(WithBackslash(text) + DefaultName()));
}

void WizardPages::PasswordLeft() {
  widgets_.retype->setFocus();
}

void WizardPages::RetypeLeft() {
  const WizardWidgets& w = widgets_;
  if (checkingRetype_ || w.retype->text() == w.password->text()) return;
  // The error box takes the focus, which would finish the editing once more.
  checkingRetype_ = true;
  context_.ShowError(context_.Text(kMessagePasswordsDiffer));
  w.retype->clear();
  w.password->setFocus();
  w.password->selectAll();
  // Released only after the focus has moved, since leaving the retype field can finish its editing
  // again.
  checkingRetype_ = false;
}

void WizardPages::UsePasswordToggled(bool on) {
  const WizardWidgets& w = widgets_;
  // The list names its type because the controls are of different classes, from which none could
  // be deduced.
  for (QWidget* control : std::initializer_list<QWidget*>{w.password, w.retype, w.passwordLabel,
                                                          w.retypeLabel, w.passwordRule})
    control->setEnabled(on);
  // The fields do not merely go grey: once they are empty, leaving the page stores an empty
  // password as well.
  if (!on) {
    w.password->clear();
    w.retype->clear();
  }
}

void WizardPages::BrowseBackupFile() {
  const platform::PathMapper& paths = context_.Files().Paths();
  QString start;
  if (auto host = paths.ToHostPath(FromQt(widgets_.fileName->text())); host)
    start = QString::fromStdString(host->string());
  const QString chosen = QFileDialog::getSaveFileName(
      this, QString(), start,
      QStringLiteral("%1 (*.cvb)")
          .arg(QString::fromUtf8(kApplicationTitle.data(),
                                 static_cast<qsizetype>(kApplicationTitle.size()))));
  if (chosen.isEmpty()) return;
  QString withSuffix = chosen;
  // Adds the suffix only where there is none: "mail" becomes "mail.cvb" and "mail.old" is kept.
  if (QFileInfo(chosen).suffix().isEmpty()) withSuffix += ".cvb";
  if (auto windows = paths.ToWindowsPath(withSuffix.toStdString()); windows)
    widgets_.fileName->setText(ToQt(windows->ToString()));
}

void WizardPages::TakeFileNamePage() {
  settings::Settings& settings = context_.Settings();
  context_.Job().currentArchivePath = FromQt(widgets_.fileName->text());
  settings.BackupUsePsw = widgets_.usePassword->isChecked();
  // Taken from the retyped field, which RetypeLeft empties when the two differ, so a password
  // typed only once is not stored.
  settings.StoredPassword = FromQt(widgets_.retype->text());
}

void WizardPages::RunBackup() {
  const WizardWidgets& w = widgets_;
  JobState& job = context_.Job();
  const settings::Settings& settings = context_.Settings();
  // Events are processed during the job, so an enabled Back or Next could change the page under
  // it. They are disabled but not hidden, as hiding Next would end the page for the timer.
  for (QPushButton* button : {buttons_.back, buttons_.next})
    if (button != nullptr) button->setEnabled(false);
  // A password that is stored but switched off is not handed to the session.
  context_.Session().SetBackupPassword(settings.BackupUsePsw ? settings.StoredPassword
                                                             : std::string());
  w.backingUp.bar->setValue(0);
  w.groupBar->setValue(0);
  w.progressLine->clear();
  w.wholeBackupLabel->setText(ToQt(context_.Text(kMessageProgressWholeBackup)));
  // A caption left from an earlier backup could otherwise match the prefix in SetProgressFigures.
  groupCaption_.clear();
  pageTimer_.start();

  const platform::FileSystem& files = context_.Files();
  if (!job.currentBackupFolder.empty() && !files.FolderExists(job.currentBackupFolder))
    (void)files.CreateFolder(job.currentBackupFolder);
  // When the path is just the folder, say both "D:\Mail\", the default name is appended to make it
  // a file.
  if (platform::EqualsNoCase(job.currentBackupFolder, job.currentArchivePath))
    job.currentArchivePath = job.currentBackupFolder + DefaultName();
  // The file name page may name a folder of its own, which the archive needs too.
  const std::string archiveFolder = FolderPart(job.currentArchivePath);
  if (!archiveFolder.empty() && !files.FolderExists(archiveFolder))
    (void)files.CreateFolder(archiveFolder);
  w.backingUp.path->setText(ToQt(job.currentArchivePath));

  archive::BackupSelection selection;
  selection.ArchivePath = job.currentArchivePath;
  selection.ClientCode = job.jobClientCode;
  selection.Identities = CheckListEntries(*w.backupLists.identities);
  selection.Items = CheckListEntries(*w.backupLists.items);
  // The outcome of an earlier backup must not stand in for this one's.
  backupOutcome_.reset();
  {
    // This object is both the progress receiver and the source of the location choices. The inner
    // block returns both to the context as soon as the job is over, also when it throws.
    const WizardJobScope scope(context_, *this, *this);
    backupOutcome_ = RunBackupJob(context_, std::move(selection), PruneRuleOf(context_));
  }
  // The bars are filled whatever the outcome; how the job ended is told on the result page.
  w.backingUp.bar->setValue(100);
  w.groupBar->setValue(100);
  // Hiding Next is the signal PageTimerTick waits for, so this has to be the last step.
  ShowNavigation(false);
}

void WizardPages::ShowBackupResult() {
  const WizardWidgets& w = widgets_;
  ShowNavigation(false);
  if (buttons_.next != nullptr) buttons_.next->setEnabled(true);
  if (buttons_.home != nullptr) buttons_.home->show();
  // Set for all outcomes and cleared again below unless the backup succeeded. The folder button
  // follows this text and so works only after a success.
  w.backupResultPath->setText(ToQt(context_.Job().currentArchivePath));
  const JobOutcome outcome =
      ReportedOutcome(backupOutcome_, JobKind::kBackup, context_.Languages());
  const OutcomeState state = outcome.state;
  switch (state) {
  case OutcomeState::kFailed: {
    w.backupResult.outcome->setText(ToQt(context_.Text("Message39")));
    // The reason follows the advice, so that the user need not guess which of its causes
    // it was.
    QString sentence = ToQt(context_.Text("Message42"));
    if (!outcome.errorText.empty()) sentence += "\n" + ToQt(outcome.errorText);
    w.backupResult.sentence->setText(sentence);
    w.backupResultPath->clear();
    break;
  }
  case OutcomeState::kAborted:
    w.backupResult.outcome->setText(ToQt(context_.Text("Message38")));
    w.backupResult.sentence->setText(ToQt(context_.Text("Message41")));
    w.backupResultPath->clear();
    break;
  case OutcomeState::kSucceeded:
    w.backupResult.outcome->setText(ToQt(context_.Text("Message37")));
    w.backupResult.sentence->setText(ToQt(context_.Text("Message40")));
    break;
  }
  // Also called with false, which takes off the red left by an earlier failed backup.
  SetRed(*w.backupResult.outcome, state == OutcomeState::kFailed);
  SetRed(*w.backupResult.sentence, state == OutcomeState::kFailed);
  w.goToFolder->setEnabled(!w.backupResultPath->text().isEmpty());
}

void WizardPages::GoToFolder() {
  const std::string folder = FolderPart(FromQt(widgets_.backupResultPath->text()));
  if (folder.empty()) return;
  // A folder that has no host path is not opened, and nothing is said.
  if (auto host = context_.Files().Paths().ToHostPath(folder); host) folderOpener_(*host);
}

// ---- What the engine and the adapters call ----

void WizardPages::SetWizardOverallBar(int percent) {
  widgets_.backingUp.bar->setValue(percent);
}
void WizardPages::SetWizardGroupBar(int percent) {
  widgets_.groupBar->setValue(percent);
}
void WizardPages::SetWizardGroupCaption(const std::string& caption) {
  // Kept because SetProgressFigures has to tell a bare prefix from a caption that names an item.
  groupCaption_ = caption;
  widgets_.progressLine->setText(ToQt(caption));
}
void WizardPages::SetProgressFigures(const archive::ProgressFigures& figures) {
  // Null outside a job, when there is no page to show figures on.
  if (jobPage_ != nullptr) jobPage_->details->Show(figures);
  // The manifests come after the last item and have no caption of their own: rather than
  // a prefix with nothing after it, the line names the file.
  if (!groupCaption_.empty() && groupCaption_ == progressPrefix_) {
    // Shows the bare name: "C:\Temp\list.xml" gives "list.xml", and a name without a backslash is
    // shown whole.
    const std::size_t slash = figures.currentFile.find_last_of('\\');
    widgets_.progressLine->setText(
        ToQt(groupCaption_ + (slash == std::string::npos ? figures.currentFile
                                                         : figures.currentFile.substr(slash + 1))));
  }
}
void WizardPages::SetGroupCaption(const std::string& caption) {
  SetWizardGroupCaption(caption);
}
void WizardPages::SetRestoreBar(int percent) {
  widgets_.restoring.bar->setValue(percent);
}
// While a job runs, the Abort click and the timer's ticks get in through here. Other slots can run
// in mid-job too, so the controls that start them have to be off.
void WizardPages::ProcessPendingMessages() {
  QCoreApplication::processEvents();
}

bool WizardPages::RestoreInOtherDirectory() const {
  return widgets_.restoreOther->isChecked();
}
// Answers the field's text whichever location is chosen; RestoreInOtherDirectory tells whether it
// counts.
std::string WizardPages::OtherDirectory() const {
  return FromQt(widgets_.otherFolder->text());
}

// ---- Job pages and their summaries ----

void WizardPages::StartJobPage(const JobPageWidgets& page) {
  // Keeps the address, so page has to be a part of widgets_ and not a temporary.
  jobPage_ = &page;
  // Asked for once: the engine reports many times a second.
  progressPrefix_ = context_.Text(archive::kMessageProgressPrefix);
  page.details->Start(context_);
  page.abort->setText(ToQt(context_.Text("Message7")));
  // An abort in an earlier job left the button disabled.
  page.abort->setEnabled(true);
  page.abort->show();
}

void WizardPages::FinishJobPage(const JobPageWidgets& page) {
  page.details->Finish();
  page.abort->hide();
  // Figures that arrive after this are no longer shown.
  jobPage_ = nullptr;
}

// Builds the name from the family's label, so it follows the language, and adds the version text
// for a variant code. A code whose family is not on the client page gives an empty name, which the
// summary shows as a dash.
QString WizardPages::ClientName(archive::ClientCode code) const {
  const archive::ClientCode family = clients::FamilyOf(code);
  for (const ClientChoice& choice : widgets_.clients) {
    if (choice.code != family) continue;
    QString name = choice.label->text();
    if (code != family) {
      const std::string_view version = VariantVersionText(code);
      if (!version.empty())
        name += ' ' + QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()));
    }
    return name;
  }
  return {};
}

// The path and the options come from the job state and the settings, which LeavePage has filled by
// now. The size's name is read from the box and shown only for a backup in several files.
void WizardPages::ShowBackupSummary() {
  const WizardWidgets& w = widgets_;
  const settings::Settings& settings = context_.Settings();
  std::vector<SummaryLine> lines = {
      {kMessageSummaryClient, ClientName(context_.Job().jobClientCode)},
      {kMessageSummaryIdentities, TickedCaptions(*w.backupLists.identities)},
      {kMessageSummaryItems, TickedCaptions(*w.backupLists.items)},
      {kMessageSummaryBackupFile, ToQt(context_.Job().currentArchivePath)},
      {kMessageSummaryPassword,
       ToQt(context_.Text(settings.BackupUsePsw ? kMessageSummaryYes : kMessageSummaryNo))},
      {kMessageSummaryVolumes, settings.MultipleVolumes ? w.volumeSize->currentText()
                                                        : ToQt(context_.Text(kMessageSummaryNo))},
  };
  w.backupSummary->setText(SummaryText(context_, lines));
}

// ---- Helpers ----

std::string WizardPages::DefaultName() const {
  // The name depends on the client code of the moment, so it has to be asked for after the client
  // or version is settled.
  return DefaultArchiveName(context_.Job().jobClientCode, context_.WindowsVersion(),
                            context_.DateText());
}

// Gives an empty string both when the language has no captions and when it lacks this control's.
std::string WizardPages::Caption(const char* control) const {
  const std::optional<CaptionSource> captions = context_.Languages().Captions();
  if (!captions) return {};
  return captions->Caption("Form1", control).value_or(std::string());
}

} // namespace corvane::shell::ui
