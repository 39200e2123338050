// The watermark settings file, the rendering (origin, fit, blend, text
// mask), the header description of picture files, the name and oversize
// tests and the rewriting of one stored picture.
#include <QBuffer>
#include <QImageWriter>
#include <QtTest>

#include "files/files.h"
#include "sandbox/pictures.h"
#include "testfiles.h"
#include "watermark/compare.h"
#include "watermark/picturefile.h"
#include "watermark/render.h"
#include "watermark/samples.h"
#include "watermark/settings.h"

using namespace rivulo;

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

// Host handed to IsPictureName, IsOversizedPicture and WatermarkPictureFile; the pictureName rows
// show that a name under this host is refused as a picture.
const QString kStatisticsHost = QStringLiteral("cnzz.com");

// Encodes into memory rather than a file, so rows can feed exact bytes to the code under test; a
// failed write returns an empty array, which would make a row look like the "empty" one, and
// quality -1 leaves the writer's own default.
QByteArray Encoded(const QImage& image, const char* format, bool progressive = false,
                   int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // Only the progressive JPEG row asks for this; formats without progressive scans ignore it.
  writer.setProgressiveScanWrite(progressive);
  writer.setQuality(quality);
  return writer.write(image) ? bytes : QByteArray();
}

// RGB32 keeps every pixel opaque, so pixel() reads compare equal to plain qRgb values throughout
// the tests.
QImage Filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A header of `size` bytes starting with `head`, the rest zero; `at` puts
// little-endian 16-bit values at byte offsets.
QByteArray Header(const QByteArray& head, int size, const QList<std::pair<int, int>>& at) {
  // leftJustified with truncation pads with zero bytes up to size, or cuts a longer head down to
  // it; each pair then overwrites two bytes, so offset + 1 must stay below size. Example: the icon
  // row passes 48 + 256 * 32, giving byte 6 = 48 and byte 7 = 32, read back as 48 × 32.
  QByteArray bytes = head.leftJustified(size, '\0', true);
  for (const auto& [offset, value] : at) {
    bytes[offset] = char(value & 0xFF);
    // Only the low 16 bits survive: the char conversion drops anything above the second byte.
    bytes[offset + 1] = char(value >> 8);
  }
  return bytes;
}

// A baseline JPEG with an EXIF segment before its frame header; the segment
// holds bytes that look like a frame header of another size.
QByteArray JpegWithExif(const QImage& image) {
  // The segment goes right after the first two bytes of the encoded JPEG, so it comes before the
  // real frame header and a size reader must skip it by its length.
  const QByteArray jpeg = Encoded(image, "jpeg");
  // The explicit length keeps the two zero bytes, which the plain char* constructor would stop at.
  QByteArray payload("Exif\0\0", 6);
  payload += QByteArray("\xFF\xC0\x00\x11\x08\x07\x77\x06\x66", 9);
  QByteArray segment("\xFF\xE1", 2);
  // Big-endian length counting itself but not the two marker bytes: 6 + 9 payload bytes + 2 = 17.
  const int length = payload.size() + 2;
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += payload;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// Text set, plus a 20 × 10 black picture so the picture member is never null; the kind is whatever
// WatermarkSettings defaults to.
Watermark TextMark(const QString& text = QStringLiteral("Fennad")) {
  Watermark w;
  w.settings.text = text;
  w.picture = Filled(20, 10, qRgb(0, 0, 0));
  return w;
}

// Picture kind with a one-letter text; transparency stays a string, as in the settings file, and
// goes through the same number parsing.
Watermark PictureMark(const QImage& picture, const QString& transparency) {
  Watermark w;
  w.settings.kind = WatermarkKind::Picture;
  w.settings.text = QStringLiteral("W");
  w.settings.transparency = transparency;
  w.picture = picture;
  return w;
}

// The pixels where two pictures of one size differ.
QRect Changed(const QImage& a, const QImage& b) {
  // The union of 1 × 1 rectangles is the bounding box of the differing pixels, not the exact set;
  // identical pictures give an empty QRect. b is read at a's coordinates, so it must be at least
  // as large.
  QRect out;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) out |= QRect(x, y, 1, 1);
  return out;
}

}  // namespace

// Lets WatermarkOutcome be a QTest column in pictureFile_data and be fetched in pictureFile.
Q_DECLARE_METATYPE(rivulo::WatermarkOutcome)

