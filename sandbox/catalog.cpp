/*
 * Turns catalog JSON into a Catalog. The text is parsed, every string value has its ${name}
 * variables replaced, and then apps, items and shops are read in that order by a Loader. The
 * Loader checks each member and writes the first problem, with its place, into the caller's error
 * text. Shops come after items because a shop's explicit list must name items already loaded, and
 * a shop may append generated items. MatchSellers then gives each item without a nick the first
 * shop that lists it, and fills the lists of shops that gave none. Item lookups use a num_iid
 * index that falls back to a scan when stale, and the caller's Catalog is written only when every
 * step succeeds.
 */
#include "catalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace sandbox {

namespace {

// Item keys that steer the world rather than name platform fields.
bool IsPlatformList(const QString& key) {
  // Only these three keys must be lists of objects; Item refuses any other shape for them, while
  // other array keys are kept only when every entry is an object.
  return key == QLatin1String("item_imgs") || key == QLatin1String("prop_imgs") || key == QLatin1String("skus");
}

// Keys the Item loop passes over: "deleted" and "verbatim" are read separately after it, and any
// key starting with an underscore stays only in the item's json.
bool IsControlKey(const QString& key) {
  return key == QLatin1String("deleted") || key == QLatin1String("verbatim") ||
         key.startsWith(QLatin1Char('_'));
}

// Recurses through arrays and objects and substitutes in string values only; object keys, numbers,
// booleans and null come back unchanged, so substitution cannot change a value's type before the
// loader checks it.
QJsonValue Substitute(const QJsonValue& value, const QMap<QString, QString>& variables) {
  if (value.isString()) return SubstituteVariables(value.toString(), variables);
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(Substitute(v, variables));
    return out;
  }
  if (value.isObject()) {
    QJsonObject out;
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it) out.insert(it.key(), Substitute(it.value(), variables));
    return out;
  }
  return value;
}

// A scalar JSON value as the platform would write it.
bool ScalarText(const QJsonValue& value, QString& out) {
  switch (value.type()) {
    case QJsonValue::String:
      out = value.toString();
      return true;
    case QJsonValue::Bool:
      out = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      return true;
    // Whole numbers under 1e15 print without a fraction, so 12.0 gives "12" and an id of
    // 60000000001 stays plain digits; other numbers use up to 15 significant digits, so 0.5 gives
    // "0.5" and 1e16 gives "1e+16".
    case QJsonValue::Double: {
      const double d = value.toDouble();
      out = (d == std::floor(d) && std::abs(d) < 1e15) ? QString::number(static_cast<long long>(d))
                                                       : QString::number(d, 'g', 15);
      return true;
    }
    // Null counts as a scalar with empty text, so a required member given as null fails Text's
    // non-empty check, and an optional one replaces its default with empty text.
    case QJsonValue::Null:
      out.clear();
      return true;
    // Arrays, objects and undefined values are not scalars; Text treats false as a type problem,
    // while Item goes on to try the group and list branches.
    default:
      return false;
  }
}

// The whole text must be ASCII digits, so an empty text, a sign, spaces or a decimal point all
// fail.
bool IsDecimalNumber(const QString& text) {
  static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
  return kDigits.match(text).hasMatch();
}

