#include "shell/ui/drive_tree.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "platform/text.h"
#include "shell/backup_browsing.h"
#include "shell/ui/tree_width.h"

namespace corvane::shell::ui {
namespace {

constexpr int kPathRole = Qt::UserRole;
// Set once a folder's entries have been read.
constexpr int kFilledRole = Qt::UserRole + 1;
constexpr int kIsFolderRole = Qt::UserRole + 2;

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The names of a Windows path after its drive: "C:\users\bob\" gives "users", "bob".
std::vector<std::string> NamesAfterDrive(std::string_view path) {
  std::vector<std::string> names;
  std::size_t at = path.find('\\');
  while (at != std::string_view::npos) {
    const std::size_t next = path.find('\\', at + 1);
    const std::string_view name = path.substr(
        at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    if (!name.empty()) names.emplace_back(name);
    at = next;
  }
  return names;
}

} // namespace

std::string PathOfRow(const QTreeWidgetItem& item) {
  return item.data(0, kPathRole).toString().toStdString();
}

DriveTree::DriveTree(const platform::FileSystem& files, Shows shows, QWidget* parent)
    : DriveTree(shows, parent) {
  UseFiles(files);
}

DriveTree::DriveTree(Shows shows, QWidget* parent) : QTreeWidget(parent), shows_(shows) {
  setColumnCount(1);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  LetTreeScrollSideways(*this);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) FillChildren(*item);
  });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (current != nullptr) emit pathChosen(current->data(0, kPathRole).toString());
  });
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr && !item->data(0, kIsFolderRole).toBool())
      emit archiveActivated(item->data(0, kPathRole).toString());
  });
}

void DriveTree::UseFiles(const platform::FileSystem& files) {
  files_ = &files;
  FillDrives();
}

QTreeWidgetItem* DriveTree::AddRow(QTreeWidgetItem* parent, const QString& text,
                                   const std::string& path, bool isFolder) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, text);
  item->setData(0, kPathRole, ToQt(path));
  item->setData(0, kIsFolderRole, isFolder);
  const QStyle::StandardPixmap icon = parent == nullptr ? QStyle::SP_DriveHDIcon
                                      : isFolder        ? QStyle::SP_DirIcon
                                                        : QStyle::SP_FileIcon;
  item->setIcon(0, style()->standardIcon(icon));
  // A folder shows that it can be opened until it is read and found empty.
  if (isFolder) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  if (parent == nullptr) {
    addTopLevelItem(item);
  } else {
    parent->addChild(item);
  }
  return item;
}

void DriveTree::FillDrives() {
  clear();
  if (files_ == nullptr) return;
  for (const std::string& root : EnvironmentDrives(*files_))
    AddRow(nullptr, ToQt(root.substr(0, 2)), root, true);
}

void DriveTree::FillChildren(QTreeWidgetItem& item) {
  if (files_ == nullptr || item.data(0, kFilledRole).toBool() ||
      !item.data(0, kIsFolderRole).toBool())
    return;
  item.setData(0, kFilledRole, true);
  for (const FolderEntry& entry :
       FolderEntries(*files_, PathOfRow(item), shows_ == Shows::kFoldersAndArchives))
    AddRow(&item, ToQt(entry.name), entry.path, entry.isFolder);
  item.setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool DriveTree::ShowPath(std::string_view windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') return false;
  QTreeWidgetItem* row = nullptr;
  for (int i = 0; i < topLevelItemCount() && row == nullptr; ++i) {
    if (platform::EqualsNoCase(PathOfRow(*topLevelItem(i)).substr(0, 2), windowsPath.substr(0, 2)))
      row = topLevelItem(i);
  }
  if (row == nullptr) return false;
  for (const std::string& name : NamesAfterDrive(windowsPath)) {
    FillChildren(*row);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < row->childCount() && next == nullptr; ++i) {
      if (platform::EqualsNoCase(row->child(i)->text(0).toStdString(), name)) next = row->child(i);
    }
    if (next == nullptr) break;
    row->setExpanded(true);
    row = next;
  }
  setCurrentItem(row);
  // Through this tree's own scrollTo: scrollToItem would go round it.
  scrollTo(indexFromItem(row), QAbstractItemView::PositionAtCenter);
  return true;
}

void DriveTree::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const int sideways = horizontalScrollBar()->value();
  QTreeWidget::scrollTo(index, hint);
  horizontalScrollBar()->setValue(sideways);
}

std::string DriveTree::CurrentPath() const {
  const QTreeWidgetItem* item = currentItem();
  return item == nullptr ? std::string() : PathOfRow(*item);
}

std::string DriveTree::CurrentFolder() const {
  const QTreeWidgetItem* item = currentItem();
  if (item == nullptr) return {};
  if (item->data(0, kIsFolderRole).toBool()) return PathOfRow(*item);
  return item->parent() != nullptr ? PathOfRow(*item->parent()) : std::string();
}

} // namespace corvane::shell::ui
