/*
 * Answers the sandbox's open-platform HTTP calls from a Catalog. Handle checks each request in a
 * fixed order (HTTP method, method name, app key, format, timestamp, version, signature, call
 * limit) and refuses at the first failure with an error_response. A request that passes goes to
 * one of four method handlers. Every answer is built as a Node tree, which Render writes as XML
 * with a declaration and a trailing comment, or as compact JSON when format is json. One mutex
 * guards the catalog, the clock, the per-key call counts and the answer counter; Handle holds it
 * for the whole request, so the handlers and Error run under it.
 */
#include "gateway.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace sandbox {

namespace {

const QString kItemGet = QStringLiteral("taobao.item.get");
const QString kItemsGet = QStringLiteral("taobao.items.get");
const QString kSellerCatsGet = QStringLiteral("taobao.sellercats.list.get");
const QString kShareCodeQuery = QStringLiteral("taobao.wireless.share.tpwd.query");

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
constexpr char kServerComment[] = "<!--top011023105124.center.na61-->";
// A timestamp more than ten minutes from the gateway's clock, earlier or later, is refused with
// code 31.
constexpr qint64 kTimestampWindowSeconds = 10 * 60;
// Used when page_size is absent or not digits; a given size is clamped to 1..kMaxPageSize.
constexpr int kDefaultPageSize = 40;
constexpr int kMaxPageSize = 200;

// One element of an answer: a text, a group of children, or a list wrapper
// of singular entries.
struct Node {
  QString name;
  QString text;
  bool verbatim = false;  // text written without escaping
  // Leaves hold text and groups hold children; a list group is written with list="true" in XML and
  // as arrays keyed by entry name in JSON.
  bool leaf = true;
  bool list = false;
  QList<Node> children;

  static Node Leaf(const QString& name, const QString& text, bool verbatim = false) {
    Node node;
    node.name = name;
    node.text = text;
    node.verbatim = verbatim;
    return node;
  }
  static Node Group(const QString& name, QList<Node> children = {}, bool list = false) {
    Node node;
    node.name = name;
    node.leaf = false;
    node.list = list;
    node.children = std::move(children);
    return node;
  }
  // The live gateway lists an element's children in alphabetical order;
  // list entries keep their order.
  void SortChildren() {
    // Only callers sort, never Render, so error answers and fixed answers keep the order they were
    // built in.
    if (!list)
      std::stable_sort(children.begin(), children.end(),
                       [](const Node& a, const Node& b) { return a.name < b.name; });
  }
};

// Replaces only &, <, > and the double quote; every other character passes through, since the
// answer is written as UTF-8.
QString EscapeXml(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    switch (ch.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default: out += ch;
    }
  }
  return out;
}

void WriteXml(const Node& node, QString& out) {
  if (node.leaf) {
    out += QLatin1Char('<') + node.name + QLatin1Char('>');
    // An empty leaf still writes both tags, as in <pic_url></pic_url>.
    out += node.verbatim ? node.text : EscapeXml(node.text);
    out += QLatin1String("</") + node.name + QLatin1Char('>');
    return;
  }
  // Only list wrappers carry an attribute.
  out += QLatin1Char('<') + node.name + (node.list ? QLatin1String(" list=\"true\">") : QLatin1String(">"));
  for (const Node& child : node.children) WriteXml(child, out);
  out += QLatin1String("</") + node.name + QLatin1Char('>');
}

QJsonValue ToJson(const Node& node) {
  // Every leaf becomes a JSON string, so numbers such as price stay texts in JSON answers.
  if (node.leaf) return node.text;
  if (node.list) {
    // {"item_imgs": {"item_img": [ ... ]}}
    QJsonObject wrapper;
    QMap<QString, QJsonArray> entries;
    // Children are grouped into arrays by name: two item_img entries give {"item_img": [{...},
    // {...}]}, and a single entry still gives a one-element array.
    for (const Node& child : node.children) entries[child.name].append(ToJson(child));
    for (auto it = entries.begin(); it != entries.end(); ++it) wrapper.insert(it.key(), it.value());
    return wrapper;
  }
  QJsonObject object;
  // Plain groups map child names to values; when two children share a name, the last one wins.
  for (const Node& child : node.children) object.insert(child.name, ToJson(child));
  return object;
}

