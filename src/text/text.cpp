#include "text/text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace rivulo {

QString TrimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
  while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

namespace {

// Cuts `text` after the first `marker`; a blank marker leaves the text as it
// is, a marker that is not found empties it.
QString SkipPast(const QString& text, const QString& marker) {
  if (TrimBlanks(marker).isEmpty()) return text;
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return QString();
  return text.mid(at + marker.size());
}

}  // namespace

QString ExtractAfterMarkers(const QString& text, const QString& first, const QString& second,
                            const QString& end) {
  QString rest = SkipPast(text, first);
  rest = SkipPast(rest, second);
  if (TrimBlanks(end).isEmpty()) return QString();
  const qsizetype at = rest.indexOf(end);
  if (at < 0) return QString();
  return rest.left(at);
}

QString TextBetween(const QString& text, const QString& start, const QString& end) {
  const qsizetype s = text.indexOf(start);
  const qsizetype e = text.indexOf(end);
  if (s < 0 || e < 0) return QString();
  const qsizetype from = s + start.size();
  if (e < from + 1) return QString();
  return text.mid(from, e - from);
}

QString DecodeEntities(QString text) {
  // One pass that gives what the eight replacements in their order give:
  // "&quot;" first, then "&amp;", whose "&" may begin one of the six later
  // entities (&amp;lt; ends as "<"), then those six, which can make no
  // entity of their own.
  static const std::pair<QLatin1String, QChar> kLater[] = {
      {QLatin1String("lt;"), QLatin1Char('<')},   {QLatin1String("gt;"), QLatin1Char('>')},
      {QLatin1String("nbsp;"), QLatin1Char(' ')}, {QLatin1String("middot;"), QLatin1Char('.')},
      {QLatin1String("times;"), QChar(0x00D7)},   {QLatin1String("beta;"), QChar(0x03B2)},
  };
  qsizetype amp = text.indexOf(QLatin1Char('&'));
  if (amp < 0) return text;
  const QStringView in(text);
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  while (amp >= 0) {
    out.append(in.mid(from, amp - from));
    const QStringView rest = in.mid(amp + 1);
    qsizetype next = amp + 1;
    QStringView after = rest;
    bool ampersand = true;  // what stands at `amp` so far is "&"
    if (rest.startsWith(QLatin1String("quot;"))) {
      out.append(QLatin1Char('"'));
      ampersand = false;
      next = amp + 6;
    } else if (rest.startsWith(QLatin1String("amp;"))) {
      next = amp + 5;
      after = in.mid(next);
    } else {
      after = rest;
    }
    if (ampersand) {
      bool replaced = false;
      for (const auto& [name, character] : kLater) {
        if (!after.startsWith(name)) continue;
        out.append(character);
        next += name.size();
        replaced = true;
        break;
      }
      if (!replaced) out.append(QLatin1Char('&'));
    }
    from = next;
    amp = text.indexOf(QLatin1Char('&'), from);
  }
  out.append(in.mid(from));
  return out;
}

QByteArray Utf8PerUnit(const QString& text) {
  QByteArray out;
  out.reserve(text.size() * 3);
  for (const QChar ch : text) {
    const unsigned u = ch.unicode();
    if (u < 128) {
      out.append(char(u));
    } else if (u < 2048) {
      out.append(char(192 + u / 64));
      out.append(char(128 + (u & 63)));
    } else {
      out.append(char(224 + u / 4096));
      out.append(char(128 + ((u / 64) & 63)));
      out.append(char(128 + (u & 63)));
    }
  }
  return out;
}

QString PercentEncodeUtf8(const QString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    if (ch.unicode() < 128) {
      out.append(ch);
      continue;
    }
    for (const char byte : Utf8PerUnit(QString(ch))) {
      const auto b = static_cast<unsigned char>(byte);
      out.append(QLatin1Char('%'));
      out.append(QLatin1Char(kHex[b >> 4]));
      out.append(QLatin1Char(kHex[b & 15]));
    }
  }
  return out;
}

QString DateText(const QDate& date, const QString& format) {
  if (format != QLatin1String("yyyy-mm-dd") || !date.isValid()) return QString();
  return QString::asprintf("%d-%02d-%02d", date.year(), date.month(), date.day());
}

QString TimeText(const QString& format, const QTime& now) {
  if (format != QLatin1String("hh:mm:ss") || !now.isValid()) return QString();
  return QString::asprintf("%02d:%02d:%02d", now.hour(), now.minute(), now.second());
}

QString CleanText(const QString& text) {
  const QString trimmed = TrimBlanks(text);
  if (trimmed.isEmpty()) return QString();
  QString out;
  out.reserve(trimmed.size());
  for (const QChar ch : trimmed) {
    const ushort u = ch.unicode();
    if (u == 9 || u == 10 || u == 13 || u == 34 || u == 39) continue;
    out.append(ch);
  }
  return out;
}

