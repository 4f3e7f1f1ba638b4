// Pictures of the program's windows for the documentation: makes the program's context
// over the Windows environment of $WINEPREFIX (the sample environment), builds the main
// window and saves a PNG of every tab and every wizard page, then of the dialogs, into
// the folder given as the only argument.
//
//   corvane-screenshots <output folder>
//
// It needs a display (scripts/screenshots.sh runs it under Xvfb); Qt's offscreen
// platform works too, with the fonts it finds.

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include "clients/catalogue.h"
#include "clients/client_codes.h"

#include "platform/path_mapper.h"
#include "platform/program_files.h"
#include "platform/prompts.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/ui/about_box.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/client_tree.h"
#include "shell/ui/desktop_session.h"
#include "shell/ui/main_window.h"
#include "shell/ui/open_backup_dialog.h"
#include "shell/ui/options_panel.h"
#include "shell/ui/password_form.h"
#include "shell/ui/progress_dialogs.h"
#include "shell/ui/qt_prompts.h"
#include "shell/ui/restore_tab.h"
#include "shell/ui/running_programs_form.h"
#include "shell/ui/schedule_panel.h"
#include "shell/ui/standard_texts.h"
#include "shell/ui/verify_dialog.h"
#include "shell/ui/volume_form.h"
#include "shell/ui/wizard_pages.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// A file name part from a caption: letters and digits, the rest as "-".
std::string NamePart(const QString& text) {
  std::string name;
  for (const QChar c : text) {
    if (c.isLetterOrNumber() && c.unicode() < 128) {
      name += static_cast<char>(c.toLower().unicode());
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
  }
  while (!name.empty() && name.back() == '-')
    name.pop_back();
  return name.empty() ? "untitled" : name;
}

class Camera {
public:
  explicit Camera(fs::path folder) : folder_(std::move(folder)) {}

  // The pictures that follow are of this language: their names start with its tag.
  void SetLanguage(std::string tag) {
    tag_ = std::move(tag);
    count_ = 0;
  }

  // Lets the window lay itself out and paint, then saves it.
  bool Take(QWidget& widget, const std::string& name) {
    for (int pass = 0; pass < 3; ++pass)
      QCoreApplication::processEvents();
    const fs::path file = folder_ / (tag_ + "-" + Number() + "-" + name + ".png");
    const bool saved = widget.grab().save(QString::fromStdString(file.string()), "PNG");
    std::cout << (saved ? "saved " : "FAILED ") << file.string() << "\n";
    failures_ += saved ? 0 : 1;
    return saved;
  }
  int Failures() const { return failures_; }

private:
  std::string Number() {
    std::string text = std::to_string(++count_);
    return std::string(text.size() < 2 ? 2 - text.size() : 0, '0') + text;
  }

  fs::path folder_;
  std::string tag_ = "en";
  int count_ = 0;
  int failures_ = 0;
};

// Runs `open`, which shows a modal dialog and waits for it, and takes the dialog's picture
// once it is up; then `close` ends it. A dialog that never comes is reported.
template <class Dialog>
void TakeModal(Camera& camera, const std::string& name, const std::function<void()>& open,
               const std::function<void(Dialog&)>& close) {
  bool taken = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || taken) return;
    taken = true;
    watch.stop();
    camera.Take(*dialog, name);
    close(*dialog);
  });
  watch.start();
  open();
  if (!taken) std::cout << "no dialog for " << name << "\n";
}

// Lets events run until the condition holds, for at most `milliseconds`.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

QPushButton& ButtonOf(QWidget& window, const char* name) {
  return *window.findChild<QPushButton*>(name);
}

// The Restore tab with the archive just written chosen in its tree.
void ChooseArchiveOnRestoreTab(QWidget& tab, const std::string& archivePath) {
  auto* restore = qobject_cast<shell::ui::RestoreTab*>(&tab);
  if (restore == nullptr || archivePath.empty()) return;
  restore->ChooseArchive(archivePath);
  // The tree as the user finds it once it has measured its column: its left edge in
  // view, the archive's whole name in the backup list below it.
  WaitFor([] { return false; }, 300);
}

QTreeWidgetItem* FirstGreyedNode(QTreeWidget& tree) {
  const QColor greyed = tree.palette().color(QPalette::Disabled, QPalette::Text);
  for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
    if ((*it)->foreground(0).color() == greyed) return *it;
  return nullptr;
}

