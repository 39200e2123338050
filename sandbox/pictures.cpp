#include "pictures.h"

#include <httplib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QRegularExpression>
#include <mutex>

namespace sandbox {

namespace {

constexpr int kMaxSide = 2000;
constexpr int kColours = 4;

// The colour index of each pixel: a background, a diagonal band, a framed
// block and its frame, placed and coloured by the path's digest.
struct Drawing {
  QSize size;
  QRgb palette[kColours];
  QByteArray indexes;  // one byte per pixel, row by row
};

Drawing Draw(const QString& path) {
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
  const auto byte = [&](int i) { return static_cast<unsigned char>(digest.at(i % digest.size())); };

  Drawing d;
  d.size = PictureSize(path);
  for (int c = 0; c < kColours; ++c) d.palette[c] = qRgb(byte(3 * c), byte(3 * c + 1), byte(3 * c + 2));
  const int w = d.size.width(), h = d.size.height();
  const int bx = w * byte(12) / 512, by = h * byte(13) / 512;
  const int bw = std::max(2, w / 3), bh = std::max(2, h / 3);
  const int band = std::max(1, (w + h) / 16);
  d.indexes.resize(qsizetype(w) * h);
  char* out = d.indexes.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int index = ((x + y) / band) % 2 == 0 ? 0 : 1;
      if (x >= bx && x < bx + bw && y >= by && y < by + bh)
        index = (x == bx || y == by || x == bx + bw - 1 || y == by + bh - 1) ? 3 : 2;
      *out++ = char(index);
    }
  }
  return d;
}

// GIF89a with a 256-colour table and LZW codes kept at nine bits: a clear
// code goes out before the code table would need a tenth bit, so every pixel
// is one literal code. Larger than a real encoder's output, but any reader
// decodes it.
QByteArray EncodeGif(const Drawing& d) {
  QByteArray gif("GIF89a");
  const auto word = [&](int v) {
    gif.append(char(v & 0xFF));
    gif.append(char((v >> 8) & 0xFF));
  };
  word(d.size.width());
  word(d.size.height());
  gif.append(char(0xF7));  // global colour table of 256 entries, 8 bits per primary
  gif.append(char(0));
  gif.append(char(0));
  for (int c = 0; c < 256; ++c) {
    const QRgb rgb = c < kColours ? d.palette[c] : qRgb(0, 0, 0);
    gif.append(char(qRed(rgb)));
    gif.append(char(qGreen(rgb)));
    gif.append(char(qBlue(rgb)));
  }
  gif.append(',');
  word(0);
  word(0);
  word(d.size.width());
  word(d.size.height());
  gif.append(char(0));  // no local table, not interlaced
  gif.append(char(8));  // minimum code size

  constexpr int kClear = 256, kEnd = 257;
  // Codes 258..511 fit nine bits; each literal after the first adds one
  // table entry, so a clear after 250 literals stays well inside.
  constexpr int kLiteralsPerClear = 250;
  QByteArray data;
  quint32 bits = 0;
  int bitCount = 0;
  const auto put = [&](int code) {
    bits |= quint32(code) << bitCount;
    bitCount += 9;
    while (bitCount >= 8) {
      data.append(char(bits & 0xFF));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  int sinceClear = 0;
  put(kClear);
  for (const char index : d.indexes) {
    if (sinceClear == kLiteralsPerClear) {
      put(kClear);
      sinceClear = 0;
    }
    put(static_cast<unsigned char>(index));
    ++sinceClear;
  }
  put(kEnd);
  if (bitCount > 0) data.append(char(bits & 0xFF));
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif.append(char(block.size()));
    gif.append(block);
  }
  gif.append(char(0));
  gif.append(';');
  return gif;
}

QByteArray EncodeWithQt(const Drawing& d, const char* format) {
  QImage image(d.size, QImage::Format_RGB32);
  const uchar* index = reinterpret_cast<const uchar*>(d.indexes.constData());
  for (int y = 0; y < d.size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < d.size.width(); ++x) line[x] = d.palette[*index++];
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (qstrcmp(format, "jpg") == 0) writer.setQuality(85);
  if (!writer.write(image)) return QByteArray();
  return bytes;
}

// The format of a path's extension, or null when it names no picture. A
// ".webp" name, and any picture name in a "/webp/" folder (a server that
// sends WebP under the name the page asked for), answer WebP.
const char* FormatOf(const QString& path) {
  const QString lower = path.toLower();
  if (lower.endsWith(QLatin1String(".webp"))) return "webp";
  // Today's picture hosts send WebP under any picture name: any picture name
  // in a "/webp/" folder, and a file name holding "webpbody".
  const bool webpFolder = lower.contains(QLatin1String("/webp/")) ||
                          lower.mid(lower.lastIndexOf(QLatin1Char('/')) + 1)
                              .contains(QLatin1String("webpbody"));
  if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
    return webpFolder ? "webp" : "jpg";
  if (lower.endsWith(QLatin1String(".gif"))) return webpFolder ? "webp" : "gif";
  if (lower.endsWith(QLatin1String(".png"))) return webpFolder ? "webp" : "png";
  if (lower.endsWith(QLatin1String(".bmp"))) return webpFolder ? "webp" : "bmp";
  return nullptr;
}

}  // namespace

