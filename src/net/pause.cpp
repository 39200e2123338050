/*
 * Blocks the caller for a set time by running a local event loop until a precise single-shot timer
 * quits it.
 */
#include "net/pause.h"

#include <QEventLoop>
#include <QTimer>

namespace rivulo {

void PauseFor(std::chrono::milliseconds duration) {
  // A zero or negative duration returns at once and never enters the loop.
  if (duration.count() <= 0) return;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(duration);
  loop.exec();
}

}  // namespace rivulo
