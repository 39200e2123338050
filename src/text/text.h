// Text routines shared by every page and answer reader.
//
// Pages and open-platform answers are read by plain string search between
// markers, never by an HTML or XML parser. Positions and lengths count UTF-16
// units, searches are case-sensitive and take the first occurrence. None of
// these routines fails loudly: unexpected input gives an empty result.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace rivulo {

// Trims blanks (U+0020 only) at both ends, as the program's texts are
// trimmed everywhere; tabs and line ends are kept.
QString TrimBlanks(const QString& text);

// Skips past `first`, then past `second` (a blank marker skips nothing, a
// marker that is not found empties the text) and gives what precedes `end`
// (empty when `end` is blank or not found).
QString ExtractAfterMarkers(const QString& text, const QString& first, const QString& second,
                            const QString& end);

// What lies strictly between the first `start` and the first `end`, both
// searched from the beginning; empty unless `end` begins at least one unit
// after the end of `start`.
QString TextBetween(const QString& text, const QString& start, const QString& end);

// Replaces eight HTML entities in a fixed order (&amp; before &lt;, so that
// &amp;lt; ends as "<"). No other entity is touched.
QString DecodeEntities(QString text);

// Every UTF-16 unit of 128 or above as the percent-escaped bytes of its
// UTF-8 form (upper-case hex, surrogate halves encoded on their own, three
// bytes each); ASCII is copied unchanged.
QString PercentEncodeUtf8(const QString& text);

// The per-unit UTF-8 bytes that PercentEncodeUtf8 escapes: a surrogate pair
// gives two three-byte sequences, not one four-byte one.
QByteArray Utf8PerUnit(const QString& text);

// "yyyy-mm-dd" is the only format understood; any other gives "".
QString DateText(const QDate& date, const QString& format);
// "hh:mm:ss" of `now` is the only format understood; any other gives "".
QString TimeText(const QString& format, const QTime& now = QTime::currentTime());

// Trims blanks; when something is left, removes every TAB, LF, CR, double
// and single quote.
QString CleanText(const QString& text);
// Whether CleanText of the text is empty, found without building it.
bool CleansToEmpty(const QString& text);

// The item id of an address holding "http://" or "https://": the value of its query
// parameter named exactly "id" (after "?" or "&", up to the next "&" or "#")
// when it has one, else the text after the first "id=" up to the first "&"
// after it; nothing is trimmed. No value (the "number 0") when the text
// lacks both schemes or "id=".
std::optional<QString> ItemIdFromUrl(const QString& text);

// "http://" + host + "/item.htm?id=" + id; a host given with its scheme
// ("https://host:port") keeps it.
QString ItemPageAddress(const QString& id, const QString& itemHost);

// The numeric test the controls and readers use: a decimal number as the C
// locale reads it (sign, digits, one point, exponent), blanks around allowed.
bool IsNumber(const QString& text);
// The value of a text that passes IsNumber; 0 otherwise.
double NumberValue(const QString& text);
// Rounds to a whole number, halves to the even neighbour.
long long RoundHalfEven(double value);
// True when a text that passes IsNumber rounds (halves to the even
// neighbour) into [low, high]. Rounding stays in floating point, so a huge
// number cannot overflow a whole-number type on its way.
bool RoundsIntoRange(const QString& text, double low, double high);
// The percentages the price adjustment ("价格调整") takes.
constexpr double kLowestPricePercent = 1;
constexpr double kHighestPricePercent = 1000000;
// `value` written with `decimals` places ("0" or "0.00…" number format),
// halves rounded away from zero.
QString FormatFixed(double value, int decimals);
// A number as the program writes one in decimal: whole numbers without a
// point, others with the shortest form that reads back the same.
QString NumberText(double value);

// Replaces every occurrence, scanning left to right without overlap, in one
// pass over the text however many occurrences it holds.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);

// Finds one marker in one text again and again, from positions that mostly
// grow, as the marker loops of the page and description readers do. The
// last answer is kept: asked again from a position at or before it, the
// finder answers without searching, and a marker found missing from some
// position on is never searched for again past it. A loop over the whole
// text thus reads the text once per marker, however many times it asks and
// whether or not the marker is there, instead of once per question.
// Answers are those of QString::indexOf (an empty marker is found at once).
// The text is held by reference and must not change while the finder is used.
class MarkerFinder {
 public:
  MarkerFinder(const QString& text, const QString& marker,
               Qt::CaseSensitivity cs = Qt::CaseSensitive)
      : text_(text), marker_(marker), cs_(cs) {}
  // The first occurrence at or after `from`, or -1.
  qsizetype Find(qsizetype from);
  // The position just past that occurrence, or -1.
  qsizetype Past(qsizetype from) {
    const qsizetype at = Find(from);
    return at < 0 ? -1 : at + marker_.size();
  }
  const QString& Marker() const { return marker_; }

 private:
  const QString& text_;
  QString marker_;
  Qt::CaseSensitivity cs_;
  qsizetype askedFrom_ = -1;  // the position of the last search
  qsizetype found_ = -1;      // its answer
};

}  // namespace rivulo
