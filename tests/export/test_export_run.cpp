// The export run end to end against the offline world: the test catalog
// (catalog.json) exported in each layout and compared with reviewed golden
// files (the CSV byte for byte, the failure list, the Paipai description
// files, the listing of the picture folder), and the run's edges: paths,
// an empty list, status texts, credential changes, flushing, hostile input.
//
// Ports and the temporary folder differ from run to run: before comparing,
// every host root becomes its catalog variable (${picspace}, ...), the
// output folder becomes ${out}, and the MD5 of a picture address becomes
// md5(address). Set RIVULO_UPDATE_GOLDEN=1 to write the golden files anew
// (then review them).
#include <sys/resource.h>

#include <QLockFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QtTest>
#include <csignal>

#include "context/context.h"
#include "export/layouts.h"
#include "export/paths.h"
#include "export/pictures.h"
#include "export/run.h"
#include "files/files.h"
#include "front/control_actions.h"
#include "front/headless_ui.h"
#include "net/http.h"
#include "sandbox/gateway.h"
#include "sandbox/pictures.h"
#include "sandbox/tls.h"
#include "sandbox/world.h"
#include "settings/replacement.h"
#include "shell/startup.h"
#include "testfiles.h"
#include "text/md5.h"
#include "text/text.h"
#include "watermark/compare.h"
#include "watermark/picturefile.h"
#include "watermark/render.h"

using namespace rivulo;

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

const QString kGoldenDir = QStringLiteral(EXPORT_GOLDEN_DIR);
const QString kCatalog = QStringLiteral(EXPORT_CATALOG);

bool UpdatingGoldens() { return qEnvironmentVariableIntValue("RIVULO_UPDATE_GOLDEN") == 1; }

QString FromUtf16(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf16LE);
  return decoder.decode(bytes);
}

QByteArray ToUtf16(const QString& text) {
  QStringEncoder encoder(QStringConverter::Utf16LE);
  return encoder.encode(text);
}

// Every file and folder below `folder`, relative, sorted; folders end in "/".
QStringList Listing(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    QString relative = QDir(folder).relativeFilePath(it.filePath());
    if (it.fileInfo().isDir()) relative += '/';
    out << relative;
  }
  out.sort();
  return out;
}

// Every file below `folder` with its bytes ("" for folders).
QMap<QString, QByteArray> PackFiles(const QString& folder) {
  QMap<QString, QByteArray> files;
  for (const QString& entry : Listing(folder))
    files[entry] = entry.endsWith('/') ? QByteArray() : ReadBytes(JoinPath(folder, entry));
  return files;
}


// The first line where two texts differ, for a readable failure.
QString FirstDifference(const QString& got, const QString& want) {
  const QStringList a = got.split('\n');
  const QStringList b = want.split('\n');
  for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
    const QString x = a.value(i);
    const QString y = b.value(i);
    if (x == y) continue;
    int c = 0;
    while (c < x.size() && c < y.size() && x.at(c) == y.at(c)) ++c;
    return QStringLiteral("line %1, column %2:\n got: %3\nwant: %4")
        .arg(i + 1)
        .arg(c + 1)
        .arg(x.mid(std::max(0, c - 40), 160), y.mid(std::max(0, c - 40), 160));
  }
  return QStringLiteral("(texts equal)");
}

// One offline world with an application folder and an output folder.
class Fixture {
 public:
  // `extraCa` (PEM) is trusted beside the world's own authority.
  bool Start(const sandbox::WorldOptions& base = {}, const QMap<QString, QString>& ini = {},
             const QByteArray& extraCa = {}) {
    if (!tmp.isValid()) return Fail("no temporary folder");
    appDir = JoinPath(QDir::toNativeSeparators(tmp.path()), "app");
    outDir = JoinPath(QDir::toNativeSeparators(tmp.path()), "out");
    QDir().mkpath(appDir);
    QDir().mkpath(outDir);
    sandbox::WorldOptions options = base;
    if (options.catalogPath.isEmpty() && options.catalogJson.isEmpty())
      options.catalogPath = kCatalog;
    // The credential pages hand out the catalog's pairs (and one unknown pair).
    options.kitVariables = {
        {"app1_key", "31000001"}, {"app1_secret", "aa11bb22cc33dd44ee55ff6600778899"},
        {"app2_key", "31000002"}, {"app2_secret", "0123456789abcdef0123456789abcdef"},
        {"app3_key", "31000003"}, {"app3_secret", "fedcba9876543210fedcba9876543210"}};
    QString error;
    if (!world.Start(options, &error)) return Fail(error);
    QMap<QString, QString> overrides = {
        {"web/short_wait_ms", "2000"},          {"web/long_wait_ms", "5000"},
        {"export/rewrite1_from", "rw01"},       {"export/rewrite1_to", "rw02"},
        {"export/title_folder_wait_ms", "200"}, {"export/picture_retry_ms", "1"}};
    for (auto it = ini.cbegin(); it != ini.cend(); ++it) overrides[it.key()] = it.value();
    if (!extraCa.isEmpty()) {
      const QString caFile = JoinPath(appDir, "trusted-ca.pem");
      QFile file(caFile);
      if (!file.open(QIODevice::WriteOnly) || file.write(world.CaPem() + extraCa) < 0)
        return Fail("cannot write the trusted certificates");
      overrides["web/ca_file"] = caFile;
    }
    if (!world.WriteIni(appDir, &error, overrides)) return Fail(error);
    ui = std::make_unique<HeadlessUi>();
    ctx = std::make_unique<AppContext>(*ui, appDir);
    RunStartup(*ctx);
    if (ctx->serviceFolder.isEmpty()) return Fail("start-up did not receive the service settings");
    if (!ctx->top().EnsureCredentialPool()) return Fail("no credential pool");
    return true;
  }

  void AddEntries(const QList<std::pair<QString, QString>>& entries) {
    for (const auto& [id, title] : entries) ctx->items.Append(ItemList::Entry(id, title));
  }

  QString CsvPath(const QString& name = "shop1.csv") const { return JoinPath(outDir, name); }
  QString PictureFolderPath() const { return JoinPath(outDir, "shop1"); }

  size_t GatewayCalls() const { return world.GatewayHost().RequestCount(); }

  // Ports, folders and picture MD5s replaced by stable tokens.
  QString Normalize(QString text) const {
    for (const sandbox::CatalogItem& item : world.catalog().items)
      for (const QString& list : {QStringLiteral("item_imgs"), QStringLiteral("prop_imgs")})
        for (const auto& entry : item.lists.value(list)) {
          const QString url = entry.value("url");
          text.replace(Md5Lower(url), "md5(" + Roots(url) + ")");
        }
    text.replace(outDir, "${out}");
    text = Roots(text);
    if (PathSeparator() != QLatin1Char('/')) text.replace(PathSeparator(), '/');
    return text;
  }

  // Longest root first: one port's digits may begin another's.
  QString Roots(QString text) const {
    const auto& vars = world.CatalogVariables();
    QStringList names = vars.keys();
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
      return vars.value(a).size() > vars.value(b).size();
    });
    for (const QString& name : names) text.replace(vars.value(name), "${" + name + "}");
    return text;
  }

  QTemporaryDir tmp;
  QString appDir;
  QString outDir;
  sandbox::World world;
  std::unique_ptr<HeadlessUi> ui;
  std::unique_ptr<AppContext> ctx;
  QString error;

 private:
  bool Fail(const QString& why) {
    error = why;
    return false;
  }
};

// The five catalog items as the add action would list them; 7004 without its
// title, so that the run reads it.
const QList<std::pair<QString, QString>> kCatalogEntries = {
    {"7001", "春装新款,韩版·修身连衣裙"}, {"7002", "已下架的宝贝"},
    {"7003", "纯棉T恤 男女同款"},         {"7004", ""},
    {"7005", "家用收纳盒 大号"},
};

void CompareWithGolden(const QString& name, const QByteArray& got) {
  const QString path = JoinPath(kGoldenDir, name);
  if (UpdatingGoldens()) {
    QVERIFY2(WriteBytes(path, got), qPrintable("cannot write " + path));
    return;
  }
  const QByteArray want = ReadBytes(path);
  QVERIFY2(!want.isEmpty(), qPrintable("no golden file " + path));
  if (got != want) {
    const bool utf16 = name.endsWith(".csv");
    const QString a = utf16 ? FromUtf16(got) : QString::fromUtf8(got);
    const QString b = utf16 ? FromUtf16(want) : QString::fromUtf8(want);
    QFAIL(qPrintable(name + " differs from its golden file at " + FirstDifference(a, b)));
  }
}

}  // namespace

// A catalog of the given items (JSON objects) in one shop, with the
// fixture's App pairs.
QByteArray CatalogOf(const QStringList& items, const QString& testItem) {
  QStringList ids;
  for (const QString& item : items) {
    static const QRegularExpression kId("\"num_iid\": \"([^\"]+)\"");
    ids << "\"" + kId.match(item).captured(1) + "\"";
  }
  return ("{\"apps\": [{\"key\": \"31000001\", \"secret\": \"aa11bb22cc33dd44ee55ff6600778899\"},"
          "{\"key\": \"31000002\", \"secret\": \"0123456789abcdef0123456789abcdef\"},"
          "{\"key\": \"31000003\", \"secret\": \"fedcba9876543210fedcba9876543210\"}],"
          "\"testItem\": \"" + testItem + "\", \"shops\": [{\"nick\": \"s\", \"items\": [" +
          ids.join(',') + "]}], \"items\": [" + items.join(',') + "]}")
      .toUtf8();
}

