// How much processor time a fetch costs while it waits for a slow answer.
//
// A loopback host answers after a delay (2 s by default); the fetch waits in
// the event loop. The figure is processor time over wall time of the wait:
// for the calling thread alone (the window's thread, which must stay idle)
// and for the whole process (which also holds the host and Qt's network
// thread). A waiting fetch should cost well below 2 %.
//
// bench_idle_wait [--rounds N] [--delay-ms MS]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

#include "net/http.h"
#include "sandbox/server.h"
#include "sandbox/webtest_routes.h"

namespace {

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Option(const QStringList& args, const QString& name, int fallback) {
  const qsizetype at = args.indexOf(name);
  if (at < 0 || at + 1 >= args.size()) return fallback;
  bool ok = false;
  const int value = args.at(at + 1).toInt(&ok);
  return ok && value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rounds = Option(args, QStringLiteral("--rounds"), 3);
  const int delayMs = Option(args, QStringLiteral("--delay-ms"), 2000);

  sandbox::LoopbackServer server;
  sandbox::RegisterWebTestRoutes(server);
  if (!server.Start()) {
    std::fprintf(stderr, "cannot start the loopback host\n");
    return 1;
  }
  // The long wait comfortably outlasts the answer: no time-out, no retry.
  rivulo::Http http(std::chrono::milliseconds(5000), std::chrono::milliseconds(delayMs * 3));
  const QString address = server.Root() + QStringLiteral("/slow?ms=%1").arg(delayMs);

  double worstThread = 0;
  double worstProcess = 0;
  for (int round = 1; round <= rounds; ++round) {
    QElapsedTimer wall;
    const double thread0 = CpuSeconds(RUSAGE_THREAD);
    const double process0 = CpuSeconds(RUSAGE_SELF);
    wall.start();
    const QString page = http.FetchPageTextUtf8(address, rivulo::kLongWait);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double thread = (CpuSeconds(RUSAGE_THREAD) - thread0) / seconds * 100;
    const double process = (CpuSeconds(RUSAGE_SELF) - process0) / seconds * 100;
    if (page.isEmpty()) {
      std::fprintf(stderr, "round %d: the fetch failed\n", round);
      return 1;
    }
    std::printf("round %d: wait %.3f s, CPU %.3f %% (waiting thread), %.3f %% (process)\n", round,
                seconds, thread, process);
    worstThread = std::max(worstThread, thread);
    worstProcess = std::max(worstProcess, process);
  }
  const bool met = worstThread < 2.0 && worstProcess < 2.0;
  std::printf("worst: %.3f %% (waiting thread), %.3f %% (process); target below 2 %%: %s\n",
              worstThread, worstProcess, met ? "met" : "MISSED");
  return met ? 0 : 2;
}
