// Handing a web address to the user's browser.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace rivulo {

class Prompts;

// Opens `text` in the user's web browser through `prompts` and gives 1, or
// does nothing and gives 0. Only a text that, trimmed of blanks, is itself an
// http:// or https:// address (a valid URL with a host) is handed on: a text that merely
// holds "http://" somewhere could name a program or a file to open, and is
// refused.
int OpenWebAddress(Prompts& prompts, const QString& text);

// The system's own way of opening an address (QDesktopServices by default),
// which the window's prompts use. Tests of the window put a recorder here;
// gives the previous one.
using WebAddressOpener = std::function<void(const QUrl&)>;
void OpenInSystemBrowser(const QUrl& url);
WebAddressOpener SetWebAddressOpener(WebAddressOpener opener);

}  // namespace rivulo
