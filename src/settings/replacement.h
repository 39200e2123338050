// The five find-and-replace pairs applied to copied titles and descriptions
// (QQ numbers, telephone numbers and the like), and their file "re.txt".
//
// The file holds one GBK line closed by CR LF: for pair 1 to 5 the find text
// and then the replacement text, each followed by "^". "^" separates the
// values, so it cannot be part of a text.
#pragma once

#include <QString>
#include <array>

namespace rivulo {

inline const QString kReplacementFile = QStringLiteral("re.txt");
constexpr int kReplacementPairCount = 5;

struct ReplacementPair {
  QString find;
  QString replacement;

  // A find text of blanks only leaves the pair out.
  bool Active() const;
};

class ReplacementPairs {
 public:
  // Pairs are numbered from 1, as the window shows them.
  ReplacementPair& Pair(int number) { return pairs_.at(number - 1); }
  const ReplacementPair& Pair(int number) const { return pairs_.at(number - 1); }

  // Reads "re.txt" of `folder`; all pairs empty when the file is missing.
  static ReplacementPairs Load(const QString& folder);
  // Fills the pairs from one line of the file. Piece k of the line split at
  // "^" is a value of pair k / 2 + 1 (find text when k is even); the piece
  // after the last "^" is no value. A line with a stray "^" typed into a
  // text has more than ten values: the first ten are taken and the rest,
  // which have no pair, are dropped.
  static ReplacementPairs FromLine(const QString& line);

  // The ten values, each closed by "^", without the line end. A "^" inside a
  // value is left out, so that the line always reads back as the same pairs.
  QString Line() const;
  // Writes the line with CR LF as the only line of "re.txt" in `folder`,
  // replacing the file; false when it could not be written.
  bool Save(const QString& folder) const;

 private:
  std::array<ReplacementPair, kReplacementPairCount> pairs_;
};

// Applies the active pairs in order 1 to 5; each replaces every occurrence
// of its find text (as typed, blanks included, letter case exact), scanning
// left to right without overlap, in the output of the pair before it.
QString ApplyReplacementPairs(const ReplacementPairs& pairs, const QString& text);

}  // namespace rivulo
