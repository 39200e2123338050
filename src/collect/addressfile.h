// Address files: plain GBK text of item page addresses. The import reads
// any text of comma-separated fields, so lists from other sources work too.
#pragma once

#include <QString>
#include <QStringList>

namespace rivulo {

// The fields of an address file's text: a field ends at a comma or a line
// end (CR LF, CR or LF), leading blanks are skipped, and a field in double
// quotes may hold commas and loses its quotes (what follows the closing
// quote up to the next comma or line end is dropped). A quote that is not
// closed on its line ends its field at the line end, so one stray quote
// costs one field, not the rest of the file.
QStringList AddressFileFields(const QString& text);

// The text of an address file's bytes: a UTF-8 byte-order mark means UTF-8,
// a UTF-16 little- or big-endian one UTF-16 of that order (the mark is not
// part of the text); without a mark the bytes are GBK.
QString DecodeAddressFile(const QByteArray& bytes);

// Whether a field is taken as an item address: "http://" at its start,
// "id=" in it, and more than 20 characters.
bool IsImportableAddress(const QString& field);

}  // namespace rivulo
