// The watermark settings and their file "setsy.txt".
//
// The ten values are kept as the texts the settings window's fields hold:
// a value the user typed stays as typed, numbers included, and the window's
// checks report a bad one without changing it. The rendering reads them as
// whole numbers, with a fallback for a text that is no number.
//
// The file holds one GBK line closed by CR LF: the ten values in table order
// joined by "#", nothing quoted. With the defaults and no picture chosen it
// reads 文字水印#Fennad#16#30#255#0#0#50#50#
#pragma once

#include <QString>

namespace rivulo {

inline const QString kWatermarkFile = QStringLiteral("setsy.txt");
inline const QString kTextKindName = QStringLiteral("文字水印");
inline const QString kPictureKindName = QStringLiteral("图片水印");
// The watermark text's limit, in characters.
constexpr int kWatermarkTextLimit = 20;

enum class WatermarkKind { Text, Picture };

struct WatermarkSettings {
  WatermarkKind kind = WatermarkKind::Text;     // 1
  QString text = QStringLiteral("Fennad");      // 2
  QString fontSize = QStringLiteral("16");      // 3, points
  QString transparency = QStringLiteral("30");  // 4, percent
  QString red = QStringLiteral("255");          // 5
  QString green = QStringLiteral("0");          // 6
  QString blue = QStringLiteral("0");           // 7
  QString left = QStringLiteral("50");          // 8, percent of the free width
  QString top = QStringLiteral("50");           // 9, percent of the free height
  QString picturePath;                          // 10

  // Reads "setsy.txt" of `folder`; the defaults when there is none.
  static WatermarkSettings Load(const QString& folder);
  // The values of one line of the file. The first value selects the text
  // kind only when it is exactly "文字水印". A line with fewer than ten values
  // keeps the defaults of the missing ones; the path ends at its first "#".
  static WatermarkSettings FromLine(const QString& line);

  // The ten values joined by "#", without the line end. A "#" typed into
  // one of the values 2 to 9 is left out, so that no later value moves;
  // the path, the last value, is written as it stands.
  QString Line() const;
  // Writes the line with CR LF as the only line of "setsy.txt" in `folder`,
  // replacing the file; false when it could not be written.
  bool Save(const QString& folder) const;

  // The values as the rendering takes them: the field's number rounded to
  // a whole number (halves to even), or the fallback when it is no number.
  int FontSizeValue() const;      // fallback 12
  int TransparencyValue() const;  // fallback 50
  int LeftValue() const;          // fallback 50
  int TopValue() const;           // fallback 50
  // 0 to 255; a colour field that is no number counts as 0.
  int RedValue() const;
  int GreenValue() const;
  int BlueValue() const;
};

// A field's text as a whole number: rounded, halves to even, kept within
// ±1,000,000 so that no typed exponent overflows; `fallback` when the text
// is no number.
int WholeNumber(const QString& text, int fallback);

// The checks of the settings window: a number field is accepted when its
// whole-number rounding lies in [low, high]; an empty field is rejected.
bool InWholeRange(const QString& text, int low, int high);

// True when the path's last four characters are ".jpg", ".gif" or ".bmp",
// in lower case: the only names the window loads as a watermark picture.
bool IsWatermarkPictureName(const QString& path);

}  // namespace rivulo
