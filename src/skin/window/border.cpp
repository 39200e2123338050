/*
 * Paints one side or the bottom of a frameless window from the shared store's skin and starts
 * resizes through PointerDrag. Refresh runs from the constructor, from each setter and at the
 * start of every paint, so a changed skin file is picked up on the next repaint. It emits
 * FrameChanged only when the thickness changed after the first load. The edge-resizing switch is
 * one flag shared by every border.
 */
#include "skin/window/border.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "skin/store.h"

namespace rivulo {

namespace {

// Shared by all SkinBorder instances; the caption sets it through SetEdgeResizing.
bool edgeResizing = true;
// The bottom corners' zones, in pixels.
constexpr int kCornerZone = 10;

}  // namespace

SkinBorder::SkinBorder(QWidget* window) : QWidget(window) {
  setMouseTracking(true);
  Refresh();
}

bool SkinBorder::EdgeResizing() { return edgeResizing; }

void SkinBorder::SetEdgeResizing(bool on) { edgeResizing = on; }

void SkinBorder::SetBORDERTYPE(int type) {
  type_ = type;
  Refresh();
  update();
  Q_EMIT FrameChanged();
}

void SkinBorder::SetPath(const QString& path) {
  path_ = path;
  Refresh();
  update();
}

void SkinBorder::Refresh() {
  // -1 marks the constructor's call, made before any skin is loaded, so that call emits nothing.
  const int before = skin_ ? Thickness() : -1;
  skin_ = SkinStore::Shared().For(path_);
  if (Thickness() != before && before >= 0) Q_EMIT FrameChanged();
}

// A missing picture is a null image of size 0, so the border then has no thickness.
int SkinBorder::Thickness() const {
  switch (type_) {
    case 1:
      return skin_->Picture(skin::kLeftTop).width();
    case 2:
      return skin_->Picture(skin::kRightTop).width();
    case 3:
      return skin_->Picture(skin::kBottom).height();
    default:
      return 0;
  }
}

Qt::Edges SkinBorder::EdgesAt(const QPoint& pos) const {
  switch (type_) {
    case 1:
      // For example, on a left border 300 pixels high, y from 290 to 299 resizes left and bottom
      // together; above that it resizes only the left edge.
      return pos.y() >= height() - kCornerZone ? Qt::LeftEdge | Qt::BottomEdge : Qt::LeftEdge;
    case 2:
      return pos.y() >= height() - kCornerZone ? Qt::RightEdge | Qt::BottomEdge : Qt::RightEdge;
    case 3:
      // On the bottom border, the first and last 10 pixels are the corners.
      if (pos.x() < kCornerZone) return Qt::LeftEdge | Qt::BottomEdge;
      if (pos.x() >= width() - kCornerZone) return Qt::RightEdge | Qt::BottomEdge;
      return Qt::BottomEdge;
    default:
      return {};
  }
}

void SkinBorder::paintEvent(QPaintEvent*) {
  Refresh();
  QPainter p(this);
  const auto tile = [&](const QRect& area, const QString& name) {
    const QImage picture = skin_->Picture(name);
    if (!picture.isNull()) p.drawTiledPixmap(area, QPixmap::fromImage(picture));
  };
  const auto draw = [&](int x, int y, const QString& name) {
    const QImage picture = skin_->Picture(name);
    // An x of -1 right-aligns the picture: it is drawn at the widget width minus the picture
    // width.
    if (!picture.isNull()) p.drawImage(x == -1 ? width() - picture.width() : x, y, picture);
  };
  switch (type_) {
    case 1:
      // The tile is drawn first, so the top piece covers its start.
      tile(rect(), skin::kLeftMid);
      draw(0, 0, skin::kLeftTop);
      break;
    case 2:
      tile(rect(), skin::kRightMid);
      draw(0, 0, skin::kRightTop);
      break;
    case 3:
      tile(rect(), skin::kBottom);
      draw(0, 0, skin::kLeftBottom);
      draw(-1, 0, skin::kRightBottom);
      break;
    default:
      break;
  }
}

void SkinBorder::mouseMoveEvent(QMouseEvent* event) {
  // While drag_ follows a resize, the cursor is left as it is.
  if (drag_.Follow(event->globalPosition().toPoint())) return;
  if (!edgeResizing || type_ == 0) {
    unsetCursor();
    return;
  }
  const Qt::Edges edges = EdgesAt(event->position().toPoint());
  // Left with bottom gives the "/" diagonal cursor, right with bottom the "\" one.
  if (edges == (Qt::LeftEdge | Qt::BottomEdge))
    setCursor(Qt::SizeBDiagCursor);
  else if (edges == (Qt::RightEdge | Qt::BottomEdge))
    setCursor(Qt::SizeFDiagCursor);
  else if (edges == Qt::BottomEdge)
    setCursor(Qt::SizeVerCursor);
  else
    setCursor(Qt::SizeHorCursor);
}

void SkinBorder::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !edgeResizing || type_ == 0) return;
  // window() is the top-level window, which is the one resized.
  drag_.Start(window(), EdgesAt(event->position().toPoint()), event->globalPosition().toPoint());
}

// A release of any button ends the drag.
void SkinBorder::mouseReleaseEvent(QMouseEvent*) { drag_.End(); }

}  // namespace rivulo
