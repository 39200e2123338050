/*
 * Reads and writes the skin file format: a big-endian header of magic, version and entry count,
 * then entries that each hold a one-byte name length, the name, a kind byte, a four-byte payload
 * length and the payload. ReadSkin checks every length against the bytes that remain before
 * reading it, charges each decoded picture against one shared pixel budget, and keeps only the
 * first problem through Note. WriteSkin builds every payload first and then writes the header,
 * numbers and pictures. Colour numbers hold red in the low byte, green in the next and blue above.
 */
#include "skin/skinfile.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include "config/config.h"

namespace rivulo {

namespace {

// "RVSK", then the version.
constexpr quint32 kMagic = 0x5256534B;
constexpr quint16 kVersion = 1;
// Kind bytes of an entry; any other value is reported and skipped.
constexpr quint8 kNumberKind = 1;
constexpr quint8 kPictureKind = 2;
// Stricter than the one-byte name length field, which could carry up to 255.
constexpr int kMaxNameLength = 64;
// Magic, version, entry count.
constexpr qsizetype kHeaderBytes = 4 + 2 + 2;

// Reader and writer both go through this, so byte order and stream version always agree between
// them.
QDataStream& BigEndian(QDataStream& stream) {
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setVersion(QDataStream::Qt_6_0);
  return stream;
}

// Decodes one picture entry within what is left of the pixel budget; a null
// image, with the reason, when it cannot be used.
QImage DecodePicture(const QByteArray& png, const SkinLimits& limits, qint64 pixelsLeft,
                     QString* why) {
  QBuffer buffer;
  buffer.setData(png);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // size() is asked before read(), so the side and pixel limits are checked before the full
  // decode.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) {
    *why = QStringLiteral("not a PNG picture");
    return QImage();
  }
  // Widened to qint64 so two large sides cannot overflow int. With the default limits, a 3000x2000
  // picture passes the 4096 side check but its 6,000,000 pixels exceed the 4,194,304 budget.
  if (size.width() > limits.maxPictureSide || size.height() > limits.maxPictureSide ||
      qint64(size.width()) * size.height() > pixelsLeft) {
    *why =
        QStringLiteral("picture of %1x%2 beyond the limits").arg(size.width()).arg(size.height());
    return QImage();
  }
  QImage image = reader.read();
  // A null image with a reason tells ReadSkin to skip the entry; the remaining budget is
  // untouched.
  if (image.isNull()) *why = QStringLiteral("picture does not decode: ") + reader.errorString();
  return image;
}

// Only the first message is kept, so later faults never overwrite it; a null pointer makes this do
// nothing.
void Note(QString* problem, const QString& text) {
  if (problem && problem->isEmpty()) *problem = text;
}

}  // namespace

namespace skin {

const QStringList& PictureNames() {
  // Built once on the first call; every call returns the same list.
  static const QStringList kNames = {
      kTopLeft, kTopMid,   kTopRight,   kClose,      kCloseHover,   kClosePressed,
      kMax,     kMaxHover, kMaxPressed, kRestore,    kRestoreHover, kRestorePressed,
      kMin,     kMinHover, kMinPressed, kOnTopOff,   kOnTopOn,      kLeftTop,
      kLeftMid, kRightTop, kRightMid,   kLeftBottom, kBottom,       kRightBottom};
  return kNames;
}

const QStringList& NumberNames() {
  static const QStringList kNames = {kTitleLeft,   kIconLeft,     kTitleTop,
                                     kFromRight,   kFromTop,      kButtonGap,
                                     kTitleColour, kShadowColour, kWindowColour};
  return kNames;
}

// Only these three numbers escape the clamp in Skin::Number.
bool IsColourName(const QString& name) {
  return name == kTitleColour || name == kShadowColour || name == kWindowColour;
}

}  // namespace skin

// Bits above the low 24 are ignored. For example, 16777215 gives white and 255 gives pure red
// (255, 0, 0).
QColor ColourFromNumber(qint32 number) {
  const quint32 bgr = quint32(number);
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

qint32 NumberFromColour(const QColor& colour) {
  // The inverse of ColourFromNumber; alpha is dropped.
  return qint32(quint32(colour.red()) | quint32(colour.green()) << 8 |
                quint32(colour.blue()) << 16);
}

SkinLimits SkinLimits::From(const Config& config) {
  SkinLimits limits;
  limits.maxFileBytes = config.Number(QStringLiteral("skin/max_file_bytes"));
  limits.maxPixels = config.Number(QStringLiteral("skin/max_pixels"));
  limits.maxPictureSide = config.Number(QStringLiteral("skin/max_picture_side"));
  return limits;
}

// Checks UTF-16 code units, so any non-ASCII character fails. For example, "CLOSE3" passes and
// "Back-Color" fails at the hyphen.
bool IsValidEntryName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxNameLength) return false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool ok =
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsSkinFile(const QByteArray& bytes) {
  // Requires the whole eight-byte header, count included, even though only the magic and version
  // are compared.
  if (bytes.size() < kHeaderBytes) return false;
  QDataStream in(bytes);
  BigEndian(in);
  quint32 magic = 0;
  quint16 version = 0;
  in >> magic >> version;
  return magic == kMagic && version == kVersion;
}

