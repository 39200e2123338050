// The files the program reads from its application folder and the numbers
// of its settings file, under a hostile machine: a FIFO or a device where a
// working file should be is refused as missing without blocking, a huge
// file is read no further than its bound, and every number of rivulo.ini
// at its extremes is taken within its range and named.
#include <sys/stat.h>

#include <QtTest>

#include "config/config.h"
#include "files/files.h"
#include "settings/appparams.h"
#include "settings/replacement.h"
#include "testfiles.h"
#include "watermark/picturefile.h"
#include "watermark/render.h"
#include "watermark/settings.h"

using namespace rivulo;

class TestWorkingFiles : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each working file as a FIFO with no writer: an open that waited for
  // one would never return. Each is read as missing.
  void fifoIsMissing_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"setsy.txt", "re.txt", "ifapp.txt", "app.txt", "rivulo.ini", "mark.jpg"})
      QTest::newRow(name) << name;
  }
  void fifoIsMissing() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString path = JoinPath(folder, name);
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QVERIFY(!FileExists(path));
    QCOMPARE(FirstGbkLine(path), QString());
    if (name == "setsy.txt")
      QCOMPARE(WatermarkSettings::Load(folder).Line(), WatermarkSettings().Line());
    if (name == "re.txt") QCOMPARE(ReplacementPairs::Load(folder).Line(), ReplacementPairs().Line());
    if (name == "ifapp.txt" || name == "app.txt") QVERIFY(!AppParameters::Load(folder).useOwn);
    if (name == "rivulo.ini")
      QCOMPARE(Config::Load(folder).Text("web/long_wait_ms"), QString("60000"));
    if (name == "mark.jpg") {
      // Named as the watermark picture: the built-in sample is used.
      WatermarkSettings settings;
      settings.kind = WatermarkKind::Picture;
      settings.picturePath = path;
      QCOMPARE(WatermarkPictureFor(settings, folder).size(),
               WatermarkPictureFor(WatermarkSettings(), folder).size());
      QCOMPARE(DescribePictureFile(path).bytes, qint64(0));
      QCOMPARE(WatermarkPictureFile(path, LoadWatermark(folder), QString()),
               WatermarkOutcome::Missing);
    }
  }

  void deviceIsMissing() {
    if (!QFileInfo::exists("/dev/zero")) QSKIP("no /dev/zero");
    QVERIFY(!FileExists("/dev/zero"));
    QCOMPARE(FirstGbkLine("/dev/zero"), QString());
  }

  // A working file past the bound is not read whole; its first line within
  // the bound is still taken.
  void boundedRead() {
    QTemporaryDir dir;
    const QString path = JoinPath(dir.path(), "re.txt");
    const qint64 old = WorkingFileBytes();
    SetWorkingFileBytes(64);
    QVERIFY(testfiles::WriteBytes(path, "first#line\r\n" + QByteArray(100, 'x')));
    QCOMPARE(FirstGbkLine(path), QString("first#line"));
    // A settings file past the bound keeps the defaults.
    QVERIFY(testfiles::WriteBytes(JoinPath(dir.path(), "rivulo.ini"),
                                  "[web]\nlong_wait_ms=1234\n" + QByteArray(100, '#')));
    QCOMPARE(Config::Load(dir.path()).Text("web/long_wait_ms"), QString("60000"));
    SetWorkingFileBytes(1024);
    QCOMPARE(Config::Load(dir.path()).Text("web/long_wait_ms"), QString("1234"));
    SetWorkingFileBytes(old);
  }

  // Every numeric key at 0, -1, 2^63 - 1, 2^63, a huge exponent and no
  // number: the value used lies in the key's range, and each key that was
  // not taken as written is named once.
  void numbersAtTheirExtremes_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("written");
    for (auto it = Config::Ranges().cbegin(); it != Config::Ranges().cend(); ++it)
      for (const char* value : {"0", "-1", "9223372036854775807", "9223372036854775808",
                                "-9223372036854775809", "1e308", "abc", ""})
        QTest::addRow("%s=%s", qPrintable(it.key()), value) << it.key() << QString(value);
  }
  void numbersAtTheirExtremes() {
    QFETCH(QString, key);
    QFETCH(QString, written);
    const Config::Range range = Config::Ranges().value(key);
    QVERIFY2(Config::Defaults().contains(key), "every ranged key has a default");
    QTemporaryDir dir;
    QSettings ini(JoinPath(dir.path(), "rivulo.ini"), QSettings::IniFormat);
    ini.setValue(key, written);
    ini.sync();
    const Config config = Config::Load(QDir::toNativeSeparators(dir.path()));
    bool whole = false;
    const qint64 used = config.Text(key).toLongLong(&whole);
    QVERIFY(whole);
    QVERIFY(used >= range.low && used <= range.high);
    QCOMPARE(config.Bytes(key), used);
    QCOMPARE(qint64(config.Millis(key).count()), used);
    if (used <= std::numeric_limits<int>::max()) QCOMPARE(qint64(config.Number(key)), used);
    const bool taken = written == QString::number(used);
    QCOMPARE(config.Adjusted().size(), taken ? 0 : 1);
    if (!taken) QVERIFY(config.Adjusted().first().startsWith(key + "=" + written + "→"));
  }

  // The cases that broke: the nearest bound, not an overflow.
  void nearestBound_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("written");
    QTest::addColumn<qint64>("used");
    QTest::newRow("pictures") << "export/description_pictures" << "2147483647" << qint64(100000);
    QTest::newRow("updater") << "update/max_updater_bytes" << "9223372036854775800"
                             << qint64(4) * 1024 * 1024 * 1024;
    QTest::newRow("wait") << "web/long_wait_ms" << "-1" << qint64(1);
    QTest::newRow("items in flight") << "export/items_in_flight" << "0" << qint64(1);
    QTest::newRow("in range") << "web/short_wait_ms" << "150" << qint64(150);
  }
  void nearestBound() {
    QFETCH(QString, key);
    QFETCH(QString, written);
    QFETCH(qint64, used);
    Config config;
    config.Set(key, written);
    QCOMPARE(config.Bytes(key), used);
    config.Set(key, written);  // named once, however often it is set
    QCOMPARE(config.Adjusted().size(), written == QString::number(used) ? 0 : 1);
  }

  // Every number of the defaults has a range, and lies within it.
  void defaultsWithinRanges() {
    for (auto it = Config::Defaults().cbegin(); it != Config::Defaults().cend(); ++it) {
      bool number = false;
      const qint64 value = it.value().toLongLong(&number);
      if (!number) continue;
      QVERIFY2(Config::Ranges().contains(it.key()), qPrintable(it.key() + " has no range"));
      const Config::Range range = Config::Ranges().value(it.key());
      QVERIFY2(value >= range.low && value <= range.high, qPrintable(it.key()));
    }
    QVERIFY(Config().Adjusted().isEmpty());
  }
};

// A GUI application: the built-in watermark sample is drawn with a font.
QTEST_MAIN(TestWorkingFiles)
#include "test_working_files.moc"