void TakeStandardTabs(shell::ProgramContext& context, shell::ui::TForm1& window, Camera& camera,
                      const std::string& archivePath) {
  QTabWidget& tabs = window.Tabs();
  tabs.setCurrentIndex(0);
  auto& clients = *window.findChild<QTreeWidget*>("TreeView1");
  if (QTreeWidgetItem* missing = FirstGreyedNode(clients)) {
    clients.setCurrentItem(missing);
    emit clients.itemClicked(missing, 0);
    camera.Take(window, "tab-backup-client-not-installed");
  }
  if (QTreeWidgetItem* thunderbird = shell::ui::FindNode(clients, clients::kThunderbird)) {
    clients.setCurrentItem(thunderbird);
    emit clients.itemClicked(thunderbird, 0);
  }
  camera.Take(window, "tab-backup-thunderbird-chosen");
  TakeModal<QFileDialog>(
      camera, "dialog-save-backup-file", [&] { ButtonOf(window, "Button3").click(); },
      [](QFileDialog& dialog) { dialog.reject(); });
  // Nothing ticked: "Create Backup!" says what is missing.
  auto& identities = *window.findChild<QListWidget*>("CheckListBox1");
  for (int row = 0; row < identities.count(); ++row)
    identities.item(row)->setCheckState(Qt::Unchecked);
  TakeModal<QMessageBox>(
      camera, "error-box-no-identity-ticked", [&] { ButtonOf(window, "Button2").click(); },
      [](QMessageBox& box) { box.accept(); });
  for (int row = 0; row < identities.count(); ++row)
    identities.item(row)->setCheckState(Qt::Checked);

  tabs.setCurrentIndex(1);
  ChooseArchiveOnRestoreTab(*tabs.widget(1), archivePath);
  camera.Take(window, "tab-restore-archive-chosen");

  tabs.setCurrentIndex(2);
  camera.Take(window, "tab-schedule-off");
  auto* schedule = window.findChild<shell::ui::SchedulePanel*>();
  const bool wasOn = context.Settings().AutoBackup;
  context.Settings().AutoBackup = true;
  schedule->FillFields();
  camera.Take(window, "tab-schedule-on");
  context.Settings().AutoBackup = wasOn;
  schedule->FillFields();

  tabs.setCurrentIndex(3);
  camera.Take(window, "tab-options");
  tabs.setCurrentIndex(0);

  TakeModal<shell::ui::TForm4>(
      camera, "dialog-about", [&] { ButtonOf(window, "Button11").click(); },
      [](shell::ui::TForm4& about) { about.accept(); });
}

// Walks the wizard as a user does: a backup of Thunderbird from the welcome page to its
// result, then a restore of that backup into a folder.
void TakeWizard(shell::ProgramContext& context, shell::ui::TForm1& window, Camera& camera,
                const std::string& archivePath) {
  window.SwitchMode(true);
  shell::ui::WizardPages& wizard = window.Wizard();
  const shell::ui::WizardWidgets& w = wizard.Widgets();
  QPushButton& next = ButtonOf(window, "Button21");
  camera.Take(window, "wizard-welcome");
  TakeModal<shell::ui::TForm9>(
      camera, "dialog-options", [&] { w.options->click(); },
      [](shell::ui::TForm9& dialog) { dialog.reject(); });
  TakeModal<shell::ui::TForm10>(
      camera, "dialog-schedule", [&] { w.schedule->click(); },
      [](shell::ui::TForm10& dialog) { dialog.reject(); });

  w.backup->click();
  for (const shell::ui::ClientChoice& choice : w.clients)
    if (choice.code == clients::kThunderbird && choice.button->isEnabled()) choice.button->click();
  camera.Take(window, "wizard-backup-client-chosen");
  next.click();
  camera.Take(window, "wizard-backup-items");
  next.click();
  camera.Take(window, "wizard-backup-file-name");
  next.click();
  camera.Take(window, "wizard-backup-ready");
  // The job runs inside the next click; its page is taken while it works.
  bool tookProgress = false;
  QTimer during;
  during.setInterval(0);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (tookProgress || wizard.currentIndex() != shell::ui::kBackingUpPage) return;
    tookProgress = true;
    camera.Take(window, "wizard-backing-up");
  });
  during.start();
  next.click();
  WaitFor([&] { return wizard.currentIndex() == shell::ui::kBackupResultPage; });
  during.stop();
  camera.Take(window, "wizard-backup-finished");

  ButtonOf(window, "Button22").click();
  w.restore->click();
  if (!archivePath.empty()) {
    const std::string name = archivePath.substr(archivePath.find_last_of('\\') + 1);
    QTableWidget& list = *w.archiveList;
    for (int row = 0; row < list.rowCount(); ++row) {
      if (list.item(row, 0) != nullptr && list.item(row, 0)->text().toStdString() == name)
        list.setCurrentCell(row, 0);
    }
  }
  camera.Take(window, "wizard-restore-archive-chosen");
  next.click();
  camera.Take(window, "wizard-restore-items");
  next.click();
  w.restoreOther->click();
  const platform::PathMapper paths(context.Prefix());
  w.otherFolder->setText("C:\\Restored\\");
  camera.Take(window, "wizard-restore-location-folder");
  next.click();
  camera.Take(window, "wizard-restore-ready");
  tookProgress = false;
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (tookProgress || wizard.currentIndex() != shell::ui::kRestoringPage) return;
    tookProgress = true;
    camera.Take(window, "wizard-restoring");
  });
  during.start();
  next.click();
  WaitFor([&] { return wizard.currentIndex() == shell::ui::kRestoreResultPage; });
  during.stop();
  camera.Take(window, "wizard-restore-finished");
  ButtonOf(window, "Button22").click();
  w.standardMode->click();
}

