#include "net/picturebody.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "net/http.h"

namespace rivulo {

namespace {

// The formats picture hosts send that the listing tools cannot read. Only
// these are converted: a format with a weak signature (TGA, WBMP) would let
// an error page or a cut body pass for a picture.
bool ConvertedFormat(const QByteArray& format) {
  return format == "webp" || format == "avif" || format == "heif" || format == "heic";
}

QByteArray FormatOf(QBuffer& in) {
  const QByteArray format = QImageReader::imageFormat(&in).toLower();
  in.seek(0);
  return format;
}

}  // namespace

bool IsStorablePicture(const QByteArray& body) {
  if (!PictureTypeOf(body).isEmpty()) return true;
  if (body.isEmpty()) return false;
  QBuffer in;
  in.setData(body);
  in.open(QIODevice::ReadOnly);
  return ConvertedFormat(FormatOf(in));
}

QByteArray ListingJpegOf(const QByteArray& body, const PictureConversion& conversion) {
  if (body.isEmpty() || !PictureTypeOf(body).isEmpty()) return QByteArray();
  QBuffer in;
  in.setData(body);
  in.open(QIODevice::ReadOnly);
  const QByteArray format = FormatOf(in);
  if (!ConvertedFormat(format)) return QByteArray();
  QImageReader reader(&in, format);
  // The header's size decides before a pixel is decoded: a small body may
  // announce a picture that would not fit in memory.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > conversion.maxSide ||
      size.height() > conversion.maxSide ||
      qint64(size.width()) * size.height() > conversion.maxPixels)
    return QByteArray();
  QImage picture = reader.read();
  if (picture.isNull()) return QByteArray();
  // JPEG has no transparency: transparent parts turn white, as on the
  // white pages that show them.
  if (picture.hasAlphaChannel()) {
    const QImage plain = picture.convertToFormat(QImage::Format_ARGB32);
    QImage flat(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      const QRgb* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
      QRgb* to = reinterpret_cast<QRgb*>(flat.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) {
        const int a = qAlpha(from[x]);
        const auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
        to[x] = qRgb(mix(qRed(from[x])), mix(qGreen(from[x])), mix(qBlue(from[x])));
      }
    }
    picture = flat;
  }
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(qBound(0, conversion.quality, 100));
  if (!writer.write(picture)) return QByteArray();
  return jpeg;
}

}  // namespace rivulo