Skin ReadSkin(const QByteArray& bytes, const SkinLimits& limits, QString* problem) {
  Skin skin;
  // Cleared first, so an empty string afterwards means nothing went wrong.
  if (problem) problem->clear();
  // Every later read stays within this cut. ReadSkinFile passes one byte more than the limit, so a
  // shorter result here shows the file was longer.
  const QByteArray data = bytes.left(limits.maxFileBytes);
  if (data.size() < bytes.size())
    Note(
        problem,
        QStringLiteral("file longer than %1 bytes: the rest is not read").arg(limits.maxFileBytes));
  if (!IsSkinFile(data)) {
    Note(problem, QStringLiteral("not a skin file (wrong magic or version)"));
    return skin;
  }
  QDataStream in(data);
  BigEndian(in);
  quint32 magic = 0;
  quint16 version = 0;
  quint16 count = 0;
  in >> magic >> version >> count;

  // One budget for all pictures together, shrinking as each is accepted.
  qint64 pixelsLeft = limits.maxPixels;
  // Every length is checked against what is left before anything is
  // allocated for it, so a count or a length from the file costs nothing.
  for (int index = 0; index < count; ++index) {
    // Recomputed on each call because the stream's position moves with every read.
    const auto left = [&] { return data.size() - in.device()->pos(); };
    const QString where = QStringLiteral("entry %1: ").arg(index);
    quint8 nameLength = 0;
    in >> nameLength;
    // A failed read sets a non-Ok status. A fault here ends the loop and keeps the earlier
    // entries, since the following entries can no longer be found.
    if (in.status() != QDataStream::Ok || nameLength > left()) {
      Note(problem, where + QStringLiteral("cut off"));
      break;
    }
    // Reading from the device advances the same position the stream uses, so the next >> continues
    // after the name.
    const QByteArray nameBytes = in.device()->read(nameLength);
    quint8 kind = 0;
    quint32 length = 0;
    in >> kind >> length;
    // The comparison is unsigned 64-bit. For example, a length of 4,000,000,000 with 10 bytes left
    // stops here before anything is allocated.
    if (in.status() != QDataStream::Ok || length > quint64(left())) {
      Note(problem, where + QStringLiteral("cut off"));
      break;
    }
    const QByteArray payload = in.device()->read(length);
    // Each byte maps to one character; bytes of 128 and above become non-ASCII and fail the name
    // check.
    const QString name = QString::fromLatin1(nameBytes);
    if (!IsValidEntryName(name)) {
      Note(problem, where + QStringLiteral("invalid name"));
      // continue rather than break: the whole entry has been consumed, so the next one can still
      // be found.
      continue;
    }
    // A repeated number name replaces the earlier value. A number entry whose payload is not
    // exactly four bytes falls to the last branch and is reported as an unknown kind.
    if (kind == kNumberKind && payload.size() == 4) {
      QDataStream number(payload);
      BigEndian(number);
      qint32 value = 0;
      number >> value;
      skin.numbers.insert(name, value);
    } else if (kind == kPictureKind) {
      QString why;
      const QImage picture = DecodePicture(payload, limits, pixelsLeft, &why);
      if (picture.isNull()) {
        Note(problem, where + name + QStringLiteral(": ") + why);
        continue;
      }
      // A repeated name replaces the entry before it, and its pixels.
      if (skin.pictures.contains(name)) {
        const QImage old = skin.pictures.value(name);
        pixelsLeft += qint64(old.width()) * old.height();
      }
      pixelsLeft -= qint64(picture.width()) * picture.height();
      skin.pictures.insert(name, picture);
    } else {
      Note(problem, where + name + QStringLiteral(": unknown kind %1").arg(kind));
    }
  }
  return skin;
}

Skin ReadSkinFile(const QString& path, const SkinLimits& limits, QString* problem) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Set directly rather than through Note, since nothing else has been written yet.
    if (problem) *problem = QStringLiteral("cannot read ") + path;
    return Skin();
  }
  // One byte more than the limit shows whether the file is longer.
  return ReadSkin(file.read(limits.maxFileBytes + 1), limits, problem);
}

QByteArray WriteSkin(const Skin& skin) {
  QList<std::pair<QString, QByteArray>> numbers;
  QList<std::pair<QString, QByteArray>> pictures;
  // All payloads are built first, so the count in the header matches exactly the entries that get
  // written.
  for (auto it = skin.numbers.cbegin(); it != skin.numbers.cend(); ++it) {
    if (!IsValidEntryName(it.key())) continue;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    BigEndian(out) << it.value();
    numbers.append({it.key(), payload});
  }
  for (auto it = skin.pictures.cbegin(); it != skin.pictures.cend(); ++it) {
    if (!IsValidEntryName(it.key()) || it.value().isNull()) continue;
    QByteArray payload;
    QBuffer buffer(&payload);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A picture that fails to encode is dropped and not counted.
    if (!writer.write(it.value())) continue;
    pictures.append({it.key(), payload});
  }

  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  BigEndian(out) << kMagic << kVersion << quint16(numbers.size() + pictures.size());
  const auto entry = [&out](const QString& name, quint8 kind, const QByteArray& payload) {
    // Names have passed IsValidEntryName, so they are ASCII and at most 64 bytes, which fits the
    // quint8 length.
    const QByteArray nameBytes = name.toLatin1();
    out << quint8(nameBytes.size());
    out.writeRawData(nameBytes.constData(), int(nameBytes.size()));
    out << kind << quint32(payload.size());
    out.writeRawData(payload.constData(), int(payload.size()));
  };
  // Numbers go before pictures, each group in the map's key order.
  for (const auto& [name, payload] : numbers) entry(name, kNumberKind, payload);
  for (const auto& [name, payload] : pictures) entry(name, kPictureKind, payload);
  return bytes;
}

}  // namespace rivulo
