#include "shell/ui/wizard_pages.h"

#include <algorithm>
#include <vector>

#include <QFileDialog>
#include <QHeaderView>
#include <QSignalBlocker>

#include "shell/backup_browsing.h"
#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/language_locale.h"
#include "shell/ui/open_backup_dialog.h"
#include "shell/ui/wizard_page_helpers.h"

namespace corvane::shell::ui {
namespace {

// The archive list's widths once the user has chosen something in the page.
constexpr int kChosenNameWidth = 160;
constexpr int kChosenSizeWidth = 60;
constexpr int kChosenTypeWidth = 80;
constexpr int kChosenModifiedWidth = 100;
// Where the archive list keeps the Windows path of a row, and what a column sorts by.
constexpr int kPathRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;

// The columns: the four the page has always had, then the client the file name names.
enum ArchiveColumn { kNameColumn, kSizeColumn, kTypeColumn, kModifiedColumn, kClientColumn };

// A cell that sorts by a value of its own (bytes, seconds), not by the text it shows, so
// that "9 KiB" sorts before "10 KiB" and dates sort by time.
class SortedCell : public QTableWidgetItem {
public:
  SortedCell(const QString& text, qint64 key) : QTableWidgetItem(text) { setData(kSortRole, key); }
  bool operator<(const QTableWidgetItem& other) const override {
    return data(kSortRole).toLongLong() < other.data(kSortRole).toLongLong();
  }
};

} // namespace

using namespace wizard;

// ---- Restore pages ----

void WizardPages::EnterArchivePage() {
  QTableWidget& list = *widgets_.archiveList;
  list.setHorizontalHeaderLabels(
      {ToQt(Caption("ListView1.Columns[0]")), ToQt(Caption("ListView1.Columns[1]")),
       ToQt(Caption("ListView1.Columns[2]")), ToQt(Caption("ListView1.Columns[3]")),
       ToQt(context_.Text("MessageBackupColumnClient"))});
  widgets_.openBackup->setText(ToQt(context_.Text("MessageOpenBackup")));
  // The drives as the environment has them now: one may have come or gone.
  {
    const QSignalBlocker treeBlocker(widgets_.folderTree);
    const QSignalBlocker selectionBlocker(widgets_.folderTree->selectionModel());
    widgets_.folderTree->UseFiles(context_.Files());
  }
  // The tree opens where the last archive lay, or at the backup folder, where backups are
  // made, or at the restore folder of the settings.
  const JobState& job = context_.Job();
  std::string start = FolderPart(job.currentArchivePath);
  for (const std::string& candidate :
       {job.currentBackupFolder, context_.Settings().BackupDir, context_.Settings().RestoreDir,
        context_.ShellFolders().DocumentsFolder()}) {
    if (!start.empty() && context_.Files().FolderExists(start)) break;
    start = candidate;
  }
  ListArchives(start);
  settings::ColumnWidths widths;
  (void)context_.SettingsStore().LoadColumnWidths(widths);
  SetArchiveColumnWidths(widths.Col1, widths.Col2, widths.Col3, widths.Col4);
}

void WizardPages::ShowArchiveFolder(const std::string& windowsFolder) {
  ListArchives(windowsFolder);
  SetArchiveColumnWidths(kChosenNameWidth, kChosenSizeWidth, kChosenTypeWidth,
                         kChosenModifiedWidth);
}

void WizardPages::ListArchives(const std::string& windowsFolder) {
  {
    const QSignalBlocker treeBlocker(widgets_.folderTree);
    const QSignalBlocker selectionBlocker(widgets_.folderTree->selectionModel());
    if (widgets_.folderTree->CurrentFolder() != windowsFolder)
      widgets_.folderTree->ShowPath(windowsFolder);
  }
  QTableWidget& list = *widgets_.archiveList;
  const QSignalBlocker blocker(&list);
  list.setSortingEnabled(false);
  list.clearContents();
  list.setRowCount(0);
  const QLocale locale = LanguageLocale(context_.Languages());
  for (const FoundBackup& backup : FindBackups(context_.Files(), windowsFolder)) {
    const int row = list.rowCount();
    list.insertRow(row);
    auto* name = new QTableWidgetItem(ToQt(backup.fileName));
    name->setData(kPathRole, ToQt(backup.path));
    name->setToolTip(ToQt(backup.fileName));
    list.setItem(row, kNameColumn, name);
    const auto size = static_cast<qint64>(backup.size);
    list.setItem(row, kSizeColumn, new SortedCell(FormatBytes(locale, backup.size), size));
    const std::string extension = backup.fileName.substr(backup.fileName.rfind('.') + 1);
    list.setItem(row, kTypeColumn, new QTableWidgetItem(ToQt(extension).toUpper()));
    const QDateTime written = WrittenAt(backup);
    list.setItem(row, kModifiedColumn,
                 new SortedCell(FormatDateTime(locale, written), written.toSecsSinceEpoch()));
    list.setItem(row, kClientColumn, new QTableWidgetItem(ToQt(backup.client)));
  }
  list.setSortingEnabled(true);
  // The backup made last comes first.
  list.sortItems(kModifiedColumn, Qt::DescendingOrder);
}

void WizardPages::FolderChosen() {
  const std::string folder = widgets_.folderTree->CurrentFolder();
  if (!folder.empty()) ShowArchiveFolder(folder);
}

void WizardPages::ArchiveChosen(bool goOn) {
  SetArchiveColumnWidths(kChosenNameWidth, kChosenSizeWidth, kChosenTypeWidth,
                         kChosenModifiedWidth);
  const QTableWidget& list = *widgets_.archiveList;
  const int row = list.currentRow();
  const QTableWidgetItem* name = row >= 0 ? list.item(row, kNameColumn) : nullptr;
  if (name == nullptr) return;
  const std::string path = FromQt(name->data(kPathRole).toString());
  if (!context_.Files().FileExists(path)) return;
  context_.Job().currentArchivePath = path;
  if (goOn) Next();
}

void WizardPages::OpenBackup() {
  std::string start = widgets_.folderTree->CurrentFolder();
  if (start.empty()) start = context_.Job().currentBackupFolder;
  const std::optional<std::string> chosen = OpenBackupDialog::Ask(context_, start, this);
  if (!chosen) return;
  context_.Job().currentArchivePath = *chosen;
  ShowArchiveFolder(FolderPart(*chosen));
  Next();
}

void WizardPages::SetArchiveColumnWidths(int name, int size, int type, int modified) {
  // A table keeps the width its cells ask for to itself; every item view answers it.
  const QAbstractItemView& list = *widgets_.archiveList;
  const QHeaderView& header = *widgets_.archiveList->horizontalHeader();
  const auto contents = [&list, &header](int column) {
    return std::max(list.sizeHintForColumn(column), header.sectionSizeHint(column));
  };
  // The name's column asks for the room of its longest name, and the client's for its
  // text; a list too narrow for them shortens the names rather than scroll sideways.
  std::vector<int> needed;
  for (int column = 0; column < list.model()->columnCount(); ++column)
    needed.push_back(contents(column));
  // The type says what every name's ending says, the client what its start says, and the
  // size matters least when choosing: a narrow list does without them, in that order.
  widgets_.archiveColumns->SetDropOrder({kTypeColumn, kClientColumn, kSizeColumn});
  widgets_.archiveColumns->SetWidths(
      {std::max(name, needed[kNameColumn]), size, type, modified, needed[kClientColumn]}, needed);
}

void WizardPages::EnterRestoreItemsPage() {
  const WizardWidgets& w = widgets_;
  w.restoreLists.Clear();
  w.restoreNotPlaced->hide();
  restoreItemsNotPlaced_.clear();
  JobState& job = context_.Job();
  if (!context_.Files().FileExists(job.currentArchivePath)) return;
  context_.Session().SetBackupPassword({});
  const ArchiveForRestore contents = ReadArchiveForRestore(context_, job.currentArchivePath);
  job.jobClientCode = contents.clientCode;
  if (contents.clientCode == 0) {
    // The user learns why the lists stay empty; a cancelled request for a volume or the
    // password says that the restore was aborted.
    context_.ShowError(UnreadArchiveText(context_, job.currentArchivePath));
    return;
  }
  ListArchiveInto(w.restoreLists, contents);
  ShowItemsNotPlaced(*w.restoreNotPlaced, context_, contents);
  restoreItemsNotPlaced_ = contents.itemsNotPlaced;
}

void WizardPages::EnterLocationPage() {
  widgets_.restoreDirect->setChecked(true);
  // Called directly because setChecked emits no signal when the button is already checked; the
  // folder field and browse button must match the choice in that case too.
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
  // Text that maps to no host path leaves start empty, and the dialog then chooses its own
  // starting folder.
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
  } else if (!ConfirmDirectRestore(context_, selection)) {
    // Nothing was written: the user is back where the restore is started.
    setCurrentIndex(kReadyToRestorePage);
    return;
  }
  if (target == RestoreTarget::kFolder && !context_.Files().FolderExists(folder))
    (void)context_.Files().CreateFolder(folder);

  for (QPushButton* button : {buttons_.back, buttons_.next})
    if (button != nullptr) button->setEnabled(false);
  w.restoring.bar->setValue(0);
  pageTimer_.start();
  w.restoring.path->setText(ToQt(job.currentArchivePath));
  // The outcome of an earlier restore must not stand in for this one's.
  restoreOutcome_.reset();
  {
    const WizardJobScope scope(context_, *this, *this);
    restoreOutcome_ = RunRestoreJob(context_, std::move(selection), target, restoreItemsNotPlaced_);
  }
  w.restoring.bar->setValue(100);
  ShowNavigation(false);
}

void WizardPages::ShowRestoreResult() {
  const WizardWidgets& w = widgets_;
  ShowNavigation(false);
  if (buttons_.next != nullptr) buttons_.next->setEnabled(true);
  if (buttons_.home != nullptr) buttons_.home->show();
  const JobOutcome outcome =
      ReportedOutcome(restoreOutcome_, JobKind::kRestore, context_.Languages());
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