// One row per layout, by the option button that selects it.
void LayoutRows() {
  QTest::addColumn<QString>("option");
  QTest::newRow("4.x") << "Option1";
  QTest::newRow("5.x") << "Option3";
  QTest::newRow("Paipai") << "Option2";
}

// Every local picture reference of a text, in any quoting, without the
// 5.x "FILE:///" prefix.
QStringList LocalReferences(const QString& text) {
  static const QRegularExpression kReference("(?:src|background)=[\"']?([^\"' >]+)",
                                             QRegularExpression::CaseInsensitiveOption);
  QStringList out;
  for (const auto& m : kReference.globalMatch(text)) {
    QString path = m.captured(1);
    if (path.startsWith("http://")) continue;
    if (path.startsWith("FILE:///")) path = path.mid(8);
    out << path;
  }
  return out;
}

// What a run asked of the offline world, from its request logs: the item
// reads at the gateway by item id, and the requests of every picture
// address of the picture space and the foreign host.
struct RunRequests {
  QMap<QString, int> itemReads;
  QMap<QString, int> pictures;
};

RunRequests RequestsOf(const sandbox::World& world) {
  RunRequests out;
  for (const auto& r : world.GatewayHost().Requests()) {
    const auto method = r.params.find("method");
    const auto id = r.params.find("num_iid");
    if (method != r.params.end() && method->second == "taobao.item.get" && id != r.params.end())
      ++out.itemReads[QString::fromStdString(id->second)];
  }
  for (const sandbox::LoopbackServer* host : {&world.PictureSpace(), &world.Foreign()})
    for (const auto& r : host->Requests())
      ++out.pictures[host->Root() + QString::fromStdString(r.target)];
  return out;
}

// Nothing asked twice and nothing asked in vain: every entry the run
// reached was read once (and no other item; a deleted item, which no pair
// can read, once more with each pair of the pool), every picture fetched
// once, and a picture that could not be stored once more, for its retry.
void CheckRequestsOfRun(const Fixture& f, const ExportResult& result,
                        const QStringList& reachedIds) {
  const RunRequests seen = RequestsOf(f.world);
  QMap<QString, int> reads;
  const int pool = int(f.ctx->credentials.pool.size());
  for (const QString& id : reachedIds) {
    const sandbox::CatalogItem* item = f.world.catalog().Item(id);
    reads[id] += item && item->deleted ? 1 + pool : 1;
  }
  QCOMPARE(seen.itemReads, reads);
  QSet<QString> failed;
  for (const PictureFailure& failure : result.failedPictures) failed.insert(failure.picture);
  for (auto it = seen.pictures.cbegin(); it != seen.pictures.cend(); ++it)
    QVERIFY2(it.value() == (failed.contains(it.key()) ? 2 : 1),
             qPrintable(QStringLiteral("%1 asked %2 times").arg(it.key()).arg(it.value())));
  for (const QString& picture : failed)
    QVERIFY2(seen.pictures.contains(picture), qPrintable(picture + " reported, never asked"));
  // Whatever went on the wire ahead of its item was taken by it.
  QCOMPARE(f.ctx->http.SentAndDropped(), quint64(0));
}

class TestExportRun : public QObject {
  Q_OBJECT
 private:
  // Runs the catalog in one layout and compares everything with the golden
  // files "<name>.csv", "<name>.pictures.txt" and, for Paipai,
  // "<name>.descriptions.txt".
  void ExportCatalog(const QString& name, const std::function<void(HeadlessUi&)>& options,
                     Fixture& f) {
    f.AddEntries(kCatalogEntries);
    f.ui->SetText("Text1", f.CsvPath());
    options(*f.ui);
    f.world.ClearRequests();
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    CheckRequestsOfRun(f, result, {"7001", "7002", "7003", "7004", "7005"});

    // The pictures that could not be stored, each with its item: GBK lines
    // ended by CR LF, and their number in the closing message.
    const QByteArray report = ReadBytes(JoinPath(f.PictureFolderPath(), kPictureReportName));
    CompareWithGolden(name + ".report.txt", f.Normalize(DecodeGbk(report)).toUtf8());
    QCOMPARE(f.ui->messages.last(),
             QString("有部分商品没有下载成功，请到：未下载成功的商品网址.txt查看，"
                     "可用‘导入网址’重新导入\n有%1张图片没有下载成功，"
                     "请到：未下载成功的图片.txt查看")
                 .arg(report.count("\r\n")));
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载5个，成功下载4个，下载失败1个"));

    // The CSV, byte for byte after the BOM.
    const QByteArray csv = ReadBytes(f.CsvPath());
    QVERIFY(csv.startsWith("\xFF\xFE"));
    const QString text = FromUtf16(csv.mid(2));
    QCOMPARE(ToUtf16(text), csv.mid(2));  // nothing but whole UTF-16 units
    CompareWithGolden(name + ".csv", "\xFF\xFE" + ToUtf16(f.Normalize(text)));

    // The failure list: GBK lines ended by CR LF.
    const QByteArray failures =
        ReadBytes(JoinPath(f.PictureFolderPath(), QStringLiteral("未下载成功的商品网址.txt")));
    QCOMPARE(f.Normalize(DecodeGbk(failures)), QString("${itemhost}/item.htm?id=7002\r\n"));

    // The picture folder: every name, with the picture type of each file's
    // bytes ("-" for files that hold no picture).
    QStringList listing;
    for (const QString& entry : Listing(f.PictureFolderPath())) {
      QString type = "-";
      if (!entry.endsWith('/'))
        type = PictureTypeOf(ReadBytes(JoinPath(f.PictureFolderPath(), entry)));
      listing << f.Normalize(entry) +
                     (entry.endsWith('/') ? QString() : "\t" + (type.isEmpty() ? "-" : type));
    }
    listing.sort();  // after normalizing: the MD5s of addresses vary with the ports
    CompareWithGolden(name + ".pictures.txt", (listing.join('\n') + '\n').toUtf8());

    // Every local picture reference of a description, in the CSV or in a
    // Paipai description file, names a file of the data pack.
    QStringList descriptions{QString(text).replace("\"\"", "\"")};
    for (const QString& file : QDir(f.PictureFolderPath()).entryList({"*.htm"}, QDir::Files))
      descriptions << DecodeGbk(ReadBytes(JoinPath(f.PictureFolderPath(), file)));
    static const QRegularExpression kReference("(?:src|background)=\"([^\"]+)\"");
    int local = 0;
    for (const QString& description : descriptions)
      for (const auto& m : kReference.globalMatch(description)) {
        QString path = m.captured(1);
        if (path.startsWith("http://")) continue;
        if (path.startsWith("FILE:///")) path = path.mid(8);
        QVERIFY2(QFileInfo(path).isFile(),
                 qPrintable("no file for the reference " + m.captured(1)));
        ++local;
      }
    if (!f.ui->Checked("Check6")) QVERIFY(local > 0);

    // Nothing was written outside the data pack.
    QCOMPARE(Listing(f.outDir).filter(QRegularExpression("^[^/]+/?$")),
             QStringList({"shop1.csv", "shop1/"}));
  }

  // The golden files hold for one item at a time and for items in flight.
  static void InFlightRows() {
    QTest::addColumn<int>("inFlight");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("2 in flight") << 2;
    QTest::newRow("8 in flight") << 8;
  }

 private Q_SLOTS:
  void assistant4_data() { InFlightRows(); }
  void assistant4() {
    QFETCH(int, inFlight);
    Fixture f;
    QVERIFY2(f.Start({}, {{"export/items_in_flight", QString::number(inFlight)}}),
             qPrintable(f.error));
    ReplacementPairs pairs;
    // In order: pair 4 works on what pair 1 wrote; the title keeps "新款".
    pairs.Pair(1) = {"QQ:12345", "QQ:67890"};
    pairs.Pair(3) = {"新款", "新品"};
    pairs.Pair(4) = {"QQ:67890", "微信:67890"};
    QVERIFY(pairs.Save(f.appDir));
    ExportCatalog(
        "assistant4",
        [](HeadlessUi& ui) {
          ui.SetChecked("Option1", true);
          ui.SetChecked("Check1", true);
          ui.SetText("Text13", "120");
          ui.SetText("Text14", "2");
          ui.SetChecked("Check5", true);
          ui.SetChecked("Check8", true);
          ui.SetText("Text9", "556677");
          ui.SetText("Text12", "广东/深圳");
          ui.SetText("Text11", ",99,");
        },
        f);
  }

  void assistant5_data() { InFlightRows(); }
  void assistant5() {
    QFETCH(int, inFlight);
    Fixture f;
    QVERIFY2(f.Start({}, {{"export/items_in_flight", QString::number(inFlight)}}),
             qPrintable(f.error));
    ExportCatalog(
        "assistant5",
        [](HeadlessUi& ui) {
          ui.SetChecked("Option3", true);
          ui.SetChecked("Check2", true);
          ui.SetText("Text15", "30");
          ui.SetText("Text8", "my'shop");
        },
        f);
    // Two item pictures and one property picture: four pieces, then the
    // four description pictures of the first item.
    QVERIFY(
        f.ui->statusLines.contains("共5件商品，正在下载第1件商品，共需下载8张图片，正在下载第8张"));
    QVERIFY(!f.ui->statusLines.contains(
        "共5件商品，正在下载第1件商品，共需下载8张图片，正在下载第9张"));
    // The rewritten host label was fetched, the original never.
    bool rewritten = false;
    for (const auto& r : f.world.PictureSpace().Requests()) {
      QVERIFY(!QString::fromStdString(r.path).contains("rw01"));
      rewritten = rewritten || QString::fromStdString(r.path).contains("rw02.png");
    }
    QVERIFY(rewritten);
  }

