// OpenWebAddress hands the browser nothing but a plain http:// or https:// address.
#include <QtTest>

#include "prompts/headless_prompts.h"
#include "prompts/openweb.h"

using namespace rivulo;

// Data-driven test: each row gives the input text, the value OpenWebAddress must return, and the
// one address HeadlessPrompts must record as opened, with empty meaning none.
class TestOpenWeb : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void openWebAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("opened");
    QTest::newRow("address") << "http://host/" << 1 << "http://host/";
    // Blanks around the address are trimmed, so the recorded address has none.
    QTest::newRow("blanks around") << "  http://host/help.htm?a=1  " << 1
                                   << "http://host/help.htm?a=1";
    QTest::newRow("with port") << "http://127.0.0.1:8080/x" << 1 << "http://127.0.0.1:8080/x";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("blanks") << "   " << 0 << "";
    QTest::newRow("no http") << "www.example.com" << 0 << "";
    QTest::newRow("https") << "https://host/help.htm" << 1 << "https://host/help.htm";
    // Text after an https address rejects the whole input instead of opening its leading part.
    QTest::newRow("https command after") << "https://host/ & calc.exe" << 0 << "";
    QTest::newRow("other scheme") << "ftp://host/" << 0 << "";
    QTest::newRow("upper case scheme") << "HTTP://host/" << 0 << "";
    // Holding "http://" somewhere is not enough: the text could name a
    // program for the system to start.
    QTest::newRow("program before") << "calc.exe http://x" << 0 << "";
    QTest::newRow("command after") << "http://host/ & calc.exe" << 0 << "";
    QTest::newRow("file") << "file:///etc/passwd?http://x" << 0 << "";
    // An address with no host gives 0, whether the text ends here or goes straight on to a path.
    QTest::newRow("no host") << "http://" << 0 << "";
    QTest::newRow("no host path") << "http:///path" << 0 << "";
  }
  void openWebAddress() {
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, opened);
    HeadlessPrompts prompts;
    QCOMPARE(OpenWebAddress(prompts, text), result);
    // When the result is 0 nothing may be opened, so the recorded list must be empty rather than
    // hold an empty string.
    QCOMPARE(prompts.openedAddresses, opened.isEmpty() ? QStringList() : QStringList{opened});
  }
};

QTEST_GUILESS_MAIN(TestOpenWeb)
#include "test_openweb.moc"