// Items a shop asks for by number ("generated_items": N, numbered from
// "generated_first_id"), so that a catalog of a big shop stays small.
// Each has a title, a price and a stock figure; they go at the end of the
// catalog's items and of the shop's explicit list, if it has one.
bool GenerateShopItems(const QJsonObject& object, const QString& nick, QList<CatalogItem>& items,
                       QStringList* list, QString& problem) {
  const QJsonValue count = object.value(QStringLiteral("generated_items"));
  // When the key is absent no items are generated and the shop is still valid.
  if (count.isUndefined()) return true;
  // A fraction, a negative count or one above 100000 is refused before toInt below, so the loop
  // count is exact.
  if (!count.isDouble() || count.toDouble() < 0 || count.toDouble() > 100000 ||
      count.toDouble() != std::floor(count.toDouble())) {
    problem = QStringLiteral("\"generated_items\" must be a whole number from 0 to 100000");
    return false;
  }
  // This first id is used when the shop gives none; a given id may be a JSON number or a text,
  // since ScalarText turns both into digits.
  QString firstText = QStringLiteral("60000000001");
  if (object.contains(QStringLiteral("generated_first_id")) &&
      (!ScalarText(object.value(QStringLiteral("generated_first_id")), firstText) || !IsDecimalNumber(firstText))) {
    problem = QStringLiteral("\"generated_first_id\" must be a decimal number");
    return false;
  }
  // These are the ids already loaded, including items generated by earlier shops, so a range that
  // overlaps another shop's range is refused.
  QSet<QString> known;
  for (const CatalogItem& item : items) known.insert(item.numIid);
  const qulonglong first = firstText.toULongLong();
  for (int i = 0; i < count.toInt(); ++i) {
    CatalogItem item;
    // Ids run consecutively: with the default first id and a count of 3 they are 60000000001,
    // 60000000002 and 60000000003.
    item.numIid = QString::number(first + i);
    if (known.contains(item.numIid)) {
      problem = QStringLiteral("generated num_iid %1 appears twice").arg(item.numIid);
      return false;
    }
    item.nick = nick;
    item.scalars.insert(QStringLiteral("num_iid"), item.numIid);
    item.scalars.insert(QStringLiteral("nick"), nick);
    // One pass of arg(): a nick holding "%1" or "%2" stays as it is.
    item.scalars.insert(QStringLiteral("title"), QStringLiteral("%1 宝贝%2").arg(nick, QString::number(i + 1)));
    // Prices cycle from 10.00 to 99.00: index 0 gets 10.00, index 89 gets 99.00 and index 90 wraps
    // back to 10.00.
    item.scalars.insert(QStringLiteral("price"), QStringLiteral("%1.00").arg(10 + i % 90));
    item.scalars.insert(QStringLiteral("num"), QStringLiteral("100"));
    items.append(item);
    // A null list means the shop takes its items by nick; MatchSellers then adds these items
    // because their nick is the shop's.
    if (list) list->append(item.numIid);
  }
  return true;
}

// Checks one object at a time for LoadApps, LoadItems and LoadShops. Every check returns false
// through Fail, so a load stops at the first problem. defaultLists_ carries the shops without an
// explicit item list from Shop on to LoadShops and MatchSellers.
class Loader {
 public:
  explicit Loader(QString* error) : error_(error) {}

  bool Fail(const QString& where, const QString& problem) {
    // Messages read "catalog: WHERE: PROBLEM", e.g. "catalog: apps[0]: "secret" is missing"; with
    // a null error pointer only false is returned.
    if (error_) *error_ = QStringLiteral("catalog: ") + where + QStringLiteral(": ") + problem;
    return false;
  }

  // A required or optional scalar member of `object`.
  bool Text(const QJsonObject& object, const QString& key, const QString& where, bool required,
            QString& out) {
    // An absent optional member leaves `out` as it was, so struct defaults such as parentCid "0"
    // survive.
    if (!object.contains(key)) {
      if (required) return Fail(where, QStringLiteral("\"%1\" is missing").arg(key));
      return true;
    }
    if (!ScalarText(object.value(key), out) || (required && out.isEmpty()))
      return Fail(where, QStringLiteral("\"%1\" must be a non-empty text or number").arg(key));
    return true;
  }

  bool ArrayOfObjects(const QJsonObject& object, const QString& key, const QString& where,
                      QJsonArray& out) {
    // An absent key succeeds with `out` untouched; a present list must hold only objects, and the
    // message names the first index that is not one.
    if (!object.contains(key)) return true;
    const QJsonValue value = object.value(key);
    if (!value.isArray()) return Fail(where, QStringLiteral("\"%1\" must be a list").arg(key));
    out = value.toArray();
    for (int i = 0; i < out.size(); ++i)
      if (!out.at(i).isObject())
        return Fail(where, QStringLiteral("\"%1\"[%2] must be an object").arg(key).arg(i));
    return true;
  }

