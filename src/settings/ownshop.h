// The own-shop query and the category import: the user names their own
// seller nick; the query finds one item of that shop (through the open
// platform, else through the companion web service's first-item page), reads
// its postage template and location, and lists the shop's own categories.
// The categories the user then selects are imported as the names and ids
// the export writes into every item instead of the copied shop's.
//
// The query is a typed action: the front-end gives the nick, shows the texts
// and fills its controls from the result; nothing here reads a control.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace rivulo {

class Http;
class TopClient;

// The text the nick box shows until the user types; a nick holding it is
// refused.
inline const QString kOwnNickHint = QStringLiteral("输入掌柜名(淘宝ID)");
inline const QString kOwnNickRefused = QStringLiteral("请输入输入掌柜名(淘宝ID)");
constexpr int kOwnNickMaxLength = 38;

// Trimmed, not empty, without the hint, at most 38 characters.
bool IsValidOwnNick(const QString& nick);

struct OwnShopRequest {
  QString nick;  // as typed
};

// What the query reaches: the open-platform client, the service's pages and
// the settings slots whose chosen pair signs the query.
struct OwnShopServices {
  Http& http;
  TopClient& top;
  const QStringList& settings;
  QString primaryHost;
  QString mirrorHost;
  QString serviceFolder;
  // The pool check as the caller shows it; empty: the plain check.
  std::function<bool()> checkCredentials;
};

struct OwnCategory {
  QString name;
  QString id;
};

enum class FirstItemFinder { None, Platform, Service };

struct OwnShopResult {
  enum class Outcome {
    InvalidNick,      // nothing was asked; show kOwnNickRefused
    PoolCheckFailed,  // no App credential works; the user was told
    Done,
  };
  Outcome outcome = Outcome::InvalidNick;
  QString nick;    // blanks removed and cleaned, as queried
  QString itemId;  // the shop's first item; empty when none was found
  FirstItemFinder finder = FirstItemFinder::None;
  // False when neither host gave a first-item page with its marker (only
  // asked when the platform named no item).
  bool servicePageFound = false;
  QString postageId;  // "0" when blank
  QString state;
  QString city;
  QList<OwnCategory> categories;  // in the platform's order

  // State "/" city, "/" when neither is known.
  QString Location() const { return state + QLatin1Char('/') + city; }
};

// Runs the query. `started` is called with the nick as queried once the
// credential pool has passed, before the first question about the shop.
OwnShopResult QueryOwnShop(const OwnShopServices& services, const OwnShopRequest& request,
                           const std::function<void(const QString& nick)>& started = {});

// The first item of a seller by the service's first-item page: its address
// template with "{zg}" replaced by the nick, and the item id between its
// markers. Empty when there is none.
QString FirstItemViaService(const OwnShopServices& services, const QString& nick,
                            bool* pageFound = nullptr);

// The category import of the selected list rows (indexes into `categories`):
// `names` holds each selected name followed by ",", `ids` "," and each
// selected id followed by ",".
struct OwnCategoryImport {
  QString names;
  QString ids = QStringLiteral(",");
};
OwnCategoryImport ImportOwnCategories(const QList<OwnCategory>& categories,
                                      QList<int> selectedRows);

}  // namespace rivulo
