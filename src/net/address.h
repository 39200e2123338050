// The address reader: what a pasted text, an address file line or a link in
// a page names.
//
// Sellers paste what their browser or phone app gives them: an https item
// address with tracking parameters, the app's share text around a short
// link, a bare share code, a shop's home, category or search page. The
// reader finds the first address in such a text and says what it names,
// without touching the network: an item (its id), a shop (its root
// address), a shop category, a short link to fetch, a share code to
// resolve, or nothing it knows (and why). Hosts are compared exactly, so
// that "item.taobao.com.evil.example" is no item host, and the item id is
// the query parameter named exactly "id", never "skuId" or "itemId".
//
// Every scan moves forward only: a text is read in time linear in its
// length, and a pasted text longer than the reader's limit is refused
// before it is scanned.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace rivulo {

class Config;

struct AddressReaderOptions {
  // The item-page host of the settings ("web/item_host", host[:port]):
  // "/item.htm?…id=N" on it is an item.
  QString itemHost;
  // Hosts (host[:port]) whose addresses are short links to fetch.
  QStringList shortLinkHosts;
  // Hosts (host[:port]) whose addresses are shops besides the
  // marketplace's own shop host names.
  QStringList shopHosts;
  // The longest pasted text read; a longer one is refused unread.
  qsizetype maxChars = 65536;
};

// The reader's options of the settings: web/item_host,
// collect/short_link_hosts, collect/shop_hosts, collect/pasted_text_chars.
AddressReaderOptions AddressReaderOptionsOf(const Config& config);

enum class AddressKind {
  Item,       // `id`
  Shop,       // `shopRoot`
  Category,   // a category or search page `address` of the shop `shopRoot`
  ShortLink,  // `address` is fetched (redirects followed) and what it leads to read again
  ShareCode,  // `shareCode` is resolved by the platform and its address read again
  Unknown,    // `refusal` says why
};

enum class AddressRefusal {
  None,
  Empty,        // nothing but blanks
  TooLong,      // past AddressReaderOptions::maxChars
  NoAddress,    // no http(s) address and no share code
  Script,       // a "javascript:" address
  UnknownHost,  // an address on a host the reader does not know
  NoItemId,     // an item host, but no item id in the form that host uses
  // Set by the resolution of a short link or share code (the reader itself
  // never gives them): it led to no item, shop or category.
  ShortLinkUnresolved,
  ShareCodeUnresolved,
};

struct AddressReading {
  AddressKind kind = AddressKind::Unknown;
  AddressRefusal refusal = AddressRefusal::None;
  QString id;         // Item: the item's number
  QString address;    // the address read ("https:" put before a protocol-relative one)
  QString shopRoot;   // Shop, Category: scheme "://" host, no trailing "/"
  QString shareCode;  // ShareCode: the code with its two marks ("￥…￥")

  bool Known() const { return kind != AddressKind::Unknown; }
};

// What a pasted text names: the first http:// or https:// address in it
// (or the whole text when it begins with "//"), ending at a blank, a
// quote, an angle bracket or any character outside ASCII (full-width and
// CJK punctuation such as "「" and "，"); without one, a share code between
// "￥", "€" or "¢" marks.
AddressReading ReadAddress(const QString& text, const AddressReaderOptions& options);

// What one address names (no text around it); "//" addresses are read as
// "https:".
AddressReading ReadOneAddress(const QString& address, const AddressReaderOptions& options);

// The first item, shop or category address of a page text: http://,
// https:// and protocol-relative links (a "//" after a quote, "=" or "("),
// "&amp;" read as "&"; addresses of other hosts are passed over. A reading
// of kind Unknown when there is none. `end`, when given, receives the
// position just past the address found.
AddressReading FindAddressInPage(QStringView page, const AddressReaderOptions& options,
                                 qsizetype* end = nullptr);

}  // namespace rivulo
