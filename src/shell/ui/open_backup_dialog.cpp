/*
 * Lets the user pick a backup archive by browsing or by typing a name. Choosing a folder in the
 * tree fills the backup list, choosing a backup there puts its bare name in the name field, and
 * the Open button or activating a backup leads to Open(). That method works only from the field's
 * text, resolves it against the folder listed, and closes the dialog once the path names an
 * existing archive.
 */
#include "shell/ui/open_backup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include "archive/archive_messages.h"
#include "platform/text.h"
#include "shell/backup_browsing.h"
#include "shell/program_context.h"
#include "shell/ui/backup_list.h"
#include "shell/ui/drive_tree.h"
#include "shell/ui/named.h"

namespace corvane::shell::ui {
namespace {

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

// A path of its own, as opposed to a name in the folder shown: a drive ("D:\x"), a
// network path or a host path.
bool IsWholePath(std::string_view text) {
  // Any second character ':' is enough, so "D:x" counts as whole too; a single leading backslash,
  // as in "\x", does not and is taken as a name in the folder shown.
  return (text.size() >= 2 && text[1] == ':') || text.starts_with("\\\\") || text.starts_with('/');
}

} // namespace

// The controls are made without a parent; the splitter and the grid layout adopt them, so they go
// with the dialog.
OpenBackupDialog::OpenBackupDialog(ProgramContext& context, const std::string& startFolder,
                                   QWidget* parent)
    : QDialog(parent), context_(context),
      folders_(Named(new DriveTree(context.Files(), DriveTree::Shows::kFolders), "FolderTree")),
      backups_(Named(new BackupList(context), "BackupList")),
      fileName_(Named(new QLineEdit, "FileName")) {
  setObjectName("OpenBackupDialog");
  setWindowTitle(ToQt(context_.Text("MessageOpenBackupTitle")));
  setSizeGripEnabled(true);

  auto* split = new QSplitter(Qt::Horizontal);
  split->setChildrenCollapsible(false);
  split->addWidget(folders_);
  split->addWidget(backups_);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);

  auto* nameLabel = new QLabel(ToQt(context_.Text("MessageOpenBackupFileName")));
  nameLabel->setBuddy(fileName_);
  auto* typeLabel = new QLabel(ToQt(context_.Text("MessageOpenBackupFileType")));
  auto* types = Named(new QComboBox, "FileType");
  // The backup file dialog's own filter text, in the language in force.
  std::string filter = "Corvane file (*.cvb)";
  // The English text stays when there are no captions or they lack this entry. The box only
  // informs: Open() never reads it.
  if (std::optional<CaptionSource> captions = context_.Languages().Captions())
    filter = captions->Caption("Form1", "SaveDialog1").value_or(filter);
  types->addItem(ToQt(filter));
  typeLabel->setBuddy(types);

  auto* buttons = new QDialogButtonBox;
  QPushButton* open = buttons->addButton(ToQt(context_.Text("MessageOpenBackupOpen")),
                                         QDialogButtonBox::AcceptRole);
  open->setObjectName("OpenButton");
  open->setDefault(true);
  QPushButton* cancel = buttons->addButton(ToQt(context_.Text("MessageOpenBackupCancel")),
                                           QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelButton");

  auto* layout = new QGridLayout(this);
  layout->addWidget(split, 0, 0, 1, 2);
  layout->addWidget(nameLabel, 1, 0);
  layout->addWidget(fileName_, 1, 1);
  layout->addWidget(typeLabel, 2, 0);
  layout->addWidget(types, 2, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);
  layout->setRowStretch(0, 1);
  layout->setColumnStretch(1, 1);

  connect(folders_, &DriveTree::pathChosen, this,
          [this](const QString& folder) { backups_->ShowFolder(folder.toStdString()); });
  connect(backups_, &BackupList::backupChosen, this, [this](const QString& path) {
    const std::string text = path.toStdString();
    // "D:\Saves\a.cvb" becomes "a.cvb". Without a backslash find_last_of gives npos, and npos + 1
    // wraps to 0, which keeps the whole text.
    fileName_->setText(ToQt(text.substr(text.find_last_of('\\') + 1)));
  });
  connect(backups_, &BackupList::backupActivated, this, [this] { Open(); });
  // Wired to the check rather than to accept(), so a wrong name leaves the dialog open for another
  // try.
  connect(open, &QPushButton::clicked, this, &OpenBackupDialog::Open);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Comes after the connections, so that a folder signalled from here reaches the backup list. If
  // the start folder cannot be shown, the first top-level entry is selected instead.
  if (!folders_->ShowPath(startFolder) && folders_->topLevelItemCount() > 0)
    folders_->setCurrentItem(folders_->topLevelItem(0));
  resize(sizeHint().expandedTo(QSize(760, 440)));
}

std::optional<std::string> OpenBackupDialog::Ask(ProgramContext& context,
                                                 const std::string& startFolder, QWidget* parent) {
  OpenBackupDialog dialog(context, startFolder, parent);
  dialog.exec();
  // The result of exec() is not needed: chosen_ is set only just before accept().
  return dialog.Chosen();
}

void OpenBackupDialog::Open() {
  const std::string text = fileName_->text().trimmed().toStdString();
  if (text.empty()) return;
  std::string path = text;
  if (IsWholePath(text)) {
    // Only a path that lies on one of the environment's drives is taken: the restore works
    // with Windows paths, and a host path on no drive has none.
    platform::Result<platform::WindowsPath> windows = context_.Files().Paths().FromUserPath(text);
    if (!windows) {
      context_.ShowError(context_.Text(archive::kMessageArchiveNotFound) + " " + text);
      return;
    }
    path = windows->ToString();
  } else {
    // No separator is added, so Folder() has to end in one: "D:\Saves\" and "a.cvb" give
    // "D:\Saves\a.cvb".
    path = backups_->Folder() + text;
  }
  // Tested before the archive name, so a typed folder is browsed into, even one named like an
  // archive.
  if (context_.Files().FolderExists(path)) {
    folders_->ShowPath(path);
    fileName_->clear();
    return;
  }
  // No extension is added to what was typed; a wrong kind of name and a missing file get the same
  // message.
  if (!IsArchiveName(path) || !context_.Files().FileExists(path)) {
    context_.ShowError(context_.Text(archive::kMessageArchiveNotFound) + " " + path);
    return;
  }
  chosen_ = path;
  accept();
}

} // namespace corvane::shell::ui
