#include "shell/ui/restore_tab.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/check_list.h"
#include "shell/ui/drive_tree.h"
#include "shell/ui/host_windows_paths.h"
#include "shell/ui/named.h"
#include "shell/ui/open_backup_dialog.h"
#include "shell/ui/progress_dialogs.h"
#include "shell/ui/verify_dialog.h"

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

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

} // namespace

RestoreTab::RestoreTab(ProgramContext& context, QWidget* parent)
    : QWidget(parent), context_(context),
      tree_(Named(new DriveTree(context.Files(), DriveTree::Shows::kFoldersAndArchives),
                  "ShellTreeView1")),
      backupsLabel_(Named(new QLabel, "BackupsLabel")),
      backups_(Named(new BackupList(context), "BackupList1")),
      openBackup_(Named(new QPushButton, "OpenBackupButton")),
      intoClient_(Named(new QRadioButton, "RadioButton1")),
      intoFolder_(Named(new QRadioButton, "RadioButton2")),
      folderField_(Named(new QLineEdit, "Edit20")), browse_(Named(new QPushButton, "Button4")),
      restore_(Named(new QPushButton, "Button5")), verify_(Named(new QPushButton, "VerifyButton")) {
  setObjectName("TabSheet2");
  // A press of either mouse button makes a row current, so a right click chooses too.
  tree_->setContextMenuPolicy(Qt::NoContextMenu);
  backupsLabel_->setBuddy(backups_);

  auto* location = Named(new QGroupBox, "GroupBox1");
  auto* locationLayout = new QGridLayout(location);
  locationLayout->addWidget(intoClient_, 0, 0, 1, 2);
  locationLayout->addWidget(intoFolder_, 1, 0, 1, 2);
  locationLayout->addWidget(folderField_, 2, 0);
  locationLayout->addWidget(browse_, 2, 1);
  intoClient_->setChecked(true);
  folderField_->setReadOnly(true);

  // The left column: where the archive is found, by folder or among the backup folder's.
  // Box layouts rather than one grid, so that the tab's minimum size is one at which
  // every control is whole.
  auto* finding = new QVBoxLayout;
  finding->addWidget(tree_, 3);
  finding->addWidget(backupsLabel_);
  finding->addWidget(backups_, 2);
  finding->addWidget(openBackup_, 0, Qt::AlignLeft);

  // The right column: what the archive holds, where it goes, and "Restore".
  auto* lists = new QGridLayout;
  lists_ =
      AddCheckListPair(*lists, *this, 0, 0, {"Label5", "CheckListBox3", "Label6", "CheckListBox4"});
  notPlaced_ = AddNotPlacedNote(*lists, *this, 2, 0, "LabelItemsNotPlaced");
  lists->setRowStretch(1, 1);
  auto* restoring = new QVBoxLayout;
  restoring->addLayout(lists, 1);
  restoring->addWidget(location);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(verify_);
  buttons->addWidget(restore_);
  restoring->addLayout(buttons);

  // The heading spans both columns: a language's longer words then widen neither.
  auto* columns = new QHBoxLayout;
  columns->addLayout(finding, 5);
  columns->addLayout(restoring, 4);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Named(new QLabel, "Label18"));
  layout->addLayout(columns, 1);
  restore_->setEnabled(false);
  verify_->setEnabled(false);
  ShowOwnTexts();

  connect(tree_, &DriveTree::pathChosen, this,
          [this](const QString& path) { ChooseArchive(path.toStdString()); });
  connect(backups_, &BackupList::backupChosen, this,
          [this](const QString& path) { ChooseArchive(path.toStdString()); });
  connect(openBackup_, &QPushButton::clicked, this, &RestoreTab::OpenBackup);
  connect(browse_, &QPushButton::clicked, this, &RestoreTab::BrowseForFolder);
  connect(restore_, &QPushButton::clicked, this, &RestoreTab::Restore);
  connect(verify_, &QPushButton::clicked, this, &RestoreTab::Verify);
}

void RestoreTab::ShowOwnTexts() {
  backupsLabel_->setText(ToQt(context_.Text("MessageBackupsInBackupFolder")));
  openBackup_->setText(ToQt(context_.Text("MessageOpenBackup")));
  verify_->setText(ToQt(context_.Text("MessageVerifyButton")));
}

