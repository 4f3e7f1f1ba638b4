#pragma once

// The program's pictures, drawn here rather than shipped as files: the banner across the
// top of the main window, one neutral picture per client family (a coloured tile with an
// envelope and the family's initial, never a client's own logo), and the images by which
// the schedule's client trees show their ticks.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "archive/backup_selection.h"

namespace corvane::shell::ui {

// The banner of `size` logical pixels, drawn with `ratio` device pixels to each.
QPixmap BannerPicture(QSize size, qreal ratio);

// The banner across the top of the main window: as wide as the window, and drawn anew for
// the screen's pixel ratio whenever it changes size, so that it is never stretched.
class Banner : public QWidget {
public:
  explicit Banner(int height, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The picture of a client family (variant codes show their family's); code 0, the trees'
// root, shows a stack of envelopes.
QIcon ClientPicture(archive::ClientCode code);

// The pictures of the wizard's welcome buttons, each a tile with a sign of what it does.
enum class WelcomeSign { kBackup, kRestore, kSchedule, kOptions, kStandardMode };
QIcon WelcomePicture(WelcomeSign sign);

// The schedule trees' tick images by index: 0 not ticked, 1 ticked, 2 the root.
QIcon TickImage(int index);

} // namespace corvane::shell::ui
