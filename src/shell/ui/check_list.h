#pragma once

// The identity and item lists of the Backup and Restore tabs are check lists: one
// checkable row per entry, in listing order, which is the order the adapters count in.

#include <string>
#include <vector>

#include <QListWidget>

#include "archive/backup_selection.h"

namespace corvane::shell::ui {

// Replaces the rows with one per caption, all ticked or all unticked.
void FillCheckList(QListWidget& list, const std::vector<std::string>& captions, bool ticked);

// Every row as a selection entry: its tick and its text, in list order.
std::vector<archive::selected> CheckListEntries(const QListWidget& list);

bool IsTicked(const QListWidgetItem& row);
void SetTicked(QListWidgetItem& row, bool ticked);

} // namespace corvane::shell::ui
