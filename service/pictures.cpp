/*
 * Draws the service kit's pictures in code and encodes them to bytes: a caption strip painted with
 * QPainter, a teal skin built from a palette by the skin drawing code, and JPEG copies of the
 * watermark samples. Each function returns the bytes the site builder stores as one site file, or
 * an empty array when encoding fails.
 */
#include "pictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "watermark/samples.h"

#include "skin/draw.h"

namespace servicekit {

namespace {

QByteArray Jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Quality 90; an empty result signals failure, which the site builder rejects as a file with
  // nothing to write.
  if (!image.save(&buffer, "JPG", 90)) return QByteArray();
  return bytes;
}

}  // namespace

QByteArray SkinPicture() {
  QImage image(640, 27, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 0, image.height());
  band.setColorAt(0.0, QColor(255, 196, 140));
  band.setColorAt(0.45, QColor(255, 160, 80));
  band.setColorAt(1.0, QColor(222, 116, 36));
  p.fillRect(image.rect(), band);
  p.setPen(QColor(255, 236, 210));
  p.drawLine(0, 0, image.width(), 0);
  p.setPen(QColor(170, 84, 20));
  p.drawLine(0, image.height() - 1, image.width(), image.height() - 1);

  // Minimise, maximise and close plates, right to left.
  const int size = 17;
  const int top = 5;
  for (int i = 0; i < 3; ++i) {
    // Plates step 20 px (17 plus a 3 px gap) leftward from 6 px inside the right edge: i = 0 at x
    // 614 is the close plate, i = 1 at 594 maximise, i = 2 at 574 minimise.
    const QRectF plate(image.width() - 6 - (i + 1) * (size + 3), top, size, size);
    p.setPen(QPen(QColor(150, 70, 20), 1));
    p.setBrush(i == 0 ? QColor(214, 64, 40) : QColor(250, 186, 120));
    p.drawRoundedRect(plate, 3, 3);
    p.setPen(QPen(Qt::white, 2));
    // The glyph area is the plate inset 5 px on each side, 7 × 7 px.
    const QRectF mark = plate.adjusted(5, 5, -5, -5);
    if (i == 0) {
      p.drawLine(mark.topLeft(), mark.bottomRight());
      p.drawLine(mark.topRight(), mark.bottomLeft());
    } else if (i == 1) {
      p.setBrush(Qt::NoBrush);
      p.drawRect(mark);
    } else {
      p.drawLine(QPointF(mark.left(), mark.bottom()), QPointF(mark.right(), mark.bottom()));
    }
  }
  // The icon place at the left end.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 240, 220));
  p.drawEllipse(QRectF(6, 6, 15, 15));
  p.setBrush(QColor(222, 116, 36));
  p.drawEllipse(QRectF(10, 10, 7, 7));
  p.end();
  return Jpeg(image);
}

QByteArray SkinFile() {
  rivulo::SkinPalette c;
  c.captionTop = QColor(96, 196, 196);
  c.captionBottom = QColor(20, 118, 124);
  c.edge = QColor(10, 70, 76);
  c.plate = QColor(40, 150, 156);
  c.plateHover = QColor(120, 214, 214);
  c.closeHover = QColor(214, 60, 48);
  c.platePressed = QColor(12, 90, 96);
  c.glyph = QColor(255, 255, 255);
  c.title = QColor(255, 255, 255);
  c.shadow = QColor(8, 60, 64);
  c.window = QColor(255, 224, 192);
  return rivulo::WriteSkin(rivulo::DrawSkin(c));
}

QByteArray SamplePicture() { return Jpeg(rivulo::SampleItemPicture()); }

QByteArray WatermarkPicture() { return Jpeg(rivulo::SampleWatermarkPicture()); }

}  // namespace servicekit
