// Moving or resizing a frameless window with the pointer. The system does it
// (QWindow::startSystemMove / startSystemResize) where it can; where it
// cannot (an X display without a window manager), the window follows the
// pointer until the button is released.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace rivulo {

class PointerDrag {
 public:
  // Starts moving `window` (no edges) or resizing it at `edges`, from the
  // pointer's global position.
  void Start(QWidget* window, Qt::Edges edges, const QPoint& globalPos);
  // The pointer moved with the button held; false when no drag of our own
  // is running.
  bool Follow(const QPoint& globalPos);
  void End() { window_.clear(); }

 private:
  QPointer<QWidget> window_;
  Qt::Edges edges_;
  QPoint start_;
  QRect startGeometry_;
};

}  // namespace rivulo
