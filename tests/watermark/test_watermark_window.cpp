// The watermark settings window: loading "setsy.txt", the checks on every
// change, the kind, the colour and picture choices, the preview buttons,
// saving, and holding the watermark in force while it is loaded.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "context/context.h"
#include "files/files.h"
#include "prompts/headless_prompts.h"
#include "sandbox/pictures.h"
#include "watermark/picturefile.h"
#include "watermark/samples.h"
#include "watermark/window/watermark_window.h"

using namespace rivulo;

// Each test function gets a fresh temporary folder, headless prompts and context from init(), and
// cleanup() tears them down. No file written by one test can reach the next.
class TestWatermarkWindow : public QObject {
  Q_OBJECT

  template <typename T = QLineEdit>
  T* Find(WatermarkWindow& form, const QString& name) {
    // findChild searches all descendants by object name.
    T* widget = form.findChild<T*>(name);
    // qFatal stops the whole run, so a renamed control fails at once instead of giving a null
    // pointer to the checks that follow.
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  QString Path(const QString& name) const { return JoinPath(dir_->path(), name); }
  bool WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    // Succeeds only when the file opens and every byte is written; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }
  std::unique_ptr<WatermarkWindow> Open() {
    // The window reads its settings while it is built, so tests that need a "setsy.txt" write it
    // before calling Open.
    auto form = std::make_unique<WatermarkWindow>(*context_);
    // The file dialog records each filter it is asked with and answers with the next queued name
    // in files_, or an empty string, which acts as Cancel, once the queue is empty.
    form->fileDialog = [this](const QString& filter) {
      filters_ << filter;
      return files_.isEmpty() ? QString() : files_.takeFirst();
    };
    // The colour dialog records the colour it starts from and returns the next queued colour, or
    // an invalid QColor, which acts as Cancel, when none is left.
    form->colourDialog = [this](const QColor& initial) {
      initialColours_ << initial;
      return colours_.isEmpty() ? QColor() : colours_.takeFirst();
    };
    return form;
  }

 private Q_SLOTS:
  // Runs before every test function and every data row, so each starts with no "setsy.txt", no
  // pictures and empty queues and records.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = std::make_unique<HeadlessPrompts>();
    // The context takes the headless prompts, so messages land in ui_->messages instead of showing
    // a box.
    context_ = std::make_unique<AppContext>(*ui_, dir_->path(), Config());
    files_.clear();
    filters_.clear();
    colours_.clear();
    initialColours_.clear();
  }
  void cleanup() {
    // context_ was built over *ui_ and the folder's path, so it goes first, before the things it
    // refers to.
    context_.reset();
    ui_.reset();
    dir_.reset();
  }

