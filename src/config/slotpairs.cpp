#include "config/slotpairs.h"

#include "text/text.h"

namespace rivulo {

void ReadSlotPairs(const QString& text, QStringList& table) {
  // Positions into the text, never a copy of the rest: a page of a million
  // pairs is read in one pass.
  const QLatin1Char hash('#');
  qsizetype from = 0;
  for (;;) {
    const qsizetype v = text.indexOf(hash, from);
    if (v < 0) break;
    const qsizetype i = text.indexOf(hash, v + 1);
    if (i < 0) break;  // a value without its index
    const QString value = text.mid(from, v - from);
    const QString indexText = TrimBlanks(text.mid(v + 1, i - v - 1));
    from = i + 1;
    bool ok = false;
    const int index = indexText.toInt(&ok);
    bool digits = !indexText.isEmpty();
    for (const QChar c : indexText) digits = digits && c.isDigit() && c.unicode() < 128;
    if (ok && digits && index >= 0 && index < table.size()) table[index] = value;
  }
}

QString SlotPairsText(const QList<std::pair<QString, int>>& pairs) {
  QString out;
  for (const auto& [value, index] : pairs)
    out += value + QLatin1Char('#') + QString::number(index) + QLatin1Char('#');
  return out;
}

}  // namespace rivulo
