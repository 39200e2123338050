// The headless command and the sandbox program end to end: rivulo-cli
// against an offline world started in this process writes what the
// window's actions write and reports the outcome in its exit status;
// rivulo-sandbox serves until a signal and leaves only rivulo.ini behind.
#include <httplib.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "context/context.h"
#include "export/run.h"
#include "files/files.h"
#include "front/control_actions.h"
#include "front/headless_ui.h"
#include "net/http.h"
#include "server.h"
#include "servicekit.h"
#include "shell/startup.h"
#include "text/text.h"
#include "update/signature.h"
#include "world.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// The demo catalog's path is fixed at build time from the source folder; the shared world, most
// per-test worlds and the sandbox program all read it, unless a test hands over catalog JSON of
// its own.
const QString kDemo = QStringLiteral(RIVULO_SOURCE_DIR "/sandbox/catalogs/demo.json");
// The shop name as the catalog spells it, with no space; the own-shop test passes it with a space
// and still expects the catalog's spelling back in the report.
const QString kShop = QStringLiteral("青柠小铺");
// An item id the demo catalog marks deleted: the mixed run expects its address alone in the
// failure list, and the fault test skips such items because no shop page lists them.
const QString kDeletedItem = QStringLiteral("40718263547");
// The failure list sits inside the picture folder (the CSV path without its extension) and holds
// one address per line, each ending in CRLF.
const QString kFailureList = QStringLiteral("未下载成功的商品网址.txt");
// The closing message the window shows after exporting the demo shop; it counts the shop's two
// broken description pictures, so every whole-shop demo export ends with it.
const QString kDemoDone = QStringLiteral("下载完成。\n有2张图片没有下载成功，请到：未下载成功的图片.txt查看");

// Nothing here waits for a time-out, so the waits only bound a failure.
const QMap<QString, QString> kWaits = {{"web/short_wait_ms", "2000"}, {"web/long_wait_ms", "5000"}};

// One finished child process; exitCode stays -1 when the child timed out or crashed, so any
// comparison with a real status fails.
struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs a program to the end and captures both streams; nothing is written to the child's standard
// input.
Run RunProgram(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  Run run;
  // The two-minute bound only turns a hang into a failure; the child is killed and reaped so no
  // process outlives the test, and err names the reason.
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    run.err = QStringLiteral("did not finish");
    return run;
  }
  // After a crash exitCode() means nothing, so a crash is reported as -1 rather than as a status
  // the test might expect.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // Both streams are read only after exit, whole, through the local 8-bit codec.
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// RIVULO_CLI is the command's path, set at build time.
Run Cli(const QStringList& args) { return RunProgram(QStringLiteral(RIVULO_CLI), args); }

// An unopenable file reads as an empty array, so a missing file compares like an empty one; tests
// that must tell these apart check existence separately.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder` with the digest of its bytes.
QStringList Listing(const QString& folder) {
  // Each line is "relative/path <32 hex digits>", so two folders compare as equal only when they
  // hold the same names with the same bytes.
  QStringList listing;
  // Hidden files and subfolders count too, so a stray dotfile or a nested folder shows in the
  // comparison.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    listing << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                   QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Md5).toHex();
  }
  // Sorting removes the iterator's order, so listings of two folders can be compared line by line.
  listing.sort();
  return listing;
}

// Only the top level, hidden names included, with "." and ".." left out; tests compare these lists
// to show that a refused run created nothing.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The demo catalog with every App key refused from its first call.
QByteArray AllKeysRefused() {
  // Every other part of the demo catalog is kept, so the refusing world differs from the shared
  // one only in its App keys.
  QJsonObject catalog = QJsonDocument::fromJson(ReadAll(kDemo)).object();
  QJsonArray apps;
  for (const QJsonValue& app : catalog.value("apps").toArray()) {
    QJsonObject refused = app.toObject();
    // A call limit of 0 leaves the key no allowed call at all.
    refused.insert("call_limit", 0);
    apps.append(refused);
  }
  // QJsonObject hands out copies, so the edited apps array has to be put back into the catalog.
  catalog.insert("apps", apps);
  return QJsonDocument(catalog).toJson();
}

// A folder nobody can write into, even the administrator (who ignores the
// permission bits); "" when the system offers none.
QString ReadOnlyFolder(const QTemporaryDir& scratch) {
  // The folder is always created under scratch; callers restore its write bit afterwards so
  // QTemporaryDir can delete it.
  const QString folder = scratch.filePath("locked");
  QDir().mkpath(folder);
  // Owner read and execute only: the folder can be listed and entered, but no entry can be made in
  // it.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // The probe tells whether the permission bits hold for this process; if the write fails, the
  // folder is refused and is returned.
  QFile probe(folder + "/probe");
  if (!probe.open(QIODevice::WriteOnly)) return folder;
  // The write went through, so the process ignores permission bits; the probe is removed and the
  // kernel's own file systems are tried instead.
  probe.remove();
  // /proc and /sys refuse new files whatever the caller's rights; each is used only when it exists
  // and the probe open fails.
  for (const QString& candidate : {QStringLiteral("/proc"), QStringLiteral("/sys")}) {
    QFile p(candidate + "/rivulo-probe");
    if (QFileInfo(candidate).isDir() && !p.open(QIODevice::WriteOnly)) return candidate;
  }
  // An empty result makes each caller skip its row with QSKIP rather than fail.
  return QString();
}

}  // namespace

// The shared world_ starts once and stays free of faults; tests that need faults, other latency or
// another catalog start a World of their own, so the other tests keep seeing the plain demo world.
class TestCli : public QObject {
  Q_OBJECT

  sandbox::World world_;
  // initTestCase writes rivulo.ini here; the watermark test adds setsy.txt and removes it at once,
  // so later tests see the folder unchanged.
  QTemporaryDir app_;  // the application folder pointed at world_

  // Item pages are addressed on the world's item host, so each address resolves to the loopback
  // server, not to a real site.
  QString ItemAddress(const QString& id) const {
    return rivulo::ItemPageAddress(id, world_.Settings().ItemHost());
  }

  // Every command run through this reads app_'s rivulo.ini, which points it at world_ with kWaits'
  // waits.
  QStringList CliArgs(const QStringList& more) const {
    return QStringList{"--app-dir", app_.path()} + more;
  }

