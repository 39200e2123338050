// Shop hosts and the item-page host of the offline world.
//
// A shop's host serves what the service kit's URL-finder page describes:
// a home page, the whole-shop list "/search.htm?search=y&orderType=newOn"
// and one list per seller category "/category-CID.htm?search=y", each paged
// by "&pageNo=N", with the items in one of three region layouts (A, B, C)
// and the page count under one of two marker sets. Pages are GBK.
//
// How a shop's pages look is steered by hints in the shop's catalog object
// (docs/sandbox.md, "Shops"): items per page, the layout of each page, the
// page-count marker set and text, a suffix on the ids, a highlighted word in
// the titles, pages that a plain client gets blank while a browser is led
// to the list by a page script, extra entries, whole raw pages. An item's
// own hints "_page_id" and "_page_title" replace its id text and its title
// markup on every list page.
#pragma once

#include <QString>

#include "catalog.h"
#include "server.h"

namespace sandbox {

// Registers the routes of the shop `nick` (call before Start()). The shop's
// data is copied: later changes of `catalog` do not show.
void RegisterShop(LoopbackServer& server, const Catalog& catalog, const QString& nick);

// Registers "/item.htm?id=N": the item's page, or a 404 page for an unknown
// or deleted item.
void RegisterItemPages(LoopbackServer& server, const Catalog& catalog);

// Registers "/search?nick=NICK", the marketplace's search by seller that the
// service's first-item page points at: every item of the shop that is not
// deleted (those in the warehouse too), in list order, each as
// <div class="item"><a href="ITEMHOST/item.htm?id=N">title</a></div>; a
// nick without a shop gives a page without items.
void RegisterSearchHost(LoopbackServer& server, const Catalog& catalog, const QString& itemRoot);

// A short-link host: "/h.CODE" of the catalog's "short_links" object
// ({"h.CODE": target address}) answers with the target, the query ignored;
// an unknown code answers 404. With `byScript` the answer is a page whose
// script sets `var url = '…'` and goes there (as the marketplace's short
// links answer a phone browser); otherwise a 302 redirect.
void RegisterShortLinkHost(LoopbackServer& server, const Catalog& catalog, bool byScript);

// The whole-shop list address of a shop root, and the list address of one
// of its categories (both without a page number), as the pages link them.
QString ShopListAddress(const QString& shopRoot);
QString CategoryListAddress(const QString& shopRoot, const QString& cid);

// True for the User-Agent of a browser engine (the program's hidden browser
// page), false for a plain HTTP client.
bool IsBrowserAgent(const std::string& userAgent);

}  // namespace sandbox
