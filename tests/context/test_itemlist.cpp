// The item list's entries as every reader takes them apart, its editing
// operations with the count they report, and the add action's duplicate set.
#include <QSignalSpy>
#include <QtTest>

#include "context/itemlist.h"

using namespace rivulo;

// Entries are strings of the form "网址ID:" + id + "：" + title; these tests take them apart with the
// static readers and check the count signal and the duplicate set.
class TestItemList : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void reading_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << ItemList::Entry("40718263519", "连衣裙") << "40718263519" << "连衣裙";
    QTest::newRow("empty title") << "网址ID:123：" << "123" << "";
    // Only the first wide colon separates id from title; the later ones stay in the title.
    QTest::newRow("wide colon in the title") << "网址ID:123：A：B" << "123" << "A：B";
    QTest::newRow("ascii colon in the title") << "网址ID:123：A:B" << "123" << "A:B";
    QTest::newRow("entry text in the title") << "网址ID:5：网址ID:6：x" << "5" << "网址ID:6：x";
    // Blanks around the id are kept; EntryId does not trim them.
    QTest::newRow("blanks kept for the reader to trim") << "网址ID: 7 ：t" << " 7 " << "t";
    QTest::newRow("id that is no number") << "网址ID:abc：t" << "abc" << "t";
  }
  void reading() {
    QFETCH(QString, entry);
    QFETCH(QString, id);
    QFETCH(QString, title);
    // Each entry's ASCII colon must be its fifth character, at index 4.
    QCOMPARE(entry.indexOf(QLatin1Char(':')), 4);  // the fifth character
    QCOMPARE(ItemList::EntryId(entry), id);
    QCOMPARE(ItemList::EntryTitle(entry), title);
  }

  // CountChanged fires on Clear, on each Append and on every DeleteSelected, even one that deletes
  // nothing.
  void countLabelFollowsEveryChange() {
    ItemList list;
    QSignalSpy counts(&list, &ItemList::CountChanged);
    list.Clear();
    QCOMPARE(ItemList::CountLabel(counts.last().at(0).toInt()), QStringLiteral("宝贝数:0"));
    for (int i = 1; i <= 6; ++i) list.Append(ItemList::Entry(QString::number(i), "t"));
    QCOMPARE(counts.last().at(0).toInt(), 6);
    list.SetSelected(1, true);
    list.SetSelected(4, true);
    list.DeleteSelected();
    // Deleting indexes 1 and 4 of six leaves ids 1, 3, 4 and 6, and clears the selection.
    QCOMPARE(counts.last().at(0).toInt(), 4);
    QStringList ids;
    for (const QString& entry : list.Entries()) ids << ItemList::EntryId(entry);
    QCOMPARE(ids, (QStringList{"1", "3", "4", "6"}));
    QVERIFY(list.SelectedIndexes().isEmpty());
    // Nothing selected: nothing goes, the count is reported all the same.
    const int reports = counts.size();
    list.DeleteSelected();
    QCOMPARE(list.Count(), 4);
    QCOMPARE(counts.size(), reports + 1);
  }

  void duplicates_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("duplicate");
    // Only whole ids match: "45" and "34" are parts of "345" and are not duplicates.
    QTest::newRow("tail of an id") << QStringList{"12", "345"} << "45" << false;
    QTest::newRow("whole id") << QStringList{"12", "345"} << "345" << true;
    QTest::newRow("head of an id") << QStringList{"12", "345"} << "34" << false;
    // Ids are trimmed on both sides before they are compared.
    QTest::newRow("trimmed on both sides") << QStringList{" 12 "} << "12 " << true;
    QTest::newRow("empty list") << QStringList{} << "12" << false;
  }
  void duplicates() {
    QFETCH(QStringList, ids);
    QFETCH(QString, candidate);
    QFETCH(bool, duplicate);
    ItemList list;
    for (const QString& id : ids) list.Append(ItemList::Entry(id, "t"));
    DuplicateSet set(list);
    QCOMPARE(set.Contains(candidate), duplicate);
    set.Add(QStringLiteral("99"));
    QVERIFY(set.Contains(QStringLiteral("99")));
  }

  void duplicateSetText() {
    ItemList list;
    list.Append(ItemList::Entry("12", "a"));
    list.Append(ItemList::Entry("345", "b：c"));
    DuplicateSet set(list);
    // Each id is set between commas; a wide colon in a title does not change the id.
    QCOMPARE(set.Text(), QStringLiteral(",12,345,"));
    set.Add(QStringLiteral(" 7"));
    // The added " 7" is trimmed before it joins the text.
    QCOMPARE(set.Text(), QStringLiteral(",12,345,7,"));
  }
};

QTEST_GUILESS_MAIN(TestItemList)
#include "test_itemlist.moc"
