#include "skin/icon.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "skin/draw.h"

namespace rivulo {

QImage DrawAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 256 grid and scaled, so that every size shows the same shapes.
  const qreal unit = size / 256.0;
  p.scale(unit, unit);
  const SkinPalette palette = DefaultSkinPalette();

  // The tile: the caption's gradient with its edge colour.
  QLinearGradient tileFill(0, 0, 0, 256);
  tileFill.setColorAt(0, palette.captionTop);
  tileFill.setColorAt(1, palette.captionBottom);
  const QRectF tile(8, 8, 240, 240);
  p.setPen(QPen(palette.edge, size >= 32 ? 6 : 12));
  p.setBrush(tileFill);
  p.drawRoundedRect(tile, 44, 44);

  // The stream: two white waves running from the upper left into the sheet,
  // which is drawn over their ends.
  p.setBrush(Qt::NoBrush);
  for (int wave = 0; wave < 2; ++wave) {
    const qreal y = 100 + wave * 58;
    QPainterPath path(QPointF(30, y));
    path.cubicTo(QPointF(62, y - 32), QPointF(92, y + 32), QPointF(124, y));
    path.cubicTo(QPointF(142, y - 16), QPointF(158, y - 8), QPointF(176, y));
    p.setPen(QPen(palette.glyph, size >= 32 ? 20 : 28, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
  }

  // The data pack: a white sheet with four rows, on the right.
  const QRectF sheet(140, 52, 88, 152);
  p.setPen(QPen(palette.edge, size >= 32 ? 4 : 8));
  p.setBrush(QColor(255, 255, 255));
  p.drawRoundedRect(sheet, 14, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(palette.captionBottom);
  for (int row = 0; row < 4; ++row) p.drawRoundedRect(QRectF(156, 76 + row * 30, 56, 12), 6, 6);
  p.end();
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : kIconSizes) {
    const QString name = QStringLiteral(":/icon/rivulo-%1.png").arg(size);
    if (QFile::exists(name)) icon.addFile(name, QSize(size, size));
  }
  return icon;
}

}  // namespace rivulo