 public:
  // QTEST_MAIN calls this before the application object exists, which is the only time this
  // attribute can be set.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private Q_SLOTS:
  // A failure here ends the whole suite, since nearly every test below uses world_ and app_.
  void initTestCase() {
    sandbox::WorldOptions options;
    options.catalogPath = kDemo;
    QString error;
    QVERIFY2(world_.Start(options, &error), qPrintable(error));
    // The waits of kWaits go into app_'s settings, so both the window code and the command wait at
    // most 2 s and 5 s.
    QVERIFY2(world_.WriteIni(app_.path(), &error, kWaits), qPrintable(error));
  }

  // The command and the window's actions over the same controls write the
  // same data pack, byte for byte.
  void wholeShopLikeTheWindow() {
    QTemporaryDir out;
    const QString csv = out.filePath("shop.csv");
    const QString pictures = out.filePath("shop");

    {
      // The in-process code takes its application folder from here; it is reset after the export
      // so later in-process code does not inherit app_.
      rivulo::SetApplicationFolder(app_.path());
      // HeadlessUi stands in for the window's controls, keyed by the controls' names, and gathers
      // the messages the window would show.
      rivulo::HeadlessUi ui(world_.Settings().ItemHost());
      rivulo::AppContext ctx(ui, app_.path());
      // Startup runs first, as when the window opens, before any control is read.
      rivulo::RunStartup(ctx);
      // The combo text selects the whole-shop mode, which the command reaches through --shop.
      ui.SetText("Combo1", "整个店铺");
      // The same shop address, with the same query, that the command receives below.
      ui.SetText("Text2", world_.ShopRoot(kShop) + "/index.htm?spm=1");
      rivulo::RunAdd(ctx, ui);
      // All 29 listed demo items were added; the command's closing line below also counts 29.
      QCOMPARE(ctx.items.Count(), 29);
      ui.SetChecked("Option3", true);
      // The text values set here come back below as the command's arguments: 120, 2, 7, the
      // postage id, the location, the seller cids and the nick.
      ui.SetText("Text1", QDir::toNativeSeparators(csv));
      ui.SetChecked("Check1", true);
      ui.SetText("Text13", "120");
      ui.SetText("Text14", "2");
      ui.SetChecked("Check2", true);
      ui.SetText("Text15", "7");
      ui.SetChecked("Check8", true);
      ui.SetText("Text9", "556677");
      ui.SetText("Text12", "浙江/宁波");
      ui.SetText("Text11", ",1,2,");
      ui.SetText("Text8", "店主");
      // The export writes the CSV and a picture folder named after it ("shop" beside "shop.csv").
      rivulo::RunExport(ctx, ui);
      QCOMPARE(ui.messages.last(), kDemoDone);
      rivulo::SetApplicationFolder(QString());
    }
    // Read after the block, so the window's files are complete before the command overwrites the
    // same paths.
    const QByteArray windowCsv = ReadAll(csv);
    const QStringList windowPictures = Listing(pictures);
    // More than 29 files means the pack holds more pictures than one per item.
    QVERIFY(windowCsv.size() > 1000);
    QVERIFY(windowPictures.size() > 29);
    // Both are removed so the command writes to the very same paths; the two packs can then be
    // compared byte for byte.
    QVERIFY(QFile::remove(csv));
    QVERIFY(QDir(pictures).removeRecursively());

    // clang-format off
    const Run run = Cli(CliArgs({"--shop", world_.ShopRoot(kShop) + "/index.htm?spm=1",
                                 "--layout", "5x", "--csv", csv,
                                 "--price-percent", "120", "--decimals", "2", "--stock", "7", "--remove-links",
                                 "--postage-id", "556677", "--location", "浙江/宁波",
                                 "--seller-cids", ",1,2,", "--seller-nick", "店主"}));
    // clang-format on
    // Two description pictures of the demo shop are broken: every item is a
    // row, but the pack is not whole.
    QVERIFY2(run.exitCode == 1, qPrintable(run.err));
    // The command's CSV must match the window's exactly, with every control mapped to its flag.
    QVERIFY(ReadAll(csv) == windowCsv);
    QCOMPARE(Listing(pictures), windowPictures);
    // Not a terminal: each status line once, the closing message on its own.
    QVERIFY(run.out.endsWith("下载完成,共下载29个，成功下载29个，下载失败0个\n"));
    // The status line for the 29th item appears exactly once: away from a terminal, progress is
    // not redrawn.
    QCOMPARE(run.out.count("共29件商品，正在下载第29件商品\n"), 1);
    // stderr holds nothing but the window's closing message and a newline.
    QCOMPARE(run.err, kDemoDone + "\n");
  }

