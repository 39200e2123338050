/*
 * Paints the caption bar from the shared skin, lays its buttons out from the right edge, and
 * handles the pointer: hover and pressed looks, clicks, dragging the window and double-click
 * maximising. Maximising is done here rather than by the window system: Maximise stores the
 * current geometry and gives the window the work area. A system maximise, seen in a paint or in
 * the window's state change, is queued and turned into this work-area maximise. The caption also
 * sets SkinBorder's shared edge-resizing switch from its style and maximised state, and emits
 * FrameChanged whenever the frame's sizes may have changed.
 */
#include "skin/window/caption.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "skin/store.h"
#include "skin/window/border.h"
#include "skin/window/ontop.h"

namespace rivulo {

namespace {

// Shown in place of the window title after Maximise finds no usable work area, until a later
// Maximise succeeds.
const QString kWorkAreaFailed = QStringLiteral("调用 SystemParametersInfo 失败");
constexpr int kIconSize = 16;
// How far the pointer moves with the button held before the caption drags:
// the system's move takes over from where the pointer is then, so little,
// but enough that the two clicks of a double click are no drag.
constexpr int kDragThreshold = 3;

}  // namespace

SkinCaption::SkinCaption(QWidget* window)
    : QWidget(window),
      window_(window),
      backColor_(QApplication::palette().color(QPalette::ButtonText)) {
  setMouseTracking(true);
  setCursor(Qt::SizeAllCursor);
  // Lets eventFilter see the window's state changes, such as a system maximise.
  window_->installEventFilter(this);
  Refresh();
}

void SkinCaption::SetPath(const QString& path) {
  path_ = path;
  Refresh();
  update();
}

void SkinCaption::SetMovable(bool movable) {
  movable_ = movable;
  if (movable_)
    setCursor(Qt::SizeAllCursor);
  else
    unsetCursor();
}

void SkinCaption::SetStyle(int style) {
  style_ = style;
  UpdateEdgeResizing();
  update();
}

void SkinCaption::SetShowIcon(bool show) {
  showIcon_ = show;
  update();
}

void SkinCaption::SetControlBox(bool show) {
  controlBox_ = show;
  update();
}

// The window's stacking is applied at once, not only the flag.
void SkinCaption::SetONTOP(bool onTop) {
  onTop_ = onTop;
  if (onTop_)
    StayOnTop::MakeTopMost(window_);
  else
    StayOnTop::MakeNormal(window_);
  update();
}

void SkinCaption::SetSHOWONTOP(bool show) {
  showOnTop_ = show;
  update();
}

// 0 while minimised, 1 while maximised by this caption, otherwise 2.
int SkinCaption::Style2() const {
  if (window_->isMinimized()) return 0;
  return maximised_ ? 1 : 2;
}

// 0 only when the skin lacks TOPLEFT, which through SkinStore::For happens only if the default
// skin lacks it too.
int SkinCaption::CaptionHeight() const { return skin_->Picture(skin::kTopLeft).height(); }

// --- skin ----------------------------------------------------------------

void SkinCaption::Refresh() {
  const int before = skin_ ? CaptionHeight() : -1;
  const auto previous = skin_;
  skin_ = SkinStore::Shared().For(path_);
  // The palette is touched only when the store hands back a different Skin object, so ordinary
  // repaints leave it alone. A new skin without the colour keeps the previous window colour.
  if (skin_ != previous && skin_->HasNumber(skin::kWindowColour)) {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, ColourFromNumber(skin_->Number(skin::kWindowColour)));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
  }
  // A new skin (another path, or the file changed) may change the frame's
  // sizes and is drawn by the borders too: the window places and paints its
  // frame again, after this paint rather than from within it.
  if (before >= 0 && skin_ != previous)
    QMetaObject::invokeMethod(this, &SkinCaption::FrameChanged, Qt::QueuedConnection);
}

