#include "skin/window/ontop.h"

#include <QWidget>
#include <QWindow>

namespace rivulo {

namespace {

// The flag goes to the live window directly: QWidget::setWindowFlags would
// recreate and hide it.
void SetStaysOnTop(QWidget* window, bool on) {
  const Qt::WindowFlags flags = on ? window->windowFlags() | Qt::WindowStaysOnTopHint
                                   : window->windowFlags() & ~Qt::WindowStaysOnTopHint;
  window->overrideWindowFlags(flags);
  if (QWindow* handle = window->windowHandle()) handle->setFlags(flags);
}

}  // namespace

void StayOnTop::MakeTopMost(QWidget* window) { SetStaysOnTop(window, true); }

void StayOnTop::MakeNormal(QWidget* window) { SetStaysOnTop(window, false); }

}  // namespace rivulo
