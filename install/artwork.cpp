/*
 * Draws the installer's pictures with QPainter onto fixed-size pixmaps, building each one fresh on
 * every call. PaintScreen is the shared part: it fills a rectangle dark blue and sets four
 * coloured squares along its top, so the product picture, the terminal picture and the icon show
 * the same screen at different sizes. Each picture first fills its whole pixmap, grey or
 * transparent, then draws frame, screen and details in that order, so later strokes cover earlier
 * ones.
 */
#include "install/artwork.h"

#include <QFont>
#include <QPainter>

namespace orvena {

namespace {

// A screen of coloured mosaic blocks with the product's name across it.
void PaintScreen(QPainter& p, const QRect& r) {
  p.fillRect(r, QColor(10, 20, 90));
  static const QColor kBlocks[] = {QColor(220, 40, 40), QColor(240, 200, 30), QColor(40, 180, 80),
                                   QColor(40, 160, 230)};
  // A cell is a tenth of the width but at least 2 px, and the squares sit one cell apart. A
  // 128-wide screen gives cell 12 and squares at offsets 12, 36, 60 and 84, the last ending at 96.
  // A 28-wide screen gives cell 2 and offsets 2, 6, 10 and 14.
  const int cell = qMax(2, r.width() / 10);
  for (int i = 0; i < 4; ++i)
    p.fillRect(r.left() + cell * (1 + 2 * i), r.top() + cell, cell, cell, kBlocks[i]);
}

}  // namespace

QPixmap ProductPicture() {
  QPixmap pm(160, 100);
  pm.fill(QColor(190, 190, 190));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(230, 230, 230));
  p.drawRoundedRect(QRect(8, 6, 144, 80), 6, 6);
  const QRect screen(16, 12, 128, 68);
  PaintScreen(p, screen);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(22);
  p.setFont(f);
  p.setPen(Qt::white);
  // The text rectangle starts 14 px lower so the centred name sits below the squares. Here the
  // squares cover y 24 to 36, and the text is centred in y 26 to 80.
  p.drawText(screen.adjusted(0, 14, 0, 0), Qt::AlignCenter, QStringLiteral("ORVENA"));
  p.setPen(Qt::black);
  p.drawLine(60, 88, 100, 88);
  p.drawLine(50, 94, 110, 94);
  return pm;
}

QPixmap TerminalPicture() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(220, 220, 220));
  p.drawRect(6, 6, 52, 40);
  PaintScreen(p, QRect(11, 11, 42, 30));
  p.drawRect(20, 50, 24, 8);
  return pm;
}

QPixmap ModemPicture() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(200, 200, 210));
  p.drawRoundedRect(QRect(4, 28, 56, 20), 4, 4);
  p.setBrush(QColor(40, 200, 60));
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPoint(14 + 10 * i, 38), 3, 3);
  p.setBrush(Qt::NoBrush);
  // Arc angles are in sixteenths of a degree, so both arcs run from 30° to 150° and bow upward
  // above the box.
  p.drawArc(QRect(22, 6, 20, 20), 30 * 16, 120 * 16);
  p.drawArc(QRect(16, 0, 32, 32), 30 * 16, 120 * 16);
  return pm;
}

QIcon InstallerIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  PaintScreen(p, QRect(2, 4, 28, 22));
  p.setPen(Qt::black);
  p.drawRect(2, 4, 27, 21);
  p.fillRect(10, 27, 12, 3, Qt::black);
  return QIcon(pm);
}

}  // namespace orvena
