/*
 * Starts a window move or edge resize, handing it to the system when QWindow accepts it, and
 * otherwise records the pointer and geometry at the start so that Follow can apply each later
 * pointer offset.
 */
#include "skin/window/drag.h"

#include <QWindow>

namespace rivulo {

// Cleared first, so that after a drag the system runs, Follow answers false until the next Start.
void PointerDrag::Start(QWidget* window, Qt::Edges edges, const QPoint& globalPos) {
  window_.clear();
  QWindow* handle = window->windowHandle();
  if (handle && (edges ? handle->startSystemResize(edges) : handle->startSystemMove())) return;
  window_ = window;
  edges_ = edges;
  start_ = globalPos;
  startGeometry_ = window->geometry();
}

bool PointerDrag::Follow(const QPoint& globalPos) {
  if (!window_) return false;
  const QPoint delta = globalPos - start_;
  if (!edges_) {
    window_->move(startGeometry_.topLeft() + delta);
    return true;
  }
  QRect g = startGeometry_;
  const QSize least = window_->minimumSize();
  // The left edge follows the pointer but stops where the width would fall below the minimum:
  // right 399 and minimum width 100 cap left at 300.
  if (edges_ & Qt::LeftEdge) g.setLeft(qMin(g.left() + delta.x(), g.right() + 1 - least.width()));
  if (edges_ & Qt::RightEdge) g.setRight(g.right() + delta.x());
  if (edges_ & Qt::BottomEdge) g.setBottom(g.bottom() + delta.y());
  window_->setGeometry(g);
  return true;
}

}  // namespace rivulo
