// The main window: its controls and their first states, the checks of the
// option boxes, the small per-control behaviours, the item list view, the
// window's shape and the Ui it gives the actions. Modal boxes and the browser
// are answered by recorders, so nothing here waits for a person.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include "config/config.h"
#include "config/service.h"
#include "files/files.h"
#include "front/controlrules.h"
#include "front/controls.h"
#include "prompts/openweb.h"
#include "settings/window/replacement_window.h"
#include "shell/window/main_window.h"
#include "shell/window/widgets.h"
#include "skin/draw.h"
#include "skin/skinfile.h"
#include "skin/window/caption.h"

using namespace rivulo;

// Each test gets a new MainWindow over a fresh temporary folder. Message boxes are recorded,
// confirmations always answer yes, file dialogs cancel and web addresses are recorded rather than
// opened.
class TestMainWindow : public QObject {
  Q_OBJECT

  MainWindow& W() { return *window_; }
  // Stops the whole run with qFatal when the named control is missing.
  template <typename T = QWidget>
  T* Find(const QString& name) {
    T* widget = window_->findChild<T*>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  // Item texts of the named list box, in row order.
  QStringList ListTexts(const QString& name) {
    QStringList texts;
    auto* list = Find<QListWidget>(name);
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }

 private Q_SLOTS:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>(dir_->path(), Config());
    messages_.clear();
    opened_.clear();
    // Every message the window shows is appended to messages_ instead of opening a box.
    W().messageBox = [this](const QString& text) { messages_.append(text); };
    W().confirmBox = [](const QString&) { return true; };
    // An empty name acts as a cancelled dialog for both open and save.
    W().fileDialog = [](const QString&, bool) { return QString(); };
    // The opener is process-wide and the lambda captures this fixture, so the previous one is kept
    // and put back in cleanup.
    previousOpener_ =
        SetWebAddressOpener([this](const QUrl& url) { opened_.append(url.toString()); });
  }
  void cleanup() {
    // Restored before the window goes, so no later code can reach a recorder whose fixture is
    // finished.
    SetWebAddressOpener(previousOpener_);
    window_.reset();
    dir_.reset();
  }

