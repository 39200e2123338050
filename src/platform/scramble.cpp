// The scrambling shared with the companion web service. The service stores
// its folder name and the credential values scrambled; the client undoes it.
// Nothing here is secret-keeping: it only keeps the values from reading as
// what they are in the service's pages.
#include <QString>
#include <utility>

#include "platform/credentials.h"

namespace rivulo {

namespace {

// Folder: two pairs of positions exchanged when the name is long enough.
constexpr qsizetype kFolderMinLength = 6;
constexpr std::pair<qsizetype, qsizetype> kFolderSwaps[] = {{1, 4}, {2, 5}};

// App Key (shorter than 24 characters): two positions exchanged, and each of
// the two characters, when a digit, replaced through a digit substitution.
constexpr qsizetype kSecretMinLength = 24;
constexpr qsizetype kKeyFirst = 2;
constexpr qsizetype kKeySecond = 6;
// Unscrambling replaces digit d by kUnscrambleDigit[d].
constexpr char kUnscrambleDigit[] = "3817092564";

// App Secret: two pairs of positions exchanged.
constexpr std::pair<qsizetype, qsizetype> kSecretSwaps[] = {{3, 17}, {8, 21}};

template <size_t N>
QString SwapPairs(QString text, const std::pair<qsizetype, qsizetype> (&swaps)[N]) {
  for (const auto& [a, b] : swaps) {
    if (a >= text.size() || b >= text.size()) continue;
    const QChar c = text.at(a);
    text[a] = text.at(b);
    text[b] = c;
  }
  return text;
}

QChar SubstituteDigit(QChar c, bool unscramble) {
  const char16_t u = c.unicode();
  if (u < u'0' || u > u'9') return c;
  const int d = u - u'0';
  if (unscramble) return QLatin1Char(kUnscrambleDigit[d]);
  for (int i = 0; i < 10; ++i)
    if (kUnscrambleDigit[i] - '0' == d) return QLatin1Char(static_cast<char>('0' + i));
  return c;
}

QString KeyTransform(QString text, bool unscramble) {
  if (kKeySecond >= text.size()) return text;
  // Substitution and exchange touch the same two positions, so their order
  // does not matter and scrambling is the exact inverse.
  const QChar first = SubstituteDigit(text.at(kKeyFirst), unscramble);
  const QChar second = SubstituteDigit(text.at(kKeySecond), unscramble);
  text[kKeyFirst] = second;
  text[kKeySecond] = first;
  return text;
}

bool IsEndMarker(const QString& value) { return value.trimmed() == QLatin1String("app"); }

}  // namespace

QString UnscrambleCredential(const QString& value) {
  if (IsEndMarker(value)) return QStringLiteral("app");
  if (value.size() < kSecretMinLength) return KeyTransform(value, true);
  return SwapPairs(value, kSecretSwaps);
}

QString ScrambleCredential(const QString& value) {
  if (IsEndMarker(value)) return value;
  if (value.size() < kSecretMinLength) return KeyTransform(value, false);
  return SwapPairs(value, kSecretSwaps);
}

QString UnscrambleFolder(const QString& scrambled) {
  if (scrambled.size() < kFolderMinLength) return scrambled;
  return SwapPairs(scrambled, kFolderSwaps);
}

QString ScrambleFolder(const QString& folder) { return UnscrambleFolder(folder); }

}  // namespace rivulo