  bool App(const QJsonObject& object, int index, CatalogApp& app) {
    const QString where = QStringLiteral("apps[%1]").arg(index);
    if (!Text(object, QStringLiteral("key"), where, true, app.key)) return false;
    // The key must be non-empty and all digits; a JSON number such as 12345 passes as the text
    // "12345".
    if (!IsDecimalNumber(app.key))
      return Fail(where, QStringLiteral("\"key\" must be a decimal number, not \"%1\"").arg(app.key));
    if (!Text(object, QStringLiteral("secret"), where, true, app.secret)) return false;
    // Both limits are optional and keep their struct defaults when absent; a present value must be
    // a whole JSON number of 0 or more, so a text such as "5" is refused.
    for (const auto& [key, target] : {std::pair{QStringLiteral("call_limit"), &app.callLimit},
                                      std::pair{QStringLiteral("ban_seconds"), &app.banSeconds}}) {
      if (!object.contains(key)) continue;
      const QJsonValue v = object.value(key);
      if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() != std::floor(v.toDouble()))
        return Fail(where, QStringLiteral("\"%1\" must be a whole number of 0 or more").arg(key));
      *target = v.toInt();
    }
    return true;
  }

  bool Shop(const QJsonObject& object, int index, CatalogShop& shop) {
    QString where = QStringLiteral("shops[%1]").arg(index);
    // The nick is read first so that every later message can name the shop, as in "shops[1]
    // (NICK)".
    if (!Text(object, QStringLiteral("nick"), where, true, shop.nick)) return false;
    where += QStringLiteral(" (%1)").arg(shop.nick);
    // The object is kept as loaded, so keys this loader does not read stay with the shop.
    shop.json = object;
    QJsonArray categories;
    if (!ArrayOfObjects(object, QStringLiteral("categories"), where, categories)) return false;
    for (int i = 0; i < categories.size(); ++i) {
      const QJsonObject c = categories.at(i).toObject();
      const QString at = where + QStringLiteral(" categories[%1]").arg(i);
      SellerCategory category;
      if (!Text(c, QStringLiteral("cid"), at, true, category.cid) ||
          !Text(c, QStringLiteral("name"), at, true, category.name) ||
          !Text(c, QStringLiteral("parent_cid"), at, false, category.parentCid) ||
          !Text(c, QStringLiteral("type"), at, false, category.type) ||
          !Text(c, QStringLiteral("sort_order"), at, false, category.sortOrder) ||
          !Text(c, QStringLiteral("pic_url"), at, false, category.picUrl))
        return false;
      // A category without a sort_order takes its 1-based place: the third entry gets "3".
      if (category.sortOrder.isEmpty()) category.sortOrder = QString::number(i + 1);
      shop.categories.append(category);
    }
    // Explicit list entries may be numbers or texts but not empty or null; ids that match no item
    // are caught later in LoadShops, once the items exist.
    if (object.contains(QStringLiteral("items"))) {
      const QJsonValue items = object.value(QStringLiteral("items"));
      if (!items.isArray()) return Fail(where, QStringLiteral("\"items\" must be a list of item numbers"));
      for (const QJsonValue& v : items.toArray()) {
        QString id;
        if (!ScalarText(v, id) || id.isEmpty())
          return Fail(where, QStringLiteral("\"items\" must be a list of item numbers"));
        shop.itemIds.append(id);
      }
    } else {
      // Without a list, the shop's index is remembered, and MatchSellers fills the list with every
      // item whose nick is this shop's.
      shop.itemIds = QStringList();
      defaultLists_.insert(index);
    }
    return true;
  }

  bool Item(const QJsonObject& object, int index, CatalogItem& item) {
    QString where = QStringLiteral("items[%1]").arg(index);
    // num_iid must be digits; like nick, it also lands in scalars through the loop below, so
    // answers can select it as a field.
    if (!Text(object, QStringLiteral("num_iid"), where, true, item.numIid)) return false;
    if (!IsDecimalNumber(item.numIid))
      return Fail(where, QStringLiteral("\"num_iid\" must be a decimal number, not \"%1\"").arg(item.numIid));
    where += QStringLiteral(" (num_iid %1)").arg(item.numIid);
    item.json = object;

    // Each member goes into at most one of scalars, groups or lists, chosen by its JSON type;
    // control keys and the skipped arrays stay only in json.
    for (auto it = object.begin(); it != object.end(); ++it) {
      const QString key = it.key();
      if (IsControlKey(key)) continue;
      const QJsonValue value = it.value();
      QString text;
      if (ScalarText(value, text)) {
        item.scalars.insert(key, text);
      } else if (value.isObject()) {
        QMap<QString, QString> children;
        const QJsonObject group = value.toObject();
        for (auto c = group.begin(); c != group.end(); ++c) {
          QString childText;
          if (!ScalarText(c.value(), childText))
            return Fail(where, QStringLiteral("\"%1.%2\" must be a text or number").arg(key, c.key()));
          children.insert(c.key(), childText);
        }
        item.groups.insert(key, children);
      } else if (value.isArray()) {
        QJsonArray entries;
        if (IsPlatformList(key)) {
          if (!ArrayOfObjects(object, key, where, entries)) return false;
        } else {
          // Other lists are answered only when they hold entries like a
          // platform list; anything else is a hint for another host.
          entries = value.toArray();
          // An empty array passes all_of and is stored as an empty list; a list with any
          // non-object entry is skipped without error.
          if (!std::all_of(entries.begin(), entries.end(), [](const QJsonValue& e) { return e.isObject(); }))
            continue;
        }
        QList<QMap<QString, QString>> list;
        for (int i = 0; i < entries.size(); ++i) {
          QMap<QString, QString> entry;
          const QJsonObject e = entries.at(i).toObject();
          for (auto c = e.begin(); c != e.end(); ++c) {
            QString childText;
            if (!ScalarText(c.value(), childText))
              return Fail(where,
                          QStringLiteral("\"%1\"[%2].%3 must be a text or number").arg(key).arg(i).arg(c.key()));
            entry.insert(c.key(), childText);
          }
          // Pictures are numbered by their place unless the catalog says otherwise.
          if ((key == QLatin1String("item_imgs") || key == QLatin1String("prop_imgs")) &&
              !entry.contains(QStringLiteral("position")))
            entry.insert(QStringLiteral("position"), QString::number(i));
          list.append(entry);
        }
        item.lists.insert(key, list);
      }
    }
    // Fields the platform's model defines with children must have them.
    for (const QString& key : {QStringLiteral("location"), QStringLiteral("food_security")})
      if (object.contains(key) && !object.value(key).isObject())
        return Fail(where, QStringLiteral("\"%1\" must be an object").arg(key));
    // A scalar given for one of these keys was already stored by the loop above; failing here
    // drops the item and the whole load.
    for (const QString& key : {QStringLiteral("item_imgs"), QStringLiteral("prop_imgs"), QStringLiteral("skus")})
      if (object.contains(key) && !object.value(key).isArray())
        return Fail(where, QStringLiteral("\"%1\" must be a list").arg(key));

    const QJsonValue deleted = object.value(QStringLiteral("deleted"));
    if (!deleted.isUndefined() && !deleted.isBool())
      return Fail(where, QStringLiteral("\"deleted\" must be true or false"));
    // Absent means false; any non-boolean value, including 0 or "true", was refused above.
    item.deleted = deleted.toBool(false);
    const QJsonValue verbatim = object.value(QStringLiteral("verbatim"));
    if (!verbatim.isUndefined()) {
      if (!verbatim.isArray()) return Fail(where, QStringLiteral("\"verbatim\" must be a list of field names"));
      for (const QJsonValue& v : verbatim.toArray()) item.verbatim.append(v.toString());
    }
    // The nick comes from the item's own scalar and may be empty; MatchSellers later fills it from
    // a listing shop or fails.
    item.nick = item.scalars.value(QStringLiteral("nick"));
    return true;
  }

  QSet<int> defaultLists_;  // shops whose item list follows the items' nicks

 private:
  QString* error_;
};

}  // namespace

