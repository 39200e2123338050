/*
 * Hashes a text's per-unit UTF-8 bytes with MD5, giving upper-case hex, or lower-case through
 * Md5Lower.
 */
#include "text/md5.h"

#include <QCryptographicHash>

#include "text/text.h"

namespace rivulo {

QString Md5Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(Utf8PerUnit(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString Md5Lower(const QString& text) { return Md5Hex(text).toLower(); }

}  // namespace rivulo