  // Columns: the control's object name, the class it must inherit, its starting text, and whether
  // it starts enabled and checked.
  void initialControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    const Config config;
    // Rows not passing the last two arguments expect an enabled, unchecked control.
    auto row = [](const char* name, const char* kind, const QString& text, bool enabled = true,
                  bool checked = false) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << text
                          << enabled << checked;
    };
    row("Combo1", "QComboBox", "单件商品");
    // The sample address comes from the configured item host and ends with a blank.
    row("Text2", "QLineEdit",
        QStringLiteral("http://%1/item.htm?id=40718263519 ").arg(config.ItemHost()));
    row("Command7", "QPushButton", "添加网址");
    row("Command2", "QPushButton", "导入网址");
    row("Label10", "QLabel", "帮助");
    row("List1", "QListWidget", "");
    row("Label8", "QLabel", "宝贝数:");
    row("Command9", "QPushButton", "删除");
    row("Command11", "QPushButton", "清空");
    row("Command3", "QPushButton", "导出网址");
    row("Option1", "QRadioButton", "制作淘宝助理4.X数据", true, true);
    row("Option3", "QRadioButton", "制作淘宝助理5.X和阿里巴巴数据");
    row("Option2", "QRadioButton", "制作拍拍数据");
    // Command14, Command12 and Command13 start disabled.
    row("Command14", "QPushButton", "CSV文件位置", false);
    row("Text1", "QLineEdit", "");
    row("Command12", "QPushButton", "制作复制数据", false);
    row("Label6", "QLabel", "导出过程提示");
    row("Check1", "QCheckBox", "价格调整");
    row("Text13", "QLineEdit", "100");
    row("Text14", "QLineEdit", "0");
    row("Check2", "QCheckBox", "库存调整,统一为");
    row("Text15", "QLineEdit", "100");
    row("Check8", "QCheckBox", "去掉商品链接");
    row("Command15", "QPushButton", "app参数");
    row("Check6", "QCheckBox", "不下载描述图片");
    row("Check3", "QCheckBox", "只下载淘宝空间图片");
    row("Check4", "QCheckBox", "使用水印");
    row("Command6", "QPushButton", "设置水印");
    row("Check5", "QCheckBox", "使用替换");
    row("Command4", "QPushButton", "设置替换");
    row("Text8", "QLineEdit", "输入掌柜名(淘宝ID)");
    row("Command10", "QPushButton", "查 询");
    row("Text9", "QLineEdit", "");
    row("Text12", "QLineEdit", "");
    row("List2", "QListWidget", "");
    row("Text10", "QLineEdit", "");
    row("Text11", "QLineEdit", "");
    row("Command13", "QPushButton", "商品导入到选择的类目", false);
    row("Label11", "QLabel", "软件官方网站：");
    row("Label3", "QLabel", config.PrimaryHost() + QLatin1Char('/'));
    row("Command5", "QPushButton", "软件升级");
  }
  void initialControls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QWidget* widget = Find(name);
    // On failure, the message names the control's real class.
    QVERIFY2(widget->inherits(kind.toLatin1()), widget->metaObject()->className());
    // Text, Enabled and Checked go through the window's name-based Ui accessors, not the widget
    // itself.
    QCOMPARE(W().Text(name), text);
    QCOMPARE(W().Enabled(name), enabled);
    QCOMPARE(W().Checked(name), checked);
    QVERIFY(messages_.isEmpty());  // Text14's "0" stands until edited
  }

  void controlTableAndWindowAgree() {
    const Config config;
    // Every row of the control table must match a real child in text, enabled and checked state,
    // so the table and the built window cannot drift apart.
    for (const ControlInitial& c : MainWindowControls(config.ItemHost(), config.PrimaryHost())) {
      QVERIFY2(window_->findChild<QWidget*>(c.name), qPrintable(c.name));
      QCOMPARE(W().Text(c.name), c.text);
      QCOMPARE(W().Enabled(c.name), c.enabled);
      QCOMPARE(W().Checked(c.name), c.checked);
    }
    // The three modes in fixed order; the combo is editable, which the typing test relies on.
    QCOMPARE(Find<QComboBox>("Combo1")->count(), 3);
    QCOMPARE(Find<QComboBox>("Combo1")->itemText(0), QStringLiteral("整个店铺"));
    QCOMPARE(Find<QComboBox>("Combo1")->itemText(1), QStringLiteral("店铺分类"));
    QCOMPARE(Find<QComboBox>("Combo1")->itemText(2), QStringLiteral("单件商品"));
    QVERIFY(Find<QComboBox>("Combo1")->isEditable());
    QCOMPARE(Find<QListWidget>("List1")->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(Find<QListWidget>("List2")->selectionMode(), QAbstractItemView::ExtendedSelection);
    // List1 must not sort, so entries stay in the order they were appended and row i is entry i.
    QVERIFY(!Find<QListWidget>("List1")->isSortingEnabled());
  }

  void everyControlIsShownWhole() {
    W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    QWidget* client = Find("Client");
    const QRect area = client->rect();
    const Config config;
    // Each control in the table must be visible and lie wholly inside Client; Text11 is the only
    // one expected hidden.
    for (const ControlInitial& c : MainWindowControls(config.ItemHost(), config.PrimaryHost())) {
      QWidget* widget = Find(c.name);
      if (c.name == QLatin1String("Text11")) {
        QVERIFY(!widget->isVisible());
        continue;
      }
      QVERIFY2(widget->isVisible(), qPrintable(c.name));
      // The widget's rectangle is mapped into Client's coordinates so it can be compared with
      // client->rect().
      const QRect place(widget->mapTo(client, QPoint()), widget->size());
      QVERIFY2(area.contains(place), qPrintable(c.name));
      // Not squeezed below what its text needs; list boxes scroll.
      if (widget->inherits("QListWidget")) {
        // List boxes scroll, so they only need 40 pixels of height; Label6 is left out of the size
        // check.
        QVERIFY2(widget->height() >= 40, qPrintable(c.name));
      } else if (c.name != QLatin1String("Label6")) {
        QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), qPrintable(c.name));
        QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(c.name));
      }
    }
    // The waiting panel starts hidden.
    QVERIFY(!Find("WaitingPanel")->isVisible());
  }

  void looks() {
    QVERIFY(W().windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(W().objectName(), QStringLiteral("TestOCX_new"));
    // Caption 27 high, borders 7 wide; the client gets what is left, 807-7-7 = 793 wide and
    // 581-27-7 = 547 high.
    QCOMPARE(W().size(), QSize(807, 581));
    QCOMPARE(Find("QVCAPTION1")->geometry(), QRect(0, 0, 807, 27));
    QCOMPARE(Find("QVBORDER1")->geometry(), QRect(0, 27, 7, 581 - 27 - 7));
    QCOMPARE(Find("QVBORDER2")->geometry(), QRect(800, 27, 7, 581 - 27 - 7));
    QCOMPARE(Find("QVBORDER3")->geometry(), QRect(0, 574, 807, 7));
    QCOMPARE(Find("Client")->geometry(), QRect(7, 27, 793, 547));
    QCOMPARE(Find<QLabel>("Label10")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(Find<QLabel>("Label3")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(Find<QLabel>("Label10")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(Find<QLabel>("Label3")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(Find<QLabel>("Label8")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(Find<QLabel>("Label11")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(Find<QLabel>("WaitingText")->text(), QStringLiteral("正在启动中，请稍候..."));
  }

  // Text14 takes 1 to 5 after rounding half to even: 0.5 gives 0 (refused), 4.5 gives 4 and 5.5
  // gives 6 (refused). Blanks around the number are ignored.
  void checks_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString places = QStringLiteral("请输入1至5之间的数字");
    QTest::newRow("Text14 0") << "Text14" << "0" << places;
    QTest::newRow("Text14 0.6") << "Text14" << "0.6" << "";
    QTest::newRow("Text14 5.4") << "Text14" << "5.4" << "";
    QTest::newRow("Text14 5.5 rounds to 6") << "Text14" << "5.5" << places;
    QTest::newRow("Text14 4.5 rounds to 4") << "Text14" << "4.5" << "";
    QTest::newRow("Text14 0.5 rounds to 0") << "Text14" << "0.5" << places;
    QTest::newRow("Text14 blanks around") << "Text14" << " 3 " << "";
    QTest::newRow("Text14 empty") << "Text14" << "" << places;
    QTest::newRow("Text14 letters") << "Text14" << "two" << places;
    // Text13 has one message for text that is not a number and another for a number out of range;
    // 1000000.5 is accepted though it is above 1000000.
    const QString notNumber = QStringLiteral("请输入1至100之间的数字");
    const QString range = QStringLiteral("请输入1至1000000之间的数字");
    QTest::newRow("Text13 empty") << "Text13" << "" << notNumber;
    QTest::newRow("Text13 letters") << "Text13" << "1O0" << notNumber;
    QTest::newRow("Text13 0") << "Text13" << "0" << range;
    QTest::newRow("Text13 negative") << "Text13" << "-5" << range;
    QTest::newRow("Text13 1") << "Text13" << "1" << "";
    QTest::newRow("Text13 150") << "Text13" << "150" << "";
    QTest::newRow("Text13 1000000") << "Text13" << "1000000" << "";
    QTest::newRow("Text13 1000000.5") << "Text13" << "1000000.5" << "";
    QTest::newRow("Text13 1000001") << "Text13" << "1000001" << range;
    QTest::newRow("Text13 huge") << "Text13" << "1e300" << range;
    // Text15 accepts any number, negative fractions included, and refuses only non-numbers and
    // empty text.
    QTest::newRow("Text15 abc") << "Text15" << "abc" << QStringLiteral("请输入数字");
    QTest::newRow("Text15 empty") << "Text15" << "" << QStringLiteral("请输入数字");
    QTest::newRow("Text15 -3.5") << "Text15" << "-3.5" << "";
    // Text1 must end exactly in lower-case ".csv"; upper case and a trailing blank both fail.
    const QString csv = QStringLiteral("文件名要‘.csv’为扩展名");
    QTest::newRow("Text1 .CSV") << "Text1" << "/data/货品.CSV" << csv;
    QTest::newRow("Text1 .csv") << "Text1" << "/data/货品.csv" << "";
    QTest::newRow("Text1 trailing blank") << "Text1" << "/data/a.csv " << csv;
    QTest::newRow("Text1 empty") << "Text1" << "" << csv;
    QTest::newRow("Text1 .txt") << "Text1" << "/data/a.txt" << csv;
  }
  void checks() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The check runs when the program sets the text, too.
    W().SetText(control, text + "#");  // so that setting `text` is a change
    messages_.clear();
    // Focus is moved away first, so the last check proves that a failed check brings focus back to
    // the control.
    Find("Text9")->setFocus();
    W().SetText(control, text);
    QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(W().Text(control), text);  // the text stays
    if (!message.isEmpty()) QCOMPARE(W().focusWidget(), Find(control));
  }

  // Every keystroke is a change and is checked: erasing all gives a message, "1" and "12" pass
  // silently, and "12x" gives a second message. The typed text is never undone.
  void typingIsCheckedKeyByKey() {
    auto* box = Find<QLineEdit>("Text15");
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(messages_, QStringList{QStringLiteral("请输入数字")});
    QTest::keyClicks(box, "12");
    QCOMPARE(messages_.size(), 1);
    QTest::keyClicks(box, "x");
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(box->text(), QStringLiteral("12x"));
  }

  void modePrompts_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("single") << "单件商品" << "输入商品网址，http://开头";
    QTest::newRow("shop") << "整个店铺" << "输入店铺首页网址";
    QTest::newRow("category") << "店铺分类" << "输入店铺分类网址，http://开头";
  }
  void modePrompts() {
    QFETCH(QString, mode);
    QFETCH(QString, prompt);
    auto* combo = Find<QComboBox>("Combo1");
    const int index = combo->findText(mode);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is the signal that sets the prompt, so
    // it is emitted by hand as a user choice would.
    Q_EMIT combo->activated(index);
    QCOMPARE(W().Text("Text2"), prompt);
    QCOMPARE(W().Text("Combo1"), mode);
  }

  // Return in the combo, typed text, or a text set by the program all leave Text2 alone. Only
  // choosing from the list with the arrow keys counts as a mode choice.
  void typingIntoTheComboChangesNothingElse() {
    const QString address = W().Text("Text2");
    auto* combo = Find<QComboBox>("Combo1");
    // Entering and leaving the combo at start is no choice.
    W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    combo->lineEdit()->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    Find("Text9")->setFocus();
    QCOMPARE(W().Text("Text2"), address);

    QTest::keyClicks(combo->lineEdit(), "x");
    W().SetText("Combo1", QStringLiteral("整个店铺"));
    QCOMPARE(W().Text("Combo1"), QStringLiteral("整个店铺"));
    QCOMPARE(W().Text("Text2"), address);

    // Enter after a typed text neither adds it to the list nor counts as
    // choosing a mode, even when the text is one.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "abc");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    combo->lineEdit()->setText(QStringLiteral("店铺分类"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    combo->lineEdit()->setText(QStringLiteral("整个店铺"));
    Find("Text9")->setFocus();
    // Still three items: Return added neither "abc" nor "店铺分类".
    QCOMPARE(combo->count(), 3);
    QCOMPARE(W().Text("Combo1"), QStringLiteral("整个店铺"));
    QCOMPARE(W().Text("Text2"), address);
    // The arrow keys choose from the list.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(W().Text("Combo1"), QStringLiteral("店铺分类"));
    QCOMPARE(W().Text("Text2"), QStringLiteral("输入店铺分类网址，http://开头"));
  }

  // A click empties Text2 and Text8 of their sample text; Text9 keeps what it holds.
  void clickEmptiesAddressAndNick() {
    QTest::mouseClick(Find("Text2"), Qt::LeftButton);
    QCOMPARE(W().Text("Text2"), QString());
    QTest::mouseClick(Find("Text8"), Qt::LeftButton);
    QCOMPARE(W().Text("Text8"), QString());
    W().SetText("Text9", "123");
    QTest::mouseClick(Find("Text9"), Qt::LeftButton);
    QCOMPARE(W().Text("Text9"), QStringLiteral("123"));
  }

  void deleteSelectedEntries() {
    ItemList& items = W().context().items;
    QStringList entries;
    for (int i = 1; i <= 6; ++i) {
      // Entries 101..106, built with ItemList::Entry, so the list box rows can be compared with
      // the model.
      entries << ItemList::Entry(QString::number(100 + i), QStringLiteral("宝贝%1").arg(i));
      items.Append(entries.last());
    }
    QCOMPARE(ListTexts("List1"), entries);
    QCOMPARE(W().Text("Label8"), QStringLiteral("宝贝数:6"));

    // The user selects entries 2 and 5 in the list box.
    auto* list = Find<QListWidget>("List1");
    list->item(1)->setSelected(true);
    list->item(4)->setSelected(true);
    // Selecting in the box shows in the model; indexes are from zero, so rows 2 and 5 are 1 and 4.
    QCOMPARE(items.SelectedIndexes(), (QList<int>{1, 4}));
    Find<QPushButton>("Command9")->click();
    // Six entries less two leave four, in their old order, and the selection is cleared.
    QCOMPARE(items.Entries(), (QStringList{entries[0], entries[2], entries[3], entries[5]}));
    QCOMPARE(ListTexts("List1"), items.Entries());
    QCOMPARE(W().Text("Label8"), QStringLiteral("宝贝数:4"));
    QVERIFY(list->selectedItems().isEmpty());

    // Nothing selected: nothing goes, the label is refreshed.
    W().SetText("Label8", "");
    Find<QPushButton>("Command9")->click();
    QCOMPARE(items.Count(), 4);
    QCOMPARE(W().Text("Label8"), QStringLiteral("宝贝数:4"));

    // A selection made by the program shows in the list box.
    items.SetSelected(2, true);
    QVERIFY(list->item(2)->isSelected());
    QCOMPARE(list->selectedItems().size(), 1);
  }

  void clearEmptiesTheList() {
    // Clearing an already empty list still sets the count label.
    Find<QPushButton>("Command11")->click();
    QCOMPARE(W().Text("Label8"), QStringLiteral("宝贝数:0"));
    W().context().items.Append(ItemList::Entry("1", "a"));
    W().context().items.Append(ItemList::Entry("2", "b"));
    Find<QPushButton>("Command11")->click();
    QCOMPARE(W().Text("Label8"), QStringLiteral("宝贝数:0"));
    QCOMPARE(Find<QListWidget>("List1")->count(), 0);
    QCOMPARE(W().context().items.Count(), 0);
  }

  void buttonsStartTheirActions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::newRow("add") << "Command7" << "addAddresses";
    QTest::newRow("import") << "Command2" << "importAddresses";
    QTest::newRow("address export") << "Command3" << "exportAddresses";
    QTest::newRow("export") << "Command12" << "exportItems";
    QTest::newRow("csv location") << "Command14" << "chooseCsvFile";
    QTest::newRow("own shop") << "Command10" << "queryOwnShop";
    QTest::newRow("categories") << "Command13" << "importToCategories";
    QTest::newRow("update") << "Command5" << "checkForUpdate";
    QTest::newRow("watermark button") << "Command6" << "openWatermarkSettings";
    // Label11 opens the watermark settings, just like Command6.
    QTest::newRow("watermark label") << "Label11" << "openWatermarkSettings";
    QTest::newRow("app parameters") << "Command15" << "openAppParameters";
  }
  void buttonsStartTheirActions() {
    QFETCH(QString, control);
    QFETCH(QString, action);
    QStringList started;
    // Each recorder checks that it got the window's own context and the window itself as Ui.
    // started is captured by reference, which holds because the click runs the action before this
    // function returns.
    auto record = [&](const char* name) {
      return [&started, name, this](AppContext& context, Ui& ui) {
        QCOMPARE(&context, &W().context());
        QCOMPARE(&ui, static_cast<Ui*>(&W()));
        started << QString::fromLatin1(name);
      };
    };
    MainWindowActions& a = W().actions;
    a.addAddresses = record("addAddresses");
    a.importAddresses = record("importAddresses");
    a.exportAddresses = record("exportAddresses");
    a.exportItems = record("exportItems");
    a.chooseCsvFile = record("chooseCsvFile");
    a.queryOwnShop = record("queryOwnShop");
    a.importToCategories = record("importToCategories");
    a.checkForUpdate = record("checkForUpdate");
    a.openWatermarkSettings = record("openWatermarkSettings");
    a.openAppParameters = record("openAppParameters");
    W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    // Some controls start disabled, and a mouse click on a disabled widget does nothing, so the
    // control is enabled first.
    W().SetEnabled(control, true);
    QTest::mouseClick(Find(control), Qt::LeftButton);
    QCOMPARE(started, QStringList{action});
  }

  // With no action set, the buttons neither fail nor show a message.
  void buttonsWithoutActionDoNothing() {
    Find<QPushButton>("Command7")->click();
    Find<QPushButton>("Command6")->click();
    QVERIFY(messages_.isEmpty());
  }

  void links() {
    W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    QTest::mouseClick(Find("Label10"), Qt::LeftButton);  // no help page yet
    QVERIFY(opened_.isEmpty());
    // Label10 opens only the help page stored in the settings; Label3 opens the primary host with
    // a slash.
    W().context().settings[slot::kHelpPage] = QStringLiteral("http://help.example.com/help.htm");
    QTest::mouseClick(Find("Label10"), Qt::LeftButton);
    QTest::mouseClick(Find("Label3"), Qt::LeftButton);
    QCOMPARE(opened_, (QStringList{"http://help.example.com/help.htm",
                                   Config().PrimaryHost() + QLatin1Char('/')}));
  }

  // The first Command4 click creates the replacement window and the second returns the same one.
  // Its edits take effect at once, and after Save they survive its closing together with the main
  // window.
  void replacementWindowIsModelessAndGoesWithTheMainWindow() {
    QVERIFY(!W().replacementWindow());
    Find<QPushButton>("Command4")->click();
    QPointer<ReplacementWindow> form = W().replacementWindow();
    QVERIFY(form);
    QVERIFY(form->isWindow());
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowModality(), Qt::NonModal);
    Find<QPushButton>("Command4")->click();
    QCOMPARE(W().replacementWindow(), form.data());

    form->findChild<QLineEdit*>(QStringLiteral("Find1"))->setText(QStringLiteral("QQ"));
    form->findChild<QLineEdit*>(QStringLiteral("Replacement1"))->setText(QStringLiteral("微信"));
    QCOMPARE(ApplyReplacementPairs(W().context().pairsInForce(), QStringLiteral("QQ:1")),
             QStringLiteral("微信:1"));
    form->findChild<QPushButton*>(QStringLiteral("Save"))->click();
    QCOMPARE(messages_, QStringList{QStringLiteral("保存完成！")});

    W().show();
    W().close();
    // Closing the main window destroys the replacement window, so the QPointer goes null.
    QVERIFY(!form);
    QCOMPARE(ApplyReplacementPairs(W().context().pairsInForce(), QStringLiteral("QQ:1")),
             QStringLiteral("微信:1"));  // from the saved file now
  }

  void closingClosesTheOtherWindows() {
    // Closing the main window also hides an unrelated top-level widget.
    QWidget other;
    other.show();
    W().show();
    W().close();
    QVERIFY(!other.isVisible());
  }

  void shape() {
    // The corners are cut: top-left from (0,3) to (3,0) and top-right from (297,0) to (300,4), so
    // (0,0), (0,1), (298,0) and (299,0) fall outside the mask.
    QCOMPARE(WindowShape(300, 200),
             QPolygon({{0, 200}, {0, 3}, {3, 0}, {297, 0}, {300, 4}, {300, 200}, {0, 200}}));
    W().show();
    W().resize(300, 200);
    const QRegion mask = W().mask();
    QCOMPARE(mask, QRegion(WindowShape(300, 200), Qt::WindingFill));
    QVERIFY(mask.contains(QPoint(150, 100)));
    QVERIFY(mask.contains(QPoint(5, 2)));
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(QPoint(0, 1)));
    QVERIFY(!mask.contains(QPoint(298, 0)));
    QVERIFY(!mask.contains(QPoint(299, 0)));

    // Maximised by the system: no mask and hidden borders. Back to normal, both return.
    W().setWindowState(Qt::WindowMaximized);
    QVERIFY(W().mask().isEmpty());
    QVERIFY(Find("QVBORDER1")->isHidden());
    QVERIFY(Find("QVBORDER3")->isHidden());
    W().setWindowState(Qt::WindowNoState);
    QVERIFY(!W().mask().isEmpty());
    QVERIFY(!Find("QVBORDER1")->isHidden());

    // Maximised by the caption (or by the system, which the caption turns
    // into the same): the work area, no borders, no shape.
    const QRect before = W().geometry();
    W().setWindowState(Qt::WindowMaximized);
    auto* caption = Find<SkinCaption>("QVCAPTION1");
    // QTRY_ retries while the event loop runs, since the caption takes over the system maximise.
    // In the end Qt no longer sees the window as maximised, but it covers the screen's available
    // area.
    QTRY_VERIFY(caption->Maximised());
    QTRY_VERIFY(!W().isMaximized());
    QCOMPARE(W().geometry(), W().screen()->availableGeometry());
    QVERIFY(W().mask().isEmpty());
    QVERIFY(Find("QVBORDER2")->isHidden());
    // Without borders, the client starts at the caption's foot, 27, and spans the full width.
    QCOMPARE(Find("Client")->geometry(), QRect(0, 27, W().width(), W().height() - 27));
    // Toggling back restores the earlier geometry, the 300x200 shape and the borders.
    caption->ToggleMaximised();
    QCOMPARE(W().geometry(), before);
    QCOMPARE(W().mask(), QRegion(WindowShape(300, 200), Qt::WindingFill));
    QVERIFY(!Find("QVBORDER2")->isHidden());
  }

  // Without "skin.jss" the frame draws the program's own skin; a skin file
  // with other sizes gives the frame its sizes.
  void frameSkins() {
    // The named skin file does not exist, so the caption is drawn from DrawSkin's default palette.
    // The centre of the close button and a pixel of the top edge are compared with the skin's
    // pictures.
    W().SetSkinPath(JoinPath(dir_->path(), QStringLiteral("skin.jss")));
    auto* caption = Find<SkinCaption>("QVCAPTION1");
    const Skin own = DrawSkin(DefaultSkinPalette());
    const QImage drawn = caption->grab().toImage();
    const QRect close = caption->ButtonRect(SkinCaption::Button::Close);
    QVERIFY(!close.isEmpty());
    const QPoint inside(close.width() / 2, close.height() / 2);
    QCOMPARE(drawn.pixelColor(close.topLeft() + inside),
             own.Picture(skin::kClose).pixelColor(inside));
    QCOMPARE(drawn.pixelColor(200, 1), own.Picture(skin::kTopMid).pixelColor(0, 1));

    // A top-left picture 33 high makes the caption 33 high, and a left-top picture 4 wide makes
    // the left border 4. The client becomes 807-4-7 = 796 by 581-33-7 = 541.
    Skin other = own;
    other.pictures[skin::kTopLeft] = own.Picture(skin::kTopLeft).scaled(12, 33);
    other.pictures[skin::kLeftTop] = own.Picture(skin::kLeftTop).scaled(4, 12);
    QFile file(JoinPath(dir_->path(), QStringLiteral("skin.jss")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WriteSkin(other));
    file.close();
    W().SetSkinPath(file.fileName());
    QCOMPARE(Find("QVCAPTION1")->geometry(), QRect(0, 0, 807, 33));
    QCOMPARE(Find("QVBORDER1")->geometry(), QRect(0, 33, 4, 581 - 33 - 7));
    QCOMPARE(Find("Client")->geometry(), QRect(4, 33, 807 - 4 - 7, 581 - 33 - 7));
  }

  void smallestSize() {
    W().show();
    // A resize below the minimum ends at 296x148, and the mask is recomputed for that size.
    W().resize(100, 50);
    QCOMPARE(W().size(), QSize(296, 148));
    QCOMPARE(W().mask(), QRegion(WindowShape(296, 148), Qt::WindingFill));
  }

  void uiOverWidgets() {
    W().SetText("Text13", "50");
    QCOMPARE(W().Text("Text13"), QStringLiteral("50"));
    W().SetText("Label6", "正在下载第1个");
    QCOMPARE(W().Text("Label6"), QStringLiteral("正在下载第1个"));
    // Checking Option2 unchecks Option1, since they are exclusive choices.
    W().SetChecked("Option2", true);
    QVERIFY(W().Checked("Option2"));
    QVERIFY(!W().Checked("Option1"));
    W().SetChecked("Check5", true);
    QVERIFY(Find<QCheckBox>("Check5")->isChecked());
    W().SetEnabled("Command12", true);
    QVERIFY(W().Enabled("Command12"));
    W().SetEnabled("Text2", false);
    QVERIFY(!Find("Text2")->isEnabled());

    W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    W().SetWaitingPanel(true);
    QVERIFY(Find("WaitingPanel")->isVisible());
    // The waiting panel covers exactly the item list's place.
    QCOMPARE(Find("WaitingPanel")->geometry(), Find("List1")->geometry());
    W().SetWaitingPanel(false);
    QVERIFY(!Find("WaitingPanel")->isVisible());

    QStringList filters;
    // The second argument tells save from open: OpenFileName passes false and SaveFileName passes
    // true, each with its filter unchanged.
    W().fileDialog = [&](const QString& filter, bool save) {
      filters << filter + (save ? " save" : " open");
      return QStringLiteral("/tmp/x.txt");
    };
    QCOMPARE(W().OpenFileName("商品网址文件(*.txt)|*.txt"), QStringLiteral("/tmp/x.txt"));
    QCOMPARE(W().SaveFileName("CSV文件(*.csv)|*.csv"), QStringLiteral("/tmp/x.txt"));
    QCOMPARE(filters, (QStringList{"商品网址文件(*.txt)|*.txt open", "CSV文件(*.csv)|*.csv save"}));
    // Message goes through messageBox, here the recorder.
    W().Message("淘宝APP参数错误！！");
    QCOMPARE(messages_, QStringList{QStringLiteral("淘宝APP参数错误！！")});
  }

  // DialogFilter turns "description|patterns" pairs into Qt filters. ';' between patterns becomes
  // a blank, and pairs are joined by ";;". A description that already holds its own patterns is
  // kept as it is; otherwise " (patterns)" is appended, as in the "*.png" row, whose parentheses
  // hold other patterns.
  void dialogFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("converted");
    QTest::newRow("pattern in description") << "商品网址文件(*.txt)|*.txt" << "商品网址文件(*.txt)";
    QTest::newRow("plain description") << "CSV文件|*.csv" << "CSV文件 (*.csv)";
    QTest::newRow("several patterns") << "图片|*.jpg;*.gif" << "图片 (*.jpg *.gif)";
    QTest::newRow("two entries") << "文本|*.txt|全部|*.*" << "文本 (*.txt);;全部 (*.*)";
    QTest::newRow("patterns in description joined by ;")
        << "图片文件(*.jpg;*.gif;*.bmp)|*.jpg;*.gif;*.bmp" << "图片文件(*.jpg *.gif *.bmp)";
    QTest::newRow("other patterns in description")
        << "图片(*.png)|*.jpg;*.gif" << "图片(*.png) (*.jpg *.gif)";
  }
  void dialogFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, converted);
    QCOMPARE(DialogFilter(filter), converted);
  }


  // RIVULO_SCREENSHOT=<folder>: pictures of the windows, to look at.
  void screenshot() {
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("RIVULO_SCREENSHOT");
    if (folder.isEmpty()) QSKIP("RIVULO_SCREENSHOT not set");
    // Four sample entries, so the list box is not empty in the picture.
    for (int i = 1; i <= 4; ++i)
      W().context().items.Append(
          ItemList::Entry(QString::number(40718263519LL + i), QStringLiteral("韩版女装连衣裙%1").arg(i)));
    W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&W()));
    QVERIFY(W().grab().save(folder + "/main_window.png"));
    W().SetWaitingPanel(true);
    QVERIFY(W().grab().save(folder + "/main_window_waiting.png"));
    W().SetWaitingPanel(false);
    Find<QPushButton>("Command4")->click();
    // The replacement window is a separate top-level window, so it is waited for and grabbed
    // separately.
    QVERIFY(QTest::qWaitForWindowExposed(W().replacementWindow()));
    QVERIFY(W().replacementWindow()->grab().save(folder + "/replacement_window.png"));
  }

 private:
  // Holds the window's settings and skin files; it is removed after the window.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;
  // Every text passed to messageBox, in order.
  QStringList messages_;
  // Every address passed to the web opener, in order.
  QStringList opened_;
  // The opener in place before init, put back in cleanup.
  WebAddressOpener previousOpener_;
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
