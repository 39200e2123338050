#include "export/pictures.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <vector>

#include "text/md5.h"
#include "text/text.h"

namespace rivulo {

bool IsPictureAddress(QStringView address) {
  qsizetype blanks = 0;
  while (blanks < address.size() && address.at(blanks) == QLatin1Char(' ')) ++blanks;
  const QStringView rest = address.mid(blanks);
  return rest.startsWith(QLatin1String("http://")) || rest.startsWith(QLatin1String("https://")) ||
         (rest.startsWith(QLatin1String("//")) && rest.size() > 2 &&
          rest.at(2) != QLatin1Char('/'));
}

QString PictureFetchAddress(const QString& address) {
  if (!IsPictureAddress(address)) return address;
  const QString trimmed = TrimBlanks(address);
  return trimmed.startsWith(QLatin1String("//")) ? QLatin1String("https:") + trimmed : trimmed;
}

QString OriginalPictureAddress(const QString& address) {
  if (!address.startsWith(QLatin1String("https://"))) return address;
  // The suffix after a picture's own name: "_", an optional size, an
  // optional quality, and a picture extension ("_430x430q90.jpg",
  // "_q90.jpg", "_.webp"). The path ends where a query or fragment begins.
  static const QRegularExpression kSuffix(
      QStringLiteral(
          "\\.(?:jpe?g|png|gif|webp)(_(?:\\d{1,5}x\\d{1,5})?(?:q\\d{1,3})?\\.(?:jpe?g|png|gif|"
          "webp))$"),
      QRegularExpression::CaseInsensitiveOption);
  qsizetype pathEnd = address.size();
  for (const QChar c : {QLatin1Char('?'), QLatin1Char('#')}) {
    const qsizetype at = address.indexOf(c);
    if (at >= 0) pathEnd = qMin(pathEnd, at);
  }
  QString path = address.left(pathEnd);
  // Each round takes one suffix off the end; chains come off one by one.
  for (;;) {
    const QRegularExpressionMatch m = kSuffix.match(path);
    if (!m.hasMatch()) break;
    path.truncate(m.capturedStart(1));
  }
  return path + address.mid(pathEnd);
}

QString PictureDownloadAddress(const QString& address, bool original) {
  const QString fetch = PictureFetchAddress(address);
  return original ? OriginalPictureAddress(fetch) : fetch;
}

QStringList PictureSpaceMarkers(const QString& markerText) {
  const QStringList markers = markerText.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  // A text without any marker stays one marker, as it always counted.
  return markers.isEmpty() ? QStringList{markerText} : markers;
}

bool HoldsAnyMarker(const QString& text, const QStringList& markers) {
  return std::any_of(markers.cbegin(), markers.cend(),
                     [&](const QString& marker) { return text.contains(marker); });
}

namespace {

bool IsTagBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
         c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// One attribute of a tag: where its name and its value (without quotes)
// lie, and where the whole attribute ends.
struct TagAttribute {
  qsizetype nameStart = 0;
  qsizetype nameEnd = 0;
  qsizetype valueStart = -1;  // -1: no value
  qsizetype valueEnd = -1;
  qsizetype end = 0;
};

// Reads the attributes of the tag whose name ends at `from`, up to its ">"
// outside quotes. False when the tag never ends (a quote left open runs to
// the end of the text, as it does for a browser): nothing later is a tag.
bool ReadTag(const QString& text, qsizetype from, QList<TagAttribute>* attributes,
             qsizetype* tagEnd) {
  const qsizetype size = text.size();
  qsizetype i = from;
  for (;;) {
    while (i < size && (IsTagBlank(text.at(i)) || text.at(i) == QLatin1Char('/'))) ++i;
    if (i >= size) return false;
    if (text.at(i) == QLatin1Char('>')) {
      *tagEnd = i;
      return true;
    }
    TagAttribute a;
    a.nameStart = i;
    while (i < size && !IsTagBlank(text.at(i)) && text.at(i) != QLatin1Char('=') &&
           text.at(i) != QLatin1Char('>') && text.at(i) != QLatin1Char('/'))
      ++i;
    a.nameEnd = i;
    qsizetype j = i;
    while (j < size && IsTagBlank(text.at(j))) ++j;
    if (j < size && text.at(j) == QLatin1Char('=')) {
      ++j;
      while (j < size && IsTagBlank(text.at(j))) ++j;
      if (j >= size) return false;
      const QChar quote = text.at(j);
      if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
        const qsizetype close = text.indexOf(quote, j + 1);
        if (close < 0) return false;
        a.valueStart = j + 1;
        a.valueEnd = close;
        i = close + 1;
      } else {
        a.valueStart = j;
        while (j < size && !IsTagBlank(text.at(j)) && text.at(j) != QLatin1Char('>')) ++j;
        a.valueEnd = j;
        i = j;
      }
    }
    a.end = i;
    attributes->append(a);
  }
}

const QLatin1String kLazyAttributes[] = {QLatin1String("data-ks-lazyload"),
                                         QLatin1String("data-lazyload"), QLatin1String("data-src"),
                                         QLatin1String("data-original")};

}  // namespace