// Gives one url per item_imgs entry, in catalog order; an entry without a url gives empty text,
// and an item without pictures gives an empty list.
QStringList CatalogItem::PictureUrls() const {
  QStringList urls;
  for (const auto& entry : lists.value(QStringLiteral("item_imgs"))) urls << entry.value(QStringLiteral("url"));
  return urls;
}

const CatalogApp* Catalog::App(const QString& key) const {
  // A linear scan; LoadApps uses it to refuse a second app with the same key, so the first match
  // is the only one.
  for (const CatalogApp& app : apps)
    if (app.key == key) return &app;
  return nullptr;
}

const CatalogShop* Catalog::Shop(const QString& nick) const {
  // A linear scan by exact, case-sensitive nick; LoadShops uses it to refuse duplicate nicks.
  for (const CatalogShop& shop : shops)
    if (shop.nick == nick) return &shop;
  return nullptr;
}

void Catalog::IndexItems() {
  // The whole map is rebuilt, so positions match `items` again after appends or removals, provided
  // this runs afterwards.
  itemIndex_.clear();
  for (qsizetype i = 0; i < items.size(); ++i) itemIndex_.insert(items.at(i).numIid, i);
}

qsizetype Catalog::FindItem(const QString& numIid) const {
  // The index entry counts only if that position still holds the same num_iid; for a stale index
  // or an id added by hand, the scan finds the first item with that id.
  const qsizetype at = itemIndex_.value(numIid, -1);
  if (at >= 0 && at < items.size() && items.at(at).numIid == numIid) return at;
  // Items changed since the index was made: look them through.
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items.at(i).numIid == numIid) return i;
  return -1;
}

