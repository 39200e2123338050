// The list of items the next export copies: entries
// "网址ID:" + id + "：" + title, in the order added, with the user's selection.
// The main window's list box List1 is a view of it; the count label Label8
// shows "宝贝数:" + the count after every change.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace rivulo {

class ItemList : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  static QString Entry(const QString& id, const QString& title);
  // The text between the first ":" and the first "：", untrimmed; "" when
  // either is missing.
  static QString EntryId(const QString& entry);
  // The text after the first "："; "" when there is none.
  static QString EntryTitle(const QString& entry);
  static QString CountLabel(int count) {
    return QStringLiteral("宝贝数:") + QString::number(count);
  }

  int Count() const { return entries_.size(); }
  const QString& At(int index) const { return entries_.at(index); }
  const QStringList& Entries() const { return entries_; }

  void Append(const QString& entry);
  // Removes every selected entry, from the last position to the first.
  void DeleteSelected();
  void Clear();

  void SetSelected(int index, bool selected);
  QList<int> SelectedIndexes() const;

 Q_SIGNALS:
  void Appended(int index);
  void Removed(int index);
  void Cleared();
  void SelectionChanged(int index, bool selected);
  void CountChanged(int count);

 private:
  QStringList entries_;
  QList<bool> selected_;
};

// The ids of the list as ",id1,id2,...," (each trimmed) for the add action's
// duplicate test.
class DuplicateSet {
 public:
  explicit DuplicateSet(const ItemList& list);
  bool Contains(const QString& id) const;
  void Add(const QString& id);
  const QString& Text() const { return text_; }

 private:
  QString text_;
  // Every text between two commas of text_: an id without a comma is in the
  // text exactly when it is one of them, found without reading the text.
  QSet<QString> pieces_;
};

}  // namespace rivulo