QString ResolveLazyPictures(const QString& description) {
  QString out;
  qsizetype copied = 0;  // description up to here is in `out` (once anything changed)
  bool changed = false;
  MarkerFinder tag(description, QStringLiteral("<img"), Qt::CaseInsensitive);
  qsizetype from = 0;
  qsizetype at;
  while ((at = tag.Find(from)) >= 0) {
    const qsizetype nameEnd = at + 4;
    from = nameEnd;
    if (nameEnd < description.size() && !IsTagBlank(description.at(nameEnd)) &&
        description.at(nameEnd) != QLatin1Char('/') && description.at(nameEnd) != QLatin1Char('>'))
      continue;  // "<imgx" is another tag
    QList<TagAttribute> attributes;
    qsizetype tagEnd = 0;
    if (!ReadTag(description, nameEnd, &attributes, &tagEnd)) break;
    from = tagEnd + 1;
    const auto name = [&](const TagAttribute& a) {
      return QStringView(description).mid(a.nameStart, a.nameEnd - a.nameStart);
    };
    const auto value = [&](const TagAttribute& a) {
      return a.valueStart < 0
                 ? QStringView()
                 : QStringView(description).mid(a.valueStart, a.valueEnd - a.valueStart);
    };
    const TagAttribute* lazy = nullptr;
    for (const QLatin1String lazyName : kLazyAttributes) {
      for (const TagAttribute& a : attributes)
        if (name(a).compare(lazyName, Qt::CaseInsensitive) == 0 && IsPictureAddress(value(a))) {
          lazy = &a;
          break;
        }
      if (lazy) break;
    }
    if (!lazy) continue;
    const TagAttribute* src = nullptr;
    for (const TagAttribute& a : attributes)
      if (name(a).compare(QLatin1String("src"), Qt::CaseInsensitive) == 0) src = &a;
    const QString address = value(*lazy).trimmed().toString();
    // The tag rebuilt: "src" holds the address, the lazy attribute is gone,
    // every other attribute stays as written.
    QString rebuilt = description.mid(at, nameEnd - at);
    if (!src) rebuilt += QLatin1String(" src=\"") + address + QLatin1Char('"');
    qsizetype kept = nameEnd;
    const auto isLazy = [&](const TagAttribute& a) {
      if (!IsPictureAddress(value(a))) return false;
      for (const QLatin1String lazyName : kLazyAttributes)
        if (name(a).compare(lazyName, Qt::CaseInsensitive) == 0) return true;
      return false;
    };
    for (const TagAttribute& a : attributes) {
      if (isLazy(a)) {
        // The attribute and the blanks before it.
        qsizetype start = a.nameStart;
        while (start > kept && IsTagBlank(description.at(start - 1))) --start;
        rebuilt += QStringView(description).mid(kept, start - kept);
        kept = a.end;
      } else if (&a == src) {
        rebuilt += QStringView(description).mid(kept, a.nameStart - kept);
        rebuilt += QLatin1String("src=\"") + address + QLatin1Char('"');
        kept = a.end;
      }
    }
    rebuilt += QStringView(description).mid(kept, tagEnd + 1 - kept);
    out += QStringView(description).mid(copied, at - copied);
    out += rebuilt;
    copied = tagEnd + 1;
    changed = true;
  }
  if (!changed) return description;
  out += QStringView(description).mid(copied);
  return out;
}

