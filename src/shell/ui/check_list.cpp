#include "shell/ui/check_list.h"

#include <QGridLayout>
#include <QLabel>

#include "clients/catalogue.h"
#include "shell/program_context.h"
#include "shell/restore_job.h"
#include "shell/ui/named.h"

namespace corvane::shell::ui {

void CheckListPair::Clear() const {
  identities->clear();
  items->clear();
}

CheckListPair AddCheckListPair(QGridLayout& grid, QWidget& parent, int row, int column,
                               const CheckListPairNames& names) {
  const CheckListPair lists{Named(new QListWidget(&parent), names.identities),
                            Named(new QListWidget(&parent), names.items)};
  // Each label leads to its list, so that the list is reached with the label's mnemonic.
  auto* identitiesLabel = Named(new QLabel(&parent), names.identitiesLabel);
  auto* itemsLabel = Named(new QLabel(&parent), names.itemsLabel);
  identitiesLabel->setBuddy(lists.identities);
  itemsLabel->setBuddy(lists.items);
  grid.addWidget(identitiesLabel, row, column);
  grid.addWidget(itemsLabel, row, column + 1);
  grid.addWidget(lists.identities, row + 1, column);
  grid.addWidget(lists.items, row + 1, column + 1);
  return lists;
}

void ListLiveClientInto(const CheckListPair& lists, clients::ClientContext& clients,
                        archive::ClientCode code, bool ticked) {
  std::vector<std::string> identities;
  std::vector<std::string> items;
  const bool itemsSelectable = clients::ListLiveClient(clients, code, identities, items);
  FillCheckList(*lists.identities, identities, ticked);
  FillCheckList(*lists.items, items, ticked);
  lists.items->setEnabled(itemsSelectable);
  lists.identities->setEnabled(clients::IdentitiesSelectable(code));
}

void ListArchiveInto(const CheckListPair& lists, const ArchiveForRestore& contents) {
  FillCheckList(*lists.identities, contents.identities, true);
  FillCheckList(*lists.items, contents.items, false);
  for (int i = 0; i < lists.items->count(); ++i) {
    QListWidgetItem& row = *lists.items->item(i);
    const bool available = contents.available[static_cast<std::size_t>(i)];
    SetTicked(row, available);
    if (!available) row.setFlags(row.flags() & ~Qt::ItemIsEnabled);
  }
  lists.items->setEnabled(contents.itemsSelectable);
  // What a client restores whole is shown, all ticked, and not offered for a choice.
  lists.identities->setEnabled(contents.clientCode == 0 ||
                               clients::IdentitiesSelectable(contents.clientCode));
}

QLabel* AddNotPlacedNote(QGridLayout& grid, QWidget& parent, int row, int column,
                         const char* name) {
  auto* note = Named(new QLabel(&parent), name);
  note->setWordWrap(true);
  note->setTextFormat(Qt::PlainText);
  note->hide();
  grid.addWidget(note, row, column, 1, 2);
  return note;
}

void ShowItemsNotPlaced(QLabel& note, ProgramContext& context, const ArchiveForRestore& contents) {
  if (contents.itemsNotPlaced.empty()) {
    note.clear();
    note.hide();
    return;
  }
  std::string text = context.Text("MessageArchiveItemsNotPlaced");
  for (std::size_t i = 0; i < contents.itemsNotPlaced.size(); ++i)
    text += (i == 0 ? " \"" : ", \"") + contents.itemsNotPlaced[i] + '"';
  note.setText(QString::fromStdString(text));
  note.show();
}

void FillCheckList(QListWidget& list, const std::vector<std::string>& captions, bool ticked) {
  list.clear();
  for (const std::string& caption : captions) {
    // Passing the list to the constructor appends the row and hands its ownership to the list.
    auto* row = new QListWidgetItem(QString::fromStdString(caption), &list);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // The state has to be set even for an unticked row, because Qt draws no check box for a row
    // that has no check state.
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

// An empty list counts as having nothing ticked.
bool AnyTicked(const QListWidget& list) {
  for (int i = 0; i < list.count(); ++i)
    if (IsTicked(*list.item(i))) return true;
  return false;
}

} // namespace corvane::shell::ui
