/*
 * Draws a watermark into a picture in place: either a text drawn in white on a black canvas and
 * then copied into the picture as one solid colour, or a picture blended in channel by channel at
 * a transparency. RenderWatermark first measures the text canvas and the watermark picture and
 * returns unless the picture is larger than both. It then builds the mark, places it with
 * WatermarkOrigin and walks only the clipped rectangle, scanline by scanline. LoadWatermark and
 * WatermarkPictureFor choose the watermark picture from the settings, a file in the folder or the
 * built-in sample.
 */
#include "watermark/render.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "files/files.h"
#include "watermark/samples.h"

namespace rivulo {

namespace {

// The canvas is measured and drawn at the screen resolution the font sizes
// are meant for, 96 dots per inch, whatever the machine's screen.
constexpr int kDotsPerMeter = 3780;  // 96 dpi
const QRgb kWhite = qRgb(255, 255, 255);
// Black, so that only the glyph pixels drawn in kWhite pass the pure-white test in
// RenderWatermark; the grey antialiased edges are skipped.
const QRgb kCanvasBackground = qRgb(0, 0, 0);

// A whole-number division by 100 rounded halves to even, also for
// negative numerators.
int DivideBy100HalfEven(long long numerator) {
  // C++ division truncates toward zero, so a negative remainder is moved into 0…99 and the
  // quotient lowered by one. Example: −250 gives q −2, r −50, then q −3, r 50; q is odd, so the
  // result is −2. 150 gives 2 and 250 also gives 2.
  long long q = numerator / 100;
  long long r = numerator % 100;
  if (r < 0) {
    r += 100;
    --q;
  }
  if (r > 50 || (r == 50 && (q % 2 != 0))) ++q;
  // The quotient can pass the int range when a large width meets a percentage of up to a million,
  // hence the clamp.
  return static_cast<int>(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

QFont TextFont(const Watermark& watermark) {
  QFont font =
      watermark.fontFamily.isEmpty() ? QGuiApplication::font() : QFont(watermark.fontFamily);
  font.setBold(true);
  // A size below one point cannot be drawn; the window's check asks for 12.
  font.setPointSize(std::clamp(watermark.settings.FontSizeValue(), 1, 10000));
  return font;
}

// TextCanvasSize and TextCanvas both measure on a canvas made here, so the size measured and the
// size drawn come from the same resolution.
QImage CanvasDevice(const QSize& size) {
  QImage canvas(size, QImage::Format_RGB32);
  canvas.setDotsPerMeterX(kDotsPerMeter);
  canvas.setDotsPerMeterY(kDotsPerMeter);
  return canvas;
}

}  // namespace

QImage WatermarkPictureFor(const WatermarkSettings& settings, const QString& folder) {
  const QString path = settings.picturePath.trimmed();
  // The settings' path is tried first, then sy_pic2.jpg of the folder. A file that exists but does
  // not load falls through to the next candidate. The text kind, an empty path or another ending
  // goes straight to the sample.
  if (settings.kind == WatermarkKind::Picture && !path.isEmpty() && IsWatermarkPictureName(path)) {
    for (const QString& candidate : {path, JoinPath(folder, QStringLiteral("sy_pic2.jpg"))}) {
      if (!FileExists(candidate)) continue;
      QImage picture(candidate);
      if (!picture.isNull()) return picture.convertToFormat(QImage::Format_RGB32);
    }
  }
  return SampleWatermarkPicture();
}

Watermark LoadWatermark(const QString& folder) {
  Watermark watermark;
  watermark.settings = WatermarkSettings::Load(folder);
  watermark.picture = WatermarkPictureFor(watermark.settings, folder);
  return watermark;
}

QSize TextCanvasSize(const Watermark& watermark) {
  // Only the device's resolution matters to the metrics, so one pixel is enough.
  const QImage device = CanvasDevice(QSize(1, 1));
  const QFontMetrics metrics(TextFont(watermark), &device);
  // The height is the font's line height, so the canvas holds the ascent plus the descent whatever
  // characters the text has.
  return QSize(metrics.horizontalAdvance(watermark.settings.text), metrics.height());
}

QImage TextCanvas(const Watermark& watermark) {
  const QSize size = TextCanvasSize(watermark);
  QImage canvas = CanvasDevice(size);
  if (canvas.isNull()) return canvas;
  canvas.fill(kCanvasBackground);
  QPainter painter(&canvas);
  const QFont font = TextFont(watermark);
  painter.setFont(font);
  painter.setPen(QColor(kWhite));
  // With the baseline at the ascent, the line's top touches the canvas's top edge.
  painter.drawText(0, QFontMetrics(font, &canvas).ascent(), watermark.settings.text);
  return canvas;
}

QPoint WatermarkOrigin(const QSize& picture, const QSize& mark, const WatermarkSettings& settings) {
  // Computed in long long so that a percentage of up to ±1,000,000 cannot overflow. Example:
  // picture 800 wide, mark 227, left 50: 573 × 50 = 28650, which is 286.5 and rounds to the even
  // 286.
  const long long freeWidth = picture.width() - mark.width();
  const long long freeHeight = picture.height() - mark.height();
  return QPoint(DivideBy100HalfEven(freeWidth * settings.LeftValue()),
                DivideBy100HalfEven(freeHeight * settings.TopValue()));
}

int BlendChannel(int m, int b, int a) {
  // Example: m 200, b 100, a 30: 20000 − 30 × 100 = 17000, giving 170. A transparency outside
  // 0…100 can push the result out of the channel range, hence the clamp.
  return std::clamp(DivideBy100HalfEven(100LL * m - static_cast<long long>(a) * (m - b)), 0, 255);
}

void RenderWatermark(QImage& picture, const Watermark& watermark) {
  const QSize canvasSize = TextCanvasSize(watermark);
  const QSize markPicture = watermark.picture.size();
  const int w = picture.width();
  const int h = picture.height();
  // Tested before anything is drawn, so a canvas larger than the picture is
  // never made.
  if (!(w > canvasSize.width() && h > canvasSize.height() && w > markPicture.width() &&
        h > markPicture.height()))
    return;
  // Both formats hold one 0xAARRGGBB word per pixel, which is how the scanlines are read below.
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
    picture = picture.convertToFormat(QImage::Format_RGB32);

  const bool text = watermark.settings.kind == WatermarkKind::Text;
  const QImage mark =
      text ? TextCanvas(watermark) : watermark.picture.convertToFormat(QImage::Format_RGB32);
  const QPoint origin = WatermarkOrigin(picture.size(), mark.size(), watermark.settings);
  // The rectangle's part inside the picture: nothing outside it is read or
  // written.
  const QRect area = QRect(origin, mark.size()) & picture.rect();
  // A left or top percentage outside 0…100 can place the mark wholly outside the picture.
  if (area.isEmpty()) return;

  const QRgb colour = qRgb(watermark.settings.RedValue(), watermark.settings.GreenValue(),
                           watermark.settings.BlueValue());
  const int a = watermark.settings.TransparencyValue();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // The area also lies inside the mark's rectangle, so the offsets by the origin stay within the
    // mark.
    const auto* from = reinterpret_cast<const QRgb*>(mark.constScanLine(y - origin.y()));
    auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb m = from[x - origin.x()];
      QRgb& b = to[x];
      if (text) {
        // The text kind ignores the transparency: a pure white canvas pixel takes the settings
        // colour outright and keeps the picture's alpha byte.
        if ((m | 0xFF000000u) == kWhite) b = (b & 0xFF000000u) | (colour & 0x00FFFFFFu);
      } else {
        // The picture kind blends every pixel of the clipped rectangle, white ones included.
        b = qRgba(BlendChannel(qRed(m), qRed(b), a), BlendChannel(qGreen(m), qGreen(b), a),
                  BlendChannel(qBlue(m), qBlue(b), a), qAlpha(b));
      }
    }
  }
}

}  // namespace rivulo