QString PictureEntries(const QString& pictureText, const QString& closingTag, Layout layout,
                       bool originalPictures) {
  if (closingTag.isEmpty()) return QString();
  const bool itemPictures = closingTag.contains(QLatin1String("item_img"));
  const QString detailTag = itemPictures ? QStringLiteral("position") : QStringLiteral("properties");
  const QString detailOpen = QLatin1Char('<') + detailTag + QLatin1Char('>');
  const QString detailClose = QLatin1String("</") + detailTag + QLatin1Char('>');

  QString result;
  qsizetype from = 0;
  qsizetype at;
  while ((at = pictureText.indexOf(closingTag, from)) >= 0) {
    const QString piece = pictureText.mid(from, at - from);
    from = at + closingTag.size();
    const QString detail = TextBetween(piece, detailOpen, detailClose);
    const QString found = TextBetween(piece, QStringLiteral("<url>"), QStringLiteral("</url>"));
    // An http address stays byte for byte what it was.
    const QString trimmed = TrimBlanks(found);
    const bool today =
        trimmed.startsWith(QLatin1String("https://")) || trimmed.startsWith(QLatin1String("//"));
    const QString address = today ? PictureDownloadAddress(found, originalPictures) : found;
    const QString md5 = Md5Lower(address);
    switch (layout) {
      case Layout::Assistant4:
        result += itemPictures ? md5 + QLatin1String(":0:") + detail + QLatin1String(":|")
                               : md5 + QLatin1String(":1:0:") + detail + QLatin1Char('|');
        break;
      case Layout::Assistant5:
        result += itemPictures ? md5 + QLatin1String(":1:") + detail + QLatin1String(":|")
                               : md5 + QLatin1String(":2:0:") + detail + QLatin1Char('|');
        break;
      case Layout::Paipai:
        break;
    }
    result += address + QLatin1Char(';');
  }
  return result;
}

MainPictures MainPicturesOf(const QString& itemEntries, const QString& propertyEntries,
                            Layout layout) {
  MainPictures out;
  if (layout == Layout::Paipai) {
    out.addresses = itemEntries.split(QLatin1Char(';'));
    return out;
  }
  const QString entries = itemEntries + propertyEntries;
  if (entries.isEmpty()) return out;
  for (QString piece : entries.split(QLatin1Char(';'))) {
    const qsizetype bar = piece.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
      out.pictureField += piece.left(bar + 1) + QLatin1Char(';');
      piece = piece.mid(bar + 1);
    }
    out.addresses.append(piece);
  }
  return out;
}

namespace {

// The picture list being built: each address once, in the order found.
class PictureListBuilder {
 public:
  PictureListBuilder(const QStringList& spaceMarkers, bool onlyPictureSpace, int limit)
      : spaceMarkers_(spaceMarkers), onlyPictureSpace_(onlyPictureSpace), limit_(limit) {}

  void Offer(const QString& address) {
    // Only an address that can be downloaded takes a place in the list:
    // markup that merely looks like a picture tag never crowds out the real
    // pictures.
    if (!IsPictureAddress(address)) return;
    // The list is joined with TAB: an address holding one would fall apart.
    if (address.size() > kLongestPictureAddress || address.contains(QLatin1Char('\t'))) return;
    if (onlyPictureSpace_ && !HoldsAnyMarker(address, spaceMarkers_)) return;
    // The same address again costs nothing; a new one is looked for in the
    // list text, where it may stand as part of a longer address. Those
    // looks are bounded, so that a description of countless addresses that
    // are all parts of listed ones stays cheap.
    if (seen_.contains(address)) return;
    seen_.insert(address);
    if (listed_ >= limit_ || looks_ >= 2 * limit_) {
      ++left_;
      return;
    }
    ++looks_;
    if (list_.contains(address)) return;
    if (!list_.isEmpty()) list_ += QLatin1Char('\t');
    list_ += address;
    ++listed_;
  }

