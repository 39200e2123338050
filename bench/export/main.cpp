// What a whole-shop export costs: rivulo-cli exports a shop of
// rivulo-sandbox in the 5.x layout, from start-up to the closing message,
// once one item at a time (export/items_in_flight=1, and the add action's
// list pages one at a time, collect/pages_in_flight=1) and once with items
// and list pages in flight, against the same world, and the two data packs
// are compared file by file: any difference fails the case.
//
// Per run: items per second, gateway, picture and all requests per item
// (what the world served), processor time and peak memory of the exporting
// process (getrusage of the child, ru_maxrss), and with injected latency the
// ratio of wall time to the critical-path bound: requests × latency over the
// connections that may carry them at once (1 one at a time; the requests
// sent ahead plus one in flight).
//
// Goals: identical packs; at 20 ms, items/s in flight at least 4 × one at a
// time; peak memory in flight flat from the smallest to the largest
// generated shop (at most 1.10 ×).
//
// bench_export [--cases demo@20,30@5,300@20,2000@5,demo@20/fail] [--keep DIR] [--in-flight-only]
//              [--catalog FILE] [--fault SPEC]...
//   a case is SHOP@LATENCY_MS[xITEMS_IN_FLIGHT][rRETRY_MS][/fail]; SHOP is
//   "demo" (the demo catalog's shop 青柠小铺), a number of items of a
//   generated shop, or with --catalog the nick of a shop of that catalog;
//   items in flight 8 unless given; rRETRY_MS sets export/picture_retry_ms
//   (the pause before a failed picture is fetched again) for both runs;
//   "/fail" makes 5 % of the gateway's and the picture space's answers fail
//   (fail-rate, seed 7), or injects the --fault specs instead when given
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

extern char** environ;

