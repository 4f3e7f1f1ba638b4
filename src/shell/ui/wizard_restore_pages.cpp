#include "shell/ui/wizard_pages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QSignalBlocker>

#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/ui/wizard_page_helpers.h"

namespace corvane::shell::ui {
namespace {

// The archive list's widths once the user has chosen something in the page.
constexpr int kChosenNameWidth = 160;
constexpr int kChosenSizeWidth = 60;
constexpr int kChosenTypeWidth = 80;
constexpr int kChosenModifiedWidth = 100;
// Where the archive list keeps the host path of a row.
constexpr int kHostPathRole = Qt::UserRole;

} // namespace

using namespace wizard;

// ---- Restore pages ----

void WizardPages::EnterArchivePage() {
  QTableWidget& list = *widgets_.archiveList;
  list.setHorizontalHeaderLabels(
      {ToQt(Caption("ListView1.Columns[0]")), ToQt(Caption("ListView1.Columns[1]")),
       ToQt(Caption("ListView1.Columns[2]")), ToQt(Caption("ListView1.Columns[3]"))});
  // The tree opens where the last archive lay, or at the restore folder of the settings.
  const JobState& job = context_.Job();
  std::string start = FolderPart(job.currentArchivePath);
  if (start.empty()) start = context_.Settings().RestoreDir;
  if (start.empty()) start = context_.ShellFolders().DocumentsFolder();
  if (auto host = context_.Files().Paths().ToHostPath(start);
      host && QDir(ToQt(host->string())).exists())
    ListArchives(QDir::cleanPath(ToQt(host->string())));
  settings::ColumnWidths widths;
  (void)context_.SettingsStore().LoadColumnWidths(widths);
  SetArchiveColumnWidths(widths.Col1, widths.Col2, widths.Col3, widths.Col4);
}

void WizardPages::ShowArchiveFolder(const QString& hostFolder) {
  ListArchives(hostFolder);
  SetArchiveColumnWidths(kChosenNameWidth, kChosenSizeWidth, kChosenTypeWidth,
                         kChosenModifiedWidth);
}

void WizardPages::ListArchives(const QString& hostFolder) {
  auto* model = static_cast<QFileSystemModel*>(widgets_.folderTree->model());
  const QModelIndex index = model->index(hostFolder);
  if (index.isValid()) {
    const QSignalBlocker blocker(widgets_.folderTree->selectionModel());
    widgets_.folderTree->setCurrentIndex(index);
    widgets_.folderTree->scrollTo(index);
  }
  QTableWidget& list = *widgets_.archiveList;
  const QSignalBlocker blocker(&list);
  list.setSortingEnabled(false);
  list.clearContents();
  list.setRowCount(0);
  const QLocale locale;
  for (const QFileInfo& file :
       QDir(hostFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (file.suffix().compare("cvb", Qt::CaseInsensitive) != 0) continue;
    const int row = list.rowCount();
    list.insertRow(row);
    auto* name = new QTableWidgetItem(file.fileName());
    name->setData(kHostPathRole, file.absoluteFilePath());
    list.setItem(row, 0, name);
    list.setItem(row, 1, new QTableWidgetItem(locale.formattedDataSize(file.size())));
    list.setItem(row, 2, new QTableWidgetItem(file.suffix().toUpper()));
    list.setItem(row, 3,
                 new QTableWidgetItem(locale.toString(file.lastModified(), QLocale::ShortFormat)));
  }
  list.setSortingEnabled(true);
  list.sortItems(0);
}

void WizardPages::FolderChosen() {
  auto* model = static_cast<QFileSystemModel*>(widgets_.folderTree->model());
  const QModelIndex current = widgets_.folderTree->currentIndex();
  if (!current.isValid()) return;
  ShowArchiveFolder(model->filePath(current));
}

void WizardPages::ArchiveChosen(bool goOn) {
  SetArchiveColumnWidths(kChosenNameWidth, kChosenSizeWidth, kChosenTypeWidth,
                         kChosenModifiedWidth);
  const QTableWidget& list = *widgets_.archiveList;
  const int row = list.currentRow();
  const QTableWidgetItem* name = row >= 0 ? list.item(row, 0) : nullptr;
  if (name == nullptr) return;
  const QString host = name->data(kHostPathRole).toString();
  if (!QFileInfo(host).isFile()) return;
  auto windows = context_.Files().Paths().ToWindowsPath(host.toStdString());
  if (!windows) return;
  context_.Job().currentArchivePath = windows->ToString();
  if (goOn) Next();
}

void WizardPages::SetArchiveColumnWidths(int name, int size, int type, int modified) {
  QTableWidget& list = *widgets_.archiveList;
  list.setColumnWidth(0, name);
  list.setColumnWidth(1, size);
  list.setColumnWidth(2, type);
  list.setColumnWidth(3, modified);
}

void WizardPages::EnterRestoreItemsPage() {
  const WizardWidgets& w = widgets_;
  w.restoreLists.Clear();
  JobState& job = context_.Job();
  if (!context_.Files().FileExists(job.currentArchivePath)) return;
  context_.Session().SetBackupPassword({});
  const ArchiveForRestore contents = ReadArchiveForRestore(context_, job.currentArchivePath);
  job.jobClientCode = contents.clientCode;
  if (contents.clientCode == 0) return;
  ListArchiveInto(w.restoreLists, contents);
}

void WizardPages::EnterLocationPage() {
  widgets_.restoreDirect->setChecked(true);
  LocationChosen();
}

void WizardPages::LocationChosen() {
  const bool other = widgets_.restoreOther->isChecked();
  widgets_.otherFolder->setEnabled(other);
  widgets_.browseFolder->setEnabled(other);
}

void WizardPages::BrowseRestoreFolder() {
  const platform::PathMapper& paths = context_.Files().Paths();
  QString start;
  if (auto host = paths.ToHostPath(FromQt(widgets_.otherFolder->text())); host)
    start = QString::fromStdString(host->string());
  const QString chosen = QFileDialog::getExistingDirectory(this, QString(), start);
  if (chosen.isEmpty()) return;
  if (auto windows = paths.ToWindowsPath(chosen.toStdString()); windows)
    widgets_.otherFolder->setText(ToQt(windows->ToString()));
}

void WizardPages::RunRestore() {
  const WizardWidgets& w = widgets_;
  const JobState& job = context_.Job();
  for (QPushButton* button : {buttons_.back, buttons_.next})
    if (button != nullptr) button->setEnabled(false);
  w.restoring.bar->setValue(0);
  pageTimer_.start();
  w.restoring.path->setText(ToQt(job.currentArchivePath));

  const std::string folder = WithBackslash(FromQt(w.otherFolder->text()));
  archive::BackupSelection selection;
  selection.ArchivePath = job.currentArchivePath;
  selection.ClientCode = job.jobClientCode;
  selection.Identities = CheckListEntries(*w.restoreLists.identities);
  selection.Items = CheckListEntries(*w.restoreLists.items);
  RestoreTarget target = RestoreTarget::kClient;
  if (w.restoreOther->isChecked()) {
    target = RestoreTarget::kFolder;
    selection.TargetFolder = folder;
    if (!context_.Files().FolderExists(folder)) (void)context_.Files().CreateFolder(folder);
  }
  {
    const WizardJobScope scope(context_, *this, *this);
    restoreOutcome_ = RunRestoreJob(context_, std::move(selection), target);
  }
  w.restoring.bar->setValue(100);
  ShowNavigation(false);
}

void WizardPages::ShowRestoreResult() {
  const WizardWidgets& w = widgets_;
  ShowNavigation(false);
  if (buttons_.next != nullptr) buttons_.next->setEnabled(true);
  if (buttons_.home != nullptr) buttons_.home->show();
  const JobOutcome outcome = restoreOutcome_.value_or(JobOutcome{});
  QString sentence;
  switch (outcome.state) {
  case OutcomeState::kFailed:
    w.restoreResult.outcome->setText(ToQt(context_.Text("Message45") + outcome.errorText));
    sentence = ToQt(context_.Text("Message48"));
    break;
  case OutcomeState::kAborted:
    w.restoreResult.outcome->setText(ToQt(context_.Text("Message44")));
    sentence = ToQt(context_.Text("Message47"));
    break;
  case OutcomeState::kSucceeded:
    w.restoreResult.outcome->setText(ToQt(context_.Text("Message43")));
    sentence = ToQt(context_.Text("Message46"));
    break;
  }
  // What the restore did not do as the archive asked follows the sentence, one line each.
  for (const std::string& note : outcome.notes)
    sentence += "\n" + ToQt(note);
  w.restoreResult.sentence->setText(sentence);
  SetRed(*w.restoreResult.outcome, outcome.state == OutcomeState::kAborted);
  SetRed(*w.restoreResult.sentence, outcome.state == OutcomeState::kFailed);
}

} // namespace corvane::shell::ui

namespace corvane::shell::ui {

using namespace wizard;

// What the restore will do, as the ready page says it before the job starts.
void WizardPages::ShowRestoreSummary() {
  const WizardWidgets& w = widgets_;
  const QString target = w.restoreOther->isChecked()
                             ? w.otherFolder->text()
                             : ToQt(context_.Text(kMessageSummaryIntoClient));
  w.restoreSummary->setText(SummaryText(
      context_, {{kMessageSummaryClient, ClientName(context_.Job().jobClientCode)},
                 {kMessageSummaryIdentities, TickedCaptions(*w.restoreLists.identities)},
                 {kMessageSummaryItems, TickedCaptions(*w.restoreLists.items)},
                 {kMessageSummaryBackupFile, ToQt(context_.Job().currentArchivePath)},
                 {kMessageSummaryRestoreTo, target}}));
}

} // namespace corvane::shell::ui