bool CleansToEmpty(const QString& text) {
  // Inside the blanks at both ends, nothing but characters CleanText removes
  // (a blank inside stays).
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
  while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
  for (qsizetype i = begin; i < end; ++i) {
    const ushort u = text.at(i).unicode();
    if (u != 9 && u != 10 && u != 13 && u != 34 && u != 39) return false;
  }
  return true;
}

std::optional<QString> ItemIdFromUrl(const QString& text) {
  if (!text.contains(QLatin1String("http://")) && !text.contains(QLatin1String("https://")))
    return std::nullopt;
  // The query parameter named exactly "id", up to the next "&" or the
  // fragment: "ali_trackid=", "pvid=" and "user_id=" only end in "id=".
  const qsizetype query = text.indexOf(QLatin1Char('?'));
  if (query >= 0) {
    const qsizetype fragment = text.indexOf(QLatin1Char('#'), query);
    const qsizetype end = fragment < 0 ? text.size() : fragment;
    for (qsizetype at = query; at >= 0 && at < end;) {
      if (QStringView(text).mid(at + 1).startsWith(QLatin1String("id="))) {
        const qsizetype from = at + 4;
        qsizetype stop = text.indexOf(QLatin1Char('&'), from);
        if (stop < 0 || stop > end) stop = end;
        return text.mid(from, stop - from);
      }
      at = text.indexOf(QLatin1Char('&'), at + 1);
    }
  }
  // No such parameter: the text after the first "id=" up to the next "&".
  const qsizetype at = text.indexOf(QLatin1String("id="));
  if (at < 0) return std::nullopt;
  const qsizetype from = at + 3;
  const qsizetype amp = text.indexOf(QLatin1Char('&'), from);
  return amp < 0 ? text.mid(from) : text.mid(from, amp - from);
}

QString ItemPageAddress(const QString& id, const QString& itemHost) {
  // A host given with its scheme ("https://host") keeps it.
  const bool rooted = itemHost.startsWith(QLatin1String("http://")) ||
                      itemHost.startsWith(QLatin1String("https://"));
  return (rooted ? itemHost : QLatin1String("http://") + itemHost) +
         QLatin1String("/item.htm?id=") + id;
}

bool IsNumber(const QString& text) {
  static const QRegularExpression kNumber(
      QStringLiteral("^ *[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)? *$"));
  return kNumber.match(text).hasMatch();
}

bool RoundsIntoRange(const QString& text, double low, double high) {
  if (!IsNumber(text)) return false;
  const double value = std::nearbyint(NumberValue(text));
  return value >= low && value <= high;
}

double NumberValue(const QString& text) {
  if (!IsNumber(text)) return 0;
  // Not strtod: it reads the process's locale, and a Qt program on Unix takes
  // the user's, where "0.6" may stop at the point. These texts always use one.
  return QLocale::c().toDouble(TrimBlanks(text));
}

long long RoundHalfEven(double value) {
  return static_cast<long long>(std::nearbyint(value));  // default mode: to nearest even
}

QString FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // Half away from zero on the decimal value the user sees: 1.005 with two
  // places gives 1.01 although its binary form lies just below the half.
  const double scale = std::pow(10.0, decimals);
  const double scaled = std::abs(value) * scale;
  const double half = std::floor(scaled) + 0.5;
  // The tolerance never reaches a quarter unit, so that large scaled values
  // (many decimals) are not all taken for halves.
  const double tolerance = std::min(0.25, 1e-9 * std::max(1.0, scaled));
  double rounded =
      std::abs(scaled - half) <= tolerance ? std::floor(scaled) + 1 : std::round(scaled);
  if (value < 0) rounded = -rounded;
  QString out = QString::number(rounded / scale, 'f', decimals);
  if (rounded == 0 && out.startsWith(QLatin1Char('-'))) out.remove(0, 1);
  return out;
}

QString NumberText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
    return QString::number(static_cast<long long>(value));
  return QString::number(value, 'g', 15);
}

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  qsizetype at = text.indexOf(find);
  if (at < 0) return text;
  // Built anew rather than changed in place: QString::replace moves the rest
  // of the text once per thousand occurrences, which a text made of nothing
  // but the marker turns into quadratic time.
  QString out;
  out.reserve(text.size());
  const QStringView whole(text);
  qsizetype from = 0;
  do {
    out.append(whole.mid(from, at - from));
    out.append(replacement);
    from = at + find.size();
  } while ((at = text.indexOf(find, from)) >= 0);
  out.append(whole.mid(from));
  return out;
}

qsizetype MarkerFinder::Find(qsizetype from) {
  if (from < 0) from = 0;
  if (askedFrom_ >= 0 && from >= askedFrom_ && (found_ < 0 || found_ >= from)) return found_;
  askedFrom_ = from;
  found_ = text_.indexOf(marker_, from, cs_);
  return found_;
}

}  // namespace rivulo
