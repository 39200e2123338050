#include "net/address.h"

#include <optional>

#include "config/config.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QLatin1String kHttp("http://");
const QLatin1String kHttps("https://");

// Where an address pasted into a text ends: a blank or line end, a quote,
// an angle bracket, a back quote, or any character outside ASCII (the
// full-width and CJK marks share texts put around it).
bool EndsAddress(QChar c) {
  const char16_t u = c.unicode();
  return u <= 0x20 || u >= 0x7F || u == u'"' || u == u'\'' || u == u'<' || u == u'>' ||
         u == u'`';
}

bool IsDigits(QStringView text) {
  if (text.isEmpty() || text.size() > 20) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// The value of the query parameter named exactly `name`, or null.
QStringView QueryValue(QStringView query, QLatin1String name) {
  qsizetype at = 0;
  while (at <= query.size()) {
    qsizetype amp = query.indexOf(QLatin1Char('&'), at);
    if (amp < 0) amp = query.size();
    const QStringView pair = query.mid(at, amp - at);
    if (pair.size() > name.size() && pair.startsWith(name) && pair.at(name.size()) == QLatin1Char('='))
      return pair.mid(name.size() + 1);
    at = amp + 1;
  }
  return QStringView();
}

bool ListedHost(const QStringList& hosts, const QString& authority, const QString& host) {
  for (const QString& entry : hosts) {
    const QString wanted = entry.trimmed().toLower();
    if (!wanted.isEmpty() && (wanted == authority || wanted == host)) return true;
  }
  return false;
}

// Labels under taobao.com and tmall.com that are the marketplace's own
// services, not a shop's name.
bool IsServiceLabel(QStringView label) {
  static const QLatin1String kLabels[] = {
      QLatin1String("www"),    QLatin1String("item"),     QLatin1String("detail"),
      QLatin1String("s"),      QLatin1String("list"),     QLatin1String("login"),
      QLatin1String("world"),  QLatin1String("m"),        QLatin1String("h5"),
      QLatin1String("a"),      QLatin1String("market"),   QLatin1String("shop"),
      QLatin1String("store"),  QLatin1String("cart"),     QLatin1String("trade"),
      QLatin1String("buyertrade"), QLatin1String("i"),    QLatin1String("favorite"),
      QLatin1String("ju"),     QLatin1String("passport"), QLatin1String("rate"),
      QLatin1String("err"),    QLatin1String("chaoshi"),  QLatin1String("pages"),
      QLatin1String("uland"),  QLatin1String("ai"),       QLatin1String("service"),
      QLatin1String("member1"), QLatin1String("mall"),    QLatin1String("search"),
  };
  for (const QLatin1String& l : kLabels)
    if (label == l) return true;
  return false;
}

bool IsLabel(QStringView label) {
  if (label.isEmpty() || label.size() > 63) return false;
  for (const QChar c : label) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-')) return false;
  }
  return true;
}

// Whether a host is a marketplace shop's own: "NAME.taobao.com",
// "NAME.tmall.com" (one label, not a service of the marketplace) or
// "shopN.world.taobao.com".
bool IsMarketShopHost(const QString& host) {
  for (const QLatin1String domain :
       {QLatin1String(".world.taobao.com"), QLatin1String(".taobao.com"), QLatin1String(".tmall.com")}) {
    if (!host.endsWith(domain)) continue;
    const QStringView label = QStringView(host).left(host.size() - domain.size());
    if (domain == QLatin1String(".world.taobao.com"))
      return label.startsWith(QLatin1String("shop")) && IsDigits(label.mid(4));
    return IsLabel(label) && !IsServiceLabel(label);
  }
  return false;
}

AddressReading Refused(AddressRefusal why, const QString& address = QString()) {
  AddressReading r;
  r.refusal = why;
  r.address = address;
  return r;
}

AddressReading ItemReading(const QString& address, QStringView id) {
  if (!IsDigits(id)) return Refused(AddressRefusal::NoItemId, address);
  AddressReading r;
  r.kind = AddressKind::Item;
  r.address = address;
  r.id = id.toString();
  return r;
}

