// What a whole-shop export costs: rivulo-cli exports a shop of
// rivulo-sandbox in the 5.x layout, from start-up to the closing message.
//
// Per case: items per second, requests per item (what the world served),
// processor time and peak memory of the exporting process (getrusage of the
// child, ru_maxrss), and with injected latency the ratio of wall time to the
// sequential lower bound (requests × latency): the program makes one request
// at a time, so anything above 1 is its own work between requests.
//
// Goals: ratio at most 1.10; peak memory flat from 30 to 2000 items (the
// 2000-item shop is generated from the demo catalog's items).
//
// bench_export [--cases demo@0,demo@20,30@0,2000@0] [--keep DIR]
//   a case is SHOP@LATENCY_MS; SHOP is "demo" (the demo catalog's shop
//   青柠小铺) or a number of items of a generated shop
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

extern char** environ;

namespace {

const QString kDemoShop = QStringLiteral("青柠小铺");
const QString kBenchShop = QStringLiteral("测速小铺");

struct Case {
  QString shop;  // "demo" or a number of items
  int latencyMs = 0;
};

struct Result {
  bool ok = false;
  QString problem;
  int items = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long maxRssKb = 0;
  long long requests = 0;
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
// left out) with fresh ids, titles and picture paths, so that no two items
// share a picture or a description folder.
QByteArray GeneratedCatalog(int count) {
  const QJsonObject demo =
      QJsonDocument::fromJson(
          ReadFile(QStringLiteral(RIVULO_SOURCE_DIR "/sandbox/catalogs/demo.json")))
          .object();
  QList<QJsonObject> models;
  for (const QJsonValue& v : demo.value(QStringLiteral("items")).toArray())
    if (!v.toObject().value(QStringLiteral("deleted")).toBool()) models.append(v.toObject());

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

Result Measure(const Case& c, const QString& keep) {
  Result r;
  QTemporaryDir scratch;
  const QString base = keep.isEmpty() ? scratch.path() : keep;
  const QString app = base + QStringLiteral("/app");
  const QString out = base + QStringLiteral("/out");
  QDir(app).removeRecursively();
  QDir(out).removeRecursively();
  QDir().mkpath(app);
  QDir().mkpath(out);

  QString catalog = QStringLiteral(RIVULO_SOURCE_DIR "/sandbox/catalogs/demo.json");
  QString nick = kDemoShop;
  if (c.shop != QLatin1String("demo")) {
    catalog = base + QStringLiteral("/catalog.json");
    QFile file(catalog);
    if (!file.open(QIODevice::WriteOnly) || file.write(GeneratedCatalog(c.shop.toInt())) < 0) {
      r.problem = QStringLiteral("cannot write the catalog");
      return r;
    }
    nick = kBenchShop;
  }

  QProcess world;
  world.start(QStringLiteral(RIVULO_SANDBOX),
              {QStringLiteral("--catalog"), catalog, QStringLiteral("--app-dir"), app,
               QStringLiteral("--latency-ms"), QString::number(c.latencyMs)});
  QByteArray ready;
  while (!ready.contains('\n') && world.waitForReadyRead(60000))
    ready += world.readAllStandardOutput();
  if (ready != "ready\n") {
    r.problem = QStringLiteral("rivulo-sandbox did not start: ") +
                QString::fromLocal8Bit(world.readAllStandardError());
    return r;
  }
  const QString hosts = QString::fromLocal8Bit(world.readAllStandardError());
  const QRegularExpression shopLine(QStringLiteral("shop:") + QRegularExpression::escape(nick) +
                                    QStringLiteral(" (http://\\S+)"));
  const QString root = shopLine.match(hosts).captured(1);

  rusage usage{};
  int status = 0;
  const QString csv = out + QStringLiteral("/shop.csv");
  const bool ran = RunCli(
      {QStringLiteral("--app-dir"), app, QStringLiteral("--shop"), root + QStringLiteral("/"),
       QStringLiteral("--layout"), QStringLiteral("5x"), QStringLiteral("--csv"), csv},
      &r.wallSeconds, &usage, &status);

  ::kill(static_cast<pid_t>(world.processId()), SIGTERM);
  world.waitForFinished(30000);
  const QString served = QString::fromLocal8Bit(world.readAllStandardError());
  r.requests = QRegularExpression(QStringLiteral("served (\\d+) requests"))
                   .match(served)
                   .captured(1)
                   .toLongLong();

  if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QString casesText = QStringLiteral("demo@0,demo@20,30@0,300@0,2000@0");
  QString keep;
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--cases"))
      casesText = args[i + 1];
    else if (args[i] == QLatin1String("--keep"))
      keep = args[i + 1];
  }
  QList<Case> cases;
  for (const QString& one : casesText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList parts = one.split(QLatin1Char('@'));
    cases.append({parts.value(0), parts.value(1).toInt()});
  }

  Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
            .arg(QStringLiteral("shop"), -6)
            .arg(QStringLiteral("lat ms"), 6)
            .arg(QStringLiteral("items"), 6)
            .arg(QStringLiteral("items/s"), 8)
            .arg(QStringLiteral("req/item"), 8)
            .arg(QStringLiteral("CPU s"), 7)
            .arg(QStringLiteral("peak MB"), 8)
            .arg(QStringLiteral("own ms/req"), 10)
            .arg(QStringLiteral("wall/bound"), 10));
  bool goalsMet = true;
  long smallestRss = 0;
  long largestRss = 0;
  for (const Case& c : cases) {
    const Result r = Measure(c, keep);
    if (!r.ok) {
      Print(QStringLiteral("%1@%2: %3\n").arg(c.shop).arg(c.latencyMs).arg(r.problem));
      goalsMet = false;
      continue;
    }
    QString ratio = QStringLiteral("-");
    if (c.latencyMs > 0) {
      const double bound = r.requests * c.latencyMs / 1000.0;
      const double value = r.wallSeconds / bound;
      ratio = QString::number(value, 'f', 3);
      goalsMet = goalsMet && value <= 1.10;
    } else {
      if (smallestRss == 0 || r.maxRssKb < smallestRss) smallestRss = r.maxRssKb;
      largestRss = std::max(largestRss, r.maxRssKb);
    }
    // The time of one request beyond the injected latency: the program's
    // own work and the loopback transport, spread over the requests.
    const double ownMs = (r.wallSeconds - r.requests * c.latencyMs / 1000.0) * 1000.0 / r.requests;
    Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
              .arg(c.shop, -6)
              .arg(c.latencyMs, 6)
              .arg(r.items, 6)
              .arg(r.items / r.wallSeconds, 8, 'f', 1)
              .arg(double(r.requests) / r.items, 8, 'f', 1)
              .arg(r.cpuSeconds, 7, 'f', 2)
              .arg(r.maxRssKb / 1024.0, 8, 'f', 1)
              .arg(ownMs, 10, 'f', 2)
              .arg(ratio, 10));
  }
  // Flat: the largest shop needs at most a tenth more than the smallest.
  if (smallestRss > 0) {
    const double growth = double(largestRss) / smallestRss;
    Print(QStringLiteral("peak memory, largest over smallest shop: %1\n").arg(growth, 0, 'f', 3));
    goalsMet = goalsMet && growth <= 1.10;
  }
  Print(goalsMet ? QStringLiteral("goals met\n") : QStringLiteral("goals missed\n"));
  return goalsMet ? 0 : 2;
}
