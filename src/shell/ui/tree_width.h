#pragma once

class QTreeView;

namespace corvane::shell::ui {

// Deep folder trees and long client names would otherwise be cut to "..." at the
// tree's edge, hiding the very row the user chose: the tree's one column grows with its
// widest row and the tree scrolls sideways instead.
void LetTreeScrollSideways(QTreeView& tree);

} // namespace corvane::shell::ui
