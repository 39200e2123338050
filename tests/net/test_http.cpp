// The HTTP layer against a loopback host: decoding, the empty result on every
// failure, the single retry after a time-out, the refused addresses, and what
// DownloadFile leaves on disk.
#include <QProcess>
#include <sys/resource.h>

#include <QtTest>
#include <memory>

#include "config/config.h"
#include "files/files.h"
#include "net/http.h"
#include "sandbox/server.h"
#include "sandbox/tls.h"
#include "sandbox/webtest_routes.h"

using namespace rivulo;
using std::chrono::milliseconds;

namespace {

// Short enough for a fast suite, long enough that a loopback answer on a busy
// machine arrives well inside them.
constexpr milliseconds kShort{200};
constexpr milliseconds kLong{1000};

// Every file under `folder`, as paths relative to it, sorted.
QStringList FilesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// The process's peak resident memory so far, in MB.
long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Set in the process that runs one row of a test alone.
constexpr char kChildRow[] = "RIVULO_TEST_CHILD_ROW";

// Runs the current row of `function` in a new process of this program; true
// when the row passed there, else its output is shown.
bool RunRowInChild(const char* function) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildRow), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(function) + QLatin1Char(':') +
               QString::fromUtf8(QTest::currentDataTag())});
  const bool passed = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
                      child.exitCode() == 0;
  if (!passed) qWarning("%s", child.readAll().constData());
  return passed;
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestHttp : public QObject {
  Q_OBJECT

 private:
  // Fresh for every test: a silent or slow answer holds one of the host's
  // few worker threads until the host stops.
  std::unique_ptr<sandbox::LoopbackServer> server_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<QTemporaryDir> dir_;

  QString Url(const QString& path) const { return server_->Root() + path; }
  QString Target(const QString& name) const { return dir_->filePath(name); }
  // Requests the host saw for `path`.
  int Seen(const std::string& path) const {
    int n = 0;
    for (const auto& r : server_->Requests()) n += r.path == path ? 1 : 0;
    return n;
  }
  // The body the host serves at `path`, for comparing stored files.
  static QByteArray Served(const QString& path) {
    if (path.startsWith(QLatin1String("/pictures/page.html"))) return sandbox::WebTestHtmlBody();
    if (path.startsWith(QLatin1String("/status/"))) return sandbox::WebTestErrorText().toUtf8();
    static const QMap<QString, QString> kinds = {{".jpg", "JPG"}, {".gif", "GIF"}, {".bmp", "BMP"},
                                                 {".png", "PNG"}, {".ico", "ICO"}};
    const QString bare = path.section(QLatin1Char('?'), 0, 0);
    return sandbox::WebTestPicture(kinds.value(bare.right(4)));
  }

 private Q_SLOTS:
  void cleanup() { server_.reset(); }

  void init() {
    server_ = std::make_unique<sandbox::LoopbackServer>();
    sandbox::RegisterWebTestRoutes(*server_);
    QVERIFY(server_->Start());
    http_ = std::make_unique<Http>(kShort, kLong);
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  void fetchText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("normal");  // FetchPage: answered with a status below 400
    const QString page = sandbox::WebTestPageText();
    const QString error = sandbox::WebTestErrorText();
    QTest::newRow("GBK page") << "/gbk" << false << page << true;
    QTest::newRow("UTF-8 page") << "/utf8" << true << page << true;
    QTest::newRow("empty body, system code page") << "/empty" << false << "" << true;
    QTest::newRow("empty body, UTF-8") << "/empty" << true << "" << true;
    // The text fetches do not examine the status: an error page is a page.
    QTest::newRow("404 body") << "/status/404" << true << error << false;
    QTest::newRow("500 body") << "/status/500" << true << error << false;
    QTest::newRow("HTTP redirect followed")
        << "/redirect" << false
        << "<html><head><title>landing</title></head><body>arrived</body></html>" << true;
    QTest::newRow("query sent as given") << "/utf8?id=42&x=%E4%B8%AD" << true << page << true;
  }
  void fetchText() {
    QFETCH(QString, path);
    QFETCH(bool, utf8);
    QFETCH(QString, expected);
    QFETCH(bool, normal);
    const QString got = utf8 ? http_->FetchPageTextUtf8(Url(path), kLongWait)
                             : http_->FetchPageText(Url(path), kLongWait);
    QCOMPARE(got, expected);
    QCOMPARE(http_->RequestsSent(), quint64(1));
    QCOMPARE(http_->FetchPage(Url(path), kLongWait).normal, normal);
    const auto seen = server_->Requests();
    QVERIFY(!seen.empty());
    QCOMPARE(QString::fromStdString(seen.front().target), path);
  }

  // A download sent ahead is what its handle stores: no second request,
  // the same file stored. One that could not be stored is sent once more
  // after its pause, within the same handle; an address that is gone (404,
  // 410) is not sent again. The synchronous download follows the same rule.
  void downloadAhead_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("retried");
    QTest::newRow("picture") << "/pictures/photo.jpg" << true << false;
    QTest::newRow("error status") << "/status/500" << false << true;
    QTest::newRow("gone") << "/status/404" << false << false;
  }
  void downloadAhead() {
    QFETCH(QString, path);
    QFETCH(bool, stored);
    QFETCH(bool, retried);
    Http::Ahead first = http_->SendAhead(DownloadRequest(Url(path), milliseconds(20)));
    Http::Ahead second = http_->SendAhead(DownloadRequest(Url(path), milliseconds(20)));
    QVERIFY(first && second);
    const auto check = [&](const QString& type, const QString& name) {
      QCOMPARE(type.isEmpty(), !stored);
      if (stored) QCOMPARE(ReadAll(Target(name)), Served(path));
      else QCOMPARE(IsPermanentFailure(http_->LastDownloadStatus()), !retried);
    };
    check(http_->DownloadFile(first, Target("a.tbi")), "a.tbi");
    QVERIFY(!first);
    check(http_->DownloadFile(second, Target("b.tbi")), "b.tbi");
    check(http_->DownloadFile(DownloadRequest(Url(path), milliseconds(1)), Target("c.tbi")),
          "c.tbi");
    const int tries = retried ? 2 : 1;
    QCOMPARE(Seen(path.toStdString()), 3 * tries);
    QCOMPARE(http_->RequestsSent(), quint64(3 * tries));
    QCOMPARE(http_->SentAndDropped(), quint64(0));
  }

  // Dropping a handle cancels its request: one still waiting for its turn
  // never goes on the wire, one on the wire is aborted, one that came in is
  // forgotten; only those that were sent count as fetched in vain.
  void dropAhead() {
    http_->SetParallelPrefetches(1);
    const QString path = QStringLiteral("/pictures/photo.jpg");
    QEventLoop loop;
    Http::Ahead in = http_->SendAhead(DownloadRequest(Url(path)),
                                      [&](const QByteArray&, bool) { loop.quit(); });
    Http::Ahead waiting = http_->SendAhead(DownloadRequest(Url(path)));
    loop.exec();
    QCOMPARE(http_->RequestsSent(), quint64(2));  // the second is on the wire now
    Http::Ahead third = http_->SendAhead(DownloadRequest(Url(path)));
    in.Drop();
    waiting.Drop();
    third.Drop();
    QVERIFY(!in && !waiting && !third);
    QCOMPARE(http_->PrefetchedBytes(), qint64(0));
    QCOMPARE(http_->SentAndDropped(), quint64(2));
    // Nothing left waits for a turn: the next request is the only one sent.
    QCOMPARE(http_->DownloadFile(Url(path), Target("a.tbi")), QStringLiteral("1"));
    QCOMPARE(http_->RequestsSent(), quint64(3));
  }

  // Answers sent ahead wait in memory, or in the spool folder, only up to
  // their byte bound: past it the next one is not put on the wire until a
  // handle is taken, and a handle taken before it was sent sends it at once.
  void prefetchBytesBound_data() {
    QTest::addColumn<bool>("spool");
    QTest::newRow("in memory") << false;
    QTest::newRow("on disk") << true;
  }
  void prefetchBytesBound() {
    QFETCH(bool, spool);
    const QString path = QStringLiteral("/pictures/photo.jpg");
    if (spool) {
      QVERIFY(QDir().mkpath(Target("spool")));
      http_->SetSpoolFolder(Target("spool"));
      http_->SetSpoolBytes(1);
    } else {
      http_->SetPrefetchBytes(1);
    }
    const auto held = [&] { return spool ? http_->SpooledBytes() : http_->PrefetchedBytes(); };
    http_->SetParallelPrefetches(1);
    int done = 0;
    QEventLoop loop;
    std::vector<Http::Ahead> sent;
    for (int i = 0; i < 3; ++i) {
      sent.push_back(http_->SendAhead(DownloadRequest(Url(path)), [&](const QByteArray&, bool) {
        ++done;
        loop.quit();
      }));
      QVERIFY(sent.back());
    }
    QCOMPARE(http_->RequestsSent(), quint64(1));
    loop.exec();
    QCOMPARE(done, 1);
    QCOMPARE(held(), qint64(Served(path).size()));
    QCOMPARE(http_->RequestsSent(), quint64(1));
    QCOMPARE(http_->DownloadFile(sent[0], Target("a.tbi")), QStringLiteral("1"));
    QCOMPARE(held(), qint64(0));
    QCOMPARE(http_->RequestsSent(), quint64(2));  // the second went on the wire
    QCOMPARE(http_->DownloadFile(sent[2], Target("c.tbi")), QStringLiteral("1"));
    QCOMPARE(http_->DownloadFile(sent[1], Target("b.tbi")), QStringLiteral("1"));
    for (const QString& name : {QStringLiteral("b.tbi"), QStringLiteral("c.tbi")})
      QCOMPARE(ReadAll(Target(name)), Served(path));
    QCOMPARE(done, 3);
    QCOMPARE(http_->RequestsSent(), quint64(3));
    QCOMPARE(held(), qint64(0));
    QVERIFY(!http_->SendAhead(DownloadRequest("ftp://x/a.jpg")));
  }

  // With a spool folder, downloads that come in ahead wait there, not in
  // memory: the download that takes one stores what came, and nothing is
  // left behind, taken or dropped. A broken picture is still retried.
  void spoolFolder() {
    const QString spool = Target("spool");
    QVERIFY(QDir().mkpath(spool));
    http_->SetSpoolFolder(spool);
    const QString photo = QStringLiteral("/pictures/photo.jpg");
    int done = 0;
    QEventLoop loop;
    const auto count = [&](const QByteArray& body, bool ok) {
      QVERIFY(ok && !body.isEmpty());
      if (++done == 3) loop.quit();
    };
    Http::Ahead a = http_->SendAhead(DownloadRequest(Url(photo)), count);
    Http::Ahead b = http_->SendAhead(DownloadRequest(Url(photo)), count);
    Http::Ahead broken =
        http_->SendAhead(DownloadRequest(Url("/status/500"), milliseconds(1)), count);
    loop.exec();
    QCOMPARE(http_->PrefetchedBytes(), qint64(0));
    QCOMPARE(http_->DownloadFile(a, Target("a.tbi")), QStringLiteral("1"));
    QCOMPARE(ReadAll(Target("a.tbi")), Served(photo));
    QVERIFY(http_->DownloadFile(broken, Target("b.tbi")).isEmpty());
    QCOMPARE(Seen("/status/500"), 2);
    QCOMPARE(FilesUnder(spool).size(), 1);
    b.Drop();
    QCOMPARE(FilesUnder(spool), QStringList());
  }

  // Bytes that are no valid text still decode, with replacement characters.
  void invalidBytes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("GBK") << "/bad-gbk" << false;
    QTest::newRow("UTF-8") << "/bad-utf8" << true;
  }
  void invalidBytes() {
    QFETCH(QString, path);
    QFETCH(bool, utf8);
    const QString got = utf8 ? http_->FetchPageTextUtf8(Url(path), kLongWait)
                             : http_->FetchPageText(Url(path), kLongWait);
    QVERIFY2(got.startsWith(QLatin1String("ab")) && got.size() > 2, qPrintable(got));
    if (utf8) QVERIFY(got.contains(QChar::ReplacementCharacter));
  }

  // WaitMode 2 is the short wait, every other value the long one; a time-out
  // is retried once.
  void waits_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("atLeast");  // milliseconds
    const int S = int(kShort.count());
    const int L = int(kLong.count());
    // The first try is cut off by the short wait; the retry answers at once.
    QTest::newRow("slow first answer, short wait: retry succeeds")
        << "/slow-once?ms=800&row=1" << 2 << true << 2 << S;
    // The long wait outlasts the slow answer: one try.
    QTest::newRow("slow first answer, long wait: no retry")
        << "/slow-once?ms=500&row=2" << 1 << true << 1 << 500;
    QTest::newRow("slow first answer, mode 0 is long")
        << "/slow-once?ms=500&row=3" << 0 << true << 1 << 500;
    QTest::newRow("never answers, short wait") << "/silent" << 2 << false << 2 << 2 * S;
    QTest::newRow("never answers, mode 7 is long") << "/silent" << 7 << false << 2 << 2 * L;
  }
  void waits() {
    QFETCH(QString, path);
    QFETCH(int, mode);
    QFETCH(bool, answered);
    QFETCH(int, tries);
    QFETCH(int, atLeast);
    QElapsedTimer clock;
    clock.start();
    const QString got = http_->FetchPageTextUtf8(Url(path), mode);
    const qint64 took = clock.elapsed();
    QCOMPARE(got, answered ? sandbox::WebTestPageText() : QString());
    QCOMPARE(http_->RequestsSent(), quint64(tries));
    QCOMPARE(Seen(path.section(QLatin1Char('?'), 0, 0).toStdString()), tries);
    QVERIFY2(took >= atLeast, qPrintable(QString::number(took)));
  }

  // The waits come from rivulo.ini: a first answer slower than the wait
  // but far quicker than its default is cut off by it and asked again.
  void waitsFromSettings() {
    Config config;
    config.Set(QStringLiteral("web/short_wait_ms"), QStringLiteral("150"));
    config.Set(QStringLiteral("web/long_wait_ms"), QStringLiteral("250"));
    Http http(config);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(http.FetchPageTextUtf8(Url("/slow-once?ms=1000&row=short"), kShortWait),
             sandbox::WebTestPageText());
    const qint64 shortTook = clock.restart();
    QCOMPARE(Seen("/slow-once"), 2);
    QCOMPARE(http.FetchPageTextUtf8(Url("/slow-once?ms=1000&row=long"), kLongWait),
             sandbox::WebTestPageText());
    const qint64 longTook = clock.elapsed();
    QCOMPARE(Seen("/slow-once"), 4);
    QVERIFY2(shortTook >= 150, qPrintable(QString::number(shortTook)));
    QVERIFY2(longTook >= 250, qPrintable(QString::number(longTook)));
    // A silent host is given up after a try and a retry of the wait each.
    clock.restart();
    QCOMPARE(http.FetchPageText(Url("/silent"), kShortWait), QString());
    QVERIFY(clock.elapsed() >= 300);
    QCOMPARE(Seen("/silent"), 2);
  }

  // The wait runs the event loop: timers and queued events are handled.
  void eventsRunDuringWait() {
    bool fired = false;
    QTimer::singleShot(20, this, [&] { fired = true; });
    QCOMPARE(http_->FetchPageTextUtf8(Url("/slow?ms=300"), kLongWait), sandbox::WebTestPageText());
    QVERIFY(fired);
  }

  // A connection that fails is no time-out: "", without a retry.
  void failedConnections_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("refused") << "refused";
    QTest::newRow("dropped") << "drop";
    QTest::newRow("body cut short") << "truncate";
  }
  void failedConnections() {
    QFETCH(QString, fault);
    QString address = Url("/utf8");
    sandbox::LoopbackServer closed;
    if (fault == QLatin1String("refused")) {
      QVERIFY(closed.Start());
      closed.Stop();
      address = closed.Root() + QStringLiteral("/utf8");
    } else {
      sandbox::Fault f;
      f.drop = fault == QLatin1String("drop");
      f.truncateTo = fault == QLatin1String("truncate") ? 10 : -1;
      server_->SetFault("/utf8", f);
    }
    QCOMPARE(http_->FetchPageTextUtf8(address, kLongWait), QString());
    QCOMPARE(http_->RequestsSent(), quint64(1));
    // The reason goes with the failure.
    QVERIFY(!http_->LastFailure().isEmpty());
  }

  // https: the certificate is verified against the system's authorities and
  // those of web/ca_file; one that does not verify is a failed fetch with
  // its reason, for pages, downloads and fetches sent ahead alike, and
  // nothing is tried over http instead.
  void tls_data() {
    QTest::addColumn<QString>("trust");  // "", "other" or "own" authority in web/ca_file
    QTest::addColumn<bool>("works");
    QTest::newRow("system authorities only") << "" << false;
    QTest::newRow("another authority in ca_file") << "other" << false;
    QTest::newRow("the server's authority in ca_file") << "own" << true;
  }
  void tls() {
    QFETCH(QString, trust);
    QFETCH(bool, works);
    const auto own = sandbox::TlsAuthority::Make();
    const auto other = sandbox::TlsAuthority::Make();
    QVERIFY(own && other);
    sandbox::LoopbackServer secure(0, own.get());
    sandbox::RegisterWebTestRoutes(secure);
    QVERIFY(secure.Start());
    QVERIFY(secure.Root().startsWith(QLatin1String("https://127.0.0.1:")));
    if (!trust.isEmpty()) {
      const QString caFile = Target(QStringLiteral("ca.pem"));
      QVERIFY((trust == QLatin1String("own") ? own : other)->WriteCaFile(caFile));
      Config config;
      config.Set(QStringLiteral("web/ca_file"), caFile);
      http_ = std::make_unique<Http>(config);
      http_->SetWaits(kShort, kLong);
    }
    const QString page = secure.Root() + QStringLiteral("/utf8");
    QCOMPARE(http_->FetchPageTextUtf8(page, kLongWait),
             works ? sandbox::WebTestPageText() : QString());
    const QString failure = http_->LastFailure();
    QCOMPARE(failure.isEmpty(), works);
    if (!works) QVERIFY2(failure.startsWith(QStringLiteral("安全连接失败：")), qPrintable(failure));

    const QString picture = secure.Root() + QStringLiteral("/pictures/photo.jpg");
    QCOMPARE(http_->DownloadFile(picture, Target("pic.x")), works ? QString("JPG") : QString());
    QCOMPARE(http_->LastFailure(), failure);
    QCOMPARE(FileExists(Target("pic.JPG")), works);

    Http::Ahead ahead = http_->SendAhead(DownloadRequest(picture));
    QVERIFY(ahead);
    QCOMPARE(http_->DownloadFile(ahead, Target("ahead.x")), works ? QString("JPG") : QString());
    QCOMPARE(http_->LastFailure().isEmpty(), works);
    if (!works) QVERIFY(http_->LastFailure().startsWith(QStringLiteral("安全连接失败：")));
    // A link followed by hand, redirect by redirect, trusts the same.
    const Http::LeadAnswer lead = http_->FollowLink(secure.Root() + "/redirect", kLongWait, 3);
    QCOMPARE(lead.ok, works);
    if (works) QCOMPARE(lead.finalAddress, secure.Root() + "/landing");
    // A refused certificate is not tried again: it is no time-out.
    QCOMPARE(http_->RequestsSent(), quint64(works ? 5 : 4));
    // The pages were asked over TLS or not at all.
    QCOMPARE(secure.RequestCount(), size_t(works ? 5 : 0));
    QCOMPARE(server_->RequestCount(), size_t(0));
  }

  // A picture in a format the listing tools do not read is stored as a
  // JPEG, under a picture name or a ".tbi".
  void webpStoredAsJpeg_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");
    QTest::newRow("WebP under .jpg") << "/pictures/webp.jpg"
                                     << "pic.x"
                                     << "JPG"
                                     << "pic.JPG";
    QTest::newRow("WebP under .webp") << "/pictures/photo.webp"
                                      << "pic.x"
                                      << "JPG"
                                      << "pic.JPG";
    QTest::newRow("WebP to .tbi") << "/pictures/webp.jpg"
                                  << "main.tbi"
                                  << "1"
                                  << "main.tbi";
  }
  void webpStoredAsJpeg() {
    if (sandbox::WebTestPicture(QStringLiteral("WEBP")).isEmpty())
      QSKIP("Qt reads no WebP here (qt6-image-formats-plugins)");
    QFETCH(QString, path);
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QCOMPARE(http_->DownloadFile(Url(path), Target(target)), type);
    QCOMPARE(FilesUnder(dir_->path()), QStringList{stored});
    const QByteArray body = ReadAll(Target(stored));
    QCOMPARE(PictureTypeOf(body), QString("JPG"));
    QImage picture;
    QVERIFY(picture.loadFromData(body, "JPEG"));
    QImage served;
    QVERIFY(served.loadFromData(sandbox::WebTestPicture(QStringLiteral("WEBP"))));
    QCOMPARE(picture.size(), served.size());
  }

  // The header's size decides before anything is decoded; a body the
  // listing tools read, or no picture at all, is not converted.
  void listingJpegLimits_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<bool>("converted");
    const QByteArray webp = sandbox::WebTestPicture(QStringLiteral("WEBP"));
    QTest::newRow("within") << webp << 20000 << qint64(40000000) << true;
    QTest::newRow("side past the limit") << webp << 7 << qint64(40000000) << false;
    QTest::newRow("pixels past the limit") << webp << 20000 << qint64(10) << false;
    QTest::newRow("JPEG stays") << sandbox::WebTestPicture(QStringLiteral("JPG")) << 20000
                                << qint64(40000000) << false;
    QTest::newRow("HTML") << sandbox::WebTestHtmlBody() << 20000 << qint64(40000000) << false;
    // Formats with weak signatures are never taken for pictures to convert.
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "TIFF");
    QTest::newRow("TIFF is not converted") << tiff << 20000 << qint64(40000000) << false;
    QTest::newRow("WebP cut short") << webp.left(40) << 20000 << qint64(40000000) << false;
  }
  void listingJpegLimits() {
    if (sandbox::WebTestPicture(QStringLiteral("WEBP")).isEmpty())
      QSKIP("Qt reads no WebP here (qt6-image-formats-plugins)");
    QFETCH(QByteArray, body);
    QFETCH(int, maxSide);
    QFETCH(qint64, maxPixels);
    QFETCH(bool, converted);
    PictureConversion conversion;
    conversion.maxSide = maxSide;
    conversion.maxPixels = maxPixels;
    QCOMPARE(PictureTypeOf(ListingJpegOf(body, conversion)),
             converted ? QString("JPG") : QString());
  }

  // Refused before any request goes out.
  void refusedAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("no scheme") << "127.0.0.1:%1/gbk";
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:%1/gbk";
    QTest::newRow("mixed-case scheme") << "Http://127.0.0.1:%1/gbk";
    QTest::newRow("no slashes") << "http:127.0.0.1:%1/gbk";
  }
  void refusedAddresses() {
    QFETCH(QString, address);
    if (address.contains(QLatin1String("%1"))) address = address.arg(server_->Port());
    QCOMPARE(http_->FetchPageText(address, kShortWait), QString());
    QCOMPARE(http_->FetchPageTextUtf8(address, kLongWait), QString());
    QCOMPARE(http_->DownloadFile(address, Target("x.tbi")), QString());
    QCOMPARE(http_->RequestsSent(), quint64(0));
    QCOMPARE(server_->RequestCount(), size_t(0));
    QCOMPARE(FilesUnder(dir_->path()), QStringList());
  }

  // "http://" anywhere lets a page fetch go out; a download needs it (or
  // "https://") at the start.
  void httpInTheMiddle() {
    const QString address = QStringLiteral("HTTP://127.0.0.1:%1/gbk?from=http://elsewhere/")
                                .arg(server_->Port());
    QCOMPARE(http_->DownloadFile(address, Target("x.tbi")), QString());
    QCOMPARE(server_->RequestCount(), size_t(0));
    QCOMPARE(http_->FetchPageText(address, kLongWait), sandbox::WebTestPageText());
    QCOMPARE(Seen("/gbk"), 1);
    QCOMPARE(FilesUnder(dir_->path()), QStringList());
  }

  void pictureType_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("type");
    QTest::newRow("no bytes") << QByteArray() << "";
    QTest::newRow("one JPEG byte") << QByteArray::fromHex("ff") << "";
    QTest::newRow("JPEG start") << QByteArray::fromHex("ffd8") << "JPG";
    QTest::newRow("GIF start") << QByteArray("GI") << "GIF";
    QTest::newRow("BMP start") << QByteArray("BM") << "BMP";
    QTest::newRow("PNG start") << QByteArray::fromHex("8950") << "PNG";
    QTest::newRow("icon, one image") << QByteArray::fromHex("0000010001") << "ICO";
    QTest::newRow("icon, four bytes") << QByteArray::fromHex("00000100") << "";
    QTest::newRow("icon, two images") << QByteArray::fromHex("0000010002") << "";
    QTest::newRow("icon, 257 images") << QByteArray::fromHex("00000100010100") << "ICO";
    QTest::newRow("cursor") << QByteArray::fromHex("0000020001") << "";
    QTest::newRow("swapped JPEG bytes") << QByteArray::fromHex("d8ff") << "";
    QTest::newRow("lower-case gif") << QByteArray("gif89a") << "";
    QTest::newRow("HTML") << sandbox::WebTestHtmlBody() << "";
    for (const char* kind : {"JPG", "GIF", "BMP", "PNG", "ICO"})
      QTest::newRow(qPrintable(QStringLiteral("served %1").arg(QLatin1String(kind))))
          << sandbox::WebTestPicture(QLatin1String(kind)) << kind;
  }
  void pictureType() {
    QFETCH(QByteArray, body);
    QFETCH(QString, type);
    QCOMPARE(PictureTypeOf(body), type);
  }

  void download_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");  // "" when nothing may be written
    QTest::newRow("PNG to .jpg") << "/pictures/image.png" << "pic.jpg" << "PNG" << "pic.PNG";
    QTest::newRow("JPEG to .jpg") << "/pictures/photo.jpg" << "pic.jpg" << "JPG" << "pic.JPG";
    QTest::newRow("GIF") << "/pictures/anim.gif" << "pic.jpg" << "GIF" << "pic.GIF";
    QTest::newRow("BMP") << "/pictures/plain.bmp" << "pic.jpg" << "BMP" << "pic.BMP";
    QTest::newRow("ICO") << "/pictures/icon.ico" << "pic.jpg" << "ICO" << "pic.ICO";
    QTest::newRow("no extension") << "/pictures/image.png" << "pic" << "PNG" << "pic.PNG";
    QTest::newRow("dot in folder name")
        << "/pictures/image.png" << "a/b.c/pic" << "PNG" << "a/b.c/pic.PNG";
    QTest::newRow("dot in folder and file name")
        << "/pictures/image.png" << "a/b.c/pic.x" << "PNG" << "a/b.c/pic.PNG";
    // "/" and "\" both end a folder name, also when a path mixes them.
    QTest::newRow("dot in folder, mixed separators")
        << "/pictures/image.png" << "b.c\\pic" << "PNG" << "b.c\\pic.PNG";
    // A .tbi keeps its name but must hold a picture; an error answer is
    // stored under no name.
    QTest::newRow("HTML to .tbi") << "/pictures/page.html" << "x.tbi" << "" << "";
    QTest::newRow("PNG to .tbi keeps the name") << "/pictures/image.png" << "x.tbi" << "1" << "x.tbi";
    QTest::newRow("error page to .tbi") << "/status/404" << "x.tbi" << "" << "";
    QTest::newRow("error page to .exe") << "/status/404" << "up.exe" << "1" << "up.exe";
    QTest::newRow("HTML to .exe") << "/pictures/page.html" << "up.exe" << "1" << "up.exe";
    QTest::newRow("HTML to .rar") << "/pictures/page.html" << "kit.rar" << "1" << "kit.rar";
    QTest::newRow("HTML to .TBI (case counts)") << "/pictures/page.html" << "x.TBI" << "" << "";
    QTest::newRow("HTML to .jpg") << "/pictures/page.html" << "pic.jpg" << "" << "";
    QTest::newRow("error page to .jpg") << "/status/500" << "pic.jpg" << "" << "";
    QTest::newRow("empty body to .tbi") << "/empty" << "x.tbi" << "" << "";
    QTest::newRow("query not sent")
        << "/pictures/image.png?w=800&h=600" << "pic.jpg" << "PNG" << "pic.PNG";
  }
  void download() {
    QFETCH(QString, path);
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QVERIFY(QDir().mkpath(QFileInfo(Target(target)).path()));
    QCOMPARE(http_->DownloadFile(Url(path), Target(target)), type);
    QCOMPARE(FilesUnder(dir_->path()), stored.isEmpty() ? QStringList() : QStringList{stored});
    if (!stored.isEmpty()) QCOMPARE(ReadAll(Target(stored)), Served(path));
    const auto seen = server_->Requests();
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(QString::fromStdString(seen.front().target), path.section(QLatin1Char('?'), 0, 0));
  }

  void downloadReplacesLongerFile() {
    QVERIFY(WriteAll(Target("pic.PNG"), QByteArray(100000, 'x')));
    QCOMPARE(http_->DownloadFile(Url("/pictures/image.png"), Target("pic.jpg")), QString("PNG"));
    QCOMPARE(ReadAll(Target("pic.PNG")), sandbox::WebTestPicture("PNG"));
  }

  // A file that cannot be written is no stored file: "" and nothing left.
  void downloadUnwritable_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("obstacle");  // a file or folder put in the way
    QTest::newRow("missing folder") << "missing/pic.jpg" << "";
    QTest::newRow("folder is a file") << "plain/pic.jpg" << "file:plain";
    QTest::newRow("name taken by a folder") << "pic.jpg" << "folder:pic.PNG";
    QTest::newRow("tbi name taken by a folder") << "x.tbi" << "folder:x.tbi";
  }
  void downloadUnwritable() {
    QFETCH(QString, target);
    QFETCH(QString, obstacle);
    const QString name = obstacle.section(QLatin1Char(':'), 1);
    if (obstacle.startsWith(QLatin1String("file:"))) QVERIFY(WriteAll(Target(name), "keep"));
    if (obstacle.startsWith(QLatin1String("folder:"))) QVERIFY(QDir(dir_->path()).mkdir(name));
    const QStringList before = FilesUnder(dir_->path());
    QCOMPARE(http_->DownloadFile(Url("/pictures/image.png"), Target(target)), QString());
    QCOMPARE(FilesUnder(dir_->path()), before);
    if (obstacle.startsWith(QLatin1String("file:"))) QCOMPARE(ReadAll(Target(name)), QByteArray("keep"));
    if (obstacle.startsWith(QLatin1String("folder:"))) QVERIFY(QFileInfo(Target(name)).isDir());
  }

  // A download that fails leaves the file of that name as it was.
  void downloadFailureKeepsTarget_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("tries");
    QTest::newRow("body cut short") << "/pictures/image.png" << "truncate" << 1;
    QTest::newRow("connection dropped") << "/pictures/image.png" << "drop" << 1;
    QTest::newRow("never answers") << "/silent" << "" << 2;
    QTest::newRow("empty body") << "/empty" << "" << 1;
  }
  void downloadFailureKeepsTarget() {
    QFETCH(QString, path);
    QFETCH(QString, fault);
    QFETCH(int, tries);
    http_->SetWaits(kShort, kShort);
    sandbox::Fault f;
    f.drop = fault == QLatin1String("drop");
    f.truncateTo = fault == QLatin1String("truncate") ? 40 : -1;
    server_->SetFault(path.toStdString(), f);
    const QByteArray old("the picture stored by an earlier run");
    QVERIFY(WriteAll(Target("pic.PNG"), old));
    QVERIFY(WriteAll(Target("x.tbi"), old));
    QCOMPARE(http_->DownloadFile(Url(path), Target("pic.jpg")), QString());
    QCOMPARE(http_->DownloadFile(Url(path), Target("x.tbi")), QString());
    QCOMPARE(ReadAll(Target("pic.PNG")), old);
    QCOMPARE(ReadAll(Target("x.tbi")), old);
    QCOMPARE(FilesUnder(dir_->path()), (QStringList{"pic.PNG", "x.tbi"}));
    QCOMPARE(Seen(path.toStdString()), 2 * tries);
  }

  // A body past its limit, announced or streamed without end, is cut off as
  // it arrives: the fetch fails at once, is not tried again, stores nothing
  // and holds no more than the limit in memory.
  void bodyLimits_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("over");  // bytes beyond the limit; -1: endless
    QTest::newRow("page at its limit") << "page" << "/gbk" << 0;
    QTest::newRow("page one byte over") << "page" << "/gbk" << 1;
    QTest::newRow("endless page") << "page" << "/gbk" << -1;
    QTest::newRow("answer one byte over") << "answer" << "/utf8" << 1;
    QTest::newRow("endless answer") << "answer" << "/utf8" << -1;
    QTest::newRow("picture at its limit") << "picture" << "/pictures/image.png" << 0;
    QTest::newRow("picture one byte over") << "picture" << "/pictures/image.png" << 1;
    QTest::newRow("endless picture") << "picture" << "/pictures/image.png" << -1;
    QTest::newRow("endless main picture") << "tbi" << "/pictures/image.png" << -1;
  }
  void bodyLimits() {
    // The peak memory of a process only grows: a row that raised it would
    // hide the growth of the rows after it. Each row runs in a process of
    // its own, this program started again for that row alone.
    if (!qEnvironmentVariableIsSet(kChildRow)) {
      QVERIFY2(RunRowInChild("bodyLimits"), "the row failed in its own process");
      return;
    }
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(int, over);
    const bool page = kind == QLatin1String("page") || kind == QLatin1String("answer");
    const qint64 whole = kind == QLatin1String("page")     ? EncodeGbk(sandbox::WebTestPageText()).size()
                         : kind == QLatin1String("answer") ? sandbox::WebTestPageText().toUtf8().size()
                                                           : Served(path).size();
    // Endless bodies meet a limit of 1 MB; the others one just below or at
    // their length.
    const qint64 limit = over < 0 ? 1024 * 1024 : whole - over;
    http_->SetLimits(page ? limit : 1, page ? 1 : limit);
    // A wait long enough that a fetch ended by it, not by the limit, shows.
    constexpr milliseconds kPatient{20000};
    http_->SetWaits(kShort, kPatient);
    if (over < 0) {
      sandbox::Fault f;
      f.endless = true;
      server_->SetFault(path.toStdString(), f);
    }
    const long before = PeakMegabytes();
    QString got;
    if (kind == QLatin1String("page")) got = http_->FetchPageText(Url(path), kLongWait);
    else if (kind == QLatin1String("answer")) got = http_->FetchPageTextUtf8(Url(path), kLongWait);
    else if (kind == QLatin1String("tbi")) got = http_->DownloadFile(Url(path), Target("x.tbi"));
    else got = http_->DownloadFile(Url(path), Target("pic.jpg"));
    QCOMPARE(got.isEmpty(), over != 0);
    QCOMPARE(http_->LastBodyTooLong(), over != 0);
    QCOMPARE(Seen(path.toStdString()), 1);
    if (over != 0) QCOMPARE(FilesUnder(dir_->path()), QStringList());
    // Without the limit an endless body fills gigabytes within the wait.
    // AddressSanitizer holds freed blocks back for a while: more room there.
#ifdef __SANITIZE_ADDRESS__
    constexpr long kRoom = 256;
#else
    constexpr long kRoom = 64;
#endif
    QVERIFY2(PeakMegabytes() - before < kRoom, qPrintable(QString::number(PeakMegabytes() - before)));
  }
};

QTEST_MAIN(TestHttp)
#include "test_http.moc"
