/*
 * Serves HTML pages built from a catalog over LoopbackServer: shop home pages, paged list pages
 * per shop and per seller category, item pages, a search host and a short-link host. RegisterShop
 * runs Prepare once to turn the catalog's shop and its "pages" hints into a read-only ShopPages.
 * All of that shop's routes share it, and each request renders HomePage or ListPage from it, with
 * EntryHtml laying out every entry in layout A, B or C. The item and search hosts build their page
 * texts at registration, so later catalog changes are not seen. Pages go out in GBK through
 * SendGbk, except the short-link pages, which are UTF-8.
 */
#include "shops.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <memory>

#include "files/files.h"

namespace sandbox {

namespace {

// Every GBK answer is labelled with this type, and SendGbk encodes its text to match.
const char kHtml[] = "text/html; charset=gbk";
// Host of item links on list pages, unless the shop's hints give item_host or modern_links
// replaces the link entirely.
const QString kDefaultItemHost = QStringLiteral("http://item.taobao.com");

// One entry of a list page as the page shows it.
struct Entry {
  QString numIid;     // the item behind it; "" for an extra entry
  QString idText;     // what follows "item.htm?id=" in its links
  QString titleHtml;  // the title markup
  QString titleAttr;  // the title inside an attribute (layout C)
  QString price;
  QString picture;
};

// A shop's list settings, read from its catalog "pages" hints, together with the entries they
// apply to. Prepare builds it once, and the route handlers then only read it.
struct ShopPages {
  QString nick;
  // Entries per list page. Prepare keeps it at least 1, so the page-count division in ListPage
  // never divides by zero.
  int perPage = 4;
  // One layout letter per page, used in turn: "AB" gives A on page 1, B on page 2 and A again on
  // page 3.
  QString layouts = QStringLiteral("A");
  // When set, the page count goes into a hidden totalPage input instead of a "page/total" span.
  bool secondCountMarkers = false;
  QString pageCountText;  // "" for the real count
  // Pages past the last one show the last page's entries again instead of none.
  bool repeatLastPage = false;
  bool freshPastEnd = false;  // pages past the last show new ids every time
  QString itemHost = kDefaultItemHost;
  // Item links as today's shops write them: https and protocol-relative,
  // on the marketplace's and a Tmall-style host, "spm" before the id.
  bool modernLinks = false;
  // Keys are page numbers as PageNumber returns them.
  QSet<int> browserOnly;  // 0 is the list address without a page number
  // Page number to a full page text, which is answered as it stands in place of the built page.
  QMap<int, QString> rawPages;
  QMap<int, QList<Entry>> extras;  // by page
  QList<Entry> all;
  QList<std::pair<SellerCategory, QList<Entry>>> categories;
};

// & is replaced first, so the entities added by the later replacements are not escaped a second
// time.
QString Escape(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  return out;
}

// A number comes back as whole-number text with any fraction dropped, so an id stored as a JSON
// number reads like one stored as a string. Any other non-string value gives empty text.
QString JsonText(const QJsonValue& value) {
  if (value.isDouble()) return QString::number(static_cast<long long>(value.toDouble()));
  return value.toString();
}

// A _page_title is used as raw markup. Otherwise the title is escaped, and the first occurrence of
// the escaped highlight is wrapped: "red shoe red" with highlight "red" gives <span
// class="H">red</span> shoe red.
Entry EntryOf(const CatalogItem& item, const QString& idSuffix, const QString& highlight) {
  Entry e;
  e.numIid = item.numIid;
  e.idText = item.json.contains(QStringLiteral("_page_id"))
                 ? JsonText(item.json.value(QStringLiteral("_page_id")))
                 : item.numIid + idSuffix;
  if (item.json.contains(QStringLiteral("_page_title"))) {
    e.titleHtml = item.json.value(QStringLiteral("_page_title")).toString();
    e.titleAttr = e.titleHtml;
  } else {
    e.titleHtml = Escape(item.Field(QStringLiteral("title")));
    e.titleAttr = e.titleHtml;
    const QString word = Escape(highlight);
    if (!word.isEmpty() && e.titleHtml.contains(word))
      e.titleHtml.replace(e.titleHtml.indexOf(word), word.size(),
                          QStringLiteral("<span class=\"H\">") + word + QStringLiteral("</span>"));
  }
  e.price = item.Field(QStringLiteral("price"));
  const QStringList pictures = item.PictureUrls();
  e.picture = pictures.isEmpty() ? QString() : pictures.first();
  return e;
}

// seller_cids is a comma list whose parts are trimmed before comparing, so "12, 34" matches cid
// "34".
bool InCategory(const CatalogItem& item, const QString& cid) {
  const QStringList cids = item.Field(QStringLiteral("seller_cids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& c : cids)
    if (c.trimmed() == cid) return true;
  return false;
}

// An unknown nick still gets a ShopPages with the defaults and no entries, so its routes answer
// empty lists.
std::shared_ptr<const ShopPages> Prepare(const Catalog& catalog, const QString& nick) {
  auto pages = std::make_shared<ShopPages>();
  pages->nick = nick;
  const CatalogShop* shop = catalog.Shop(nick);
  if (!shop) return pages;
  const QJsonObject hints = shop->json.value(QStringLiteral("pages")).toObject();
  // A missing or non-numeric per_page gives 4, and 0 or a negative value becomes 1.
  pages->perPage = std::max(1, hints.value(QStringLiteral("per_page")).toInt(4));
  const QString layouts = hints.value(QStringLiteral("layouts")).toString();
  if (!layouts.isEmpty()) pages->layouts = layouts;
  pages->secondCountMarkers =
      hints.value(QStringLiteral("count_markers")).toString() == QLatin1String("second");
  if (hints.contains(QStringLiteral("page_count")))
    pages->pageCountText = JsonText(hints.value(QStringLiteral("page_count")));
  pages->repeatLastPage = hints.value(QStringLiteral("repeat_last_page")).toBool();
  pages->freshPastEnd = hints.value(QStringLiteral("fresh_past_end")).toBool();
  const QString itemHost = hints.value(QStringLiteral("item_host")).toString();
  if (!itemHost.isEmpty()) pages->itemHost = itemHost;
  pages->modernLinks = hints.value(QStringLiteral("modern_links")).toBool();
  for (const QJsonValue& v : hints.value(QStringLiteral("browser_only_pages")).toArray())
    pages->browserOnly.insert(v.toInt());
  const QJsonObject raw = hints.value(QStringLiteral("raw_pages")).toObject();
  for (auto it = raw.begin(); it != raw.end(); ++it) pages->rawPages.insert(it.key().toInt(), it.value().toString());
  // Extra entries default to page 1 and carry no numIid, price or picture.
  for (const QJsonValue& v : hints.value(QStringLiteral("extra_items")).toArray()) {
    const QJsonObject o = v.toObject();
    Entry e;
    e.idText = JsonText(o.value(QStringLiteral("id")));
    e.titleHtml = o.value(QStringLiteral("title")).toString();
    e.titleAttr = e.titleHtml;
    pages->extras[o.value(QStringLiteral("page")).toInt(1)].append(e);
  }

  const QString idSuffix = hints.value(QStringLiteral("id_suffix")).toString();
  const QString highlight = hints.value(QStringLiteral("highlight")).toString();
  QList<const CatalogItem*> items;
  for (const CatalogItem* item : catalog.ShopItems(nick))
    if (!item->deleted) items.append(item);
  bool anyCategory = false;
  // pages->all is filled in the same order as items, so index i names the same item in both lists;
  // the category loop below relies on this.
  for (const CatalogItem* item : items) {
    pages->all.append(EntryOf(*item, idSuffix, highlight));
    anyCategory = anyCategory || !item->Field(QStringLiteral("seller_cids")).isEmpty();
  }
  // Without any item naming its categories every category shows the shop.
  for (const SellerCategory& category : shop->categories) {
    QList<Entry> entries;
    for (int i = 0; i < items.size(); ++i)
      if (!anyCategory || InCategory(*items.at(i), category.cid)) entries.append(pages->all.at(i));
    pages->categories.append({category, entries});
  }
  return pages;
}

QString EntryHtml(const ShopPages& shop, const Entry& e, QChar layout) {
  QString link = shop.itemHost + QStringLiteral("/item.htm?id=") + e.idText;
  if (shop.modernLinks) {
    // Odd and even ids take the two forms, so that one page shows both.
    const bool odd = !e.idText.isEmpty() && (e.idText.back().unicode() - u'0') % 2 == 1;
    link = odd ? QStringLiteral("//detail.tmall.com/item.htm?spm=a1z10.3-b-s.w4011-14436373929.56.1d2a3b4c&amp;id=") +
                     e.idText + QStringLiteral("&amp;rn=5f1c2d3e")
               : QStringLiteral("https://item.taobao.com/item.htm?spm=a1z10.3-c.w4002-1.9&amp;id=") + e.idText +
                     QStringLiteral("&amp;skuId=3000000009");
  }
  const QString picture = QStringLiteral("<img src=\"") + Escape(e.picture) + QStringLiteral("\" alt=\"\">");
  if (layout == QLatin1Char('B'))
    return QStringLiteral("<li class=\"item\"><div class=\"pic\"><a href=\"%1\">%2</a></div>\n"
                          "<div class=\"desc\"><a class=\"item-name\" href=\"%1\">%3</a></div>"
                          "<div class=\"price\"><strong>%4</strong></div></li>\n")
        .arg(link, picture, e.titleHtml, e.price);
  // Layout C puts titleAttr in the title attribute because titleHtml may carry the highlight span.
  if (layout == QLatin1Char('C'))
    return QStringLiteral("<div class=\"item5line1\"><div class=\"img\"><a href=\"%1\">%2</a></div>\n"
                          "<p class=\"title\"><a href=\"%1\" title=\"%3\">%4</a></p>"
                          "<p class=\"price\">%5</p></div>\n")
        .arg(link, picture, e.titleAttr, e.titleHtml, e.price);
  // Layout A serves any letter other than B or C. Its data-id is the numIid, which is empty for
  // extra and fresh entries.
  return QStringLiteral("<dl class=\"item \" data-id=\"%1\">\n"
                        "<dt class=\"photo\"><a href=\"%2\" target=\"_blank\">%3</a></dt>\n"
                        "<dd class=\"detail\"><a class=\"item-name\" href=\"%2\" target=\"_blank\">%4</a>\n"
                        "<div class=\"attribute\"><span class=\"c-price\">%5</span></div></dd>\n</dl>\n")
      .arg(e.numIid, link, picture, e.titleHtml, e.price);
}

// List page `page` (1-based) of `entries`.
QString ListPage(const ShopPages& shop, const QList<Entry>& entries, int page, const QString& caption) {
  // A raw page replaces everything, including the extras and the page counter.
  if (shop.rawPages.contains(page)) return shop.rawPages.value(page);
  // Ceiling division: 9 entries at 4 per page give 3 pages, and an empty list still gives 1 page.
  const int count = std::max<int>(1, (entries.size() + shop.perPage - 1) / shop.perPage);
  int shown = page;
  if (page > count && shop.repeatLastPage) shown = count;
  QList<Entry> onPage;
  // Past the last page without repeatLastPage, shown exceeds count and no catalog entries appear.
  if (shown <= count) onPage = entries.mid((shown - 1) * shop.perPage, shop.perPage);
  if (page > count && shop.freshPastEnd) {
    // Ids no other page shows, so that no rule about repeated pages ends
    // the walk: 8 followed by the page and the entry's number.
    for (int k = 0; k < shop.perPage; ++k) {
      Entry e;
      // Page 5, entry 2 gives "8" + "0000000005" + "0002" = "800000000050002".
      e.idText = QStringLiteral("8%1%2").arg(page, 10, 10, QLatin1Char('0')).arg(k, 4, 10, QLatin1Char('0'));
      e.titleHtml = e.titleAttr = QStringLiteral("新宝贝") + e.idText;
      e.price = QStringLiteral("1.00");
      onPage.append(e);
    }
  }
  // Extras come after the catalog or fresh entries, on any page, including pages past the end.
  onPage += shop.extras.value(page);

  // Callers pass page 1 or higher, so the index into the layout letters is never negative.
  const QChar layout = shop.layouts.at((page - 1) % shop.layouts.size());
  QString items;
  for (const Entry& e : onPage) items += EntryHtml(shop, e, layout);
  QString region;
  if (layout == QLatin1Char('B'))
    region = QStringLiteral("<ul class=\"shop-list\">\n") + items + QStringLiteral("</ul>\n");
  else if (layout == QLatin1Char('C'))
    region = QStringLiteral("<div class=\"J_TItems\">\n") + items + QStringLiteral("</div><!-- /J_TItems -->\n");
  else
    region = QStringLiteral("<div class=\"shop-hesper-bd grid\">\n") + items + QStringLiteral("</div>\n");

  // pageCountText is shown as it stands, even when it differs from the real count.
  const QString total = shop.pageCountText.isEmpty() ? QString::number(count) : shop.pageCountText;
  const QString counter =
      shop.secondCountMarkers
          ? QStringLiteral("<input type=\"hidden\" name=\"totalPage\" value=\"%1\">").arg(total)
          : QStringLiteral("<span class=\"page-info\">%1/%2</span>").arg(page).arg(total);
  return QStringLiteral(
             "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
             "charset=gbk\"><title>%1 - %2</title></head>\n<body>\n<div class=\"shop-header\"><h1>%1</h1>"
             "<h2>%2</h2></div>\n%3<div class=\"pagination\">%4 <a class=\"page-next\" "
             "href=\"#\">下一页</a></div>\n</body></html>\n")
      .arg(Escape(shop.nick), Escape(caption), region, counter);
}

int PageNumber(const httplib::Request& req) {
  // 0 means no pageNo at all, which is how the browserOnly set names the plain list address. An
  // unparsable or non-positive value becomes 1.
  if (!req.has_param("pageNo")) return 0;
  bool ok = false;
  const int page = QString::fromStdString(req.get_param_value("pageNo")).trimmed().toInt(&ok);
  return ok && page > 0 ? page : 1;
}

void SendGbk(httplib::Response& res, const QString& text) {
  const QByteArray bytes = rivulo::EncodeGbk(text);
  res.set_content(bytes.constData(), bytes.size(), kHtml);
}

// A list route: `path` answers the list; "/view" + `path` answers it to any
// client, and is where a browser lands when the plain list is blank.
void RegisterList(LoopbackServer& server, std::shared_ptr<const ShopPages> shop, const std::string& path,
                  const QList<Entry>& entries, const QString& caption) {
  // Page 0, the plain address, renders as page 1. The entries are captured as a copy along with
  // the shared ShopPages.
  auto answer = [shop, entries, caption](const httplib::Request& req, httplib::Response& res) {
    const int page = PageNumber(req);
    SendGbk(res, ListPage(*shop, entries, std::max(page, 1), caption));
  };
  // The /view route answers every client without checking its agent.
  server.Get("/view" + path, answer);
  server.Get(path, [shop, answer](const httplib::Request& req, httplib::Response& res) {
    if (!shop->browserOnly.contains(PageNumber(req))) return answer(req, res);
    // A client that is not a browser gets an empty 200 answer for a browser-only page.
    if (!IsBrowserAgent(req.get_header_value("User-Agent"))) {
      res.set_content("", kHtml);
      return;
    }
    const std::string& target = req.target;
    // The raw query is kept as sent, so "/search.htm?pageNo=2" redirects to
    // "/view/search.htm?pageNo=2".
    const std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?'));
    const QString to = QStringLiteral("/view") + QString::fromStdString(req.path + query);
    SendGbk(res, QStringLiteral("<html><head><script>location.replace(\"%1\");</script></head>"
                                "<body>正在跳转...</body></html>")
                     .arg(to));
  });
}

QString HomePage(const ShopPages& shop) {
  // The links are relative to the shop root, and Escape turns their & into &amp; inside the href.
  QString links = QStringLiteral("<li><a href=\"%1\">所有宝贝</a></li>\n").arg(Escape(ShopListAddress(QString())));
  for (const auto& [category, entries] : shop.categories)
    links += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                 .arg(Escape(CategoryListAddress(QString(), category.cid)), Escape(category.name));
  return QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=gbk\"><title>%1</title></head>\n<body><h1>%1</h1>\n<ul class=\"cats\">\n%2"
                        "</ul></body></html>\n")
      .arg(Escape(shop.nick), links);
}

}  // namespace

QString ShopListAddress(const QString& shopRoot) {
  return shopRoot + QStringLiteral("/search.htm?search=y&orderType=newOn");
}

QString CategoryListAddress(const QString& shopRoot, const QString& cid) {
  return shopRoot + QStringLiteral("/category-") + cid + QStringLiteral(".htm?search=y&orderType=defaultSort");
}

// A plain substring test, so any agent string naming Chrome counts as a browser.
bool IsBrowserAgent(const std::string& userAgent) {
  return userAgent.find("QtWebEngine") != std::string::npos || userAgent.find("Chrome") != std::string::npos;
}

void RegisterShop(LoopbackServer& server, const Catalog& catalog, const QString& nick) {
  // Prepared once, so every route of this shop renders from the same ShopPages.
  std::shared_ptr<const ShopPages> shop = Prepare(catalog, nick);
  server.Get("/", [shop](const httplib::Request&, httplib::Response& res) { SendGbk(res, HomePage(*shop)); });
  RegisterList(server, shop, "/search.htm", shop->all, QStringLiteral("所有宝贝"));
  // Each category gets both /category-CID.htm and its /view twin through RegisterList.
  for (const auto& [category, entries] : shop->categories)
    RegisterList(server, shop, "/category-" + category.cid.toStdString() + ".htm", entries, category.name);
}

void RegisterItemPages(LoopbackServer& server, const Catalog& catalog) {
  // id -> page text
  auto pages = std::make_shared<QMap<QString, QString>>();
  // Deleted items get no page, so their ids answer 404 like unknown ones.
  for (const CatalogItem& item : catalog.items) {
    if (item.deleted) continue;
    QString pictures;
    for (const QString& url : item.PictureUrls())
      pictures += QStringLiteral("<li><img src=\"%1\" alt=\"\"></li>").arg(Escape(url));
    pages->insert(item.numIid,
                  QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                                 "content=\"text/html; charset=gbk\"><title>%1-淘宝网</title></head>\n<body>"
                                 "<h3 class=\"tb-main-title\">%1</h3>\n<p class=\"tb-seller\">%2</p>\n"
                                 "<em class=\"tb-rmb-num\">%3</em>\n<ul class=\"tb-thumb\">%4</ul>\n</body></html>\n")
                      .arg(Escape(item.Field(QStringLiteral("title"))), Escape(item.nick),
                           Escape(item.Field(QStringLiteral("price"))), pictures));
  }
  // Pages are keyed by numIid, so only an id parameter equal to a numIid finds a page. Any other
  // id gets a 404 with a GBK notice page.
  server.Get("/item.htm", [pages](const httplib::Request& req, httplib::Response& res) {
    const QString id = QString::fromStdString(req.get_param_value("id"));
    if (!pages->contains(id)) {
      res.status = 404;
      SendGbk(res, QStringLiteral("<html><head><title>宝贝不存在</title></head><body>很抱歉，您查看的宝贝不存在，"
                                  "可能已下架或者被转移。</body></html>"));
      return;
    }
    SendGbk(res, pages->value(id));
  });
}

void RegisterSearchHost(LoopbackServer& server, const Catalog& catalog, const QString& itemRoot) {
  // nick -> the items part of its page
  auto shops = std::make_shared<QMap<QString, QString>>();
  for (const CatalogShop& shop : catalog.shops) {
    QString items;
    for (const CatalogItem* item : catalog.ShopItems(shop.nick)) {
      if (item->deleted) continue;
      items += QStringLiteral("<div class=\"item\"><a href=\"%1/item.htm?id=%2\">%3</a></div>\n")
                   .arg(itemRoot, item->numIid, Escape(item->Field(QStringLiteral("title"))));
    }
    shops->insert(shop.nick, items);
  }
  // An unknown or missing nick gets empty items and the no-results paragraph, still with status
  // 200.
  server.Get("/search", [shops](const httplib::Request& req, httplib::Response& res) {
    const QString nick = QString::fromStdString(req.get_param_value("nick"));
    const QString items = shops->value(nick);
    SendGbk(res, QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                                "content=\"text/html; charset=gbk\"><title>%1-淘宝搜索</title></head>\n"
                                "<body><div class=\"list\">\n%2</div>%3</body></html>\n")
                     .arg(Escape(nick), items,
                          items.isEmpty() ? QStringLiteral("<p>没有找到相关的宝贝</p>") : QString()));
  });
}

