#include "web/browser.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace rivulo {

namespace {

// Loads the address in a hidden page and waits until loading has finished
// and no further navigation (a redirect by page script) follows within a
// short settling time, or the deadline passes; then reports the page's
// address.
class WebEngineResolver : public FinalAddressResolver {
 public:
  WebEngineResolver() : profile_(new QWebEngineProfile()), page_(new QWebEnginePage(profile_)) {
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  }
  ~WebEngineResolver() override {
    delete page_;
    delete profile_;
  }

  QString Resolve(const QString& address, std::chrono::milliseconds deadline) override {
    QEventLoop loop;
    QTimer overall;
    overall.setSingleShot(true);
    QTimer settle;
    settle.setSingleShot(true);
    bool loading = true;
    auto c1 = QObject::connect(page_, &QWebEnginePage::loadStarted, &loop, [&] {
      loading = true;
      settle.stop();
    });
    auto c2 = QObject::connect(page_, &QWebEnginePage::loadFinished, &loop, [&](bool) {
      loading = false;
      settle.start(kSettle);
    });
    QObject::connect(&settle, &QTimer::timeout, &loop, [&] {
      if (!loading) loop.quit();
    });
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
      page_->triggerAction(QWebEnginePage::Stop);
      loop.quit();
    });
    overall.start(deadline);
    page_->load(QUrl(address, QUrl::TolerantMode));
    loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return page_->url().toString();
  }

 private:
  static constexpr std::chrono::milliseconds kSettle{300};
  QWebEngineProfile* profile_;
  QWebEnginePage* page_;
};

}  // namespace

std::unique_ptr<FinalAddressResolver> MakeBrowserResolver() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return std::make_unique<WebEngineResolver>();
}

}  // namespace rivulo
