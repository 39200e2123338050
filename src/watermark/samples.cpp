/*
 * Draws the two built-in sample pictures with QPainter on RGB32 images of a fixed size: the item
 * picture the window starts with, and the watermark picture used when no other loads. Every call
 * draws afresh and returns its own image.
 */
#include "watermark/samples.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace rivulo {

namespace {

// Closing the subpath joins the last corner back to the first, so an outline stroked with a pen
// has no open side.
QPainterPath Polygon(std::initializer_list<QPointF> corners) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(corners)));
  path.closeSubpath();
  return path;
}

}  // namespace

QImage SampleItemPicture() {
  QImage image(543, 398, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient backdrop(0, 0, 0, image.height());
  backdrop.setColorAt(0.0, QColor(250, 250, 246));
  backdrop.setColorAt(1.0, QColor(226, 230, 236));
  p.fillRect(image.rect(), backdrop);

  // Drawn on a 310 × 310 plan, widened to the picture.
  p.scale(image.width() / 310.0, image.height() / 310.0);
  // A shopping bag: body, flap shadow and handle.
  QRadialGradient body(140, 150, 170);
  // The gradient's centre and radius are in plan units, since the scale is already set.
  body.setColorAt(0.0, QColor(255, 176, 96));
  body.setColorAt(1.0, QColor(214, 98, 30));
  p.setPen(QPen(QColor(150, 64, 16), 2));
  p.setBrush(body);
  p.drawPath(Polygon({{70, 110}, {240, 110}, {256, 262}, {54, 262}}));
  p.setBrush(QColor(0, 0, 0, 40));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(70, 110, 170, 14));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(150, 64, 16), 7, Qt::SolidLine, Qt::RoundCap));
  // Qt measures arc angles in sixteenths of a degree: 0 to 180 × 16 is the upper half of the
  // ellipse, the handle.
  p.drawArc(QRectF(110, 58, 90, 100), 0, 180 * 16);
  // A tag on the bag.
  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.setBrush(QColor(255, 255, 255));
  p.drawRoundedRect(QRectF(126, 170, 58, 34), 5, 5);
  p.setBrush(QColor(214, 64, 40));
  p.drawEllipse(QRectF(134, 182, 10, 10));
  // Floor shadow.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 30));
  p.drawEllipse(QRectF(50, 262, 210, 20));
  p.end();
  return image;
}

QImage SampleWatermarkPicture() {
  QImage image(227, 99, QImage::Format_RGB32);
  // Filled first because the pixels of a new QImage are not initialised and the painter covers
  // only the ribbon.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ribbon(0, 0, image.width(), 0);
  ribbon.setColorAt(0.0, QColor(214, 64, 40));
  ribbon.setColorAt(1.0, QColor(255, 150, 60));
  p.setPen(Qt::NoPen);
  p.setBrush(ribbon);
  // The two corners at half height, 49.5 of 99, cut notches into both ends of the ribbon.
  p.drawPath(Polygon({{8, 14}, {219, 14}, {200, 49.5}, {219, 85}, {8, 85}, {27, 49.5}}));
  p.setBrush(Qt::white);
  for (int i = 0; i < 5; ++i) p.drawEllipse(QRectF(50 + i * 28, 40, 19, 19));
  p.end();
  return image;
}

}  // namespace rivulo