class TestWatermark : public QObject {
  Q_OBJECT

  QString Path(const QString& name) const { return JoinPath(dir_.path(), name); }

 private Q_SLOTS:
  // --- the settings file -------------------------------------------------

  void settingsFromLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("normalised");
    // Each row parses a line and writes it back; the second column is what Line() gives, showing
    // how missing, extra or odd values are normalised.
    QTest::newRow("defaults") << "文字水印#Fennad#16#30#255#0#0#50#50#"
                              << "文字水印#Fennad#16#30#255#0#0#50#50#";
    QTest::newRow("picture kind with a path") << "图片水印#ab#16.5#0#1#2#3#100#1#C:\\pic\\logo.gif"
                                              << "图片水印#ab#16.5#0#1#2#3#100#1#C:\\pic\\logo.gif";
    // Only the exact text-kind value keeps the text kind; here the short first value turns into
    // the picture kind and the missing values take the defaults.
    QTest::newRow("any other first value is the picture kind") << "文字#x#20"
                                                               << "图片水印#x#20#30#255#0#0#50#50#";
    QTest::newRow("fewer values keep the defaults") << "文字水印#abc"
                                                    << "文字水印#abc#16#30#255#0#0#50#50#";
    // An empty first value is not the text kind either, so an empty line comes back as the picture
    // kind with all defaults.
    QTest::newRow("empty line") << ""
                                << "图片水印#Fennad#16#30#255#0#0#50#50#";
    // The path is split on "#" like every other field, so whatever follows the first "#" inside it
    // is dropped.
    QTest::newRow("the path ends at its first #")
        << "图片水印#F#16#30#255#0#0#50#50#C:\\a#b\\logo.gif"
        << "图片水印#F#16#30#255#0#0#50#50#C:\\a";
  }
  void settingsFromLine() {
    QFETCH(QString, line);
    QFETCH(QString, normalised);
    QCOMPARE(WatermarkSettings::FromLine(line).Line(), normalised);
  }

  void settingsSaveAndLoad() {
    // A folder without "setsy.txt" loads the defaults, in the text kind.
    QCOMPARE(WatermarkSettings::Load(dir_.path()).Line(),
             QStringLiteral("文字水印#Fennad#16#30#255#0#0#50#50#"));
    WatermarkSettings s;
    s.kind = WatermarkKind::Picture;
    s.text = QStringLiteral("店铺水印");
    // Save drops the typed "#", so the file holds "16" and Load returns "16", not the typed value.
    s.fontSize = QStringLiteral("1#6");  // a typed "#" would move every later value
    s.picturePath = QStringLiteral("C:\\pic\\logo.gif");
    QVERIFY(s.Save(dir_.path()));
    // The file is GBK-encoded and ends in CRLF, compared byte for byte.
    QCOMPARE(
        ReadBytes(Path("setsy.txt")),
        EncodeGbk(QStringLiteral("图片水印#店铺水印#16#30#255#0#0#50#50#C:\\pic\\logo.gif\r\n")));
    const WatermarkSettings back = WatermarkSettings::Load(dir_.path());
    QCOMPARE(back.kind, WatermarkKind::Picture);
    QCOMPARE(back.text, s.text);
    QCOMPARE(back.fontSize, QStringLiteral("16"));
    QCOMPARE(back.picturePath, s.picturePath);
  }

  void numbersOfTheFields_data() {
    QTest::addColumn<QString>("text");
    // WholeNumber rounds half to even after trimming blanks and returns the fallback for text that
    // is not a number; InWholeRange tests that rounded value against the bounds.
    QTest::addColumn<int>("whole");  // with fallback -1
    QTest::addColumn<bool>("inOneToHundred");
    QTest::newRow("whole") << "30" << 30 << true;
    QTest::newRow("half down to even") << "16.5" << 16 << true;
    QTest::newRow("half up to even") << "17.5" << 18 << true;
    QTest::newRow("blanks around") << " 20 " << 20 << true;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("rounds to zero") << "0.5" << 0 << false;
    // 100.5 rounds to the even 100 and so counts as in range, while 0.5 rounds to 0 and does not.
    QTest::newRow("rounds to 100") << "100.5" << 100 << true;
    QTest::newRow("above") << "101" << 101 << false;
    QTest::newRow("empty") << "" << -1 << false;
    QTest::newRow("letters") << "abc" << -1 << false;
    // A huge value comes back capped at 1000000 instead of overflowing int, and that value is
    // outside 1 to 100.
    QTest::newRow("huge exponent") << "1e300" << 1000000 << false;
  }
  void numbersOfTheFields() {
    QFETCH(QString, text);
    QFETCH(int, whole);
    QFETCH(bool, inOneToHundred);
    QCOMPARE(WholeNumber(text, -1), whole);
    QCOMPARE(InWholeRange(text, 1, 100), inOneToHundred);
  }

  void fallbacksOfTheRendering() {
    WatermarkSettings s;
    // Text that is not a number makes each getter fall back: font size 12, transparency, left and
    // top 50, red 0.
    s.fontSize = s.transparency = s.left = s.top = s.red = QStringLiteral("x");
    // An out-of-range channel comes back as 255 rather than 300.
    s.green = QStringLiteral("300");
    QCOMPARE(s.FontSizeValue(), 12);
    QCOMPARE(s.TransparencyValue(), 50);
    QCOMPARE(s.LeftValue(), 50);
    QCOMPARE(s.TopValue(), 50);
    QCOMPARE(s.RedValue(), 0);
    QCOMPARE(s.GreenValue(), 255);
  }

  // --- the rendering -------------------------------------------------------

  void blend_data() {
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("result");
    // The rows fit m × (100 − a) / 100 + b × a / 100, rounded half to even and kept within 0 to
    // 255: 255 × 0.7 = 178.5 → 178, 255 × 0.3 = 76.5 → 76, 1.5 → 2. So a is the share of the
    // picture channel b.
    QTest::newRow("255 over 0 at 30: 178.5") << 255 << 0 << 30 << 178;
    QTest::newRow("0 over 255 at 30: 76.5") << 0 << 255 << 30 << 76;
    QTest::newRow("half up to even") << 1 << 0 << 50 << 0;
    QTest::newRow("half up to even, odd") << 3 << 0 << 50 << 2;
    QTest::newRow("100 keeps the picture") << 200 << 17 << 100 << 17;
    QTest::newRow("0 copies the watermark") << 200 << 17 << 0 << 200;
    // At 150 the sum is 0 × −0.5 + 255 × 1.5 = 382.5, which is held at 255.
    QTest::newRow("beyond 100 stays a channel") << 0 << 255 << 150 << 255;
  }
  void blend() {
    QFETCH(int, m);
    QFETCH(int, b);
    QFETCH(int, a);
    QFETCH(int, result);
    QCOMPARE(BlendChannel(m, b, a), result);
  }

  void origin_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("mark");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QPoint>("origin");
    // The origin is percent / 100 × (picture − mark) on each axis, rounded half to even: 50 % of
    // (800 − 200) = 300 and of (600 − 100) = 250.
    QTest::newRow("middle") << QSize(800, 600) << QSize(200, 100) << "50"
                            << "50" << QPoint(300, 250);
    QTest::newRow("bottom right") << QSize(800, 600) << QSize(200, 100) << "100"
                                  << "100" << QPoint(600, 500);
    QTest::newRow("top left") << QSize(800, 600) << QSize(200, 100) << "0"
                              << "0" << QPoint(0, 0);
    // 50 % of 101 is 50.5, rounded to 50; with 103 the half gives 51.5, rounded to 52.
    QTest::newRow("50.5 to even") << QSize(301, 300) << QSize(200, 100) << "50"
                                  << "50" << QPoint(50, 100);
    QTest::newRow("51.5 to even") << QSize(303, 300) << QSize(200, 100) << "50"
                                  << "50" << QPoint(52, 100);
    // The percentage is rounded to a whole number first, 48.5 → 48, giving 48 % of 200 = 96; the
    // unreadable top falls back to 50, giving 100.
    QTest::newRow("percent rounded first") << QSize(400, 300) << QSize(200, 100) << "48.5"
                                           << "x" << QPoint(96, 100);
  }
  void origin() {
    QFETCH(QSize, picture);
    QFETCH(QSize, mark);
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QPoint, origin);
    WatermarkSettings s;
    s.left = left;
    s.top = top;
    QCOMPARE(WatermarkOrigin(picture, mark, s), origin);
  }

  // Either kind draws only when the picture is wider and taller than both
  // the text canvas and the watermark picture.
  void fitTest_data() {
    QTest::addColumn<bool>("pictureKind");
    QTest::addColumn<QString>("limit");  // which size the picture matches
    QTest::addColumn<bool>("drawn");
    // For each kind, one row per limiting size, where the picture only equals that size and
    // nothing is drawn, plus one row where it is one larger everywhere.
    for (bool pictureKind : {false, true}) {
      const char* kind = pictureKind ? "picture kind, " : "text kind, ";
      for (const char* limit : {"canvas width", "canvas height", "picture width", "picture height"})
        QTest::newRow(qPrintable(kind + QString(limit))) << pictureKind << limit << false;
      QTest::newRow(qPrintable(kind + QString("one larger"))) << pictureKind << "" << true;
    }
  }
  void fitTest() {
    QFETCH(bool, pictureKind);
    QFETCH(QString, limit);
    QFETCH(bool, drawn);
    // The text canvas is wide and low, the watermark picture narrow and high.
    Watermark w = PictureMark(Filled(30, 60, qRgb(255, 255, 255)), "30");
    w.settings.kind = pictureKind ? WatermarkKind::Picture : WatermarkKind::Text;
    w.settings.text = QStringLiteral("WWWWWWWWWW");
    // The canvas size comes from the text and font; the check guards the shape the rows depend on,
    // a canvas wider than 30 and lower than 60.
    const QSize canvas = TextCanvasSize(w);
    QVERIFY(canvas.width() > 30 && canvas.height() < 60);
    // Starting point: one wider than the canvas, which is already wider than the 30-wide picture,
    // and 61 high, one above the picture, which is already taller than the canvas.
    int width = canvas.width() + 1;
    int height = 61;
    if (limit == "canvas width") width = canvas.width();
    if (limit == "picture height") height = 60;
    // For these two limits the watermark picture is reshaped so the tested size becomes the larger
    // of the two in its direction, and the picture is made to equal exactly that size.
    if (limit == "canvas height" || limit == "picture width") {
      // Shapes where that size is the larger one.
      w.picture = limit == "canvas height" ? Filled(30, canvas.height() - 1, qRgb(255, 255, 255))
                                           : Filled(canvas.width() + 5, 10, qRgb(255, 255, 255));
      width = limit == "picture width" ? canvas.width() + 5 : canvas.width() + 1;
      height = limit == "canvas height" ? canvas.height() : canvas.height() + 1;
    }
    const QImage before = Filled(width, height, qRgb(10, 20, 30));
    QImage picture = before;
    RenderWatermark(picture, w);
    // Drawing is detected as any changed pixel.
    QCOMPARE(picture != before, drawn);
  }

  // The text pixels are the canvas's pure white pixels at the origin, in the
  // exact colour, whatever the transparency.
  void textPixels_data() {
    QTest::addColumn<QString>("transparency");
    QTest::newRow("30") << "30";
    QTest::newRow("100") << "100";
  }
  void textPixels() {
    QFETCH(QString, transparency);
    Watermark w = TextMark();
    w.settings.fontSize = QStringLiteral("20");
    w.settings.transparency = transparency;
    w.settings.red = QStringLiteral("12");
    w.settings.green = QStringLiteral("200");
    w.settings.blue = QStringLiteral("99");
    const QImage canvas = TextCanvas(w);
    // TextCanvas and TextCanvasSize must agree, since the origin below is computed from the canvas
    // size.
    QCOMPARE(canvas.size(), TextCanvasSize(w));
    const QImage before = Filled(400, 300, qRgb(1, 2, 3));
    QImage picture = before;
    RenderWatermark(picture, w);
    // The text kind places the text canvas, not the watermark picture, at the origin.
    const QPoint o = WatermarkOrigin(picture.size(), canvas.size(), w.settings);
    int text = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QPoint c(x - o.x(), y - o.y());
        // Only pure white canvas pixels count as text; grey edge pixels and everything outside the
        // canvas must leave the picture untouched.
        const bool white = canvas.rect().contains(c) && canvas.pixel(c) == qRgb(255, 255, 255);
        QCOMPARE(picture.pixel(x, y), white ? qRgb(12, 200, 99) : before.pixel(x, y));
        text += white;
      }
    // A lower bound on text pixels, so an empty canvas cannot pass the loop trivially.
    QVERIFY(text > 20);
  }

  // Every watermark pixel is blended, no colour counts as transparent, and
  // each rendering blends over what the picture already holds.
  void pictureBlendAddsUp() {
    // Mostly white with one coloured pixel: white is blended like any other colour rather than
    // skipped as transparent.
    QImage mark(4, 2, QImage::Format_RGB32);
    mark.fill(qRgb(255, 255, 255));
    mark.setPixel(1, 0, qRgb(0, 128, 255));
    const Watermark w = PictureMark(mark, "30");
    // Larger than the text canvas, which is tested for either kind.
    const QImage before = Filled(61, 41, qRgb(0, 255, 100));
    QImage picture = before;
    QRgb expect = qRgb(0, 255, 100);
    QRgb expectWhite = expect;
    // Three renderings on the same picture; the expected colours are chained through BlendChannel,
    // so each round must blend over the previous result, not the original.
    for (int round = 0; round < 3; ++round) {
      RenderWatermark(picture, w);
      expect = qRgb(BlendChannel(0, qRed(expect), 30), BlendChannel(128, qGreen(expect), 30),
                    BlendChannel(255, qBlue(expect), 30));
      expectWhite =
          qRgb(BlendChannel(255, qRed(expectWhite), 30), BlendChannel(255, qGreen(expectWhite), 30),
               BlendChannel(255, qBlue(expectWhite), 30));
      // Origin (28.5, 19.5) rounds to (28, 20).
      QCOMPARE(Changed(before, picture), QRect(28, 20, 4, 2));
      // Picture pixel (29, 20) is watermark pixel (1, 0), the coloured one; (28, 21) is watermark
      // (0, 1), white.
      QCOMPARE(picture.pixel(29, 20), expect);
      QCOMPARE(picture.pixel(28, 21), expectWhite);
    }
    QCOMPARE(qRed(picture.pixel(28, 21)), 248);  // 0, 178.5 → 178, 231.9 → 232, 248.1 → 248
  }

  // Positions beyond 0 to 100 % put the watermark partly outside: only the
  // part inside is drawn.
  void clippedToThePicture() {
    // Transparency 0 copies the watermark colour exactly, so any touched pixel shows as changed.
    Watermark w = PictureMark(Filled(4, 4, qRgb(255, 0, 0)), "0");
    w.settings.left = QStringLiteral("300");
    w.settings.top = QStringLiteral("-100");
    // 104 − 4 = 100 and 60 − 4 = 56, so left percentages map one to one onto x and top −100 %
    // gives y = −56.
    const QImage before = Filled(104, 60, qRgb(0, 0, 0));
    QImage picture = before;
    RenderWatermark(picture, w);  // origin (300, -56): nothing inside
    QCOMPARE(picture, before);
    w.settings.left = QStringLiteral("102");
    w.settings.top = QStringLiteral("-5");  // origin (102, -2.8 → -3)
    RenderWatermark(picture, w);
    // x = 102 to 105 and y = −3 to 0 overlap the picture only in columns 102 and 103 of row 0.
    QCOMPARE(Changed(before, picture), QRect(102, 0, 2, 1));
  }

  // --- picture files -------------------------------------------------------

  void describePicture_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Different odd width and height, so a swapped or misread size field shows.
    const QImage image = Filled(321, 123, qRgb(90, 160, 30));
    QTest::newRow("bmp") << Encoded(image, "bmp") << 321 << 123;
    QTest::newRow("gif") << sandbox::PictureBytes("/x_321x123.gif") << 321 << 123;
    QTest::newRow("baseline jpeg") << Encoded(image, "jpeg") << 321 << 123;
    QTest::newRow("progressive jpeg") << Encoded(image, "jpeg", true) << 321 << 123;
    QTest::newRow("jpeg with exif") << JpegWithExif(image) << 321 << 123;
    // Width 48 and height 32 land in bytes 6 and 7 of a 22-byte header.
    QTest::newRow("icon") << Header(QByteArray("\0\0\1\0\1\0", 6), 22, {{6, 48 + 256 * 32}}) << 48
                          << 32;
    // 700 at offset 312 and 900 at 314 are expected back as height 700, width 900, so the two
    // fields are read in that order.
    QTest::newRow("placeable metafile")
        << Header("\xD7\xCD\xC6\x9A", 316, {{312, 700}, {314, 900}}) << 900 << 700;
    // PNG is not described: its size stays 0 × 0 even though the bytes are valid.
    QTest::newRow("png") << Encoded(image, "png") << 0 << 0;
    QTest::newRow("truncated jpeg") << Encoded(image, "jpeg").left(100) << 0 << 0;
    // A marker with its length cut off at the end of the data must stop the walk with 0 × 0, not
    // read beyond the bytes.
    QTest::newRow("jpeg marker at the end") << QByteArray("\xFF\xD8\xFF\xE0\x00", 5) << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
  }
  void describePicture() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QVERIFY(WriteBytes(Path("p.bin"), bytes));
    const PictureDescription d = DescribePictureFile(Path("p.bin"));
    QCOMPARE(d.width, width);
    QCOMPARE(d.height, height);
    // The byte count is the file length whether or not a size was found.
    QCOMPARE(d.bytes, bytes.size());
  }

  void describedSize_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Kilobytes are bytes / 1024 with at most two decimals, trailing zeros and the leading zero
    // dropped, the point always kept: 46315 / 1024 = 45.229 → "45.23", 512 → ".5", 0 → ".".
    QTest::newRow("two decimals") << qint64(46315) << " 800 × 600 (45.23 KB)";
    QTest::newRow("whole keeps its point") << qint64(45 * 1024) << " 800 × 600 (45. KB)";
    QTest::newRow("no leading zero") << qint64(512) << " 800 × 600 (.5 KB)";
    QTest::newRow("nothing") << qint64(0) << " 800 × 600 (. KB)";
    // 1024011 / 1024 = 1000.0107, shown as 1000.01; the oversized rows use this same length as
    // just over the limit.
    QTest::newRow("1000.01") << qint64(1024011) << " 800 × 600 (1000.01 KB)";
  }
  void describedSize() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE((PictureDescription{800, 600, bytes}.Text()), text);
  }

  void describeMissingFile() {
    // A missing file describes as 0 × 0 with no bytes.
    QCOMPARE(DescribePictureFile(Path("none.jpg")).Text(), QStringLiteral(" 0 × 0 (. KB)"));
  }

  void pictureName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");
    // Matched on the extension, case-insensitively, among jpg, jpeg, png, gif and bmp; the full
    // path or URL before it does not matter.
    QTest::newRow("jpg") << "http://img.example.com/a.jpg" << true;
    QTest::newRow("capitals") << "D:\\shop\\A.JPG" << true;
    QTest::newRow("jpeg") << "a.Jpeg" << true;
    QTest::newRow("png") << "a.png" << true;
    QTest::newRow("gif") << "a.gif" << true;
    QTest::newRow("bmp") << "a.BMP" << true;
    QTest::newRow("other") << "a.webp" << false;
    QTest::newRow("blank") << "   " << false;
    // A name containing "tongji" or the statistics host is refused whatever its extension.
    QTest::newRow("tongji") << "http://tongji.example.com/p.gif" << false;
    QTest::newRow("statistics host") << "http://c.cnzz.com/p.gif" << false;
  }
  void pictureName() {
    QFETCH(QString, name);
    QFETCH(bool, picture);
    QCOMPARE(IsPictureName(name, kStatisticsHost), picture);
  }

  void oversized_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("oversized");
    // Oversized means width or height above 1000, or a length above 1000 KB; exactly 1000 × 1000
    // and exactly 1024000 bytes pass.
    QTest::newRow("1001 wide") << "a.bmp" << 1001 << 200 << 54 << true;
    QTest::newRow("1001 high") << "a.bmp" << 200 << 1001 << 54 << true;
    QTest::newRow("1000 × 1000") << "a.bmp" << 1000 << 1000 << 54 << false;
    QTest::newRow("1000 KB") << "a.bmp" << 10 << 10 << 1024000 << false;
    QTest::newRow("1000.01 KB") << "a.bmp" << 10 << 10 << 1024011 << true;
    // A name that is not a picture name is never oversized, whatever its header says.
    QTest::newRow("no picture name") << "a.txt" << 2000 << 2000 << 54 << false;
  }
  void oversized() {
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, length);
    QFETCH(bool, oversized);
    // A BMP-like header of the given length, with width and height as 16-bit values at offsets 18
    // and 22.
    QVERIFY(WriteBytes(Path(name), Header("BM", length, {{18, width}, {22, height}})));
    QCOMPARE(IsOversizedPicture(Path(name), kStatisticsHost), oversized);
  }

  // One stored picture: rewritten as a watermarked JPEG under its own name,
  // or left byte for byte as it was.
  void pictureFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<WatermarkOutcome>("outcome");
    QTest::newRow("jpeg") << "a.JPG" << sandbox::PictureBytes("/a_400x300.jpg")
                          << WatermarkOutcome::Written;
    // A GIF or BMP is rewritten as JPEG data but keeps its original name and extension.
    QTest::newRow("gif keeps its name")
        << "b.GIF" << sandbox::PictureBytes("/b_400x300.gif") << WatermarkOutcome::Written;
    QTest::newRow("bmp") << "c.BMP" << sandbox::PictureBytes("/c_400x300.bmp")
                         << WatermarkOutcome::Written;
    QTest::newRow("1000 × 1000") << "d.jpg" << sandbox::PictureBytes("/d_1000x1000.jpg")
                                 << WatermarkOutcome::Written;
    QTest::newRow("png") << "e.PNG" << sandbox::PictureBytes("/e_400x300.png")
                         << WatermarkOutcome::NotAPicture;
    // The content decides, not the name: PNG data under a jpg name is still not a picture.
    QTest::newRow("png named jpg")
        << "f.jpg" << sandbox::PictureBytes("/f_400x300.png") << WatermarkOutcome::NotAPicture;
    QTest::newRow("page") << "g.jpg" << sandbox::BrokenPicturePage()
                          << WatermarkOutcome::NotAPicture;
    QTest::newRow("1001 wide") << "h.jpg" << sandbox::PictureBytes("/h_1001x200.jpg")
                               << WatermarkOutcome::Oversized;
    // A parameterless marker right after the start: the header walk reads
    // its "length" and lands past the end (0 × 0), the decoder skips it and
    // knows the size. Too large, it is left alone without being decoded.
    const auto hidden = [](QByteArray jpeg) { return jpeg.insert(2, "\xFF\x01", 2); };
    QTest::newRow("hidden size, 1200 × 1200")
        << "i.jpg" << hidden(sandbox::PictureBytes("/i_1200x1200.jpg"))
        << WatermarkOutcome::Oversized;
    QTest::newRow("hidden size, 400 × 300")
        << "j.jpg" << hidden(sandbox::PictureBytes("/j_400x300.jpg")) << WatermarkOutcome::Written;
  }
  void pictureFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(WatermarkOutcome, outcome);
    const QString path = Path(name);
    QVERIFY(WriteBytes(path, bytes));
    // A known set of permissions, so the check after the rewrite compares against values the test
    // chose.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, permissions));
    const QFileDevice::Permissions before = QFile::permissions(path);
    Watermark w = PictureMark(Filled(100, 50, qRgb(255, 255, 255)), "30");
    QCOMPARE(WatermarkPictureFile(path, w, kStatisticsHost), outcome);
    const QByteArray after = ReadBytes(path);
    // For every outcome other than Written the file must come back byte for byte.
    if (outcome != WatermarkOutcome::Written) {
      QCOMPARE(after, bytes);
      return;
    }
    // Whatever the input format, the result starts as a JPEG stream does.
    QVERIFY(after.startsWith("\xFF\xD8\xFF"));
    // Replaced in place: no temporary file left, the permissions kept.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QCOMPARE(QFile::permissions(path), before);
    // The expected result renders the same watermark onto the decoded original in RGB32, the
    // format the rendering is tested in.
    QImage original = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    QImage expected = original;
    RenderWatermark(expected, w);
    const QImage got = QImage::fromData(after).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(got.size(), original.size());
    // The picture kind places the watermark picture, so its size and origin give the area to
    // check.
    const QRect mark(WatermarkOrigin(got.size(), w.picture.size(), w.settings), w.picture.size());
    // Exactly the rendering, encoded at quality 80.
    QVERIFY(after == Encoded(expected, "jpeg", false, 80));
    // JPEG loss allows small differences, both inside the watermark and over the whole picture.
    QVERIFY(MeanDifference(got, expected, mark) < 4);
    QVERIFY(MeanDifference(got, expected, got.rect()) < 4);
    // Inside the watermark area the result must differ clearly from the original, so a rewrite
    // without the watermark fails.
    QVERIFY(MeanDifference(got, original, mark) > 20);
  }

  void missingFile() {
    // A missing file gives Missing without creating anything.
    QCOMPARE(WatermarkPictureFile(Path("none.jpg"), TextMark(), kStatisticsHost),
             WatermarkOutcome::Missing);
  }

  // A failed encoding leaves the file as it was.
  void saveJpegFailureKeepsTheFile() {
    QVERIFY(WriteBytes(Path("a.jpg"), "old"));
    // A null image fails and leaves the existing file's bytes untouched.
    QVERIFY(!SaveJpeg(QImage(), Path("a.jpg"), 80));
    QCOMPARE(ReadBytes(Path("a.jpg")), QByteArray("old"));
    // A missing folder makes the save fail rather than create it.
    QVERIFY(!SaveJpeg(Filled(4, 4, 0), Path("no/such/folder/a.jpg"), 80));
    QVERIFY(SaveJpeg(Filled(4, 4, 0), Path("a.jpg"), 80));
    QCOMPARE(QImage(Path("a.jpg")).size(), QSize(4, 4));
  }

  // The watermark in force without the window: "setsy.txt" and the picture
  // it names, else "sy_pic2.jpg", else the built-in sample.
  void watermarkOfTheFolder_data() {
    QTest::addColumn<QString>("kind");  // empty: no "setsy.txt"
    QTest::addColumn<QString>("name");  // the path's name in the folder
    QTest::addColumn<bool>("standBy");  // "sy_pic2.jpg" is there
    QTest::addColumn<QSize>("size");
    // Each source has its own size, so the loaded picture's size shows which one was chosen.
    const QSize own(31, 17), standBy(41, 23), sample(227, 99);
    QTest::newRow("no file") << ""
                             << "" << true << sample;
    QTest::newRow("text kind") << "文字水印"
                               << "logo.gif" << true << sample;
    QTest::newRow("picture kind") << "图片水印"
                                  << "logo.gif" << true << own;
    QTest::newRow("no path") << "图片水印"
                             << "" << true << sample;
    // A path that names a missing file falls back to "sy_pic2.jpg"; with that gone too, the
    // built-in sample is used.
    QTest::newRow("missing picture") << "图片水印"
                                     << "gone.gif" << true << standBy;
    QTest::newRow("missing both") << "图片水印"
                                  << "gone.gif" << false << sample;
    // Here the named file exists, yet the sample is used rather than it or "sy_pic2.jpg".
    QTest::newRow("capital extension") << "图片水印"
                                       << "LOGO.JPG" << true << sample;
    // The path is cut at its "#", and the result is the sample, not the stand-by picture.
    QTest::newRow("path cut at #") << "图片水印"
                                   << "lo#go.gif" << true << sample;
  }
  void watermarkOfTheFolder() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, standBy);
    QFETCH(QSize, size);
    // All candidate files are written for every row; cleanup removes them before the next.
    QVERIFY(WriteBytes(Path("logo.gif"), sandbox::PictureBytes("/logo_31x17.gif")));
    QVERIFY(WriteBytes(Path("LOGO.JPG"), Encoded(Filled(31, 17, 0), "jpeg")));
    QVERIFY(WriteBytes(Path("lo#go.gif"), sandbox::PictureBytes("/logo_31x17.gif")));
    if (standBy) QVERIFY(WriteBytes(Path("sy_pic2.jpg"), Encoded(Filled(41, 23, 0), "jpeg")));
    if (!kind.isEmpty()) {
      // An empty name leaves the path field empty, after the final "#".
      const QString path = name.isEmpty() ? QString() : Path(name);
      // The text is "x" and the other values are the defaults; only the kind and the path vary
      // between rows.
      QVERIFY(WriteGbkFile(Path("setsy.txt"), kind + "#x#16#30#255#0#0#50#50#" + path + "\r\n"));
    }
    QCOMPARE(LoadWatermark(dir_.path()).picture.size(), size);
  }

  void samplePictures() {
    // The built-in samples have fixed sizes; the watermark sample's size is the one expected in
    // the fallback rows above.
    QCOMPARE(SampleItemPicture().size(), QSize(543, 398));
    QCOMPARE(SampleWatermarkPicture().size(), QSize(227, 99));
  }

  // dir_ is created once for the whole object, so every test function checks that it exists.
  void init() { QVERIFY(dir_.isValid()); }
  void cleanup() {
    // Removes only the files in the shared folder, so each test and data row starts from an empty
    // folder.
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(Path(name));
  }

 private:
  QTemporaryDir dir_;
};

// Unlike a guiless main, this creates a GUI application object, which drawing text with fonts
// requires.
QTEST_MAIN(TestWatermark)
#include "test_watermark.moc"
