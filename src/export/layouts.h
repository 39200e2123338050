// The three CSV layouts: header, row and how records follow each other.
// The file is UTF-16 little-endian after its byte-order mark; columns are
// separated by TAB; a value holding "," is enclosed in double quotes.
#pragma once

#include <QString>
#include <QStringList>

#include "export/options.h"

namespace rivulo {

// Written once, right after the byte-order mark, before the first row.
QString HeaderText(Layout layout);

// A value as a column: TAB, CR and LF (which would split the column or the
// record) removed, then enclosed in double quotes when it holds ",". A
// value that its own rule has already put in quotes (the description, the
// stock-keeping units: `quoted`) is never enclosed a second time.
QString CsvValue(const QString& value, bool quoted = false);

// 4.x: every MainValues position in order (further positions included), each
// followed by TAB; the title with one leading blank.
QString Assistant4Row(const QStringList& mainValues);

// The item values of the 5.x row that are not MainValues positions.
struct Assistant5Extras {
  QString sellerNick;  // the own-shop nick field, as the user typed it
  QString foodSafety;
  QString subStock;    // "0" when empty
  QString size;
  QString weight;
};
// 5.x: the 49 columns joined by TAB.
QString Assistant5Row(const QStringList& mainValues, const Assistant5Extras& extras);
// Empty while the nick field still shows its prompt, else its clean text.
QString SellerNickColumn(const QString& nickField);

// Paipai: the 45 columns, each followed by TAB. `pictures` are the names of
// the first five item pictures ("{md5}.JPG"); fewer leave columns empty.
QString PaipaiRow(const QStringList& mainValues, const QStringList& pictures,
                  const QString& descriptionFile);
// The Paipai description file of an item: "{" + md5 + "}.htm", the md5 of
// the item id followed by the short title, so that two items never share a
// file.
QString PaipaiDescriptionFileName(const QString& itemId, const QString& shortTitle);

// A row as it is appended to the file: 4.x and Paipai put CR LF before each
// row (between the header and the first row and between rows); 5.x puts CR
// before and LF after each row.
QString RowRecord(Layout layout, const QString& row);

}  // namespace rivulo