  void loadsTheDefaults() {
    auto form = Open();
    QCOMPARE(form->windowTitle(), QStringLiteral("图片水印设置"));
    QVERIFY(form->isWindow());
    // With no "setsy.txt", the defaults apply: text kind, size 16, transparency 30, colour
    // 255,0,0, both margins 50 and no picture path, joined by '#'.
    QCOMPARE(form->Settings().Line(), QStringLiteral("文字水印#Fennad#16#30#255#0#0#50#50#"));
    QVERIFY(Find<QRadioButton>(*form, "TextKind")->isChecked());
    QStringList captions;
    // Gathers every label and button text, so each caption is checked for presence without
    // depending on which control carries it.
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (auto* label = qobject_cast<QLabel*>(w)) captions << label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) captions << button->text();
    }
    for (const char* caption : {"文字水印", "图片水印", "水印文字", "字号：", "数值：12-72",
                                "透明度：", "数值:0-100", "位置：", "左边距", "上边距", "%",
                                "水印图片", "取色", "取水印图", "测试水印", "主图复原", "保存设置"})
      QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
    QCOMPARE(form->findChild<QGroupBox*>("SettingsFrame")->title(), QStringLiteral("文字水印设置"));
    // The colour is kept in three hidden fields and shown only through the swatch, whose style
    // sheet carries the default red.
    for (const char* hidden : {"Red", "Green", "Blue"}) QVERIFY(Find(*form, hidden)->isHidden());
    QVERIFY(Find<QLabel>(*form, "Swatch")->styleSheet().contains("rgb(255, 0, 0)"));
    QCOMPARE(form->Preview(), SampleItemPicture());
    QCOMPARE(form->WatermarkPicture(), SampleWatermarkPicture());
    QVERIFY(ui_->messages.isEmpty());
  }

  // Each field's check runs on every change, typed or loaded.
  void checksOnEveryChange_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    // The '#' is dropped; the settings line uses '#' to separate its fields.
    QTest::newRow("# removed") << "WatermarkText"
                               << "a#b"
                               << "ab"
                               << "";
    QTest::newRow("20 characters") << "WatermarkText" << QString(20, 'x') << QString(20, 'x') << "";
    // A 21st character empties the field as well as raising the message, unlike the number fields,
    // which keep a rejected text.
    QTest::newRow("21st character") << "WatermarkText" << QString(21, 'x') << ""
                                    << "水印文字请在20个以内";
    QTest::newRow("size 16.5") << "FontSize"
                               << "16.5"
                               << "16.5"
                               << "";
    // 11 is below the range and is rejected. 16.5 and 72.5 both pass, so fractions are allowed and
    // 72.5 is not rejected as being over 72.
    QTest::newRow("size 11") << "FontSize"
                             << "11"
                             << "11"
                             << "请输入12至72之间的数字";
    QTest::newRow("size 72.5") << "FontSize"
                               << "72.5"
                               << "72.5"
                               << "";
    QTest::newRow("size empty") << "FontSize"
                                << ""
                                << ""
                                << "请输入12至72之间的数字";
    // Transparency and the margins share one range message; 0 fails and 100 passes.
    QTest::newRow("transparency 0") << "Transparency"
                                    << "0"
                                    << "0"
                                    << "请输入1至100之间的数字";
    QTest::newRow("transparency 100") << "Transparency"
                                      << "100"
                                      << "100"
                                      << "";
    QTest::newRow("left letters") << "LeftPosition"
                                  << "a"
                                  << "a"
                                  << "请输入1至100之间的数字";
    QTest::newRow("top 101") << "TopPosition"
                             << "101"
                             << "101"
                             << "请输入1至100之间的数字";
  }
  void checksOnEveryChange() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    auto form = Open();
    // The window is shown and exposed so that focus can move, which the last check relies on.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QLineEdit* edit = Find(*form, field);
    edit->setText(typed);
    QCOMPARE(edit->text(), kept);
    // A single change raises at most one message.
    QCOMPARE(ui_->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // After a rejection, focus goes back to the field.
    if (!message.isEmpty()) QVERIFY(edit->hasFocus());
  }

  // Values read from the file go through the same checks and stay in place.
  void loadsTheFile() {
    // The first field is neither kind's name, and the window loads it as the picture kind. Size 11
    // and transparency 0 are out of range, and 1,2,3 is the colour.
    QVERIFY(WriteGbkFile(Path("setsy.txt"), "其他#店铺#11#0#1#2#3#50#50#C:\\pic\\logo.gif\r\n"));
    auto form = Open();
    QVERIFY(Find<QRadioButton>(*form, "PictureKind")->isChecked());
    // The rejected values stay as they were read, and the trailing CRLF is not part of the line.
    QCOMPARE(form->Settings().Line(),
             QStringLiteral("图片水印#店铺#11#0#1#2#3#50#50#C:\\pic\\logo.gif"));
    // One message per bad value, in field order: font size first, then transparency.
    QCOMPARE(ui_->messages, QStringList({"请输入12至72之间的数字", "请输入1至100之间的数字"}));
    QVERIFY(Find<QLabel>(*form, "Swatch")->styleSheet().contains("rgb(1, 2, 3)"));
    // The named picture is missing and so is "sy_pic2.jpg".
    QCOMPARE(form->WatermarkPicture(), SampleWatermarkPicture());
  }

  // An empty number in the file is checked like any other, although the
  // field it lands in starts empty and so does not change.
  void loadsEmptyValues_data() {
    // Columns: the raw line for "setsy.txt" and the messages expected while loading it.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("font size") << QByteArray("文字水印#Fennad##30#255#0#0#50#50#\r\n")
                               << QStringList({"请输入12至72之间的数字"});
    QTest::newRow("transparency and left")
        << QByteArray("文字水印#Fennad#16##255#0#0##50#\r\n")
        << QStringList({"请输入1至100之间的数字", "请输入1至100之间的数字"});
    QTest::newRow("none empty") << QByteArray("文字水印#Fennad#16#30#255#0#0#50#50#\r\n")
                                << QStringList();
  }
  void loadsEmptyValues() {
    QFETCH(QByteArray, line);
    QFETCH(QStringList, messages);
    // The UTF-8 literal becomes a QString, which WriteGbkFile then stores as GBK.
    QVERIFY(WriteGbkFile(Path("setsy.txt"), QString::fromUtf8(line)));
    auto form = Open();
    // Each empty number field gives exactly one message; a line with none empty gives no message.
    QCOMPARE(ui_->messages, messages);
  }

  void kindEnablesItsControls() {
    auto form = Open();
    const QStringList textControls{"WatermarkText", "FontSize", "PickColour"};
    const QStringList pictureControls{"PicturePath", "PickPicture"};
    // Picture first, then text, so switching in both directions is checked. Transparency and the
    // margins stay enabled for either kind.
    for (bool picture : {true, false}) {
      Find<QRadioButton>(*form, picture ? "PictureKind" : "TextKind")->click();
      for (const QString& name : textControls)
        QCOMPARE(Find<QWidget>(*form, name)->isEnabled(), !picture);
      for (const QString& name : pictureControls)
        QCOMPARE(Find<QWidget>(*form, name)->isEnabled(), picture);
      for (const char* name : {"Transparency", "LeftPosition", "TopPosition"})
        QVERIFY(Find(*form, name)->isEnabled());
    }
  }

  // "取水印图": only names holding jpg, gif or bmp in lower case are taken,
  // and loaded for the picture kind; Cancel repeats the last choice.
  // Switching the kind loads nothing.
  void pickPicture() {
    // Three pictures with different sizes, so the one loaded can be told apart by its size alone.
    QVERIFY(WriteBytes("logo.gif", sandbox::PictureBytes("/logo_31x17.gif")));
    QVERIFY(WriteBytes("LOGO.JPG", sandbox::PictureBytes("/logo_41x23.jpg")));
    QVERIFY(WriteBytes("mark.bmp", sandbox::PictureBytes("/mark_51x29.bmp")));
    // The file names logo.gif but selects the text kind. Neither loading nor the later switch to
    // the picture kind loads it, so the sample picture stays.
    QVERIFY(WriteGbkFile(Path("setsy.txt"), "文字水印#F#16#30#255#0#0#50#50#" + Path("logo.gif")));
    auto form = Open();
    QLineEdit* path = Find(*form, "PicturePath");
    QCOMPARE(form->WatermarkPicture(), SampleWatermarkPicture());
    Find<QRadioButton>(*form, "PictureKind")->click();
    QCOMPARE(form->WatermarkPicture(), SampleWatermarkPicture());

    // "LOGO.JPG" has its extension in upper case and is refused: the path and the picture stay
    // unchanged.
    files_ = {Path("LOGO.JPG")};
    Find<QPushButton>(*form, "PickPicture")->click();
    // The filter is passed in "description|patterns" form.
    QCOMPARE(filters_, QStringList{"图片文件(*.jpg;*.gif;*.bmp)|*.jpg;*.gif;*.bmp"});
    QCOMPARE(path->text(), Path("logo.gif"));
    QCOMPARE(form->WatermarkPicture(), SampleWatermarkPicture());

    // A lower-case ".bmp" is accepted and loaded at once, 51x29.
    files_ = {Path("mark.bmp")};
    Find<QPushButton>(*form, "PickPicture")->click();
    QCOMPARE(path->text(), Path("mark.bmp"));
    QCOMPARE(form->WatermarkPicture().size(), QSize(51, 29));
    // The file is replaced by a 61x33 picture and the queue is now empty, so the next click is a
    // Cancel. Getting 61x33 shows that Cancel reads the last chosen file again rather than keeping
    // the earlier image.
    QVERIFY(WriteBytes("mark.bmp", sandbox::PictureBytes("/mark_61x33.bmp")));
    Find<QPushButton>(*form, "PickPicture")->click();  // Cancel
    QCOMPARE(form->WatermarkPicture().size(), QSize(61, 33));
  }

  // "取色": the colour into the hidden fields and the swatch; Cancel gives the
  // colour the dialog returned last, black at first.
  void pickColour() {
    auto form = Open();
    // The first Cancel with nothing queued sets the colour to 0,0,0, although the default colour
    // was red.
    Find<QPushButton>(*form, "PickColour")->click();  // Cancel
    QCOMPARE(form->Settings().Line(), QStringLiteral("文字水印#Fennad#16#30#0#0#0#50#50#"));
    colours_ = {QColor(1, 2, 3)};
    Find<QPushButton>(*form, "PickColour")->click();
    Find<QPushButton>(*form, "PickColour")->click();  // Cancel
    // Each dialog starts from the colour it last returned: black twice (the Cancel left black),
    // then 1,2,3. The final Cancel leaves 1,2,3 in place.
    QCOMPARE(initialColours_, QList<QColor>({Qt::black, Qt::black, QColor(1, 2, 3)}));
    QCOMPARE(form->Settings().Line(), QStringLiteral("文字水印#Fennad#16#30#1#2#3#50#50#"));
    QVERIFY(Find<QLabel>(*form, "Swatch")->styleSheet().contains("rgb(1, 2, 3)"));
  }

  // "测试水印" draws over what the preview holds; "主图复原" reloads the
  // sample file, or the built-in sample without it.
  void previewButtons() {
    auto form = Open();
    Find<QRadioButton>(*form, "PictureKind")->click();
    QImage expected = SampleItemPicture();
    // Each click draws over the result of the one before, so the expected image gets one more
    // RenderWatermark each round. The inequality makes sure every round really changes the
    // picture.
    for (int round = 0; round < 3; ++round) {
      Find<QPushButton>(*form, "TestWatermark")->click();
      const QImage before = expected;
      RenderWatermark(expected, form->InForce());
      QVERIFY(expected != before);
      QCOMPARE(form->Preview(), expected);
    }
    // Without "sy_pic1.jpg", restoring gives the built-in sample; once the file exists, the
    // 300x200 picture is loaded instead.
    Find<QPushButton>(*form, "RestorePreview")->click();
    QCOMPARE(form->Preview(), SampleItemPicture());
    QVERIFY(WriteBytes("sy_pic1.jpg", sandbox::PictureBytes("/s_300x200.jpg")));
    Find<QPushButton>(*form, "RestorePreview")->click();
    QCOMPARE(form->Preview().size(), QSize(300, 200));
  }

  void save() {
    auto form = Open();
    Find<QRadioButton>(*form, "PictureKind")->click();
    // "16.5" passes its check and is written exactly as typed.
    Find(*form, "FontSize")->setText("16.5");
    Find(*form, "PicturePath")->setText("C:\\pic\\logo.gif");
    Find<QPushButton>(*form, "Save")->click();
    QCOMPARE(ui_->messages, QStringList{"保存完成"});
    QFile file(Path("setsy.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved line is GBK-encoded and ends in CRLF.
    QCOMPARE(file.readAll(),
             EncodeGbk("图片水印#Fennad#16.5#30#255#0#0#50#50#C:\\pic\\logo.gif\r\n"));
  }

  // While loaded, the window's fields and picture are in force, saved or
  // not; once it is gone, "setsy.txt" is again, and the export's pictures
  // show in the preview.
  void inForceWhileLoaded() {
    // With no window open and no "setsy.txt", the in-force text is the default one.
    QCOMPARE(context_->watermarkInForce().settings.text, QStringLiteral("Fennad"));
    auto form = Open();
    Find(*form, "WatermarkText")->setText("unsaved");
    // An unsaved edit takes effect immediately while the window exists.
    QCOMPARE(context_->watermarkInForce().settings.text, QStringLiteral("unsaved"));
    QVERIFY(WriteBytes("item.jpg", sandbox::PictureBytes("/item_400x300.jpg")));
    // Watermarking a picture with the in-force settings also puts that picture into the open
    // window's preview, hence its 400x300 size.
    QCOMPARE(WatermarkPictureFile(Path("item.jpg"), context_->watermarkInForce(), QString()),
             WatermarkOutcome::Written);
    QCOMPARE(form->Preview().size(), QSize(400, 300));
    // Destroying the window puts the file's values (here the defaults) back in force.
    form.reset();
    QCOMPARE(context_->watermarkInForce().settings.text, QStringLiteral("Fennad"));
  }

 private:
  // Holds "setsy.txt", the test pictures and the sample files; it is removed in cleanup.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<HeadlessPrompts> ui_;
  std::unique_ptr<AppContext> context_;
  // Names queued for the file dialog, taken from the front.
  QStringList files_;
  // Every filter the file dialog was asked with, in order.
  QStringList filters_;
  // Colours queued for the colour dialog, taken from the front.
  QList<QColor> colours_;
  // The starting colour of each colour dialog, in order.
  QList<QColor> initialColours_;
};

QTEST_MAIN(TestWatermarkWindow)
#include "test_watermark_window.moc"
