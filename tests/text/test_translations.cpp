// Qt's own texts read Chinese once the program has loaded Qt's catalog: the
// buttons of message boxes and the file and colour dialogs.
#include <QCoreApplication>
#include <QTest>

#include "text/translations.h"

using namespace rivulo;

// Each row looks up one of Qt's own texts by context and English source. It must come back in
// Chinese from the catalog that initTestCase loaded.
class TestTranslations : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The whole test case stops at once if no catalog loads, rather than every row failing on its
  // own.
  void initTestCase() { QVERIFY2(!LoadQtTranslations().isEmpty(), "qtbase_zh_CN not found"); }

  void qtTexts_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("message box OK") << "QPlatformTheme"
                                    << "OK"
                                    << "确定";
    QTest::newRow("message box Cancel") << "QPlatformTheme"
                                        << "Cancel"
                                        << "取消";
    QTest::newRow("file dialog Open") << "QFileDialog"
                                      << "Open"
                                      << "打开";
    QTest::newRow("file dialog Save As") << "QFileDialog"
                                         << "Save As"
                                         << "另存为";
    QTest::newRow("colour dialog") << "QColorDialog"
                                   << "Select Color"
                                   << "选择颜色";
  }
  void qtTexts() {
    QFETCH(QString, context);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // translate goes through the installed translators, so the result falls back to the English
    // text when the context or the source is missing from the catalog.
    QCOMPARE(
        QCoreApplication::translate(context.toUtf8().constData(), english.toUtf8().constData()),
        chinese);
  }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication object that the loaded translators are installed
// on.
QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