// The shop (or its category or search page) of an address on a shop host.
AddressReading ShopReading(const QString& address, const QString& root, QStringView path) {
  AddressReading r;
  r.address = address;
  r.shopRoot = root;
  const bool category = path == QLatin1String("/category.htm") ||
                        path == QLatin1String("/search.htm") ||
                        (path.startsWith(QLatin1String("/category-")) &&
                         path.endsWith(QLatin1String(".htm")));
  r.kind = category ? AddressKind::Category : AddressKind::Shop;
  return r;
}

// A protocol-relative link is read as https.
QString Normalized(const QString& address) {
  return address.startsWith(QLatin1String("//")) ? QLatin1String("https:") + address : address;
}

// The start of the address a "//" at `slashes` belongs to: "http://" and
// "https://" before it, the "//" itself at the start of the text, or, in
// pages, after a quote, "=" or "(" (a protocol-relative link). -1 when the
// "//" begins no address.
qsizetype AddressStart(QStringView text, qsizetype slashes, bool pageLinks) {
  if (slashes >= 6 && text.mid(slashes - 6, 6) == QLatin1String("https:")) return slashes - 6;
  if (slashes >= 5 && text.mid(slashes - 5, 5) == QLatin1String("http:")) return slashes - 5;
  if (slashes == 0) return 0;
  if (!pageLinks) return -1;
  const QChar before = text.at(slashes - 1);
  if (before == QLatin1Char('"') || before == QLatin1Char('\'') || before == QLatin1Char('=') ||
      before == QLatin1Char('('))
    return slashes;
  return -1;
}

qsizetype AddressEnd(QStringView text, qsizetype from) {
  qsizetype end = from;
  while (end < text.size() && !EndsAddress(text.at(end))) ++end;
  return end;
}

// A share code between one of the three marks: letters and digits only.
QString FindShareCode(const QString& text) {
  static const char16_t kMarks[] = {u'\uFFE5', u'\u20AC', u'\u00A2'};
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    bool mark = false;
    for (const char16_t m : kMarks) mark = mark || u == m;
    if (!mark) continue;
    qsizetype j = i + 1;
    while (j < text.size() && j - i <= 64 && text.at(j).unicode() < 0x80 &&
           text.at(j).isLetterOrNumber())
      ++j;
    if (j > i + 1 && j < text.size() && text.at(j).unicode() == u) return text.mid(i, j - i + 1);
    // The scan goes on after the letters read: no position is read twice.
    i = j - 1;
  }
  return QString();
}

}  // namespace

AddressReaderOptions AddressReaderOptionsOf(const Config& config) {
  AddressReaderOptions options;
  options.itemHost = config.ItemHost();
  const auto list = [&config](const char* key) {
    QStringList out;
    for (const QString& host : config.Text(QLatin1String(key)).split(QLatin1Char(',')))
      if (!host.trimmed().isEmpty()) out << host.trimmed();
    return out;
  };
  options.shortLinkHosts = list("collect/short_link_hosts");
  options.shopHosts = list("collect/shop_hosts");
  // A setting that is no count keeps the default bound, never none.
  const qint64 maxChars = config.Bytes(QStringLiteral("collect/pasted_text_chars"));
  if (maxChars > 0) options.maxChars = maxChars;
  return options;
}

