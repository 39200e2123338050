// The marker helpers on any text and markers: ExtractAfterMarkers and
// TextBetween give parts of the text, ReplaceAll agrees with Qt's own
// replacement, MarkerFinder agrees with indexOf for growing positions,
// CleansToEmpty with CleanText, and ItemIdFromUrl gives a part of the text.
#include "fuzz.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList p = fuzz::Parts(data, size, 4);
  const QString& text = p.at(0);

  const QString extracted = rivulo::ExtractAfterMarkers(text, p.at(1), p.at(2), p.at(3));
  fuzz::Check(text.contains(extracted), "extracted text is part of the text");
  const QString between = rivulo::TextBetween(text, p.at(1), p.at(2));
  fuzz::Check(text.contains(between), "text between is part of the text");

  QString expected = text;
  if (!p.at(1).isEmpty()) expected.replace(p.at(1), p.at(2));
  fuzz::Check(rivulo::ReplaceAll(text, p.at(1), p.at(2)) == expected, "ReplaceAll as QString::replace");

  rivulo::MarkerFinder finder(text, p.at(1), Qt::CaseInsensitive);
  const qsizetype step = p.at(3).size() + 1;
  for (qsizetype from = 0; from <= text.size(); from += step)
    fuzz::Check(finder.Find(from) == text.indexOf(p.at(1), from, Qt::CaseInsensitive),
                "MarkerFinder as indexOf");

  fuzz::Check(rivulo::CleansToEmpty(text) == rivulo::CleanText(text).isEmpty(),
              "CleansToEmpty as CleanText");

  if (const auto id = rivulo::ItemIdFromUrl(text)) fuzz::Check(text.contains(*id), "id is part of the address");
  return 0;
}
