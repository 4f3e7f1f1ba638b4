/*
 * Lets column 0 outgrow the view; a stretched last section would be sized to the view instead.
 */
#include "shell/ui/tree_width.h"

#include <QHeaderView>
#include <QTreeView>

namespace corvane::shell::ui {

void LetTreeScrollSideways(QTreeView& tree) {
  tree.header()->setStretchLastSection(false);
  tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

} // namespace corvane::shell::ui
