#include "shell/ui/backup_tab.h"

#include <algorithm>

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "clients/detection.h"
#include "shell/archive_naming.h"
#include "shell/program_context.h"
#include "shell/ui/check_list.h"
#include "shell/ui/client_tree.h"
#include "shell/ui/host_windows_paths.h"
#include "shell/ui/named.h"
#include "shell/ui/progress_dialogs.h"

namespace corvane::shell::ui {
namespace {

// Whether the last name of a path has an extension.
bool HasExtension(const QString& path) {
  // Without a backslash lastIndexOf gives -1, so the search starts at 0 and covers the whole text.
  // A dot in a folder name does not count: "c:\a.b\mail" has no extension, "c:\a\mail.cvb" has
  // one.
  const qsizetype slash = path.lastIndexOf('\\');
  return path.indexOf('.', slash + 1) >= 0;
}

} // namespace

BackupTab::BackupTab(ProgramContext& context, QWidget* parent)
    : QWidget(parent), context_(context), tree_(Named(new QTreeWidget, "TreeView1")),
      pathField_(Named(new QLineEdit, "Edit1")), browse_(Named(new QPushButton, "Button3")),
      createBackup_(Named(new QPushButton, "Button2")),
      notInstalled_(Named(new QLabel, "Label66")) {
  setObjectName("TabSheet1");
  auto* layout = new QGridLayout(this);
  auto* treeLabel = Named(new QLabel, "Label1");
  treeLabel->setBuddy(tree_);
  layout->addWidget(treeLabel, 0, 0);
  layout->addWidget(tree_, 1, 0);
  lists_ = AddCheckListPair(*layout, *this, 0, 1,
                            {"Label2", "CheckListBox1", "Label3", "CheckListBox2"});
  // The path runs under the tree and the lists, the whole width of the tab: a backup path
  // is long, and its folder and its file name both matter.
  auto* pathLabel = Named(new QLabel, "Label4");
  pathLabel->setBuddy(pathField_);
  layout->addWidget(pathLabel, 2, 0, 1, 3);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(pathField_, 1);
  pathRow->addWidget(browse_);
  layout->addLayout(pathRow, 3, 0, 1, 3);
  layout->addWidget(notInstalled_, 4, 0, 1, 3);
  layout->addWidget(createBackup_, 5, 2, Qt::AlignRight);
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 3);
  layout->setColumnStretch(2, 3);
  layout->setRowStretch(1, 1);

  tree_->setHeaderHidden(true);
  // The field takes a typed or pasted path as well as one chosen with "...": it reacts to
  // every change of its text and completes a folder on leaving, which only makes sense for
  // a field one can type in. A field that took the focus and ignored the keys would look
  // broken.
  QPalette warning = notInstalled_->palette();
  warning.setColor(QPalette::WindowText, Qt::red);
  notInstalled_->setPalette(warning);
  notInstalled_->hide();

  connect(tree_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* node) { ChooseClient(node); });
  connect(pathField_, &QLineEdit::textChanged, this, &BackupTab::PathFieldChanged);
  pathField_->installEventFilter(this);
  connect(browse_, &QPushButton::clicked, this, &BackupTab::Browse);
  connect(createBackup_, &QPushButton::clicked, this, &BackupTab::CreateBackup);
}

void BackupTab::FillTree() {
  FillClientTree(*tree_, context_);
  GreyClientsNotInstalled();
  UpdateCreateBackup();
}

void BackupTab::GreyClientsNotInstalled() {
  // A family that is not installed is shown greyed, as on the wizard's client page; a
  // family's version children are the versions found installed. The node can still be
  // chosen, and then says why nothing is listed ("The e-mail client is not installed!")
  // while "Create BackUp!" stays disabled. The root stays as it is: it is no client.
  const QColor greyed = tree_->palette().color(QPalette::Disabled, QPalette::Text);
  // A view that was given no icon size draws its icons at the style's small size.
  const int small = tree_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree_);
  const QSize pictureSize = tree_->iconSize().isValid() ? tree_->iconSize() : QSize(small, small);
  const auto grey = [&](QTreeWidgetItem& node) {
    if (clients::IsClientInstalled(context_.Registry(), CodeOf(node), context_.WindowsVersion()))
      return;
    node.setForeground(0, greyed);
    const QIcon picture = node.icon(0);
    QIcon greyPicture;
    for (const qreal ratio : {1.0, 2.0, 3.0})
      greyPicture.addPixmap(picture.pixmap(pictureSize, ratio, QIcon::Disabled));
    node.setIcon(0, greyPicture);
  };
  for (int top = 0; top < tree_->topLevelItemCount(); ++top) {
    QTreeWidgetItem& node = *tree_->topLevelItem(top);
    if (CodeOf(node) != 0) {
      grey(node);
      continue;
    }
    for (int child = 0; child < node.childCount(); ++child)
      grey(*node.child(child));
  }
}

void BackupTab::UpdateCreateBackup() {
  // Only a client whose data was listed can be backed up; with no client or one that is
  // not installed the button waits for a choice.
  createBackup_->setEnabled(lists_.identities->count() > 0);
}

void BackupTab::ShowRootText() {
  if (QTreeWidgetItem* root = tree_->topLevelItem(0))
    root->setText(0, QString::fromStdString(context_.Text("Message56")));
  FitTreeToNames(*tree_);
}

void BackupTab::ShowBackupFolder() {
  pathField_->setText(QString::fromStdString(context_.Job().currentBackupFolder));
}

