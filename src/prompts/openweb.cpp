/*
 * Checks a text before any browser gets it, and keeps one process-wide opener for the system's own
 * way of opening addresses, which tests can swap out.
 */
#include "prompts/openweb.h"

#include <QDesktopServices>

#include "net/http.h"
#include "prompts/prompts.h"
#include "text/text.h"

namespace rivulo {

namespace {
WebAddressOpener& Opener() {
  static WebAddressOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace

int OpenWebAddress(Prompts& prompts, const QString& text) {
  const QString address = TrimBlanks(text);
  if (!IsWebAddress(address)) return 0;
  const QUrl url(address, QUrl::StrictMode);
  // StrictMode parsing turns away malformed text; the scheme and host checks then refuse file:,
  // other schemes and addresses without a host.
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
      url.host().isEmpty())
    return 0;
  prompts.OpenUrl(url);
  return 1;
}

void OpenInSystemBrowser(const QUrl& url) {
  // An empty opener, as a test may set, makes this do nothing.
  if (Opener()) Opener()(url);
}

WebAddressOpener SetWebAddressOpener(WebAddressOpener opener) {
  WebAddressOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace rivulo
