#include "shell/ui/pictures.h"

#include <array>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "clients/client_codes.h"

namespace corvane::shell::ui {
namespace {

constexpr int kTileSize = 32;

// One colour per family (1 to 11, by position), chosen only to tell the families apart in
// a list; the family's number stands on the tile for those who cannot tell colours apart.
constexpr std::array<QRgb, 11> kFamilyColours = {
    qRgb(0x2f, 0x6d, 0xb5), qRgb(0x1f, 0x4e, 0x8c), qRgb(0x8a, 0x5a, 0x2b), qRgb(0xc2, 0x3b, 0x7a),
    qRgb(0x3f, 0x8f, 0x4f), qRgb(0x6b, 0x4c, 0x9a), qRgb(0xd0, 0x7a, 0x1e), qRgb(0xb8, 0x2c, 0x2c),
    qRgb(0x1e, 0x7f, 0x86), qRgb(0x4a, 0x78, 0xc8), qRgb(0x2a, 0x5f, 0x9e),
};

void DrawEnvelope(QPainter& painter, const QRectF& area) {
  painter.setPen(QPen(Qt::white, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  QPainterPath flap;
  flap.moveTo(area.topLeft());
  flap.lineTo(area.center().x(), area.top() + area.height() * 0.55);
  flap.lineTo(area.topRight());
  painter.drawPath(flap);
}

// A rounded tile drawn with `ratio` device pixels per logical pixel, so that it stays
// sharp on a screen that scales the windows; `inside` draws what it shows.
template <class Inside> QPixmap RoundedTile(QRgb colour, int ratio, Inside inside) {
  QPixmap pixmap(kTileSize * ratio, kTileSize * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(colour));
  painter.drawRoundedRect(QRectF(1, 1, kTileSize - 2, kTileSize - 2), 6, 6);
  inside(painter);
  return pixmap;
}

// A client's tile: an envelope, and the family's number below it.
QPixmap Tile(QRgb colour, int number, int ratio) {
  return RoundedTile(colour, ratio, [number](QPainter& painter) {
    DrawEnvelope(painter, QRectF(6, 8, 20, 13));
    if (number == 0) return;
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 21, kTileSize, 10), Qt::AlignCenter, QString::number(number));
  });
}

QPixmap TickBox(bool ticked, int ratio) {
  QPixmap pixmap(16 * ratio, 16 * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(2.5, 2.5, 11, 11));
  if (ticked) {
    painter.setPen(QPen(QColor(0x1a, 0x7f, 0x2a), 2));
    QPainterPath tick;
    tick.moveTo(4.5, 8);
    tick.lineTo(7, 11);
    tick.lineTo(12, 4.5);
    painter.drawPath(tick);
  }
  return pixmap;
}

// The pictures are drawn once at each of these ratios; an icon picks the one that suits the
// screen it is painted on, and scales from the nearest for ratios in between.
constexpr std::array<int, 3> kRatios = {1, 2, 3};

template <class Draw> QIcon IconAtEveryRatio(Draw draw) {
  QIcon icon;
  for (const int ratio : kRatios)
    icon.addPixmap(draw(ratio));
  return icon;
}

} // namespace

QPixmap BannerPicture(QSize size, qreal ratio) {
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, size.width(), 0);
  sky.setColorAt(0, QColor(0x1d, 0x3b, 0x5e));
  sky.setColorAt(1, QColor(0x3f, 0x7c, 0xb0));
  painter.fillRect(QRect(QPoint(0, 0), size), sky);
  // A few envelopes drifting to the right, as mail carried off to safety.
  for (int i = 0; i < 4; ++i) {
    const double width = 26 - i * 4;
    const QRectF envelope(size.width() - 60 - i * 46.0, size.height() * 0.25 + (i % 2) * 12, width,
                          width * 0.65);
    painter.setOpacity(1.0 - i * 0.2);
    DrawEnvelope(painter, envelope);
  }
  painter.setOpacity(1.0);
  QFont font = painter.font();
  font.setPixelSize(size.height() / 2);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(16, 0, size.width() / 2.0, size.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, "Corvane");
  return pixmap;
}

QIcon ClientPicture(archive::ClientCode code) {
  if (code == 0) {
    return IconAtEveryRatio([](int ratio) { return Tile(qRgb(0x55, 0x60, 0x6b), 0, ratio); });
  }
  const archive::ClientCode family = clients::FamilyOf(code);
  if (family < 1 || family > static_cast<archive::ClientCode>(kFamilyColours.size())) {
    return IconAtEveryRatio([](int ratio) { return Tile(qRgb(0x80, 0x80, 0x80), 0, ratio); });
  }
  const QRgb colour = kFamilyColours[family - 1];
  return IconAtEveryRatio([&](int ratio) { return Tile(colour, family, ratio); });
}

Banner::Banner(int height, QWidget* parent) : QWidget(parent) {
  setFixedHeight(height);
  setMinimumWidth(height * 3);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Banner::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, BannerPicture(size(), devicePixelRatioF()));
}

namespace {

// The sign of a welcome button, in white on its tile of kTileSize logical pixels.
void DrawSign(QPainter& painter, WelcomeSign sign) {
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  switch (sign) {
  case WelcomeSign::kBackup:
  case WelcomeSign::kRestore: {
    // An envelope and an arrow: into the backup, or back out of it.
    DrawEnvelope(painter, QRectF(5, 6, 16, 11));
    const bool in = sign == WelcomeSign::kBackup;
    painter.drawLine(QPointF(24, in ? 12 : 26), QPointF(24, in ? 26 : 12));
    const double tip = in ? 26 : 12;
    const double back = in ? 21 : 17;
    painter.drawLine(QPointF(24, tip), QPointF(20, back));
    painter.drawLine(QPointF(24, tip), QPointF(28, back));
    break;
  }
  case WelcomeSign::kSchedule:
    // A clock.
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    painter.drawLine(QPointF(16, 16), QPointF(16, 10));
    painter.drawLine(QPointF(16, 16), QPointF(21, 18));
    break;
  case WelcomeSign::kOptions:
    // Three sliders.
    for (int i = 0; i < 3; ++i) {
      const double y = 9 + i * 7.0;
      painter.drawLine(QPointF(6, y), QPointF(26, y));
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPointF(10 + i * 6.0, y), 2.2, 2.2);
      painter.setBrush(Qt::NoBrush);
    }
    break;
  case WelcomeSign::kStandardMode:
    // A window with tabs.
    painter.drawRect(QRectF(6, 11, 20, 14));
    painter.drawRect(QRectF(6, 7, 7, 4));
    painter.drawRect(QRectF(13, 7, 7, 4));
    break;
  }
}

} // namespace

QIcon WelcomePicture(WelcomeSign sign) {
  static constexpr std::array<QRgb, 5> kSignColours = {
      qRgb(0x2f, 0x6d, 0xb5), qRgb(0x3f, 0x8f, 0x4f), qRgb(0xd0, 0x7a, 0x1e),
      qRgb(0x55, 0x60, 0x6b), qRgb(0x6b, 0x4c, 0x9a)};
  const QRgb colour = kSignColours[static_cast<std::size_t>(sign)];
  return IconAtEveryRatio([&](int ratio) {
    return RoundedTile(colour, ratio, [sign](QPainter& painter) { DrawSign(painter, sign); });
  });
}

QIcon TickImage(int index) {
  if (index == 2) {
    return ClientPicture(0);
  }
  return IconAtEveryRatio([&](int ratio) { return TickBox(index == 1, ratio); });
}

} // namespace corvane::shell::ui
