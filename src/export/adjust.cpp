#include "export/adjust.h"

#include <set>

#include "text/text.h"

namespace rivulo {

namespace {
constexpr int kShortTitleLength = 58;
}  // namespace

QString FileSafeName(const QString& text) {
  static const QString kRemoved = QStringLiteral("\\/:|*<>&\"\t\n\r");
  QString out;
  out.reserve(text.size());
  for (const QChar c : text)
    if (!kRemoved.contains(c)) out += c;
  return out;
}

CleanedTitle TitleCleanUp(const QString& title) {
  CleanedTitle out;
  out.title = title;
  out.title.replace(QLatin1Char(','), QLatin1Char(' '));
  out.title.remove(QChar(0x00B7));
  int length = kShortTitleLength;
  // Never split a character outside the basic plane: half of it would make
  // a folder name the file system cannot store.
  if (out.title.size() > length && out.title.at(length - 1).isHighSurrogate()) --length;
  out.shortTitle = FileSafeName(out.title.left(length));
  out.shortTitle.remove(QLatin1Char(' '));
  return out;
}

QString DescriptionCleanUp(QString description) {
  // One pass per step (ReplaceAll), whatever the number of occurrences.
  description.replace(QLatin1Char(','), QStringLiteral("，"));
  description.remove(QLatin1Char('\r'));
  description.remove(QLatin1Char('\n'));
  description.remove(QLatin1Char('\t'));
  description = ReplaceAll(description, QStringLiteral("  "), QString());
  description = ReplaceAll(description, QStringLiteral("%21"), QStringLiteral("!"));
  description = ReplaceAll(description, QStringLiteral("alt=\"\""), QString());
  description = ReplaceAll(description, QStringLiteral("title=\"\""), QString());
  return description;
}

namespace {

// The html with some link closings ("</a>", "</A>", four characters each)
// taken out ahead of the reader, read by positions into the unchanged html:
// no copy of the rest is ever made. A marker is never found overlapping a
// closing taken out.
class TextWithCuts {
 public:
  explicit TextWithCuts(const QString& html) : html_(html) {}

  // The first occurrence of `finder`'s marker at or after `from`.
  qsizetype Find(MarkerFinder& finder, qsizetype from) const {
    for (;;) {
      const qsizetype at = finder.Find(from);
      if (at < 0 || !Overlaps(at, at + std::max<qsizetype>(1, finder.Marker().size())))
        return at;
      from = at + 1;
    }
  }

  void Cut(qsizetype at) { cuts_.insert(at); }

  // The last "<" in [from, to) that is no part of a cut, or -1.
  qsizetype LastOpen(qsizetype from, qsizetype to) const {
    for (qsizetype i = to - 1; i >= from; --i)
      if (html_.at(i) == QLatin1Char('<') && !Overlaps(i, i + 1)) return i;
    return -1;
  }

  // Appends [from, to) without the cuts inside it.
  void AppendTo(QString& out, qsizetype from, qsizetype to) const {
    const QStringView whole(html_);
    for (auto it = cuts_.lower_bound(from - kCut + 1); it != cuts_.end() && *it < to; ++it) {
      if (*it > from) out.append(whole.mid(from, *it - from));
      from = std::max(from, *it + kCut);
    }
    if (to > from) out.append(whole.mid(from, to - from));
  }

 private:
  static constexpr qsizetype kCut = 4;

  bool Overlaps(qsizetype from, qsizetype to) const {
    auto it = cuts_.lower_bound(to);
    if (it == cuts_.begin()) return false;
    return *std::prev(it) + kCut > from;
  }

  const QString& html_;
  std::set<qsizetype> cuts_;
};

}  // namespace

QString RemoveTagsContaining(const QString& html, const QString& key) {
  if (TrimBlanks(html).isEmpty()) return QString();
  if (key.isEmpty()) return html;
  const bool itemLink = key.contains(QLatin1String("item.htm"));
  TextWithCuts text(html);
  MarkerFinder keys(html, key);
  MarkerFinder lowerClose(html, QStringLiteral("</a>"));
  MarkerFinder upperClose(html, QStringLiteral("</A>"));
  MarkerFinder tagEnd(html, QStringLiteral(">"));
  QString result;
  result.reserve(html.size());
  qsizetype rest = 0;  // the rest of the html begins here
  qsizetype at;
  while ((at = text.Find(keys, rest)) >= 0) {
    // After: from the key's second character on.
    const qsizetype after = at + 1;
    if (itemLink) {
      // The link's closing tag goes; the link text stays.
      qsizetype close = text.Find(lowerClose, after);
      if (close < 0) close = text.Find(upperClose, after);
      if (close >= 0) text.Cut(close);
    }
    // The opening of the tag that holds the key is dropped.
    const qsizetype open = text.LastOpen(rest, at);
    text.AppendTo(result, rest, open >= 0 ? open : at);
    const qsizetype end = text.Find(tagEnd, after);
    if (end < 0) return result;  // the tag runs to the end of the text
    rest = end + 1;
  }
  text.AppendTo(result, rest, html.size());
  return result;
}

}  // namespace rivulo
