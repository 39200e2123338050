// The App parameter window: what a user types comes back at the next
// opening packed into the first rows; the help link; no "#" in a box.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "context/context.h"
#include "files/files.h"
#include "prompts/headless_prompts.h"
#include "settings/window/app_params_window.h"
#include "shell/window/widgets.h"

using namespace rivulo;

// Every slot shares one context, one prompt recorder and one temporary folder, so what
// savedAndLoadedAgain saves is what the later forms load.
class TestAppParamsWindow : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Records prompts instead of showing them: the slots read back its messages and its opened
  // addresses.
  HeadlessPrompts ui_;
  // Built once in initTestCase with dir_ as the app folder, so every form in every slot reads and
  // writes the same files there.
  std::unique_ptr<AppContext> context_;

  // Looks up a child control by object name, as a QLineEdit unless another type is given; a
  // missing control stops the whole run with qFatal instead of returning null.
  template <typename T = QLineEdit>
  static T* Find(AppParamsWindow& form, const QString& name) {
    auto* widget = form.findChild<T*>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }

 private Q_SLOTS:
  void initTestCase() {
    Config config;
    // The help link test expects this base address as the start of the opened address.
    config.Set(QStringLiteral("service/primary"), QStringLiteral("http://soft.example.com"));
    context_ = std::make_unique<AppContext>(ui_, dir_.path(), config);
  }

  void savedAndLoadedAgain() {
    {
      // The form lives only in this block, so the form opened below is a new one that sees only
      // what was saved.
      AppParamsWindow form(*context_);
      QCOMPARE(form.windowTitle(), QStringLiteral("app参数"));
      QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
      QVERIFY(!Find<QCheckBox>(form, "Check1")->isChecked());
      Find(form, "Key1")->setText("21087345");
      Find(form, "Secret1")->setText("secretA");
      // Row 2 has a key but no secret, so it is not saved; rows 1 and 3 become pairs 0 and 1, and
      // after reopening secretB shows in row 2 while row 3 is empty.
      Find(form, "Key2")->setText("21087300");  // no secret: left out
      Find(form, "Key3")->setText("21087346");
      Find(form, "Secret3")->setText("secretB");
      Find<QCheckBox>(form, "Check1")->setChecked(true);
      Find<QPushButton>(form, "Command1")->click();
    }
    QCOMPARE(ui_.messages, QStringList{"保存APP参数完成，需要退出软件，再启动软件才生效！"});
    QCOMPARE(FirstGbkLine(JoinPath(dir_.path(), "app.txt")),
             QStringLiteral("secretA#0#21087345#1#secretB#2#21087346#3#app#4#"));

    AppParamsWindow again(*context_);
    QVERIFY(Find<QCheckBox>(again, "Check1")->isChecked());
    QCOMPARE(Find(again, "Key1")->text(), QStringLiteral("21087345"));
    QCOMPARE(Find(again, "Secret2")->text(), QStringLiteral("secretB"));
    QVERIFY(Find(again, "Key3")->text().isEmpty());
  }

  // Typing goes through real key events, so the box's own input rule runs and drops the "#".
  void noSeparatorTyped() {
    AppParamsWindow form(*context_);
    QLineEdit* secret = Find(form, "Secret4");
    // Cleared first so the result does not depend on what the load put into the box.
    secret->clear();
    QTest::keyClicks(secret, "ab#cd");
    QCOMPARE(secret->text(), QStringLiteral("abcd"));
  }

  void helpLink() {
    // ui_ is shared by all slots, so addresses opened earlier are cleared first.
    ui_.openedAddresses.clear();
    AppParamsWindow form(*context_);
    Q_EMIT Find<ClickLabel>(form, "Label4")->Clicked();
    QCOMPARE(ui_.openedAddresses, QStringList{"http://soft.example.com/soft/velmora/help_app.htm"});
  }
};

QTEST_MAIN(TestAppParamsWindow)
#include "test_app_params_window.moc"
