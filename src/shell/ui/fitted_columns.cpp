#include "shell/ui/fitted_columns.h"

#include <algorithm>
#include <numeric>

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace corvane::shell::ui {
namespace {

// The least room the names keep in a narrow list, in characters.
constexpr int kLeastNameCharacters = 10;

// Takes `over` pixels from the columns other than `names`, each by its share of what it can
// give above `least`, the pixels that rounding leaves from the first that still can.
void ShareAmongOthers(std::vector<int>& widths, std::size_t names, int over, int least) {
  int canGive = 0;
  for (std::size_t i = 0; i < widths.size(); ++i)
    if (i != names) canGive += std::max(0, widths[i] - least);
  if (canGive <= 0) return;
  const int share = std::min(over, canGive);
  int given = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i == names) continue;
    const int room = std::max(0, widths[i] - least);
    const int part = static_cast<int>(static_cast<long long>(share) * room / canGive);
    widths[i] -= part;
    given += part;
  }
  for (std::size_t i = 0; i < widths.size() && given < share; ++i) {
    if (i == names || widths[i] <= least) continue;
    const int part = std::min(share - given, widths[i] - least);
    widths[i] -= part;
    given += part;
  }
}

} // namespace

std::vector<int> FitWidths(const std::vector<int>& preferred, const std::vector<int>& needed,
                           int names, int available, int floor, int least,
                           const std::vector<int>& dropOrder) {
  std::vector<int> widths = preferred;
  if (names < 0 || names >= static_cast<int>(widths.size())) return widths;
  const auto at = static_cast<std::size_t>(names);
  int over = std::accumulate(widths.begin(), widths.end(), 0) - available;
  if (over <= 0) {
    widths[at] -= over;
    return widths;
  }
  const auto give = [&](std::size_t column, int downTo) {
    const int given = std::clamp(widths[column] - downTo, 0, over);
    widths[column] -= given;
    over -= given;
  };
  // First what is wider than its texts need, which cuts nothing.
  for (std::size_t i = 0; i < widths.size() && over > 0; ++i)
    give(i, std::max(least, i < needed.size() ? needed[i] : widths[i]));
  // Then the names, down to a third of the list, since they are what the user chooses by; then
  // the other columns by their shares of what they can still give; then the names again,
  // down to a few characters.
  if (over > 0) give(at, std::max(floor, available / 3));
  if (over <= 0) return widths;
  // Then the columns the list can do without, whole, the room they leave going to the
  // names; only when they are all gone are the others cut.
  for (const int column : dropOrder) {
    if (column < 0 || column >= static_cast<int>(widths.size()) || column == names) continue;
    over -= widths[static_cast<std::size_t>(column)];
    widths[static_cast<std::size_t>(column)] = 0;
    if (over <= 0) {
      widths[at] -= over;
      return widths;
    }
  }
  ShareAmongOthers(widths, at, over, least);
  over = std::accumulate(widths.begin(), widths.end(), 0) - available;
  if (over > 0) give(at, floor);
  return widths;
}

FittedColumns::FittedColumns(QAbstractItemView& view, QHeaderView& header, int names)
    : QObject(&view), view_(view), header_(header), names_(names) {
  view_.setTextElideMode(Qt::ElideMiddle);
  view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  header_.setStretchLastSection(false);
  header_.setSectionResizeMode(QHeaderView::Interactive);
  QWidget* viewport = view_.viewport();
  viewport->installEventFilter(this);
  viewport_ = viewport;
  connect(&header_, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (fitting_ || column < 0 || column >= static_cast<int>(preferred_.size())) return;
    preferred_[static_cast<std::size_t>(column)] = width;
  });
}

void FittedColumns::SetDropOrder(std::vector<int> columns) {
  dropOrder_ = std::move(columns);
  Fit();
}

void FittedColumns::SetWidths(std::vector<int> preferred, std::vector<int> needed) {
  preferred_ = std::move(preferred);
  needed_ = std::move(needed);
  Fit();
}

void FittedColumns::Fit() {
  // Until it is told otherwise, a column prefers the width it has.
  for (int i = static_cast<int>(preferred_.size()); i < header_.count(); ++i)
    preferred_.push_back(header_.sectionSize(i));
  if (preferred_.empty()) return;
  // The header makes no column narrower than its least section, whatever it is asked.
  const int least = header_.minimumSectionSize();
  const int floor = std::max(least, view_.fontMetrics().averageCharWidth() * kLeastNameCharacters);
  // The list is never narrower than its columns at their least, with room for the scroll
  // bar that many rows bring, so that they fit at its smallest too.
  int leastWidths = 0;
  for (std::size_t i = 0; i < preferred_.size(); ++i) {
    const bool droppable =
        std::find(dropOrder_.begin(), dropOrder_.end(), static_cast<int>(i)) != dropOrder_.end();
    if (droppable) continue;
    leastWidths +=
        std::max(least, std::min(preferred_[i], static_cast<int>(i) == names_ ? floor : least));
  }
  view_.setMinimumWidth(leastWidths + 2 * view_.frameWidth() +
                        view_.verticalScrollBar()->sizeHint().width());
  // A list that is not on screen has no width of its own yet: it takes its preferred
  // widths, and is fitted when it is shown.
  const std::vector<int> widths =
      view_.isVisible()
          ? FitWidths(preferred_, needed_, names_, view_.viewport()->width(), floor, least,
                      dropOrder_)
          : preferred_;
  fitting_ = true;
  for (std::size_t i = 0; i < widths.size() && static_cast<int>(i) < header_.count(); ++i) {
    const int column = static_cast<int>(i);
    header_.setSectionHidden(column, widths[i] == 0);
    if (widths[i] > 0) header_.resizeSection(column, widths[i]);
  }
  fitting_ = false;
}

bool FittedColumns::eventFilter(QObject* watched, QEvent* event) {
  // The viewport is compared as it was when watching began: while the view is being
  // destroyed its viewport still sends events here, and the view can no longer be asked.
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
      watched == viewport_)
    Fit();
  return QObject::eventFilter(watched, event);
}

} // namespace corvane::shell::ui