std::string RestoreTab::BackupFolder() const {
  const std::string& current = context_.Job().currentBackupFolder;
  return current.empty() ? context_.Settings().BackupDir : current;
}

void RestoreTab::OpenAtRestoreFolder() {
  ShowOwnTexts();
  settings::Settings& settings = context_.Settings();
  if (!context_.Files().FolderExists(settings.RestoreDir))
    settings.RestoreDir = context_.SettingsStore().defaults().RestoreDir;
  const std::string backupFolder = BackupFolder();
  backups_->ShowFolder(backupFolder);
  // A restore folder that is gone (a default Documents folder a fresh environment lacks)
  // gives way to the backup folder, where the backups are.
  std::string start = settings.RestoreDir;
  if (!context_.Files().FolderExists(start) && context_.Files().FolderExists(backupFolder))
    start = backupFolder;
  {
    const QSignalBlocker blocker(tree_);
    tree_->FillDrives();
    tree_->ShowPath(start);
  }
  lists_.Clear();
  notPlaced_->hide();
  restore_->setEnabled(false);
  verify_->setEnabled(false);
}

void RestoreTab::ChooseArchive(const std::string& windowsPath) {
  lists_.Clear();
  notPlaced_->hide();
  itemsNotPlaced_.clear();
  restore_->setEnabled(false);
  verify_->setEnabled(false);
  if (windowsPath.empty()) return;
  chosenPath_ = windowsPath;
  {
    // Each view shows the choice, whichever of them made it.
    const QSignalBlocker blocker(tree_);
    if (tree_->CurrentPath() != windowsPath) tree_->ShowPath(windowsPath);
    backups_->SelectPath(windowsPath);
  }
  if (context_.Files().FolderExists(windowsPath)) return;
  JobState& job = context_.Job();
  job.currentArchivePath = windowsPath;
  verify_->setEnabled(context_.Files().FileExists(windowsPath));
  const ArchiveForRestore contents = ReadArchiveForRestore(context_, job.currentArchivePath);
  job.jobClientCode = contents.clientCode;
  if (contents.clientCode == 0) {
    // An archive that offers nothing says why, and a cancelled request for a volume or the
    // password says that the restore was aborted.
    if (context_.Files().FileExists(windowsPath))
      context_.ShowError(UnreadArchiveText(context_, windowsPath));
    return;
  }
  ListArchiveInto(lists_, contents);
  ShowItemsNotPlaced(*notPlaced_, context_, contents);
  itemsNotPlaced_ = contents.itemsNotPlaced;
  restore_->setEnabled(true);
}

void RestoreTab::OpenBackup() {
  std::string start = tree_->CurrentFolder();
  if (start.empty()) start = BackupFolder();
  if (std::optional<std::string> chosen = OpenBackupDialog::Ask(context_, start, window()))
    ChooseArchive(*chosen);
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
    if (folder.empty()) {
      context_.ShowError(context_.Text("Message3"));
      return;
    }
    if (folder.back() != '\\') folder += '\\';
    if (!context_.Files().FolderExists(folder)) (void)context_.Files().CreateFolder(folder);
    selection.TargetFolder = folder;
    target = RestoreTarget::kFolder;
  }
  if (target == RestoreTarget::kClient && !ConfirmDirectRestore(context_, selection)) return;
  if (context_.Guard().GuardJob(job.jobClientCode, JobKind::kRestore, context_.WindowsVersion()))
    return;
  lastRestore_ =
      TForm3::RunRestore(context_, std::move(selection), target, itemsNotPlaced_, window());
}

void RestoreTab::Verify() {
  const std::string archivePath = context_.Job().currentArchivePath;
  // An archive whose manifest was read has its password already; one that could not be
  // read may have been given a wrong one, which is asked for again.
  lastVerify_ = VerifyDialog::Run(context_, archivePath, restore_->isEnabled(), window());
  platform::MessageRequest shown;
  shown.text = VerifyOutcomeText(context_, *lastVerify_, archivePath);
  shown.caption = std::string(kApplicationTitle);
  shown.buttons = platform::MessageButtons::kOk;
  shown.icon =
      lastVerify_->Whole() ? platform::MessageIcon::kInformation : platform::MessageIcon::kError;
  context_.Prompts().ShowMessage(shown);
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