void TakeMainWindow(shell::ProgramContext& context, Camera& camera,
                    const std::string& archivePath) {
  shell::ui::TForm1 window(context);
  if (std::optional<shell::CaptionSource> captions = context.Languages().Captions())
    shell::ui::ApplyCaptions(window, *captions);
  window.show();
  camera.Take(window, "main-window");
  TakeStandardTabs(context, window, camera, archivePath);
  TakeWizard(context, window, camera, archivePath);
  // The window at the smallest size the user can give it.
  window.resize(window.minimumSize());
  camera.Take(window, "main-window-smallest");
}

void TakePrompts(shell::ProgramContext& context, Camera& camera) {
  const std::optional<shell::CaptionSource> captions = context.Languages().Captions();
  const shell::CaptionSource* source = captions ? &*captions : nullptr;

  shell::ui::Tpasswordform1 password({context.Text("Message33"), {}}, source);
  password.show();
  camera.Take(password, "dialog-password");

  platform::RunningProgramsRequest running;
  running.windowTitles = {"Inbox - Mail", "Write: Monthly report"};
  shell::ui::TForm5 programs(running, source);
  programs.show();
  camera.Take(programs, "dialog-running-programs");

  platform::VolumeRequest volume{platform::VolumeDirection::kReading,
                                 2,
                                 context.Text("Message14") + " 2",
                                 {},
                                 "C:\\Backups\\ThunderbirdBackup 01-04-27.cvb.002"};
  const platform::PathMapper paths(context.Prefix());
  shell::ui::TVolumeForm next(volume, source, &paths);
  next.show();
  camera.Take(next, "dialog-next-volume");
}

// A real backup of the sample's Thunderbird in the backup dialog, taken with its outcome.
// Gives the archive's Windows path, for the Restore tab's picture.
std::string TakeBackupDialog(shell::ProgramContext& context, Camera& camera) {
  std::string folder = context.Settings().BackupDir;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  archive::BackupSelection selection;
  selection.ClientCode = clients::kThunderbird;
  selection.ArchivePath =
      folder +
      shell::DefaultArchiveName(selection.ClientCode, context.WindowsVersion(), context.DateText());
  std::vector<std::string> identities;
  std::vector<std::string> items;
  clients::ListLiveClient(context.Clients(), selection.ClientCode, identities, items);
  selection.Identities = shell::AllTicked(identities);
  selection.Items = shell::AllTicked(items);
  (void)context.Files().CreateFolder(folder);
  const std::string archivePath = selection.ArchivePath;

  QTimer watch;
  // Every pass of the event loop: a small backup runs for a few milliseconds only.
  watch.setInterval(0);
  bool runningTaken = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<shell::ui::TForm2*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // Once while the job runs, with its figures, and once with its outcome.
    if (!runningTaken && dialog->CurrentState() == shell::ui::JobDialog::State::kRunning &&
        !dialog->Details().FileText().isEmpty()) {
      runningTaken = true;
      camera.Take(*dialog, "dialog-backup-running");
      return;
    }
    if (dialog->CurrentState() != shell::ui::JobDialog::State::kFinished) return;
    watch.stop();
    camera.Take(*dialog, "dialog-backup-finished");
    dialog->findChild<QPushButton*>("Button1")->click();
  });
  watch.start();
  shell::ui::TForm2::RunBackup(context, std::move(selection), std::nullopt, nullptr);
  return context.Files().FileExists(archivePath) ? archivePath : std::string();
}