  const QString& List() const { return list_; }
  int Left() const { return left_; }

 private:
  const QStringList& spaceMarkers_;
  const bool onlyPictureSpace_;
  const int limit_;
  QString list_;
  QSet<QString> seen_;
  int listed_ = 0;
  int looks_ = 0;
  int left_ = 0;
};

bool IsQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Finds the addresses after one "before" marker, in a description searched
// without regard to letter case. When the markers put the address in quotes
// (before ends in a quote, after is that quote), the address may stand in
// double quotes, single quotes or none: then it runs to a blank or ">".
// Otherwise it runs to the "after" marker. Every search keeps its last
// answer (MarkerFinder), so that many "before" markers sharing one far end
// cost one pass.
class AddressReader {
 public:
  AddressReader(const QString& text, const QString& before, const QString& after)
      : text_(text),
        quoted_(after.size() == 1 && IsQuote(after.at(0)) && before.size() > 1 &&
                before.endsWith(after.at(0))),
        before_(text, quoted_ ? before.chopped(1) : before, Qt::CaseInsensitive),
        after_(text, after, Qt::CaseInsensitive),
        doubleQuote_(text, QStringLiteral("\"")),
        singleQuote_(text, QStringLiteral("'")) {}

  // The next "before" marker at or after `from`, or -1, and its length.
  qsizetype NextBefore(qsizetype from) { return before_.Find(from); }
  qsizetype BeforeSize() const { return before_.Marker().size(); }

  // The address after the first "before" marker at or after `from` that
  // ends by `limit`; false when there is none.
  bool Read(qsizetype from, qsizetype limit, QString* address) {
    const qsizetype start = before_.Past(from);
    if (start < 0 || start > limit) return false;
    // Many tag markers before one address all find that address: it was
    // read and offered already.
    if (start == lastStart_ && limit == lastLimit_) return false;
    lastStart_ = start;
    lastLimit_ = limit;
    qsizetype begin = start;
    qsizetype end = -1;
    if (!quoted_) {
      end = after_.Find(begin);
      if (end < 0 || end + after_.Marker().size() > limit) return false;
    } else if (begin < limit && IsQuote(text_.at(begin))) {
      MarkerFinder& quote = text_.at(begin) == QLatin1Char('"') ? doubleQuote_ : singleQuote_;
      ++begin;
      end = quote.Find(begin);
      if (end < 0 || end >= limit) return false;
    } else {
      end = BareEnd(begin, limit);
    }
    *address = text_.mid(begin, end - begin);
    return true;
  }

 private:
  // The first blank or ">" at or after `from`, or `limit`. The last scan is
  // kept: a later start inside its stretch ends where it ended.
  qsizetype BareEnd(qsizetype from, qsizetype limit) {
    if (from >= bareFrom_ && from <= bareEnd_ && bareEnd_ <= limit) return bareEnd_;
    qsizetype end = from;
    while (end < limit && !text_.at(end).isSpace() && text_.at(end) != QLatin1Char('>')) ++end;
    bareFrom_ = from;
    bareEnd_ = end;
    return end;
  }

  const QString& text_;
  const bool quoted_;
  MarkerFinder before_, after_, doubleQuote_, singleQuote_;
  qsizetype bareFrom_ = -1;
  qsizetype bareEnd_ = -1;
  qsizetype lastStart_ = -1;
  qsizetype lastLimit_ = -1;
};

}  // namespace

