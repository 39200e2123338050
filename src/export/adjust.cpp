#include "export/adjust.h"

#include "web/text.h"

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
  description.replace(QLatin1Char(','), QStringLiteral("，"));
  description.remove(QLatin1Char('\r'));
  description.remove(QLatin1Char('\n'));
  description.remove(QLatin1Char('\t'));
  description.remove(QStringLiteral("  "));
  description.replace(QStringLiteral("%21"), QStringLiteral("!"));
  description.remove(QStringLiteral("alt=\"\""));
  description.remove(QStringLiteral("title=\"\""));
  return description;
}

QString RemoveTagsContaining(const QString& html, const QString& key) {
  if (TrimBlanks(html).isEmpty()) return QString();
  if (key.isEmpty()) return html;
  const bool itemLink = key.contains(QLatin1String("item.htm"));
  QString result;
  QString rest = html;
  qsizetype at;
  while ((at = rest.indexOf(key)) >= 0) {
    QString before = rest.left(at);
    QString after = rest.mid(at + 1);
    if (itemLink) {
      qsizetype close = after.indexOf(QLatin1String("</a>"));
      if (close < 0) close = after.indexOf(QLatin1String("</A>"));
      if (close >= 0) after.remove(close, 4);
    }
    const qsizetype open = before.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) before.truncate(open);
    result += before;
    const qsizetype end = after.indexOf(QLatin1Char('>'));
    if (end < 0) {
      rest.clear();
      break;
    }
    rest = after.mid(end + 1);
  }
  return result + rest;
}

}  // namespace rivulo
