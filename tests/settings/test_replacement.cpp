// The replacement pairs: the file "re.txt" and the order and exactness of
// the replacements.
#include <QtTest>

#include "files/files.h"
#include "settings/replacement.h"

using namespace rivulo;

namespace {
// Fills pairs 1 to n from the list; pair numbers start at 1.
ReplacementPairs Make(const QList<QPair<QString, QString>>& list) {
  ReplacementPairs pairs;
  for (int i = 0; i < list.size(); ++i) {
    pairs.Pair(i + 1).find = list.at(i).first;
    pairs.Pair(i + 1).replacement = list.at(i).second;
  }
  return pairs;
}

// Flattens every pair into find, replacement, find, ..., so kReplacementPairCount pairs give twice
// as many values.
QStringList Values(const ReplacementPairs& pairs) {
  QStringList values;
  for (int number = 1; number <= kReplacementPairCount; ++number)
    values << pairs.Pair(number).find << pairs.Pair(number).replacement;
  return values;
}

// Raw bytes, so encoding and the CRLF end can be checked; a file that cannot be opened gives an
// empty array.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestReplacement : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each of the ten values is followed by "^" and the line ends in CRLF.
  void saveWritesOneLineAndLoadsBack() {
    QTemporaryDir dir;
    ReplacementPairs pairs;
    pairs.Pair(1) = {QStringLiteral("A"), QStringLiteral("B")};
    pairs.Pair(3) = {QStringLiteral("QQ:1"), QStringLiteral("QQ:2")};
    QVERIFY(pairs.Save(dir.path()));
    QCOMPARE(FileBytes(JoinPath(dir.path(), QStringLiteral("re.txt"))),
             QByteArray("A^B^^^QQ:1^QQ:2^^^^^\r\n"));
    QCOMPARE(Values(ReplacementPairs::Load(dir.path())), Values(pairs));
  }

  void saveReplacesTheFileInGbk() {
    QTemporaryDir dir;
    const QString path = JoinPath(dir.path(), QStringLiteral("re.txt"));
    // The old file has two lines; the save replaces the whole content, so the second line is gone
    // and the new line is GBK-encoded.
    QVERIFY(WriteGbkFile(path, QStringLiteral("old^line^^^^^^^^^\r\nsecond line\r\n")));
    ReplacementPairs pairs;
    pairs.Pair(2) = {QStringLiteral("微信"), QStringLiteral("电话 12345")};
    QVERIFY(pairs.Save(dir.path()));
    QCOMPARE(FileBytes(path), EncodeGbk(QStringLiteral("^^微信^电话 12345^^^^^^^\r\n")));
    QCOMPARE(Values(ReplacementPairs::Load(dir.path())), Values(pairs));
  }

  void emptyPairsWriteTenSeparators() {
    QTemporaryDir dir;
    // Default pairs are ten empty values, so the line is ten separators.
    QVERIFY(ReplacementPairs().Save(dir.path()));
    QCOMPARE(FileBytes(JoinPath(dir.path(), QStringLiteral("re.txt"))),
             QByteArray("^^^^^^^^^^\r\n"));
  }

  void missingFileGivesInactivePairs() {
    QTemporaryDir dir;
    const ReplacementPairs pairs = ReplacementPairs::Load(dir.path());
    // QStringList(10) is ten empty strings; with every pair inactive the text stays unchanged.
    QCOMPARE(Values(pairs), QStringList(10));
    QCOMPARE(ApplyReplacementPairs(pairs, QStringLiteral("QQ:1")), QStringLiteral("QQ:1"));
  }

