// rivulo-sandbox: serves the offline world of one catalog until it is told
// to stop, and points an application folder at it.
//
//   rivulo-sandbox --catalog FILE --app-dir DIR [--tls] [--latency-ms N] [--fault SPEC]...
//
// Prints "ready" on standard output once every host serves (and the hosts'
// addresses on standard error); stops cleanly on SIGTERM or SIGINT and
// then reports how many requests each host served. Exit status 2 for bad input, with nothing
// written.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

#include "files/folders.h"
#include "world.h"

#ifdef Q_OS_WIN
#include <semaphore>
#else
#include <pthread.h>
#endif

namespace {

constexpr int kBadInput = 2;

const char kUsage[] =
    "Usage: rivulo-sandbox --catalog FILE --app-dir DIR [--tls] [--latency-ms N] [--fault "
    "SPEC]...\n"
    "\n"
    "Serves the offline world of a catalog on loopback ports: the companion web\n"
    "service (primary and mirror), the open-platform gateway, the item host, one\n"
    "host per shop, the picture space, a foreign picture host and the search by\n"
    "seller; the service's updater is signed with a key pair of this start. Writes\n"
    "DIR/rivulo.ini so that Rivulo run with the application folder DIR uses the\n"
    "world, prints \"ready\" and serves until SIGTERM or SIGINT. SIGHUP reports\n"
    "the requests served so far and starts the counts of requests and faults afresh.\n"
    "\n"
    "  --catalog FILE    the catalog (JSON, see docs/sandbox.md)\n"
    "  --app-dir DIR     the application folder to point at the world (must exist)\n"
    "  --tls             serve every host over https, with a certificate authority made\n"
    "                    at start and written as DIR/sandbox-ca.pem (web/ca_file)\n"
    "  --latency-ms N    delay every answer of every host by N milliseconds\n"
    "  --fault SPEC      misbehave: HOST/PREFIX:kind=value[,kind=value][;...] with HOST\n"
    "                    primary, mirror, gateway, items, picspace, foreign, search,\n"
    "                    shop:NICK\n"
    "                    or *, and kind delay (ms), drop (1), truncate (bytes),\n"
    "                    endless (1), error-every (n), fail-rate (share 0 to 1) with seed (n);\n"
    "                    may be repeated\n"
    "  --help            this text\n";

void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

int BadInput(const QString& text) {
  Print(stderr, QStringLiteral("rivulo-sandbox: ") + text + QLatin1Char('\n'));
  return kBadInput;
}

struct Options {
  bool help = false;
  bool tls = false;
  QString catalog;
  QString appDir;
  long long latencyMs = 0;
  QStringList faults;
};

bool Parse(const QStringList& args, Options& out, QString* error) {
  for (int i = 0; i < args.size(); ++i) {
    QString name = args[i];
    QString value;
    bool inlineValue = false;
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      out.help = true;
      continue;
    }
    if (name == QLatin1String("--tls")) {
      out.tls = true;
      continue;
    }
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    if (name.startsWith(QLatin1String("--")) && eq > 0) {
      value = name.mid(eq + 1);
      name = name.left(eq);
      inlineValue = true;
    }
    static const QStringList kValued = {QStringLiteral("--catalog"), QStringLiteral("--app-dir"),
                                        QStringLiteral("--latency-ms"), QStringLiteral("--fault")};
    if (!kValued.contains(name)) {
      *error = QStringLiteral("unknown option \"%1\" (see --help)").arg(args[i]);
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        *error = name + QStringLiteral(" needs a value");
        return false;
      }
      value = args[++i];
    }
    if (name == QLatin1String("--catalog")) {
      out.catalog = value;
    } else if (name == QLatin1String("--app-dir")) {
      out.appDir = value;
    } else if (name == QLatin1String("--latency-ms")) {
      bool ok = false;
      out.latencyMs = value.toLongLong(&ok);
      if (!ok || out.latencyMs < 0 || out.latencyMs > 600000) {
        *error = QStringLiteral("--latency-ms must be a whole number from 0 to 600000, not \"%1\"")
                     .arg(value);
        return false;
      }
    } else {
      out.faults.append(value);
    }
  }
  if (out.help) return true;
  if (out.catalog.isEmpty())
    *error = QStringLiteral("missing --catalog FILE");
  else if (out.appDir.isEmpty())
    *error = QStringLiteral("missing --app-dir DIR");
  return error->isEmpty();
}

#ifdef Q_OS_WIN
std::binary_semaphore gStop{0};
void OnSignal(int) { gStop.release(); }
#endif

// What was asked of the world, for benchmarks and curious people.
QString Served(const sandbox::World& world) {
  QString served = QStringLiteral("rivulo-sandbox: served %1 requests:").arg(world.RequestCount());
  for (const QString& name : world.ServerNames())
    served += QStringLiteral(" %1 %2").arg(name).arg(world.Server(name)->RequestCount());
  return served + QLatin1Char('\n');
}

}  // namespace

int main(int argc, char** argv) {
#ifndef Q_OS_WIN
  // Every thread started from here on (the hosts' threads, Qt's) inherits
  // the blocked signals, so that only the sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif

  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  Options options;
  QString error;
  if (!Parse(args, options, &error)) return BadInput(error);
  if (options.help) {
    Print(stdout, QString::fromUtf8(kUsage));
    return 0;
  }

  // Pictures are drawn into images, never shown: no GUI application needed.
  QCoreApplication app(argc, argv);

  if (!rivulo::CheckApplicationFolder(options.appDir, &error)) return BadInput(error);

  sandbox::WorldOptions worldOptions;
  worldOptions.catalogPath = options.catalog;
  worldOptions.latency = std::chrono::milliseconds(options.latencyMs);
  worldOptions.faults = options.faults.join(QLatin1Char(';'));
  worldOptions.tls = options.tls;
  sandbox::World world;
  if (!world.Start(worldOptions, &error)) return BadInput(error);
  if (!world.WriteIni(options.appDir, &error)) {
    world.Stop();
    return BadInput(error);
  }
  // Where everything is, for people: the shops' addresses are what the add
  // action takes.
  QString hosts;
  for (const QString& name : world.ServerNames())
    hosts += QStringLiteral("rivulo-sandbox: %1 %2\n").arg(name, world.Server(name)->Root());
  hosts += QStringLiteral("rivulo-sandbox: test item %1\n").arg(world.TestItemAddress());
  Print(stderr, hosts);
  Print(stdout, QStringLiteral("ready\n"));

#ifdef Q_OS_WIN
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  gStop.acquire();
#else
  int received = 0;
  while (sigwait(&stopSignals, &received) != 0 || received == SIGHUP) {
    if (received != SIGHUP) continue;
    // A second run against the same world (the same ports, so the same
    // picture addresses) meets the same faults: the counts start afresh.
    Print(stderr, Served(world));
    world.ClearRequests();
    for (const QString& name : world.ServerNames()) world.Server(name)->ClearFaults();
    world.ApplyFaults(worldOptions.faults, &error);
    received = 0;
  }
#endif
  const QString served = Served(world);
  world.Stop();
  Print(stderr, served);
  return 0;
}
