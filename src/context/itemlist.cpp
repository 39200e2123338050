/*
 * Keeps the copy list as two parallel lists, entries and selection flags, that grow and shrink
 * together, and announces every change through signals so views can follow. Each change to the
 * entries ends with CountChanged. The static helpers build entries and take them apart.
 * DuplicateSet is built from the ids of a list's entries and answers whether an id is already
 * listed.
 */
#include "context/itemlist.h"

#include "text/text.h"

namespace rivulo {

namespace {
const QChar kAsciiColon(u':');
const QChar kWideColon(u'\uFF1A');
}  // namespace

QString ItemList::Entry(const QString& id, const QString& title) {
  return QStringLiteral("网址ID:") + id + kWideColon + title;
}

QString ItemList::EntryId(const QString& entry) {
  const qsizetype colon = entry.indexOf(kAsciiColon);
  const qsizetype wide = entry.indexOf(kWideColon);
  // Example: 网址ID:12：shoe gives 12. If the first wide colon comes before the first ASCII colon,
  // the result is empty.
  if (colon < 0 || wide < 0 || wide <= colon) return QString();
  return entry.mid(colon + 1, wide - colon - 1);
}

QString ItemList::EntryTitle(const QString& entry) {
  const qsizetype wide = entry.indexOf(kWideColon);
  return wide < 0 ? QString() : entry.mid(wide + 1);
}

void ItemList::Append(const QString& entry) {
  entries_.append(entry);
  selected_.append(false);
  Q_EMIT Appended(entries_.size() - 1);
  Q_EMIT CountChanged(entries_.size());
}

void ItemList::DeleteSelected() {
  // Walking backwards keeps the lower indexes valid, so each Removed index names the entry's
  // position at the moment it is removed.
  for (int i = entries_.size() - 1; i >= 0; --i) {
    if (!selected_.at(i)) continue;
    entries_.removeAt(i);
    selected_.removeAt(i);
    Q_EMIT Removed(i);
  }
  Q_EMIT CountChanged(entries_.size());
}

void ItemList::Clear() {
  entries_.clear();
  selected_.clear();
  Q_EMIT Cleared();
  Q_EMIT CountChanged(0);
}

void ItemList::SetSelected(int index, bool selected) {
  // Out-of-range indexes and unchanged states return without emitting a signal.
  if (index < 0 || index >= selected_.size() || selected_.at(index) == selected) return;
  selected_[index] = selected;
  Q_EMIT SelectionChanged(index, selected);
}

QList<int> ItemList::SelectedIndexes() const {
  QList<int> out;
  for (int i = 0; i < selected_.size(); ++i)
    if (selected_.at(i)) out.append(i);
  return out;
}

DuplicateSet::DuplicateSet(const ItemList& list) : text_(QStringLiteral(",")) {
  for (const QString& entry : list.Entries()) Add(ItemList::EntryId(entry));
}

bool DuplicateSet::Contains(const QString& id) const {
  const QString trimmed = TrimBlanks(id);
  if (!trimmed.contains(QLatin1Char(','))) return pieces_.contains(trimmed);
  return text_.contains(QLatin1Char(',') + trimmed + QLatin1Char(','));
}

void DuplicateSet::Add(const QString& id) {
  const QString trimmed = TrimBlanks(id);
  text_ += trimmed + QLatin1Char(',');
  for (const QString& piece : trimmed.split(QLatin1Char(','))) pieces_.insert(piece);
}

}  // namespace rivulo