  void paipai_data() { InFlightRows(); }
  void paipai() {
    QFETCH(int, inFlight);
    Fixture f;
    QVERIFY2(f.Start({}, {{"export/items_in_flight", QString::number(inFlight)}}),
             qPrintable(f.error));
    ExportCatalog(
        "paipai",
        [](HeadlessUi& ui) {
          ui.SetChecked("Option2", true);
          ui.SetChecked("Check3", true);
          ui.SetChecked("Check1", true);
          ui.SetText("Text13", "50");
          ui.SetText("Text14", "0");
          ui.SetText("Text9", "556677");
        },
        f);

    // The description files: one line of GBK text with CR LF each.
    QStringList manifest;
    const QDir folder(f.PictureFolderPath());
    for (const QString& file : folder.entryList({"*.htm"}, QDir::Files, QDir::Name)) {
      const QByteArray bytes = ReadBytes(folder.filePath(file));
      QVERIFY(bytes.endsWith("\r\n"));
      QCOMPARE(bytes.count('\n'), 1);
      QCOMPARE(EncodeGbk(DecodeGbk(bytes)), bytes);
      manifest << "== " + file << f.Normalize(DecodeGbk(bytes).chopped(2));
    }
    QCOMPARE(manifest.size(), 10);  // every item that was read, the deleted one too
    CompareWithGolden("paipai.descriptions.txt", (manifest.join('\n') + '\n').toUtf8());

    // "只下载淘宝空间图片": the foreign description pictures were not asked for.
    for (const auto& r : f.world.Foreign().Requests())
      QVERIFY(QString::fromStdString(r.path).contains("/photos/main7001b.png") ||
              QString::fromStdString(r.path).contains("/photos/box4.png"));
  }

