#include "shell/ui/backup_list.h"

#include <algorithm>
#include <vector>

#include <QHeaderView>
#include <QSignalBlocker>

#include "platform/text.h"
#include "shell/program_context.h"
#include "shell/ui/fitted_columns.h"
#include "shell/ui/language_locale.h"

namespace corvane::shell::ui {
namespace {

constexpr int kPathRole = Qt::UserRole;
enum Column { kClientColumn, kDateColumn, kSizeColumn, kFileColumn, kColumnCount };

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

} // namespace

QDateTime WrittenAt(const FoundBackup& backup) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      backup.written.ToTimePoint().time_since_epoch());
  return QDateTime::fromSecsSinceEpoch(seconds.count());
}

BackupList::BackupList(ProgramContext& context, QWidget* parent)
    : QTreeWidget(parent), context_(context) {
  setColumnCount(kColumnCount);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Every column as wide as its widest text while the list has the room; a narrow list
  // shortens the file names, whole in their tooltips, rather than scroll sideways.
  columns_ = new FittedColumns(*this, *header(), kFileColumn);
  // The file's name starts with its client; a narrow list does without the size first.
  columns_->SetDropOrder({kSizeColumn, kClientColumn});
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (current != nullptr) emit backupChosen(current->data(0, kPathRole).toString());
  });
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) emit backupActivated(item->data(0, kPathRole).toString());
  });
  ShowHeadings();
}

void BackupList::ShowFolder(const std::string& folder) {
  const QSignalBlocker blocker(this);
  folder_ = folder;
  clear();
  ShowHeadings();
  const QLocale locale = LanguageLocale(context_.Languages());
  for (const FoundBackup& backup : FindBackups(context_.Files(), folder)) {
    auto* row = new QTreeWidgetItem;
    row->setData(0, kPathRole, ToQt(backup.path));
    row->setText(kClientColumn, ToQt(backup.client));
    row->setText(kDateColumn, FormatDateTime(locale, WrittenAt(backup)));
    row->setText(kSizeColumn, FormatBytes(locale, backup.size));
    row->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(kFileColumn, ToQt(backup.fileName));
    row->setToolTip(kFileColumn, ToQt(backup.fileName));
    addTopLevelItem(row);
  }
  std::vector<int> widths;
  for (int column = 0; column < kColumnCount; ++column)
    widths.push_back(std::max(sizeHintForColumn(column), header()->sectionSizeHint(column)));
  columns_->SetWidths(widths, widths);
}

void BackupList::ShowHeadings() {
  setHeaderLabels({ToQt(context_.Text("MessageBackupColumnClient")),
                   ToQt(context_.Text("MessageBackupColumnDate")),
                   ToQt(context_.Text("MessageBackupColumnSize")),
                   ToQt(context_.Text("MessageBackupColumnFile"))});
}

std::string BackupList::CurrentPath() const {
  const QTreeWidgetItem* item = currentItem();
  return item == nullptr ? std::string() : item->data(0, kPathRole).toString().toStdString();
}

bool BackupList::SelectPath(const std::string& windowsPath) {
  const QSignalBlocker blocker(this);
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    if (platform::EqualsNoCase(row->data(0, kPathRole).toString().toStdString(), windowsPath)) {
      setCurrentItem(row);
      return true;
    }
  }
  clearSelection();
  setCurrentItem(nullptr);
  return false;
}

} // namespace corvane::shell::ui