Gateway::Answer Render(const Node& root, bool json) {
  if (json) {
    QJsonObject top;
    // The root's name becomes the single top-level key, as in {"item_get_response": {...}}.
    top.insert(root.name, ToJson(root));
    return {QJsonDocument(top).toJson(QJsonDocument::Compact).toStdString(), "text/javascript;charset=UTF-8"};
  }
  QString xml = QLatin1String(kDeclaration);
  WriteXml(root, xml);
  // The fixed server comment follows the root element, after the document's end.
  xml += QLatin1String(kServerComment);
  return {xml.toUtf8().toStdString(), "text/xml;charset=UTF-8"};
}

// The fields a request names, by the element they select: a scalar or a
// whole group or list ("location", "item_img"), or some children of it
// ("item_img.url").
struct FieldSelection {
  QSet<QString> whole;
  QMap<QString, QSet<QString>> children;

  // For "title, item_img.url,location", whole gets title and location and children maps item_img
  // to {url}; empty parts from stray commas are dropped.
  explicit FieldSelection(const QString& fields) {
    for (QString part : fields.split(QLatin1Char(','))) {
      part = part.trimmed();
      if (part.isEmpty()) continue;
      const qsizetype dot = part.indexOf(QLatin1Char('.'));
      if (dot < 0) whole.insert(part);
      else children[part.left(dot)].insert(part.mid(dot + 1));
    }
  }
  // True when the field is named at all, whole or through a child; ItemNode uses it to decide
  // whether to build a group or list.
  bool Names(const QString& field) const { return whole.contains(field) || children.contains(field); }
  // A whole name takes every child; otherwise only the named children count, so "location.city"
  // keeps only city.
  bool Takes(const QString& field, const QString& child) const {
    return whole.contains(field) || children.value(field).contains(child);
  }
};

Node EntryNode(const QString& name, const QMap<QString, QString>& values, const FieldSelection& selection,
               const QString& field) {
  Node node = Node::Group(name);
  // Children follow the map's key order; a field named only through some children filters out the
  // rest.
  for (auto it = values.begin(); it != values.end(); ++it)
    if (selection.Takes(field, it.key())) node.children.append(Node::Leaf(it.key(), it.value()));
  return node;
}

// The item element with the asked fields that the item has; names the
// platform does not know, or the item lacks, are passed over.
Node ItemNode(const CatalogItem& item, const FieldSelection& selection) {
  Node node = Node::Group(QStringLiteral("item"));
  // A scalar needs its whole name, so "title.x" selects no scalar; the verbatim flag is set for
  // each scalar from the item's list.
  for (auto it = item.scalars.begin(); it != item.scalars.end(); ++it)
    if (selection.whole.contains(it.key()))
      node.children.append(Node::Leaf(it.key(), it.value(), item.verbatim.contains(it.key())));
  for (auto it = item.groups.begin(); it != item.groups.end(); ++it) {
    if (!selection.Names(it.key())) continue;
    Node group = EntryNode(it.key(), it.value(), selection, it.key());
    // A group whose children were all filtered out is left out entirely.
    if (!group.children.isEmpty()) node.children.append(group);
  }
  for (auto it = item.lists.begin(); it != item.lists.end(); ++it) {
    // A selection must name the entry: a whole "skus" matches nothing, while "sku" or "sku.price"
    // selects the skus list.
    const QString singular = it.key().chopped(1);  // item_imgs → item_img
    // An empty list gives no wrapper at all.
    if (!selection.Names(singular) || it.value().isEmpty()) continue;
    Node wrapper = Node::Group(it.key(), {}, true);
    // An entry is written even when the selection keeps none of its children, giving an empty
    // element.
    for (const auto& entry : it.value()) {
      Node child = EntryNode(singular, entry, selection, singular);
      child.SortChildren();
      wrapper.children.append(child);
    }
    node.children.append(wrapper);
  }
  // The final sort mixes scalars, groups and list wrappers by name.
  node.SortChildren();
  return node;
}

bool IsDigits(const QString& text) {
  static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
  return kDigits.match(text).hasMatch();
}

}  // namespace