const CatalogItem* Catalog::Item(const QString& numIid) const {
  const qsizetype at = FindItem(numIid);
  return at < 0 ? nullptr : &items.at(at);
}

CatalogItem* Catalog::Item(const QString& numIid) {
  const qsizetype at = FindItem(numIid);
  // The pointer points into `items` and becomes invalid when that list reallocates.
  return at < 0 ? nullptr : &items[at];
}

QList<const CatalogItem*> Catalog::ShopItems(const QString& nick) const {
  QList<const CatalogItem*> out;
  // Listed ids that match no item are skipped, an id listed twice gives the item twice, and an
  // unknown nick gives an empty list.
  if (const CatalogShop* shop = Shop(nick))
    for (const QString& id : shop->itemIds)
      if (const CatalogItem* item = Item(id)) out.append(item);
  return out;
}

QString SubstituteVariables(QString text, const QMap<QString, QString>& variables) {
  if (!text.contains(QLatin1String("${"))) return text;
  // Names are applied in QMap key order, so a value holding ${other} is replaced in turn when
  // other sorts later: with a = "${b}" and b = "x", "${a}" becomes "x". Names not in the map stay
  // as written.
  for (auto it = variables.begin(); it != variables.end(); ++it)
    text.replace(QStringLiteral("${") + it.key() + QLatin1Char('}'), it.value());
  return text;
}

bool LoadCatalog(const QString& path, const QMap<QString, QString>& variables, Catalog& out,
                 QString* error) {
  QFile file(path);
  // A read failure reports the path and the system's reason; parsing and checking are left to
  // LoadCatalogText.
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("catalog: cannot read %1: %2").arg(path, file.errorString());
    return false;
  }
  return LoadCatalogText(file.readAll(), variables, out, error);
}

