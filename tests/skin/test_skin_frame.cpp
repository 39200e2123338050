// The skinned frame: the caption bar and the borders over a frameless
// window, with a skin made here of one-colour pictures so that each pixel
// tells which picture was drawn. Buttons, their looks under the pointer,
// their clicks per Style, maximising to the work area and back, dragging,
// and the borders' resize edges.
#include <QApplication>
#include <QtTest>

#include "skin/skinfile.h"
#include "skin/solid.h"
#include "skin/store.h"
#include "skin/window/border.h"
#include "skin/window/caption.h"

using namespace rivulo;
using Button = SkinCaption::Button;

namespace {

// Each picture its own colour: picture n is (n * 10, 255 - n * 10, 100).
QColor ColourOf(const QString& name) {
  // Adding 1 keeps a name missing from the list (indexOf gives -1) at n 0, colour (0, 255, 100),
  // apart from the first listed name at n 1, colour (10, 245, 100).
  const int n = int(skin::PictureNames().indexOf(name)) + 1;
  return QColor(n * 10, 255 - n * 10, 100);
}

// The unmaximised window size; ButtonCentre and the bottom border's probe points assume this
// width.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The test skin: caption 20 high, buttons 16 x 14 three pixels from the
// top, 5 from the right end, 2 apart; borders 5 thick.
constexpr int kCaption = 20;
// Every picture starts at this size in TestSkin; the frame pieces are then given their own sizes.
constexpr QSize kButtonSize(16, 14);
constexpr int kFromTop = 3;
constexpr int kFromRight = 5;
constexpr int kGap = 2;
constexpr int kBorder = 5;

// Each name in PictureNames gets a picture, so no entry is missing. The frame pieces then get
// their sizes: top pieces 20 high, which the tests expect as the caption height (changedFile's
// taller top-left gives 25), and side and bottom pieces 5 thick.
Skin TestSkin() {
  using namespace skin;
  Skin s;
  for (const QString& name : PictureNames())
    s.pictures[name] = Solid(kButtonSize.width(), kButtonSize.height(), ColourOf(name));
  s.pictures[kTopLeft] = Solid(10, kCaption, ColourOf(kTopLeft));
  s.pictures[kTopMid] = Solid(4, kCaption, ColourOf(kTopMid));
  s.pictures[kTopRight] = Solid(10, kCaption, ColourOf(kTopRight));
  s.pictures[kLeftTop] = Solid(kBorder, 8, ColourOf(kLeftTop));
  s.pictures[kLeftMid] = Solid(kBorder, 4, ColourOf(kLeftMid));
  s.pictures[kRightTop] = Solid(kBorder, 8, ColourOf(kRightTop));
  s.pictures[kRightMid] = Solid(kBorder, 4, ColourOf(kRightMid));
  // The bottom corners are 12 wide, yet resizeEdges expects the corner zone to be 10 pixels, so
  // that zone does not follow this width.
  s.pictures[kLeftBottom] = Solid(12, kBorder, ColourOf(kLeftBottom));
  s.pictures[kBottom] = Solid(4, kBorder, ColourOf(kBottom));
  s.pictures[kRightBottom] = Solid(12, kBorder, ColourOf(kRightBottom));
  // The leading :: picks this file's constant, because the skin namespace brought in above has its
  // own kFromTop, which here is only the key.
  s.numbers[skin::kFromTop] = ::kFromTop;
  s.numbers[skin::kFromRight] = ::kFromRight;
  s.numbers[skin::kButtonGap] = kGap;
  s.numbers[kTitleLeft] = 30;
  s.numbers[kTitleTop] = 2;
  s.numbers[kIconLeft] = 12;
  // sizesComeFromTheSkin reads this back as the palette colour (0x56, 0x34, 0x12): the low byte is
  // red, the same order colourNumbers checks.
  s.numbers[kWindowColour] = 0x123456;
  return s;
}

// The centre of the n-th button from the right (0 close, 1 maximise place,
// 2 minimise, 3 stay-on-top), by the placement rule.
QPoint ButtonCentre(int n) {
  // For n 0: right = 400 - 5 - 0 = 395, centre (387, 10). For n 1: right = 377, centre (369, 10).
  // For n 3: right = 341, centre (333, 10).
  const int right = kWidth - kFromRight - n * (kButtonSize.width() + kGap);
  return QPoint(right - kButtonSize.width() / 2, kFromTop + kButtonSize.height() / 2);
}

// Inside the caption band and left of the leftmost button (n 3 spans x 325 to 340), so a press
// here lands on the bar itself.
const QPoint kAwayFromButtons(150, 10);

}  // namespace

