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

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include "clients/catalogue.h"
#include "clients/client_codes.h"

#include "platform/path_mapper.h"
#include "platform/program_files.h"
#include "platform/prompts.h"
#include "shell/backup_job.h"
#include "shell/program_context.h"
#include "shell/ui/caption_applier.h"
#include "shell/ui/main_window.h"
#include "shell/ui/password_form.h"
#include "shell/ui/progress_dialogs.h"
#include "shell/ui/running_programs_form.h"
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

  // Lets the window lay itself out and paint, then saves it.
  bool Take(QWidget& widget, const std::string& name) {
    for (int pass = 0; pass < 3; ++pass)
      QCoreApplication::processEvents();
    const fs::path file = folder_ / (Number() + "-" + name + ".png");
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
  int count_ = 0;
  int failures_ = 0;
};

// Lets the folder tree read the folders above a file in the background until the file
// has a row, for at most two seconds.
QModelIndex WaitForRow(QFileSystemModel& model, const QString& hostPath) {
  QElapsedTimer clock;
  clock.start();
  QModelIndex row = model.index(hostPath);
  while (!row.isValid() && clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    row = model.index(hostPath);
  }
  return row;
}

// An empty tab says little: the Backup tab is shown with a client chosen (its identities
// and items listed), the Restore tab with the archive just written chosen.
void ShowSomethingChosen(QWidget& tab, const QString& archiveHostPath) {
  if (auto* clients = tab.findChild<QTreeWidget*>("TreeView1");
      clients != nullptr && tab.objectName() == "TabSheet1") {
    const QList<QTreeWidgetItem*> found =
        clients->findItems("Outlook Express", Qt::MatchContains | Qt::MatchRecursive);
    if (!found.isEmpty()) {
      clients->setCurrentItem(found.front());
      emit clients->itemClicked(found.front(), 0);
    }
  }
  if (auto* files = tab.findChild<QTreeView*>("ShellTreeView1");
      files != nullptr && !archiveHostPath.isEmpty()) {
    if (auto* model = qobject_cast<QFileSystemModel*>(files->model()); model != nullptr) {
      const QModelIndex row = WaitForRow(*model, archiveHostPath);
      if (row.isValid()) {
        files->setCurrentIndex(row);
        files->scrollTo(row, QAbstractItemView::PositionAtCenter);
        // Deep rows start far to the right of the tree's edge: bring the name into sight
        // once the tree has measured its column.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QScrollBar* sideways = files->horizontalScrollBar();
        sideways->setValue(sideways->value() + files->visualRect(row).left() - 40);
      }
    }
  }
}

void TakeMainWindow(shell::ProgramContext& context, Camera& camera,
                    const QString& archiveHostPath) {
  shell::ui::TForm1 window(context);
  if (std::optional<shell::CaptionSource> captions = context.Languages().Captions())
    shell::ui::ApplyCaptions(window, *captions);
  window.show();
  camera.Take(window, "main-window");

  for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
    if (!tabs->isVisibleTo(&window)) continue;
    for (int index = 0; index < tabs->count(); ++index) {
      tabs->setCurrentIndex(index);
      ShowSomethingChosen(*tabs->widget(index), archiveHostPath);
      camera.Take(window, "tab-" + NamePart(tabs->tabText(index)));
    }
  }
  for (shell::ui::WizardPages* wizard : window.findChildren<shell::ui::WizardPages*>()) {
    // In standard mode the wizard is hidden: its pages are then taken on their own.
    QWidget& subject = wizard->isVisibleTo(&window) ? static_cast<QWidget&>(window) : *wizard;
    for (int index = 0; index < wizard->count(); ++index) {
      wizard->setCurrentIndex(index);
      QWidget* page = wizard->widget(index);
      camera.Take(subject, "wizard-" + NamePart(page->objectName()));
    }
  }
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
                                 "C:\\Backups\\ThunderbirdBackup 31-12-2008.c01"};
  const platform::PathMapper paths(context.Prefix());
  shell::ui::TVolumeForm next(volume, source, &paths);
  next.show();
  camera.Take(next, "dialog-next-volume");
}

// A real backup of the sample's Thunderbird in the backup dialog, taken with its outcome.
// Gives the archive's host path, for the Restore tab's picture.
QString TakeBackupDialog(shell::ProgramContext& context, Camera& camera) {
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
    camera.Take(*dialog, "dialog-backup");
    dialog->findChild<QPushButton*>("Button1")->click();
  });
  watch.start();
  shell::ui::TForm2::RunBackup(context, std::move(selection), std::nullopt, nullptr);
  const platform::PathMapper paths(context.Prefix());
  const platform::Result<fs::path> host = paths.ToHostPath(archivePath);
  return host ? QString::fromStdString(host->string()) : QString();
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
  // Nothing may wait for an answer while the pictures are taken.
  environment.prompts = platform::MakeUnattendedPrompts();
  environment.diagnostics = &std::cerr;
  shell::ProgramContext context(std::move(environment));
  if (!context.Create()) {
    std::cerr << "corvane-screenshots: the program's context could not be made\n";
    return 1;
  }

  Camera camera(folder);
  const QString archiveHostPath = TakeBackupDialog(context, camera);
  TakeMainWindow(context, camera, archiveHostPath);
  TakePrompts(context, camera);
  return camera.Failures() == 0 ? 0 : 1;
}
