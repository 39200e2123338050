// What the harnesses share: the input as text and as parts, and a check
// that stops the run (libFuzzer records the input) when a property fails.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The input as UTF-8 text (invalid bytes become replacement characters).
inline QString Text(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The text cut at every byte 1 into `count` parts (missing parts are empty):
// a text and its markers from one input.
inline QStringList Parts(const uint8_t* data, size_t size, int count) {
  QStringList parts = Text(data, size).split(QChar(1));
  while (parts.size() < count) parts.append(QString());
  return parts;
}

inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