namespace {

// The parts of a web address the reader decides by. The views look into
// the address they were split from, which outlives them.
struct AddressParts {
  QString authority;  // lower case, with the port
  QString host;       // lower case, without the port
  QStringView path;   // "/" when the address has none
  QStringView query;  // without its "?"
  QString root;       // the scheme and the authority as written
};

// None with `parts` filled, or why the address names no host: it is no
// http(s) address, or it has no host or a user part before the host
// ("item.taobao.com@elsewhere"), which hides the real one.
AddressRefusal SplitWebAddress(const QString& address, AddressParts& parts) {
  qsizetype hostFrom = 0;
  if (address.startsWith(kHttps))
    hostFrom = kHttps.size();
  else if (address.startsWith(kHttp))
    hostFrom = kHttp.size();
  else
    return AddressRefusal::NoAddress;
  const QStringView whole(address);
  qsizetype hostEnd = hostFrom;
  while (hostEnd < whole.size() && whole.at(hostEnd) != QLatin1Char('/') &&
         whole.at(hostEnd) != QLatin1Char('?') && whole.at(hostEnd) != QLatin1Char('#'))
    ++hostEnd;
  parts.authority = whole.mid(hostFrom, hostEnd - hostFrom).toString().toLower();
  if (parts.authority.isEmpty() || parts.authority.contains(QLatin1Char('@')))
    return AddressRefusal::UnknownHost;
  const qsizetype colon = parts.authority.indexOf(QLatin1Char(':'));
  parts.host = colon < 0 ? parts.authority : parts.authority.left(colon);
  qsizetype fragment = whole.indexOf(QLatin1Char('#'), hostEnd);
  if (fragment < 0) fragment = whole.size();
  qsizetype question = whole.indexOf(QLatin1Char('?'), hostEnd);
  if (question < 0 || question > fragment) question = fragment;
  parts.path = whole.mid(hostEnd, question - hostEnd);
  if (parts.path.isEmpty()) parts.path = u"/";
  parts.query =
      question < fragment ? whole.mid(question + 1, fragment - question - 1) : QStringView();
  parts.root = address.left(hostFrom) + whole.mid(hostFrom, hostEnd - hostFrom).toString();
  return AddressRefusal::None;
}

// An item page by its host and the path form that host uses; nothing when
// the host is no item host.
std::optional<AddressReading> ReadItemAddress(const QString& address, const AddressParts& parts,
                                              const AddressReaderOptions& options) {
  const QString& host = parts.host;
  const QStringView path = parts.path;
  const QStringView query = parts.query;
  const bool configuredItemHost =
      !options.itemHost.isEmpty() && parts.authority == options.itemHost.trimmed().toLower();
  if (configuredItemHost || host == QLatin1String("item.taobao.com") ||
      host == QLatin1String("detail.tmall.com") ||
      host == QLatin1String("chaoshi.detail.tmall.com") ||
      host == QLatin1String("detail.m.tmall.com")) {
    if (path != QLatin1String("/item.htm")) return Refused(AddressRefusal::NoItemId, address);
    return ItemReading(address, QueryValue(query, QLatin1String("id")));
  }
  if (host == QLatin1String("detail.tmall.hk")) {
    if (path != QLatin1String("/hk/item.htm") && path != QLatin1String("/item.htm"))
      return Refused(AddressRefusal::NoItemId, address);
    return ItemReading(address, QueryValue(query, QLatin1String("id")));
  }
  if (host == QLatin1String("h5.m.taobao.com")) {
    if (path != QLatin1String("/awp/core/detail.htm"))
      return Refused(AddressRefusal::NoItemId, address);
    QStringView id = QueryValue(query, QLatin1String("id"));
    if (id.isNull()) id = QueryValue(query, QLatin1String("itemId"));
    return ItemReading(address, id);
  }
  if (host == QLatin1String("m.intl.taobao.com")) {
    if (path != QLatin1String("/detail/detail.html"))
      return Refused(AddressRefusal::NoItemId, address);
    return ItemReading(address, QueryValue(query, QLatin1String("id")));
  }
  if (host == QLatin1String("market.m.taobao.com"))
    return ItemReading(address, QueryValue(query, QLatin1String("id")));
  if (host == QLatin1String("a.m.taobao.com")) {
    if (!path.startsWith(QLatin1String("/i")) || !path.endsWith(QLatin1String(".htm")))
      return Refused(AddressRefusal::NoItemId, address);
    return ItemReading(address, path.mid(2, path.size() - 6));
  }
  if (host == QLatin1String("world.taobao.com")) {
    if (!path.startsWith(QLatin1String("/item/")) || !path.endsWith(QLatin1String(".htm")))
      return Refused(AddressRefusal::NoItemId, address);
    return ItemReading(address, path.mid(6, path.size() - 10));
  }
  return std::nullopt;
}

AddressReading ShortLinkReading(const QString& address) {
  AddressReading r;
  r.kind = AddressKind::ShortLink;
  r.address = address;
  return r;
}

// A shop by its host, or by the phone pages that name it by number.
AddressReading ReadShopAddress(const QString& address, const AddressParts& parts,
                               const AddressReaderOptions& options) {
  const QString& host = parts.host;
  if (host == QLatin1String("shop.m.taobao.com")) {
    const QStringView shopId = QueryValue(parts.query, QLatin1String("shop_id"));
    if (IsDigits(shopId)) {
      AddressReading r;
      r.kind = AddressKind::Shop;
      r.address = address;
      r.shopRoot = QLatin1String("https://shop") + shopId.toString() + QLatin1String(".taobao.com");
      return r;
    }
    // Known by its seller's number only: the shop's own page says where it
    // lives.
    const QStringView userId = QueryValue(parts.query, QLatin1String("user_id"));
    if (IsDigits(userId))
      return ShortLinkReading(
          QLatin1String("https://store.taobao.com/shop/view_shop.htm?user_number_id=") +
          userId.toString());
    return Refused(AddressRefusal::UnknownHost, address);
  }
  if (host == QLatin1String("store.taobao.com") &&
      IsDigits(QueryValue(parts.query, QLatin1String("user_number_id"))))
    return ShortLinkReading(address);
  if (IsMarketShopHost(host) || ListedHost(options.shopHosts, parts.authority, host))
    return ShopReading(address, parts.root, parts.path);
  return Refused(AddressRefusal::UnknownHost, address);
}

}  // namespace