  // The typed action itself: options in, ExportResult out, and what the
  // run asked of the world.
  void exportItemsResult_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("csvName");
    QTest::addColumn<bool>("descriptionPictures");
    QTest::addColumn<QString>("droppedPicture");  // a picture-space path that never answers
    QTest::addColumn<int>("exported");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("notReached");
    QTest::addColumn<QStringList>("failedPictures");  // picture-space paths
    QTest::addColumn<int>("stop");                    // ExportResult::Stop
    QTest::addColumn<bool>("read");                   // the entries were read
    const int none = int(ExportResult::Stop::None);
    QTest::newRow("clean run") << QStringList{"7003", "7005"} << "shop1.csv" << false << ""
                               << 2 << 0 << 0 << QStringList() << none << true;
    QTest::newRow("a deleted item") << QStringList{"7003", "7002", "7005"} << "shop1.csv" << false
                                    << "" << 2 << 1 << 0 << QStringList() << none << true;
    // A description picture that fails keeps its row and is reported.
    QTest::newRow("failing description picture")
        << QStringList{"7001"} << "shop1.csv" << true << "" << 1 << 0 << 0
        << QStringList{"/imgextra/i2/broken7001.jpg"} << none << true;
    // A main picture that fails takes its item to the failure list.
    QTest::newRow("failing main picture")
        << QStringList{"7003", "7005"} << "shop1.csv" << false << "/bao/uploaded/i3/T1tee7003.jpg"
        << 1 << 1 << 0 << QStringList{"/bao/uploaded/i3/T1tee7003.jpg"} << none << true;
    QTest::newRow("wrong extension") << QStringList{"7003"} << "shop1.CSV" << false << "" << 0
                                     << 0 << 0 << QStringList()
                                     << int(ExportResult::Stop::WrongExtension) << false;
    QTest::newRow("CSV cannot be created")
        << QStringList{"7003"} << "taken.csv" << false << "" << 0 << 0 << 0 << QStringList()
        << int(ExportResult::Stop::CsvNotCreated) << false;
  }
  void exportItemsResult() {
    QFETCH(QStringList, ids);
    QFETCH(QString, csvName);
    QFETCH(bool, descriptionPictures);
    QFETCH(QString, droppedPicture);
    QFETCH(int, exported);
    QFETCH(int, failed);
    QFETCH(int, notReached);
    QFETCH(QStringList, failedPictures);
    QFETCH(int, stop);
    QFETCH(bool, read);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    QVERIFY(QDir(f.outDir).mkdir("taken.csv"));
    if (!droppedPicture.isEmpty()) {
      sandbox::Fault drop;
      drop.drop = true;
      f.world.PictureSpace().SetFault(droppedPicture.toStdString(), drop);
    }
    for (const QString& id : ids)
      for (const auto& entry : kCatalogEntries)
        if (entry.first == id) f.AddEntries({entry});
    ExportOptions options;
    options.layout = Layout::Assistant5;
    options.csvPath = JoinPath(f.outDir, csvName);
    options.pictures.noDescriptionPictures = !descriptionPictures;
    f.world.ClearRequests();
    const ExportResult result = ExportItems(*f.ctx, [&options] { return options; });

    // Every run counts the entries it had, one stopped before its first
    // item too.
    QCOMPARE(result.items, int(ids.size()));
    QCOMPARE(result.exported, exported);
    QCOMPARE(result.failed, failed);
    QCOMPARE(result.notReached, notReached);
    QCOMPARE(int(result.stop), stop);
    QStringList pictures;
    for (const PictureFailure& failure : result.failedPictures) {
      QCOMPARE(failure.item, ItemPageAddress(QString(failure.item).section('=', -1),
                                             f.world.Settings().ItemHost()));
      pictures << failure.picture;
    }
    QStringList want;
    for (const QString& path : failedPictures) want << f.world.PictureSpace().Root() + path;
    QCOMPARE(pictures, want);
    QCOMPARE(result.Complete(), failed == 0 && failedPictures.isEmpty() && stop == 0);
    CheckRequestsOfRun(f, result, read ? ids : QStringList());
  }

  void withoutDescriptionPictures() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.AddEntries({kCatalogEntries.first()});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Option3", true);
    f.ui->SetChecked("Check6", true);
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->messages, QStringList({"下载完成。"}));
    // The main pieces only.
    QVERIFY(
        f.ui->statusLines.contains("共1件商品，正在下载第1件商品，共需下载4张图片，正在下载第4张"));
    for (const QString& line : f.ui->statusLines) QVERIFY(!line.contains("正在下载第5张"));
    // No description picture fetched, no title folder, remote addresses kept.
    for (const auto& r : f.world.PictureSpace().Requests())
      QVERIFY(!QString::fromStdString(r.path).contains("/imgextra/"));
    QVERIFY(!PathExists(JoinPath(f.PictureFolderPath(), "春装新款韩版修身连衣裙")));
    const QString csv = f.Normalize(FromUtf16(ReadBytes(f.CsvPath()).mid(2)));
    QVERIFY(csv.contains("${picspace}/imgextra/i1/T1desc7001a.jpg"));
    QVERIFY(csv.contains("${picspace}/imgextra/i3/rw01.png?v=2"));
    QVERIFY(csv.contains("${foreign}/photos/d7001b.gif"));
  }

  // "使用水印": every stored description picture up to 1000 pixels and 1000 KB
  // carries the watermark of "setsy.txt" at its origin, in a JPEG under its
  // own name; larger pictures and PNG pictures stay as downloaded.
  void watermarkedDescriptionPictures() {
    const QStringList pictures = {"wm_800x600.jpg",   "wm_1000x1000.jpg", "wm_1001x200.jpg",
                                  "wm_200x1001.jpg",  "wm_400x300.gif",   "wm_400x300.png",
                                  "wm_300x200.bmp"};
    QJsonObject catalog = QJsonDocument::fromJson(ReadBytes(kCatalog)).object();
    QJsonArray items = catalog["items"].toArray();
    for (int i = 0; i < items.size(); ++i) {
      QJsonObject item = items[i].toObject();
      if (item["num_iid"].toString() != "7003") continue;
      QString desc = "<p>水印</p>";
      for (const QString& name : pictures) desc += "<img src=\"${picspace}/imgextra/i9/" + name + "\">";
      item["desc"] = desc;
      items[i] = item;
    }
    catalog["items"] = items;
    sandbox::WorldOptions options;
    options.catalogJson = QJsonDocument(catalog).toJson();
    Fixture f;
    QVERIFY2(f.Start(options), qPrintable(f.error));
    // A smooth logo, so that JPEG's own error stays small: red grows to the
    // right, green downwards.
    QImage logo(120, 60, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
      for (int x = 0; x < logo.width(); ++x) logo.setPixel(x, y, qRgb(2 * x, 4 * y, 255));
    QVERIFY(logo.save(JoinPath(f.appDir, "logo.bmp")));
    QVERIFY(WriteGbkFile(JoinPath(f.appDir, "setsy.txt"),
                         "图片水印#x#16#40#0#0#0#100#0#" + JoinPath(f.appDir, "logo.bmp") + "\r\n"));
    const Watermark watermark = LoadWatermark(f.appDir);
    QCOMPARE(watermark.picture.size(), QSize(120, 60));

    f.AddEntries({kCatalogEntries.at(2)});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Check4", true);
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->messages, QStringList({"下载完成。"}));

    const QString folder = JoinPath(f.PictureFolderPath(), "纯棉T恤男女同款");
    for (const QString& name : pictures) {
      const QString stored = JoinPath(folder, name.left(name.size() - 3) + name.right(3).toUpper());
      const QByteArray original = sandbox::PictureBytes("/imgextra/i9/" + name);
      const QByteArray bytes = ReadBytes(stored);
      QVERIFY2(!bytes.isEmpty(), qPrintable(stored));
      const bool marked = !name.contains("1001") && !name.endsWith(".png");
      if (!marked) {
        QVERIFY2(bytes == original, qPrintable(name + " was changed"));
        continue;
      }
      QVERIFY2(bytes.startsWith("\xFF\xD8\xFF"), qPrintable(name + " is no JPEG"));
      const QImage before = QImage::fromData(original).convertToFormat(QImage::Format_RGB32);
      QImage expected = before;
      RenderWatermark(expected, watermark);
      const QImage got = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
      QCOMPARE(got.size(), before.size());
      // Top right: left 100 %, top 0 %. JPEG's own error on the sharp edges
      // of the drawn pictures stays below 6; the watermark moves far more.
      const QRect mark(before.width() - 120, 0, 120, 60);
      QVERIFY2(MeanDifference(got, expected, mark) < 6, qPrintable(name));
      QVERIFY2(MeanDifference(got, before, before.rect().adjusted(0, 60, 0, 0)) < 6, qPrintable(name));
      QVERIFY2(MeanDifference(got, before, mark) > 20, qPrintable(name + " carries no watermark"));
    }
  }

  void emptyList() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    const size_t before = f.GatewayCalls();
    f.ui->SetText("Text1", f.CsvPath());
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(ReadBytes(f.CsvPath()), QByteArray("\xFF\xFE"));
    QCOMPARE(f.GatewayCalls(), before);
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载0个，成功下载0个，下载失败0个"));
    QCOMPARE(f.ui->messages, QStringList({"下载完成。"}));
    QVERIFY(FileExists(JoinPath(f.PictureFolderPath(), kFailureListName)));
    QVERIFY(f.ui->Enabled("Command12"));
    QVERIFY(f.ui->Enabled("Check1"));
    QVERIFY(!f.ui->Enabled("Command13"));
  }

  void csvPathWithoutFolder() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.ui->SetText("Text1", "shop1.csv");
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(ReadBytes(JoinPath(f.appDir, "shop1.csv")), QByteArray("\xFF\xFE"));
    QVERIFY(FileExists(JoinPath(JoinPath(f.appDir, "shop1"), kFailureListName)));
  }

  void wrongExtension() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.AddEntries({kCatalogEntries.first()});
    const size_t before = f.world.RequestCount();
    f.ui->SetText("Text1", f.CsvPath("shop1.CSV"));
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->messages, QStringList({"文件名要‘.csv’为扩展名"}));
    QCOMPARE(f.ui->focused, QString("Text1"));
    QVERIFY(f.ui->Enabled("Command12"));
    QCOMPARE(f.world.RequestCount(), before);
    QCOMPARE(Listing(f.outDir), QStringList());
  }

  // Neither the CSV file nor the failure list (in the picture folder) may go
  // missing silently: the run stops before its first item and names the path.
  void csvCannotBeCreated_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder missing") << "missing/shop1.csv"
                                    << "无法创建图片文件夹：missing/shop1";
    QTest::newRow("a folder of that name") << "taken.csv"
                                           << "无法创建CSV文件：taken.csv";
    QTest::newRow("picture folder taken by a file") << "blocked.csv"
                                                    << "无法创建图片文件夹：blocked";
  }
  void csvCannotBeCreated() {
    QFETCH(QString, where);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    QDir(f.outDir).mkdir("taken.csv");
    QFile blocker(JoinPath(f.outDir, "blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.AddEntries(kCatalogEntries);
    const size_t before = f.GatewayCalls();
    const QString path = QDir::toNativeSeparators(JoinPath(f.outDir, where));
    f.ui->SetText("Text1", path);
    RunExport(*f.ctx, *f.ui);
    const QString shown =
        QDir::toNativeSeparators(message.section(QChar(u'：'), 0, 0) + QChar(u'：') +
                                 JoinPath(f.outDir, message.section(QChar(u'：'), 1)));
    QCOMPARE(f.ui->messages, QStringList({shown}));
    QCOMPARE(f.GatewayCalls(), before);
    for (const QString& line : f.ui->statusLines) QVERIFY(!line.startsWith("下载完成"));
    for (const char* control :
         {"Command2", "Command12", "Command14", "Check1", "Option1", "Text13"})
      QVERIFY2(f.ui->Enabled(control), qPrintable(control));
    QVERIFY(!f.ui->Enabled("Command13"));
  }

  // A full disk in the middle of a run: a row the file does not take whole
  // is taken back out, the run stops, and that item and the rest go to the
  // failure list, so the counts match what is on disk and nothing is
  // reported as exported that is not.
  void fullDiskMidRun() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    constexpr int kEntries = 24;
    for (int i = 0; i < kEntries; ++i) f.AddEntries({kCatalogEntries[2]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Option3", true);
    f.ui->SetChecked("Check6", true);
    // Room for every picture, the byte-order mark, the header lines and
    // some of the rows.
    const rlim_t limit = 20000;
    struct rlimit old {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = limit;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    RunExport(*f.ctx, *f.ui);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    const QByteArray csv = ReadBytes(f.CsvPath());
    QVERIFY(csv.size() <= qint64(limit));
    const QString text = FromUtf16(csv.mid(2));
    QVERIFY2(text.endsWith(QChar('\n')), "the file ends in half a row");
    const int rows = text.count(QChar('\r'));
    const QString failures =
        QString::fromLatin1(ReadBytes(JoinPath(f.PictureFolderPath(), "未下载成功的商品网址.txt")));
    const int failed = failures.count("\r\n");
    QVERIFY(rows > 0);
    QVERIFY(failed > 0);
    QCOMPARE(rows + failed, kEntries);
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载%1个，成功下载%2个，下载失败%3个")
                                           .arg(kEntries)
                                           .arg(rows)
                                           .arg(failed));
    // The run stopped at the first row the file refused and named the file;
    // the entries after it are in the failure list, to be imported again.
    QVERIFY2(f.ui->messages.last().startsWith("无法写入文件，导出已停止：" + f.CsvPath()),
             qPrintable(f.ui->messages.last()));
  }

  // A picture whose first download fails is fetched once more and stored:
  // nothing is reported. One that fails twice is reported and its item,
  // whose row would name a missing file, goes to the failure list.
  void pictureRetriedOnce_data() {
    QTest::addColumn<bool>("secondFails");
    QTest::newRow("second try stored") << false;
    QTest::newRow("both tries fail") << true;
  }
  void pictureRetriedOnce() {
    QFETCH(bool, secondFails);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    const std::string path = "/bao/uploaded/i3/T1tee7003.jpg";
    sandbox::Fault fault;
    fault.failRate = 0.5;
    while (!sandbox::FailsAtRate(fault, path, 1) ||
           sandbox::FailsAtRate(fault, path, 2) != secondFails)
      ++fault.seed;
    f.world.PictureSpace().SetFault(path, fault);
    f.world.PictureSpace().ClearRequests();
    f.AddEntries({kCatalogEntries[2]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Check6", true);
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.world.PictureSpace().RequestCount(), size_t(2));
    QCOMPARE(result.exported, secondFails ? 0 : 1);
    QCOMPARE(result.failedPictures.size(), secondFails ? 1 : 0);
    const QByteArray report = ReadBytes(JoinPath(f.PictureFolderPath(), kPictureReportName));
    QCOMPARE(f.Normalize(DecodeGbk(report)),
             secondFails ? QString("${itemhost}/item.htm?id=7003\t${picspace}" +
                                   QString::fromStdString(path) + "\r\n")
                         : QString());
  }

  // A failure list on a full disk: the first failure line it refuses stops
  // the run with a message naming it; nothing after it counts as exported.
  void fullDiskForTheFailureList() {
    if (!QFileInfo::exists("/dev/full")) QSKIP("no device that is always full");
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.AddEntries(kCatalogEntries);  // the second one, deleted, fails
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Check6", true);
    const QString failureList = JoinPath(f.PictureFolderPath(), kFailureListName);
    QVERIFY(QDir().mkpath(f.PictureFolderPath()));
    QVERIFY(QFile::link("/dev/full", failureList));
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(result.stop, ExportResult::Stop::WriteFailed);
    QCOMPARE(result.path, failureList);
    QCOMPARE(result.exported, 1);
    QCOMPARE(result.notReached, 3);
    QCOMPARE(int(FromUtf16(ReadBytes(f.CsvPath()).mid(2)).count('\r')), 1);
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载5个，成功下载1个，下载失败4个"));
    QVERIFY2(f.ui->messages.last().startsWith("无法写入文件，导出已停止：" + failureList + "\n"),
             qPrintable(f.ui->messages.last()));
  }

  // The worked example: twelve entries, one of them a deleted item. Each row
  // and failure line is on disk as soon as its item is done.
  void statusTextsAndFlushing() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    for (int i = 0; i < 12; ++i) f.AddEntries({i == 4 ? kCatalogEntries[1] : kCatalogEntries[2]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Option3", true);
    f.ui->SetChecked("Check6", true);

    int checked = 0;
    f.ui->onStatus = [&](const QString& line) {
      static const QRegularExpression kItem("^共12件商品，正在下载第(\\d+)件商品$");
      const auto match = kItem.match(line);
      if (!match.hasMatch()) return;
      const int number = match.captured(1).toInt();
      const int done = number - 1;
      const int failedSoFar = done > 4 ? 1 : 0;
      const QString csv = FromUtf16(ReadBytes(f.CsvPath()).mid(2));
      const QByteArray failures = ReadBytes(JoinPath(f.PictureFolderPath(), kFailureListName));
      QCOMPARE(int(csv.count('\r')), done - failedSoFar);
      QCOMPARE(int(failures.count("\r\n")), failedSoFar);
      ++checked;
    };
    RunExport(*f.ctx, *f.ui);
    f.ui->onStatus = nullptr;
    QCOMPARE(checked, 12);
    QVERIFY(f.ui->statusLines.contains("共12件商品，正在下载第3件商品"));
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载12个，成功下载11个，下载失败1个"));
    QCOMPARE(f.ui->messages.last(),
             QString("有部分商品没有下载成功，请到：未下载成功的商品网址.txt查看，"
                     "可用‘导入网址’重新导入"));
    QCOMPARE(f.ctx->items.SelectedIndexes().size(), 12);
  }

  // A fresh random pair at entries 1, 8 and 15: at each entry's status line
  // the test puts a pair outside the pool into the credential fields; the
  // entry's first request shows whether the run drew a pool pair. One item
  // at a time, so that the entry's read follows its status line.
  void credentialEverySeventhEntry() {
    Fixture f;
    QVERIFY2(f.Start({}, {{"export/items_in_flight", "1"}}), qPrintable(f.error));
    for (int i = 0; i < 16; ++i) f.AddEntries({kCatalogEntries[2]});
    f.ctx->credentials.pool = {{"aa11bb22cc33dd44ee55ff6600778899", "31000001"},
                               {"0123456789abcdef0123456789abcdef", "31000002"}};
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Check6", true);
    QList<size_t> marks;
    f.ui->onStatus = [&](const QString& line) {
      if (!line.endsWith("件商品") || line.contains("张")) return;
      marks << f.GatewayCalls();
      f.ctx->credentials.secretField = "fedcba9876543210fedcba9876543210";
      f.ctx->credentials.keyField = "31000003";
    };
    f.world.GatewayHost().ClearRequests();
    RunExport(*f.ctx, *f.ui);
    f.ui->onStatus = nullptr;
    QCOMPARE(marks.size(), 16);
    const auto requests = f.world.GatewayHost().Requests();
    QList<int> picked;
    for (int i = 0; i < marks.size(); ++i) {
      QVERIFY(marks[i] < requests.size());
      const auto& first = requests.at(marks[i]);
      if (first.params.at("app_key") != "31000003") picked << i;
    }
    QCOMPARE(picked, QList<int>({0, 7, 14}));
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载16个，成功下载16个，下载失败0个"));
  }

  // Pictures of one name in one item and across items, in any spelling,
  // and two items of one short title: each address gets its own file, each
  // reference points at the file of its own address, each item its own
  // folder, and in Paipai no description picture takes a main picture's
  // "{md5}" form.
  void namesNeverCollide_data() {
    LayoutRows();
  }
  void namesNeverCollide() {
    QFETCH(QString, option);
    const QString braces = "{0123456789abcdef0123456789abcdef}";
    const QStringList items = {
        "{\"num_iid\": \"9101\", \"title\": \"同名宝贝\", \"price\": \"1.00\", \"desc\": "
        "\"<p>one</p><IMG SRC=\\\"${picspace}/imgextra/A/T1same.jpg\\\">"
        "<img src='${picspace}/imgextra/B/T1same.jpg'><img src=${picspace}/imgextra/" + braces + ".jpg>\", "
        "\"item_imgs\": [{\"url\": \"${picspace}/bao/main9101.jpg\"}]}",
        "{\"num_iid\": \"9102\", \"title\": \"同名宝贝\", \"price\": \"1.00\", \"desc\": "
        "\"<p>two</p><img src=\\\"${picspace}/imgextra/C/T1same.jpg\\\">\", "
        "\"item_imgs\": [{\"url\": \"${picspace}/bao/main9102.jpg\"}]}",
    };
    sandbox::WorldOptions options;
    options.catalogJson = CatalogOf(items, "9101");
    Fixture f;
    QVERIFY2(f.Start(options), qPrintable(f.error));
    f.AddEntries({{"9101", "同名宝贝"}, {"9102", "同名宝贝"}});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked(option, true);
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载2个，成功下载2个，下载失败0个"));

    QString descriptions = FromUtf16(ReadBytes(f.CsvPath()).mid(2)).replace("\"\"", "\"");
    for (const QString& file : QDir(f.PictureFolderPath()).entryList({"*.htm"}, QDir::Files))
      descriptions += DecodeGbk(ReadBytes(JoinPath(f.PictureFolderPath(), file)));
    const QStringList references = LocalReferences(descriptions);
    // Four addresses, four references, four distinct files, each holding the
    // picture of its own address.
    QCOMPARE(references.size(), 4);
    QCOMPARE(QSet<QString>(references.begin(), references.end()).size(), 4);
    const QStringList paths = {"/imgextra/A/T1same.jpg", "/imgextra/B/T1same.jpg",
                               "/imgextra/" + braces + ".jpg", "/imgextra/C/T1same.jpg"};
    QSet<QByteArray> stored;
    QSet<QByteArray> served;
    for (int k = 0; k < 4; ++k) {
      const QByteArray bytes = ReadBytes(references.at(k));
      QVERIFY2(!bytes.isEmpty(), qPrintable("no file for " + references.at(k)));
      stored << bytes;
      served << sandbox::PictureBytes(QUrl(paths.at(k)).path());
    }
    QCOMPARE(stored, served);
    if (option == "Option2") {
      // The "{md5}" files are the two main pictures, nothing else.
      QStringList mains = QDir(f.PictureFolderPath()).entryList({"{*}.*"}, QDir::Files);
      mains = mains.filter(QRegularExpression("^\\{[0-9a-f]{32}\\}\\.JPG$"));
      QCOMPARE(mains.size(), 2);
    } else {
      QCOMPARE(QDir(f.PictureFolderPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
               QStringList({"同名宝贝", "同名宝贝_9102"}));
    }
  }

  // Pictures as shops serve them today, over TLS: https and protocol-relative
  // addresses, lazily loaded description pictures, thumbnail suffixes, WebP
  // bodies under picture names. Every picture is fetched as its original,
  // stored in a format the listing tools read and referenced locally; a
  // host whose certificate is not trusted is a failed picture with its
  // reason.
  void todaysPictures_data() { LayoutRows(); }
  void todaysPictures() {
    QFETCH(QString, option);
    if (sandbox::PictureBytes("/x.webp").isEmpty()) QSKIP("Qt writes no WebP here");
    // A picture host of another authority, trusted through web/ca_file,
    // linked protocol-relative; and one whose authority nobody trusts.
    const auto ownAuthority = sandbox::TlsAuthority::Make();
    const auto rogueAuthority = sandbox::TlsAuthority::Make();
    QVERIFY(ownAuthority && rogueAuthority);
    sandbox::LoopbackServer cdn(0, ownAuthority.get());
    sandbox::LoopbackServer rogue(0, rogueAuthority.get());
    sandbox::RegisterPictureHost(cdn);
    sandbox::RegisterPictureHost(rogue);
    QVERIFY(cdn.Start() && rogue.Start());
    const QString relative = "//127.0.0.1:" + QString::number(cdn.Port());
    const QString desc =
        "<p>今日</p><img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" "
        "data-ks-lazyload=\"${picspace}/imgextra/i3/O1CN01a_!!9301.jpg_q90.jpg\" alt=\"a > b\">"
        "<img class=lazy data-lazyload=\"${picspace}/imgextra/i3/O1CN01b_!!9301.gif_60x60.gif\" "
        "src=\"${picspace}/spacer.gif\">"
        "<IMG DATA-SRC='" +
        relative +
        "/imgextra/i3/O1CN01c_!!9301.png_.webp'>"
        "<img data-original=\"${picspace}/imgextra/i3/O1CN01d_!!9301.jpg_110x10000Q75.jpg\" src=x>"
        "<img src=\"${picspace}/imgextra/i3/O1CN01e_!!9301webpbody.jpg_400x400q90.jpg_.webp\">"
        "<img src=\"" +
        rogue.Root() + "/photos/O1CN01f.jpg\">";
    const QString item =
        "{\"num_iid\": \"9301\", \"title\": \"今日宝贝\", \"price\": \"1.00\", \"desc\": \"" +
        QString(desc).replace("\"", "\\\"") +
        "\", \"item_imgs\": [{\"url\": "
        "\"${picspace}/bao/uploaded/i1/O1CN01m_!!0-item_pic.jpg_430x430q90.jpg_.webp\"},"
        " {\"url\": \"" +
        relative + "/bao/uploaded/i2/O1CN01webpbody_!!0-item_pic.jpg\"}]}";
    sandbox::WorldOptions options;
    options.tls = true;
    options.catalogJson = CatalogOf({item}, "9301");
    Fixture f;
    QVERIFY2(f.Start(options, {}, ownAuthority->CaPem()), qPrintable(f.error));
    QVERIFY(f.world.PictureSpace().Root().startsWith("https://"));
    f.AddEntries({{"9301", "今日宝贝"}});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked(option, true);
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(result.exported, 1);

    // The untrusted host: never asked, a failed picture with its reason.
    QCOMPARE(rogue.RequestCount(), size_t(0));
    QCOMPARE(result.failedPictures.size(), 1);
    QVERIFY(result.failedPictures.first().picture.startsWith(rogue.Root()));
    QVERIFY2(result.failedPictures.first().reason.startsWith("安全连接失败："),
             qPrintable(result.failedPictures.first().reason));
    const QString report =
        DecodeGbk(ReadBytes(JoinPath(f.PictureFolderPath(), kPictureReportName)));
    QCOMPARE(report.count('\t'), 2);
    QVERIFY(report.contains("\t安全连接失败："));
    QVERIFY(f.ui->messages.last().contains("有1张图片没有下载成功"));

    // Originals only, none twice.
    QStringList asked;
    for (const auto* host : {&f.world.PictureSpace(), &cdn})
      for (const auto& r : host->Requests()) asked << QString::fromStdString(r.path);
    asked.sort();
    QCOMPARE(asked,
             QStringList({"/bao/uploaded/i1/O1CN01m_!!0-item_pic.jpg",
                          "/bao/uploaded/i2/O1CN01webpbody_!!0-item_pic.jpg",
                          "/imgextra/i3/O1CN01a_!!9301.jpg", "/imgextra/i3/O1CN01b_!!9301.gif",
                          "/imgextra/i3/O1CN01c_!!9301.png", "/imgextra/i3/O1CN01d_!!9301.jpg",
                          "/imgextra/i3/O1CN01e_!!9301webpbody.jpg"}));

    // Every stored picture is one the listing tools read.
    QDirIterator files(f.PictureFolderPath(), QDir::Files, QDirIterator::Subdirectories);
    int pictures = 0;
    while (files.hasNext()) {
      const QString path = files.next();
      if (path.endsWith(".txt") || path.endsWith(".htm")) continue;
      ++pictures;
      QVERIFY2(!PictureTypeOf(ReadBytes(path)).isEmpty(), qPrintable(path));
    }
    QCOMPARE(pictures, 7);

    // The description references the local copies; the lazy attributes and
    // placeholders are gone, the untrusted picture keeps its address.
    QString descriptions = FromUtf16(ReadBytes(f.CsvPath()).mid(2)).replace("\"\"", "\"");
    for (const QString& file : QDir(f.PictureFolderPath()).entryList({"*.htm"}, QDir::Files))
      descriptions += DecodeGbk(ReadBytes(JoinPath(f.PictureFolderPath(), file)));
    for (const char* gone : {"data-ks-lazyload", "data-lazyload", "DATA-SRC", "data-original",
                             "data:image", "spacer.gif", "src=x", "_.webp", "_q90"})
      QVERIFY2(!descriptions.contains(gone), gone);
    QVERIFY(descriptions.contains("alt=\"a > b\""));
    QVERIFY(descriptions.contains(rogue.Root()));
    QStringList references = LocalReferences(descriptions);
    references.removeIf([](const QString& r) { return r.startsWith("https://"); });
    QCOMPARE(references.size(), 5);
    for (const QString& reference : references)
      QVERIFY2(!PictureTypeOf(ReadBytes(reference)).isEmpty(), qPrintable(reference));

    // The main picture column names the originals.
    const QString csv = FromUtf16(ReadBytes(f.CsvPath()).mid(2));
    const QString mainOriginal =
        f.world.PictureSpace().Root() + "/bao/uploaded/i1/O1CN01m_!!0-item_pic.jpg";
    if (option != "Option2") QVERIFY(csv.contains(Md5Lower(mainOriginal)));
  }

  // Description pictures past the cap of their item are not listed and
  // keep their addresses; the run says how many, of which items.
  void descriptionPictureCap() {
    Fixture f;
    QVERIFY2(f.Start({}, {{"export/description_pictures", "1"}}), qPrintable(f.error));
    f.AddEntries({kCatalogEntries.first()});
    f.ui->SetText("Text1", f.CsvPath());
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->messages.size(), 1);
    QVERIFY2(f.ui->messages.first().startsWith("下载完成。") &&
                 f.ui->messages.first().endsWith("张描述图片超过每件商品的图片上限，没有下载，保留原网址（商品ID：7001）"),
             qPrintable(f.ui->messages.first()));
    QCOMPARE(QDir(JoinPath(f.PictureFolderPath(), "春装新款韩版修身连衣裙")).entryList(QDir::Files).size(), 1);
  }

  // A cap at the end of its type is taken as the largest the program
  // works with: every description picture is stored, and the closing
  // message names the setting once.
  void descriptionPictureCapAtItsEnd() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.ctx->config.Set("export/description_pictures", "2147483647");
    f.AddEntries({kCatalogEntries.first()});
    f.ui->SetText("Text1", f.CsvPath());
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->messages.size(), 1);
    QCOMPARE(f.ui->messages.first().count("export/description_pictures=2147483647→100000"), 1);
    QVERIFY(QDir(JoinPath(f.PictureFolderPath(), "春装新款韩版修身连衣裙")).entryList(QDir::Files).size() > 1);
  }

  // A comma in the CSV file's folder reaches the description through its
  // picture references: the description column is still quoted once.
  void commaInCsvFolder_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("column");
    QTest::newRow("4.x") << "Option1" << 25;
    QTest::newRow("5.x") << "Option3" << 20;
  }
  void commaInCsvFolder() {
    QFETCH(QString, option);
    QFETCH(int, column);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    const QString folder = JoinPath(f.outDir, "a,b");
    QVERIFY(QDir().mkpath(folder));
    f.AddEntries({kCatalogEntries.first()});
    f.ui->SetText("Text1", JoinPath(folder, "shop1.csv"));
    f.ui->SetChecked(option, true);
    RunExport(*f.ctx, *f.ui);
    const QString csv = FromUtf16(ReadBytes(JoinPath(folder, "shop1.csv")).mid(2));
    const QString row = csv.mid(csv.lastIndexOf('\r') + 1).remove('\n');
    const QString description = row.split('\t').value(column);
    QVERIFY2(description.startsWith("\"<") && description.endsWith(">\"") &&
                 !description.startsWith("\"\"") && description.contains("a,b"),
             qPrintable(description.left(120)));
  }

  // Input meant to break the run: every item still ends as one row or one
  // failure line, and nothing lands outside the data pack.
  // Items in flight give the pack of one at a time, byte for byte: a list
  // that holds items twice (pictures shared between entries), a deleted item,
  // pictures that fail, own-shop values and replacement pairs.
  void inFlightSamePack_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("inFlight");
    QTest::newRow("4.x, 2 in flight") << "Option1" << 2;
    QTest::newRow("4.x, 8 in flight") << "Option1" << 8;
    QTest::newRow("5.x, 8 in flight") << "Option3" << 8;
    QTest::newRow("Paipai, 2 in flight") << "Option2" << 2;
    QTest::newRow("Paipai, 8 in flight") << "Option2" << 8;
  }
  void inFlightSamePack() {
    QFETCH(QString, layout);
    QFETCH(int, inFlight);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    ReplacementPairs pairs;
    pairs.Pair(1) = {"QQ:12345", "QQ:67890"};
    pairs.Pair(3) = {"新款", "新品"};
    QVERIFY(pairs.Save(f.appDir));
    f.AddEntries(kCatalogEntries);
    f.AddEntries({kCatalogEntries.at(0), kCatalogEntries.at(2), kCatalogEntries.at(0)});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked(layout, true);
    f.ui->SetChecked("Check1", true);
    f.ui->SetText("Text13", "120");
    f.ui->SetChecked("Check5", true);
    f.ui->SetText("Text9", "556677");
    f.ui->SetText("Text12", "广东/深圳");

    const auto pack = [&] {
      QMap<QString, QByteArray> files;
      for (const QString& entry : Listing(f.outDir))
        files[entry] = entry.endsWith('/') ? QByteArray() : ReadBytes(JoinPath(f.outDir, entry));
      QDir(f.PictureFolderPath()).removeRecursively();
      QFile::remove(f.CsvPath());
      return files;
    };
    f.ctx->config.Set("export/items_in_flight", "1");
    RunExport(*f.ctx, *f.ui);
    const QStringList oneAtATime = f.ui->messages;
    const QMap<QString, QByteArray> expected = pack();
    QVERIFY(expected.value("shop1/" + kPictureReportName).count("\r\n") > 0);

    f.ui->messages.clear();
    f.ctx->config.Set("export/items_in_flight", QString::number(inFlight));
    RunExport(*f.ctx, *f.ui);
    QCOMPARE(f.ui->messages, oneAtATime);
    const QMap<QString, QByteArray> got = pack();
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key() + " differs"));
  }

  // One pack, one run: while another run holds the pack's lock, a second
  // one is refused before it touches anything; a lock left by a run that
  // was killed names a process that is gone and is taken over.
  void onePackOneRun_data() {
    QTest::addColumn<bool>("held");
    QTest::newRow("held by a live run") << true;
    QTest::newRow("left by a killed run") << false;
  }
  void onePackOneRun() {
    QFETCH(bool, held);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.AddEntries({kCatalogEntries[2]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Check6", true);
    RunExport(*f.ctx, *f.ui);
    const QMap<QString, QByteArray> before = PackFiles(f.outDir);

    QLockFile other(ExportLockPath(f.CsvPath()));
    if (held) {
      QVERIFY(other.tryLock());
    } else {
      // A process that ends once its input does: its number is known
      // while it runs, and then names no process.
      QProcess gone;
      gone.start("cat");
      QVERIFY(gone.waitForStarted());
      const qint64 pid = gone.processId();
      gone.closeWriteChannel();
      QVERIFY(gone.waitForFinished());
      const QByteArray info = QByteArray::number(pid) + "\nrivulo\n" +
                              QSysInfo::machineHostName().toUtf8() + "\n" +
                              QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() +
                              "\n";
      QVERIFY(WriteBytes(ExportLockPath(f.CsvPath()), info));
    }
    f.ui->messages.clear();
    const size_t calls = f.GatewayCalls();
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    if (held) {
      QCOMPARE(result.stop, ExportResult::Stop::Locked);
      QVERIFY(result.StoppedBeforeFirstItem());
      QCOMPARE(f.ui->messages,
               QStringList({"这个数据包正在由另一次导出制作，请等它结束后再导出：" + f.CsvPath()}));
      QCOMPARE(f.GatewayCalls(), calls);
      other.unlock();
      QCOMPARE(PackFiles(f.outDir), before);
    } else {
      QCOMPARE(result.stop, ExportResult::Stop::None);
      QCOMPARE(result.exported, 1);
      QVERIFY(!QFileInfo::exists(ExportLockPath(f.CsvPath())));
    }
  }

  // A run that cannot create its CSV file stops before anything else:
  // the failure list and the picture report of the run before are left
  // byte for byte.
  void csvCannotBeOpenedKeepsReports() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    f.AddEntries(kCatalogEntries);
    f.ui->SetText("Text1", f.CsvPath());
    RunExport(*f.ctx, *f.ui);
    const QString failures = JoinPath(f.PictureFolderPath(), kFailureListName);
    const QString report = JoinPath(f.PictureFolderPath(), kPictureReportName);
    QVERIFY(!ReadBytes(failures).isEmpty());
    QVERIFY(!ReadBytes(report).isEmpty());
    QVERIFY(QFile::remove(f.CsvPath()));
    QVERIFY(QDir().mkdir(f.CsvPath()));
    const QMap<QString, QByteArray> before = PackFiles(f.PictureFolderPath());
    f.ui->messages.clear();
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(result.stop, ExportResult::Stop::CsvNotCreated);
    QCOMPARE(f.ui->messages, QStringList({"无法创建CSV文件：" + f.CsvPath()}));
    QCOMPARE(PackFiles(f.PictureFolderPath()), before);
    QVERIFY(!QFileInfo::exists(ExportLockPath(f.CsvPath())));
  }

  // Titles that are the names of the run's own files, of another item's
  // main picture, of a Paipai description file or of the spool: each item
  // gets a folder of another name, every file of the run stays a file, and
  // a failed picture after them still goes to the picture report.
  void titlesTakeNoRunFileName_data() { LayoutRows(); }
  void titlesTakeNoRunFileName() {
    QFETCH(QString, option);
    auto item = [](const QString& id, const QString& desc, const QString& main) {
      return "{\"num_iid\": \"" + id + "\", \"title\": \"t" + id +
             "\", \"price\": \"1.00\", \"desc\": \"<p>item " + id + "</p>" + desc +
             "\", \"item_imgs\": [{\"url\": \"${picspace}/bao/" + main + "\"}]}";
    };
    const QStringList items = {
        item("9201", "<img src=\\\"${picspace}/imgextra/A/a.jpg\\\">", "main9201.jpg"),
        item("9202", "<img src=\\\"${picspace}/imgextra/B/b.jpg\\\">", "main9202.jpg"),
        item("9203", "<img src=\\\"${picspace}/imgextra/C/c.jpg\\\">", "main9203.jpg"),
        item("9204", "<img src=\\\"${picspace}/imgextra/D/d.jpg\\\">", "main9204.jpg"),
        item("9205", "<img src=\\\"${picspace}/imgextra/E/e.jpg\\\">", "main9205.jpg"),
        item("9206",
             "<img src=\\\"${picspace}/imgextra/F/f.jpg\\\">"
             "<img src=\\\"${picspace}/imgextra/broken.jpg\\\">",
             "main9206.jpg"),
    };
    sandbox::WorldOptions options;
    options.catalogJson = CatalogOf(items, "9201");
    Fixture f;
    QVERIFY2(f.Start(options), qPrintable(f.error));
    const QString picspace = f.world.CatalogVariables().value("picspace");
    const QString mainOfFirst = picspace + "/bao/main9201.jpg";
    f.AddEntries({{"9201", kPictureReportName},
                  {"9202", MainPictureFileName(mainOfFirst)},
                  {"9203", PaipaiPictureName(mainOfFirst) + "JPG"},
                  {"9204", kFailureListName},
                  {"9205", kSpoolFolderName},
                  {"9206", PaipaiDescriptionFileName("9201", kPictureReportName)}});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked(option, true);
    f.ctx->config.Set("export/items_in_flight", "4");
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(result.stop, ExportResult::Stop::None);
    QCOMPARE(result.exported, 6);
    QCOMPARE(result.failedPictures.size(), 1);
    for (const QString& name : {kPictureReportName, kFailureListName})
      QVERIFY2(QFileInfo(JoinPath(f.PictureFolderPath(), name)).isFile(), qPrintable(name));
    QCOMPARE(ReadBytes(JoinPath(f.PictureFolderPath(), kPictureReportName)).count("\r\n"), 1);
    QVERIFY(!QFileInfo::exists(JoinPath(f.PictureFolderPath(), kSpoolFolderName)));
    // Every main picture is a file, whatever the titles.
    const QDir pictures(f.PictureFolderPath());
    const QStringList files = pictures.entryList(QDir::Files | QDir::Hidden);
    int mains = 0;
    for (const QString& file : files)
      if (QRegularExpression("^(\\{[0-9a-f]{32}\\}\\.JPG|[0-9a-f]{32}\\.tbi)$").match(file).hasMatch())
        ++mains;
    QCOMPARE(mains, 6);
    for (const QString& folder : pictures.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
      QVERIFY2(QRegularExpression("_92\\d\\d$").match(folder).hasMatch(), qPrintable(folder));
  }

  // A disk that fills in the middle of a run with items in flight: the
  // pictures waiting ahead are removed first, then every entry not
  // exported is written to the failure list; when even that is refused,
  // the closing message says how many are in no file.
  void fullDiskLosesNoEntry_data() {
    QTest::addColumn<bool>("roomForFailures");
    QTest::newRow("room after the spool") << true;
    QTest::newRow("nothing more") << false;
  }
  void fullDiskLosesNoEntry() {
    QFETCH(bool, roomForFailures);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    constexpr int kEntries = 20;
    for (int i = 0; i < kEntries; ++i) f.AddEntries({kCatalogEntries[i % 5]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Option3", true);
    f.ctx->config.Set("export/items_in_flight", "8");
    // The pack's size when it is whole: the disk then takes half the rows.
    RunExport(*f.ctx, *f.ui);
    const qint64 csvWhole = QFileInfo(f.CsvPath()).size();
    QDir(f.PictureFolderPath()).removeRecursively();
    QFile::remove(f.CsvPath());
    f.ui->messages.clear();

    bool full = false;
    ExportDisk disk;
    disk.mayWrite = [&](const QString& path, qint64 bytes) {
      if (path == f.CsvPath() && QFileInfo(path).size() + bytes > csvWhole / 2) full = true;
      if (!full) return true;
      if (!roomForFailures) return false;
      // The failure list fits once the spool is gone.
      const bool spoolGone = !QFileInfo::exists(JoinPath(f.PictureFolderPath(), kSpoolFolderName));
      return path != f.CsvPath() && spoolGone;
    };
    const ExportResult result = ExportItems(
        *f.ctx, [&] { return ExportOptionsFromControls(*f.ctx, *f.ui); }, {}, disk);
    QCOMPARE(result.stop, ExportResult::Stop::WriteFailed);
    const int rows = int(FromUtf16(ReadBytes(f.CsvPath()).mid(2)).count('\r'));
    const int lines =
        int(ReadBytes(JoinPath(f.PictureFolderPath(), kFailureListName)).count("\r\n"));
    QVERIFY(rows > 0);
    QCOMPARE(rows, result.exported);
    QCOMPARE(result.exported + result.failed, kEntries);
    QCOMPARE(lines + result.unrecorded, result.failed);
    QVERIFY(!QFileInfo::exists(JoinPath(f.PictureFolderPath(), kSpoolFolderName)));
    if (roomForFailures) {
      QCOMPARE(result.unrecorded, 0);
      QCOMPARE(rows + lines, kEntries);
    } else {
      QVERIFY(result.unrecorded > 0);
      QVERIFY2(f.ui->messages.last().endsWith(
                   QString("磁盘已满，有%1个未下载成功的商品网址没有记录到未下载成功的商品网址.txt")
                       .arg(result.unrecorded)),
               qPrintable(f.ui->messages.last()));
    }
  }

  // Below the free space of "export/min_free_bytes" nothing is fetched
  // ahead: no picture waits on disk, and the pack is whole all the same.
  void lowDiskStopsFetchingAhead() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    for (int i = 0; i < 10; ++i) f.AddEntries({kCatalogEntries[i % 5]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ctx->config.Set("export/items_in_flight", "8");
    int asked = 0;
    qint64 held = 0;
    ExportDisk disk;
    disk.freeBytes = [&](const QString& folder) {
      ++asked;
      return folder == f.PictureFolderPath() ? qint64(1024) : qint64(-1);
    };
    const ExportResult result = ExportItems(
        *f.ctx, [&] { return ExportOptionsFromControls(*f.ctx, *f.ui); },
        [&](const ExportProgress& p) {
          if (p.phase == ExportProgress::Phase::Item)
            held = std::max(held, f.ctx->http.SpooledBytes() + f.ctx->http.PrefetchedBytes());
        },
        disk);
    QVERIFY(asked > 0);
    QCOMPARE(held, qint64(0));
    QCOMPARE(result.exported, 8);
    QCOMPARE(result.failed, 2);
  }

  // What a killed run left of its spool is removed when the next run on
  // the pack starts, and a link in the spool's place is removed without
  // following it.
  void staleSpoolRemoved_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("files") << false;
    QTest::newRow("a link to another folder") << true;
  }
  void staleSpoolRemoved() {
    QFETCH(bool, link);
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    const QString pictures = f.PictureFolderPath();
    const QString spool = JoinPath(pictures, kSpoolFolderName);
    const QString elsewhere = JoinPath(f.tmp.path(), "elsewhere");
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(WriteBytes(JoinPath(elsewhere, "keep.txt"), "keep"));
    QVERIFY(WriteBytes(JoinPath(pictures, ".ahead-Ab12Cd"), "old"));
    if (link) {
      QVERIFY(QFile::link(elsewhere, spool));
    } else {
      QVERIFY(QDir().mkpath(spool));
      for (int i = 0; i < 3; ++i)
        QVERIFY(WriteBytes(JoinPath(spool, ".ahead-x" + QString::number(i)), "old"));
    }
    f.AddEntries({kCatalogEntries[0], kCatalogEntries[2]});
    f.ui->SetText("Text1", f.CsvPath());
    f.ctx->config.Set("export/items_in_flight", "1");
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(result.exported, 2);
    QVERIFY(!QFileInfo::exists(JoinPath(pictures, ".ahead-Ab12Cd")));
    QVERIFY(!QFileInfo(spool).exists() && !QFileInfo(spool).isSymLink());
    QCOMPARE(ReadBytes(JoinPath(elsewhere, "keep.txt")), QByteArray("keep"));
  }

  // "使用水印": the watermark in force is loaded once for the run, not
  // once per picture.
  void watermarkLoadedOncePerRun() {
    Fixture f;
    QVERIFY2(f.Start(), qPrintable(f.error));
    int loads = 0;
    f.ctx->watermarkInForce = [&] {
      ++loads;
      return LoadWatermark(f.appDir);
    };
    f.AddEntries(kCatalogEntries);
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked("Check4", true);
    int pictures = 0;
    const ExportResult result = ExportItems(
        *f.ctx, [&] { return ExportOptionsFromControls(*f.ctx, *f.ui); },
        [&](const ExportProgress& p) {
          if (p.phase == ExportProgress::Phase::Picture) ++pictures;
        });
    QVERIFY(pictures > 2);
    QCOMPARE(result.exported, 4);
    QCOMPARE(loads, 1);
  }

  // A picture that is gone (404) is asked once: no pause, no second try.
  // A picture whose answer is an error page of status 200 is still tried
  // twice (pictureRetriedOnce covers the 5xx).
  void gonePictureAskedOnce_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<int>("requests");
    QTest::newRow("404, one at a time") << "/bao/gone9301" << 1 << 1;
    QTest::newRow("404, in flight") << "/bao/gone9301" << 4 << 1;
    QTest::newRow("error page, one at a time") << "/bao/broken9301.jpg" << 1 << 2;
    QTest::newRow("error page, in flight") << "/bao/broken9301.jpg" << 4 << 2;
  }
  void gonePictureAskedOnce() {
    QFETCH(QString, path);
    QFETCH(int, inFlight);
    QFETCH(int, requests);
    const QStringList items = {
        "{\"num_iid\": \"9301\", \"title\": \"gone picture\", \"price\": \"1.00\", \"desc\": "
        "\"<p>gone</p>\", \"item_imgs\": [{\"url\": \"${picspace}" + path + "\"}]}"};
    sandbox::WorldOptions options;
    options.catalogJson = CatalogOf(items, "9301");
    Fixture f;
    // A pause long enough to be told from none, never waited on by the test.
    QVERIFY2(f.Start(options, {{"export/picture_retry_ms", "1"}}), qPrintable(f.error));
    f.AddEntries({{"9301", "gone picture"}});
    f.ui->SetText("Text1", f.CsvPath());
    f.ctx->config.Set("export/items_in_flight", QString::number(inFlight));
    f.world.PictureSpace().ClearRequests();
    const ExportResult result = RunExport(*f.ctx, *f.ui);
    QCOMPARE(result.failed, 1);
    QCOMPARE(int(f.world.PictureSpace().RequestCount()), requests);
  }

  void hostileInput_data() {
    LayoutRows();
  }
  void hostileInput() {
    QFETCH(QString, option);
    QString tags;
    while (tags.size() < 25000)
      tags +=
          "<a href=\"${itemhost}/item.htm?id=1\"><img src=\"${picspace}/imgextra/t,\"x\".jpg\" "
          "background=\"${foreign}/photos/\"></a>&nbsp;<b>";
    auto item = [](const QString& id, const QString& title, const QString& desc,
                   const QStringList& pictures, const QString& extra = {}) {
      QStringList imgs;
      for (const QString& p : pictures) imgs << "{\"url\": \"" + p + "\"}";
      return "{\"num_iid\": \"" + id + "\", \"title\": \"" + title + "\", \"desc\": \"" + desc +
             "\", \"price\": \"1.00\", \"location\": {\"state\": \"x\"}, \"item_imgs\": [" +
             imgs.join(',') + "]" + extra + "}";
    };
    auto escape = [](QString s) { return s.replace('\\', "\\\\").replace('"', "\\\""); };
    const QStringList items = {
        item("9001", "很长的描述", escape(tags), {"${picspace}/bao/a.jpg"}),
        item("9002", "..", escape("<img src=\"${picspace}/imgextra/../../../../x.jpg\">"), {}),
        item("9003", "\\\\/:|*<>&",
             escape(
                 "<p>ok</p><img src=\"${picspace}/imgextra/a\\..\\..\\y.jpg\">"
                 "<img src=\"${picspace}/imgextra/\"><img src=\"${picspace}/imgextra/broken.jpg\">"
                 "<img src=\"${foreign}/photos/con.gif\"><img "
                 "src=\"${foreign}/photos/a?b:c*.png\">"),
             {"${picspace}/bao/", "${picspace}/bao/broken.gif",
              "${foreign}/photos/..\\\\..\\\\z.jpg"}),
        item("9004", "...", escape("<p>dots</p><img src=\"${picspace}/imgextra/d.jpg\">"), {}),
        item("9005", "制表\\t符", escape("<p>tab</p>"), {},
             ", \"outer_id\": \"a\\tb\\\"c\", \"input_str\": \"x\\r\\ny\", \"item_weight\": "
             "\"2\\t,5\""),
    };
    const QByteArray json =
        ("{\"apps\": [{\"key\": \"31000001\", \"secret\": \"aa11bb22cc33dd44ee55ff6600778899\"},"
         "{\"key\": \"31000002\", \"secret\": \"0123456789abcdef0123456789abcdef\"},"
         "{\"key\": \"31000003\", \"secret\": \"fedcba9876543210fedcba9876543210\"}],"
         "\"testItem\": \"9004\", \"shops\": [{\"nick\": \"s\", \"items\": [\"9001\", \"9002\", "
         "\"9003\", "
         "\"9004\", \"9005\"]}], \"items\": [" +
         items.join(',') + "]}")
            .toUtf8();
    sandbox::WorldOptions options;
    options.catalogJson = json;
    Fixture f;
    QVERIFY2(f.Start(options), qPrintable(f.error));
    f.AddEntries({{"9001", "很长的描述"},
                  {"9002", ".."},
                  {"9003", ""},
                  {"9004", "..."},
                  {"9005", "制表\t符"},
                  {"../9006", "不存在"}});
    f.ui->SetText("Text1", f.CsvPath());
    f.ui->SetChecked(option, true);
    f.ui->SetChecked("Check8", true);
    const QStringList appBefore = Listing(f.appDir);
    RunExport(*f.ctx, *f.ui);

    const QString csv = FromUtf16(ReadBytes(f.CsvPath()).mid(2));
    const QByteArray failures = ReadBytes(JoinPath(f.PictureFolderPath(), kFailureListName));
    const int rows = int(csv.count('\r'));
    const int failed = int(failures.count("\r\n"));
    QCOMPARE(rows + failed, 6);
    // ".." is too short a title; 9003's main pictures are no pictures; 9006
    // does not exist.
    QCOMPARE(failed, 3);
    QCOMPARE(f.ui->statusLines.last(), QString("下载完成,共下载6个，成功下载3个，下载失败3个"));
    // Every record has the layout's column count, whatever TABs and line
    // ends the platform's values hold.
    const int columns = option == "Option3" ? 49 : option == "Option2" ? 46 : 47;
    QStringList records = csv.split(option == "Option3" ? "\n\r" : "\r\n");
    records.removeFirst();  // the header
    QCOMPARE(records.size(), 3);
    for (QString record : records) {
      if (record.endsWith('\n')) record.chop(1);
      // A TAB in a title never moves the price.
      QVERIFY2(record.contains("\t1.00\t"), qPrintable(record.left(200)));
      QCOMPARE(int(record.count('\t')) + 1, columns);
    }
    // Nothing outside the data pack.
    QCOMPARE(Listing(f.outDir).filter(QRegularExpression("^[^/]+/?$")),
             QStringList({"shop1.csv", "shop1/"}));
    QCOMPARE(Listing(QDir(f.outDir).filePath("..")).filter(QRegularExpression("^[^/]+/?$")),
             QStringList({"app/", "out/"}));
    QCOMPARE(Listing(f.appDir), appBefore);
  }
};

// A GUI application: watermark texts are measured and drawn with fonts.
QTEST_MAIN(TestExportRun)
#include "test_export_run.moc"
