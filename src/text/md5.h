#pragma once
#include <QString>

namespace rivulo {
// MD5 (RFC 1321) of the per-unit UTF-8 bytes of `text` (see Utf8PerUnit), as
// 32 upper-case hex digits. Request signatures use it as it is; picture and
// description file names use its lower-case form.
QString Md5Hex(const QString& text);
// The lower-case form used in file names.
QString Md5Lower(const QString& text);
}  // namespace rivulo