QString DescriptionPictureList(const QString& description, const DescriptionMarkers& m,
                               bool onlyPictureSpace, int limit, int* left) {
  const QStringList spaceMarkers = PictureSpaceMarkers(m.spaceMarker);
  PictureListBuilder list(spaceMarkers, onlyPictureSpace, limit);
  if (left) *left = 0;
  if (TrimBlanks(description).isEmpty()) return QString();
  const qsizetype size = description.size();

  // Tag pass: the tag runs from its marker to the first end marker after
  // it; the address lies inside.
  if (!m.tagMarker.isEmpty()) {
    MarkerFinder tag(description, m.tagMarker, Qt::CaseInsensitive);
    MarkerFinder tagEnd(description, m.tagEnd, Qt::CaseInsensitive);
    AddressReader reader(description, m.addressBefore, m.addressAfter);
    qsizetype from = 0;
    qsizetype at;
    while ((at = tag.Find(from)) >= 0) {
      from = at + m.tagMarker.size();
      const qsizetype end = tagEnd.Find(from);
      if (end < 0) break;  // no later tag has an end either
      QString address;
      if (reader.Read(from, end, &address)) list.Offer(address);
    }
  }

  // Reference pass: the address after its marker, cut before a "?".
  if (!m.referenceBefore.isEmpty()) {
    AddressReader reader(description, m.referenceBefore, m.referenceAfter);
    qsizetype from = 0;
    qsizetype at;
    while ((at = reader.NextBefore(from)) >= 0) {
      QString address;
      if (reader.Read(at, size, &address)) {
        const qsizetype query = address.indexOf(QLatin1Char('?'));
        if (query >= 0) address.truncate(query);
        list.Offer(address);
      }
      from = at + std::max<qsizetype>(1, reader.BeforeSize());
    }
  }
  if (left) *left = list.Left();
  return list.List();
}

QStringList DescriptionPictureAddresses(const QString& list, const QList<HostRewrite>& rewrites) {
  if (list.isEmpty()) return {};
  QString rewritten = list;
  for (const HostRewrite& r : rewrites)
    if (!r.from.isEmpty())
      rewritten.replace(r.from + QLatin1Char('.'), r.to + QLatin1Char('.'));
  return rewritten.split(QLatin1Char('\t'));
}

namespace {

// Characters that carry a file name or path on: an address followed by one of
// them is only the beginning of a longer address.
bool ContinuesAddress(QChar c) {
  return c.isLetterOrNumber() || QStringLiteral("_-.~%+=!/\\").contains(c);
}

// Characters that end a query or fragment inside HTML.
bool EndsQuery(QChar c) { return c.isSpace() || QStringLiteral("\"'<>()").contains(c); }

}  // namespace

void PictureReplacements::Add(const QString& address, const QString& replacement) {
  if (!address.isEmpty()) pairs_.append({address, replacement});
}

namespace {

// Finds every occurrence of a set of texts in one pass over a text
// (Aho-Corasick): the time grows with the text and the occurrences, not
// with the number of texts looked for.
class MultiFinder {
 public:
  explicit MultiFinder(const QList<QString>& texts) {
    nodes_.emplace_back();
    for (int k = 0; k < texts.size(); ++k) {
      int node = 0;
      for (const QChar c : texts.at(k)) {
        const auto it = edges_.constFind(Key(node, c));
        if (it != edges_.constEnd()) {
          node = it.value();
          continue;
        }
        nodes_.emplace_back();
        const int child = int(nodes_.size()) - 1;
        edges_.insert(Key(node, c), child);
        nodes_[node].children.append({c, child});
        node = child;
      }
      if (!texts.at(k).isEmpty()) nodes_[node].ends.append(k);
    }
    // Breadth first: each node's fall-back is the longest proper suffix of
    // its text that is a node, and its output link the nearest fall-back
    // where some text ends.
    QList<int> queue;
    for (const auto& [c, child] : nodes_[0].children) queue.append(child);
    for (qsizetype q = 0; q < queue.size(); ++q) {
      const int node = queue.at(q);
      for (const auto& [c, child] : nodes_[node].children) {
        int fall = nodes_[node].fail;
        int target = 0;
        for (;;) {
          const auto it = edges_.constFind(Key(fall, c));
          if (it != edges_.constEnd() && it.value() != child) {
            target = it.value();
            break;
          }
          if (fall == 0) break;
          fall = nodes_[fall].fail;
        }
        nodes_[child].fail = target;
        nodes_[child].output = nodes_[target].ends.isEmpty() ? nodes_[target].output : target;
        queue.append(child);
      }
    }
  }

