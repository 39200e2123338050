#include "watermark/picturefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <filesystem>

#include "files/files.h"
#include "text/text.h"
#include "watermark/render.h"

namespace rivulo {

namespace {

// Bytes of a mapped file; past its end every byte reads 0.
class Bytes {
 public:
  Bytes(const uchar* data, qint64 size) : data_(data), size_(data ? size : 0) {}
  int operator[](qint64 offset) const { return offset >= 0 && offset < size_ ? data_[offset] : 0; }
  int Word(qint64 low, qint64 high) const { return (*this)[low] + 256 * (*this)[high]; }

 private:
  const uchar* data_;
  qint64 size_;
};

bool StartsWith(const Bytes& b, int b0, int b1, int b2) {
  return b[0] == b0 && b[1] == b1 && b[2] == b2;
}

// Walks the markers from offset 2 to the first frame header (codes 192 to
// 195) and reads its height and width. Every step moves forward, so the
// walk ends within the file's length.
void ReadJpegFrame(const Bytes& b, qint64 length, PictureDescription& d) {
  qint64 offset = 2;
  while (offset < length) {
    while (offset < length && !(b[offset] == 255 && b[offset + 1] != 255)) ++offset;
    if (offset >= length) return;
    const qint64 code = offset + 1;
    if (b[code] >= 192 && b[code] <= 195) {
      d.height = 256 * b[code + 4] + b[code + 5];
      d.width = 256 * b[code + 6] + b[code + 7];
      return;
    }
    offset = code + 1 + (256 * b[code + 1] + b[code + 2]);
  }
}

// The loader takes what the system's picture loader takes: BMP, GIF, JPEG
// and icons. PNG and the other formats Qt reads are left alone.
bool LoadablePictureFormat(const QByteArray& format) {
  return format == "jpeg" || format == "gif" || format == "bmp" || format == "ico";
}

QString ShownKbText(qint64 bytes) {
  QString text = FormatFixed(static_cast<double>(bytes) / 1024.0, 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
  return text;
}

}  // namespace

double PictureDescription::ShownKb() const { return NumberValue(ShownKbText(bytes)); }

QString PictureDescription::Text() const {
  return QStringLiteral(" %1 × %2 (%3 KB)").arg(width).arg(height).arg(ShownKbText(bytes));
}

PictureDescription DescribePictureFile(const QString& path) {
  PictureDescription d;
  // A FIFO or a device under a picture's name would block the open.
  if (!FileExists(path)) return d;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return d;
  d.bytes = file.size();
  if (d.bytes <= 0) return d;
  const uchar* data = file.map(0, d.bytes);
  const Bytes b(data, d.bytes);
  if (b[0] == 66 && b[1] == 77) {
    d.width = b.Word(18, 19);
    d.height = b.Word(22, 23);
  } else if (StartsWith(b, 71, 73, 70)) {
    d.width = b.Word(6, 7);
    d.height = b.Word(8, 9);
  } else if (StartsWith(b, 255, 216, 255)) {
    ReadJpegFrame(b, d.bytes, d);
  } else if (StartsWith(b, 0, 0, 1)) {
    d.width = b[6];
    d.height = b[7];
  } else if (StartsWith(b, 215, 205, 198)) {
    d.height = b.Word(312, 313);
    d.width = b.Word(314, 315);
  }
  if (data) file.unmap(const_cast<uchar*>(data));
  return d;
}

bool IsPictureName(const QString& name, const QString& statisticsHost) {
  if (TrimBlanks(name).isEmpty()) return false;
  if (name.contains(QLatin1String("tongji"))) return false;
  if (!statisticsHost.isEmpty() && name.contains(statisticsHost)) return false;
  const QString end = name.right(4).toLower();
  for (const char* ending : {".jpg", ".png", ".gif", "jpeg", ".bmp"})
    if (end == QLatin1String(ending)) return true;
  return false;
}

bool IsOversizedPicture(const QString& path, const QString& statisticsHost) {
  if (!IsPictureName(path, statisticsHost)) return false;
  const PictureDescription d = DescribePictureFile(path);
  return d.width > kOversizePixels || d.height > kOversizePixels || d.ShownKb() > kOversizeKb;
}

bool SaveJpeg(const QImage& picture, const QString& path, int quality) {
  // Encoded whole in memory, written to a temporary file beside the target
  // and renamed over it: a failed encoding or an interrupted run leaves the
  // old file. The data is not forced to the disk (a picture can be fetched
  // again), which would cost as much as the encoding.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(picture)) return false;
  }
  const QFileInfo target(path);
  QTemporaryFile file(target.absoluteDir().filePath(QStringLiteral(".rivulo-XXXXXX.tmp")));
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return false;
  file.close();
  if (target.exists()) file.setPermissions(target.permissions());
  std::error_code error;
  std::filesystem::rename(file.fileName().toStdU16String(), path.toStdU16String(), error);
  if (error) return false;
  file.setAutoRemove(false);
  return true;
}

WatermarkOutcome WatermarkPictureFile(const QString& path, const Watermark& watermark,
                                      const QString& statisticsHost) {
  if (!FileExists(path)) return WatermarkOutcome::Missing;
  if (IsOversizedPicture(path, statisticsHost)) return WatermarkOutcome::Oversized;
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  if (!LoadablePictureFormat(reader.format())) return WatermarkOutcome::NotAPicture;
  // The header walk above may read no size at all (0 × 0 passes every
  // limit): the decoder's own reading of the size decides before anything
  // is decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return WatermarkOutcome::NotAPicture;
  if (size.width() > kOversizePixels || size.height() > kOversizePixels)
    return WatermarkOutcome::Oversized;
  QImage picture = reader.read();
  if (picture.isNull()) return WatermarkOutcome::NotAPicture;
  // The picture is written as 24-bit colour: what a round trip through an
  // uncompressed bitmap would leave, without one on disk.
  picture = picture.convertToFormat(QImage::Format_RGB32);
  RenderWatermark(picture, watermark);
  if (watermark.shown) watermark.shown(picture);
  return SaveJpeg(picture, path, kWatermarkJpegQuality) ? WatermarkOutcome::Written
                                                        : WatermarkOutcome::WriteFailed;
}

}  // namespace rivulo