// The file dialog of "Open backup...", at the backup folder with the archive chosen.
void TakeOpenBackup(shell::ProgramContext& context, Camera& camera,
                    const std::string& archivePath) {
  const std::string folder = archivePath.substr(0, archivePath.find_last_of('\\') + 1);
  shell::ui::OpenBackupDialog dialog(context, folder);
  dialog.Backups().SelectPath(archivePath);
  dialog.FileName().setText(QString::fromStdString(archivePath.substr(folder.size())));
  dialog.show();
  camera.Take(dialog, "dialog-open-backup");
}

// The verify dialog while it reads the archive back, as the Restore tab's Verify shows it.
void TakeVerifyDialog(shell::ProgramContext& context, Camera& camera,
                      const std::string& archivePath) {
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<shell::ui::VerifyDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->CurrentState() != shell::ui::JobDialog::State::kRunning ||
        dialog->Details().FileText().isEmpty())
      return;
    watch.stop();
    camera.Take(*dialog, "dialog-verify-running");
  });
  watch.start();
  (void)shell::ui::VerifyDialog::Run(context, archivePath, false, nullptr);
}

// The question before a direct restore, as the window asks it.
void TakeDirectRestoreQuestion(shell::ProgramContext& context, Camera& camera,
                               const std::string& archivePath) {
  const archive::BackupSelection selection =
      shell::RestoreSelectionOf(shell::ReadArchiveForRestore(context, archivePath), archivePath);
  shell::ui::QtPrompts prompts;
  QTimer::singleShot(200, [&camera] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      camera.Take(*box, "dialog-confirm-direct-restore");
      box->close();
    }
  });
  (void)prompts.ShowMessage(shell::DirectRestoreQuestion(context, selection));
}

} // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: corvane-screenshots <output folder>\n";
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::cerr << "corvane-screenshots: cannot make " << folder << ": " << error.message() << "\n";
    return 1;
  }

  shell::ProgramEnvironment environment;
  if (platform::Result<platform::ProgramFiles> running = platform::ProgramFiles::OfRunningProgram();
      running) {
    environment.programFolder = running->Folder();
  }
  // The questions show as the user sees them; those the pictures do not wait for are
  // answered below.
  auto ownPrompts = std::make_unique<shell::ui::QtPrompts>();
  shell::ui::QtPrompts& prompts = *ownPrompts;
  environment.prompts = std::move(ownPrompts);
  environment.diagnostics = &std::cerr;
  shell::ProgramContext context(std::move(environment));
  if (!context.Create()) {
    std::cerr << "corvane-screenshots: the program's context could not be made\n";
    return 1;
  }

  shell::ui::FollowContext(prompts, context);
  shell::ui::InstallStandardTexts(context);

  Camera camera(folder);
  // Nothing may wait for an answer while the pictures are taken: a dialog no picture
  // asked for is taken as it is and closed after a few seconds.
  QWidget* lastModal = nullptr;
  QElapsedTimer modalSince;
  QTimer unexpected;
  unexpected.setInterval(100);
  QObject::connect(&unexpected, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != lastModal) {
      lastModal = modal;
      modalSince.start();
      return;
    }
    if (modal == nullptr || modalSince.elapsed() < 3000) return;
    camera.Take(*modal, "unexpected-" + NamePart(modal->objectName()));
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    lastModal = nullptr;
  });
  unexpected.start();
  for (const auto& [tag, language] : {std::pair{"en", "English"}, std::pair{"de", "Deutsch"}}) {
    context.Languages().ChangeLanguage(language);
    context.Settings().Language = language;
    camera.SetLanguage(tag);
    const std::string archivePath = TakeBackupDialog(context, camera);
    TakeMainWindow(context, camera, archivePath);
    if (!archivePath.empty()) {
      TakeOpenBackup(context, camera, archivePath);
      TakeVerifyDialog(context, camera, archivePath);
      TakeDirectRestoreQuestion(context, camera, archivePath);
    }
    TakePrompts(context, camera);
  }
  return camera.Failures() == 0 ? 0 : 1;
}