  // Calls found(end, k) for every occurrence of text k ending just before
  // `end`, in the order of their ends.
  template <typename Found>
  void Scan(const QString& text, Found found) const {
    // Where every text begins with one character (picture addresses begin
    // with "h"), the stretches between its occurrences are skipped at once.
    const bool oneFirst = nodes_[0].children.size() == 1;
    const QChar first = oneFirst ? nodes_[0].children.first().first : QChar();
    int node = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (node == 0 && oneFirst) {
        i = text.indexOf(first, i);
        if (i < 0) return;
      }
      const QChar c = text.at(i);
      for (;;) {
        const auto it = edges_.constFind(Key(node, c));
        if (it != edges_.constEnd()) {
          node = it.value();
          break;
        }
        if (node == 0) break;
        node = nodes_[node].fail;
      }
      for (int n = nodes_[node].ends.isEmpty() ? nodes_[node].output : node; n > 0;
           n = nodes_[n].output)
        for (const int k : nodes_[n].ends) found(i + 1, k);
    }
  }

 private:
  struct Node {
    QList<std::pair<QChar, int>> children;
    QList<int> ends;  // the texts that end here
    int fail = 0;
    int output = -1;  // the nearest fall-back where a text ends, or -1
  };
  static quint64 Key(int node, QChar c) { return (quint64(node) << 16) | c.unicode(); }

  std::vector<Node> nodes_;
  QHash<quint64, int> edges_;
};

}  // namespace

QString PictureReplacements::Apply(const QString& description) const {
  if (pairs_.isEmpty()) return description;
  // Every occurrence of every address, found in one pass.
  QList<QString> addresses;
  for (const auto& pair : pairs_) addresses.append(pair.first);
  QList<QList<qsizetype>> starts(pairs_.size());
  MultiFinder(addresses).Scan(description, [&](qsizetype end, int k) {
    starts[k].append(end - addresses.at(k).size());
  });

  // Then address by address, as replacing one after the other would: an
  // occurrence counts when it stands whole and does not overlap one taken
  // by an earlier address.
  struct Cut {
    qsizetype end;
    int pair;
  };
  std::map<qsizetype, Cut> cuts;  // by start
  const auto overlaps = [&](qsizetype start, qsizetype end) {
    auto next = cuts.lower_bound(start);
    if (next != cuts.end() && next->first < end) return true;
    if (next == cuts.begin()) return false;
    return std::prev(next)->second.end > start;
  };
  for (int k = 0; k < pairs_.size(); ++k) {
    qsizetype from = 0;
    for (const qsizetype at : starts.at(k)) {
      if (at < from) continue;  // inside the occurrence before
      qsizetype end = at + addresses.at(k).size();
      from = end;
      if (at > 0 && description.at(at - 1) == QLatin1Char(':') &&
          addresses.at(k).startsWith(QLatin1String("//")))
        continue;  // the end of "https://...", listed on its own
      if (end < description.size() && ContinuesAddress(description.at(end))) continue;
      if (end < description.size() &&
          (description.at(end) == QLatin1Char('?') || description.at(end) == QLatin1Char('#')))
        while (end < description.size() && !EndsQuery(description.at(end))) ++end;
      if (!overlaps(at, end)) cuts.emplace(at, Cut{end, k});
      from = end;
    }
  }
  if (cuts.empty()) return description;
  QString out;
  out.reserve(description.size());
  const QStringView whole(description);
  qsizetype from = 0;
  for (const auto& [start, cut] : cuts) {
    out.append(whole.mid(from, start - from));
    out.append(pairs_.at(cut.pair).second);
    from = cut.end;
  }
  out.append(whole.mid(from));
  return out;
}

QString ReplacePictureAddress(const QString& description, const QString& address,
                              const QString& replacement) {
  PictureReplacements replacements;
  replacements.Add(address, replacement);
  return replacements.Apply(description);
}

QString PlaceholderPictureAddress(const QString& host) {
  return QLatin1String("http://") + host + QLatin1String("/tps/i3/T1FHuIXcNkXXXXXXXX-16-16.png");
}

QString MainPictureFileName(const QString& address) {
  return Md5Lower(address) + QLatin1String(".tbi");
}

QString PaipaiPictureName(const QString& address) {
  return QLatin1Char('{') + Md5Lower(address) + QLatin1String("}.");
}

}  // namespace rivulo