void BackupTab::ListClient(archive::ClientCode code, bool ticked) {
  ListLiveClientInto(lists_, context_.Clients(), code, ticked);
}

void BackupTab::RestoreLastClient() {
  settings::LastClient last;
  (void)context_.SettingsStore().LoadLastClient(last);
  context_.Job().currentClientCode = last.Code;
  QTreeWidgetItem* node = FindNode(*tree_, last.Code);
  if (node == nullptr) return;
  tree_->setCurrentItem(node);
  ListClient(last.Code, false);
  for (int i = 0; i < lists_.identities->count(); ++i) {
    QListWidgetItem& row = *lists_.identities->item(i);
    // A list the user may not change backs up all of it.
    SetTicked(
        row, !lists_.identities->isEnabled() ||
                 settings::FindTickNoCase(last.Identity, row.text().toStdString()).value_or(false));
  }
  for (int i = 0; i < lists_.items->count(); ++i) {
    QListWidgetItem& row = *lists_.items->item(i);
    // A list the user may not change backs up all of it.
    const bool ticked =
        !lists_.items->isEnabled() ||
        settings::FindTickExact(last.Items, row.text().toStdString()).value_or(false);
    SetTicked(row, ticked);
  }
  UpdateCreateBackup();
}

settings::LastClient BackupTab::LastClientChoice() const {
  settings::LastClient last;
  last.Code = context_.Job().currentClientCode;
  // Unticked rows are saved too, each with its state, so the result describes the whole list and
  // not just the choice.
  for (const archive::selected& entry : CheckListEntries(*lists_.identities))
    last.Identity.push_back({entry.Caption, entry.Ticked});
  for (const archive::selected& entry : CheckListEntries(*lists_.items))
    last.Items.push_back({entry.Caption, entry.Ticked});
  return last;
}

void BackupTab::ChooseClient(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  lists_.Clear();
  JobState& job = context_.Job();
  job.currentClientCode = CodeOf(*node);
  if (job.currentBackupFolder.empty()) job.currentBackupFolder = context_.Settings().BackupDir;
  pathField_->setText(QString::fromStdString(
      FolderPart(job.currentBackupFolder) +
      DefaultArchiveName(job.currentClientCode, context_.WindowsVersion(), context_.DateText())));

  ListClient(job.currentClientCode, true);
  if (lists_.identities->count() == 0) {
    lists_.items->clear();
    // The root is no client: choosing it says nothing about an installation.
    notInstalled_->setVisible(node != tree_->topLevelItem(0));
  } else {
    notInstalled_->hide();
  }
  UpdateCreateBackup();
}

void BackupTab::CreateBackup() {
  InteractiveBackup request;
  request.pathField = pathField_->text().toStdString();
  request.clientCode = context_.Job().currentClientCode;
  request.identities = CheckListEntries(*lists_.identities);
  request.items = CheckListEntries(*lists_.items);
  // The callback runs the job itself in TForm2, with the tab's top-level window passed along. The
  // returned result replaces that of the previous start.
  lastBackup_ = StartInteractiveBackup(
      context_, std::move(request), {},
      [this](archive::BackupSelection selection, std::optional<PruneRule> prune) {
        return TForm2::RunBackup(context_, std::move(selection), prune, window());
      });
}

void BackupTab::PathFieldChanged(const QString& text) {
  context_.Job().currentBackupFolder = FolderPart(text.toStdString());
}

void BackupTab::CompletePathFieldOnLeaving() {
  // Blanks around a pasted path are no part of it.
  const QString text = pathField_->text().trimmed();
  if (text != pathField_->text()) pathField_->setText(text);
  if (!text.isEmpty() && !HasExtension(text) && !text.endsWith('\\'))
    pathField_->setText(text + '\\');
}

bool BackupTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pathField_ && event->type() == QEvent::FocusOut) CompletePathFieldOnLeaving();
  // The base class answers false, so the field still handles its own loss of focus; answering true
  // would swallow the event.
  return QWidget::eventFilter(watched, event);
}

void BackupTab::showEvent(QShowEvent* event) {
  // Branches the user has collapsed open again whenever the tab is shown.
  tree_->expandAll();
  QWidget::showEvent(event);
}

int BackupTab::TreeShortfall() const {
  return std::max(0, HeightForAllNodes(*tree_) - tree_->minimumHeight());
}

QString BackupTab::BrowseStartFolder() const {
  return HostPathOf(context_.Files(), "c:\\");
}

void BackupTab::TakeChosenFile(const QString& hostFile) {
  // A file for which no Windows path is found leaves the field unchanged.
  if (std::optional<std::string> path = WindowsPathOfHostFile(context_.Files(), hostFile))
    pathField_->setText(QString::fromStdString(*path));
}

void BackupTab::Browse() {
  QFileDialog dialog(window());
  dialog.setObjectName("SaveDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name entered without an extension gets this one, so "mail" comes back as "mail.cvb".
  dialog.setDefaultSuffix("cvb");
  // This plain pattern stays in use when no captions are loaded or the language has no text for
  // the dialog.
  QString filter = "*.cvb";
  if (std::optional<CaptionSource> captions = context_.Languages().Captions()) {
    if (std::optional<std::string> text = captions->Caption("Form1", "SaveDialog1"))
      filter = QString::fromStdString(*text);
  }
  dialog.setNameFilter(filter);
  dialog.setDirectory(BrowseStartFolder());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    TakeChosenFile(dialog.selectedFiles().constFirst());
}

} // namespace corvane::shell::ui
