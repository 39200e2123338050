#pragma once
#include <QString>
#include <QStringList>

namespace rivulo {
// Reads a text of value "#" index "#" pairs into `table` (a fixed-size slot
// table): each value goes to the slot of its index. A pair whose index is not
// a whole number naming a slot of the table is skipped; a value without an
// index at the end is ignored. Values cannot hold "#".
void ReadSlotPairs(const QString& text, QStringList& table);

// Writes value/index pairs in the same form, for the service kit and the
// App parameter file.
QString SlotPairsText(const QList<std::pair<QString, int>>& pairs);
}  // namespace rivulo
