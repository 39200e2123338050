// Changes made to an item's content before it becomes a row: title and
// description clean-up, tag removal, prices and stock, and the values of the
// user's own shop in place of the copied shop's.
#pragma once

#include <QString>
#include <QStringList>

#include "export/options.h"

namespace rivulo {

// The text without "\", "/", ":", "|", "*", "<", ">", "&", double quote, TAB,
// LF and CR.
QString FileSafeName(const QString& text);

struct CleanedTitle {
  QString title;       // "," turned into a blank, "·" removed
  QString shortTitle;  // the first 58 characters, file-safe, without blanks
};
// `title` has been through CleanText.
CleanedTitle TitleCleanUp(const QString& title);

// The description after entity decoding, made one line: "," becomes "，",
// CR, LF and TAB go, double blanks go (left to right, no re-scan), "%21"
// becomes "!", and empty alt=""/title="" attributes go. The replacement
// pairs are the caller's next step.
QString DescriptionCleanUp(QString description);

// The html with every tag that holds `key` removed; for an item-link key
// ("item.htm") the link's closing "</a>" goes too, its text stays. A key
// after the last ">" drops everything from the last "<" before it.
QString RemoveTagsContaining(const QString& html, const QString& key);

}  // namespace rivulo
