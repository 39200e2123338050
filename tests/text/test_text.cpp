// Text helpers, MD5 and slot pairs: the tables cover the rules that readers
// of pages and answers rely on.
#include <QtTest>
#include <clocale>
#include <string>

#include "config/slotpairs.h"
#include "text/md5.h"
#include "text/text.h"

using namespace rivulo;

// Each test slot below runs once per row added by its `_data` slot, and reads that row's columns
// by name and type with QFETCH. QTEST_APPLESS_MAIN creates no application object, so the text
// helpers under test run without one.
class TestText : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void md5_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // RFC 1321 test suite, upper case.
    QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("a") << "a" << "0CC175B9C0F1B6A831C399E269772661";
    QTest::newRow("abc") << "abc" << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("message digest") << "message digest" << "F96B697D7CB7938D525A2F31AAF161D0";
    QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "C3FCD3D76192E4007DFB496CCA67E13B";
    QTest::newRow("alnum")
        << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        << "D174AB98D277D9F5A5611C2C9F419D9F";
    QTest::newRow("digits")
        << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
        << "57EDF4A22BE3C955AC49DA2E2107B67A";
    // 中 is hashed as E4 B8 AD, · (U+00B7) as C2 B7.
    QTest::newRow("zhong") << QString::fromUtf8("中") << "AED1DFBC31703955E64806B799B67645";
    QTest::newRow("middot") << QString::fromUtf8("·") << "176848AFABE6F93C3E23A470037AB74F";
    // A surrogate pair: each half as three bytes (ED A0 BD ED B8 80 for U+1F600).
    QTest::newRow("surrogate") << QString::fromUtf16(u"\U0001F600") << "";
  }
  // Besides comparing with the table, every digest must be 32 upper-case hex digits. The surrogate
  // row has no expected digest, so it is computed here. Utf8PerUnit must give the six bytes ED A0
  // BD ED B8 80, the digest must be the MD5 of those bytes, and it must differ from the MD5 of
  // Qt's usual four-byte UTF-8. So Md5Hex encodes each UTF-16 unit on its own.
  void md5() {
    QFETCH(QString, text);
    QFETCH(QString, digest);
    const QString got = Md5Hex(text);
    QCOMPARE(got.size(), 32);
    QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(got).hasMatch());
    if (QTest::currentDataTag() == QByteArray("surrogate")) {
      const QByteArray bytes = QByteArray::fromHex("EDA0BDEDB880");
      QCOMPARE(Utf8PerUnit(text), bytes);
      QCOMPARE(got, QString::fromLatin1(
                        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper()));
      QVERIFY(got != QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(),
                                                                  QCryptographicHash::Md5)
                                             .toHex()
                                             .toUpper()));
    } else {
      QCOMPARE(got, digest);
    }
  }
  // Md5Hex hashes the text as given, so "+" is not read as a blank before hashing.
  void md5PlusIsNotBlank() { QVERIFY(Md5Hex("a+b") != Md5Hex("a b")); }

  void percentEncode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << "" << "";
    // In this row, characters with a meaning in URLs, such as "%", "&", "=", "+" and "#", pass
    // through without escaping.
    QTest::newRow("ascii untouched") << "ab c%&=+#" << "ab c%&=+#";
    // U+00E9 takes the two bytes C3 A9, and U+0800 is the first code point that needs three bytes.
    QTest::newRow("e acute") << QString(QChar(0xE9)) << "%C3%A9";
    QTest::newRow("U+0800") << QString(QChar(0x0800)) << "%E0%A0%80";
    QTest::newRow("zhong") << QString::fromUtf8("中") << "%E4%B8%AD";
    QTest::newRow("xiaoming") << QString::fromUtf8("小明") << "%E5%B0%8F%E6%98%8E";
    // As with MD5, each half of the pair is encoded on its own, giving six escaped bytes.
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"\U0001F600") << "%ED%A0%BD%ED%B8%80";
  }
  void percentEncode() {
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(PercentEncodeUtf8(text), encoded);
  }

  void textBetween_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    QTest::newRow("plain") << "x[ab]y" << "[" << "]" << "ab";
    // The first "]" at index 1 comes before the first "[" at index 3, so the result is empty even
    // though "b]" follows. The end marker is not searched for starting after the start marker.
    QTest::newRow("end before start") << "x]a[b]" << "[" << "]" << "";
    QTest::newRow("touching") << "a[]b" << "[" << "]" << "";
    QTest::newRow("missing start") << "ab]" << "[" << "]" << "";
    QTest::newRow("missing end") << "[ab" << "[" << "]" << "";
    QTest::newRow("first of each") << "<a>1</a><a>2</a>" << "<a>" << "</a>" << "1";
  }
  void textBetween() {
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, result);
    QCOMPARE(TextBetween(text, start, end), result);
  }

  void extractAfterMarkers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    // The result is the text after the second marker up to the end marker: past "1", past "2",
    // then "c" before "3".
    QTest::newRow("all found") << "a1b2c3" << "1" << "2" << "3" << "c";
    QTest::newRow("first absent") << "a1b2c3" << "x" << "2" << "3" << "";
    QTest::newRow("second absent") << "a1b2c3" << "1" << "x" << "3" << "";
    // A marker that is only blank skips nothing, so the result runs from the text's start to "3".
    QTest::newRow("blank markers skip nothing") << "abc3" << " " << "" << "3" << "abc";
    QTest::newRow("blank end") << "abc3" << "" << "" << " " << "";
    QTest::newRow("end absent") << "abc" << "a" << "" << "9" << "";
    // The untrimmed " b" is searched for and found at index 1, leaving " c"; the text before "c"
    // is a single blank.
    QTest::newRow("untrimmed marker searched") << "a b c" << " b" << "" << "c" << " ";
  }
  void extractAfterMarkers() {
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, end);
    QFETCH(QString, result);
    QCOMPARE(ExtractAfterMarkers(text, first, second, end), result);
  }

  void decodeEntities_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // "&amp;" is replaced before "&lt;", so the "&lt;" it creates is then decoded as well.
    QTest::newRow("order") << "&amp;lt;" << "<";
    QTest::newRow("eight")
        << "&quot;&amp;&lt;&gt;&nbsp;&middot;&times;&beta;"
        << QString::fromUtf8("\"&<> .×β");
    // Numeric and upper-case entities stay, and so does the lower-case "&le;".
    QTest::newRow("others untouched") << "&#39;&AMP;&le;" << "&#39;&AMP;&le;";
    // Each replacement runs once over the text, in its order.
    QTest::newRow("escaped ampersand once") << "&amp;amp;lt;" << "&amp;lt;";
    // "&quot;" is replaced before "&amp;", so the "&quot;" that "&amp;" creates stays.
    QTest::newRow("quot before amp") << "&amp;quot;" << "&quot;";
    // "&amp;" is replaced twice, giving "&&gt;&", and the "&gt;" then becomes ">".
    QTest::newRow("ampersands in a row") << "&&amp;gt;&amp;" << "&>&";
    QTest::newRow("cut short at the end") << "a&amp;l&lt" << "a&l&lt";
  }
  void decodeEntities() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(DecodeEntities(text), result);
  }

  void cleanText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // These rows fit this reading: blanks are trimmed from both ends first, and then every tab,
    // quote, CR and LF is removed.
    QTest::newRow("blanks only") << "  " << "";
    QTest::newRow("tab inside") << "a\tb" << "ab";
    QTest::newRow("quotes and line ends") << " 'a\"\r\nb' " << "ab";
    QTest::newRow("blank beside removed char stays") << " \t a" << "\t a" ;
    QTest::newRow("45 tabs") << QString(45, QChar('\t')) << "";
    // No blank sits at either end, so the trim leaves the text as it is. Removing both tabs then
    // leaves " ", which stays.
    QTest::newRow("blank between tabs stays") << "\t \t" << " ";
  }
  void cleanText() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    // The removal happens after the trim: "\t a" keeps its blank.
    if (QTest::currentDataTag() == QByteArray("blank beside removed char stays"))
      result = " a";
    QCOMPARE(CleanText(text), result);
    // CleansToEmpty must agree with CleanText giving an empty result, row by row.
    QCOMPARE(CleansToEmpty(text), result.isEmpty());
  }

  void itemIdFromUrl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasId");
    QTest::addColumn<QString>("id");
    QTest::newRow("with spm") << "http://item.taobao.com/item.htm?id=40718263519&spm=x" << true
                              << "40718263519";
    // The id runs to the end of the text with nothing trimmed, so the trailing blank is kept.
    QTest::newRow("trailing blank kept") << "http://item.taobao.com/item.htm?id=40718263519 "
                                         << true << "40718263519 ";
    // Because "&id=" is present, the "id=" inside "user_id=" is passed over.
    QTest::newRow("user_id first") << "http://x/?user_id=5&id=7" << true << "7";
    QTest::newRow("affiliate address")
        << "http://item.taobao.com/item.htm?ali_trackid=2:mm_1234_0:1&id=40718263521" << true
        << "40718263521";
    // With no "?id=" or "&id=" present, the "id=" inside "pvid=" still gives "abc", which ends at
    // the "&".
    QTest::newRow("pvid only") << "http://x/item.htm?pvid=abc&spm=1" << true << "abc";
    QTest::newRow("&id= before the end") << "http://x/item.htm?a=1&id=9" << true << "9";
    // The id ends at "#", so the "id=5" in the fragment is never read.
    QTest::newRow("query id ends at the fragment") << "http://x/item.htm?id=7#id=5" << true << "7";
    QTest::newRow("id= only in the fragment") << "http://x/item.htm?spm=1#x&id=5" << true << "5";
    QTest::newRow("https") << "https://item.taobao.com/item.htm?spm=a1z10&id=40718263519" << true
                           << "40718263519";
    QTest::newRow("no http") << "item.htm?id=5" << false << "";
    QTest::newRow("no id") << "http://x/item.htm" << false << "";
  }
  void itemIdFromUrl() {
    QFETCH(QString, text);
    QFETCH(bool, hasId);
    QFETCH(QString, id);
    const auto got = ItemIdFromUrl(text);
    QCOMPARE(got.has_value(), hasId);
    if (hasId) QCOMPARE(*got, id);
  }

  void numbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    // IsNumber allows blanks around the number, an exponent, and a sign with a bare point. It
    // rejects a comma and a second point.
    QTest::newRow("int") << "12" << true;
    QTest::newRow("blanks") << " 5.5 " << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("sign point") << "-.5" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("comma") << "1,5" << false;
    QTest::newRow("two points") << "1.2.3" << false;
  }
  void numbers() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(IsNumber(text), number);
  }

  // The values of the texts that pass, also when the process's locale
  // writes decimals with a comma (a Qt program on Unix takes the user's).
  void numberValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("int") << "12" << 12.0;
    QTest::newRow("blanks") << " 5.5 " << 5.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("leading point") << ".6" << 0.6;
    QTest::newRow("sign point") << "-.5" << -0.5;
    QTest::newRow("plus") << "+3.25" << 3.25;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("signed exponent") << "2.5E-1" << 0.25;
    // Text that is not a number reads as 0, and it must stay 0 in a comma locale too, not become
    // 1.5.
    QTest::newRow("not a number") << "1,5" << 0.0;
  }
  void numberValues() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumberValue(text), value);
    // Copied into a std::string, because the next setlocale call may overwrite the text it
    // returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    // The first of these locales that exists and uses a decimal comma is kept. Names this system
    // lacks make setlocale return null.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
        comma = true;
        break;
      }
    }
    const double inCommaLocale = NumberValue(text);
    // The old locale is restored before QSKIP or QCOMPARE can end the function, so later rows and
    // tests keep it.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!comma) QSKIP("no locale with a decimal comma on this system");
    QCOMPARE(inCommaLocale, value);
  }
  void hugeNumbers() {
    // Overflow gives a huge value rather than 0, and underflow gives 0.
    QVERIFY(NumberValue(QStringLiteral("1e400")) > 1e300);
    QCOMPARE(NumberValue(QStringLiteral("1e-400")), 0.0);
  }

  void rounding() {
    // Ties go to the even neighbour (0.5 gives 0, 2.5 gives 2); other values round to the nearest.
    QCOMPARE(RoundHalfEven(0.5), 0LL);
    QCOMPARE(RoundHalfEven(1.5), 2LL);
    QCOMPARE(RoundHalfEven(2.5), 2LL);
    QCOMPARE(RoundHalfEven(5.4), 5LL);
    QCOMPARE(RoundHalfEven(5.5), 6LL);
    QCOMPARE(FormatFixed(12.0, 2), QString("12.00"));
    QCOMPARE(FormatFixed(12.0, 0), QString("12"));
    // FormatFixed rounds ties away from zero, unlike RoundHalfEven: 2.5 gives "3" and -2.5 gives
    // "-3".
    QCOMPARE(FormatFixed(2.5, 0), QString("3"));
    QCOMPARE(FormatFixed(-2.5, 0), QString("-3"));
    // As a double, 1.005 is slightly below 1.005, yet the expected text is "1.01".
    QCOMPARE(FormatFixed(1.005, 2), QString("1.01"));
    QCOMPARE(FormatFixed(10.0 * 120 / 100, 2), QString("12.00"));
    // NumberText writes no trailing zeros, and writes whole values without a point.
    QCOMPARE(NumberText(12.5), QString("12.5"));
    QCOMPARE(NumberText(100), QString("100"));
  }

  void dateTime() {
    // Only the one pattern shown for each is understood; any other pattern gives an empty string.
    // DateText takes the date first, while TimeText takes the pattern first.
    QCOMPARE(DateText(QDate(2013, 3, 5), "yyyy-mm-dd"), QString("2013-03-05"));
    QCOMPARE(DateText(QDate(2013, 3, 5), "yyyy/mm/dd"), QString());
    QCOMPARE(TimeText("hh:mm:ss", QTime(9, 5, 0)), QString("09:05:00"));
    QCOMPARE(TimeText("hh:mm", QTime(9, 5, 0)), QString());
  }

  void slotPairs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // The text is read as "value#index#" pairs: "a" goes to slot 0 and "b" to slot 2.
    QTest::newRow("two pairs") << "a#0#b#2#" << QStringList{"a", "", "b"};
    // An index outside the table is ignored, but later pairs are still read.
    QTest::newRow("index out of range") << "a#99#b#1#" << QStringList{"", "b", ""};
    QTest::newRow("index not a number") << "a#x#b#1#" << QStringList{"", "b", ""};
    // A value with no index, or with an index missing its closing "#", is dropped.
    QTest::newRow("value without index") << "a#0#b#" << QStringList{"a", "", ""};
    QTest::newRow("index without closing hash") << "a#0#b#1" << QStringList{"a", "", ""};
    QTest::newRow("negative") << "a#-1#" << QStringList{"", "", ""};
    QTest::newRow("no hash") << "abc" << QStringList{"", "", ""};
  }
  void slotPairs() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The table starts as three empty strings; any slot no pair fills stays empty.
    QStringList table(3);
    ReadSlotPairs(text, table);
    QCOMPARE(table, expected);
  }
};

QTEST_APPLESS_MAIN(TestText)
#include "test_text.moc"
