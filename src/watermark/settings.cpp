/*
 * Converts the watermark settings between their line in setsy.txt and the struct, and reads the
 * text fields as numbers. FromLine splits on '#' and fills the fields in table order; Line joins
 * them back, and Load and Save add the GBK reading and writing of the file. WholeNumber and
 * InWholeRange share the rounding halves to even, so the value the window accepts is the value the
 * rendering uses.
 */
#include "watermark/settings.h"

#include <QStringList>
#include <algorithm>

#include "files/files.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QChar kSeparator(u'#');
constexpr int kValueCount = 10;
constexpr double kNumberBound = 1e6;

// A colour field that is no number counts as 0, and numbers are clamped: 300 reads as 255, −4 as
// 0.
int Channel(const QString& text) { return std::clamp(WholeNumber(text, 0), 0, 255); }

}  // namespace

int WholeNumber(const QString& text, int fallback) {
  if (!IsNumber(text)) return fallback;
  // The clamp comes before the cast, so the rounded value always fits an int.
  const double value = std::clamp(NumberValue(text), -kNumberBound, kNumberBound);
  return static_cast<int>(RoundHalfEven(value));
}

bool InWholeRange(const QString& text, int low, int high) {
  if (!IsNumber(text)) return false;
  // Compared before any bound is applied: 1e300 is out of every range.
  const double value = NumberValue(text);
  // The wide test keeps huge values out of the rounding. Its margin of one lets values that round
  // into the range through: with low 12, 11.5 rounds to the even 12 and is accepted, and 72.5 with
  // high 72 rounds to 72.
  if (value < low - 1.0 || value > high + 1.0) return false;
  const long long whole = RoundHalfEven(value);
  return whole >= low && whole <= high;
}

bool IsWatermarkPictureName(const QString& path) {
  const QString end = path.right(4);
  return end == QLatin1String(".jpg") || end == QLatin1String(".gif") ||
         end == QLatin1String(".bmp");
}

WatermarkSettings WatermarkSettings::Load(const QString& folder) {
  const QString path = JoinPath(folder, kWatermarkFile);
  if (!FileExists(path)) return WatermarkSettings();
  return FromLine(FirstGbkLine(path));
}

WatermarkSettings WatermarkSettings::FromLine(const QString& line) {
  WatermarkSettings s;
  const QStringList values = line.split(kSeparator);
  // Splitting an empty line still gives one empty value, so values.at(0) always exists.
  s.kind = values.at(0) == kTextKindName ? WatermarkKind::Text : WatermarkKind::Picture;
  QString* const fields[kValueCount - 1] = {&s.text, &s.fontSize, &s.transparency,
                                            &s.red,  &s.green,    &s.blue,
                                            &s.left, &s.top,      &s.picturePath};
  for (int k = 1; k < std::min<qsizetype>(values.size(), kValueCount); ++k)
    *fields[k - 1] = values.at(k);
  return s;
}

QString WatermarkSettings::Line() const {
  QStringList values{kind == WatermarkKind::Text ? kTextKindName : kPictureKindName};
  // Each value is a copy, so removing '#' leaves the struct's own fields unchanged.
  for (QString value : {text, fontSize, transparency, red, green, blue, left, top})
    values << value.remove(kSeparator);
  values << picturePath;
  return values.join(kSeparator);
}

bool WatermarkSettings::Save(const QString& folder) const {
  return WriteGbkFile(JoinPath(folder, kWatermarkFile), Line() + QStringLiteral("\r\n"));
}

int WatermarkSettings::FontSizeValue() const { return WholeNumber(fontSize, 12); }
int WatermarkSettings::TransparencyValue() const { return WholeNumber(transparency, 50); }
int WatermarkSettings::LeftValue() const { return WholeNumber(left, 50); }
int WatermarkSettings::TopValue() const { return WholeNumber(top, 50); }
int WatermarkSettings::RedValue() const { return Channel(red); }
int WatermarkSettings::GreenValue() const { return Channel(green); }
int WatermarkSettings::BlueValue() const { return Channel(blue); }

}  // namespace rivulo
