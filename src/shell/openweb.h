// Handing a web address to the user's browser.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace rivulo {

// Opens `text` in the user's web browser and gives 1, or does nothing and
// gives 0. Only a text that, trimmed of blanks, is itself an http:// address
// (a valid URL with a host) is handed to the system: a text that merely holds
// "http://" somewhere could name a program or a file to open, and is refused.
int OpenWebAddress(const QString& text);

// The step that hands an address to the system (QDesktopServices by
// default). Tests put a recorder here; gives the previous one.
using WebAddressOpener = std::function<void(const QUrl&)>;
WebAddressOpener SetWebAddressOpener(WebAddressOpener opener);

}  // namespace rivulo
