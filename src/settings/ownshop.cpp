/*
 * Runs the own-shop query in a fixed order: the nick is checked, then the credential pool, whose
 * chosen pair is made current; the first item is sought through the platform and, failing that,
 * through the service's first-item page; then that item's postage template and location and the
 * seller's categories are read. On the service page, slot 0 of its slot table is an address
 * template and slots 1 to 3 are what ExtractAfterMarkers looks for around the item id. The
 * category import turns selected list rows into comma-closed name and id lists.
 */
#include "settings/ownshop.h"

#include <algorithm>

#include "config/service.h"
#include "config/slotpairs.h"
#include "net/http.h"
#include "platform/top.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QString kFirstItemMarker = QStringLiteral("找首个商品");
const QString kFirstItemPage = QStringLiteral("/f_1sp.htm");
constexpr int kFirstItemSlots = 51;

QString WithoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

// Reads name#id pairs: "A#1#B#2#" splits into five pieces and gives A/1 and B/2; a piece without a
// partner is dropped.
QList<OwnCategory> ParseCategories(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('#'));
  QList<OwnCategory> categories;
  // The text ends with "#", so the last piece is never a name.
  for (qsizetype k = 0; 2 * k + 1 < pieces.size(); ++k)
    categories.append({pieces.at(2 * k), pieces.at(2 * k + 1)});
  return categories;
}

}  // namespace

bool IsValidOwnNick(const QString& nick) {
  const QString trimmed = TrimBlanks(nick);
  return !trimmed.isEmpty() && !trimmed.contains(QStringLiteral("输入掌柜")) &&
         trimmed.size() <= kOwnNickMaxLength;
}

QString FirstItemViaService(const OwnShopServices& services, const QString& nick, bool* pageFound) {
  QString page = services.http.FetchPageText(
      ServiceFolderPage(services.primaryHost, services.serviceFolder, kFirstItemPage), kLongWait);
  // The mirror host is asked only when the primary host's page lacks the marker.
  if (!page.contains(kFirstItemMarker))
    page = services.http.FetchPageText(
        ServiceFolderPage(services.mirrorHost, services.serviceFolder, kFirstItemPage), kLongWait);
  const bool found = page.contains(kFirstItemMarker);
  if (pageFound) *pageFound = found;

  // All 51 slots exist from the start, so reading slots 0 to 3 below stays in range whether or not
  // the page was read.
  QStringList table(kFirstItemSlots);
  if (found && page.contains(QLatin1Char('#'))) ReadSlotPairs(page, table);
  const QString address = ReplaceAll(table.at(0), QStringLiteral("{zg}"), nick);
  const QString shopPage = services.http.FetchPageText(address, kLongWait);
  // A blank shop page means no item, without looking for markers.
  if (TrimBlanks(shopPage).isEmpty()) return QString();
  return TrimBlanks(ExtractAfterMarkers(shopPage, table.at(1), table.at(2), table.at(3)));
}

OwnShopResult QueryOwnShop(const OwnShopServices& services, const OwnShopRequest& request,
                           const std::function<void(const QString& nick)>& started) {
  OwnShopResult result;
  if (!IsValidOwnNick(request.nick)) return result;

  TopClient& top = services.top;
  // A check given by the caller replaces the plain pool check.
  if (!(services.checkCredentials ? services.checkCredentials() : top.EnsureCredentialPool())) {
    result.outcome = OwnShopResult::Outcome::PoolCheckFailed;
    return result;
  }
  // The pair the pool check chose signs the query.
  top.credentials().MakeCurrent(
      {services.settings.value(slot::kChosenSecret), services.settings.value(slot::kChosenKey)});

  result.outcome = OwnShopResult::Outcome::Done;
  // Only plain spaces are removed before cleaning, so "my shop" is queried as "myshop".
  result.nick = CleanText(WithoutSpaces(request.nick));
  if (started) started(result.nick);

  QString item = top.FirstItemOfSeller(result.nick);
  // The service page is asked only when the platform's item is blank after CleanText.
  if (!CleanText(item).isEmpty()) {
    result.finder = FirstItemFinder::Platform;
  } else {
    item = FirstItemViaService(services, result.nick, &result.servicePageFound);
    if (!CleanText(item).isEmpty()) result.finder = FirstItemFinder::Service;
  }
  result.itemId = CleanText(item);

  // Without an item there is nothing to read: the postage template is "0"
  // and the location "/", as a read of nothing gives.
  if (!result.itemId.isEmpty())
    result.postageId = CleanText(top.ReadItemFields(result.itemId, QStringLiteral("postage_id")));
  // Covers both a missing item and a blank read of the field.
  if (result.postageId.isEmpty()) result.postageId = QStringLiteral("0");

  // The categories are read by nick, so they come even when no item was found.
  result.categories = ParseCategories(top.ReadSellerCategories(result.nick));

  if (!result.itemId.isEmpty()) {
    // Entities are decoded first so that the state and city tags can be found as plain text.
    const QString location =
        DecodeEntities(top.ReadItemFields(result.itemId, QStringLiteral("location")));
    result.state = TextBetween(location, QStringLiteral("<state>"), QStringLiteral("</state>"));
    result.city = TextBetween(location, QStringLiteral("<city>"), QStringLiteral("</city>"));
  }
  return result;
}

OwnCategoryImport ImportOwnCategories(const QList<OwnCategory>& categories,
                                      QList<int> selectedRows) {
  // Sorting and removing duplicates imports each row once and in list order: rows {2, 0, 2} become
  // {0, 2}.
  std::sort(selectedRows.begin(), selectedRows.end());
  selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
  OwnCategoryImport import;
  for (int row : selectedRows) {
    // Rows outside the list are skipped.
    if (row < 0 || row >= categories.size()) continue;
    import.names += categories.at(row).name + QLatin1Char(',');
    import.ids += categories.at(row).id + QLatin1Char(',');
  }
  return import;
}

}  // namespace rivulo
