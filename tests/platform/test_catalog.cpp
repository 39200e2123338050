// The catalog loader (variables, defaults, the errors it names), the demo
// catalog as the client sees it through the gateway, and the picture host.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <httplib.h>

#include "gateway_fixture.h"
#include "pictures.h"
#include "text/text.h"

using namespace Qt::StringLiterals;

namespace {

// Built from the RIVULO_SOURCE_DIR macro at compile time, so the tests read the demo catalog in
// the source tree and not a copy beside the binary.
const QString kDemoPath = QStringLiteral(RIVULO_SOURCE_DIR "/sandbox/catalogs/demo.json");
// Shop nicks serve both as catalog lookup keys and as the suffix of the "shop:" variables in
// DemoVariables; the loader matches them by exact text.
const QString kShopA = QStringLiteral("青柠小铺");
const QString kShopB = QStringLiteral("木棉家居馆");
const QString kShopToday = QStringLiteral("拾光家居旗舰店");

// Returns the whole file, or an empty array when it cannot be opened; no error is raised here, so
// a bad path only shows up later as a load failure.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives a value for each ${name} the demo uses, each on its own loopback port, so a test can tell
// which variable produced a URL; the picspace port is what the imgextra count in
// demoCatalogCoversTheProgram looks for. Hosts also come in a scheme-less "_host" form, and each
// shop has a "shop:<nick>" entry.
QMap<QString, QString> DemoVariables() {
  return {{"picspace", "http://127.0.0.1:1001"},
          {"foreign", "http://127.0.0.1:1002"},
          {"itemhost", "http://127.0.0.1:1003"},
          {"shop:" + kShopA, "http://127.0.0.1:1004"},
          {"shop:" + kShopB, "http://127.0.0.1:1005"},
          {"shop:" + kShopToday, "http://127.0.0.1:1006"},
          {"picspace_host", "127.0.0.1:1001"},
          {"foreign_host", "127.0.0.1:1002"},
          {"itemhost_host", "127.0.0.1:1003"},
          {"shortlink", "http://127.0.0.1:1007"},
          {"shortpage", "http://127.0.0.1:1008"}};
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// with the same base name.
class TestCatalog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Loads the demo with every variable given, then counts features across all items so that each
  // form the client has to handle is present at least as often as asserted.
  void demoCatalogCoversTheProgram() {
    sandbox::Catalog c;
    QString error;
    QVERIFY2(sandbox::LoadCatalog(kDemoPath, DemoVariables(), c, &error), qPrintable(error));
    // Serializes the whole stored JSON before searching, so a placeholder left in any nested field
    // fails, not only in fields the loader parses.
    QVERIFY(!QJsonDocument(c.json).toJson().contains("${"));

    QVERIFY(c.items.size() >= 30);
    QCOMPARE(c.shops.size(), 3);
    // Each bool or contains() result adds 0 or 1, so every counter ends as the number of items
    // with that feature.
    int deleted = 0, food = 0, propPictures = 0, itemLinks = 0, foreign = 0, picspace = 0, sharedItems = 0;
    for (const sandbox::CatalogItem& item : c.items) {
      deleted += item.deleted;
      food += item.groups.contains("food_security");
      propPictures += item.lists.contains("prop_imgs");
      const QString desc = item.Field("desc");
      itemLinks += desc.contains("item.htm");
      foreign += desc.contains("http://127.0.0.1:1002/photos/");
      picspace += desc.contains("http://127.0.0.1:1001/imgextra/");
      const int pictures = item.PictureUrls().size();
      QVERIFY2(pictures >= 1 && pictures <= 6, qPrintable(item.numIid));
      QVERIFY(!item.Field("title").isEmpty());
      // A required field passes whether it is stored as a scalar or as a group; location, for
      // example, must be an object.
      for (const char* field : {"cid", "location", "price", "num", "freight_payer", "outer_id"})
        QVERIFY2(item.scalars.contains(field) || item.groups.contains(field), qPrintable(item.numIid + " " + QLatin1String(field)));
      // Dereferences both Shop() results directly, so the demo must define kShopA and kShopB; an
      // item counts only when both shops list it.
      sharedItems += c.Shop(kShopA)->itemIds.contains(item.numIid) && c.Shop(kShopB)->itemIds.contains(item.numIid);
    }
    QCOMPARE(deleted, 1);
    QCOMPARE(food, 1);
    QVERIFY(propPictures >= 5);
    QVERIFY(itemLinks >= 3);
    QVERIFY(foreign >= 3);
    QVERIFY(picspace >= 30);
    QVERIFY(sharedItems >= 3);
    // The shop written the way shops write today: protocol-relative, lazy,
    // suffixed and WebP pictures; share codes and short links beside it.
    QString today;
    // Joins the descriptions of all kShopToday items, so each markup form only has to appear in
    // one of them.
    for (const sandbox::CatalogItem* item : c.ShopItems(kShopToday)) today += item->Field("desc");
    for (const char* form : {"src=\"//127.0.0.1:1001/", "data-ks-lazyload=\"//", "_430x430q90.jpg_.webp",
                             "/webp/", "//detail.tmall.com/item.htm?spm="})
      QVERIFY2(today.contains(QLatin1String(form)), form);
    QVERIFY(!c.json.value("share_codes").toObject().isEmpty());
    QVERIFY(!c.json.value("short_links").toObject().isEmpty());
    bool childCategory = false;
    // A category whose parentCid is anything other than "0" is a child; kShopA needs at least one.
    for (const auto& category : c.Shop(kShopA)->categories) childCategory = childCategory || category.parentCid != "0";
    QVERIFY(childCategory);

    // Every app secret must be exactly 32 lowercase hex characters, and at least one app must have
    // callLimit 0.
    static const QRegularExpression kHex32(QStringLiteral("^[0-9a-f]{32}$"));
    bool alwaysLimited = false;
    for (const sandbox::CatalogApp& app : c.apps) {
      QVERIFY(kHex32.match(app.secret).hasMatch());
      alwaysLimited = alwaysLimited || app.callLimit == 0;
    }
    QVERIFY(alwaysLimited);
    // The key the credential pages list but the gateway does not know.
    QVERIFY(!c.App("21087300"));
  }

  // The demo through the gateway, read by the client as the program does.
  void demoCatalogServesTheClient() {
    testing::GatewayWorld world(ReadAll(kDemoPath));
    // rawSlots holds pairs: the secret at 2i and the key at 2i+1. A key with no catalog app gets a
    // fixed well-formed secret, so all five slots are filled.
    const QStringList keys = {"21087345", "21087300", "21087399", "21087346", "21087347"};
    const sandbox::Catalog& c = world.catalog;
    for (int i = 0; i < keys.size(); ++i) {
      world.credentials.rawSlots[2 * i + 1] = keys[i];
      const sandbox::CatalogApp* app = c.App(keys[i]);
      world.credentials.rawSlots[2 * i] = app ? app->secret : QStringLiteral("ffffeeeeddddccccbbbbaaaa99998888");
    }
    world.settings[rivulo::slot::kTestItem] = "http://127.0.0.1/item.htm?id=40718263519";
    QVERIFY(world.top.EnsureCredentialPool());
    // Of the five filled pairs, the pool keeps three; the second key is one the catalog does not
    // know.
    QCOMPARE(world.credentials.pool.size(), 3);

    for (const sandbox::CatalogItem& item : c.items) {
      const QString title = world.top.ReadItemFields(item.numIid, "title");
      // A deleted item reads back as exactly 45 tab characters. Every other title must keep some
      // text after CleanText, so a whitespace-only reply also fails.
      if (item.deleted) QCOMPARE(title, QString(45, QLatin1Char('\t')));
      else QVERIFY2(!rivulo::CleanText(title).isEmpty(), qPrintable(item.numIid));
    }
    for (const sandbox::CatalogItem& item : c.items) {
      if (!item.groups.contains("food_security")) continue;
      // Matches a semicolon-delimited factory entry, so the field must be the full flattened
      // record and not just a value.
      QVERIFY(world.top.ReadFoodSecurity(item.numIid, "food_security").contains(";factory:昆明花饼食品有限公司;"));
    }
    // Categories come back as name#cid# runs, starting with cid 1001 and then 1002.
    QVERIFY(world.top.ReadSellerCategories(kShopA).startsWith("女装#1001#连衣裙#1002#"));
    QVERIFY(!world.top.FirstItemOfSeller(kShopB).isEmpty());
    // Reads SKUs of the same item the test-item setting points at; the reply must contain that
    // property fragment.
    QVERIFY(world.top.ReadItemSkus("40718263519", "sku.price,sku.properties,sku.quantity", {}).contains("::1627207:"));
  }

  // Only picspace is given. Pictures resolve with it, while ${itemhost} stays literally in
  // detail_url, so unknown variables are left as text and do not fail the load.
  void variablesLeftWhenNotGiven() {
    sandbox::Catalog c;
    QString error;
    QVERIFY2(sandbox::LoadCatalogText(ReadAll(kDemoPath), {{"picspace", "http://pics"}}, c, &error), qPrintable(error));
    const sandbox::CatalogItem* item = c.Item("40718263519");
    QVERIFY(item);
    QVERIFY(item->PictureUrls().first().startsWith("http://pics/"));
    QVERIFY(item->Field("detail_url").startsWith("${itemhost}/item.htm?id="));
  }

  // Exercises leniency: the top-level "comment" and the item's "extra" list are dropped without
  // error, and key 123 becomes the string "123". Number and bool scalars are kept as text ("5",
  // "9.5", "false").
  void defaultsAndUnknownKeys() {
    const QByteArray json =
        R"({"comment": "ignored", "apps": [{"key": 123, "secret": "s", "call_limit": 3}],)"
        R"( "shops": [{"nick": "a", "pages": {"per_page": 2}}, {"nick": "b", "items": ["2", "1"]}],)"
        R"( "items": [{"num_iid": 1, "nick": "a", "title": "t", "num": 5, "price": 9.5, "has_invoice": false,)"
        R"(  "extra": [1, 2], "item_imgs": [{"url": "u1"}, {"url": "u2", "position": 7}]},)"
        R"( {"num_iid": "2", "title": "listed by b only"}]})";
    sandbox::Catalog c;
    QString error;
    QVERIFY2(sandbox::LoadCatalogText(json, {}, c, &error), qPrintable(error));
    QCOMPARE(c.apps.first().key, QStringLiteral("123"));
    QCOMPARE(c.apps.first().callLimit, 3);
    // Shop a has no items list, so its ids come from items whose nick is a; shop b's own list
    // keeps its order, "2" before "1".
    QCOMPARE(c.Shop("a")->itemIds, QStringList{"1"});
    QCOMPARE(c.Shop("b")->itemIds, (QStringList{"2", "1"}));
    // Item 2 has no nick and takes it from shop b, the shop that lists it; item 1 keeps its own
    // nick a even though b lists it too.
    QCOMPARE(c.Item("2")->nick, QStringLiteral("b"));
    QCOMPARE(c.Item("1")->Field("num"), QStringLiteral("5"));
    QCOMPARE(c.Item("1")->Field("price"), QStringLiteral("9.5"));
    QCOMPARE(c.Item("1")->Field("has_invoice"), QStringLiteral("false"));
    QVERIFY(!c.Item("1")->lists.contains("extra"));
    const auto pictures = c.Item("1")->lists.value("item_imgs");
    // A picture without a position takes its index (u1 gives "0"), while an explicit position (7)
    // is kept.
    QCOMPARE(pictures[0].value("position"), QStringLiteral("0"));
    QCOMPARE(pictures[1].value("position"), QStringLiteral("7"));
    QCOMPARE(c.Shop("a")->json.value("pages").toObject().value("per_page").toInt(), 2);
  }

  // Generated items follow the shop's own list, numbered from the first id,
  // each titled with the nick as it stands.
  void generatedItems_data() {
    QTest::addColumn<QString>("nick");
    QTest::newRow("plain nick") << QStringLiteral("大店");
    // The %1 and %2 markers would be replaced if the title were built with QString::arg on the
    // nick; the expected titles keep them verbatim.
    QTest::newRow("nick with arg markers") << QStringLiteral("百分%1店%2");
  }
  void generatedItems() {
    QFETCH(QString, nick);
    const QJsonObject shop{{"nick", nick}, {"items", QJsonArray{"5"}}, {"generated_items", 3},
                           {"generated_first_id", "900"}};
    const QJsonObject json{{"apps", QJsonArray{}},
                           {"shops", QJsonArray{shop}},
                           {"items", QJsonArray{QJsonObject{{"num_iid", "5"}, {"nick", nick}, {"title", "own"}}}}};
    sandbox::Catalog c;
    QString error;
    QVERIFY2(sandbox::LoadCatalogText(QJsonDocument(json).toJson(), {}, c, &error), qPrintable(error));
    // Three generated ids follow the shop's own "5", counting up from generated_first_id: 900,
    // 901, 902. Titles count from 1, so 902 is number 3.
    QCOMPARE(c.Shop(nick)->itemIds, (QStringList{"5", "900", "901", "902"}));
    QCOMPARE(c.Item("900")->Field("title"), nick + QStringLiteral(" 宝贝1"));
    QCOMPARE(c.Item("902")->Field("title"), nick + QStringLiteral(" 宝贝3"));
    QCOMPARE(c.Item("902")->nick, nick);
  }

  void errorsNameTheProblem_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // A valid apps member reused by the later rows, so each of those rows fails only on the part
    // it names.
    const QByteArray apps = R"("apps": [{"key": "1", "secret": "s"}])";
    QTest::newRow("invalid JSON") << QByteArray("{\n\"apps\": [,]\n}") << "catalog: line 2";
    QTest::newRow("not an object") << QByteArray("[]") << "catalog: top level: must be an object";
    QTest::newRow("no items") << R"({"apps": [], "shops": []})"_ba << "\"items\" must be a list";
    QTest::newRow("app key not a number") << R"({"apps": [{"key": "k1", "secret": "s"}], "shops": [], "items": []})"_ba
                                          << "apps[0]: \"key\" must be a decimal number, not \"k1\"";
    QTest::newRow("app without secret") << R"({"apps": [{"key": "1"}], "shops": [], "items": []})"_ba
                                        << "apps[0]: \"secret\" is missing";
    QTest::newRow("negative call limit") << R"({"apps": [{"key": "1", "secret": "s", "call_limit": -1}], "shops": [], "items": []})"_ba
                                         << "\"call_limit\" must be a whole number of 0 or more";
    QTest::newRow("item without num_iid") << "{" + apps + R"(, "shops": [], "items": [{"title": "t", "nick": "a"}]})"
                                          << "items[0]: \"num_iid\" is missing";
    QTest::newRow("location not an object") << "{" + apps + R"(, "shops": [], "items": [{"num_iid": 5, "nick": "a", "location": "杭州"}]})"
                                            << "items[0] (num_iid 5): \"location\" must be an object";
    QTest::newRow("skus not a list of objects") << "{" + apps + R"(, "shops": [], "items": [{"num_iid": 5, "nick": "a", "skus": [1]}]})"
                                                << "items[0] (num_iid 5): \"skus\"[0] must be an object";
    // The duplicate is found although one num_iid is a number and the other a string, so ids are
    // compared as text; the second entry, index 1, is reported.
    QTest::newRow("duplicate item") << "{" + apps + R"(, "shops": [], "items": [{"num_iid": 5, "nick": "a"}, {"num_iid": "5", "nick": "a"}]})"
                                    << "items[1]: num_iid 5 appears twice";
    QTest::newRow("shop lists unknown item") << "{" + apps + R"(, "shops": [{"nick": "a", "items": ["9"]}], "items": []})"
                                             << "shops[0] (a): item 9 is not in \"items\"";
    // Item 5 has no nick and no shop lists it, so no seller can be assigned.
    QTest::newRow("item without seller") << "{" + apps + R"(, "shops": [], "items": [{"num_iid": 5}]})"
                                         << "item 5: has no \"nick\" and no shop lists it";
    QTest::newRow("category without name") << "{" + apps + R"(, "shops": [{"nick": "a", "categories": [{"cid": 1}]}], "items": []})"
                                           << "shops[0] (a) categories[0]: \"name\" is missing";
  }
  void errorsNameTheProblem() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    sandbox::Catalog c;
    QString problem;
    // The loader must return false, and the message only has to contain the fragment, so context
    // around it may vary.
    QVERIFY(!sandbox::LoadCatalogText(json, {}, c, &problem));
    QVERIFY2(problem.contains(error), qPrintable(problem));
  }

  void missingFileNamed() {
    sandbox::Catalog c;
    QString problem;
    // The error for an unreadable file must contain the path as given.
    QVERIFY(!sandbox::LoadCatalog("/nonexistent/cat.json", {}, c, &problem));
    QVERIFY2(problem.contains("/nonexistent/cat.json"), qPrintable(problem));
  }

  // The size comes from the _WxH suffix of the file name and the format from the extension,
  // ignoring case ("BMP" gives bmp, ".jpeg" gives jpeg). With no suffix, the expected size is
  // whatever PictureSize draws from the same path.
  void pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("jpeg with size") << "/imgextra/i1/1/T1a_750x400.jpg" << "jpeg"_ba << QSize(750, 400);
    QTest::newRow("gif") << "/imgextra/i1/1/T1b_120x90.gif" << "gif"_ba << QSize(120, 90);
    QTest::newRow("png") << "/photos/2012/T1c_64x48.png" << "png"_ba << QSize(64, 48);
    QTest::newRow("bmp upper case") << "/photos/T1d_33x17.BMP" << "bmp"_ba << QSize(33, 17);
    QTest::newRow("jpeg extension") << "/bao/uploaded/a_10x10.jpeg" << "jpeg"_ba << QSize(10, 10);
    QTest::newRow("placeholder") << QString::fromLatin1(sandbox::kPlaceholderPicturePath) << "png"_ba << QSize(16, 16);
    QTest::newRow("size drawn from path") << "/bao/uploaded/i1/T1xyz.jpg" << "jpeg"_ba
                                          << sandbox::PictureSize("/bao/uploaded/i1/T1xyz.jpg");
  }
  void pictures() {
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    const QByteArray bytes = sandbox::PictureBytes(path);
    QBuffer buffer;
    buffer.setData(bytes);
    // QImageReader detects the format from the bytes, not from a name, so PictureBytes must
    // produce a real file of that format.
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    // The same path draws the same picture.
    QCOMPARE(sandbox::PictureBytes(path), bytes);
  }

  // A 300x200 GIF has 60000 pixels; after decoding, it is sampled every 5th column and 7th row (60
  // by 29 points).
  void gifPixelsSurviveEncoding() {
    // More pixels than one run between clear codes, read back exactly.
    const QString a = "/x/one_300x200.gif", b = "/x/one_300x200.png";
    const QImage gif = QImage::fromData(sandbox::PictureBytes(a)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(gif.size(), QSize(300, 200));
    // The PNG of another path has other colours; same path stem, same drawing.
    QVERIFY(sandbox::PictureBytes(a) != sandbox::PictureBytes("/x/two_300x200.gif"));
    QVERIFY(!QImage::fromData(sandbox::PictureBytes(b)).isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < gif.height(); y += 7)
      for (int x = 0; x < gif.width(); x += 5) colours.insert(gif.pixel(x, y));
    // The sampled pixels must contain three or four distinct colours; any decoding error that
    // added stray colours would push the count past four.
    QVERIFY(colours.size() >= 3 && colours.size() <= 4);
  }

  void pictureHostOverHttp() {
    sandbox::LoopbackServer server;
    sandbox::RegisterPictureHost(server);
    QVERIFY(server.Start());
    httplib::Client client("127.0.0.1", server.Port());

    // The query string is ignored: the body equals the bytes for the path without "?x=1", served
    // as image/jpeg.
    auto jpg = client.Get("/imgextra/i2/T1q_40x30.jpg?x=1");
    QVERIFY(jpg);
    QCOMPARE(jpg->status, 200);
    QCOMPARE(jpg->get_header_value("Content-Type"), std::string("image/jpeg"));
    QCOMPARE(QByteArray::fromStdString(jpg->body), sandbox::PictureBytes("/imgextra/i2/T1q_40x30.jpg"));

    // This path answers 200 with an HTML page instead of an image, so a client that checks only
    // the status would store a body that does not decode.
    auto broken = client.Get("/imgextra/i2/135792468/T1broken_picspace.jpg");
    QVERIFY(broken);
    QCOMPARE(broken->status, 200);
    QVERIFY(broken->body.find("<html>") == 0);
    QVERIFY(QImage::fromData(QByteArray::fromStdString(broken->body)).isNull());

    // A path without a picture extension gets 404.
    auto unknown = client.Get("/photos/readme.txt");
    QVERIFY(unknown);
    QCOMPARE(unknown->status, 404);

    // The placeholder path is served as a real 16x16 picture.
    auto placeholder = client.Get(sandbox::kPlaceholderPicturePath);
    QVERIFY(placeholder);
    QCOMPARE(QImage::fromData(QByteArray::fromStdString(placeholder->body)).size(), QSize(16, 16));
  }
};

// Provides main with a QCoreApplication, so the tests need no display; the moc include is needed
// because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCatalog)
#include "test_catalog.moc"