// The maximise place shows the restore pictures while maximised_. The stay-on-top button has no
// hover or pressed picture.
QImage SkinCaption::Picture(Button button, Look look) const {
  using namespace skin;
  QString name;
  QString normal;
  switch (button) {
    case Button::Close:
      normal = kClose;
      name = look == Look::Hover ? kCloseHover : look == Look::Pressed ? kClosePressed : kClose;
      break;
    case Button::Maximise:
      if (maximised_) {
        normal = kRestore;
        name = look == Look::Hover     ? kRestoreHover
               : look == Look::Pressed ? kRestorePressed
                                       : kRestore;
      } else {
        normal = kMax;
        name = look == Look::Hover ? kMaxHover : look == Look::Pressed ? kMaxPressed : kMax;
      }
      break;
    case Button::Minimise:
      normal = kMin;
      name = look == Look::Hover ? kMinHover : look == Look::Pressed ? kMinPressed : kMin;
      break;
    case Button::OnTop:
      name = normal = onTop_ ? kOnTopOn : kOnTopOff;
      break;
    case Button::None:
      return QImage();
  }
  // A skin without a lit picture keeps the button in its normal one rather
  // than letting it vanish under the pointer.
  const QImage picture = skin_->Picture(name);
  return picture.isNull() ? skin_->Picture(normal) : picture;
}

// --- geometry ------------------------------------------------------------

QRect SkinCaption::ButtonRect(Button button) const {
  using namespace skin;
  // Hidden buttons get an empty rectangle, so ButtonAt, painting and clicks all skip them.
  if (!controlBox_ || button == Button::None) return QRect();
  if (style_ == 0 && (button == Button::Maximise || button == Button::Minimise)) return QRect();
  if (button == Button::OnTop && !showOnTop_) return QRect();
  // From the right: close, the maximise place, minimise, stay-on-top.
  const Button order[] = {Button::Close, Button::Maximise, Button::Minimise, Button::OnTop};
  const int gap = skin_->Number(kButtonGap);
  // Hidden buttons still take their width in the run, so each button keeps its place whichever
  // others are shown. For example, with a width of 400, FROMRIGHT 5, ICONSPACE 2, CLOSE 20 wide
  // and MAX 18 wide, Close starts at x 375 and Maximise at 355.
  int right = width() - skin_->Number(kFromRight);
  for (const Button b : order) {
    const QSize size = Picture(b, Look::Normal).size();
    if (b == button) return QRect(QPoint(right - size.width(), skin_->Number(kFromTop)), size);
    right -= size.width() + gap;
  }
  return QRect();
}

SkinCaption::Button SkinCaption::ButtonAt(const QPoint& pos) const {
  // The first hit in right-to-left order wins.
  for (const Button b : {Button::Close, Button::Maximise, Button::Minimise, Button::OnTop})
    if (ButtonRect(b).contains(pos)) return b;
  return Button::None;
}

// An inert button is still drawn but never lit or clicked: in style 4 close, in styles 0 and 3
// maximise, and in style 0 minimise.
bool SkinCaption::Inert(Button button) const {
  switch (button) {
    case Button::Close:
      return style_ == 4;
    case Button::Maximise:
      return style_ == 0 || style_ == 3;
    case Button::Minimise:
      return style_ == 0;
    default:
      return false;
  }
}

// --- painting ------------------------------------------------------------