// QtTest calls init before each test function and cleanup after it, so every test starts from a
// fresh skin file, window, caption and borders.
class TestSkinFrame : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // The caption and borders are children of this window and are destroyed with it.
  std::unique_ptr<QWidget> window_;
  SkinCaption* caption_ = nullptr;
  // Indexed by border type minus 1: 0 left, 1 right, 2 bottom, as place lays them out.
  SkinBorder* borders_[3] = {};
  int closes_ = 0;
  // The caption's workArea hook returns this rectangle, so maximising does not depend on the real
  // screen; the tests expect maximised geometry to equal it exactly.
  const QRect workArea_{40, 30, 700, 500};
  // When true, the hook returns no rectangle, the case workAreaQueryFails covers.
  bool workAreaFails_ = false;

  // grab renders the widget now, so the pixel reflects the look after the events just sent.
  QColor PixelAt(QWidget* widget, const QPoint& pos) {
    return widget->grab().toImage().pixelColor(pos);
  }
  void Mouse(QWidget* w, QEvent::Type type, const QPoint& pos,
             Qt::MouseButtons held = Qt::NoButton) {
    // Press, release and double-click carry LeftButton as the changing button; a move carries
    // none, and held tells which buttons are down. Releases use the default NoButton for held,
    // since the button is up by then.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is mapped from the local one, so code reading either sees the same
    // point.
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
  // An event at a global position, as a drag over the screen gives them.
  static void MouseAt(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
    // The local position is worked out from the global one at each event, so once the window has
    // moved, later events land at new local points, as in a real drag.
    QMouseEvent event(type, QPointF(w->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
  void Click(const QPoint& pos) {
    // The move comes first so that the caption marks the button under the pointer before the
    // press.
    Mouse(caption_, QEvent::MouseMove, pos);
    Mouse(caption_, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    Mouse(caption_, QEvent::MouseButtonRelease, pos);
  }
  // The order press, release, double-click, release is the sequence Qt delivers for a double
  // click.
  void DoubleClick(const QPoint& pos) {
    Mouse(caption_, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    Mouse(caption_, QEvent::MouseButtonRelease, pos);
    Mouse(caption_, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    Mouse(caption_, QEvent::MouseButtonRelease, pos);
  }

 private Q_SLOTS:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    const QString path = dir_->filePath("skin.jss");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The caption and borders read the skin from this path, not from the Skin object.
    file.write(WriteSkin(TestSkin()));
    file.close();

    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window_->setWindowTitle(QStringLiteral("Rivulov1.1"));
    // Tests that restore the window compare against this geometry, taken as before.
    window_->setGeometry(100, 80, kWidth, kHeight);
    caption_ = new SkinCaption(window_.get());
    // The lambda reads workAreaFails_ each time it is called, so setting the flag inside a test
    // takes effect at once.
    caption_->workArea = [this]() -> std::optional<QRect> {
      if (workAreaFails_) return std::nullopt;
      return workArea_;
    };
    caption_->SetPath(path);
    // Border types 1, 2 and 3 go to borders_[0], [1] and [2].
    for (int type = 1; type <= 3; ++type) {
      borders_[type - 1] = new SkinBorder(window_.get());
      borders_[type - 1]->SetBORDERTYPE(type);
      borders_[type - 1]->SetPath(path);
    }
    // The caption spans the top. The side borders fill the height between the caption and the
    // bottom border: 300 - 20 - 5 = 275 at the starting size. The bottom border spans the full
    // width.
    const auto place = [this] {
      const int w = window_->width();
      const int h = window_->height();
      caption_->setGeometry(0, 0, w, caption_->CaptionHeight());
      borders_[0]->setGeometry(0, kCaption, borders_[0]->Thickness(), h - kCaption - kBorder);
      borders_[1]->setGeometry(w - kBorder, kCaption, borders_[1]->Thickness(),
                               h - kCaption - kBorder);
      borders_[2]->setGeometry(0, h - kBorder, w, borders_[2]->Thickness());
    };
    place();
    // When the caption reports a changed frame, for example after maximising or rereading the
    // skin, the pieces are laid out again for the new size. The window as context object ends the
    // connection with it.
    connect(caption_, &SkinCaption::FrameChanged, window_.get(), place);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Laid out again with the size the window has once shown.
    place();
    closes_ = 0;
    // Reset because the test object, and with it this flag, lives across all test functions.
    workAreaFails_ = false;
  }
  void cleanup() {
    // The window, and with it the caption and borders, goes before the directory that holds their
    // skin file.
    window_.reset();
    dir_.reset();
  }

  void sizesComeFromTheSkin() {
    QCOMPARE(caption_->CaptionHeight(), kCaption);
    QCOMPARE(borders_[0]->Thickness(), kBorder);
    QCOMPARE(borders_[1]->Thickness(), kBorder);
    QCOMPARE(borders_[2]->Thickness(), kBorder);
    // The shared store reports that it took the skin from this file and not from the program's
    // own.
    QVERIFY(SkinStore::Shared().UsesFile(caption_->Path()));
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
  }

  // The window's icon at (XOFFSET2, YOFFSET + 2), when shown.
  void icon_data() {
    QTest::addColumn<bool>("show");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
  }
  void icon() {
    QFETCH(bool, show);
    QPixmap icon(16, 16);
    icon.fill(Qt::magenta);
    window_->setWindowIcon(QIcon(icon));
    caption_->SetShowIcon(show);
    // The icon is expected at x 12 (the icon-left number) and y 4, so a 16 x 16 icon covers (12,
    // 4) to (27, 19).
    const QImage image = caption_->grab().toImage();
    QCOMPARE(image.pixelColor(12, 4) == QColor(Qt::magenta), show);
    // Opposite corner of the icon's square.
    QCOMPARE(image.pixelColor(27, 19) == QColor(Qt::magenta), show);
    // Just outside the square the caption's middle tile shows; the top-left piece is only 10 wide
    // (x 0 to 9), so x 11 is already middle tile.
    QCOMPARE(image.pixelColor(11, 4), ColourOf(skin::kTopMid));
    QCOMPARE(image.pixelColor(12, 3), ColourOf(skin::kTopMid));
  }

  // The file is read again when it changes; one that draws no caption gives
  // the program's own skin (27 pixels high, 7 thick).
  void changedFile_data() {
    // An empty byte array stands for removing the file.
    QTest::addColumn<QByteArray>("bytes");  // empty: the file is removed
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("border");
    QTest::addColumn<bool>("fromFile");
    // Only the top-left piece grows to 25, and the caption follows it while the borders stay 5.
    Skin taller = TestSkin();
    taller.pictures[skin::kTopLeft] = Solid(10, 25, Qt::red);
    Skin noCaption = TestSkin();
    noCaption.pictures.remove(skin::kTopLeft);
    QTest::newRow("taller caption") << WriteSkin(taller) << 25 << kBorder << true;
    // A skin without a caption, unreadable bytes and a removed file all fall back to the program's
    // own skin: 27 high and 7 thick, the sizes drawnSkinRoundTrips checks on the drawn skin.
    QTest::newRow("no caption") << WriteSkin(noCaption) << 27 << 7 << false;
    QTest::newRow("not a skin") << QByteArray("bag") << 27 << 7 << false;
    QTest::newRow("removed") << QByteArray() << 27 << 7 << false;
  }
  void changedFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, height);
    QFETCH(int, border);
    QFETCH(bool, fromFile);
    QFile file(caption_->Path());
    if (bytes.isEmpty()) {
      QVERIFY(file.remove());
    } else {
      const QDateTime before = QFileInfo(file).lastModified();
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
      file.flush();
      // A change the clock can tell, even when the size stays the same.
      QVERIFY(file.setFileTime(before.addSecs(2), QFileDevice::FileModificationTime));
      file.close();
    }
    // QTRY_COMPARE then runs the event loop until the height matches or its time runs out, so the
    // reread may happen on this paint or later.
    caption_->repaint();
    QTRY_COMPARE(caption_->height(), height);
    QCOMPARE(borders_[0]->Thickness(), border);
    QCOMPARE(SkinStore::Shared().UsesFile(caption_->Path()), fromFile);
  }

  // Which picture lies where, per Style, ControlBox and SHOWONTOP.
  void buttonsDrawn_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("controlBox");
    QTest::addColumn<bool>("showOnTop");
    QTest::addColumn<QStringList>("pictures");  // close, maximise place, minimise, stay-on-top
    // Where no button is drawn, its centre shows the caption's middle tile.
    const QString none = skin::kTopMid;
    QTest::newRow("style 1") << 1 << true << false
                             << QStringList{skin::kClose, skin::kMax, skin::kMin, none};
    QTest::newRow("style 0: close only")
        << 0 << true << false << QStringList{skin::kClose, none, none, none};
    // Styles 3 and 4 draw all three buttons; pointerAndClicks shows that one of them is inert in
    // each.
    QTest::newRow("style 3: maximise drawn")
        << 3 << true << false << QStringList{skin::kClose, skin::kMax, skin::kMin, none};
    QTest::newRow("style 4: close drawn")
        << 4 << true << false << QStringList{skin::kClose, skin::kMax, skin::kMin, none};
    QTest::newRow("stay-on-top shown")
        << 1 << true << true << QStringList{skin::kClose, skin::kMax, skin::kMin, skin::kOnTopOff};
    // Without the control box no button is drawn, not even stay-on-top with SHOWONTOP set.
    QTest::newRow("no control box") << 1 << false << true << QStringList{none, none, none, none};
  }
  void buttonsDrawn() {
    QFETCH(int, style);
    QFETCH(bool, controlBox);
    QFETCH(bool, showOnTop);
    QFETCH(QStringList, pictures);
    caption_->SetStyle(style);
    caption_->SetControlBox(controlBox);
    caption_->SetSHOWONTOP(showOnTop);
    const QImage image = caption_->grab().toImage();
    for (int n = 0; n < 4; ++n)
      QCOMPARE(image.pixelColor(ButtonCentre(n)), ColourOf(pictures.at(n)));
    // The caption's ends over its tile.
    QCOMPARE(image.pixelColor(2, 10), ColourOf(skin::kTopLeft));
    // (398, 18) lies in the top-right piece (x 390 to 399), right of the close button, which ends
    // at x 394.
    QCOMPARE(image.pixelColor(kWidth - 2, 18), ColourOf(skin::kTopRight));
  }

  // The looks under the pointer, pressed and released, and what the click
  // does, per Style.
  void pointerAndClicks_data() {
    QTest::addColumn<int>("style");
    // Also the n of ButtonCentre; the test expects Marked() as an int to be button + 1.
    QTest::addColumn<int>("button");  // 0 close, 1 maximise, 2 minimise
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("released");
    QTest::addColumn<QString>("effect");
    using namespace skin;
    QTest::newRow("close") << 1 << 0 << kCloseHover << kClosePressed << kClose << "closed";
    QTest::newRow("maximise") << 1 << 1 << kMaxHover << kMaxPressed << kRestore << "maximised";
    QTest::newRow("minimise") << 1 << 2 << kMinHover << kMinPressed << kMin << "minimised";
    // An inert button keeps its plain picture under the pointer and when pressed, and the click
    // has no effect.
    QTest::newRow("style 4 close inert") << 4 << 0 << kClose << kClose << kClose << "";
    QTest::newRow("style 4 maximise")
        << 4 << 1 << kMaxHover << kMaxPressed << kRestore << "maximised";
    QTest::newRow("style 3 maximise inert") << 3 << 1 << kMax << kMax << kMax << "";
    QTest::newRow("style 3 close") << 3 << 0 << kCloseHover << kClosePressed << kClose << "closed";
    QTest::newRow("style 3 minimise") << 3 << 2 << kMinHover << kMinPressed << kMin << "minimised";
  }
  void pointerAndClicks() {
    QFETCH(int, style);
    QFETCH(int, button);
    QFETCH(QString, hover);
    QFETCH(QString, pressed);
    QFETCH(QString, released);
    QFETCH(QString, effect);
    caption_->SetStyle(style);
    const QPoint at = ButtonCentre(button);
    Mouse(caption_, QEvent::MouseMove, at);
    QCOMPARE(PixelAt(caption_, at), ColourOf(hover));
    QCOMPARE(int(caption_->Marked()), button + 1);
    Mouse(caption_, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QCOMPARE(PixelAt(caption_, at), ColourOf(pressed));
    Mouse(caption_, QEvent::MouseButtonRelease, at);
    QCOMPARE(window_->isVisible(), effect != QLatin1String("closed"));
    QCOMPARE(caption_->Maximised(), effect == QLatin1String("maximised"));
    QCOMPARE(window_->isMinimized(), effect == QLatin1String("minimised"));
    // The expected Style2 is 1 after maximising, 0 after minimising and 2 otherwise, the close
    // rows included.
    QCOMPARE(caption_->Style2(), effect == QLatin1String("maximised")   ? 1
                                 : effect == QLatin1String("minimised") ? 0
                                                                        : 2);
    // The buttons keep their distance from the right end, so once the window is 700 wide they move
    // right by 700 - 400 = 300; maximise at x 369 shows restore at x 669.
    const QPoint shift(caption_->Maximised() ? workArea_.width() - kWidth : 0, 0);
    // A closed or minimised window has nothing to look at.
    if (window_->isVisible() && !window_->isMinimized())
      QCOMPARE(PixelAt(caption_, at + shift), ColourOf(released));
  }

  // Moving to another button lights it and puts the first back; below the
  // button band nothing changes; leaving the caption puts all back.
  void hoverFollowsThePointer() {
    // The second move is the one under test: it must light minimise and give close its plain
    // picture back.
    Mouse(caption_, QEvent::MouseMove, ButtonCentre(0));
    Mouse(caption_, QEvent::MouseMove, ButtonCentre(2));
    QCOMPARE(PixelAt(caption_, ButtonCentre(0)), ColourOf(skin::kClose));
    QCOMPARE(PixelAt(caption_, ButtonCentre(2)), ColourOf(skin::kMinHover));
    // (387, 19) lies under close but below the 14-pixel buttons (y 3 to 16), so the mark stays on
    // minimise and its picture stays lit.
    Mouse(caption_, QEvent::MouseMove, QPoint(ButtonCentre(0).x(), kCaption - 1));
    QCOMPARE(caption_->Marked(), Button::Minimise);
    QCOMPARE(PixelAt(caption_, ButtonCentre(2)), ColourOf(skin::kMinHover));
    // A press below the band is no click of the lit button.
    Mouse(caption_, QEvent::MouseButtonPress, QPoint(ButtonCentre(2).x(), kCaption - 1),
          Qt::LeftButton);
    Mouse(caption_, QEvent::MouseButtonRelease, QPoint(ButtonCentre(2).x(), kCaption - 1));
    QVERIFY(!window_->isMinimized());
    // Leave clears the mark, so minimise returns to its plain picture.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(caption_, &leave);
    QCOMPARE(PixelAt(caption_, ButtonCentre(2)), ColourOf(skin::kMin));
    // A press on a button released beside it does nothing.
    Mouse(caption_, QEvent::MouseButtonPress, ButtonCentre(0), Qt::LeftButton);
    Mouse(caption_, QEvent::MouseButtonRelease, kAwayFromButtons);
    QVERIFY(window_->isVisible());
  }

  void doubleClick_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("maximises");
    // Only styles 1 and 4, the ones whose maximise button works, maximise on a double click.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("3") << 3 << false;
    QTest::newRow("4") << 4 << true;
  }
  void doubleClick() {
    QFETCH(int, style);
    QFETCH(bool, maximises);
    caption_->SetStyle(style);
    const QRect before = window_->geometry();
    DoubleClick(kAwayFromButtons);
    QCOMPARE(caption_->Maximised(), maximises);
    QCOMPARE(window_->geometry(), maximises ? workArea_ : before);
    // A second double click gives back the old geometry in every row, including the ones that
    // never maximised.
    DoubleClick(kAwayFromButtons);
    QVERIFY(!caption_->Maximised());
    QCOMPARE(window_->geometry(), before);
  }

  void maximiseToTheWorkAreaAndBack() {
    const QRect before = window_->geometry();
    // Edge resizing is on for a normal window, off while maximised to the work area and on again
    // after restoring.
    QVERIFY(SkinBorder::EdgeResizing());
    Click(ButtonCentre(1));
    QCOMPARE(window_->geometry(), workArea_);
    // The window takes the work area's geometry without being maximised by the window system.
    QVERIFY(!window_->isMaximized());
    QVERIFY(!SkinBorder::EdgeResizing());
    const QPoint shift(workArea_.width() - kWidth, 0);
    QCOMPARE(PixelAt(caption_, ButtonCentre(1) + shift), ColourOf(skin::kRestore));
    // Maximised, the caption does not drag the window.
    Mouse(caption_, QEvent::MouseButtonPress, kAwayFromButtons, Qt::LeftButton);
    Mouse(caption_, QEvent::MouseMove, kAwayFromButtons + QPoint(40, 30), Qt::LeftButton);
    Mouse(caption_, QEvent::MouseButtonRelease, kAwayFromButtons + QPoint(40, 30));
    QCOMPARE(window_->geometry(), workArea_);
    // The restore button sits at the shifted place, 300 pixels to the right.
    Click(ButtonCentre(1) + shift);
    QCOMPARE(window_->geometry(), before);
    QVERIFY(SkinBorder::EdgeResizing());
  }

  // The system's maximised state (a window manager's, a key) becomes a
  // work-area window.
  void systemMaximiseBecomesWorkArea() {
    const QRect before = window_->geometry();
    // The window system handles this asynchronously, hence the QTRY checks: the caption takes
    // over, clears the system state and sets the work area geometry.
    window_->showMaximized();
    QTRY_VERIFY(caption_->Maximised());
    QTRY_VERIFY(!window_->isMaximized());
    QTRY_COMPARE(window_->geometry(), workArea_);
    // Restoring goes back to the geometry from before the system maximise.
    caption_->ToggleMaximised();
    QCOMPARE(window_->geometry(), before);
  }

  void workAreaQueryFails() {
    workAreaFails_ = true;
    const QRect before = window_->geometry();
    // With no work area the maximise click leaves state and geometry unchanged.
    Click(ButtonCentre(1));
    QVERIFY(!caption_->Maximised());
    QCOMPARE(window_->geometry(), before);
  }

  void dragMovesTheWindow_data() {
    QTest::addColumn<bool>("movable");
    QTest::newRow("movable") << true;
    QTest::newRow("not movable") << false;
  }
  void dragMovesTheWindow() {
    QFETCH(bool, movable);
    caption_->SetMovable(movable);
    const QPoint before = window_->pos();
    // The drag starts in global coordinates at the caption's free area.
    const QPoint start = caption_->mapToGlobal(kAwayFromButtons);
    const auto send = [this](QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
      MouseAt(caption_, type, global, held);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A first step of (20, 0), then the end point (60, 25); only the total shift is checked.
    send(QEvent::MouseMove, start + QPoint(20, 0), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(60, 25), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(60, 25), Qt::NoButton);
    // The system moves it where it can; here the window follows the pointer.
    QTRY_COMPARE(window_->pos(), movable ? before + QPoint(60, 25) : before);
  }

  // The stay-on-top button is drawn only with SHOWONTOP, so it is turned on first.
  void onTopButton() {
    caption_->SetSHOWONTOP(true);
    Click(ButtonCentre(3));
    QVERIFY(caption_->ONTOP());
    // The window flag follows the caption's state in both directions.
    QVERIFY(window_->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(PixelAt(caption_, ButtonCentre(3)), ColourOf(skin::kOnTopOn));
    Click(ButtonCentre(3));
    QVERIFY(!caption_->ONTOP());
    QVERIFY(!(window_->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(PixelAt(caption_, ButtonCentre(3)), ColourOf(skin::kOnTopOff));
  }

  void bordersDrawn() {
    // The left border is 5 wide; y 3 lies in the 8-high left-top piece, y 100 in the repeated
    // middle tile. The right border mirrors it.
    QCOMPARE(PixelAt(borders_[0], QPoint(2, 3)), ColourOf(skin::kLeftTop));
    QCOMPARE(PixelAt(borders_[0], QPoint(2, 100)), ColourOf(skin::kLeftMid));
    QCOMPARE(PixelAt(borders_[1], QPoint(2, 3)), ColourOf(skin::kRightTop));
    QCOMPARE(PixelAt(borders_[1], QPoint(2, 100)), ColourOf(skin::kRightMid));
    // Along the bottom: x 3 in the 12-wide left corner, x 200 in the middle tile, x 397 in the
    // right corner (x 388 to 399).
    QCOMPARE(PixelAt(borders_[2], QPoint(3, 2)), ColourOf(skin::kLeftBottom));
    QCOMPARE(PixelAt(borders_[2], QPoint(200, 2)), ColourOf(skin::kBottom));
    QCOMPARE(PixelAt(borders_[2], QPoint(kWidth - 3, 2)), ColourOf(skin::kRightBottom));
  }

  void resizeEdges_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("cursor");
    // 300 - 20 - 5 = 275, so the side borders' rows are 0 to 274.
    const int sideHeight = kHeight - kCaption - kBorder;
    const int bl = Qt::LeftEdge | Qt::BottomEdge;
    const int br = Qt::RightEdge | Qt::BottomEdge;
    QTest::newRow("left") << 1 << QPoint(2, 50) << int(Qt::LeftEdge) << int(Qt::SizeHorCursor);
    // The lowest 10 rows (265 to 274) of a side border resize two edges; row 264 resizes only the
    // side.
    QTest::newRow("left, lowest 10")
        << 1 << QPoint(2, sideHeight - 10) << bl << int(Qt::SizeBDiagCursor);
    QTest::newRow("left, above") << 1 << QPoint(2, sideHeight - 11) << int(Qt::LeftEdge)
                                 << int(Qt::SizeHorCursor);
    QTest::newRow("right") << 2 << QPoint(2, 50) << int(Qt::RightEdge) << int(Qt::SizeHorCursor);
    QTest::newRow("right, lowest")
        << 2 << QPoint(2, sideHeight - 1) << br << int(Qt::SizeFDiagCursor);
    // On the bottom border x 0 to 9 and x 390 to 399 are corners; x 10 and x 389 are plain bottom.
    QTest::newRow("bottom, first 10") << 3 << QPoint(9, 2) << bl << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom") << 3 << QPoint(10, 2) << int(Qt::BottomEdge) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom, last 10")
        << 3 << QPoint(kWidth - 10, 2) << br << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom, before")
        << 3 << QPoint(kWidth - 11, 2) << int(Qt::BottomEdge) << int(Qt::SizeVerCursor);
  }
  void resizeEdges() {
    QFETCH(int, type);
    QFETCH(QPoint, pos);
    QFETCH(int, edges);
    QFETCH(int, cursor);
    SkinBorder* border = borders_[type - 1];
    // The hit test is checked directly, and then the cursor a move there sets.
    QCOMPARE(int(border->EdgesAt(pos)), edges);
    Mouse(border, QEvent::MouseMove, pos);
    QCOMPARE(int(border->cursor().shape()), cursor);
  }

  // The borders resize the window (here by following the pointer) with
  // Style 1 only, and not while the window is maximised.
  void bordersResize_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("resizes");
    QTest::newRow("style 1") << 1 << false << true;
    QTest::newRow("style 3") << 3 << false << false;
    QTest::newRow("maximised") << 1 << true << false;
  }
  void bordersResize() {
    QFETCH(int, style);
    QFETCH(bool, maximised);
    QFETCH(bool, resizes);
    caption_->SetStyle(style);
    if (maximised) caption_->ToggleMaximised();
    SkinBorder* bottom = borders_[2];
    const QRect before = window_->geometry();
    // (397, 2) is inside the bottom-right corner zone, so the drag should grow both width and
    // height.
    const QPoint start = bottom->mapToGlobal(QPoint(kWidth - 3, 2));
    const auto send = [bottom](QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
      MouseAt(bottom, type, global, held);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::NoButton);
    // With style 1 and no maximise the window grows by the pointer's (30, 20); otherwise it stays
    // as it was.
    QTRY_COMPARE(window_->geometry(), resizes ? before.adjusted(0, 0, 30, 20) : before);
  }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestSkinFrame)
#include "test_skin_frame.moc"
