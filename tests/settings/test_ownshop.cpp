// The own-shop query against the offline world: a shop found by the
// platform, one whose items the platform's listing leaves out (found through
// the service's first-item page and the search host), one without
// categories, a seller nobody knows; the nick rules; the category import.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "context/context.h"
#include "prompts/headless_prompts.h"
#include "settings/appparams.h"
#include "settings/ownshop.h"
#include "shell/startup.h"
#include "world.h"

using namespace rivulo;

namespace {

// One app pair, three shops (the second with no categories) and four items; item 3001 is
// "instock", the item the header says the platform's listing leaves out.
const char kCatalog[] = R"({
  "apps": [{"key": "21087345", "secret": "5faeb17fd4ced7b65b51431d72cac0fa"}],
  "shops": [
    {"nick": "青柠小铺", "categories": [
      {"cid": 1001, "name": "女装", "parent_cid": 0},
      {"cid": 1002, "name": "连衣裙", "parent_cid": 1001},
      {"cid": 1004, "name": "零食特产", "parent_cid": 0}]},
    {"nick": "myshop"},
    {"nick": "仓库小店", "categories": [{"cid": 3001, "name": "收纳", "parent_cid": 0}]}
  ],
  "items": [
    {"num_iid": 1001, "nick": "青柠小铺", "title": "裙", "postage_id": "0",
     "location": {"state": "浙江", "city": "宁波"}, "delist_time": "2012-12-09 09:00:00"},
    {"num_iid": 1002, "nick": "青柠小铺", "title": "衫", "postage_id": "3521",
     "location": {"state": "浙江", "city": "杭州"}, "delist_time": "2012-12-01 09:00:00"},
    {"num_iid": 2001, "nick": "myshop", "title": "杯", "postage_id": "",
     "location": {"state": "上海"}, "delist_time": "2012-12-01 09:00:00"},
    {"num_iid": 3001, "nick": "仓库小店", "title": "盒", "postage_id": "12",
     "approve_status": "instock", "location": {"state": "广东", "city": "深圳"}}
  ]
})";

}  // namespace

// world_ is started once in initTestCase and app_ is one folder for every start, so parameter
// files saved there change every later StartedContext until removed.
class TestOwnShop : public QObject {
  Q_OBJECT

  sandbox::World world_;
  QTemporaryDir app_;
  // Replaced on every StartedContext, so messages from an earlier slot are not seen by a later
  // one.
  std::unique_ptr<HeadlessPrompts> ui_;
  std::unique_ptr<AppContext> ctx_;

  // Builds fresh prompts and a fresh context on the given world with both web waits at 3000 ms,
  // then runs the start sequence, which must come before any query.
  AppContext& StartedContext(sandbox::World& world) {
    ui_ = std::make_unique<HeadlessPrompts>();
    ctx_ = std::make_unique<AppContext>(
        *ui_, app_.path(),
        world.Settings({{QStringLiteral("web/short_wait_ms"), QStringLiteral("3000")},
                        {QStringLiteral("web/long_wait_ms"), QStringLiteral("3000")}}));
    RunStartup(*ctx_);
    return *ctx_;
  }

  // The world of the catalog whose service hands out only keys the gateway
  // does not know.
  static void StartWithoutServiceCredentials(sandbox::World& world) {
    // The five kit keys are set to "99", which the gateway does not know, so every pair the
    // service hands out fails.
    sandbox::WorldOptions options;
    options.catalogJson = kCatalog;
    for (int k = 1; k <= 5; ++k)
      options.kitVariables[QStringLiteral("app%1_key").arg(k)] = QStringLiteral("99");
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
  }

  // Turns categories into "name#id" strings so they can be compared as one list.
  static QStringList Names(const QList<OwnCategory>& categories) {
    QStringList names;
    for (const OwnCategory& c : categories) names << c.name + QLatin1Char('#') + c.id;
    return names;
  }

 private Q_SLOTS:
  void initTestCase() {
    sandbox::WorldOptions options;
    options.catalogJson = kCatalog;
    QString error;
    QVERIFY2(world_.Start(options, &error), qPrintable(error));
  }