  void fromLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("values");
    const QStringList none(10);
    // Only a piece followed by "^" is a value, so "" and "abc" give none.
    QTest::newRow("empty") << "" << none;
    // The piece after the last "^" is no value.
    QTest::newRow("no separator") << "abc" << none;
    QTest::newRow("short line") << "a^b^c"
                                << QStringList{"a", "b", "", "", "", "", "", "", "", ""};
    // Blank values are loaded as they are, not trimmed.
    QTest::newRow("blank values kept") << " ^  ^^^^^^^^^"
                                       << QStringList{" ", "  ", "", "", "", "", "", "", "", ""};
    QTest::newRow("full") << "1^2^3^4^5^6^7^8^9^10^"
                          << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // A stray "^" inside a text: the first ten values are taken, the rest
    // has no pair.
    QTest::newRow("more than eleven pieces")
        << "a^x^b^^^^^^^^^^extra"
        << QStringList{"a", "x", "b", "", "", "", "", "", "", ""};
    QTest::newRow("twelve values") << "1^2^3^4^5^6^7^8^9^10^11^12^"
                                   << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  }
  void fromLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, values);
    QCOMPARE(Values(ReplacementPairs::FromLine(line)), values);
  }

  void separatorInsideAValueIsLeftOut() {
    ReplacementPairs pairs;
    pairs.Pair(1) = {QStringLiteral("a^b"), QStringLiteral("c")};
    pairs.Pair(5) = {QStringLiteral("x"), QStringLiteral("^y^")};
    // Every "^" is dropped from the values, "a^b" giving "ab" and "^y^" giving "y", so the line
    // splits back into the same ten slots.
    QCOMPARE(pairs.Line(), QStringLiteral("ab^c^^^^^^^x^y^"));
    QCOMPARE(Values(ReplacementPairs::FromLine(pairs.Line())),
             (QStringList{"ab", "c", "", "", "", "", "", "", "x", "y"}));
  }

  void apply_data() {
    QTest::addColumn<QStringList>("pairs");  // find, replacement, find, ...
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // Pairs run in number order, each on the result of the one before: "ab" becomes "bb" through
    // pair 1, then "cc" through pair 2.
    QTest::newRow("in order") << QStringList{"a", "b", "b", "c"} << "ab" << "cc";
    QTest::newRow("every occurrence") << QStringList{"QQ:1", "QQ:2"} << "QQ:1 and QQ:1"
                                      << "QQ:2 and QQ:2";
    // Matching is case-sensitive: "QQ" stays, "qq" is replaced.
    QTest::newRow("letter case") << QStringList{"qq", "x"} << "QQ qq" << "QQ x";
    // Matches are taken left to right without overlap: "aaa" replaces the first "aa" and keeps the
    // last "a", giving "ba".
    QTest::newRow("no overlap") << QStringList{"aa", "b"} << "aaa" << "ba";
    QTest::newRow("replacement not searched again") << QStringList{"a", "aa"} << "a" << "aa";
    // A find of blanks alone is inactive, yet blanks inside a real find are kept: " QQ" matches
    // only the "QQ" after a blank.
    QTest::newRow("blank find inactive") << QStringList{"   ", "x"} << "a   b" << "a   b";
    QTest::newRow("empty find inactive") << QStringList{"", "x"} << "ab" << "ab";
    QTest::newRow("leading blank searched") << QStringList{" QQ", "-"} << "QQ x QQ" << "QQ x-";
    // Pair 2 is blank and skipped, so the blank is not turned into "z"; "a b" becomes "b b", then
    // "c c".
    QTest::newRow("inactive pair between")
        << QStringList{"a", "b", " ", "z", "b", "c"} << "a b" << "c c";
    QTest::newRow("later pair") << QStringList{"", "", "", "", "", "", "", "", "电话", "手机"}
                                << "电话:1" << "手机:1";
    QTest::newRow("replace with nothing") << QStringList{"QQ:123", ""} << "加QQ:123" << "加";
  }
  void apply() {
    QFETCH(QStringList, pairs);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QList<QPair<QString, QString>> list;
    // Turns the flat list into pairs; an odd last value is ignored.
    for (int i = 0; i + 1 < pairs.size(); i += 2) list.append({pairs.at(i), pairs.at(i + 1)});
    QCOMPARE(ApplyReplacementPairs(Make(list), text), result);
  }
};

QTEST_GUILESS_MAIN(TestReplacement)
#include "test_replacement.moc"
