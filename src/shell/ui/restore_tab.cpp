/*
 * Lets the user pick an archive in a file tree and restores from it. Making a row current runs
 * ChooseArchive, which records the path and client code in the context's JobState, fills the two
 * check lists and enables the button; Restore then builds its selection from that state, the lists
 * and the target controls. The tree works with host paths and the job with Windows paths, so a
 * path picked in the tree is converted first, and one with no Windows form is dropped.
 */
#include "shell/ui/restore_tab.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/ui/check_list.h"
#include "shell/ui/host_windows_paths.h"
#include "shell/ui/named.h"
#include "shell/ui/progress_dialogs.h"
#include "shell/ui/tree_width.h"

namespace corvane::shell::ui {
namespace {

// The archive's extension as the program writes it: one in another case, or none, is
// replaced, so that the archiver finds the volumes beside it by their own names.
std::string WithArchiveExtension(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  const std::size_t dot = path.rfind('.');
  // Only a dot after the last backslash starts an extension: `C:\my.mail\a` has none and becomes
  // `C:\my.mail\a.cvb`, while `C:\Mail\a.CVB` is cut at its dot and becomes `C:\Mail\a.cvb`.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExtension && path.compare(dot, std::string::npos, ".cvb") == 0) return path;
  return (hasExtension ? path.substr(0, dot) : path) + ".cvb";
}

} // namespace

RestoreTab::RestoreTab(ProgramContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_(new QFileSystemModel(this)),
      tree_(Named(new QTreeView, "ShellTreeView1")),
      intoClient_(Named(new QRadioButton, "RadioButton1")),
      intoFolder_(Named(new QRadioButton, "RadioButton2")),
      folderField_(Named(new QLineEdit, "Edit20")), browse_(Named(new QPushButton, "Button4")),
      restore_(Named(new QPushButton, "Button5")) {
  setObjectName("TabSheet2");
  // The tree shows what is there when the tab opens; it does not follow later changes.
  model_->setOption(QFileSystemModel::DontWatchForChanges);
  model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  model_->setRootPath(QDir::rootPath());
  // Must come before the currentChanged connection below, because setModel gives the view a new
  // selection model.
  tree_->setModel(model_);
  tree_->setRootIndex(model_->index(QDir::rootPath()));
  for (int column = 1; column < model_->columnCount(); ++column)
    tree_->hideColumn(column);
  tree_->header()->hide();
  LetTreeScrollSideways(*tree_);

  auto* location = Named(new QGroupBox, "GroupBox1");
  auto* locationLayout = new QGridLayout(location);
  locationLayout->addWidget(intoClient_, 0, 0, 1, 2);
  locationLayout->addWidget(intoFolder_, 1, 0, 1, 2);
  locationLayout->addWidget(folderField_, 2, 0);
  locationLayout->addWidget(browse_, 2, 1);
  intoClient_->setChecked(true);
  folderField_->setReadOnly(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Named(new QLabel, "Label18"), 0, 0);
  layout->addWidget(tree_, 1, 0, 4, 1);
  lists_ = AddCheckListPair(*layout, *this, 0, 1,
                            {"Label5", "CheckListBox3", "Label6", "CheckListBox4"});
  layout->addWidget(location, 2, 1, 1, 2);
  layout->addWidget(restore_, 3, 2, Qt::AlignRight);
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 2);
  layout->setColumnStretch(2, 2);
  layout->setRowStretch(1, 1);
  restore_->setEnabled(false);

  // A press of either mouse button makes a row current, so a right click chooses too.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ChooseArchive(model_->filePath(current)); });
  // The folders above the one to open are read in the background: the view goes to it
  // again once each has been read, so that it ends up in sight.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    // Empty means no opening is under way, so folders the user expands later do not move the view.
    if (openingFolder_.isEmpty()) return;
    tree_->scrollTo(model_->index(openingFolder_), QAbstractItemView::PositionAtTop);
    if (QDir(loaded) == QDir(openingFolder_)) openingFolder_.clear();
  });
  connect(browse_, &QPushButton::clicked, this, &RestoreTab::BrowseForFolder);
  connect(restore_, &QPushButton::clicked, this, &RestoreTab::Restore);
}