std::string GatewaySignature(const std::map<std::string, std::string>& params, const std::string& secret,
                             const std::string& signMethod) {
  // Joins the name and value of every parameter except sign, in name order (std::map keeps them
  // sorted), so {app_key: 1, method: m} gives "app_key1methodm". The md5 form hashes secret + text
  // + secret; hmac and hmac-sha256 key the text with the secret; any other name falls to the md5
  // form. The digest is upper-case hex.
  std::string text;
  for (const auto& [name, value] : params) {
    if (name == "sign") continue;
    text += name;
    text += value;
  }
  QByteArray digest;
  if (signMethod == "hmac" || signMethod == "hmac-sha256")
    digest = QMessageAuthenticationCode::hash(
        QByteArray::fromStdString(text), QByteArray::fromStdString(secret),
        signMethod == "hmac" ? QCryptographicHash::Md5 : QCryptographicHash::Sha256);
  else
    digest = QCryptographicHash::hash(QByteArray::fromStdString(secret + text + secret),
                                      QCryptographicHash::Md5);
  return digest.toHex().toUpper().toStdString();
}

struct Gateway::Request {
  std::map<std::string, std::string> raw;  // first value of each name
  bool json = false;

  // Tells absent from empty: Handle treats an absent v or format differently from an empty one.
  std::optional<QString> Value(const char* name) const {
    const auto it = raw.find(name);
    if (it == raw.end()) return std::nullopt;
    return QString::fromStdString(it->second);
  }
  QString Text(const char* name) const { return Value(name).value_or(QString()); }
};

Gateway::Gateway(const Catalog& catalog)
    : catalog_(catalog), clock_([] { return QDateTime::currentDateTime(); }) {}