  // Columns: the nick as typed, the nick after cleaning, the expected first item, which finder
  // found it, its postage id, its "state/city" location and its categories.
  void query_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("finder");
    QTest::addColumn<QString>("postage");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("categories");
    // Of the shop's two items, 1002 is expected: the one with the earlier delist_time in the
    // catalog.
    QTest::newRow("platform") << QStringLiteral("青柠小铺") << QStringLiteral("青柠小铺")
                              << QStringLiteral("1002") << int(FirstItemFinder::Platform)
                              << QStringLiteral("3521") << QStringLiteral("浙江/杭州")
                              << QStringList{QStringLiteral("女装#1001"),
                                             QStringLiteral("连衣裙#1002"),
                                             QStringLiteral("零食特产#1004")};
    // Every blank is removed, including the inner one, so " my shop " becomes "myshop"; an empty
    // postage_id comes back as "0" and a missing city leaves the location ending in "/".
    QTest::newRow("blanks removed, no categories, no city, blank postage")
        << QStringLiteral(" my shop ") << QStringLiteral("myshop") << QStringLiteral("2001")
        << int(FirstItemFinder::Platform) << QStringLiteral("0") << QStringLiteral("上海/")
        << QStringList();
    // Item 3001 is in stock only, so it is reached through the service page rather than the
    // platform.
    QTest::newRow("through the service page")
        << QStringLiteral("仓库小店") << QStringLiteral("仓库小店") << QStringLiteral("3001")
        << int(FirstItemFinder::Service) << QStringLiteral("12") << QStringLiteral("广东/深圳")
        << QStringList{QStringLiteral("收纳#3001")};
    // An unknown seller still ends as Done, with no item, postage "0" and location "/".
    QTest::newRow("nobody") << QStringLiteral("nobody") << QStringLiteral("nobody") << QString()
                            << int(FirstItemFinder::None) << QStringLiteral("0")
                            << QStringLiteral("/") << QStringList();
  }
  void query() {
    QFETCH(QString, typed);
    QFETCH(QString, nick);
    QFETCH(QString, item);
    QFETCH(int, finder);
    QFETCH(QString, postage);
    QFETCH(QString, location);
    QFETCH(QStringList, categories);
    AppContext& ctx = StartedContext(world_);
    QStringList started;
    // The callback receives the cleaned nick, once, when the query starts.
    const OwnShopResult result =
        QueryOwnShop(ctx.OwnShop(), {typed}, [&](const QString& n) { started << n; });
    QCOMPARE(result.outcome, OwnShopResult::Outcome::Done);
    QCOMPARE(started, QStringList{nick});
    QCOMPARE(result.nick, nick);
    QCOMPARE(result.itemId, item);
    QCOMPARE(int(result.finder), finder);
    // The service page is looked at whenever the platform finds nothing, so it is also set for the
    // "nobody" row.
    QCOMPARE(result.servicePageFound, finder != int(FirstItemFinder::Platform));
    QCOMPARE(result.postageId, postage);
    QCOMPARE(result.Location(), location);
    QCOMPARE(Names(result.categories), categories);
    // A successful query shows no message.
    QVERIFY(ui_->messages.isEmpty());
  }

  void nicks_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("valid");
    // 38 characters are accepted and 39 refused; blanks around the nick are trimmed before
    // counting, as the row with 38 between blanks shows.
    QTest::newRow("38") << QString(38, QLatin1Char('n')) << true;
    QTest::newRow("39") << QString(39, QLatin1Char('n')) << false;
    QTest::newRow("38 between blanks")
        << QStringLiteral("  ") + QString(38, QLatin1Char('n')) + QStringLiteral(" ") << true;
    // The hint text itself and a nick of blanks alone are both refused.
    QTest::newRow("hint") << kOwnNickHint << false;
    QTest::newRow("blanks") << QStringLiteral("   ") << false;
  }
  // A refused nick asks nothing.
  void nicks() {
    QFETCH(QString, nick);
    QFETCH(bool, valid);
    QCOMPARE(IsValidOwnNick(nick), valid);
    // Accepted nicks are checked only by IsValidOwnNick; only refused ones go on to the query.
    if (valid) return;
    AppContext& ctx = StartedContext(world_);
    // Requests are cleared so the count below holds only this query: zero means the nick is
    // refused before anything is asked.
    world_.ClearRequests();
    QCOMPARE(QueryOwnShop(ctx.OwnShop(), {nick}).outcome, OwnShopResult::Outcome::InvalidNick);
    QCOMPARE(world_.RequestCount(), size_t(0));
  }

  // A world of its own, so world_ keeps working pairs for the other slots.
  void poolCheckFails() {
    sandbox::World world;
    StartWithoutServiceCredentials(world);
    AppContext& ctx = StartedContext(world);
    bool started = false;
    const OwnShopResult result = QueryOwnShop(ctx.OwnShop(), {QStringLiteral("青柠小铺")},
                                              [&](const QString&) { started = true; });
    // The pool check fails before the query starts: the callback never runs and exactly one
    // message is shown.
    QCOMPARE(result.outcome, OwnShopResult::Outcome::PoolCheckFailed);
    QVERIFY(!started);
    QCOMPARE(ui_->messages, QStringList{QStringLiteral("淘宝APP参数错误！！")});
  }

  // App parameters saved now are the only credentials of the next start:
  // the query runs on the user's own pair even where the service hands out
  // none that works.
  void ownParametersAtTheNextStart() {
    sandbox::World world;
    StartWithoutServiceCredentials(world);
    AppParameters own;
    own.useOwn = true;
    // Put in the third row; the save packs it into the first pair.
    own.rows[2] = {QStringLiteral("21087345"), QStringLiteral("5faeb17fd4ced7b65b51431d72cac0fa")};
    // Saved into app_ before the start, so the start sequence reads it.
    QVERIFY(own.Save(app_.path()));

    AppContext& ctx = StartedContext(world);
    // The start picked up the saved pair: ownAppParamsInUse is 1 and, below, the key field is the
    // saved key.
    QCOMPARE(ctx.ownAppParamsInUse, 1);
    const OwnShopResult result = QueryOwnShop(ctx.OwnShop(), {QStringLiteral("青柠小铺")});
    QCOMPARE(result.outcome, OwnShopResult::Outcome::Done);
    QCOMPARE(result.itemId, QStringLiteral("1002"));
    QCOMPARE(ctx.credentials.keyField, QStringLiteral("21087345"));
    // The files are removed so later starts in the shared app_ folder do not run on own
    // parameters.
    QFile::remove(app_.filePath(QStringLiteral("ifapp.txt")));
    QFile::remove(app_.filePath(QStringLiteral("app.txt")));
  }

  // Columns: the chosen table rows, the names joined with a trailing comma, and the ids between
  // commas.
  void import_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("ids");
    // Rows 3 and 1 give "b,d,": output follows the table's order, not the order of the choice, and
    // the ids get a leading comma as well.
    QTest::newRow("second and fourth")
        << QList<int>{3, 1} << QStringLiteral("b,d,") << QStringLiteral(",12,14,");
    // With nothing chosen the names are empty and the ids are a single comma.
    QTest::newRow("none") << QList<int>{} << QString() << QStringLiteral(",");
    // Rows -1 and 9 lie outside the four-row table and are ignored; only row 0, "a", is kept.
    QTest::newRow("out of range") << QList<int>{-1, 0, 9} << QStringLiteral("a,")
                                  << QStringLiteral(",11,");
  }
  void import() {
    QFETCH(QList<int>, rows);
    QFETCH(QString, names);
    QFETCH(QString, ids);
    const QList<OwnCategory> table = {{QStringLiteral("a"), QStringLiteral("11")},
                                      {QStringLiteral("b"), QStringLiteral("12")},
                                      {QStringLiteral("c"), QStringLiteral("13")},
                                      {QStringLiteral("d"), QStringLiteral("14")}};
    const OwnCategoryImport import = ImportOwnCategories(table, rows);
    QCOMPARE(import.names, names);
    QCOMPARE(import.ids, ids);
  }
};

QTEST_GUILESS_MAIN(TestOwnShop)
#include "test_ownshop.moc"