void RestoreTab::OpenAtRestoreFolder() {
  settings::Settings& settings = context_.Settings();
  // A folder that is gone is replaced by the default in the settings in memory, so later readers
  // of RestoreDir see the default too.
  if (!context_.Files().FolderExists(settings.RestoreDir))
    settings.RestoreDir = context_.SettingsStore().defaults().RestoreDir;
  const QModelIndex folder = model_->index(HostPathOf(context_.Files(), settings.RestoreDir));
  if (folder.isValid()) {
    // Set before the expanding starts, since the directoryLoaded handler scrolls only while this
    // is filled.
    openingFolder_ = model_->filePath(folder);
    for (QModelIndex above = folder.parent(); above.isValid(); above = above.parent())
      tree_->expand(above);
    tree_->expand(folder);
    // Making the folder current runs ChooseArchive on it, unless it was current already; a folder
    // with a Windows path then counts as the chosen path until the user picks something else.
    tree_->setCurrentIndex(folder);
    tree_->scrollTo(folder, QAbstractItemView::PositionAtTop);
  }
  // Switched off even when the folder was not found in the tree, where an archive chosen earlier
  // may have left it on.
  restore_->setEnabled(false);
}

void RestoreTab::ChooseArchive(const QString& hostPath) {
  // Lists and button are reset before anything can return, so a failed choice does not leave
  // another archive's entries ready to restore.
  lists_.Clear();
  restore_->setEnabled(false);
  chosenPath_ = WindowsPathOfHostFile(context_.Files(), hostPath);
  if (!chosenPath_) return;
  JobState& job = context_.Job();
  job.currentArchivePath = *chosenPath_;
  const ArchiveForRestore contents = ReadArchiveForRestore(context_, job.currentArchivePath);
  job.jobClientCode = contents.clientCode;
  // Code 0 leaves the lists empty and the button off; it is stored in the job first, so the
  // previous archive's client does not linger there.
  if (contents.clientCode == 0) return;

  ListArchiveInto(lists_, contents);
  restore_->setEnabled(true);
}

void RestoreTab::Restore() {
  JobState& job = context_.Job();
  job.currentArchivePath = WithArchiveExtension(job.currentArchivePath);

  archive::BackupSelection selection;
  selection.ArchivePath = job.currentArchivePath;
  selection.ClientCode = job.jobClientCode;
  selection.Identities = CheckListEntries(*lists_.identities);
  selection.Items = CheckListEntries(*lists_.items);
  RestoreTarget target = RestoreTarget::kClient;
  if (intoFolder_->isChecked()) {
    std::string folder = folderField_->text().toStdString();
    // Returning here starts no job and leaves lastRestore_ as it was; the same holds when the
    // guard stops the restore below.
    if (folder.empty()) {
      context_.ShowError(context_.Text("Message3"));
      return;
    }
    // The target folder ends in a backslash: `D:\Mail` is passed on as `D:\Mail\`.
    if (folder.back() != '\\') folder += '\\';
    if (!context_.Files().FolderExists(folder)) (void)context_.Files().CreateFolder(folder);
    selection.TargetFolder = folder;
    target = RestoreTarget::kFolder;
  }
  if (context_.Guard().GuardJob(job.jobClientCode, JobKind::kRestore, context_.WindowsVersion()))
    return;
  lastRestore_ = TForm3::RunRestore(context_, std::move(selection), target, window());
}

void RestoreTab::TakeChosenFolder(const QString& hostFolder) {
  // A folder without a Windows path changes neither the field nor the radio buttons.
  if (std::optional<std::string> folder = WindowsPathOfHostFile(context_.Files(), hostFolder)) {
    folderField_->setText(QString::fromStdString(*folder));
    intoFolder_->setChecked(true);
  }
}

void RestoreTab::BrowseForFolder() {
  const QString start = folderField_->text().isEmpty()
                            ? HostPathOf(context_.Files(), context_.Settings().RestoreDir)
                            : HostPathOf(context_.Files(), folderField_->text().toStdString());
  const QString chosen = QFileDialog::getExistingDirectory(window(), {}, start);
  if (!chosen.isEmpty()) TakeChosenFolder(chosen);
}

std::string RestoreTab::RestoreFolderOnClose() const {
  if (!chosenPath_) return context_.Settings().RestoreDir;
  // A path that is no existing file is treated as a folder and ends in a backslash: `C:\Mail`
  // becomes `C:\Mail\`, and `C:\Mail\` stays as it is.
  if (context_.Files().FileExists(*chosenPath_)) return FolderPart(*chosenPath_);
  return chosenPath_->ends_with('\\') ? *chosenPath_ : *chosenPath_ + '\\';
}

} // namespace corvane::shell::ui
