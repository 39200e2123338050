// The user's own App parameters and their two files.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "files/files.h"
#include "settings/appparams.h"
#include "testfiles.h"

using namespace rivulo;

namespace {

using testfiles::ReadBytes;

// Fills rows from index 0 in the order given; rows not given keep their empty default, and the
// list must not be longer than the row array.
AppParameters WithRows(const QList<std::pair<QString, QString>>& rows) {
  AppParameters params;
  for (qsizetype i = 0; i < rows.size(); ++i) params.rows[i] = {rows[i].first, rows[i].second};
  return params;
}

}  // namespace

// Needed so AppParameters can be a column type in the data-driven tests.
Q_DECLARE_METATYPE(AppParameters)

class TestAppParams : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each filled row becomes "secret#n#key#n+1#" with a counter that runs over all pieces, and the
  // "app#" marker takes the next number: two rows give pieces 0 to 3 and "app#4#".
  void line_data() {
    QTest::addColumn<AppParameters>("params");
    QTest::addColumn<QString>("line");
    // Rows 1 and 3 filled (key, secret): pairs 0 and 1.
    QTest::newRow("rows 1 and 3") << WithRows({{"K1", "S1"}, {"", ""}, {"K3", "S3"}})
                                  << QStringLiteral("S1#0#K1#1#S3#2#K3#3#app#4#");
    // A secret of one blank counts as missing, so K1 is dropped and K2 becomes pair 0.
    QTest::newRow("a key without a secret")
        << WithRows({{"K1", " "}, {"K2", "S2"}}) << QStringLiteral("S2#0#K2#1#app#2#");
    // Blanks around the key are trimmed, and the quote, apostrophe and TAB are removed from the
    // secret: "S\"1\t'x" gives "S1x".
    QTest::newRow("quote and TAB cleaned")
        << WithRows({{" K1 ", "S\"1\t'x"}}) << QStringLiteral("S1x#0#K1#1#app#2#");
    // With no rows only the marker is written, numbered 0.
    QTest::newRow("nothing") << AppParameters() << QStringLiteral("app#0#");
  }
  void line() {
    QFETCH(AppParameters, params);
    QFETCH(QString, line);
    QCOMPARE(params.Line(), line);
  }

  // Saved rows come back packed from the first row; the switch with them.
  void saveAndLoad() {
    QTemporaryDir folder;
    AppParameters params = WithRows({{"21087345", "secretA"}, {"", ""}, {"21087346", "secretB"}});
    params.useOwn = true;
    // Save writes ifapp.txt with the switch and app.txt with Line(), each ending in CRLF.
    QVERIFY(params.Save(folder.path()));
    QCOMPARE(ReadBytes(JoinPath(folder.path(), QStringLiteral("ifapp.txt"))), QByteArray("1\r\n"));
    QCOMPARE(ReadBytes(JoinPath(folder.path(), QStringLiteral("app.txt"))),
             QByteArray("secretA#0#21087345#1#secretB#2#21087346#3#app#4#\r\n"));

    const AppParameters loaded = AppParameters::Load(folder.path());
    QVERIFY(loaded.useOwn);
    QCOMPARE(loaded.rows[0].key, QStringLiteral("21087345"));
    QCOMPARE(loaded.rows[0].secret, QStringLiteral("secretA"));
    QCOMPARE(loaded.rows[1].key, QStringLiteral("21087346"));
    QCOMPARE(loaded.rows[1].secret, QStringLiteral("secretB"));
    // The empty second row was not saved, so after loading only rows 0 and 1 are filled.
    for (int r = 2; r < kAppParameterRows; ++r) QVERIFY(loaded.rows[r].key.isEmpty());
  }

  void load_data() {
    // A null array means the file is not created at all, unlike an empty one.
    QTest::addColumn<QByteArray>("ifapp");  // null: no file
    QTest::addColumn<QByteArray>("app");
    QTest::addColumn<bool>("useOwn");
    QTest::addColumn<QStringList>("secrets");
    QTest::newRow("no files") << QByteArray() << QByteArray() << false << QStringList();
    // The switch is trimmed, so " 1 " counts as on; without app.txt no row is filled.
    QTest::newRow("switch with blanks")
        << QByteArray(" 1 \r\n") << QByteArray() << true << QStringList();
    // A line lacking the "app#" marker still loads both pairs; "0" leaves the switch off.
    QTest::newRow("without end marker")
        << QByteArray("0") << QByteArray("A#0#a#1#B#2#b#3#") << false << QStringList{"A", "B"};
    // Eleven pairs S0 to S10 are written, but the load keeps only the first ten, S0 to S9.
    QString eleven;
    for (int i = 0; i < 11; ++i) eleven += QStringLiteral("S%1#x#K%1#y#").arg(i);
    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << QStringLiteral("S%1").arg(i);
    QTest::newRow("eleven pairs") << QByteArray("1") << eleven.toLatin1() << true << ten;
  }
  void load() {
    QFETCH(QByteArray, ifapp);
    QFETCH(QByteArray, app);
    QFETCH(bool, useOwn);
    QFETCH(QStringList, secrets);
    QTemporaryDir folder;
    // Written in GBK, the encoding the loader reads.
    if (!ifapp.isNull())
      QVERIFY(WriteGbkFile(JoinPath(folder.path(), "ifapp.txt"), QString::fromLatin1(ifapp)));
    if (!app.isNull())
      QVERIFY(WriteGbkFile(JoinPath(folder.path(), "app.txt"), QString::fromLatin1(app)));
    const AppParameters loaded = AppParameters::Load(folder.path());
    QCOMPARE(loaded.useOwn, useOwn);
    QStringList got;
    // Only rows with a secret are collected, in row order, so the list shows how the rows were
    // packed.
    for (const AppParameterRow& row : loaded.rows)
      if (!row.secret.isEmpty()) got << row.secret;
    QCOMPARE(got, secrets);
  }

  // The secrets' file is its owner's alone, also when it was readable by
  // others before, and the save leaves no temporary file behind.
  void secretsFileIsPrivate() {
    QTemporaryDir folder;
    const QString path = JoinPath(folder.path(), QStringLiteral("app.txt"));
    // An older, group- and world-readable file is put there first, so the check shows that Save
    // tightens an existing file as well as a new one.
    QVERIFY(WriteGbkFile(path, QStringLiteral("old")));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(WithRows({{"K", "S"}}).Save(folder.path()));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    // No group or other bit, read or write, may remain set.
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    // Only the two data files remain in the folder after the save.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), (QStringList{"app.txt", "ifapp.txt"}));
  }
};

QTEST_GUILESS_MAIN(TestAppParams)
#include "test_appparams.moc"
