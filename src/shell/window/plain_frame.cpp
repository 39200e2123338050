/*
 * Builds a plain frame for a borderless window from widgets that sit on it: a caption that holds
 * the title and three buttons, and border strips that choose resize edges from the pointer's
 * position. Buttons and double-clicks act on the window passed to the constructor through its own
 * show and close slots. Moves and resizes go through the window's QWindow handle, so the window
 * system, not this code, follows the pointer. Nothing here calls UpdateState, so the maximise sign
 * changes only when an owner calls it after the window's state changes.
 */
#include "shell/window/plain_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

namespace rivulo {

namespace {
const QColor kFrameColour(205, 120, 55);
const QColor kFrameEdge(150, 80, 30);
// The corner zones of the borders, where both edges move.
constexpr int kCornerZone = 10;

// Each button takes no focus, so clicking one leaves keyboard focus in the window's content; the
// style sheet gives white bold text, no border and a translucent white veil while the pointer is
// over it.
QToolButton* CaptionButton(const QString& name, const QString& sign, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(sign);
  button->setAutoRaise(true);
  button->setFixedSize(22, 20);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral(
      "QToolButton { color: white; border: none; font-weight: bold; }"
      "QToolButton:hover { background-color: rgba(255,255,255,60); }"));
  return button;
}
}  // namespace

PlainCaption::PlainCaption(QWidget* window) : QWidget(window), window_(window) {
  setObjectName(QStringLiteral("QVCAPTION1"));
  setCursor(Qt::SizeAllCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 4, 0);
  row->setSpacing(2);
  title_ = new QLabel(this);
  title_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  minimise_ = CaptionButton(QStringLiteral("CaptionMinimise"), QStringLiteral("–"), this);
  maximise_ = CaptionButton(QStringLiteral("CaptionMaximise"), QStringLiteral("□"), this);
  close_ = CaptionButton(QStringLiteral("CaptionClose"), QStringLiteral("×"), this);
  // The buttons would otherwise inherit the caption's size-all cursor; the arrow marks them as
  // clickable rather than draggable.
  for (QToolButton* button : {minimise_, maximise_, close_}) button->setCursor(Qt::ArrowCursor);
  row->addWidget(title_);
  row->addStretch(1);
  row->addWidget(minimise_);
  row->addWidget(maximise_);
  row->addWidget(close_);
  connect(minimise_, &QToolButton::clicked, window_, &QWidget::showMinimized);
  connect(maximise_, &QToolButton::clicked, this, &PlainCaption::ToggleMaximised);
  connect(close_, &QToolButton::clicked, window_, &QWidget::close);
}

void PlainCaption::SetTitle(const QString& title) { title_->setText(title); }

void PlainCaption::UpdateState() {
  maximise_->setText(window_->isMaximized() ? QStringLiteral("❐") : QStringLiteral("□"));
}

void PlainCaption::ToggleMaximised() {
  if (window_->isMaximized())
    window_->showNormal();
  else
    window_->showMaximized();
}

void PlainCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFrameColour);
  painter.setPen(kFrameEdge);
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

void PlainCaption::mousePressEvent(QMouseEvent* event) {
  // A maximised window is neither moved nor resized; windowHandle is null until the widget has a
  // native window, and then the press is ignored.
  if (event->button() != Qt::LeftButton || window_->isMaximized()) return;
  if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
}

void PlainCaption::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ToggleMaximised();
}

PlainBorder::PlainBorder(int type, QWidget* window) : QWidget(window), type_(type) {
  setObjectName(QStringLiteral("QVBORDER") + QString::number(type));
  // Mouse tracking delivers move events with no button held, so the cursor changes as soon as the
  // pointer crosses into a corner zone.
  setMouseTracking(true);
}

void PlainBorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFrameColour);
  painter.setPen(kFrameEdge);
  if (type_ == 1) painter.drawLine(0, 0, 0, height());
  if (type_ == 2) painter.drawLine(width() - 1, 0, width() - 1, height());
  if (type_ == 3) painter.drawLine(0, height() - 1, width(), height() - 1);
}

Qt::Edges PlainBorder::EdgesAt(const QPoint& pos) const {
  switch (type_) {
    case 1:
      // With a border 400 pixels high, y from 390 to 399 lies in the corner zone and moves the
      // left and bottom edges together; any y below 390 moves the left edge only.
      return pos.y() >= height() - kCornerZone ? Qt::LeftEdge | Qt::BottomEdge : Qt::LeftEdge;
    case 2:
      return pos.y() >= height() - kCornerZone ? Qt::RightEdge | Qt::BottomEdge : Qt::RightEdge;
    default:
      // The bottom strip has a corner zone at each end: with width 300, x 0 to 9 is the lower-left
      // corner and x 290 to 299 the lower-right.
      if (pos.x() < kCornerZone) return Qt::LeftEdge | Qt::BottomEdge;
      if (pos.x() >= width() - kCornerZone) return Qt::RightEdge | Qt::BottomEdge;
      return Qt::BottomEdge;
  }
}

void PlainBorder::mouseMoveEvent(QMouseEvent* event) {
  const Qt::Edges edges = EdgesAt(event->position().toPoint());
  if (edges == (Qt::LeftEdge | Qt::BottomEdge))
    setCursor(Qt::SizeBDiagCursor);
  else if (edges == (Qt::RightEdge | Qt::BottomEdge))
    setCursor(Qt::SizeFDiagCursor);
  else if (edges == Qt::BottomEdge)
    setCursor(Qt::SizeVerCursor);
  else
    setCursor(Qt::SizeHorCursor);
}

void PlainBorder::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || window()->isMaximized()) return;
  // The edges found at the press point decide which sides move, so they match the cursor already
  // shown there.
  if (QWindow* handle = window()->windowHandle())
    handle->startSystemResize(EdgesAt(event->position().toPoint()));
}

}  // namespace rivulo
