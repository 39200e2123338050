// Watermarking one stored item picture: the picture-name and oversize tests,
// the description of a picture file read from its header, and the JPEG
// writer.
//
// A picture file is only ever replaced whole: the new JPEG goes to a
// temporary file beside it, renamed into place, so a failed or interrupted
// encoding leaves the picture as it was.
#pragma once

#include <QImage>
#include <QString>

namespace rivulo {

struct Watermark;

// Pictures wider or taller than this, in pixels, or larger than this, in KB,
// are not watermarked; only a value strictly greater counts.
constexpr int kOversizePixels = 1000;
constexpr int kOversizeKb = 1000;
constexpr int kWatermarkJpegQuality = 80;

// What a picture file's header says: width and height in pixels (0 for a
// type not recognised or a header not readable) and the file's length.
struct PictureDescription {
  int width = 0;
  int height = 0;
  qint64 bytes = 0;

  // The length in KB as the text shows it: at most two decimals, rounded.
  double ShownKb() const;
  // One blank, the width, " × ", the height, " (", the size in KB written
  // with at most two decimals, no leading zero and no trailing zeros (a
  // whole number keeps its point: "45."), and " KB)".
  QString Text() const;
};

// Reads the header of a BMP, GIF, JPEG (the frame header found by walking
// the markers), icon or placeable metafile picture. Never fails: whatever
// cannot be read counts as 0.
PictureDescription DescribePictureFile(const QString& path);

// True when `name` (an address or a path) is not blank, names no page of a
// statistics service ("tongji", or `statisticsHost` when that is not empty)
// and ends in ".jpg", ".png", ".gif", "jpeg" or ".bmp", letter case ignored.
bool IsPictureName(const QString& name, const QString& statisticsHost);

// True when the file has a picture name and its description is wider or
// taller than 1000 pixels or larger than 1000 KB; false when it cannot be
// measured.
bool IsOversizedPicture(const QString& path, const QString& statisticsHost);

// Encodes `picture` as a JPEG file at `path` with `quality` (0 to 100),
// replacing any file there through a temporary file; true on success.
bool SaveJpeg(const QImage& picture, const QString& path, int quality);

enum class WatermarkOutcome {
  Missing,      // no readable file at the path
  Oversized,    // larger than the limits: left alone
  NotAPicture,  // not a BMP, GIF, JPEG or icon picture (a PNG among them): left alone
  Written,      // rewritten as a watermarked JPEG under its own name
  WriteFailed,  // the JPEG could not be written: the file is as it was
};

// Watermarks the picture file at `path` with `watermark` and writes it back
// under the same name as a JPEG of quality 80, whatever its type was.
WatermarkOutcome WatermarkPictureFile(const QString& path, const Watermark& watermark,
                                      const QString& statisticsHost);

}  // namespace rivulo
