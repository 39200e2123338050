// One item whose description is 10 MB of markup made to hurt a marker
// reader, exported in each layout against the offline world, from the first
// request to the closing message: picture tags without end, tags in capitals
// and without quotes, reference markers without their closing quote, item
// links without closings, picture-space tags, entities, commas and double
// blanks, and fifty real pictures, one of them repeated ten thousand times.
//
// Per layout: wall time of the export and processor time of the program's
// own thread (the offline world builds, compresses and serves its 14 MB
// answer and 49 drawn pictures on threads of its own, on the same two
// cores), peak memory of the process, the description pictures stored and
// the CSV's length. Goal: the program's own work under 1 s per layout.
//
// bench_hostile_description [--megabytes N]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "context/context.h"
#include "export/run.h"
#include "files/files.h"
#include "front/control_actions.h"
#include "front/headless_ui.h"
#include "sandbox/world.h"
#include "shell/startup.h"

using namespace rivulo;

namespace {

void Print(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

// Processor time of the calling thread (the program's own work; the offline
// world's hosts run on threads of their own).
double ThreadSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The description: each hostile pattern fills its share of `size`
// characters, the real pictures lie between the shares.
QString HostileDescription(qsizetype size) {
  const QStringList patterns = {
      QStringLiteral("<img"),                              // tag marker, end far away
      QStringLiteral("<IMG SRC=x"),                        // capitals, unquoted, no blank
      QStringLiteral("background=\"${picspace}/imgextra/"),  // reference never closed
      QStringLiteral("<a href=\"item.htm?id=1\">"),       // item links without closings
      QStringLiteral("<b class=/imgextra/>"),              // picture-space tags to remove
      QStringLiteral("&amp;lt;,  %21 "),                   // entities, commas, blanks
  };
  const qsizetype share = size / patterns.size();
  QString out;
  out.reserve(size + 200000);
  int picture = 0;
  QRandomGenerator random(11);
  for (const QString& pattern : patterns) {
    const qsizetype end = out.size() + share;
    // A number after each pattern keeps the text from compressing forty to
    // one: the HTTP layer refuses such a compressed answer as a bomb.
    while (out.size() < end) {
      out += pattern;
      out += QString::number(random.bounded(100000));
    }
    for (int k = 0; k < 8; ++k, ++picture)
      out += QStringLiteral("<img src=\"${picspace}/imgextra/bench/p%1.jpg\">").arg(picture);
  }
  for (int k = 0; k < 10000; ++k) out += QStringLiteral("<img src='${picspace}/imgextra/bench/same.jpg'>");
  return out + QStringLiteral(">");
}

QByteArray Catalog(const QString& description) {
  const QJsonObject item{{"num_iid", "9901"},
                         {"title", "恶意描述宝贝"},
                         {"price", "10.00"},
                         {"desc", description},
                         {"item_imgs", QJsonArray{QJsonObject{{"url", "${picspace}/bao/main9901.jpg"}}}}};
  const QJsonArray apps{QJsonObject{{"key", "31000001"}, {"secret", "aa11bb22cc33dd44ee55ff6600778899"}}};
  const QJsonObject catalog{{"apps", apps},
                            {"testItem", "9901"},
                            {"shops", QJsonArray{QJsonObject{{"nick", "s"}, {"items", QJsonArray{"9901"}}}}},
                            {"items", QJsonArray{item}}};
  return QJsonDocument(catalog).toJson(QJsonDocument::Compact);
}

// The offline world of the one item, and an application folder below
// `folder` pointed at it; "" with the reason printed when either fails.
QString StartWorld(sandbox::World& world, const QString& folder, const QString& description) {
  sandbox::WorldOptions options;
  options.catalogJson = Catalog(description);
  options.kitVariables = {{"app1_key", "31000001"},
                          {"app1_secret", "aa11bb22cc33dd44ee55ff6600778899"}};
  QString error;
  if (!world.Start(options, &error)) {
    Print(QStringLiteral("cannot start the offline world: %1\n").arg(error));
    return QString();
  }
  const QString appDir = JoinPath(folder, QStringLiteral("app"));
  QDir().mkpath(appDir);
  // The gateway's answer carries the description escaped: several times
  // its 10 MB, past the default answer limit, which is the point of that
  // limit; the bench raises it to measure the reading.
  if (!world.WriteIni(appDir, &error,
                      {{"web/page_bytes", "268435456"}, {"web/long_wait_ms", "60000"}})) {
    Print(QStringLiteral("cannot write the settings: %1\n").arg(error));
    return QString();
  }
  return appDir;
}

// The offline world's share: building, compressing and sending the
// gateway's answer of the description, and the HTTP layer taking it.
void TimeDescriptionRead(AppContext& ctx) {
  ctx.top().PickRandomCredential();
  QElapsedTimer readTimer;
  readTimer.start();
  const double readCpu = ThreadSeconds();
  const qsizetype readSize =
      ctx.top().ReadItemFields(QStringLiteral("9901"), QStringLiteral("desc")).size();
  Print(QStringLiteral("description read alone: %1 ms (program thread %3 ms), %2 characters\n")
            .arg(readTimer.elapsed())
            .arg(readSize)
            .arg(qRound((ThreadSeconds() - readCpu) * 1000)));
}

// The description pictures stored in the picture folder of `out`: one
// folder per item, or the pictures themselves for Paipai.
int StoredPictures(const QString& out, const QString& layout) {
  const QString folder = JoinPath(out, QStringLiteral("shop"));
  if (layout == QLatin1String("Paipai"))
    return int(QDir(folder)
                   .entryList({QStringLiteral("p*.JPG"), QStringLiteral("same.JPG")}, QDir::Files)
                   .size());
  int pictures = 0;
  for (const QString& dir : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    pictures += int(QDir(JoinPath(folder, dir)).entryList(QDir::Files).size());
  return pictures;
}

const QList<std::pair<QString, QString>> kLayouts = {
    {QStringLiteral("4.x"), QStringLiteral("Option1")},
    {QStringLiteral("5.x"), QStringLiteral("Option3")},
    {QStringLiteral("Paipai"), QStringLiteral("Option2")}};

// One export of the item in a layout into its own folder below `folder`,
// with its line printed; the program thread's and the wall's milliseconds.
std::pair<int, int> ExportInLayout(AppContext& ctx, HeadlessUi& ui, const QString& folder,
                                   const QString& name, const QString& option) {
  const QString out = JoinPath(folder, name);
  QDir().mkpath(out);
  ctx.items.Clear();
  ctx.items.Append(ItemList::Entry(QStringLiteral("9901"), QStringLiteral("恶意描述宝贝")));
  ui.SetText(QStringLiteral("Text1"), JoinPath(out, QStringLiteral("shop.csv")));
  for (const auto& [n, o] : kLayouts) ui.SetChecked(o, o == option);
  ui.SetChecked(QStringLiteral("Check8"), true);
  QElapsedTimer timer;
  timer.start();
  const double cpuBefore = ThreadSeconds();
  RunExport(ctx, ui);
  const qint64 ms = timer.elapsed();
  const double cpu = ThreadSeconds() - cpuBefore;
  Print(QStringLiteral("%1: %2 ms (program thread %7 ms), peak %3 MB, %4 description pictures, CSV "
                       "%5 bytes, %6\n")
            .arg(name)
            .arg(ms)
            .arg(PeakMegabytes())
            .arg(StoredPictures(out, name))
            .arg(QFileInfo(JoinPath(out, QStringLiteral("shop.csv"))).size())
            .arg(ui.statusLines.isEmpty() ? QString() : ui.statusLines.last())
            .arg(qRound(cpu * 1000)));
  return {qRound(cpu * 1000), int(ms)};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qsizetype megabytes = 10;
  const QStringList args = app.arguments();
  const int at = int(args.indexOf(QStringLiteral("--megabytes")));
  if (at > 0 && at + 1 < args.size()) megabytes = args.at(at + 1).toLongLong();

  const QString description = HostileDescription(megabytes * 1024 * 1024);
  Print(QStringLiteral("description: %1 characters\n").arg(description.size()));

  QTemporaryDir tmp;
  tmp.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP"));
  if (!tmp.isValid()) {
    Print(QStringLiteral("cannot start the offline world: %1\n").arg(QString()));
    return 1;
  }
  sandbox::World world;
  const QString appDir = StartWorld(world, tmp.path(), description);
  if (appDir.isEmpty()) return 1;
  HeadlessUi ui;
  AppContext ctx(ui, appDir);
  RunStartup(ctx);
  if (!ctx.top().EnsureCredentialPool()) {
    Print(QStringLiteral("no credential pool\n"));
    return 1;
  }
  TimeDescriptionRead(ctx);

  int worst = 0;      // the program's own thread
  int worstWall = 0;  // with the offline world's work
  for (const auto& [name, option] : kLayouts) {
    const auto [cpuMs, wallMs] = ExportInLayout(ctx, ui, tmp.path(), name, option);
    worst = std::max(worst, cpuMs);
    worstWall = std::max(worstWall, wallMs);
  }
  Print(QStringLiteral("worst: program thread %1 ms, wall %3 ms; goal under 1000 ms of the "
                       "program's own work: %2\n")
            .arg(worst)
            .arg(worst < 1000 ? "met" : "missed")
            .arg(worstWall));
  return worst < 1000 ? 0 : 2;
}
