#include "browser/browser.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace rivulo {

namespace {

X509* ToX509(const QSslCertificate& certificate) {
  const QByteArray der = certificate.toDer();
  const unsigned char* data = reinterpret_cast<const unsigned char*>(der.constData());
  return d2i_X509(nullptr, &data, der.size());
}

}  // namespace

bool ChainTrustedBy(const QList<QSslCertificate>& chain, const QString& host,
                    const QString& caFile) {
  if (chain.isEmpty() || caFile.isEmpty() || host.isEmpty()) return false;
  const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
  if (authorities.isEmpty()) return false;
  X509_STORE* store = X509_STORE_new();
  STACK_OF(X509)* intermediates = sk_X509_new_null();
  X509* leaf = ToX509(chain.first());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  bool trusted = false;
  if (store && intermediates && leaf && ctx) {
    bool ok = true;
    for (const QSslCertificate& authority : authorities) {
      X509* cert = ToX509(authority);
      ok = ok && cert && X509_STORE_add_cert(store, cert) == 1;
      X509_free(cert);
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
      X509* cert = ToX509(chain.at(i));
      if (!cert || !sk_X509_push(intermediates, cert)) {
        X509_free(cert);
        ok = false;
      }
    }
    X509_VERIFY_PARAM* param = X509_STORE_get0_param(store);
    const QByteArray name = host.toUtf8();
    // An IP address is matched against the certificate's IP entries, a
    // name against its DNS entries.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) != 1)
      ok = ok && X509_VERIFY_PARAM_set1_host(param, name.constData(), name.size()) == 1;
    ok = ok && X509_STORE_CTX_init(ctx, store, leaf, intermediates) == 1;
    trusted = ok && X509_verify_cert(ctx) == 1;
  }
  X509_STORE_CTX_free(ctx);
  X509_free(leaf);
  sk_X509_pop_free(intermediates, X509_free);
  X509_STORE_free(store);
  return trusted;
}

namespace {

// The hidden page loads shop pages: their scripts run (a list page may move
// on by script), but the page reaches nothing beyond the web. It refuses to
// navigate anywhere but to http and https addresses (no file:, data:,
// javascript: or other schemes), opens no windows, runs no plugins and lets
// no page read local files.
class GuardedPage : public QWebEnginePage {
 public:
  GuardedPage(QWebEngineProfile* profile, const QString& caFile) : QWebEnginePage(profile) {
    // A certificate the engine refuses may still chain to web/ca_file;
    // nothing else is let through.
    connect(this, &QWebEnginePage::certificateError, this,
            [caFile](const QWebEngineCertificateError& error) {
              QWebEngineCertificateError decided = error;
              if (decided.isOverridable() &&
                  ChainTrustedBy(decided.certificateChain(), decided.url().host(), caFile))
                decided.acceptCertificate();
              else
                decided.rejectCertificate();
            });
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Loads the address in a page that is never shown and waits until loading
// has finished and no further navigation (a redirect by page script) has
// begun within a short settling time, or until the deadline; then reports
// the page's address.
//
// Each call loads into a page of its own: a page stopped at the deadline
// goes on reporting the end of its aborted load for a while, and those late
// signals must not end the wait of the next call early. The profile (no
// cache, no stored cookies) lives as long as the resolver.
class WebEngineResolver : public FinalAddressResolver {
 public:
  explicit WebEngineResolver(const QString& caFile)
      : caFile_(caFile), profile_(std::make_unique<QWebEngineProfile>()) {
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  }

  QString Resolve(const QString& address, std::chrono::milliseconds deadline) override {
    // Deleted before the profile, which must outlive its pages.
    const std::unique_ptr<QWebEnginePage> page(new GuardedPage(profile_.get(), caFile_));
    QEventLoop loop;
    QTimer overall;
    overall.setSingleShot(true);
    overall.setTimerType(Qt::PreciseTimer);  // a coarse timer may end 5 % early
    QTimer settle;
    settle.setSingleShot(true);
    bool loading = true;
    QObject::connect(page.get(), &QWebEnginePage::loadStarted, &loop, [&] {
      loading = true;
      settle.stop();
    });
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, &loop, [&](bool) {
      loading = false;
      settle.start(kSettle);
    });
    QObject::connect(&settle, &QTimer::timeout, &loop, [&] {
      if (!loading) loop.quit();
    });
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
      page->triggerAction(QWebEnginePage::Stop);
      loop.quit();
    });
    overall.start(deadline);
    page->load(QUrl(address, QUrl::TolerantMode));
    loop.exec();
    const QString shown = page->url().toString();
    page->disconnect();
    return shown;
  }

 private:
  // A page script that moves on does so while its page loads or right after;
  // a later move (a timer of seconds) is the page's content, not a redirect.
  static constexpr std::chrono::milliseconds kSettle{300};
  QString caFile_;
  std::unique_ptr<QWebEngineProfile> profile_;
};

}  // namespace

std::unique_ptr<FinalAddressResolver> MakeBrowserResolver() {
  return MakeBrowserResolverTrusting({});
}

std::unique_ptr<FinalAddressResolver> MakeBrowserResolverTrusting(const QString& caFile) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return std::make_unique<WebEngineResolver>(caFile);
}

}  // namespace rivulo
