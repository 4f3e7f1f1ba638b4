#include "shell/ui/check_list.h"

namespace corvane::shell::ui {

void FillCheckList(QListWidget& list, const std::vector<std::string>& captions, bool ticked) {
  list.clear();
  for (const std::string& caption : captions) {
    auto* row = new QListWidgetItem(QString::fromStdString(caption), &list);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    SetTicked(*row, ticked);
  }
}

std::vector<archive::selected> CheckListEntries(const QListWidget& list) {
  std::vector<archive::selected> entries;
  for (int i = 0; i < list.count(); ++i) {
    const QListWidgetItem& row = *list.item(i);
    entries.push_back({IsTicked(row), row.text().toStdString()});
  }
  return entries;
}

bool IsTicked(const QListWidgetItem& row) {
  return row.checkState() == Qt::Checked;
}

void SetTicked(QListWidgetItem& row, bool ticked) {
  row.setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

} // namespace corvane::shell::ui
