// The skin file ("skin.jss"): the pictures and numbers the caption bar and
// the borders of the main window are drawn from.
//
// One file: a magic, a version and named entries, each a picture (PNG bytes)
// or a whole number (docs/skin.md has the layout and the entry table). A
// skin file comes from outside (the companion web service, a designer), so
// reading it is bounded: a truncated, oversized or malformed file gives the
// entries read before the fault, never more memory than the limits allow.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace rivulo {

class Config;

// Entry names the frame reads.
namespace skin {
// Caption: left end, middle tile, right end; the caption's height is the
// height of TOPLEFT.
inline const QString kTopLeft = QStringLiteral("TOPLEFT");
inline const QString kTopMid = QStringLiteral("TOPMID");
inline const QString kTopRight = QStringLiteral("TOPRIGHT");
// Caption buttons: normal, pointer over it, pressed.
inline const QString kClose = QStringLiteral("CLOSE");
inline const QString kCloseHover = QStringLiteral("CLOSE3");
inline const QString kClosePressed = QStringLiteral("CLOSE2");
inline const QString kMax = QStringLiteral("MAX");
inline const QString kMaxHover = QStringLiteral("MAX3");
inline const QString kMaxPressed = QStringLiteral("MAX2");
inline const QString kRestore = QStringLiteral("RES1");
inline const QString kRestoreHover = QStringLiteral("RES2");
inline const QString kRestorePressed = QStringLiteral("RES3");
inline const QString kMin = QStringLiteral("MIN");
inline const QString kMinHover = QStringLiteral("MIN3");
inline const QString kMinPressed = QStringLiteral("MIN2");
// Stay-on-top button: off, on.
inline const QString kOnTopOff = QStringLiteral("ONTOP1");
inline const QString kOnTopOn = QStringLiteral("ONTOP3");
// Caption numbers, in pixels.
inline const QString kTitleLeft = QStringLiteral("XOFFSET");
inline const QString kIconLeft = QStringLiteral("XOFFSET2");
inline const QString kTitleTop = QStringLiteral("YOFFSET");
inline const QString kFromRight = QStringLiteral("FROMRIGHT");
inline const QString kFromTop = QStringLiteral("FROMTOP");
inline const QString kButtonGap = QStringLiteral("ICONSPACE");
// Colours, as numbers 0xBBGGRR (16777215 is white).
inline const QString kTitleColour = QStringLiteral("FORECOLOR");
inline const QString kShadowColour = QStringLiteral("BackColor");
inline const QString kWindowColour = QStringLiteral("PARENTBACKCOLOR");
// Borders: left top piece and tile (the width of LEFTTOP is the border's),
// right likewise, bottom left corner, tile and right corner (the height of
// BOTTOM is the border's).
inline const QString kLeftTop = QStringLiteral("LEFTTOP");
inline const QString kLeftMid = QStringLiteral("LEFTMID");
inline const QString kRightTop = QStringLiteral("RIGHTTOP");
inline const QString kRightMid = QStringLiteral("RIGHTMID");
inline const QString kLeftBottom = QStringLiteral("LEFTBOT");
inline const QString kBottom = QStringLiteral("BOTTOM");
inline const QString kRightBottom = QStringLiteral("RIGHTBOT");

// Every picture and every number the frame reads.
const QStringList& PictureNames();
const QStringList& NumberNames();
// The numbers that are colours.
bool IsColourName(const QString& name);
}  // namespace skin

// A colour number 0xBBGGRR and back.
QColor ColourFromNumber(qint32 number);
qint32 NumberFromColour(const QColor& colour);

constexpr qint32 kMaxSkinPlace = 32767;

struct Skin {
  QMap<QString, QImage> pictures;
  QMap<QString, qint32> numbers;

  // A null image when the entry is missing.
  QImage Picture(const QString& name) const { return pictures.value(name); }
  // A place or a gap in pixels is kept within ±kMaxSkinPlace, so that the
  // arithmetic of the caption's layout cannot overflow; a colour is as read.
  qint32 Number(const QString& name, qint32 missing = 0) const {
    const qint32 number = numbers.value(name, missing);
    if (skin::IsColourName(name)) return number;
    return std::clamp(number, -kMaxSkinPlace, kMaxSkinPlace);
  }
  bool HasNumber(const QString& name) const { return numbers.contains(name); }
  bool IsEmpty() const { return pictures.isEmpty() && numbers.isEmpty(); }
  // A skin that draws a caption: it has the caption's left end, whose height
  // is the caption's.
  bool HasCaption() const { return !Picture(skin::kTopLeft).isNull(); }
};

// What reading may cost. The file is read up to maxFileBytes (what lies
// beyond is not read); the pictures together hold at most maxPixels pixels
// and each side at most maxPictureSide; a picture beyond them is left out.
struct SkinLimits {
  qint64 maxFileBytes = 4 * 1024 * 1024;
  qint64 maxPixels = 4 * 1024 * 1024;
  int maxPictureSide = 4096;

  // The keys "skin/max_file_bytes", "skin/max_pixels", "skin/max_picture_side".
  static SkinLimits From(const Config& config);
};

// Entry names: 1 to 64 ASCII letters, digits or "_" (so that each can name
// a file of an unpacked skin).
bool IsValidEntryName(const QString& name);

// True when `bytes` begin with the skin file's magic and a version this
// program reads.
bool IsSkinFile(const QByteArray& bytes);

// The entries of a skin file's bytes. Reading stops at the first fault (a
// wrong magic or version, a cut-off entry) and keeps what was read before
// it; a single unusable entry (an unknown kind, a bad name, a picture that
// does not decode or exceeds the limits) is skipped. `problem`, when given,
// receives a description of the first fault or skipped entry ("" for none).
Skin ReadSkin(const QByteArray& bytes, const SkinLimits& limits = {}, QString* problem = nullptr);
// The same for a file; a missing or unreadable file gives an empty skin.
Skin ReadSkinFile(const QString& path, const SkinLimits& limits = {}, QString* problem = nullptr);

// The bytes of a skin file holding every entry of `skin` with a valid name
// (pictures as PNG), in name order.
QByteArray WriteSkin(const Skin& skin);

}  // namespace rivulo
