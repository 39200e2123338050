// The companion service's value "#" index "#" pages: any text fills at most
// the table's slots, and the written form reads back to the same slots.
#include "config/slotpairs.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QStringList table(51);
  rivulo::ReadSlotPairs(fuzz::Text(data, size), table);
  fuzz::Check(table.size() == 51, "the table keeps its size");

  // Values without "#" written and read again give the same table.
  QList<std::pair<QString, int>> pairs;
  for (int i = 0; i < table.size(); ++i)
    if (!table.at(i).contains(QLatin1Char('#'))) pairs.append({table.at(i), i});
  QStringList again(51);
  rivulo::ReadSlotPairs(rivulo::SlotPairsText(pairs), again);
  for (const auto& [value, index] : pairs) fuzz::Check(again.at(index) == value, "round trip");
  return 0;
}
