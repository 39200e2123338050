// The main window with the program's actions against the offline world: a
// seller's afternoon from the window's buttons — a whole shop, a single item
// already listed, the address file out and back in, the data pack in the 5.x
// layout — through the window's own controls, so the window's Ui is the one
// the actions talk to.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "shell/startup.h"
#include "shell/window/actions.h"
#include "shell/window/main_window.h"
#include "skin/store.h"
#include "skin/window/border.h"
#include "skin/window/caption.h"
#include "watermark/window/watermark_window.h"
#include "web/files.h"
#include "web/text.h"
#include "world.h"

using namespace rivulo;

namespace {
const QString kShop = QStringLiteral("青柠小铺");
}  // namespace

class TestWindowActions : public QObject {
  Q_OBJECT

  sandbox::World world_;
  QTemporaryDir app_;
  QTemporaryDir out_;
  std::unique_ptr<TestOCX_new> window_;
  QStringList messages_;
  QStringList dialogAnswers_;

  template <typename T = QWidget>
  T* Find(const QString& name) {
    T* widget = window_->findChild<T*>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  void Click(const QString& button) {
    QVERIFY2(Find<QPushButton>(button)->isEnabled(), qPrintable(button + " is disabled"));
    Find<QPushButton>(button)->click();
  }
  void Add(const QString& mode, const QString& address) {
    Find<QComboBox>("Combo1")->setCurrentText(mode);
    Find<QLineEdit>("Text2")->setText(address);
    Click("Command7");
  }

 public:
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private Q_SLOTS:
  void initTestCase() {
    sandbox::WorldOptions options;
    options.catalogPath = QStringLiteral(RIVULO_DEMO_CATALOG);
    QString error;
    QVERIFY2(world_.Start(options, &error), qPrintable(error));
    QVERIFY2(world_.WriteIni(app_.path(), &error,
                             {{"web/short_wait_ms", "2000"}, {"web/long_wait_ms", "5000"}}),
             qPrintable(error));
    window_ = std::make_unique<TestOCX_new>(app_.path());
    window_->messageBox = [this](const QString& text) { messages_.append(text); };
    window_->confirmBox = [](const QString&) { return true; };
    window_->fileDialog = [this](const QString&, bool) {
      return dialogAnswers_.isEmpty() ? QString() : dialogAnswers_.takeFirst();
    };
    WireProgramActions(*window_);
    QVERIFY(RunWindowStartup(*window_));
    QVERIFY(!window_->context().serviceFolder.isEmpty());
    window_->show();
  }

  // After the load step: the address box holds the service's test item, the
  // site link the primary host, and the window its place and size.
  // RIVULO_SCREENSHOT=<folder> also keeps a picture of it.
  void afterStartUp() {
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(Find<QLineEdit>("Text2")->text(), world_.TestItemAddress());
    QCOMPARE(Find<QLabel>("Label3")->text(), world_.Primary().Root() + "/");
    QCOMPARE(window_->size(), QSize(807, 581));
    if (const QScreen* screen = window_->screen())
      QCOMPARE(window_->geometry().center(), screen->availableGeometry().center());
    QCOMPARE(Find<QLabel>("Label8")->text(), QStringLiteral("宝贝数:"));
    // The frame draws the service's skin, stored as "skin.jss".
    const QString skin = JoinPath(app_.path(), QStringLiteral("skin.jss"));
    QCOMPARE(Find<QVCAPTION>("QVCAPTION1")->Path(), skin);
    QCOMPARE(Find<QVBORDER>("QVBORDER3")->Path(), skin);
    QVERIFY(SkinStore::Shared().UsesFile(skin));
    const QString folder = qEnvironmentVariable("RIVULO_SCREENSHOT");
    if (!folder.isEmpty())
      QVERIFY(window_->grab().save(folder + "/main_window_started.png"));
  }

  void wholeShopThenDuplicate() {
    Add("整个店铺", world_.ShopRoot(kShop) + "/");
    const int listed = Find<QListWidget>("List1")->count();
    QVERIFY(listed > 20);
    QCOMPARE(Find<QLabel>("Label8")->text(), ItemList::CountLabel(listed));
    QCOMPARE(Find<QLabel>("Label6")->text(),
             QString("网址采集完成，成功采集%1条记录，重复记录0条").arg(listed));
    // The export and CSV location buttons come alive after the first add.
    QVERIFY(Find<QPushButton>("Command12")->isEnabled());
    QVERIFY(Find<QPushButton>("Command14")->isEnabled());

    // An item already listed, added on its own, is counted as a duplicate.
    const QString first = Find<QListWidget>("List1")->item(0)->text();
    Add("单件商品", ItemPageAddress(ItemList::EntryId(first), world_.Settings().ItemHost()));
    QCOMPARE(Find<QListWidget>("List1")->count(), listed);
    QCOMPARE(Find<QLabel>("Label6")->text(),
             QString("网址采集完成，成功采集%1条记录，重复记录1条").arg(listed));
    QVERIFY(messages_.isEmpty());
  }

  void addressFileOutAndBackIn() {
    const int listed = Find<QListWidget>("List1")->count();
    const QString file = out_.filePath("list.txt");
    dialogAnswers_ = {file};
    Click("Command3");
    QCOMPARE(messages_.takeLast(), QString("导出%1条网址完成").arg(listed));
    Click("Command11");
    QCOMPARE(Find<QLabel>("Label8")->text(), QString("宝贝数:0"));
    dialogAnswers_ = {file};
    Click("Command2");
    QCOMPARE(Find<QListWidget>("List1")->count(), listed);
    QVERIFY(Find<QLineEdit>("Text1")->text().endsWith(".csv"));
  }

  // The own-shop panel against the shop of the offline world: the nick
  // rules, the buttons during and after the query, the category import.
  void ownShopPanel() {
    QVERIFY(!Find<QPushButton>("Command13")->isEnabled());
    Find<QLineEdit>("Text8")->setText(QString(39, QLatin1Char('n')));
    Click("Command10");
    QCOMPARE(messages_.takeLast(), QStringLiteral("请输入输入掌柜名(淘宝ID)"));

    Find<QLineEdit>("Text8")->setText(QStringLiteral("青柠 小铺"));
    QList<bool> during;
    world_.SetLatency(std::chrono::milliseconds(100));
    QTimer::singleShot(20, this, [&] {
      during << Find<QPushButton>("Command10")->isEnabled()
             << Find<QPushButton>("Command13")->isEnabled();
    });
    Click("Command10");
    world_.SetLatency(std::chrono::milliseconds(0));
    QCOMPARE(during, (QList<bool>{false, false}));
    QVERIFY(Find<QPushButton>("Command10")->isEnabled());
    QVERIFY(Find<QPushButton>("Command13")->isEnabled());
    QCOMPARE(Find<QLineEdit>("Text8")->text(), kShop);
    QCOMPARE(Find<QLineEdit>("Text9")->text(), QStringLiteral("0"));
    QCOMPARE(Find<QLineEdit>("Text12")->text(), QStringLiteral("浙江/杭州"));
    auto* list2 = Find<QListWidget>("List2");
    QCOMPARE(list2->count(), 6);
    list2->item(1)->setSelected(true);
    list2->item(3)->setSelected(true);
    Click("Command13");
    QCOMPARE(Find<QLineEdit>("Text10")->text(), QStringLiteral("连衣裙,零食特产,"));
    QCOMPARE(Find<QLineEdit>("Text11")->text(), QStringLiteral(",1002,1004,"));
    QVERIFY(messages_.isEmpty());
  }

  void dataPackInTheFiveLayout() {
    const int listed = Find<QListWidget>("List1")->count();
    const QString csv = QDir::toNativeSeparators(out_.filePath("shop.csv"));
    dialogAnswers_ = {csv};
    Click("Command14");
    QCOMPARE(Find<QLineEdit>("Text1")->text(), csv);
    Find<QRadioButton>("Option3")->click();
    Click("Command12");
    // The demo shop's two broken description pictures keep their rows and
    // are named in the picture report.
    QCOMPARE(messages_, QStringList{"下载完成。\n有2张图片没有下载成功，请到：未下载成功的图片.txt查看"});
    QCOMPARE(Find<QLabel>("Label6")->text(),
             QString("下载完成,共下载%1个，成功下载%1个，下载失败0个").arg(listed));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    QVERIFY(text.startsWith("version 1.00\n"));
    QCOMPARE(text.count(QChar('\r')), listed);
    // The own shop's categories imported above are in every row.
    QCOMPARE(text.count(QStringLiteral(",1002,1004,")), listed);
    // Every control the run disabled is back, but the category import.
    for (const char* name : {"Command2", "Command3", "Command7", "Command12", "Command14"})
      QVERIFY2(Find<QPushButton>(name)->isEnabled(), name);
    QVERIFY(!Find<QPushButton>("Command13")->isEnabled());
  }

  // Closing the window during an export: the item in progress is finished
  // (a whole row or a failure line), the entries not reached go to the
  // failure list, and the window closes once the run has stopped.
  void closingDuringAnExport() {
    const int listed = Find<QListWidget>("List1")->count();
    const QString csv = QDir::toNativeSeparators(out_.filePath("closed.csv"));
    Find<QLineEdit>("Text1")->setText(csv);
    // The run selects each entry as it starts it: the third one closes.
    for (int i = 0; i < listed; ++i) window_->context().items.SetSelected(i, false);
    const auto closer = connect(&window_->context().items, &ItemList::SelectionChanged, this,
                                [this](int index, bool selected) {
                                  if (index == 2 && selected) window_->close();
                                });
    messages_.clear();
    Click("Command12");
    disconnect(closer);
    QVERIFY(!window_->isVisible());
    QVERIFY(messages_.isEmpty());  // no box waits for a person on the way out

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(file.readAll().mid(2));
    QStringList rows = text.split("\n\r");
    rows.removeFirst();  // the header lines
    for (const QString& row : rows)
      QCOMPARE(int(QString(row).remove('\n').count('\t')), 48);  // 49 columns, none cut off
    QFile failures(out_.filePath("closed/未下载成功的商品网址.txt"));
    QVERIFY(failures.open(QIODevice::ReadOnly));
    const int failed = int(failures.readAll().count("\r\n"));
    QCOMPARE(int(rows.size()) + failed, listed);
    QVERIFY(rows.size() <= 3);
    QVERIFY(failed >= listed - 3);
    // The program would end here; the tests go on with the window shown.
    window_->context().closing = false;
    window_->show();
  }

  // "设置水印" opens the watermark window, modeless and once; with "使用水印"
  // the export draws the window's unsaved watermark into the description
  // pictures, and its preview shows the last one.
  void watermarkFromTheWindow() {
    Click("Command6");
    auto* form = window_->findChild<FormWatermark*>();
    QVERIFY(form);
    QVERIFY(form->isVisible() && form->isWindow() && !form->isModal());
    Click("Command6");
    QCOMPARE(window_->findChildren<FormWatermark*>().size(), 1);
    form->findChild<QRadioButton*>("PictureKind")->click();
    form->findChild<QLineEdit*>("Transparency")->setText("10");
    const QImage sample = form->Preview();

    const QString csv = QDir::toNativeSeparators(out_.filePath("marked.csv"));
    Find<QLineEdit>("Text1")->setText(csv);
    Find<QCheckBox>("Check4")->setChecked(true);
    messages_.clear();
    Click("Command12");
    QCOMPARE(messages_, QStringList{"下载完成。\n有2张图片没有下载成功，请到：未下载成功的图片.txt查看"});
    QVERIFY(form->Preview() != sample);
    // The picture shown is the last stored one, which went to the pack as a
    // JPEG.
    QStringList stored;
    QDirIterator it(out_.filePath("marked"), {"*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) stored << it.next();
    QVERIFY(!stored.isEmpty());
    Find<QCheckBox>("Check4")->setChecked(false);
    const QPointer<FormWatermark> closed(form);
    form->close();
    QTRY_VERIFY(!closed);
  }

  // "软件升级" with the version the world publishes (this one): the forced
  // update is offered, the world's signed updater verified and started, and
  // every window closes.
  void updateButtonEndsTheProgram() {
    messages_.clear();
    QStringList questions;
    window_->confirmBox = [&](const QString& text) {
      questions << text;
      return true;
    };
    QStringList started;
    QByteArray startedBytes;
    window_->context().startProgram = [&](const QString& program, const QString& folder) {
      started << folder;
      QFile file(program);
      if (file.open(QIODevice::ReadOnly)) startedBytes = file.readAll();
      QFile::remove(program);
      QDir().rmdir(QFileInfo(program).absolutePath());
      return true;
    };
    Click("Command5");
    QCOMPARE(questions, QStringList{"现在已是最新版本：3.8，是否需要强制升级？"});
    // The verified copy of the world's updater, started in the application folder.
    QCOMPARE(started, QStringList{app_.path()});
    QFile kept(JoinPath(app_.path(), "upsoft.exe"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(startedBytes, kept.readAll());
    QVERIFY(messages_.isEmpty());
    QVERIFY(!window_->isVisible());
  }

  void cleanupTestCase() { window_.reset(); }
};

QTEST_MAIN(TestWindowActions)
#include "test_window_actions.moc"