namespace {

bool LoadApps(Loader& loader, Catalog& catalog) {
  int index = 0;
  // LoadCatalogText has already refused an "apps" that is not a list, so this walks its entries.
  for (const QJsonValue& v : catalog.json.value(QStringLiteral("apps")).toArray()) {
    CatalogApp app;
    if (!v.isObject())
      return loader.Fail(QStringLiteral("apps[%1]").arg(index),
                         QStringLiteral("must be an object"));
    if (!loader.App(v.toObject(), index, app)) return false;
    // Checked against the apps appended so far, so the second of two equal keys is the one
    // reported.
    if (catalog.App(app.key))
      return loader.Fail(QStringLiteral("apps[%1]").arg(index),
                         QStringLiteral("key %1 appears twice").arg(app.key));
    catalog.apps.append(app);
    ++index;
  }
  return true;
}

bool LoadItems(Loader& loader, Catalog& catalog) {
  int index = 0;
  QSet<QString> seen;
  for (const QJsonValue& v : catalog.json.value(QStringLiteral("items")).toArray()) {
    CatalogItem item;
    if (!v.isObject())
      return loader.Fail(QStringLiteral("items[%1]").arg(index),
                         QStringLiteral("must be an object"));
    if (!loader.Item(v.toObject(), index, item)) return false;
    // Duplicates are found with a set instead of Item, because the index is built only after all
    // items are in.
    if (seen.contains(item.numIid))
      return loader.Fail(QStringLiteral("items[%1]").arg(index),
                         QStringLiteral("num_iid %1 appears twice").arg(item.numIid));
    seen.insert(item.numIid);
    catalog.items.append(item);
    ++index;
  }
  // LoadShops looks up listed ids through Item, so the index must be current before shops are
  // read.
  catalog.IndexItems();
  return true;
}

// The shops, after the items they list; a shop may generate items of its own.
bool LoadShops(Loader& loader, Catalog& catalog) {
  int index = 0;
  for (const QJsonValue& v : catalog.json.value(QStringLiteral("shops")).toArray()) {
    CatalogShop shop;
    if (!v.isObject())
      return loader.Fail(QStringLiteral("shops[%1]").arg(index),
                         QStringLiteral("must be an object"));
    if (!loader.Shop(v.toObject(), index, shop)) return false;
    if (catalog.Shop(shop.nick))
      return loader.Fail(QStringLiteral("shops[%1]").arg(index),
                         QStringLiteral("nick %1 appears twice").arg(shop.nick));
    // Only the explicit list is checked, and before this shop generates its own items, so a shop
    // can list items generated by earlier shops but not its own.
    for (const QString& id : shop.itemIds)
      if (!catalog.Item(id))
        return loader.Fail(QStringLiteral("shops[%1] (%2)").arg(index).arg(shop.nick),
                           QStringLiteral("item %1 is not in \"items\"").arg(id));
    QString generated;
    // A shop without its own list passes nullptr, so generated items are not listed twice when
    // MatchSellers adds them by nick.
    if (!GenerateShopItems(v.toObject(), shop.nick, catalog.items,
                           loader.defaultLists_.contains(index) ? nullptr : &shop.itemIds,
                           generated))
      return loader.Fail(QStringLiteral("shops[%1] (%2)").arg(index).arg(shop.nick), generated);
    // Rebuilt after each shop, because generation appends to items and the next shop's list check
    // goes through Item.
    catalog.IndexItems();
    catalog.shops.append(shop);
    ++index;
  }
  return true;
}

// Items name their seller, or take the first shop that lists them; a shop
// without its own list sells the items that name it.
bool MatchSellers(Loader& loader, Catalog& catalog) {
  // An item in several lists takes the earliest shop in catalog order; the nick also goes into
  // scalars so that answers carry it.
  for (CatalogItem& item : catalog.items) {
    if (item.nick.isEmpty()) {
      for (const CatalogShop& shop : catalog.shops)
        if (shop.itemIds.contains(item.numIid)) {
          item.nick = shop.nick;
          item.scalars.insert(QStringLiteral("nick"), shop.nick);
          break;
        }
    }
    if (item.nick.isEmpty())
      return loader.Fail(QStringLiteral("item %1").arg(item.numIid),
                         QStringLiteral("has no \"nick\" and no shop lists it"));
  }
  // Runs after every nick is settled, so items that got their nick from another shop's list also
  // join a shop that gave no list of its own, in items order.
  for (int i : loader.defaultLists_) {
    CatalogShop& shop = catalog.shops[i];
    for (const CatalogItem& item : catalog.items)
      if (item.nick == shop.nick) shop.itemIds.append(item.numIid);
  }
  return true;
}

}  // namespace

bool LoadCatalogText(const QByteArray& json, const QMap<QString, QString>& variables, Catalog& out,
                     QString* error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  Loader loader(error);
  if (parseError.error != QJsonParseError::NoError) {
    const int line = json.left(parseError.offset).count('\n') + 1;
    return loader.Fail(QStringLiteral("line %1 (offset %2)").arg(line).arg(parseError.offset),
                       QStringLiteral("invalid JSON: ") + parseError.errorString());
  }
  if (!document.isObject())
    return loader.Fail(QStringLiteral("top level"), QStringLiteral("must be an object"));

  Catalog catalog;
  // Substitution covers the whole document before any check, so each later check and each json
  // member sees the substituted strings.
  catalog.json = Substitute(document.object(), variables).toObject();
  // All three lists must be present, even if empty, before anything is read.
  for (const QString& key :
       {QStringLiteral("apps"), QStringLiteral("shops"), QStringLiteral("items")}) {
    if (!catalog.json.value(key).isArray())
      return loader.Fail(QStringLiteral("top level"),
                         QStringLiteral("\"%1\" must be a list").arg(key));
  }
  // The order matters: apps, then items, then the shops that name items, then seller matching,
  // which needs both.
  if (!LoadApps(loader, catalog) || !LoadItems(loader, catalog) || !LoadShops(loader, catalog) ||
      !MatchSellers(loader, catalog))
    return false;
  // `out` is replaced only here, so a failed load leaves the caller's catalog as it was.
  out = catalog;
  return true;
}

}  // namespace sandbox