AddressReading ReadOneAddress(const QString& given, const AddressReaderOptions& options) {
  const QString address = Normalized(given);
  AddressParts parts;
  const AddressRefusal refusal = SplitWebAddress(address, parts);
  if (refusal != AddressRefusal::None) return Refused(refusal, address);
  if (ListedHost(options.shortLinkHosts, parts.authority, parts.host))
    return ShortLinkReading(address);
  if (const std::optional<AddressReading> item = ReadItemAddress(address, parts, options))
    return *item;
  return ReadShopAddress(address, parts, options);
}

AddressReading ReadAddress(const QString& text, const AddressReaderOptions& options) {
  if (options.maxChars > 0 && text.size() > options.maxChars) return Refused(AddressRefusal::TooLong);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return Refused(AddressRefusal::Empty);
  if (trimmed.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
    return Refused(AddressRefusal::Script);
  const QStringView view(trimmed);
  for (qsizetype at = view.indexOf(QLatin1String("//")); at >= 0;
       at = view.indexOf(QLatin1String("//"), at + 2)) {
    const qsizetype start = AddressStart(view, at, false);
    if (start < 0) continue;
    return ReadOneAddress(view.mid(start, AddressEnd(view, at + 2) - start).toString(), options);
  }
  const QString code = FindShareCode(trimmed);
  if (code.isEmpty()) return Refused(AddressRefusal::NoAddress);
  AddressReading r;
  r.kind = AddressKind::ShareCode;
  r.shareCode = code;
  return r;
}

AddressReading FindAddressInPage(QStringView page, const AddressReaderOptions& options,
                                 qsizetype* end) {
  for (qsizetype at = page.indexOf(QLatin1String("//")); at >= 0;) {
    const qsizetype start = AddressStart(page, at, true);
    if (start < 0) {
      at = page.indexOf(QLatin1String("//"), at + 2);
      continue;
    }
    const qsizetype stop = AddressEnd(page, at + 2);
    QString address = page.mid(start, stop - start).toString();
    if (address.contains(QLatin1Char('&'))) address = ReplaceAll(address, QStringLiteral("&amp;"), QStringLiteral("&"));
    const AddressReading r = ReadOneAddress(address, options);
    if (r.kind == AddressKind::Item || r.kind == AddressKind::Shop || r.kind == AddressKind::Category) {
      if (end) *end = stop;
      return r;
    }
    // The next address begins after this one: no character is read twice.
    at = page.indexOf(QLatin1String("//"), std::max(stop, at + 2));
  }
  if (end) *end = -1;
  return Refused(AddressRefusal::NoAddress);
}

}  // namespace rivulo