  // The own-shop query fills the rows as the same values given by hand do;
  // a category the shop lacks stops the command before the export.
  void ownShopReachesTheRows() {
    // ownShopReachesTheRows: one run takes the seller fields from the own-shop query, the other
    // receives them by hand; equal CSVs show the query's values reached the rows.
    QTemporaryDir out;
    const QString csv = out.filePath("own.csv");
    // Both runs share the item, layout, CSV path and --no-desc-pictures, so only the source of the
    // seller fields differs between them.
    const QStringList common = {"--item", ItemAddress("40718263520"), "--layout", "5x",
                                "--csv", csv, "--no-desc-pictures"};
    // The shop name has a space the catalog lacks, and the categories are given by name.
    const Run own = Cli(CliArgs(common + QStringList{"--own-shop", "青柠 小铺", "--own-categories",
                                                     "连衣裙,零食特产"}));
    QVERIFY2(own.exitCode == 0, qPrintable(own.err));
    // The query's findings are printed on stdout: template 0, the location and the category list;
    // these values are the ones passed by hand below.
    QVERIFY2(own.out.contains("own shop 青柠小铺: postage template 0, location 浙江/杭州, "
                              "categories: 女装, 连衣裙, "),
             qPrintable(own.out));
    const QByteArray ownCsv = ReadAll(csv);
    QVERIFY(QFile::remove(csv));
    // The seller cids ",1002,1004," are the ids the two named categories must resolve to for the
    // CSVs to match.
    const Run byHand = Cli(CliArgs(common + QStringList{"--postage-id", "0", "--location", "浙江/杭州",
                                                        "--seller-cids", ",1002,1004,",
                                                        "--seller-nick", "青柠小铺"}));
    QVERIFY2(byHand.exitCode == 0, qPrintable(byHand.err));
    // The by-hand run overwrites the same CSV path, so the comparison is against the copy read
    // before the file was removed.
    QCOMPARE(ReadAll(csv), ownCsv);
    // The CSV is UTF-16: the first 2 bytes, a byte order mark, are skipped, and the rest counts as
    // code units, e.g. 1002 bytes give 500 characters.
    QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(ownCsv.constData() + 2),
                               (ownCsv.size() - 2) / 2)
                .contains(",1002,1004,"));

    // A fresh, empty folder, so any file the refused run wrote would show.
    QTemporaryDir none;
    const Run unknown = Cli(CliArgs({"--item", ItemAddress("40718263520"), "--layout", "5x", "--csv",
                                     none.filePath("x.csv"), "--own-shop", kShop,
                                     "--own-categories", "鞋子"}));
    // A category the shop lacks is a status-2 refusal, and the message names that category.
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY2(unknown.err.contains("鞋子"), qPrintable(unknown.err));
    // Neither the CSV nor its picture folder exists, so the refusal came before the export.
    QVERIFY(Entries(none.path()).isEmpty());
  }

  // A text that names nothing, or a short link or share code that leads
  // nowhere, ends the command with status 2 and the reason; nothing is
  // written. The short-link host is known only from the application
  // folder's settings.
  void addressesLeadingNowhere_data() {
    // Each row's text goes to --item; "mentions" is a part of the reason stderr must contain.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown share code")
        << "复制这段描述￥AAAAbbbb1￥后打开" << "无法识别这个淘口令，请粘贴完整的分享文字或商品网址";
    // The placeholder is filled at run time, because the short-link server's port is known only
    // after the world starts.
    QTest::newRow("unknown short link") << "${shortlink}/h.nothere"
                                        << "无法打开这个短链接，请粘贴完整的分享文字或商品网址";
    // A host that merely starts with an accepted host name is refused, with "not a marketplace
    // host" added to the reason.
    QTest::newRow("look-alike host") << "https://item.taobao.com.evil.example/item.htm?id=5"
                                     << "输入的商品网址有误，请检查！ (not a marketplace host)";
    QTest::newRow("share text without address or code")
        << "【淘宝】日式简约马克杯 点击链接直接打开" << "输入的商品网址有误，请检查！";
  }
  void addressesLeadingNowhere() {
    QFETCH(QString, text);
    QFETCH(QString, mentions);
    // The command learns this host only from app_'s settings, as the comment above says, so the
    // address has to point there.
    text.replace("${shortlink}", world_.Server("shortlink")->Root());
    QTemporaryDir out;
    const Run run =
        Cli(CliArgs({"--item", text, "--layout", "5x", "--csv", out.filePath("x.csv")}));
    // Status 2 in every row, with nothing created in the out folder.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(mentions), qPrintable(run.err));
    QVERIFY(Entries(out.path()).isEmpty());
  }

  // The world publishes this program's version.
  void updateCheck() {
    // The world publishes the same version the program carries, so the check reports "not newer"
    // and exits with 0.
    const Run run = Cli(CliArgs({"--update-check"}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString("published 3.8, installed 3.8: not newer\n"));
  }

  // "软件升级" without a window, against the world that publishes this
  // program's version: the forced reinstall starts the verified updater
  // (0), no version read gives 4, a refused updater 5 with the reason.
  void update_data() {
    // The primary column swaps in an empty host; the key column replaces or clears
    // update/public_key.
    QTest::addColumn<QString>("primary");  // "": the world's; "empty": a host with no pages
    QTest::addColumn<QString>("key");      // "": the world's; "none": no key
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("started") << QString() << QString() << 0 << QStringLiteral("started");
    // With a primary that has no pages, no version can be read, giving status 4.
    QTest::newRow("no version") << QStringLiteral("empty") << QString() << 4
                                << QStringLiteral("no published version");
    // A freshly made key pair's public half: the world's updater signature does not verify under
    // it, giving status 5.
    QTest::newRow("another publisher's key")
        << QString() << QString::fromLatin1(rivulo::NewSigningKeys().publicKey.toBase64()) << 5
        << QStringLiteral("does not verify");
    // With the key cleared, the reason names the missing setting itself.
    QTest::newRow("no key") << QString() << QStringLiteral("none") << 5
                            << QStringLiteral("update/public_key");
  }
  void update() {
    QFETCH(QString, primary);
    QFETCH(QString, key);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // An empty loopback server, used only by the "empty" row as a primary with no pages.
    sandbox::LoopbackServer empty;
    QVERIFY(empty.Start());
    // A fresh application folder for each row, so no updater or marker file from an earlier row
    // carries over.
    QTemporaryDir app;
    QTemporaryDir copies;
    QMap<QString, QString> settings = kWaits;
    // The copy folder is pointed at a temporary folder, so the test can count the copies each run
    // leaves.
    settings.insert("update/copy_folder", copies.path());
    QString error;
    QVERIFY2(world_.WriteIni(app.path(), &error, settings), qPrintable(error));
    // This edits the ini that WriteIni just wrote; overrides apply on top of the world's values.
    QSettings ini(app.filePath("rivulo.ini"), QSettings::IniFormat);
    if (primary == "empty") ini.setValue("service/primary", empty.Root());
    if (key == "none")
      ini.setValue("update/public_key", QString());
    else if (!key.isEmpty())
      ini.setValue("update/public_key", key);
    // sync() writes the file now; without it QSettings could save after the command has already
    // read the file.
    ini.sync();

    // Uses this row's app folder, not app_, so app_ keeps the world's key and primary.
    const Run run = RunProgram(RIVULO_CLI, {"--app-dir", app.path(), "--update"});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    // A started update reports on stdout; a refused one gives its reason on stderr.
    QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
    QStringList copied;
    QDirIterator it(copies.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) copied << it.next();
    // A refused update leaves no copy and no updater in the application folder.
    if (exitCode != 0) {
      QVERIFY(copied.isEmpty());
      QVERIFY(!QFileInfo::exists(app.filePath("upsoft.exe")));
      return;
    }
    // The verified copy of the world's updater ran in the application folder.
    QCOMPARE(copied.size(), 1);
    // The single copy is byte for byte the kit's updater program, the one whose signature
    // verified.
    QCOMPARE(ReadAll(copied.front()), servicekit::UpdaterProgram());
    // The updater runs on its own after being started, so the test polls up to 60 s for the marker
    // file it writes.
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(app.filePath("upsoft-ran.txt")).startsWith("upsoft ran"),
                             60000);
  }

  // An import and an item in the order given; the deleted item goes to the
  // failure list and the command says so.
  void someItemsFailed() {
    // someItemsFailed: a list file to import, with one good item and the deleted one.
    QTemporaryDir out;
    const QString list = out.filePath("list.txt");
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Lines end in CRLF, and the addresses are ASCII, so Latin-1 keeps them as they are.
    file.write(
        (ItemAddress("40718263520") + "\r\n" + ItemAddress(kDeletedItem) + "\r\n").toLatin1());
    file.close();
    const QString csv = out.filePath("mixed.csv");

    // --import comes before --item; the rows must keep this order, not the order in which items
    // finished.
    const Run run = Cli(CliArgs({"--import", list, "--item", ItemAddress("40718263521"), "--layout",
                                 "4x", "--csv", csv, "--no-desc-pictures"}));
    // Status 1: the pack was written, but not every item made it in.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("有部分商品没有下载成功，请到：未下载成功的商品网址.txt查看"),
             qPrintable(run.err));
    // 3 items counted, 2 succeeded and 1 failed: the deleted item.
    QVERIFY(run.out.contains("下载完成,共下载3个，成功下载2个，下载失败1个"));
    // Decoded like the own-shop CSV: the 2-byte mark is skipped and the rest is read as UTF-16
    // code units.
    const QString rows =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(ReadAll(csv).constData() + 2),
                           (ReadAll(csv).size() - 2) / 2);
    // The imported item's row comes before the --item row.
    QVERIFY(rows.indexOf("40718263520") < rows.indexOf("40718263521"));
    // The failure list in the "mixed" picture folder holds exactly the deleted item's address.
    QCOMPARE(QString::fromLatin1(ReadAll(out.filePath("mixed/" + kFailureList))).trimmed(),
             ItemAddress(kDeletedItem));
  }

  // Faults of the offline world, through the command: every item of the
  // shop ends as a row, a failure line, or on a list page the report names;
  // the picture report names exactly the main pictures missing from the
  // pack, and no row holds an error page's text; the exit status says that
  // something was lost. ({folder} stands for the service folder.)
  void faultsLoseNothing_data() {
    // A spec is host/route:kinds; "shop:<name>" picks a shop's host, and {folder} is filled in
    // before parsing.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("noRows");  // the fault leaves no item whole
    // error-every=3 fails each third call to the shop's list pages.
    QTest::newRow("list pages, every third") << "shop:青柠小铺/search.htm:error-every=3" << false;
    // A seeded rate fails about a third of the calls, the same calls on each run.
    QTest::newRow("list pages, one in three") << "shop:青柠小铺/search.htm:fail-rate=0.34,seed=7"
                                              << false;
    // drop=1 on main picture paths loses every main picture, so no item can be whole.
    QTest::newRow("main pictures dropped") << "picspace/bao:drop=1" << true;
    QTest::newRow("pictures, error pages") << "picspace/:fail-rate=0.3,seed=7" << false;
    // Dropping the settings file's values under the service folder also leaves no whole item.
    QTest::newRow("main values dropped") << "primary/soft/velmora/{folder}/copy_s3.asp:drop=1"
                                         << true;
    QTest::newRow("gateway, error pages") << "gateway/router/rest:fail-rate=0.3,seed=7" << false;
  }
  // faultsLoseNothing checks each item has exactly one fate and that the picture report matches
  // what is missing from the pack.
  void faultsLoseNothing() {
    QFETCH(QString, fault);
    QFETCH(bool, noRows);
    // A world of its own, so these faults never reach world_.
    sandbox::World world;
    sandbox::WorldOptions options;
    options.catalogPath = kDemo;
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
    QTemporaryDir app;
    // Retry pauses of 1 ms keep the retries forced by faults from slowing the run; the waits are
    // kWaits' values.
    QVERIFY(world.WriteIni(app.path(), &error,
                           {{"web/short_wait_ms", "2000"},
                            {"web/long_wait_ms", "5000"},
                            {"collect/page_retry_ms", "1"},
                            {"export/picture_retry_ms", "1"}}));
    // The service folder is the kit variable "folder" when the catalog sets one, else the kit's
    // default.
    const QString folder = world.KitVariables().value(
        "folder", servicekit::DefaultVariables().value("folder"));
    // The {folder} placeholder is filled in on a copy before the spec is applied.
    QVERIFY2(world.ApplyFaults(QString(fault).replace("{folder}", folder), &error),
             qPrintable(error));
    QTemporaryDir out;
    const QString csv = out.filePath("shop.csv");
    const Run run = Cli({"--app-dir", app.path(), "--shop", world.ShopRoot(kShop), "--layout", "5x",
                         "--csv", csv});
    // Faults are cleared once the command ends, so the unread pages fetched below show the shop as
    // it is now.
    for (const QString& name : world.ServerNames()) world.Server(name)->ClearFaults();

    const QByteArray bytes = ReadAll(csv);
    const QString rows = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Failure lines hold "id=<id>" and end in CRLF, which the matching below relies on.
    const QString failures = QString::fromLatin1(ReadAll(out.filePath("shop/" + kFailureList)));
    // The picture report is read as GBK, the encoding the application's report file uses.
    const QString report =
        rivulo::DecodeGbk(ReadAll(out.filePath("shop/" + rivulo::kPictureReportName)));
    // The unread pages as the shop shows them now; the first list page, which
    // gives the page count, covers the whole shop.
    QStringList pages;
    // The first list page has no "pageNo=" in its address; when it is unread, the page count was
    // never known, so any item may be missing.
    bool countPageUnread = false;
    for (const QString& line :
         rivulo::DecodeGbk(ReadAll(app.filePath(rivulo::kUnreadPagesFile))).split("\r\n")) {
      if (line.isEmpty()) continue;
      // Once set, the flag stays set, covering the whole shop.
      countPageUnread = countPageUnread || !line.contains("pageNo=");
      // Each unread page is fetched again now that faults are cleared, to learn which items it
      // lists.
      pages << rivulo::Http(std::chrono::milliseconds(2000), std::chrono::milliseconds(5000))
                   .FetchPageText(line, rivulo::kLongWait);
    }

    // Counts items that became rows; rows with noRows must give 0.
    int exported = 0;
    QStringList mainPictures;  // "item address TAB picture address"
    QStringList missing;       // those not in the pack
    for (const sandbox::CatalogItem* item : world.catalog().ShopItems(kShop)) {
      const QString id = item->numIid;
      // Deleted items are on no shop page, so none of the three outcomes applies to them.
      if (item->deleted) continue;  // not on the shop's pages
      // A row holds the id between tabs, so a longer id cannot match by accident.
      const bool row = rows.contains("\t" + id + "\t");
      const bool failed = failures.contains("id=" + id + "\r\n");
      bool onUnreadPage = countPageUnread;
      for (const QString& page : pages) onUnreadPage = onUnreadPage || page.contains(id);
      // Exactly one of row or failure line, or neither only when an unread page accounts for the
      // item.
      QVERIFY2(int(row) + int(failed) == 1 || (!row && !failed && onUnreadPage),
               qPrintable(id + QString(" row %1 failed %2 unread page %3: ")
                                   .arg(row).arg(failed).arg(onUnreadPage) + run.err));
      // bool adds 0 or 1.
      exported += row;
      // Main pictures come from both the item_imgs and the prop_imgs lists.
      for (const QString& list : {QStringLiteral("item_imgs"), QStringLiteral("prop_imgs")})
        for (const auto& entry : item->lists.value(list)) {
          const QString url = entry.value("url");
          // A picture's file in the pack is the MD5 hex of its URL plus ".tbi", i.e. 32 hex digits
          // then ".tbi".
          const QString file = QString(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5)
                                           .toHex()) + ".tbi";
          // Each line keys a picture as the report does: item address, TAB, picture URL.
          const QString line = rivulo::ItemPageAddress(id, world.Settings().ItemHost()) + "\t" + url;
          mainPictures << line;
          if (!QFileInfo::exists(out.filePath("shop/" + file))) {
            // A row names only pictures of the pack.
            QVERIFY2(!row, qPrintable(line));
            missing << line;
          }
        }
    }
    // Every main picture the report names is missing from the pack, and
    // every one missing of an item whose pictures were fetched is named.
    QStringList reported;
    // A line is the item and the picture, and the reason when no answer came.
    for (const QString& line : report.split("\r\n"))
      if (mainPictures.contains(line.section('\t', 0, 1))) reported << line.section('\t', 0, 1);
    // No picture the pack holds is reported missing.
    for (const QString& line : reported) QVERIFY2(missing.contains(line), qPrintable(line));
    for (const QString& line : missing) {
      const QString item = line.section('\t', 0, 0);
      // Only items named in the report must have every missing picture listed; items whose
      // pictures were never fetched are not named at all.
      if (report.contains(item + "\t")) QVERIFY2(reported.contains(line), qPrintable(line));
    }
    if (noRows) QCOMPARE(exported, 0);
    // An error page's text never ends up in a row.
    QVERIFY(!rows.contains("Internal Server Error"));
    // The demo shop's two broken description pictures alone make the pack
    // incomplete.
    QCOMPARE(run.exitCode, 1);
    // With no unread pages, stderr carries the download message; otherwise it carries the count of
    // unread list pages.
    QVERIFY(run.err.contains(pages.isEmpty() ? "下载" : "个商品列表页没有读取成功"));
  }

  // A picture folder that cannot be made stops the export before its first
  // item: nothing was exported, and the status says so.
  void pictureFolderCannotBeMade() {
    // A plain file named "pack" occupies the path that pack.csv's picture folder needs.
    QTemporaryDir out;
    QFile blocker(out.filePath("pack"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Run run = Cli(CliArgs({"--item", ItemAddress("40718263520"), "--layout", "4x", "--csv",
                                 out.filePath("pack.csv")}));
    // Status 2, and the message names the folder that could not be made.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("无法创建图片文件夹："), qPrintable(run.err));
    // The CSV is not started, since the folder is made before the first item.
    QVERIFY(!QFileInfo::exists(out.filePath("pack.csv")));
  }

  // A pack another run is making is refused before anything is written,
  // with status 2.
  void lockedPackRefused() {
    // The lock sits at the CSV path plus ".lock"; this process holds it and is alive, so the
    // command cannot take it as stale.
    QTemporaryDir out;
    QLockFile other(out.filePath("pack.csv.lock"));
    QVERIFY(other.tryLock());
    const Run run = Cli(CliArgs({"--item", ItemAddress("40718263520"), "--layout", "4x", "--csv",
                                 out.filePath("pack.csv")}));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("这个数据包正在由另一次导出制作，请等它结束后再导出："),
             qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(out.filePath("pack.csv")));
    // Neither the CSV nor the picture folder is made: the refusal comes before any write.
    QVERIFY(!QFileInfo::exists(out.filePath("pack")));
  }

  // --watermark draws the watermark of "setsy.txt" into the description
  // pictures; the main pictures and every name stay as without it.
  void watermarkOfTheApplicationFolder() {
    // Two exports of one item into the same folder, one without and one with --watermark, so "a"
    // and "b" differ only by the flag.
    QTemporaryDir out;
    const QString item = ItemAddress("40718263520");
    const Run plain = Cli(CliArgs({"--item", item, "--layout", "4x", "--csv", out.filePath("a.csv")}));
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
    const QString setsy = QDir(app_.path()).filePath("setsy.txt");
    // The file is written in GBK with its '#'-separated fields; the test checks only its effect on
    // the pictures.
    QVERIFY(rivulo::WriteGbkFile(setsy, "文字水印#Rivulo#20#30#0#0#255#0#100#\r\n"));
    const Run marked = Cli(CliArgs({"--item", item, "--layout", "4x", "--csv", out.filePath("b.csv"),
                                    "--watermark"}));
    // Removed before the status check, so app_ loses the file even when the marked run failed.
    QVERIFY(QFile::remove(setsy));
    QVERIFY2(marked.exitCode == 0, qPrintable(marked.err));

    // Both listings are sorted, so equal names line up at the same index.
    const QStringList a = Listing(out.filePath("a"));
    const QStringList b = Listing(out.filePath("b"));
    QCOMPARE(b.size(), a.size());
    int changed = 0;
    for (int i = 0; i < a.size(); ++i) {
      // Dropping the last space-separated field, the digest, leaves the path, even when the path
      // itself has spaces.
      const QString name = a[i].section(' ', 0, -2);
      QCOMPARE(b[i].section(' ', 0, -2), name);
      if (a[i] == b[i]) continue;
      // Only description pictures may change; a changed ".tbi" file means a main picture was
      // marked.
      QVERIFY2(!name.endsWith(".tbi"), qPrintable(name));
      ++changed;
    }
    // At least one description picture carries the watermark.
    QVERIFY(changed > 0);
  }

  // Every App key is refused: status 3, one exact line on stderr, and nothing in the out folder.
  void noCredentialWorks() {
    sandbox::World refusing;
    sandbox::WorldOptions options;
    options.catalogJson = AllKeysRefused();
    QString error;
    QVERIFY2(refusing.Start(options, &error), qPrintable(error));
    QTemporaryDir app;
    QVERIFY(refusing.WriteIni(app.path(), &error, kWaits));
    QTemporaryDir out;
    // Not CliArgs: this app folder points at the refusing world.
    const Run run = Cli({"--app-dir", app.path(), "--shop", refusing.ShopRoot(kShop), "--layout",
                         "5x", "--csv", out.filePath("x.csv")});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, QString("淘宝APP参数错误！！\n"));
    QVERIFY(Entries(out.path()).isEmpty());
  }

  // A catalog with App keys of its own hands them out through the kit.
  void catalogCredentialsReachTheKit() {
    // catalogCredentialsReachTheKit: the catalog holds one App key, and the kit variables hand
    // that same pair out in slots app1 to app5.
    QJsonObject catalog = QJsonDocument::fromJson(ReadAll(kDemo)).object();
    catalog.insert("apps", QJsonArray{QJsonObject{{"key", "31000001"},
                                                  {"secret", "00112233445566778899aabbccddeeff"}}});
    QJsonObject kit;
    // All five slots get the same pair, so whichever slot is used, it is the catalog's key.
    for (int i = 1; i <= 5; ++i) {
      kit.insert(QString("app%1_key").arg(i), "31000001");
      kit.insert(QString("app%1_secret").arg(i), "00112233445566778899aabbccddeeff");
    }
    catalog.insert("kit_variables", kit);
    sandbox::World world;
    sandbox::WorldOptions options;
    options.catalogJson = QJsonDocument(catalog).toJson();
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
    QTemporaryDir app;
    QVERIFY(world.WriteIni(app.path(), &error, kWaits));
    // Runs in-process, adding one item as the window does.
    rivulo::HeadlessUi ui(world.Settings().ItemHost());
    rivulo::AppContext ctx(ui, app.path());
    rivulo::RunStartup(ctx);
    // The combo text selects single-item mode for the world's test item.
    ui.SetText("Combo1", "单件商品");
    ui.SetText("Text2", world.TestItemAddress());
    rivulo::RunAdd(ctx, ui);
    // No message means adding raised no error, so the key worked.
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('|')));
    // The item list shows one entry with the item's id and title.
    QCOMPARE(ctx.items.Entries(),
             QStringList{"网址ID:40718263519：2012秋装新款 韩版修身长袖连衣裙"});
  }

  // Every row is a usage error: status 2, a single line on stderr, and no file created.
  void usageErrorsWriteNothing_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown option") << "option"
                                    << "--frobnicate";
    QTest::newRow("csv ending") << "csv"
                                << "文件名要‘.csv’为扩展名";
    QTest::newRow("missing app folder") << "missing"
                                        << "does not exist";
    QTest::newRow("read-only app folder") << "read-only"
                                          << "read-only";
    QTest::newRow("missing csv folder") << "csv folder"
                                        << "does not exist";
    QTest::newRow("read-only csv folder") << "csv read-only"
                                          << "read-only";
    QTest::newRow("missing import file") << "import"
                                         << "cannot read";
  }
  // Each row changes one thing in an otherwise valid whole-shop command.
  void usageErrorsWriteNothing() {
    QFETCH(QString, problem);
    QFETCH(QString, mentions);
    QTemporaryDir scratch;
    const QString app = scratch.filePath("app");
    QDir().mkpath(app);
    // The ini holds only the primary; the temporary QSettings saves it as it is destroyed, at the
    // end of the statement.
    QSettings(app + "/rivulo.ini", QSettings::IniFormat)
        .setValue("service/primary", world_.Primary().Root());
    QString appDir = app;
    QString csv = scratch.filePath("out.csv");
    QStringList sources = {"--shop", world_.ShopRoot(kShop)};
    QStringList extra;
    if (problem == "option") extra = {"--frobnicate"};
    if (problem == "csv") csv = scratch.filePath("out.CSV");
    if (problem == "missing") appDir = scratch.filePath("nowhere");
    if (problem == "read-only") {
      // A read-only application folder, or a skip where this system has none.
      appDir = ReadOnlyFolder(scratch);
      if (appDir.isEmpty()) QSKIP("no folder here refuses writing");
    }
    if (problem == "csv folder") csv = scratch.filePath("nowhere/out.csv");
    if (problem == "csv read-only") {
      const QString locked = ReadOnlyFolder(scratch);
      if (locked.isEmpty()) QSKIP("no folder here refuses writing");
      csv = locked + "/out.csv";
    }
    // The import file is never created, so reading it fails.
    if (problem == "import") sources = {"--import", scratch.filePath("gone.txt")};

    // Snapshots taken before the run, to show that it created nothing.
    const QStringList before = Entries(scratch.path());
    const QStringList appBefore = Entries(app);
    const Run run = Cli(QStringList{"--app-dir", appDir} + sources +
                        QStringList{"--layout", "4x", "--csv", csv} + extra);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(mentions), qPrintable(run.err));
    // Exactly one line on stderr: the reason and nothing else.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(Entries(scratch.path()), before);
    QCOMPARE(Entries(app), appBefore);
    // Write permission is restored so QTemporaryDir can delete "locked"; ReadOnlyFolder creates it
    // in every row that calls it.
    QFile::setPermissions(scratch.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // Without --app-dir the command takes the window's application folder.
  void applicationFolderOfTheWindow() {
    // applicationFolderOfTheWindow: RIVULO_APP_DIR names a folder that does not exist, so the
    // command's refusal shows which folder it took.
    QTemporaryDir scratch;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RIVULO_APP_DIR", scratch.filePath("elsewhere"));
    process.setProcessEnvironment(env);
    process.start(RIVULO_CLI, {"--shop", world_.ShopRoot(kShop), "--layout", "4x", "--csv",
                               scratch.filePath("a.csv")});
    // The command refuses before any work, so 30 s is ample.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    // The reason quotes the folder's path and ends it with "elsewhere".
    QVERIFY(QString::fromLocal8Bit(process.readAllStandardError())
                .contains("elsewhere\" does not exist"));
  }

  // --help exits with 0, writes usage with an "Exit status" section to stdout, and nothing to
  // stderr.
  void help() {
    const Run run = Cli({"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("Exit status"));
    QVERIFY(run.err.isEmpty());
  }

  // ---- the world's faults ----

  void faultSpecifications_data() {
    // hosts lists each parsed fault as "host|prefix", joined by spaces in the order given.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("hosts");  // host|prefix of each fault
    QTest::newRow("one route") << "gateway/router/rest:error-every=3" << true
                               << "gateway|/router/rest";
    QTest::newRow("every route") << "picspace/:delay=5" << true << "picspace|/";
    QTest::newRow("every host") << "*/:drop=1" << true << "*|/";
    // Faults are separated by ";" with spaces allowed, and kinds within one fault by commas.
    QTest::newRow("shop") << "shop:青柠小铺/search.htm:truncate=10 ; items/:delay=1,error-every=2"
                          << true << "shop:青柠小铺|/search.htm items|/";
    // An empty spec is valid and yields no faults.
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("no host") << "/router:drop=1" << false << "";
    QTest::newRow("no kinds") << "gateway/router" << false << "";
    QTest::newRow("unknown kind") << "gateway/:explode=1" << false << "";
    QTest::newRow("not a number") << "gateway/:delay=soon" << false << "";
    QTest::newRow("rate") << "shop:青柠小铺/:fail-rate=0.3,seed=7" << true << "shop:青柠小铺|/";
    QTest::newRow("rate by query") << "shop:青柠小铺/search.htm:fail-rate=0.3,seed=7,by-query" << true
                                   << "shop:青柠小铺|/search.htm";
    // A rate above 1 is refused, as is a number with trailing text.
    QTest::newRow("rate above 1") << "gateway/:fail-rate=1.5" << false << "";
    QTest::newRow("rate not a share") << "gateway/:fail-rate=0.3x" << false << "";
  }
  void faultSpecifications() {
    QFETCH(QString, spec);
    QFETCH(bool, valid);
    QFETCH(QString, hosts);
    QList<sandbox::HostFault> faults;
    QString error;
    // The parser's result must match validity, and it must give a reason whenever it refuses.
    QCOMPARE(sandbox::ParseWorldFaults(spec, faults, &error), valid);
    if (!valid) {
      QVERIFY(!error.isEmpty());
      return;
    }
    QStringList seen;
    for (const auto& f : faults) seen << f.host + "|" + QString::fromStdString(f.prefix);
    QCOMPARE(seen.join(' '), hosts);
  }

  // A rate fault fails about its share of the calls, the same calls for the
  // same seed, and other calls for another seed.
  void rateFaultIsRepeatable() {
    // rateFaultIsRepeatable: the outcome depends only on the fault, the path and the call number.
    sandbox::Fault fault;
    fault.failRate = 0.3;
    fault.seed = 7;
    sandbox::Fault other = fault;
    other.seed = 8;
    QList<bool> first, again, otherSeed;
    // 1000 calls per seed; the first and again lists must match call for call.
    for (int call = 1; call <= 1000; ++call) {
      first << sandbox::FailsAtRate(fault, "/search.htm", call);
      again << sandbox::FailsAtRate(fault, "/search.htm", call);
      otherSeed << sandbox::FailsAtRate(other, "/search.htm", call);
    }
    QCOMPARE(again, first);
    // Another seed fails a different set of calls.
    QVERIFY(otherSeed != first);
    const auto failed = first.count(true);
    // A rate of 0.3 over 1000 calls should fail about 300; 250 to 350 is accepted.
    QVERIFY2(failed > 250 && failed < 350, qPrintable(QString::number(failed)));
  }

  // By query, calls are counted per read: the clock, the signature and the
  // pair that signs a gateway call do not make it another read, while
  // another item, field list or list page does.
  void faultKeyByQuery_data() {
    QTest::addColumn<bool>("byQuery");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    // The template's arguments are the item id, the timestamp, the signature and the app key.
    const QString read = "method=taobao.item.get&num_iid=%1&fields=title,desc&timestamp=%2&sign=%3&app_key=%4";
    // Only the time, signature and key differ, so both calls count as the same read.
    QTest::newRow("same read, later, other pair")
        << true << read.arg("1", "2026-12-13 08:00:00", "A1", "21087345")
        << read.arg("1", "2026-12-13 08:00:01", "B2", "21087346") << true;
    QTest::newRow("other item") << true << read.arg("1", "2026-12-13 08:00:00", "A1", "21087345")
                                << read.arg("2", "2026-12-13 08:00:00", "A1", "21087345") << false;
    QTest::newRow("other list page") << true << "pageNo=1&search=y" << "pageNo=2&search=y" << false;
    // Where the signature stands in the query does not change the key.
    QTest::newRow("signing first and last")
        << true << "sign=A1&num_iid=1&timestamp=1" << "num_iid=1&sign=B2&timestamp=2" << true;
    // Without byQuery only the path counts, so the list pages share one key.
    QTest::newRow("by path") << false << "pageNo=1" << "pageNo=2" << true;
  }
  void faultKeyByQuery() {
    QFETCH(bool, byQuery);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    sandbox::Fault fault;
    fault.byQuery = byQuery;
    // Builds a request to one fixed route, with path and query in the target, as the server would
    // see it.
    const auto key = [&](const QString& query) {
      httplib::Request req;
      req.path = "/router/rest";
      req.target = (req.path + "?" + query.toStdString());
      return sandbox::FaultKey(fault, req);
    };
    QCOMPARE(key(first) == key(second), same);
  }

  // A fault reaches its host and route only.
  void faultsApplyToTheirHost() {
    // error-every=1 fails every call on that one route of the primary host.
    sandbox::World world;
    sandbox::WorldOptions options;
    options.catalogPath = kDemo;
    options.faults = "primary/soft/velmora/vel_mora38.htm:error-every=1";
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
    rivulo::Http http(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000));
    const QString settings = "/soft/velmora/vel_mora38.htm?1";
    // The faulted page lacks the settings page's marker on the primary.
    QVERIFY(!http.FetchPageText(world.Primary().Root() + settings, rivulo::kLongWait)
                 .contains("Tavrino"));
    // The mirror serves the same path untouched.
    QVERIFY(http.FetchPageText(world.Mirror().Root() + settings, rivulo::kLongWait)
                .contains("Tavrino"));
    // Another route on the same faulted host still answers normally.
    QCOMPARE(
        http.FetchPageText(world.Primary().Root() + "/soft/velmora/s_ver.txt", rivulo::kLongWait),
        QString("3.8"));
    // An unknown host is refused, and the reason names it.
    QVERIFY(!world.ApplyFaults("nohost/:drop=1", &error));
    QVERIFY(error.contains("nohost"));
  }

  // Latency holds every answer; a fault's delay comes on top of it.
  void latencyHoldsEveryAnswer() {
    // 80 ms of latency on every host, plus an 80 ms fault delay on the mirror alone.
    sandbox::World world;
    sandbox::WorldOptions options;
    options.catalogPath = kDemo;
    options.latency = std::chrono::milliseconds(80);
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
    QVERIFY(world.ApplyFaults("mirror/:delay=80", &error));
    rivulo::Http http(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(
        http.FetchPageText(world.Primary().Root() + "/soft/velmora/s_ver.txt", rivulo::kLongWait),
        QString("3.8"));
    // The primary pays the latency only: at least 80 ms.
    QVERIFY2(timer.elapsed() >= 80, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    QCOMPARE(
        http.FetchPageText(world.Mirror().Root() + "/soft/velmora/s_ver.txt", rivulo::kLongWait),
        QString("3.8"));
    // The mirror pays latency plus delay: at least 160 ms.
    QVERIFY2(timer.elapsed() >= 160, qPrintable(QString::number(timer.elapsed())));
  }

  // Brotli at the library's slowest setting cost milliseconds per text
  // answer: clients that accept it get gzip.
  void textAnswersAreGzipNotBrotli() {
    // A raw library client, so the answer's encoding can be read directly.
    httplib::Client client("127.0.0.1", world_.Primary().Port());
    const auto answer =
        client.Get("/soft/velmora/vel_mora38.htm?1", {{"Accept-Encoding", "gzip, deflate, br"}});
    QVERIFY(answer);
    // gzip is chosen even though the client also offers br.
    QCOMPARE(QString::fromStdString(answer->get_header_value("Content-Encoding")), QString("gzip"));
    QVERIFY(QString::fromStdString(answer->body).contains("Tavrino"));  // the client inflated it
  }

  // ---- rivulo-sandbox ----

  void sandboxServesUntilSignalled_data() {
    // Each row sends one signal after the sandbox reports ready.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
  }
  void sandboxServesUntilSignalled() {
#ifdef Q_OS_WIN
    // These signals are sent with the POSIX kill call.
    QSKIP("signals are a POSIX matter");
#else
    QFETCH(int, signal);
    QTemporaryDir dir;
    QProcess sandbox;
    // --latency-ms 1 is accepted alongside the catalog and the app folder.
    sandbox.start(RIVULO_SANDBOX,
                  {"--catalog", kDemo, "--app-dir", dir.path(), "--latency-ms", "1"});
    QVERIFY(sandbox.waitForStarted());
    QByteArray out;
    // Reads until the first newline, or until 30 s pass without output.
    while (!out.contains('\n') && sandbox.waitForReadyRead(30000))
      out += sandbox.readAllStandardOutput();
    // Nothing comes before "ready", so the line can be waited on.
    QCOMPARE(out, QByteArray("ready\n"));

    // It serves what rivulo.ini names: the settings page with its marker.
    QSettings ini(dir.filePath("rivulo.ini"), QSettings::IniFormat);
    // The sandbox wrote rivulo.ini into its app folder, naming its loopback service and item host.
    const QString primary = ini.value("service/primary").toString();
    QVERIFY(primary.startsWith("http://127.0.0.1:"));
    QVERIFY(ini.value("web/item_host").toString().startsWith("127.0.0.1:"));
    rivulo::Http http(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
    QVERIFY(http.FetchPageText(primary + "/soft/velmora/vel_mora38.htm?1", rivulo::kShortWait)
                .contains("Tavrino"));

    ::kill(static_cast<pid_t>(sandbox.processId()), signal);
    QVERIFY(sandbox.waitForFinished(10000));
    // Both signals end it normally, with status 0 and no further output.
    QCOMPARE(sandbox.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sandbox.exitCode(), 0);
    QCOMPARE(sandbox.readAllStandardOutput(), QByteArray());
    // Only rivulo.ini is left behind in the app folder.
    QCOMPARE(Entries(dir.path()), QStringList{"rivulo.ini"});
#endif
  }

  // Each row is one bad input; "mentions" is a part the single error line must contain.
  void sandboxRefusesBadInput_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown option") << "option"
                                    << "--port";
    QTest::newRow("missing catalog") << "no catalog"
                                     << "cannot read catalog";
    QTest::newRow("invalid JSON") << "json"
                                  << "invalid JSON";
    QTest::newRow("missing field") << "field"
                                   << "num_iid";
    QTest::newRow("missing app folder") << "no app"
                                        << "does not exist";
    QTest::newRow("read-only app folder") << "read-only"
                                          << "read-only";
    QTest::newRow("bad fault") << "fault"
                               << "gatewey";
    QTest::newRow("bad latency") << "latency"
                                 << "--latency-ms";
  }
  void sandboxRefusesBadInput() {
    QFETCH(QString, problem);
    QFETCH(QString, mentions);
    QTemporaryDir scratch;
    const QString app = scratch.filePath("app");
    QDir().mkpath(app);
    QString appDir = app;
    QString catalog = kDemo;
    QStringList extra;
    // Writes the catalog into scratch and points the run at it.
    auto writeCatalog = [&](const QByteArray& json) {
      catalog = scratch.filePath("catalog.json");
      QFile file(catalog);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(json);
    };
    if (problem == "option") extra = {"--port", "80"};
    if (problem == "no catalog") catalog = scratch.filePath("absent.json");
    // The JSON is cut off, so it cannot parse.
    if (problem == "json") writeCatalog("{\"apps\": [");
    if (problem == "field")
      writeCatalog("{\"apps\": [], \"shops\": [], \"items\": [{\"title\": \"x\"}]}");
    if (problem == "no app") appDir = scratch.filePath("nowhere");
    if (problem == "read-only") {
      appDir = ReadOnlyFolder(scratch);
      if (appDir.isEmpty()) QSKIP("no folder here refuses writing");
    }
    // A host name no server carries.
    if (problem == "fault") extra = {"--fault", "gatewey/router:drop=1"};
    if (problem == "latency") extra = {"--latency-ms", "soon"};

    // The scratch listing is taken before the run, to show that it created nothing.
    const QStringList before = Entries(scratch.path());
    const Run run =
        RunProgram(RIVULO_SANDBOX, QStringList{"--catalog", catalog, "--app-dir", appDir} + extra);
    // Permissions are restored before any check, so a failing check still leaves the folder
    // deletable.
    QFile::setPermissions(scratch.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    // The single error line starts with the program's name.
    QVERIFY2(run.err.startsWith("rivulo-sandbox: ") && run.err.contains(mentions),
             qPrintable(run.err));
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(Entries(scratch.path()), before);
    // Even rivulo.ini is not written to the app folder.
    QVERIFY(Entries(app).isEmpty());
  }
};

// Builds the application, calls initMain first, and runs every private slot, each _data slot
// before the test it feeds.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
