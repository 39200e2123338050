// The skin file: what is written is read back, a damaged or hostile file
// gives the entries before the damage and costs no more than the limits,
// and the designer's folder form survives a pack and unpack, also through
// the rivulo-skin command.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "skin/draw.h"
#include "skin/folder.h"
#include "skin/skinfile.h"
#include "skin/solid.h"

using namespace rivulo;

namespace {

// Encodes the image to PNG bytes in memory, the payload of a picture entry.
QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  return bytes;
}

// Hand-made files, entry by entry, so that each fault lies where the test
// puts it.
QByteArray Header(quint16 count, quint32 magic = 0x5256534B, quint16 version = 1) {
  // QDataStream writes big-endian by default, so the header is 8 bytes: a 4-byte magic, a 2-byte
  // version, then the 2-byte entry count.
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << magic << version << count;
  return bytes;
}

// Layout: one length byte, the name, one kind byte, a 4-byte payload length, then the payload. A
// claimedLength of 0 or more replaces the true length, so a test can state a length the payload
// does not have.
QByteArray Entry(const QByteArray& name, quint8 kind, const QByteArray& payload,
                 qint64 claimedLength = -1) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << quint8(name.size());
  out.writeRawData(name.constData(), int(name.size()));
  out << kind << quint32(claimedLength < 0 ? payload.size() : claimedLength);
  out.writeRawData(payload.constData(), int(payload.size()));
  return bytes;
}

// Kind 1: a 4-byte big-endian number.
QByteArray Number(const QByteArray& name, qint32 value) {
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  out << value;
  return Entry(name, 1, payload);
}

// Kind 2: a PNG picture.
QByteArray Picture(const QByteArray& name, const QImage& image) {
  return Entry(name, 2, Png(image));
}

// Numbers and picture names together, sorted, so rows can list expected entries in any order.
QStringList Names(const Skin& skin) {
  QStringList names = skin.numbers.keys() + skin.pictures.keys();
  names.sort();
  return names;
}

// The reflected CRC-32 with polynomial 0xEDB88320, the check PNG chunks carry. 0 - (crc & 1) is
// all ones when the low bit is set, so the polynomial is XORed in only then.
quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// Decoded pictures may come back in other formats, so both are converted before comparing pixels.
bool SamePixels(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Numbers are compared exactly, pictures first by their set of names, then pixel by pixel, with
// the failing name reported.
void CompareSkins(const Skin& actual, const Skin& expected) {
  QCOMPARE(actual.numbers, expected.numbers);
  QCOMPARE(actual.pictures.keys(), expected.pictures.keys());
  for (const QString& name : expected.pictures.keys())
    QVERIFY2(SamePixels(actual.Picture(name), expected.Picture(name)), qPrintable(name));
}

}  // namespace

class TestSkinFile : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void drawnSkinRoundTrips() {
    // The program's own skin; its sizes 27 and 7 are the fallback sizes the frame tests expect.
    const Skin drawn = DrawSkin(DefaultSkinPalette());
    // Every entry the frame reads, at the window's frame sizes.
    for (const QString& name : skin::PictureNames())
      QVERIFY2(!drawn.Picture(name).isNull(), qPrintable(name));
    for (const QString& name : skin::NumberNames())
      QVERIFY2(drawn.HasNumber(name), qPrintable(name));
    QCOMPARE(drawn.Picture(skin::kTopLeft).height(), 27);
    QCOMPARE(drawn.Picture(skin::kLeftTop).width(), 7);
    QCOMPARE(drawn.Picture(skin::kBottom).height(), 7);

