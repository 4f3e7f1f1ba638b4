#pragma once

// The client tree that the Backup tab, the Schedule tab and the schedule dialog show: a
// root "Email Client" (code 0) with one node per family, and Internet Explorer favorites
// as a second root (code 10). PocoMail, Opera and Netscape get one child per installed
// version, carrying the variant's code. Each node keeps its client code as item data.

#include <QTreeWidget>

#include "archive/backup_selection.h"

namespace corvane::shell {
class ProgramContext;
}

namespace corvane::shell::ui {

// Refills the tree: the root's text is "Message56", the Outlook Express node reads
// "Windows Mail" on Windows Vista, each node shows its client's picture.
void FillClientTree(QTreeWidget& tree, ProgramContext& context);

// Makes the tree at least as wide as its widest node and tall enough for a good part of
// its nodes; again after a node's text changed.
void FitTreeToNames(QTreeWidget& tree);

// The height at which the expanded tree shows all its nodes.
int HeightForAllNodes(const QTreeWidget& tree);

// The code a node carries.
archive::ClientCode CodeOf(const QTreeWidgetItem& node);

// The first node with a code, in tree order; nullptr when there is none.
QTreeWidgetItem* FindNode(const QTreeWidget& tree, archive::ClientCode code);

// Every node in tree order, parents before their children.
QList<QTreeWidgetItem*> AllNodes(const QTreeWidget& tree);

} // namespace corvane::shell::ui