QSize PictureSize(const QString& path) {
  if (path == QLatin1String(kPlaceholderPicturePath)) return QSize(16, 16);
  static const QRegularExpression kSize(QStringLiteral("(\\d{1,4})x(\\d{1,4})"));
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const QRegularExpressionMatch m = kSize.match(name);
  if (m.hasMatch()) {
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w > 0 && h > 0) return QSize(std::min(w, kMaxSide), std::min(h, kMaxSide));
  }
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
  return QSize(240 + static_cast<unsigned char>(digest.at(14)) % 5 * 40,
               240 + static_cast<unsigned char>(digest.at(15)) % 5 * 40);
}

QByteArray BrokenPicturePage() {
  return QByteArrayLiteral(
      "<html><head><meta charset=\"utf-8\"><title>404</title></head>"
      "<body><p>\xE5\x9B\xBE\xE7\x89\x87\xE4\xB8\x8D\xE5\xAD\x98\xE5\x9C\xA8</p></body></html>");
}

QByteArray PictureBytes(const QString& path) {
  const char* format = FormatOf(path);
  if (!format || path.contains(QLatin1String("broken"))) return QByteArray();

  // Drawing and encoding cost more than a lookup; tests fetch the same
  // pictures many times.
  static std::mutex mutex;
  static QMap<QString, QByteArray> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = cache.constFind(path);
    if (it != cache.constEnd()) return *it;
  }
  const Drawing drawing = Draw(path);
  const QByteArray bytes = qstrcmp(format, "gif") == 0 ? EncodeGif(drawing) : EncodeWithQt(drawing, format);
  std::lock_guard<std::mutex> lock(mutex);
  if (cache.size() > 2000) cache.clear();
  cache.insert(path, bytes);
  return bytes;
}

void RegisterPictureHost(LoopbackServer& server) {
  server.Fallback([](const httplib::Request& req, httplib::Response& res) {
    const QString path = QString::fromStdString(req.path);
    if (path.contains(QLatin1String("broken"))) {
      res.set_content(BrokenPicturePage().toStdString(), "text/html; charset=utf-8");
      return;
    }
    const QByteArray bytes = PictureBytes(path);
    if (bytes.isEmpty()) {
      res.status = 404;
      res.set_content("<html><body>404 Not Found</body></html>", "text/html");
      return;
    }
    const char* format = FormatOf(path);
    const std::string type = qstrcmp(format, "jpg") == 0 ? "image/jpeg" : std::string("image/") + format;
    res.set_content(bytes.toStdString(), type.c_str());
  });
}

}  // namespace sandbox