    const QByteArray bytes = WriteSkin(drawn);
    QVERIFY(IsSkinFile(bytes));
    QString problem;
    CompareSkins(ReadSkin(bytes, SkinLimits(), &problem), drawn);
    QCOMPARE(problem, QString());
    // Writing twice must give the same bytes, so the output depends on nothing but the skin.
    QCOMPARE(WriteSkin(drawn), bytes);  // the same skin, the same bytes
  }

  void colourNumbers() {
    QCOMPARE(NumberFromColour(Qt::white), 16777215);
    // The number keeps red in the low byte: pure red is 0x0000FF, and 0xFF0000 reads back as blue.
    QCOMPARE(NumberFromColour(QColor(255, 0, 0)), 0x0000FF);
    QCOMPARE(ColourFromNumber(0xFF0000), QColor(0, 0, 255));
  }

  // A damaged file gives the entries before the damage; a single unusable
  // entry is skipped.
  // A place at the end of its type is kept within the frame's range, so
  // that the caption's layout arithmetic cannot overflow; a colour is
  // taken as it is.
  void numbersAtTheirExtremes_data() {
    QTest::addColumn<qint32>("written");
    QTest::addColumn<qint32>("place");
    QTest::newRow("0") << qint32(0) << qint32(0);
    QTest::newRow("-1") << qint32(-1) << qint32(-1);
    // Places are clamped to plus or minus kMaxSkinPlace on reading, while colour numbers, per
    // IsColourName, keep even the extremes.
    QTest::newRow("max") << std::numeric_limits<qint32>::max() << kMaxSkinPlace;
    QTest::newRow("min") << std::numeric_limits<qint32>::min() << -kMaxSkinPlace;
  }
  void numbersAtTheirExtremes() {
    QFETCH(qint32, written);
    QFETCH(qint32, place);
    Skin skin;
    for (const QString& name : skin::NumberNames()) skin.numbers[name] = written;
    for (const QString& name : skin::NumberNames())
      QCOMPARE(skin.Number(name), skin::IsColourName(name) ? written : place);
    // The sums the caption draws with stay whole numbers.
    const qint64 titleLeft = skin.Number(skin::kTitleLeft);
    // Widened to 64 bits so the check itself cannot overflow.
    QVERIFY(titleLeft + 17 <= std::numeric_limits<int>::max());
  }

  void damagedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    // Three good entries: a number, a 3 x 2 picture and another number.
    const QByteArray a = Number("XOFFSET", 4);
    const QByteArray b = Picture("CLOSE", Solid(3, 2, Qt::red));
    const QByteArray c = Number("FROMTOP", 2);
    const QByteArray whole = Header(3) + a + b + c;
    const QStringList all = {"CLOSE", "FROMTOP", "XOFFSET"};
    QTest::newRow("whole") << whole << all;
    QTest::newRow("empty") << QByteArray() << QStringList();
    // Five bytes are less than the 8-byte header, so nothing is read.
    QTest::newRow("header cut") << whole.left(5) << QStringList();
    QTest::newRow("wrong magic") << Header(3, 0x52565358) + a + b + c << QStringList();
    QTest::newRow("other version") << Header(3, 0x5256534B, 2) + a + b + c << QStringList();
    // c.left(3) keeps the length byte and two letters of FROMTOP, so a and b are read and the cut
    // entry is dropped.
    QTest::newRow("cut in a name")
        << Header(3) + a + b + c.left(3) << QStringList{"CLOSE", "XOFFSET"};
    QTest::newRow("cut in a picture")
        << Header(3) + a + b.left(b.size() - 5) << QStringList{"XOFFSET"};
    // A count above the entries present is not an error by itself: reading ends with the data, and
    // all three come back.
    QTest::newRow("count beyond the entries") << Header(65535) + a + b + c << all;
    QTest::newRow("count below the entries") << Header(1) + a + b + c << QStringList{"XOFFSET"};
    // An impossible length ends the read: the entry is not skipped, so c after it is lost too.
    QTest::newRow("length of 4 GB")
        << Header(3) + a + Entry("CLOSE", 2, "x", 0xFFFFFFFF) + c << QStringList{"XOFFSET"};
    // A payload that does not decode, an unknown kind and a number that is not 4 bytes lose only
    // their own entry; the reader goes on to c.
    QTest::newRow("not a PNG") << Header(3) + a + Entry("CLOSE", 2, "GIF89a....") + c
                               << QStringList{"FROMTOP", "XOFFSET"};
    QTest::newRow("unknown kind") << Header(3) + a + Entry("CLOSE", 9, "abc") + c
                                  << QStringList{"FROMTOP", "XOFFSET"};
    QTest::newRow("number of 3 bytes")
        << Header(3) + Entry("XOFFSET", 1, "abc") + b + c << QStringList{"CLOSE", "FROMTOP"};
    // A name holding a path, or an empty name, is refused like any unusable entry.
    QTest::newRow("name with a path")
        << Header(3) + Number("../../x", 1) + b + c << QStringList{"CLOSE", "FROMTOP"};
    QTest::newRow("empty name") << Header(3) + Number("", 1) + b + c
                                << QStringList{"CLOSE", "FROMTOP"};
    // Bytes after the counted entries are ignored.
    QTest::newRow("trailing bytes") << whole + "junk" << all;
  }
  void damagedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QString problem;
    const Skin skin = ReadSkin(bytes, SkinLimits(), &problem);
    QCOMPARE(Names(skin), names);
    // Fewer entries than were written: the reader says why (an entry count
    // below the entries is no damage, what follows is simply not read).
    if (names.size() < 3 && !QByteArray(QTest::currentDataTag()).startsWith("count"))
      QVERIFY(!problem.isEmpty());
  }

  // The limits: the file is read up to its bound, pictures within the
  // pixel budget and the side bound.
  void limits_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxFileBytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<QStringList>("names");
    // small is 100 pixels and wide 300, 400 in all.
    const QByteArray small = Picture("MIN", Solid(10, 10, Qt::blue));     // 100 pixels
    const QByteArray wide = Picture("TOPMID", Solid(300, 1, Qt::green));  // 300 pixels
    const QByteArray number = Number("FROMTOP", 2);
    const QByteArray file = Header(3) + small + wide + number;
    // Exactly 400 pixels and a 300-pixel side pass, so the limits are inclusive.
    QTest::newRow("within") << file << qint64(1 << 20) << qint64(400) << 300
                            << QStringList{"FROMTOP", "MIN", "TOPMID"};
    // The bound ends 3 bytes into wide's entry, so only MIN is complete and the number after it is
    // never reached.
    QTest::newRow("file bound ends the read") << file << qint64(Header(3).size() + small.size() + 3)
                                              << qint64(1 << 20) << 4096 << QStringList{"MIN"};
    // One pixel short of 400: wide is refused, yet the number after it is still read.
    QTest::newRow("pixel budget") << file << qint64(1 << 20) << qint64(399) << 4096
                                  << QStringList{"FROMTOP", "MIN"};
    // A side bound one below wide's width refuses it alone.
    QTest::newRow("side bound") << file << qint64(1 << 20) << qint64(1 << 20) << 299
                                << QStringList{"FROMTOP", "MIN"};
  }
  void limits() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxFileBytes);
    QFETCH(qint64, maxPixels);
    QFETCH(int, maxSide);
    QFETCH(QStringList, names);
    SkinLimits limits;
    limits.maxFileBytes = maxFileBytes;
    limits.maxPixels = maxPixels;
    limits.maxPictureSide = maxSide;
    QCOMPARE(Names(ReadSkin(bytes, limits)), names);
  }

  void hugeDeclaredPictureIsNotDecoded() {
    // A PNG whose header claims 50000 x 50000 pixels: refused by its size,
    // never allocated.
    QByteArray png = Png(Solid(1, 1, Qt::black));
    // PNG bytes: an 8-byte signature, then the IHDR chunk's 4-byte length and its type at 12,
    // width at 16 and height at 20; the 13 data bytes end at 28, so the CRC sits at 29.
    QDataStream patch(&png, QIODevice::ReadWrite);
    patch.device()->seek(16);  // IHDR width and height
    patch << quint32(50000) << quint32(50000);
    patch.device()->seek(29);  // the chunk's check sum, over its type and data
    // The CRC covers the 4-byte type plus 13 bytes of data, 17 bytes from 12, so the patched
    // header still checks out and the reader must refuse it by its stated size.
    patch << Crc32(png.mid(12, 17));
    QString problem;
    const Skin skin = ReadSkin(Header(1) + Entry("TOPLEFT", 2, png), SkinLimits(), &problem);
    QVERIFY(skin.IsEmpty());
    QVERIFY2(problem.contains(QStringLiteral("50000x50000")), qPrintable(problem));
  }

  void missingFileIsEmpty() {
    // A missing file gives an empty skin.
    QVERIFY(ReadSkinFile(QStringLiteral("/nonexistent/skin.jss")).IsEmpty());
  }

  void folderRoundTrip() {
    QTemporaryDir dir;
    const Skin drawn = DrawSkin(DefaultSkinPalette());
    QString error;
    // The folder form holds one PNG per picture, named after its entry, and numbers.txt with
    // NAME=value lines, colours as #RRGGBB.
    QVERIFY2(WriteSkinFolder(drawn, dir.filePath("out"), &error), qPrintable(error));
    QVERIFY(QFile::exists(dir.filePath("out/TOPLEFT.png")));
    QFile numbers(dir.filePath("out/numbers.txt"));
    QVERIFY(numbers.open(QIODevice::ReadOnly));
    const QByteArray text = numbers.readAll();
    QVERIFY2(text.contains("FORECOLOR=#FFFFFF\n"), text.constData());
    QVERIFY2(text.contains("XOFFSET=8\n"), text.constData());
    Skin back;
    QVERIFY2(ReadSkinFolder(dir.filePath("out"), back, &error), qPrintable(error));
    CompareSkins(back, drawn);
  }

  void folderErrors_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("bad line") << "numbers.txt" << QByteArray("# comment\n\nXOFFSET 8\n")
                              << "numbers.txt line 3";
    QTest::newRow("not a number") << "numbers.txt" << QByteArray("XOFFSET=eight\n")
                                  << "numbers.txt line 1";
    // The three-digit colour form is refused.
    QTest::newRow("short colour") << "numbers.txt" << QByteArray("FORECOLOR=#FFF\n")
                                  << "numbers.txt line 1";
    // A file name that is no entry name is refused, and the message names the file.
    QTest::newRow("picture name") << "top left.png" << Png(Solid(2, 2, Qt::red))
                                  << "top left.png: the name";
    QTest::newRow("not a picture") << "TOPLEFT.png" << QByteArray("text") << "TOPLEFT.png: not";
  }
  void folderErrors() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QFile out(dir.filePath(file));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    Skin skin;
    QString message;
    QVERIFY(!ReadSkinFolder(dir.path(), skin, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
  }

  // Names that share a file where case does not count are refused before
  // anything is written.
  void unpackRefusesCaseTwins() {
    QTemporaryDir dir;
    Skin skin;
    skin.pictures.insert(QStringLiteral("CLOSE"), Solid(2, 2, Qt::red));
    skin.pictures.insert(QStringLiteral("close"), Solid(2, 2, Qt::blue));
    QString error;
    QVERIFY(!WriteSkinFolder(skin, dir.filePath("out"), &error));
    QVERIFY2(error.contains(QStringLiteral("differ only in case")), qPrintable(error));
    // No picture file may be written once the twin names are found.
    QVERIFY(!QFile::exists(dir.filePath("out/CLOSE.png")));
  }

  void toolPacksAndUnpacks() {
    QTemporaryDir dir;
    const auto run = [](const QStringList& args) {
      QProcess tool;
      // RIVULO_SKIN_TOOL gives the tool's path for this build.
      tool.start(QStringLiteral(RIVULO_SKIN_TOOL), args);
      // A timeout or a crash counts as -1, apart from any exit code the tool gives.
      if (!tool.waitForFinished(30000)) return -1;
      return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    const QString file = dir.filePath("a.jss");
    QCOMPARE(run({"default", file}), 0);
    QCOMPARE(run({"unpack", file, dir.filePath("folder")}), 0);
    // A designer's change: a red close button and another title offset.
    QVERIFY(Solid(20, 16, Qt::red).save(dir.filePath("folder/CLOSE.png")));
    QFile numbers(dir.filePath("folder/numbers.txt"));
    QVERIFY(numbers.open(QIODevice::Append));
    // An XOFFSET line appended at the end is the one expected back, 30.
    numbers.write("XOFFSET=30\n");
    numbers.close();
    QCOMPARE(run({"pack", dir.filePath("folder"), dir.filePath("b.jss")}), 0);

    const Skin skin = ReadSkinFile(dir.filePath("b.jss"));
    QCOMPARE(skin.Number(skin::kTitleLeft), 30);
    QVERIFY(SamePixels(skin.Picture(skin::kClose), Solid(20, 16, Qt::red)));
    // Pictures left untouched in the folder come back as the drawn skin's.
    QVERIFY(SamePixels(skin.Picture(skin::kTopMid),
                       DrawSkin(DefaultSkinPalette()).Picture(skin::kTopMid)));

    // Exit code 1 for a folder that is missing or a file that is no skin, 2 for missing arguments.
    QCOMPARE(run({"pack", dir.filePath("nothing"), dir.filePath("c.jss")}), 1);
    QCOMPARE(run({"unpack", dir.filePath("folder/numbers.txt"), dir.filePath("d")}), 1);
    QCOMPARE(run({"pack"}), 2);
  }
};

// Runs with a QCoreApplication; these tests open no windows.
QTEST_GUILESS_MAIN(TestSkinFile)
#include "test_skinfile.moc"