void SkinCaption::paintEvent(QPaintEvent*) {
  using namespace skin;
  // Running at each paint picks up a changed skin file.
  Refresh();
  QPainter p(this);
  const QImage mid = skin_->Picture(kTopMid);
  // The middle tile spans the full width at its own height; the two ends are drawn over it.
  if (!mid.isNull()) p.drawTiledPixmap(QRect(0, 0, width(), mid.height()), QPixmap::fromImage(mid));
  const QImage left = skin_->Picture(kTopLeft);
  if (!left.isNull()) p.drawImage(0, 0, left);
  const QImage right = skin_->Picture(kTopRight);
  if (!right.isNull()) p.drawImage(width() - right.width(), 0, right);

  const int titleTop = skin_->Number(kTitleTop);
  if (showIcon_ && !window_->windowIcon().isNull())
    p.drawPixmap(skin_->Number(kIconLeft), titleTop + 2,
                 window_->windowIcon().pixmap(kIconSize, kIconSize));

  const struct {
    Button button;
    Look look;
  } buttons[] = {{Button::Close, closeLook_},
                 {Button::Maximise, maxLook_},
                 {Button::Minimise, minLook_},
                 {Button::OnTop, Look::Normal}};
  for (const auto& b : buttons) {
    const QRect place = ButtonRect(b.button);
    if (place.isEmpty()) continue;
    // The maximise place is not drawn while the window is minimised.
    if (b.button == Button::Maximise && window_->isMinimized()) continue;
    p.drawImage(place.topLeft(), Picture(b.button, b.look));
  }

  // The shadow first, the title over it.
  const QColor title =
      skin_->HasNumber(kTitleColour) ? ColourFromNumber(skin_->Number(kTitleColour)) : foreColor_;
  const QColor shadow =
      skin_->HasNumber(kShadowColour) ? ColourFromNumber(skin_->Number(kShadowColour)) : backColor_;
  const int titleLeft = skin_->Number(kTitleLeft);
  const QString text = workAreaFailed_ ? kWorkAreaFailed : window_->windowTitle();
  p.setFont(font());
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  p.setPen(shadow);
  // The shadow lies one pixel left of and above the title. For example, with XOFFSET 4 and YOFFSET
  // 6, the shadow is at (20, 5) and the title at (21, 6).
  p.drawText(QRect(titleLeft + 16, titleTop - 1, width(), height()), flags, text);
  p.setPen(title);
  p.drawText(QRect(titleLeft + 17, titleTop, width(), height()), flags, text);

  // The flag keeps repeated paints from queueing more than one takeover.
  if (window_->isMaximized() && !takeOverQueued_) {
    takeOverQueued_ = true;
    QTimer::singleShot(0, this, &SkinCaption::TakeOverSystemMaximise);
  }
}

void SkinCaption::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each resize reasserts the shared edge-resizing switch from this caption's state.
  UpdateEdgeResizing();
}

void SkinCaption::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The title's text is drawn with font(), so a font change needs a repaint.
  if (event->type() == QEvent::FontChange) update();
}

// --- maximising ----------------------------------------------------------

void SkinCaption::UpdateEdgeResizing() { SkinBorder::SetEdgeResizing(!maximised_ && style_ == 1); }

// Uses this caption's own flag, not the window state, because Maximise only sets geometry.
void SkinCaption::ToggleMaximised() {
  if (maximised_)
    Restore();
  else
    Maximise();
}

void SkinCaption::Maximise() {
  std::optional<QRect> area;
  // The workArea hook comes first, then the screen's available geometry. With neither, or an empty
  // area, the geometry is left unchanged and the caption shows the failure text.
  if (workArea) {
    area = workArea();
  } else if (const QScreen* screen = window_->screen()) {
    area = screen->availableGeometry();
  }
  if (!area || area->isEmpty()) {
    workAreaFailed_ = true;
    update();
    return;
  }
  workAreaFailed_ = false;
  // Saved before the geometry changes; Restore returns the window to it.
  restored_ = window_->geometry();
  maximised_ = true;
  UpdateEdgeResizing();
  window_->setGeometry(*area);
  Q_EMIT FrameChanged();
  update();
}

void SkinCaption::Restore() {
  maximised_ = false;
  UpdateEdgeResizing();
  window_->setGeometry(restored_);
  Q_EMIT FrameChanged();
  update();
}

// The system maximised the window (over the whole screen, task bar
// included): it becomes a work-area window instead.
void SkinCaption::TakeOverSystemMaximise() {
  // Cleared first, so a later state change can queue a new takeover.
  takeOverQueued_ = false;
  if (!window_->isMaximized()) return;
  // Read before the maximised state is cleared.
  const QRect normal = window_->normalGeometry();
  window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
  // Already maximised by this caption: only the system state is dropped and the frame placed
  // again.
  if (maximised_) {
    Q_EMIT FrameChanged();
    return;
  }
  // The normal geometry is put back first, so Maximise saves it in restored_ rather than the
  // full-screen size.
  if (normal.isValid()) window_->setGeometry(normal);
  Maximise();
}

bool SkinCaption::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::WindowStateChange) {
    if (window_->isMaximized() && !takeOverQueued_) {
      takeOverQueued_ = true;
      QTimer::singleShot(0, this, &SkinCaption::TakeOverSystemMaximise);
    }
    update();
  }
  // The event is only watched here and still passes on to the window.
  return QWidget::eventFilter(watched, event);
}

// --- the pointer ---------------------------------------------------------

