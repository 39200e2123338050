// The data behind the offline world: the App credentials the gateway knows,
// the shops with their categories and item lists, and the items with every
// field the open platform would answer for them.
//
// A catalog is JSON (see docs/sandbox.md). It holds no ports: addresses use
// variables such as ${picspace} that are substituted in every string value
// at load time; a variable the map does not name is left as it is, so that
// a world can load a catalog once to learn its shops before it has their
// addresses. Keys the loader does not know are ignored and kept in the
// `json` members, so that other parts of the world can carry their own hints.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace sandbox {

struct CatalogApp {
  QString key;     // a decimal number
  QString secret;  // 32 hex digits in the demo; any text is accepted
  // Calls the gateway answers before it refuses every further call of this
  // key with code 7; -1 for no limit, 0 for an app limited from the first call.
  int callLimit = -1;
  int banSeconds = 2;  // named in the refusal's sub_msg
};

struct SellerCategory {
  QString cid;
  QString name;
  QString parentCid = QStringLiteral("0");
  QString type = QStringLiteral("manual_type");
  QString sortOrder;  // empty: the category's place in the shop's list
  QString picUrl;
};

struct CatalogShop {
  QString nick;
  QList<SellerCategory> categories;
  // The items the shop sells, in list order; by default the items whose nick
  // is the shop's. Several shops may list the same item.
  QStringList itemIds;
  QJsonObject json;  // the shop's object as loaded
};

// One item as the platform's data model holds it. Field names are the
// platform's: scalar fields (title, cid, price, desc, ...), groups with
// children (location, food_security), and lists of entries under their
// wrapper name (item_imgs, prop_imgs, skus), each entry a map of children.
struct CatalogItem {
  QString numIid;
  QString nick;
  bool deleted = false;
  QMap<QString, QString> scalars;
  QMap<QString, QMap<QString, QString>> groups;
  QMap<QString, QList<QMap<QString, QString>>> lists;
  // Fields written into answers as they stand, without entity escaping (for
  // answers that carry entities XML does not define, such as &le;).
  QStringList verbatim;
  QJsonObject json;  // the item's object as loaded

  QString Field(const QString& name) const { return scalars.value(name); }
  // The url of each item picture, in list order.
  QStringList PictureUrls() const;
};

struct Catalog {
  QList<CatalogApp> apps;
  QList<CatalogShop> shops;
  QList<CatalogItem> items;
  QJsonObject json;  // the whole catalog as loaded

  const CatalogApp* App(const QString& key) const;
  const CatalogShop* Shop(const QString& nick) const;
  const CatalogItem* Item(const QString& numIid) const;
  CatalogItem* Item(const QString& numIid);
  // The items of a shop's list, in list order (unknown ids skipped).
  QList<const CatalogItem*> ShopItems(const QString& nick) const;

  // Item lookups go through an index by num_iid (catalogs of generated shops
  // hold many thousands of items); call after changing `items` by hand.
  void IndexItems();

 private:
  qsizetype FindItem(const QString& numIid) const;
  QHash<QString, qsizetype> itemIndex_;
};

// Loads a catalog file or text. `variables` maps names without "${ }"
// ("picspace", "foreign", "itemhost", "shop:NICK") to their values. False
// with `error` naming the problem (and where) for invalid JSON, a missing or
// mistyped required field, a duplicate item or an unknown item in a shop.
bool LoadCatalog(const QString& path, const QMap<QString, QString>& variables, Catalog& out,
                 QString* error);
bool LoadCatalogText(const QByteArray& json, const QMap<QString, QString>& variables, Catalog& out,
                     QString* error);

// Replaces "${name}" by its value for every entry of `variables`.
QString SubstituteVariables(QString text, const QMap<QString, QString>& variables);

}  // namespace sandbox
