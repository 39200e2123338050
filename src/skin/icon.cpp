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

  // The data pack: a white sheet with three rows, lower right.
  const QRectF sheet(120, 112, 104, 116);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawRoundedRect(sheet, 14, 14);
  p.setBrush(palette.captionBottom);
  for (int row = 0; row < 3; ++row) p.drawRoundedRect(QRectF(138, 134 + row * 30, 68, 14), 7, 7);

  // The stream: two white waves running from the upper left into the sheet.
  p.setBrush(Qt::NoBrush);
  for (int wave = 0; wave < 2; ++wave) {
    const qreal y = 64 + wave * 46;
    QPainterPath path(QPointF(36, y));
    path.cubicTo(QPointF(72, y - 34), QPointF(96, y + 34), QPointF(132, y));
    path.cubicTo(QPointF(152, y - 18), QPointF(170, y - 8), QPointF(180, y + 16));
    p.setPen(QPen(palette.glyph, size >= 32 ? 20 : 28, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
  }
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
