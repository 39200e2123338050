// The replacement window: loading "re.txt", saving, and holding the pairs in
// force while it is loaded.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "context/context.h"
#include "files/files.h"
#include "prompts/headless_prompts.h"
#include "settings/window/replacement_window.h"

using namespace rivulo;

// Each test slot works in a fresh temporary folder, so re.txt exists only when a test writes it.
// The window's fields are found by object name: Find1..Find5 and Replacement1..Replacement5.
class TestReplacementWindow : public QObject {
  Q_OBJECT

  QLineEdit* Field(ReplacementWindow& form, const QString& name) {
    auto* field = form.findChild<QLineEdit*>(name);
    // qFatal stops the whole run, so a renamed or missing field fails loudly instead of handing
    // back a null pointer.
    if (!field) qFatal("no field %s", qPrintable(name));
    return field;
  }
  QString ReFile() const { return JoinPath(dir_->path(), QStringLiteral("re.txt")); }

 private Q_SLOTS:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = std::make_unique<HeadlessPrompts>();
    // The context is built over the temporary folder, so it reads and writes re.txt there.
    context_ = std::make_unique<AppContext>(*ui_, dir_->path(), Config());
  }
  void cleanup() {
    // The context holds the prompts by reference and works in the folder, so it is torn down
    // first, then the prompts, then the folder.
    context_.reset();
    ui_.reset();
    dir_.reset();
  }

  void showsFiveRowsAndTheNotes() {
    ReplacementWindow form(*context_);
    QCOMPARE(form.objectName(), QStringLiteral("FormReplace"));
    QCOMPARE(form.windowTitle(), QStringLiteral("商品标题和描述替换"));
    QVERIFY(form.isWindow());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QStringList labels;
    for (QLabel* label : form.findChildren<QLabel*>()) labels << label->text();
    for (const QString& text :
         {QStringLiteral("替换一"), QStringLiteral("替换二"), QStringLiteral("替换三"),
          QStringLiteral("替换四"), QStringLiteral("替换五"), QStringLiteral("-->"),
          QStringLiteral("本替换功能，只是简单的替换，可以替换QQ号，手机号等"),
          QStringLiteral("复杂的替换，可用淘宝助理‘批量编辑宝贝’功能。"),
          QStringLiteral("替换对象是：商品标题和商品描述内容")})
      QVERIFY2(labels.contains(text), qPrintable(text));
    // Checking that the list contains "-->" would pass with a single arrow; the count proves there
    // is one per row.
    QCOMPARE(labels.count(QStringLiteral("-->")), 5);
    for (int number = 1; number <= 5; ++number) {
      QVERIFY(Field(form, QStringLiteral("Find%1").arg(number))->text().isEmpty());
      QVERIFY(Field(form, QStringLiteral("Replacement%1").arg(number))->text().isEmpty());
    }
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("Save"))->text(), QStringLiteral("保存"));
  }

  void loadsTheFileAfresh() {
    // The line holds ten fields split by ^, pairs 1 to 5 in order. Here the fields are A, B,
    // empty, empty, QQ:1, QQ:2, empty, empty, 电话, 手机, so row 2 and row 4 are empty.
    QVERIFY(WriteGbkFile(ReFile(), QStringLiteral("A^B^^^QQ:1^QQ:2^^^电话^手机^\r\n")));
    ReplacementWindow form(*context_);
    QCOMPARE(Field(form, "Find1")->text(), QStringLiteral("A"));
    QCOMPARE(Field(form, "Replacement1")->text(), QStringLiteral("B"));
    QCOMPARE(Field(form, "Find2")->text(), QString());
    QCOMPARE(Field(form, "Find3")->text(), QStringLiteral("QQ:1"));
    QCOMPARE(Field(form, "Replacement3")->text(), QStringLiteral("QQ:2"));
    QCOMPARE(Field(form, "Find5")->text(), QStringLiteral("电话"));
    QCOMPARE(Field(form, "Replacement5")->text(), QStringLiteral("手机"));
  }

  void saveWritesTheFieldsAndSaysSo() {
    ReplacementWindow form(*context_);
    QTest::keyClicks(Field(form, "Find1"), "A");
    QTest::keyClicks(Field(form, "Replacement1"), "B");
    QTest::keyClicks(Field(form, "Find3"), "QQ:1");
    QTest::keyClicks(Field(form, "Replacement3"), "QQ:2");
    form.findChild<QPushButton*>(QStringLiteral("Save"))->click();
    QFile file(ReFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Raw bytes are compared: empty rows still write their separators, the line ends in ^, and it
    // is closed by CRLF.
    QCOMPARE(file.readAll(), QByteArray("A^B^^^QQ:1^QQ:2^^^^^\r\n"));
    QCOMPARE(ui_->messages, QStringList{QStringLiteral("保存完成！")});

    // A second window over the same context loads the saved file back.
    ReplacementWindow again(*context_);
    QCOMPARE(Field(again, "Find3")->text(), QStringLiteral("QQ:1"));
    QCOMPARE(Field(again, "Replacement3")->text(), QStringLiteral("QQ:2"));
  }

  void separatorCannotBeTyped() {
    ReplacementWindow form(*context_);
    // The typed ^ is dropped, so a field can never split the saved line into extra fields.
    QTest::keyClicks(Field(form, "Find2"), "QQ^1");
    QCOMPARE(Field(form, "Find2")->text(), QStringLiteral("QQ1"));
  }

  void failedSaveIsNotReportedAsDone() {
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("re.txt")));  // a folder in the way
    ReplacementWindow form(*context_);
    form.findChild<QPushButton*>(QStringLiteral("Save"))->click();
    // Exactly one message, so the failure is reported and no "保存完成！" follows it.
    QCOMPARE(ui_->messages.size(), 1);
    QVERIFY(ui_->messages.first().startsWith(QStringLiteral("保存失败：")));
  }

  void fieldsArePairsInForceWhileLoaded() {
    QVERIFY(WriteGbkFile(ReFile(), QStringLiteral("a^b^^^^^^^^^\r\n")));
    QCOMPARE(ApplyReplacementPairs(context_->pairsInForce(), QStringLiteral("a")),
             QStringLiteral("b"));
    {
      ReplacementWindow form(*context_);
      // Unsaved edits count while the window is loaded, shown or not.
      Field(form, "Replacement1")->setText(QStringLiteral("c"));
      QCOMPARE(ApplyReplacementPairs(context_->pairsInForce(), QStringLiteral("a")),
               QStringLiteral("c"));
    }
    // Gone: the file again, which still holds a -> b.
    QCOMPARE(ApplyReplacementPairs(context_->pairsInForce(), QStringLiteral("a")),
             QStringLiteral("b"));
    // With no window loaded, a change to the file is seen by the next lookup.
    QVERIFY(WriteGbkFile(ReFile(), QStringLiteral("a^d^^^^^^^^^\r\n")));
    QCOMPARE(ApplyReplacementPairs(context_->pairsInForce(), QStringLiteral("a")),
             QStringLiteral("d"));
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<HeadlessPrompts> ui_;
  std::unique_ptr<AppContext> context_;
};

// QTEST_MAIN builds a full application object, which the window's widgets need.
QTEST_MAIN(TestReplacementWindow)
#include "test_replacement_window.moc"
