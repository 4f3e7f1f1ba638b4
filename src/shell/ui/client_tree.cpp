#include "shell/ui/client_tree.h"

#include <QFontMetrics>
#include <QStyle>

#include <algorithm>
#include <array>
#include <string_view>

#include "clients/client_codes.h"
#include "clients/detection.h"
#include "shell/client_names.h"
#include "shell/program_context.h"
#include "shell/ui/pictures.h"
#include "shell/ui/tree_width.h"

namespace corvane::shell::ui {
namespace {

// The children of "Email Client" in their order. Their texts are the clients' names,
// which have no caption keys and read the same in every language.
constexpr std::array<archive::ClientCode, 10> kFamilyNodes = {
    clients::kOutlookExpress, clients::kOutlook,     clients::kEudora,   clients::kIncrediMail,
    clients::kPegasusMail,    clients::kTheBat,      clients::kPocoMail, clients::kOpera,
    clients::kNetscape,       clients::kThunderbird,
};

QTreeWidgetItem* MakeNode(archive::ClientCode code, std::string_view text) {
  auto* node = new QTreeWidgetItem;
  // The length is passed along because a string_view need not end in a null character.
  node->setText(0, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  node->setData(0, Qt::UserRole, code);
  node->setIcon(0, ClientPicture(code));
  return node;
}

bool HasVersions(archive::ClientCode code) {
  return code == 7 || code == 8 || code == 9;
}

} // namespace

void FillClientTree(QTreeWidget& tree, ProgramContext& context) {
  tree.clear();
  tree.setHeaderHidden(true);
  LetTreeScrollSideways(tree);
  QTreeWidgetItem* root = MakeNode(0, context.Text("Message56"));
  tree.addTopLevelItem(root);
  for (const archive::ClientCode family : kFamilyNodes) {
    QTreeWidgetItem* node = MakeNode(family, ClientName(family, context.WindowsVersion()));
    root->addChild(node);
    if (!HasVersions(family)) {
      continue;
    }
    for (const clients::VersionEntry& version : clients::DetectClientVersions(
             context.Registry(), context.Files(), context.ShellFolders(), family)) {
      if (version.VariantCode == 0) {
        continue; // a version the program does not know cannot be backed up
      }
      QTreeWidgetItem* child = MakeNode(version.VariantCode, version.VersionText);
      child->setIcon(0, node->icon(0));
      node->addChild(child);
    }
  }
  // The browser's name stays; its favourites are named as the language names the item
  // ("Favoriten" in German), not in English in every language.
  tree.addTopLevelItem(MakeNode(10, "Internet Explorer " + context.Text("Message68")));
  tree.expandAll();
  FitTreeToNames(tree);
}

namespace {

int PictureSize(const QTreeWidget& tree) {
  const int small = tree.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree);
  return tree.iconSize().isValid() ? tree.iconSize().width() : small;
}

int RowHeight(const QTreeWidget& tree) {
  return std::max(QFontMetrics(tree.font()).height(), PictureSize(tree)) + 4;
}

} // namespace

void FitTreeToNames(QTreeWidget& tree) {
  // A short list of names is read whole: the tree is never narrower than its widest node
  // with its indentation, beside a vertical scroll bar should the tree be short.
  const int picture = PictureSize(tree);
  int names = 0;
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  for (QTreeWidgetItem* node : AllNodes(tree)) {
    int depth = tree.rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* parent = node->parent(); parent != nullptr;
         parent = parent->parent())
      ++depth;
    const int width = depth * tree.indentation() + picture + 4 * margin +
                      QFontMetrics(node->font(0)).horizontalAdvance(node->text(0));
    names = std::max(names, width);
  }
  const int scrollBar = tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &tree);
  tree.setMinimumWidth(names + scrollBar + 2 * tree.frameWidth() + 4);
  // The least it may shrink to shows a good part of the nodes, so that the window fits a
  // small screen; where the screen has room, the window makes it tall enough for all.
  constexpr int kLeastRows = 6;
  tree.setMinimumHeight(kLeastRows * RowHeight(tree) + 2 * tree.frameWidth());
}

int HeightForAllNodes(const QTreeWidget& tree) {
  return static_cast<int>(AllNodes(tree).size()) * RowHeight(tree) + 2 * tree.frameWidth() + 2;
}

archive::ClientCode CodeOf(const QTreeWidgetItem& node) {
  return node.data(0, Qt::UserRole).toInt();
}

QList<QTreeWidgetItem*> AllNodes(const QTreeWidget& tree) {
  QList<QTreeWidgetItem*> nodes;
  // The iterator accepts just a non-const tree. The walk changes nothing in it, but the nodes
  // handed out can be modified by the caller.
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it) {
    nodes.append(*it);
  }
  return nodes;
}

QTreeWidgetItem* FindNode(const QTreeWidget& tree, archive::ClientCode code) {
  for (QTreeWidgetItem* node : AllNodes(tree)) {
    if (CodeOf(*node) == code) {
      return node;
    }
  }
  return nullptr;
}

} // namespace corvane::shell::ui
