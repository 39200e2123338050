// ResolveFinalAddress with the real browser engine, run headless: redirects
// by status and by page script are followed; refused addresses load nothing.
#include <QtTest>
#include <memory>

#include "browser/browser.h"
#include "net/http.h"
#include "sandbox/server.h"
#include "sandbox/tls.h"
#include "sandbox/webtest_routes.h"

using namespace rivulo;
using std::chrono::milliseconds;

class TestBrowser : public QObject {
  Q_OBJECT

 public:
  // Runs before the application object exists, which the browser engine
  // needs to share its graphics context.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private:
  sandbox::LoopbackServer server_;
  // One Http for the whole test, as the program keeps one browser page for
  // all calls; the long wait only bounds a broken engine start.
  Http http_{milliseconds(500), milliseconds(30000)};

  QString Url(const QString& path) const { return server_.Root() + path; }

 private Q_SLOTS:
  void initTestCase() {
    http_.SetResolverFactory(MakeBrowserResolver);
    sandbox::RegisterWebTestRoutes(server_);
    QVERIFY(server_.Start());
  }

  void init() {
    server_.ClearRequests();
    http_.SetWaits(milliseconds(500), milliseconds(30000));
  }

  void resolve_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("final");
    QTest::newRow("no redirect") << "/landing" << "/landing";
    QTest::newRow("HTTP redirect") << "/redirect" << "/landing";
    QTest::newRow("script redirect") << "/script-redirect" << "/landing";
    // The page is shared: a later call is not confused by the earlier one.
    QTest::newRow("again without redirect") << "/utf8" << "/utf8";
  }
  void resolve() {
    QFETCH(QString, path);
    QFETCH(QString, final);
    QCOMPARE(http_.ResolveFinalAddress(Url(path)), Url(final));
    bool requested = false;
    for (const auto& r : server_.Requests()) requested |= QString::fromStdString(r.path) == path;
    QVERIFY(requested);
  }

  void refused_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("no scheme") << "127.0.0.1:%1/landing";
    QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:%1/landing";
    QTest::newRow("leading blank") << " http://127.0.0.1:%1/landing";
    QTest::newRow("http:// in the middle") << "see http://127.0.0.1:%1/landing";
  }
  void refused() {
    QFETCH(QString, address);
    if (address.contains(QLatin1String("%1"))) address = address.arg(server_.Port());
    QCOMPARE(http_.ResolveFinalAddress(address), QString());
    QCOMPARE(server_.RequestCount(), size_t(0));
  }

  // https pages: a certificate the engine does not know is accepted only
  // when it chains to web/ca_file, as the program's own fetches trust it.
  void tls_data() {
    QTest::addColumn<QString>("trust");  // "", "other" or "own" authority in the CA file
    QTest::addColumn<bool>("works");
    QTest::newRow("no CA file") << "" << false;
    QTest::newRow("another authority") << "other" << false;
    QTest::newRow("the server's authority") << "own" << true;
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
    QTemporaryDir dir;
    QString caFile;
    if (!trust.isEmpty()) {
      caFile = dir.filePath("ca.pem");
      QVERIFY((trust == "own" ? own : other)->WriteCaFile(caFile));
    }
    Http http(milliseconds(500), milliseconds(30000));
    http.SetResolverFactory([caFile] { return MakeBrowserResolverTrusting(caFile); });
    const QString landing = secure.Root() + "/landing";
    const QString got = http.ResolveFinalAddress(secure.Root() + "/redirect");
    if (works) {
      QCOMPARE(got, landing);
    } else {
      QVERIFY(got != landing);
      QCOMPARE(secure.RequestCount(), size_t(0));
    }
  }

  void chainTrusted_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ownAuthority");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("IP address") << "127.0.0.1" << true << true;
    QTest::newRow("localhost") << "localhost" << true << true;
    QTest::newRow("another name") << "example.com" << true << false;
    QTest::newRow("another IP address") << "127.0.0.2" << true << false;
    QTest::newRow("another authority") << "127.0.0.1" << false << false;
  }
  void chainTrusted() {
    QFETCH(QString, host);
    QFETCH(bool, ownAuthority);
    QFETCH(bool, trusted);
    const auto own = sandbox::TlsAuthority::Make();
    const auto other = sandbox::TlsAuthority::Make();
    QVERIFY(own && other);
    QTemporaryDir dir;
    const QString caFile = dir.filePath("ca.pem");
    QVERIFY((ownAuthority ? own : other)->WriteCaFile(caFile));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(own->ServerPem(), QSsl::Pem);
    QCOMPARE(chain.size(), 1);
    QCOMPARE(ChainTrustedBy(chain, host, caFile), trusted);
    QVERIFY(!ChainTrustedBy({}, host, caFile));
    QVERIFY(!ChainTrustedBy(chain, host, dir.filePath("missing.pem")));
  }

  // A page's script can neither leave the web nor open a window: the page
  // stays where it is, and nothing but the page itself is requested.
  void escapes_data() {
    QTest::addColumn<QString>("to");
    QTest::newRow("local file") << "file:///etc/hostname";
    QTest::newRow("data") << "data:text/html,<p>x</p>";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
  }
  void escapes() {
    QFETCH(QString, to);
    QUrl address(Url("/script-escape"));
    QUrlQuery query;
    query.addQueryItem("to", to);
    address.setQuery(query);
    const QString shown = http_.ResolveFinalAddress(address.toString());
    QCOMPARE(QUrl(shown).path(), QString("/script-escape"));
    for (const auto& r : server_.Requests()) QCOMPARE(QString::fromStdString(r.path), "/script-escape");
  }

  // A page that never arrives is given up at the long wait.
  void deadline() {
    http_.SetWaits(milliseconds(500), milliseconds(1500));
    QElapsedTimer clock;
    clock.start();
    http_.ResolveFinalAddress(Url("/silent"));
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    // The page still works after a stop.
    http_.SetWaits(milliseconds(500), milliseconds(30000));
    QCOMPARE(http_.ResolveFinalAddress(Url("/redirect")), Url("/landing"));
  }
};

QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
