/*
 * Reads and writes text of "value#index#" pairs that fill slots of a string table; SlotPairsText
 * writes the form ReadSlotPairs parses.
 */
#include "web/slotpairs.h"

#include "web/text.h"

namespace rivulo {

void ReadSlotPairs(const QString& text, QStringList& table) {
  QString rest = text;
  const QLatin1Char hash('#');
  while (rest.contains(hash)) {
    const qsizetype v = rest.indexOf(hash);
    const QString value = rest.left(v);
    rest = rest.mid(v + 1);
    const qsizetype i = rest.indexOf(hash);
    if (i < 0) break;  // a value without its index
    const QString indexText = TrimBlanks(rest.left(i));
    rest = rest.mid(i + 1);
    bool ok = false;
    const int index = indexText.toInt(&ok);
    bool digits = !indexText.isEmpty();
    for (const QChar c : indexText) digits = digits && c.isDigit() && c.unicode() < 128;
    // Only ASCII digits count, so an index like "+1" is dropped; an index outside the table is
    // skipped: "a#5#" changes nothing in a three-slot table.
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
