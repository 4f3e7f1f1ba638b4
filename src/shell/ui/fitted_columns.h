#pragma once

// Keeps the columns of an archive list within the list's width, so that the list never
// scrolls sideways. While they fit, the columns take their preferred widths and the column
// of names takes the room left over. When they do not, a column wider than its texts need
// gives the difference first; then the names give way down to a third of the list, as they
// are what the user chooses by; then the other columns, in proportion; and last the names
// again, down to a few characters. A name cut short is elided in the middle, which keeps the
// client at its start and the date at its end, and its cell's tooltip carries it whole.
// Before any other column would have to be cut below what its texts need, the columns the
// list can do without (SetDropOrder) are hidden one by one, so that what is shown can be
// read: a row of cut figures tells nothing.

#include <vector>

#include <QObject>

class QAbstractItemView;
class QHeaderView;

namespace corvane::shell::ui {

class FittedColumns : public QObject {
public:
  // Fits the columns of `view`, whose header is `header`, whenever its width changes;
  // `names` is the column that gives way. Both must outlive this object, which the view
  // owns.
  FittedColumns(QAbstractItemView& view, QHeaderView& header, int names);

  // The widths the columns take when there is room, and the widths their texts need, one
  // per column; then fits them.
  void SetWidths(std::vector<int> preferred, std::vector<int> needed);

  // The columns that may be hidden when the list is narrow, the first to go first.
  void SetDropOrder(std::vector<int> columns);

  // Spreads the width the list has now over its columns.
  void Fit();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAbstractItemView& view_;
  QHeaderView& header_;
  const QObject* viewport_ = nullptr;
  int names_;
  std::vector<int> preferred_;
  std::vector<int> needed_;
  std::vector<int> dropOrder_;
  // Set while the columns are resized here, so that only the user's resizing is taken as
  // a new preference.
  bool fitting_ = false;
};

// The preferred widths spread over `available` pixels, as FittedColumns does it: `needed`
// are the widths the columns' texts need, `floor` the least width of the names' column,
// `least` that of the others, `dropOrder` the columns that may be hidden (width 0).
std::vector<int> FitWidths(const std::vector<int>& preferred, const std::vector<int>& needed,
                           int names, int available, int floor, int least,
                           const std::vector<int>& dropOrder = {});

} // namespace corvane::shell::ui