void SkinCaption::SetLooks(Button lit, Look look) {
  // Every look is reset before one is lit, so at most one button shows lit; the stay-on-top button
  // never does.
  closeLook_ = maxLook_ = minLook_ = Look::Normal;
  if (lit == Button::None || Inert(lit)) return;
  if (lit == Button::Close) closeLook_ = look;
  if (lit == Button::Maximise) maxLook_ = look;
  if (lit == Button::Minimise) minLook_ = look;
}

void SkinCaption::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  if (drag_.Follow(global)) return;
  if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
    // For example, 2 pixels right and 1 down (Manhattan length 3) starts the drag. It starts from
    // the press point, so the window moves by the full offset.
    if ((global - *dragFrom_).manhattanLength() >= kDragThreshold) {
      const QPoint from = *dragFrom_;
      dragFrom_.reset();
      // When the window is not movable or is maximised, the pending start is simply dropped; later
      // moves take the hover path below.
      if (movable_ && !maximised_) {
        drag_.Start(window_, {}, from);
        drag_.Follow(global);
      }
    }
    // Below the threshold, moves with the button held do nothing.
    return;
  }
  if (pressed_ != Button::None) {
    // A held button shows pressed while the pointer stays on it.
    SetLooks(pressed_, ButtonAt(pos) == pressed_ ? Look::Pressed : Look::Normal);
    update();
    return;
  }
  const Button under = ButtonAt(pos);
  // The move cursor shows only over the bar itself, and only while it can move the window.
  if (under == Button::None && movable_)
    setCursor(Qt::SizeAllCursor);
  else
    setCursor(Qt::ArrowCursor);
  // Only the button band changes the pictures; below or above it the last
  // state stays.
  const int bandTop = skin_->Number(skin::kFromTop);
  // The band's height is that of the CLOSE picture.
  const int bandHeight = skin_->Picture(skin::kClose).height();
  if (pos.y() < bandTop || pos.y() >= bandTop + bandHeight) return;
  marked_ = under;
  SetLooks(marked_, Look::Hover);
  update();
}

void SkinCaption::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // While a button is held, leaving keeps its state; the release decides whether it clicks.
  if (pressed_ != Button::None) return;
  marked_ = Button::None;
  SetLooks(Button::None, Look::Normal);
  update();
}

void SkinCaption::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // The button under the pointer now, not the one last lit: a press beside
  // the band after lighting a button must not click it.
  const Button hit = ButtonAt(pos);
  if (hit != Button::None) {
    marked_ = hit;
    pressed_ = hit;
    SetLooks(hit, Look::Pressed);
    update();
    return;
  }
  // A press off the buttons only records where a drag may start.
  dragFrom_ = event->globalPosition().toPoint();
}

void SkinCaption::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Any drag, and any pending drag start, ends with the left button's release.
  drag_.End();
  dragFrom_.reset();
  const Button pressed = pressed_;
  pressed_ = Button::None;
  if (pressed == Button::None) return;
  // It clicks only if the pointer is released over the button that was pressed.
  const bool onIt = ButtonAt(event->position().toPoint()) == pressed;
  SetLooks(Button::None, Look::Normal);
  update();
  if (onIt) Click(pressed);
}

void SkinCaption::Click(Button button) {
  // Guards again, since a press can land on a button that is drawn but inert.
  if (!controlBox_ || Inert(button)) return;
  switch (button) {
    case Button::Close:
      window_->close();
      break;
    case Button::Minimise:
      // The lit state is cleared before minimising, so the button is not shown lit when the window
      // comes back.
      marked_ = Button::None;
      SetLooks(Button::None, Look::Normal);
      window_->showMinimized();
      break;
    case Button::Maximise:
      ToggleMaximised();
      break;
    case Button::OnTop:
      SetONTOP(!onTop_);
      break;
    case Button::None:
      break;
  }
}

void SkinCaption::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Button hit = ButtonAt(event->position().toPoint());
  if (hit != Button::None) {
    // The second press of a quick double click on a button is a press too.
    mousePressEvent(event);
    return;
  }
  // These styles do not maximise on a double click, matching their inert maximise button.
  if (style_ == 0 || style_ == 3) return;
  // No drag is started by the double click's press.
  dragFrom_.reset();
  ToggleMaximised();
}

}  // namespace rivulo
