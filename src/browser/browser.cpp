#include "browser/browser.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace rivulo {

namespace {

// The hidden page loads shop pages: their scripts run (a list page may move
// on by script), but the page reaches nothing beyond the web. It refuses to
// navigate anywhere but to http and https addresses (no file:, data:,
// javascript: or other schemes), opens no windows, runs no plugins and lets
// no page read local files.
class GuardedPage : public QWebEnginePage {
 public:
  explicit GuardedPage(QWebEngineProfile* profile) : QWebEnginePage(profile) {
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
  WebEngineResolver() : profile_(std::make_unique<QWebEngineProfile>()) {
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  }

  QString Resolve(const QString& address, std::chrono::milliseconds deadline) override {
    // Deleted before the profile, which must outlive its pages.
    const std::unique_ptr<QWebEnginePage> page(new GuardedPage(profile_.get()));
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
  std::unique_ptr<QWebEngineProfile> profile_;
};

}  // namespace

std::unique_ptr<FinalAddressResolver> MakeBrowserResolver() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return std::make_unique<WebEngineResolver>();
}

}  // namespace rivulo