namespace {

const QString kDemoShop = QStringLiteral("青柠小铺");
const QString kBenchShop = QStringLiteral("测速小铺");
// The demo shop written the way shops write today: its pictures are
// protocol-relative, so they are fetched over https, which only the world
// started with --tls serves. The benchmark's world speaks plain http.
const QString kTlsOnlyShop = QStringLiteral("拾光家居旗舰店");

// Where the shops of the cases come from beside the demo catalog, and the
// faults of a "/fail" case.
struct Options {
  QString catalog;     // a catalog file whose shops the cases may name
  QStringList faults;  // rivulo-sandbox --fault specs; the default set when empty
};

bool IsGenerated(const QString& shop) {
  bool number = false;
  shop.toInt(&number);
  return number;
}

struct Case {
  QString shop;  // "demo", a number of items, or a shop of the given catalog
  int latencyMs = 0;
  int inFlight = 8;
  int retryMs = -1;  // export/picture_retry_ms; the program's default when negative
  bool faults = false;
};

// The requests sent ahead that may be on the wire at once (the program's
// default of web/parallel_requests).
constexpr int kParallelRequests = 12;

struct Run {
  bool ok = false;
  QString problem;
  int items = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long maxRssKb = 0;
  long long requests = 0;
  long long gateway = 0;
  long long pictures = 0;  // picture space and foreign pictures
};

struct Result {
  QString problem;  // set when the case could not be run
  Run one;          // one item at a time
  Run inFlight;
  QString difference;  // "" when the packs are the same, byte for byte
};

void Print(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A shop of `count` items, made of the demo catalog's items (deleted ones
// and those of the shop that needs https left out) with fresh ids, titles and picture paths, so that no two items
// share a picture or a description folder.
QByteArray GeneratedCatalog(int count) {
  const QJsonObject demo =
      QJsonDocument::fromJson(
          ReadFile(QStringLiteral(RIVULO_SOURCE_DIR "/sandbox/catalogs/demo.json")))
          .object();
  QList<QJsonObject> models;
  for (const QJsonValue& v : demo.value(QStringLiteral("items")).toArray())
    if (!v.toObject().value(QStringLiteral("deleted")).toBool() &&
        v.toObject().value(QStringLiteral("nick")).toString() != kTlsOnlyShop)
      models.append(v.toObject());

  QJsonArray items;
  QJsonArray ids;
  for (int i = 0; i < count; ++i) {
    const QString id = QString::number(50000000000LL + i);
    QString text = QString::fromUtf8(
        QJsonDocument(models.at(i % models.size())).toJson(QJsonDocument::Compact));
    text.replace(QStringLiteral("${picspace}/"), QStringLiteral("${picspace}/b%1/").arg(i));
    text.replace(QStringLiteral("${foreign}/"), QStringLiteral("${foreign}/b%1/").arg(i));
    text.replace(QStringLiteral("${shop:") + kDemoShop + QLatin1Char('}'),
                 QStringLiteral("${shop:") + kBenchShop + QLatin1Char('}'));
    QJsonObject item = QJsonDocument::fromJson(text.toUtf8()).object();
    item.insert(QStringLiteral("num_iid"), id);
    item.insert(QStringLiteral("nick"), kBenchShop);
    item.insert(QStringLiteral("title"), item.value(QStringLiteral("title")).toString().left(40) +
                                             QStringLiteral(" %1").arg(i));
    items.append(item);
    ids.append(id);
  }
  QJsonObject catalog;
  catalog.insert(QStringLiteral("apps"), demo.value(QStringLiteral("apps")));
  catalog.insert(QStringLiteral("shops"),
                 QJsonArray{QJsonObject{{QStringLiteral("nick"), kBenchShop},
                                        {QStringLiteral("items"), ids}}});
  catalog.insert(QStringLiteral("items"), items);
  return QJsonDocument(catalog).toJson(QJsonDocument::Compact);
}

// Runs rivulo-cli with its output thrown away; its resource use comes from
// wait4, so that it is the exporting process alone.
bool RunCli(const QStringList& args, double* wallSeconds, rusage* usage, int* status) {
  QList<QByteArray> storage;
  storage.append(QByteArrayLiteral(RIVULO_CLI));
  for (const QString& a : args) storage.append(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  QElapsedTimer wall;
  wall.start();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  if (wait4(pid, status, 0, usage) != pid) return false;
  *wallSeconds = wall.nsecsElapsed() / 1e9;
  return true;
}

// Every file under `folder`, by path relative to it.
QStringList Files(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

// The first difference of two data packs, "" when they are the same.
QString PackDifference(const QString& a, const QString& b) {
  const QStringList names = Files(a);
  if (names != Files(b)) return QStringLiteral("the packs hold different files");
  for (const QString& name : names)
    if (ReadFile(a + QLatin1Char('/') + name) != ReadFile(b + QLatin1Char('/') + name))
      return name + QStringLiteral(" differs");
  return QString();
}

long long Served(const QString& line, const QString& host) {
  return QRegularExpression(QStringLiteral(" ") + host + QStringLiteral(" (\\d+)"))
      .match(line)
      .captured(1)
      .toLongLong();
}

// Reads the world's standard error until its next report of the requests
// served.
QString NextServedLine(QProcess& world) {
  QByteArray text;
  while (!text.contains("served") || !text.endsWith('\n')) {
    text += world.readAllStandardError();
    if (text.contains("served") && text.endsWith('\n')) break;
    if (!world.waitForReadyRead(30000)) break;
  }
  const QString all = QString::fromLocal8Bit(text);
  return all.mid(all.lastIndexOf(QStringLiteral("served")));
}

Run ExportOnce(QProcess& world, const QString& app, const QString& root, const QString& out,
               int inFlight, int retryMs) {
  Run r;
  {
    QSettings ini(app + QStringLiteral("/rivulo.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("export/items_in_flight"), inFlight);
    if (retryMs >= 0) ini.setValue(QStringLiteral("export/picture_retry_ms"), retryMs);
    // One at a time is the whole command: the add action's walk reads its
    // list pages one at a time too; in flight it keeps its default.
    if (inFlight == 1)
      ini.setValue(QStringLiteral("collect/pages_in_flight"), 1);
    else
      ini.remove(QStringLiteral("collect/pages_in_flight"));
  }
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  rusage usage{};
  int status = 0;
  const QString csv = out + QStringLiteral("/shop.csv");
  const bool ran = RunCli(
      {QStringLiteral("--app-dir"), app, QStringLiteral("--shop"), root + QStringLiteral("/"),
       QStringLiteral("--layout"), QStringLiteral("5x"), QStringLiteral("--csv"), csv},
      &r.wallSeconds, &usage, &status);
  ::kill(static_cast<pid_t>(world.processId()), SIGHUP);
  const QString served = NextServedLine(world);
  r.requests = QRegularExpression(QStringLiteral("served (\\d+) requests"))
                   .match(served)
                   .captured(1)
                   .toLongLong();
  r.gateway = Served(served, QStringLiteral("gateway"));
  r.pictures =
      Served(served, QStringLiteral("picspace")) + Served(served, QStringLiteral("foreign"));
  // Exit status 1: some items or pictures failed, which the fault case
  // expects.
  if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    r.problem = QStringLiteral("rivulo-cli failed (status %1)")
                    .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return r;
  }
  // The 5.x layout opens each row with CR after three header lines.
  const QByteArray bytes = ReadFile(csv);
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  r.items = static_cast<int>(text.count(QLatin1Char('\r')));
  r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.maxRssKb = usage.ru_maxrss;
  r.ok = r.items > 0;
  if (!r.ok) r.problem = QStringLiteral("no row in the CSV");
  return r;
}

Result Measure(const Case& c, const Options& options, const QString& keep, bool inFlightOnly) {
  Result r;
  QTemporaryDir scratch;
  const QString base = keep.isEmpty() ? scratch.path() : keep;
  const QString app = base + QStringLiteral("/app");
  const QString out = base + QStringLiteral("/out");
  const QString one = base + QStringLiteral("/one-at-a-time");
  QDir(app).removeRecursively();
  QDir(one).removeRecursively();
  QDir().mkpath(app);

  QString catalog = QStringLiteral(RIVULO_SOURCE_DIR "/sandbox/catalogs/demo.json");
  QString nick = kDemoShop;
  if (!options.catalog.isEmpty() && c.shop != QLatin1String("demo") && !IsGenerated(c.shop)) {
    catalog = QFileInfo(options.catalog).absoluteFilePath();
    nick = c.shop;
  } else if (c.shop != QLatin1String("demo")) {
    catalog = base + QStringLiteral("/catalog.json");
    QFile file(catalog);
    if (!file.open(QIODevice::WriteOnly) || file.write(GeneratedCatalog(c.shop.toInt())) < 0) {
      r.problem = QStringLiteral("cannot write the catalog");
      return r;
    }
    nick = kBenchShop;
  }

  QStringList worldArgs = {QStringLiteral("--catalog"),    catalog,
                           QStringLiteral("--app-dir"),    app,
                           QStringLiteral("--latency-ms"), QString::number(c.latencyMs)};
  if (c.faults) {
    const QStringList specs =
        !options.faults.isEmpty()
            ? options.faults
            : QStringList{QStringLiteral("gateway/:fail-rate=0.05,seed=7,by-query"),
                          QStringLiteral("picspace/:fail-rate=0.05,seed=7")};
    for (const QString& spec : specs) worldArgs << QStringLiteral("--fault") << spec;
  }
  QProcess world;
  world.start(QStringLiteral(RIVULO_SANDBOX), worldArgs);
  QByteArray ready;
  while (!ready.contains('\n') && world.waitForReadyRead(60000))
    ready += world.readAllStandardOutput();
  if (ready != "ready\n") {
    r.problem = QStringLiteral("rivulo-sandbox did not start: ") +
                QString::fromLocal8Bit(world.readAllStandardError());
    return r;
  }
  // Asked to stop, however the case ends.
  struct WorldStop {
    QProcess& world;
    ~WorldStop() {
      ::kill(static_cast<pid_t>(world.processId()), SIGTERM);
      world.waitForFinished(30000);
    }
  } stop{world};
  const QString hosts = QString::fromLocal8Bit(world.readAllStandardError());
  world.setReadChannel(QProcess::StandardError);
  const QRegularExpression shopLine(QStringLiteral("shop:") + QRegularExpression::escape(nick) +
                                    QStringLiteral(" (http://\\S+)"));
  const QString root = shopLine.match(hosts).captured(1);
  if (root.isEmpty()) {
    r.problem = QStringLiteral("the world lists no shop %1").arg(nick);
    return r;
  }

  // The same world for both runs: the same ports give the same picture
  // addresses, and SIGHUP starts its fault counts afresh.
  if (inFlightOnly) {
    r.one.ok = true;
  } else {
    r.one = ExportOnce(world, app, root, out, 1, c.retryMs);
    if (r.one.ok) QDir().rename(out, one);
  }
  r.inFlight = ExportOnce(world, app, root, out, c.inFlight, c.retryMs);
  if (!inFlightOnly && r.one.ok && r.inFlight.ok) r.difference = PackDifference(one, out);
  return r;
}

// The bench's own command line; false, with the reason printed, on an
// unknown option.
struct BenchArguments {
  QString cases = QStringLiteral("demo@20,30@5,300@20,2000@5,demo@20/fail");
  QString keep;
  bool inFlightOnly = false;
  Options options;
};

bool ReadArguments(const QStringList& args, BenchArguments& out) {
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--in-flight-only"))
      out.inFlightOnly = true;
    else if (args[i] == QLatin1String("--cases") && i + 1 < args.size())
      out.cases = args[++i];
    else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
      out.keep = args[++i];
    else if (args[i] == QLatin1String("--catalog") && i + 1 < args.size())
      out.options.catalog = args[++i];
    else if (args[i] == QLatin1String("--fault") && i + 1 < args.size())
      out.options.faults << args[++i];
    else {
      Print(QStringLiteral("unknown option: %1\n").arg(args[i]));
      return false;
    }
  }
  return true;
}

// "SHOP@LATENCY[xIN_FLIGHT][rRETRY][/fail]", separated by commas; false,
// with the reason printed, on one that is none.
bool ReadCases(const QString& text, const Options& options, QList<Case>& cases) {
  static const QRegularExpression kCase(
      QStringLiteral("^([^@,]+)@(\\d+)(?:x(\\d+))?(?:r(\\d+))?(/fail)?$"));
  for (const QString& one : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const auto m = kCase.match(one);
    if (!m.hasMatch() || (m.captured(1) != QLatin1String("demo") && !IsGenerated(m.captured(1)) &&
                          options.catalog.isEmpty())) {
      Print(QStringLiteral("not a case: %1\n").arg(one));
      return false;
    }
    Case c;
    c.shop = m.captured(1);
    c.latencyMs = m.captured(2).toInt();
    if (!m.captured(3).isEmpty()) c.inFlight = m.captured(3).toInt();
    if (!m.captured(4).isEmpty()) c.retryMs = m.captured(4).toInt();
    c.faults = !m.captured(5).isEmpty();
    cases.append(c);
  }
  return true;
}

QString CaseName(const Case& c) {
  return QStringLiteral("%1@%2%3%4%5")
      .arg(c.shop)
      .arg(c.latencyMs)
      .arg(c.inFlight != 8 ? QStringLiteral("x%1").arg(c.inFlight) : QString())
      .arg(c.retryMs >= 0 ? QStringLiteral("r%1").arg(c.retryMs) : QString())
      .arg(c.faults ? QStringLiteral("/fail") : QString());
}

void PrintHeader() {
  Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
            .arg(QStringLiteral("case"), -14)
            .arg(QStringLiteral("flight"), 6)
            .arg(QStringLiteral("items"), 6)
            .arg(QStringLiteral("items/s"), 8)
            .arg(QStringLiteral("gw/item"), 7)
            .arg(QStringLiteral("pic/item"), 8)
            .arg(QStringLiteral("req/item"), 8)
            .arg(QStringLiteral("CPU s"), 7)
            .arg(QStringLiteral("peak MB"), 8)
            .arg(QStringLiteral("wall/bound"), 10)
            .arg(QStringLiteral("speed-up"), 8)
            .arg(QStringLiteral("packs"), 5));
}

// A line per run of the case: one item at a time (unless only in flight),
// then in flight.
void PrintRuns(const QString& name, const Case& c, const Result& r, bool inFlightOnly,
               double speedUp) {
  for (const Run* run : {&r.one, &r.inFlight}) {
    const bool flying = run == &r.inFlight;
    if (!flying && inFlightOnly) continue;
    QString ratio = QStringLiteral("-");
    if (c.latencyMs > 0) {
      const int lanes = flying && c.inFlight > 1 ? kParallelRequests + 1 : 1;
      const double bound = run->requests * c.latencyMs / 1000.0 / lanes;
      ratio = QString::number(run->wallSeconds / bound, 'f', 3);
    }
    Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
              .arg(name, -14)
              .arg(flying ? c.inFlight : 1, 6)
              .arg(run->items, 6)
              .arg(run->items / run->wallSeconds, 8, 'f', 1)
              .arg(double(run->gateway) / run->items, 7, 'f', 2)
              .arg(double(run->pictures) / run->items, 8, 'f', 2)
              .arg(double(run->requests) / run->items, 8, 'f', 1)
              .arg(run->cpuSeconds, 7, 'f', 2)
              .arg(run->maxRssKb / 1024.0, 8, 'f', 1)
              .arg(ratio, 10)
              .arg(flying && !inFlightOnly ? QString::number(speedUp, 'f', 2) : QStringLiteral("-"),
                   8)
              .arg(flying && !inFlightOnly
                       ? (r.difference.isEmpty() ? QStringLiteral("same") : QStringLiteral("DIFF"))
                       : QStringLiteral("-"),
                   5));
  }
}

// The peak memory in flight of the smallest and the largest generated shop.
struct MemoryGrowth {
  long smallestRss = 0;
  long largestRss = 0;
  int smallestShop = 0;
  int largestShop = 0;

  void Add(const Case& c, const Result& r) {
    if (!IsGenerated(c.shop)) return;
    const int shop = c.shop.toInt();
    if (smallestShop == 0 || shop < smallestShop) {
      smallestShop = shop;
      smallestRss = r.inFlight.maxRssKb;
    }
    if (shop > largestShop) {
      largestShop = shop;
      largestRss = r.inFlight.maxRssKb;
    }
  }

  // Flat: the largest shop needs at most a tenth more than the smallest.
  // True when that holds or there is nothing to compare.
  bool Flat() const {
    if (smallestRss <= 0 || largestShop <= smallestShop) return true;
    const double growth = double(largestRss) / smallestRss;
    Print(QStringLiteral("peak memory in flight, %1 items over %2: %3\n")
              .arg(largestShop)
              .arg(smallestShop)
              .arg(growth, 0, 'f', 3));
    return growth <= 1.10;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BenchArguments bench;
  QList<Case> cases;
  if (!ReadArguments(app.arguments(), bench) || !ReadCases(bench.cases, bench.options, cases))
    return 2;

  PrintHeader();
  bool goalsMet = true;
  MemoryGrowth memory;
  for (const Case& c : cases) {
    const QString name = CaseName(c);
    const Result r = Measure(c, bench.options, bench.keep, bench.inFlightOnly);
    if (!r.problem.isEmpty() || !r.one.ok || !r.inFlight.ok) {
      Print(QStringLiteral("%1: %2\n")
                .arg(name, !r.problem.isEmpty() ? r.problem
                           : !r.one.ok          ? r.one.problem
                                                : r.inFlight.problem));
      goalsMet = false;
      continue;
    }
    const double speedUp = bench.inFlightOnly ? 0
                                              : (r.inFlight.items / r.inFlight.wallSeconds) /
                                                    (r.one.items / r.one.wallSeconds);
    goalsMet = goalsMet && r.difference.isEmpty() && !bench.inFlightOnly;
    // The goal holds for the program's own pause before a picture's retry;
    // a case that sets another one shows what the pause costs.
    if (c.latencyMs == 20 && !c.faults && c.retryMs < 0) goalsMet = goalsMet && speedUp >= 4;
    memory.Add(c, r);
    PrintRuns(name, c, r, bench.inFlightOnly, speedUp);
    if (!r.difference.isEmpty()) Print(QStringLiteral("%1: %2\n").arg(name, r.difference));
  }
  goalsMet = memory.Flat() && goalsMet;
  Print(goalsMet ? QStringLiteral("goals met\n") : QStringLiteral("goals missed\n"));
  return goalsMet ? 0 : 2;
}
