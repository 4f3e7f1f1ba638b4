#pragma once

// The identity and item lists of the Backup and Restore tabs and of the wizard's item
// pages are check lists: one checkable row per entry, in listing order, which is the order
// the adapters count in. Each screen shows the two side by side, each under its label.

#include <string>
#include <vector>

#include <QListWidget>

#include "archive/backup_selection.h"

class QGridLayout;
class QLabel;

namespace corvane::clients {
struct ClientContext;
}

namespace corvane::shell {
struct ArchiveForRestore;
class ProgramContext;
} // namespace corvane::shell

namespace corvane::shell::ui {

// The two lists of one client.
struct CheckListPair {
  QListWidget* identities = nullptr;
  QListWidget* items = nullptr;

  void Clear() const;
};

// The object names of a pair's lists and of the labels above them.
struct CheckListPairNames {
  const char* identitiesLabel;
  const char* identities;
  const char* itemsLabel;
  const char* items;
};

// Makes the two lists with their labels and puts them into grid: the labels on the given
// row, the lists on the row below, the identities in the given column, the items right of it.
CheckListPair AddCheckListPair(QGridLayout& grid, QWidget& parent, int row, int column,
                               const CheckListPairNames& names);

// The installed client's identities and items, all ticked or all unticked. The item list
// is greyed when the client backs up all of its items anyway.
void ListLiveClientInto(const CheckListPair& lists, clients::ClientContext& clients,
                        archive::ClientCode code, bool ticked);

// What an archive offers for a restore: every identity ticked, and the items it holds
// ticked while those it lacks stay unticked and cannot be changed.
void ListArchiveInto(const CheckListPair& lists, const ArchiveForRestore& contents);

// The note under a restore's lists that names the archive's items the client has no place
// for, so that the user knows before the restore starts that they will not come back.
// Hidden until an archive has such items. It spans the pair's two columns of grid.
QLabel* AddNotPlacedNote(QGridLayout& grid, QWidget& parent, int row, int column, const char* name);
// Shows the items of contents that cannot be placed on note, or hides it when there are none.
void ShowItemsNotPlaced(QLabel& note, ProgramContext& context, const ArchiveForRestore& contents);

// Replaces the rows with one per caption, all ticked or all unticked.
void FillCheckList(QListWidget& list, const std::vector<std::string>& captions, bool ticked);

// Every row as a selection entry: its tick and its text, in list order.
std::vector<archive::selected> CheckListEntries(const QListWidget& list);

bool IsTicked(const QListWidgetItem& row);
void SetTicked(QListWidgetItem& row, bool ticked);
bool AnyTicked(const QListWidget& list);

} // namespace corvane::shell::ui
