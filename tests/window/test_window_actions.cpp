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

#include "files/files.h"
#include "prompts/openweb.h"
#include "shell/startup.h"
#include "shell/window/actions.h"
#include "shell/window/main_window.h"
#include "shell/window/widgets.h"
#include "skin/store.h"
#include "skin/window/border.h"
#include "skin/window/caption.h"
#include "text/text.h"
#include "watermark/window/watermark_window.h"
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
  std::unique_ptr<MainWindow> window_;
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
  // Calls `during` while a run is under way: an export as it starts its
  // third entry, an add as it lists its first.
  QMetaObject::Connection WhileRunning(bool exporting, const std::function<void()>& during) {
    ItemList* items = &window_->context().items;
    if (exporting)
      return connect(items, &ItemList::SelectionChanged, this, [during](int index, bool selected) {
        if (index == 2 && selected) during();
      });
    return connect(items, &ItemList::CountChanged, this, [during](int count) {
      if (count > 0) during();
    });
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
    window_ = std::make_unique<MainWindow>(app_.path());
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
    QCOMPARE(Find<SkinCaption>("QVCAPTION1")->Path(), skin);
    QCOMPARE(Find<SkinBorder>("QVBORDER3")->Path(), skin);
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

  // One action at a time: while an add or an export runs, a click on every
  // control it leaves live starts nothing, and a close then waits for the
  // run's safe stop (after the list page or the item in progress) before
  // the window goes.
  void oneActionAtATime_data() {
    QTest::addColumn<bool>("exporting");
    QTest::newRow("add") << false;
    QTest::newRow("export") << true;
  }
  void oneActionAtATime() {
    QFETCH(bool, exporting);
    const int listed = Find<QListWidget>("List1")->count();
    QVERIFY(listed > 20);
    const QString csv = QDir::toNativeSeparators(out_.filePath("busy.csv"));
    Find<QLineEdit>("Text1")->setText(csv);
    if (!exporting) Click("Command11");

    // Every action the window can start counts its starts.
    using A = MainWindowActions;
    const MainWindowActions saved = window_->actions;
    int started = 0;
    bool running = false;
    for (A::Action A::*member :
         {&A::addAddresses, &A::importAddresses, &A::exportAddresses, &A::exportItems,
          &A::chooseCsvFile, &A::queryOwnShop, &A::importToCategories, &A::checkForUpdate,
          &A::openWatermarkSettings, &A::openAppParameters, &A::openReplacements,
          &A::deleteSelected, &A::clearList, &A::openHelp, &A::openServiceSite}) {
      window_->actions.*member = [&started, &running, inner = saved.*member](AppContext& ctx,
                                                                              Ui& ui) {
        ++started;
        running = true;
        if (inner) inner(ctx, ui);
        running = false;
      };
    }
    QStringList opened;
    const WebAddressOpener previousOpener =
        SetWebAddressOpener([&opened](const QUrl& url) { opened << url.toString(); });
    // Whether the action runs at each close event: the close asked for
    // during the run is put off, the one that closes comes after.
    QList<bool> runningAtClose;
    struct CloseWatch : QObject {
      const bool* running;
      QList<bool>* seen;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) seen->append(*running);
        return false;
      }
    } watch;
    watch.running = &running;
    watch.seen = &runningAtClose;
    window_->installEventFilter(&watch);

    QStringList clicked;
    bool done = false;
    auto clickEverything = [&] {
      if (done) return;
      done = true;
      for (QPushButton* button : window_->findChildren<QPushButton*>()) {
        if (!button->isEnabled() || !button->isVisibleTo(window_.get())) continue;
        clicked << button->objectName();
        QTest::mouseClick(button, Qt::LeftButton);
      }
      for (ClickLabel* label : window_->findChildren<ClickLabel*>()) {
        if (!label->isEnabled()) continue;
        clicked << label->objectName();
        QTest::mouseClick(label, Qt::LeftButton);
      }
      window_->close();
    };
    const auto hook = WhileRunning(exporting, clickEverything);
    messages_.clear();
    if (exporting)
      Click("Command12");
    else
      Add("整个店铺", world_.ShopRoot(kShop) + "/");
    disconnect(hook);
    window_->removeEventFilter(&watch);
    SetWebAddressOpener(previousOpener);
    window_->actions = saved;

    QVERIFY(done);
    // Live controls were clicked, and none of them started anything.
    for (const char* live : {"Label10", "Label11", "Label3"}) QVERIFY(clicked.contains(live));
    if (!exporting) QVERIFY(clicked.contains("Command5"));
    QCOMPARE(started, 1);
    QVERIFY(opened.isEmpty());
    QVERIFY(!window_->findChild<WatermarkWindow*>());
    QVERIFY(messages_.isEmpty());
    QCOMPARE(runningAtClose, (QList<bool>{true, false}));
    QVERIFY(!window_->isVisible());
    if (exporting) {
      // Stopped after the item in progress: the rest went to the failure list.
      QFile failures(out_.filePath("busy/未下载成功的商品网址.txt"));
      QVERIFY(failures.open(QIODevice::ReadOnly));
      QVERIFY(int(failures.readAll().count("\r\n")) >= listed - 3);
    } else {
      // Stopped after the list page in progress: its entries are listed.
      const int added = Find<QListWidget>("List1")->count();
      QVERIFY(added > 0 && added < listed);
    }
    // The program would end here; the tests go on with the window shown and
    // the whole shop listed.
    window_->context().closing = false;
    window_->show();
    if (!exporting) {
      Click("Command11");
      Add("整个店铺", world_.ShopRoot(kShop) + "/");
      QCOMPARE(Find<QListWidget>("List1")->count(), listed);
    }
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
    auto* form = window_->findChild<WatermarkWindow*>();
    QVERIFY(form);
    QVERIFY(form->isVisible() && form->isWindow() && !form->isModal());
    Click("Command6");
    QCOMPARE(window_->findChildren<WatermarkWindow*>().size(), 1);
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
    const QPointer<WatermarkWindow> closed(form);
    form->close();
    QTRY_VERIFY(!closed);
  }

  // A settings window opened before an action waits with the button that
  // opens it: while the action runs, its save button and its fields take
  // no click and no typing, so nothing the run uses changes under it. The
  // export keeps the pairs in force at its start even when the replacement
  // window goes meanwhile. Once the run is over, every window saves.
  void settingsWindowsWaitForTheRun_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QStringList>("waiting");  // the windows the action makes wait
    QTest::newRow("add") << false << QStringList{"Form4"};
    QTest::newRow("export") << true << QStringList{"FormReplace", "FormWatermark", "Form4"};
  }
  void settingsWindowsWaitForTheRun() {
    QFETCH(bool, exporting);
    QFETCH(QStringList, waiting);
    struct SettingsWindow {
      QString name, opener, save, field, file, saved;
    };
    const QList<SettingsWindow> windows = {
        {"FormReplace", "Command4", "Save", "Find2", "re.txt", "保存完成！"},
        {"FormWatermark", "Command6", "Save", "WatermarkText", "setsy.txt", "保存完成"},
        {"Form4", "Command15", "Command1", "Key1", "app.txt",
         "保存APP参数完成，需要退出软件，再启动软件才生效！"},
    };
    const auto form = [this](const SettingsWindow& w) {
      return window_->findChild<QWidget*>(w.name, Qt::FindDirectChildrenOnly);
    };
    const auto part = [&](const SettingsWindow& w, const QString& name) {
      auto* widget = form(w)->findChild<QWidget*>(name);
      if (!widget) qFatal("no control %s in %s", qPrintable(name), qPrintable(w.name));
      return widget;
    };
    for (const SettingsWindow& w : windows) {
      QFile::remove(JoinPath(app_.path(), w.file));
      Click(w.opener);
      QVERIFY(form(w));
    }
    // Unsaved, and so in force while the window is there.
    qobject_cast<QLineEdit*>(part(windows[0], "Find1"))->setText("包邮！");
    qobject_cast<QLineEdit*>(part(windows[0], "Replacement1"))->setText("满百包邮");
    QMap<QString, QString> fieldBefore;
    for (const SettingsWindow& w : windows)
      fieldBefore[w.name] = qobject_cast<QLineEdit*>(part(w, w.field))->text();

    bool done = false;
    QMap<QString, bool> saveEnabled;
    auto tryEveryWindow = [&] {
      if (done) return;
      done = true;
      for (const SettingsWindow& w : windows) {
        saveEnabled[w.name] = part(w, w.save)->isEnabled();
        if (!waiting.contains(w.name)) continue;
        QTest::mouseClick(part(w, w.save), Qt::LeftButton);
        QTest::keyClicks(part(w, w.field), "9");
      }
      // Closed with its edits unsaved: the pairs in force would be those of
      // the saved file (none) from here on.
      if (exporting) delete form(windows[0]);
    };
    const auto hook = WhileRunning(exporting, tryEveryWindow);
    messages_.clear();
    const QString csv = QDir::toNativeSeparators(out_.filePath("waited.csv"));
    if (exporting) {
      Find<QLineEdit>("Text1")->setText(csv);
      Find<QCheckBox>("Check5")->setChecked(true);
      Click("Command12");
      Find<QCheckBox>("Check5")->setChecked(false);
    } else {
      Click("Command11");
      Add("整个店铺", world_.ShopRoot(kShop) + "/");
    }
    disconnect(hook);
    QVERIFY(done);

    for (const SettingsWindow& w : windows) {
      QCOMPARE(saveEnabled.value(w.name), !waiting.contains(w.name));
      QVERIFY2(!messages_.contains(w.saved), qPrintable(w.name + " saved during the run"));
      QVERIFY2(!QFileInfo::exists(JoinPath(app_.path(), w.file)), qPrintable(w.file));
    }
    if (exporting) {
      // Every description with the text has it replaced, after the window
      // went as before.
      QFile file(csv);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(file.readAll().mid(2));
      QVERIFY(text.count("满百包邮") > 3);
      QVERIFY(!text.contains("包邮！"));
      Click(windows[0].opener);  // loaded afresh from the files
    }

    // After the run every window takes its changes and saves.
    for (const SettingsWindow& w : windows) {
      QCOMPARE(qobject_cast<QLineEdit*>(part(w, w.field))->text(), fieldBefore.value(w.name));
      QVERIFY2(part(w, w.save)->isEnabled(), qPrintable(w.name));
      messages_.clear();
      QTest::mouseClick(part(w, w.save), Qt::LeftButton);
      QCOMPARE(messages_, QStringList{w.saved});
      QVERIFY(QFile::remove(JoinPath(app_.path(), w.file)));
      const QPointer<QWidget> closed(form(w));
      closed->close();
      QTRY_VERIFY(!closed);
    }
    QFile::remove(JoinPath(app_.path(), "ifapp.txt"));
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