// Fallback registers a catch-all GET, so every path that no exact route takes is treated as a
// short code.
void RegisterShortLinkHost(LoopbackServer& server, const Catalog& catalog, bool byScript) {
  auto links = std::make_shared<QMap<QString, QString>>();
  const QJsonObject object = catalog.json.value(QStringLiteral("short_links")).toObject();
  for (auto it = object.begin(); it != object.end(); ++it) links->insert(it.key(), it.value().toString());
  server.Fallback([links, byScript](const httplib::Request& req, httplib::Response& res) {
    // The leading slash is dropped, so "/abc" looks up code "abc" in the catalog's short_links
    // object.
    const QString code = QString::fromStdString(req.path).mid(1);
    if (!links->contains(code)) {
      res.status = 404;
      res.set_content("<html><body>404 Not Found</body></html>", "text/html");
      return;
    }
    const QString target = links->value(code);
    // Without byScript the host answers a plain 302 redirect with a Location header.
    if (!byScript) {
      res.status = 302;
      res.set_header("Location", target.toStdString());
      res.set_content("", "text/html");
      return;
    }
    // With byScript the target is reached only by a script that replaces the location after 100
    // ms; a client that runs no script sees only this page.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>淘宝网</title></head>\n<body>\n"
        "<link rel=\"stylesheet\" href=\"//g.alicdn.com/mtb/app-share/index.css\">\n"
        "<script>\nvar url = '%1';\nsetTimeout(function(){ location.replace(url); }, 100);\n</script>\n"
        "<p>正在打开淘宝…</p>\n</body></html>\n").arg(target);
    // Sent as UTF-8, matching the page's meta charset, unlike the GBK pages of the other hosts.
    res.set_content(page.toUtf8().toStdString(), "text/html; charset=utf-8");
  });
}

}  // namespace sandbox
