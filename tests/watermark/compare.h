// Comparing pictures that went through JPEG: the mean absolute channel
// difference over a rectangle. Shared by the tests and bench/watermark.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdlib>

inline double MeanDifference(const QImage& a, const QImage& b, const QRect& r) {
  double sum = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * r.width() * r.height());
}
