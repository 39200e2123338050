// Drawing a watermark into a picture: a text in one solid colour, or a
// picture blended in with a transparency.
//
// The rendering reads the settings afresh on every call and keeps no state.
// It touches only the watermark's rectangle, clipped to the picture, and
// works on whole scanlines.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <functional>

#include "watermark/settings.h"

namespace rivulo {

// The settings in force and the watermark picture they go with: the
// settings window's fields and picture while it is loaded, else those
// "setsy.txt" gives (LoadWatermark).
struct Watermark {
  WatermarkSettings settings;
  QImage picture;
  // The face the text is drawn in, bold at the font size; the application's
  // default face when left empty.
  QString fontFamily;
  // Told each picture a stored picture file became, when set: the settings
  // window shows it in its preview.
  std::function<void(const QImage&)> shown;
};

// The watermark of "setsy.txt" in `folder`, with the picture the settings
// window would hold after loading: for the picture kind, the named ".jpg",
// ".gif" or ".bmp" file, else "sy_pic2.jpg" of `folder`, else the built-in
// sample; for the text kind the built-in sample.
Watermark LoadWatermark(const QString& folder);

// The watermark picture for `settings`, chosen as LoadWatermark does.
QImage WatermarkPictureFor(const WatermarkSettings& settings, const QString& folder);

// The text canvas: the text drawn in white, bold at the font size, on a
// background that is not white, exactly as large as the text's line. Only
// its pure white pixels are drawn into a picture.
QImage TextCanvas(const Watermark& watermark);
// The size of the text canvas, measured without drawing it.
QSize TextCanvasSize(const Watermark& watermark);

// The origin of a watermark of `mark` size in a picture of `picture` size
// at the settings' left and top percentages of the free space, rounded
// halves to even.
QPoint WatermarkOrigin(const QSize& picture, const QSize& mark, const WatermarkSettings& settings);

// m − a × (m − b) / 100 rounded halves to even and kept to 0…255: the
// channel of a watermark pixel `m` over a picture pixel `b` at transparency
// `a` percent.
int BlendChannel(int m, int b, int a);

// Draws the watermark into `picture` in place. Nothing is drawn unless the
// picture is wider and taller than both the text canvas and the watermark
// picture, whatever the kind. The picture is turned into 32-bit RGB first
// when it is not already.
void RenderWatermark(QImage& picture, const Watermark& watermark);

}  // namespace rivulo
