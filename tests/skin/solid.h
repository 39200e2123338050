// Test pictures of one colour: each pixel tells which picture was drawn.
#pragma once

#include <QColor>
#include <QImage>

inline QImage Solid(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}
