#include "export/pictures.h"

#include "web/md5.h"
#include "web/text.h"

namespace rivulo {

QString PictureEntries(const QString& pictureText, const QString& closingTag, Layout layout) {
  if (closingTag.isEmpty()) return QString();
  const bool itemPictures = closingTag.contains(QLatin1String("item_img"));
  const QString detailTag = itemPictures ? QStringLiteral("position") : QStringLiteral("properties");
  const QString detailOpen = QLatin1Char('<') + detailTag + QLatin1Char('>');
  const QString detailClose = QLatin1String("</") + detailTag + QLatin1Char('>');

  QString result;
  QString rest = pictureText;
  qsizetype at;
  while ((at = rest.indexOf(closingTag)) >= 0) {
    const QString piece = rest.left(at);
    rest = rest.mid(at + closingTag.size());
    const QString detail = TextBetween(piece, detailOpen, detailClose);
    const QString address = TextBetween(piece, QStringLiteral("<url>"), QStringLiteral("</url>"));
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

void Offer(QString& list, const QString& address, const QString& spaceMarker,
           bool onlyPictureSpace) {
  if (address.isEmpty()) return;
  if (onlyPictureSpace && !address.contains(spaceMarker)) return;
  if (list.contains(address)) return;
  if (!list.isEmpty()) list += QLatin1Char('\t');
  list += address;
}

}  // namespace

QString DescriptionPictureList(const QString& description, const DescriptionMarkers& m,
                               bool onlyPictureSpace) {
  QString list;
  if (TrimBlanks(description).isEmpty()) return list;

  if (!m.tagMarker.isEmpty()) {
    QString rest = description;
    qsizetype at;
    while ((at = rest.indexOf(m.tagMarker)) >= 0) {
      rest = rest.mid(at + m.tagMarker.size());
      const qsizetype end = rest.indexOf(m.tagEnd);
      if (end < 0) continue;
      const QString tag = rest.left(end);
      const qsizetype before = tag.indexOf(m.addressBefore);
      if (before < 0) continue;
      const qsizetype start = before + m.addressBefore.size();
      const qsizetype after = tag.indexOf(m.addressAfter, start);
      if (after < 0) continue;
      Offer(list, tag.mid(start, after - start), m.spaceMarker, onlyPictureSpace);
    }
  }

  if (!m.referenceBefore.isEmpty()) {
    QString rest = description;
    qsizetype at;
    while ((at = rest.indexOf(m.referenceBefore)) >= 0) {
      rest = rest.mid(at + m.referenceBefore.size());
      const qsizetype end = rest.indexOf(m.referenceAfter);
      if (end < 0) continue;
      QString address = rest.left(end);
      const qsizetype query = address.indexOf(QLatin1Char('?'));
      if (query >= 0) address.truncate(query);
      Offer(list, address, m.spaceMarker, onlyPictureSpace);
    }
  }
  return list;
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

QString ReplacePictureAddress(const QString& description, const QString& address,
                              const QString& replacement) {
  if (address.isEmpty()) return description;
  QString out;
  qsizetype from = 0;
  qsizetype at;
  while ((at = description.indexOf(address, from)) >= 0) {
    qsizetype end = at + address.size();
    if (end < description.size() && ContinuesAddress(description.at(end))) {
      out += description.mid(from, end - from);
      from = end;
      continue;
    }
    if (end < description.size() &&
        (description.at(end) == QLatin1Char('?') || description.at(end) == QLatin1Char('#')))
      while (end < description.size() && !EndsQuery(description.at(end))) ++end;
    out += description.mid(from, at - from) + replacement;
    from = end;
  }
  return out + description.mid(from);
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
