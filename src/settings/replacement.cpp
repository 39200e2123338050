/*
 * Reads, writes and applies the five find-and-replace pairs; a line written by Line reads back as
 * the same pairs through FromLine because Line strips the separator from every value.
 */
#include "settings/replacement.h"

#include <QStringList>

#include "files/files.h"
#include "text/text.h"

namespace rivulo {

namespace {
const QChar kSeparator(u'^');
constexpr int kValueCount = 2 * kReplacementPairCount;
}  // namespace

bool ReplacementPair::Active() const { return !TrimBlanks(find).isEmpty(); }

ReplacementPairs ReplacementPairs::Load(const QString& folder) {
  const QString path = JoinPath(folder, kReplacementFile);
  if (!FileExists(path)) return ReplacementPairs();
  return FromLine(FirstGbkLine(path));
}

ReplacementPairs ReplacementPairs::FromLine(const QString& line) {
  ReplacementPairs pairs;
  const QStringList pieces = line.split(kSeparator);
  // The piece after the final "^" is no value, hence size − 1: "a^b^" splits into "a", "b", "" and
  // gives pair 1 find "a" and replacement "b". A line without "^" gives 0 values and leaves all
  // pairs empty.
  const int values = qMin<int>(pieces.size() - 1, kValueCount);
  for (int k = 0; k < values; ++k) {
    // Values k = 2n and 2n + 1 fill pair n (from 0), find text first.
    ReplacementPair& pair = pairs.pairs_.at(k / 2);
    (k % 2 == 0 ? pair.find : pair.replacement) = pieces.at(k);
  }
  return pairs;
}

QString ReplacementPairs::Line() const {
  QString line;
  for (const ReplacementPair& pair : pairs_) {
    // The value is a copy, so removing "^" changes only the written line, not the stored pairs.
    for (QString value : {pair.find, pair.replacement}) {
      value.remove(kSeparator);
      line += value + kSeparator;
    }
  }
  return line;
}

bool ReplacementPairs::Save(const QString& folder) const {
  return WriteGbkFile(JoinPath(folder, kReplacementFile), Line() + QStringLiteral("\r\n"));
}

QString ApplyReplacementPairs(const ReplacementPairs& pairs, const QString& text) {
  QString out = text;
  for (int number = 1; number <= kReplacementPairCount; ++number) {
    const ReplacementPair& pair = pairs.Pair(number);
    // Each pair works on the output of the pairs before it, so a later find text can match text an
    // earlier replacement put in.
    if (pair.Active()) out = ReplaceAll(out, pair.find, pair.replacement);
  }
  return out;
}

}  // namespace rivulo
