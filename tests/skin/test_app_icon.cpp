// The program's icon: drawn in every size of the icon theme, a tile with a
// transparent surround, carried by the window library for the windows.
#include <QGuiApplication>
#include <QtTest>

#include "skin/icon.h"

using namespace rivulo;

class TestAppIcon : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void drawn_data() {
    QTest::addColumn<int>("size");
    for (int size : kIconSizes) QTest::newRow(qPrintable(QString::number(size))) << size;
  }
  void drawn() {
    QFETCH(int, size);
    const QImage icon = DrawAppIcon(size);
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);  // rounded corner
    QCOMPARE(icon.pixelColor(size - 1, size - 1).alpha(), 0);
    QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
    QCOMPARE(DrawAppIcon(size), icon);  // the same picture every time
    // The resource the build drew is this picture.
    const QImage carried(QStringLiteral(":/icon/rivulo-%1.png").arg(size));
    QCOMPARE(carried.convertToFormat(icon.format()), icon);
    QVERIFY(AppIcon().availableSizes().contains(QSize(size, size)));
  }
};

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