void Gateway::SetClock(std::function<QDateTime()> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

void Gateway::Update(const std::function<void(Catalog&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  // change runs with the mutex held, so a request sees the catalog either before or after it;
  // change must not call this gateway's other locking methods, since std::mutex is not recursive.
  change(catalog_);
}

int Gateway::CallCount(const QString& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A key that was never counted gives 0.
  return calls_.value(key);
}

void Gateway::ResetCallCounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

void Gateway::Register(LoopbackServer& server, const std::string& path) {
  // The handler captures this, so the gateway must outlive the server's use of it.
  const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    const Answer a = Handle(req.method, req.params);
    res.set_content(a.body, a.contentType.c_str());
  };
  server.Get(path, answer);
  server.Post(path, answer);
  // Every other HTTP method is refused in the gateway's own words.
  const std::string pattern = ExactPathPattern(path);
  httplib::Server& raw = server.Raw();
  raw.Put(pattern, answer);
  raw.Delete(pattern, answer);
  raw.Patch(pattern, answer);
  raw.Options(pattern, answer);
}

Gateway::Answer Gateway::Error(const Request& request, int code, const QString& msg, const QString& subCode,
                               const QString& subMsg) {
  QList<Node> children = {Node::Leaf(QStringLiteral("code"), QString::number(code)),
                          Node::Leaf(QStringLiteral("msg"), msg)};
  if (!subCode.isEmpty()) children.append(Node::Leaf(QStringLiteral("sub_code"), subCode));
  if (!subMsg.isEmpty()) children.append(Node::Leaf(QStringLiteral("sub_msg"), subMsg));
  // request_id comes from the answer count, so it changes from one answer to the next; base 36
  // keeps it short.
  children.append(Node::Leaf(QStringLiteral("request_id"), QString::number(0x2f1e3d5b + answers_ * 7919, 36)));
  // The error answer keeps the live order: code, msg, sub_code, sub_msg, request_id.
  return Render(Node::Group(QStringLiteral("error_response"), children), request.json);
}

Gateway::Answer Gateway::Handle(const std::string& httpMethod,
                                const std::multimap<std::string, std::string>& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before any check, so refused requests also change the next request_id.
  ++answers_;
  Request request;
  // The multimap keeps repeated names, but emplace into a map ignores later ones, so with two
  // method parameters the first is the one used and signed.
  for (const auto& [name, value] : params) request.raw.emplace(name, value);  // first one wins
  // Set before the checks so that even early errors follow format=json; only the exact text json
  // selects it.
  request.json = request.Text("format") == QLatin1String("json");

  // HEAD is accepted here alongside GET and POST.
  if (httpMethod != "GET" && httpMethod != "POST" && httpMethod != "HEAD")
    return Error(request, 9, QStringLiteral("Http Action Not Allowed"));

  const QString method = request.Text("method");
  if (method.isEmpty()) return Error(request, 21, QStringLiteral("Missing method"));
  if (method != kItemGet && method != kItemsGet && method != kSellerCatsGet && method != kShareCodeQuery)
    return Error(request, 22, QStringLiteral("Invalid method"));

  const QString key = request.Text("app_key");
  if (key.isEmpty()) return Error(request, 28, QStringLiteral("Missing app key"));
  const CatalogApp* app = catalog_.App(key);
  if (!app)
    return Error(request, 29, QStringLiteral("Invalid app Key"), QStringLiteral("isv.appkey-not-exists"));

  // An empty format is present but neither xml nor json, so it is refused; an absent one means
  // XML.
  if (const auto format = request.Value("format");
      format && *format != QLatin1String("xml") && *format != QLatin1String("json"))
    return Error(request, 23, QStringLiteral("Invalid format"));

  const QDateTime sent =
      QDateTime::fromString(request.Text("timestamp"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // With a timestamp of 10:00:00, a clock at 10:10:00 is 600 s away and passes, while 10:10:01 is
  // 601 s away and fails; a timestamp that does not parse fails the same way.
  if (!sent.isValid() || std::llabs(sent.secsTo(clock_())) > kTimestampWindowSeconds)
    return Error(request, 31, QStringLiteral("Invalid timestamp"));

  const auto version = request.Value("v");
  if (!version)
    return Error(request, 40, QStringLiteral("Missing required arguments"),
                 QStringLiteral("isv.missing-parameter:v"), QStringLiteral("v"));
  if (*version != QLatin1String("2.0"))
    return Error(request, 41, QStringLiteral("Invalid arguments"), QStringLiteral("isv.invalid-parameter:v"),
                 QStringLiteral("v must be 2.0"));

  // md5 (the default), hmac (HMAC-MD5) and hmac-sha256 are checked; any
  // other method cannot verify.
  const QString signMethod = request.Value("sign_method").value_or(QStringLiteral("md5"));
  // The sign must equal the upper-case hex from GatewaySignature exactly, so a lower-case sign
  // fails; every parameter, including sign_method and format, takes part.
  if ((signMethod != QLatin1String("md5") && signMethod != QLatin1String("hmac") &&
       signMethod != QLatin1String("hmac-sha256")) ||
      request.Text("sign") != QString::fromStdString(GatewaySignature(request.raw, app->secret.toStdString(),
                                                                      signMethod.toStdString())))
    return Error(request, 25, QStringLiteral("Invalid signature"));

  // Counted only after the signature passes, and counted even when refused, so once over the limit
  // every later call stays refused until ResetCallCounts. With call_limit 2 the third call is the
  // first refused; with 0 the first call is.
  const int calls = ++calls_[key];
  if (app->callLimit >= 0 && calls > app->callLimit)
    return Error(request, 7, QStringLiteral("App Call Limited"),
                 QStringLiteral("accesscontrol.limited-by-app-api-access-count"),
                 QStringLiteral("This ban will last for %1 more seconds").arg(app->banSeconds));

  if (method == kItemGet) return ItemGet(request);
  if (method == kItemsGet) return ItemsGet(request);
  if (method == kShareCodeQuery) return ShareCodeQuery(request);
  // The method name was already checked against the four, so the one left is the seller categories
  // query.
  return SellerCatsGet(request);
}

namespace {

// The first missing one of `names`, if any.
std::optional<QString> MissingArgument(const std::map<std::string, std::string>& raw,
                                       std::initializer_list<const char*> names) {
  // Names are checked in the given order, so when both are absent, fields is named first; a value
  // of only spaces counts as missing.
  for (const char* name : names) {
    const auto it = raw.find(name);
    if (it == raw.end() || QString::fromStdString(it->second).trimmed().isEmpty()) return QString::fromLatin1(name);
  }
  return std::nullopt;
}

}  // namespace

Gateway::Answer Gateway::ItemGet(const Request& request) {
  if (const auto missing = MissingArgument(request.raw, {"fields", "num_iid"}))
    return Error(request, 40, QStringLiteral("Missing required arguments"),
                 QStringLiteral("isv.missing-parameter:") + *missing, *missing);
  // Trimmed before the digit check, so " 123 " is looked up as 123.
  const QString numIid = request.Text("num_iid").trimmed();
  if (!IsDigits(numIid))
    return Error(request, 41, QStringLiteral("Invalid arguments"), QStringLiteral("isv.invalid-parameter:num_iid"),
                 QStringLiteral("num_iid"));
  const CatalogItem* item = catalog_.Item(numIid);
  if (!item)
    return Error(request, 15, QStringLiteral("Remote service error"),
                 QStringLiteral("isv.item-get-service-error:ITEM_NOT_FOUND"), QStringLiteral("该商品不存在"));
  // A deleted item is known but gets its own sub_code, apart from an unknown id.
  if (item->deleted)
    return Error(request, 15, QStringLiteral("Remote service error"),
                 QStringLiteral("isv.item-is-delete:invalid-numIid-or-iid"), QStringLiteral("该商品已被删除"));
  // Unknown or absent field names are passed over, so the answer may hold an empty item element.
  const Node itemNode = ItemNode(*item, FieldSelection(request.Text("fields")));
  return Render(Node::Group(QStringLiteral("item_get_response"), {itemNode}), request.json);
}

Gateway::Answer Gateway::ItemsGet(const Request& request) {
  if (const auto missing = MissingArgument(request.raw, {"fields", "nicks"}))
    return Error(request, 40, QStringLiteral("Missing required arguments"),
                 QStringLiteral("isv.missing-parameter:") + *missing, *missing);

  QList<const CatalogItem*> found;
  // Each nick is trimmed and an unknown nick adds nothing; items keep shop-list order, and an item
  // listed by two requested shops appears once, where first found.
  for (const QString& nick : request.Text("nicks").split(QLatin1Char(','))) {
    for (const CatalogItem* item : catalog_.ShopItems(nick.trimmed()))
      // The listing holds the items on sale: those in the warehouse
      // ("instock") are left out, as the platform's listing does.
      if (!item->deleted && item->Field(QStringLiteral("approve_status")) != QLatin1String("instock") &&
          !found.contains(item))
        found.append(item);
  }

  // order_by "field" or "field:asc" / "field:desc"; items without the field last.
  const QStringList order = request.Text("order_by").split(QLatin1Char(':'));
  const QString orderField = order.value(0).trimmed();
  // Any direction but desc, including none or asc, sorts ascending.
  const bool descending = order.value(1).trimmed() == QLatin1String("desc");
  if (!orderField.isEmpty()) {
    std::stable_sort(found.begin(), found.end(), [&](const CatalogItem* a, const CatalogItem* b) {
      const QString x = a->Field(orderField);
      const QString y = b->Field(orderField);
      // Items lacking the field sort after those that have it, in either direction; two items
      // lacking it keep their order.
      if (x.isEmpty() || y.isEmpty()) return !x.isEmpty() && y.isEmpty();
      bool xn = false, yn = false;
      const double xv = x.toDouble(&xn), yv = y.toDouble(&yn);
      // Comparison is numeric when both values parse as numbers, so "9" comes before "10";
      // otherwise it is a plain string comparison, where "10" comes before "9".
      const int cmp = (xn && yn) ? (xv < yv ? -1 : xv > yv ? 1 : 0) : QString::compare(x, y);
      return descending ? cmp > 0 : cmp < 0;
    });
  }

  const QString pageNoText = request.Text("page_no");
  const QString pageSizeText = request.Text("page_size");
  // page_no 0 becomes 1, and an absent or non-digit page_no is 1; page_size is clamped to 1..200,
  // or is 40 when absent or not digits.
  const int pageNo = IsDigits(pageNoText) ? std::max(1, pageNoText.toInt()) : 1;
  const int pageSize = IsDigits(pageSizeText) ? std::clamp(pageSizeText.toInt(), 1, kMaxPageSize) : kDefaultPageSize;

  const FieldSelection selection(request.Text("fields"));
  Node items = Node::Group(QStringLiteral("items"), {}, true);
  // Page 2 of size 40 takes positions 40 to 79; a page past the end takes nothing.
  for (qsizetype i = qsizetype(pageNo - 1) * pageSize; i < found.size() && i < qsizetype(pageNo) * pageSize; ++i)
    items.children.append(ItemNode(*found.at(i), selection));

  Node root = Node::Group(QStringLiteral("items_get_response"));
  // An empty page omits the items element, while total_results carries the full count of matching
  // items, not the page's.
  if (!items.children.isEmpty()) root.children.append(items);
  root.children.append(Node::Leaf(QStringLiteral("total_results"), QString::number(found.size())));
  return Render(root, request.json);
}

Gateway::Answer Gateway::ShareCodeQuery(const Request& request) {
  if (const auto missing = MissingArgument(request.raw, {"password_content"}))
    return Error(request, 40, QStringLiteral("Missing required arguments"),
                 QStringLiteral("isv.missing-parameter:") + *missing, *missing);
  // The content may be the code with its marks or the whole share text:
  // the first code of the catalog it holds counts.
  const QString content = request.Text("password_content");
  // Codes are the keys under the catalog's share_codes, visited in the object's key order; the
  // first key found anywhere in the content wins, and empty keys are skipped.
  const QJsonObject codes = catalog_.json.value(QStringLiteral("share_codes")).toObject();
  for (auto it = codes.begin(); it != codes.end(); ++it) {
    if (it.key().isEmpty() || !content.contains(it.key())) continue;
    // A non-string value gives an empty url.
    const QString url = it.value().toString();
    // The children are already in name order, so this answer is not sorted.
    Node root = Node::Group(QStringLiteral("wireless_share_tpwd_query_response"),
                            {Node::Leaf(QStringLiteral("content"), QStringLiteral("分享的宝贝")),
                             Node::Leaf(QStringLiteral("native_url"), QStringLiteral("tbopen://m.taobao.com/tbopen/index.html?h5Url=") + url),
                             Node::Leaf(QStringLiteral("pic_url"), QString()),
                             Node::Leaf(QStringLiteral("suc"), QStringLiteral("true")),
                             Node::Leaf(QStringLiteral("url"), url)});
    return Render(root, request.json);
  }
  return Error(request, 15, QStringLiteral("Remote service error"),
               QStringLiteral("isv.tpwd-query-failed:PASSWORD_NOT_FOUND"), QStringLiteral("口令不存在或已过期"));
}

Gateway::Answer Gateway::SellerCatsGet(const Request& request) {
  if (const auto missing = MissingArgument(request.raw, {"nick"}))
    return Error(request, 40, QStringLiteral("Missing required arguments"),
                 QStringLiteral("isv.missing-parameter:") + *missing, *missing);
  Node root = Node::Group(QStringLiteral("sellercats_list_get_response"));
  // The nick is matched exactly, without trimming.
  const CatalogShop* shop = catalog_.Shop(request.Text("nick"));
  // An unknown shop, or one without categories, gets an empty response element instead of an
  // error.
  if (shop && !shop->categories.isEmpty()) {
    Node cats = Node::Group(QStringLiteral("seller_cats"), {}, true);
    for (const SellerCategory& c : shop->categories) {
      Node cat = Node::Group(QStringLiteral("seller_cat"),
                             {Node::Leaf(QStringLiteral("cid"), c.cid), Node::Leaf(QStringLiteral("name"), c.name),
                              Node::Leaf(QStringLiteral("parent_cid"), c.parentCid),
                              Node::Leaf(QStringLiteral("sort_order"), c.sortOrder),
                              Node::Leaf(QStringLiteral("type"), c.type)});
      // pic_url appears only when set; SortChildren then places it among the others by name.
      if (!c.picUrl.isEmpty()) cat.children.append(Node::Leaf(QStringLiteral("pic_url"), c.picUrl));
      cat.SortChildren();
      cats.children.append(cat);
    }
    root.children.append(cats);
  }
  return Render(root, request.json);
}

}  // namespace sandbox
