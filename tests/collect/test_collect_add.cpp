// The add action end to end: the kit's URL-finder page, the gateway and the
// shop hosts of the offline world, the program after its start-up.
#include <QtTest>

#include "collect/collect.h"
#include "collect_world.h"
#include "shops.h"

using namespace rivulo;
using namespace collecttest;

namespace {

const QString kSingle = QStringLiteral("单件商品");
const QString kShop = QStringLiteral("整个店铺");
const QString kCategory = QStringLiteral("店铺分类");

// Titles as the items have them; the pages show them differently.
const QString kDress = QStringLiteral("2012秋装新款 韩版修身长袖连衣裙");
const QString kBox = QStringLiteral("A&B 组合收纳盒 <大号> 三件套");
const QString kJacket = QStringLiteral("复古  水洗牛仔外套  男士春秋款");
const QString kCakes = QStringLiteral("云南特产 玫瑰鲜花饼 10枚装");
const QString kScarf = QStringLiteral("\"爆款\"加厚保暖 羊毛围巾");
const QString kBag = QStringLiteral("It's 韩版 帆布双肩包");
const QString kShirt = QStringLiteral("纯棉T恤,男女同款");
const QString kLong = QString(10000, QChar(u'长'));

QJsonObject Shop(const QString& nick, const QJsonArray& items, const QJsonObject& pages,
                 const QJsonArray& categories = {}) {
  return QJsonObject{{"nick", nick}, {"items", items}, {"pages", pages}, {"categories", categories}};
}

QJsonObject Catalog() {
  QJsonArray items{
      Item("40718263519", kDress, {{"nick", "mixshop"}}),
      Item("50000000001", kDress, {{"seller_cids", ",11,"}}),
      Item("50000000002", kBox),
      Item("50000000003", kJacket, {{"seller_cids", ",11,12,"}}),
      // No title on the list pages: it comes from the platform.
      Item("50000000004", kCakes, {{"_page_title", ""}}),
      Item("50000000005", kScarf, {{"seller_cids", "11"}}),
      Item("50000000006", kBag),
      Item("50000000007", kShirt),
      Item("51000000001", "一"),
      Item("51000000002", "二"),
      Item("51000000003", "三"),
      Item("51000000004", "四"),
      Item("52000000001", kLong),
  };
  QJsonArray shops{
      // Three items a page in layouts A, B, C; ids followed by a second
      // part that the second id end cuts; one highlighted word; entries
      // whose id is no number.
      Shop("mixshop",
           {"50000000001", "50000000002", "50000000003", "50000000004", "50000000005",
            "50000000006", "50000000007"},
           {{"per_page", 3},
            {"layouts", "ABC"},
            {"id_suffix", "&rn=7f3a"},
            {"highlight", "连衣裙"},
            {"extra_items", QJsonArray{QJsonObject{{"page", 1}, {"id", "abc"}, {"title", "字母"}},
                                       QJsonObject{{"page", 2}, {"id", "12x&y"}, {"title", "x"}}}}},
           {QJsonObject{{"cid", 11}, {"name", "连衣裙"}},
            QJsonObject{{"cid", 12}, {"name", "外套"}}}),
      Shop("countshop", {"51000000001", "51000000002", "51000000003", "51000000004"},
           {{"per_page", 2}, {"page_count", "12"}}),
      Shop("abcshop", {"51000000001"}, {{"page_count", "abc"}}),
      Shop("secondshop", {"51000000001", "51000000002", "51000000003"},
           {{"per_page", 1}, {"count_markers", "second"}, {"layouts", "CB"}}),
      Shop("millionshop", {"51000000001", "51000000002"},
           {{"per_page", 2}, {"page_count", 1000000}}),
      Shop("repeatshop", {"51000000001", "51000000002"},
           {{"per_page", 2}, {"page_count", 1000000}, {"repeat_last_page", true}}),
      // Page 2 has no region, page 3 is cut off in the middle of its item.
      Shop("rawshop", {"51000000001", "51000000002", "51000000003", "51000000004"},
           {{"per_page", 1},
            {"raw_pages",
             QJsonObject{{"2", "<html><body>店铺装修中</body></html>"},
                         {"3",
                          "<html><body><div class=\"shop-hesper-bd grid\">\n<dl class=\"item \" "
                          "data-id=\"51000000003\">\n<dt class=\"photo\"><a "
                          "href=\"http://x/item.htm?id=510"}}}}),
      Shop("longshop", {"52000000001"}, {}),
      // Two real items, then fresh ids on every page up to the largest count.
      Shop("endlessshop", {"51000000001", "51000000002"},
           {{"per_page", 2}, {"page_count", 2147483647}, {"fresh_past_end", true}}),
      Shop("endlessbigshop", {},
           {{"per_page", 1000}, {"page_count", 2147483647}, {"fresh_past_end", true}}),
      // Ids met again on later pages; an item whose title comes from the
      // platform.
      Shop("dupshop", {"51000000001", "51000000002", "51000000003", "51000000004", "50000000004"},
           {{"per_page", 2},
            {"extra_items",
             QJsonArray{QJsonObject{{"page", 2}, {"id", "51000000001"}, {"title", "一"}},
                        QJsonObject{{"page", 3}, {"id", "51000000003"}, {"title", "三"}}}}}),
      // Page 2 answers a plain client with an empty page.
      Shop("blankshop", {"51000000001", "51000000002", "51000000003"},
           {{"per_page", 1}, {"browser_only_pages", QJsonArray{2}}}),
      QJsonObject{{"nick", "bigshop"},
                  {"items", QJsonArray{}},
                  {"generated_items", 2005},
                  {"pages", QJsonObject{{"per_page", 100}}}},
      QJsonObject{{"nick", "shop2000"},
                  {"items", QJsonArray{}},
                  {"generated_items", 2000},
                  {"generated_first_id", "61000000001"},
                  {"pages", QJsonObject{{"per_page", 250}}}},
  };
  return QJsonObject{{"apps", KitApps()}, {"shops", shops}, {"items", items}, {"testItem", "40718263519"}};
}

}  // namespace

class TestCollectAdd : public QObject {
  Q_OBJECT

  CollectWorld w_;
  QString addControls_[9] = {"Command2", "Command3", "Command7", "Command9", "Command11",
                             "Command12", "Command14", "Command15", "Text2"};

  QString ListAddress(const QString& nick) const { return sandbox::ShopListAddress(w_.Root(nick)); }
  QString Entry(const QString& id, const QString& title) const { return ItemList::Entry(id, title); }
  QString Done(int count, int duplicates) const {
    return QStringLiteral("网址采集完成，成功采集%1条记录，重复记录%2条").arg(count).arg(duplicates);
  }
  QString FinderPath() const {
    return "/soft/velmora/" + w_.ctx->serviceFolder + "/copy_fwz39.htm";
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(w_.Start(Catalog()));
  }

  void init() {
    w_.ctx->items.Clear();
    w_.ui->messages.clear();
    w_.ui->statusLines.clear();
    w_.ui->focused.clear();
    w_.ui->SetText("Text1", QString());
    for (const QString& name : addControls_) w_.ui->SetEnabled(name, true);
    w_.ui->SetEnabled("Command12", false);
    w_.ui->SetEnabled("Command14", false);
    for (const QString& host : w_.world.ServerNames()) w_.world.Server(host)->ClearFaults();
    w_.world.ClearRequests();
    w_.ui->openedAddresses.clear();
    QFile::remove(w_.File(kAddOverflowFile));
    // The requests the tests expect are those of one page at a time; the
    // walk with pages in flight is held against it in pages_in_flight().
    w_.ctx->config.Set("collect/pages_in_flight", "1");
  }

  void single_example_address() {
    const QString example = ItemPageAddress("40718263519", w_.ItemHost()) + " ";
    w_.Add(kSingle, example);
    QCOMPARE(w_.Entries(), QStringList{Entry("40718263519", kDress)});
    QCOMPARE(w_.ui->Text("Label8"), "宝贝数:1");
    QCOMPARE(w_.ui->statusLines, (QStringList{"正在采集网址...", Done(1, 0)}));
    QCOMPARE(w_.ui->Text("Text1"), JoinPath(w_.app.path(), "2012115930.csv"));
    for (const QString& name : addControls_) QVERIFY2(w_.ui->Enabled(name), qPrintable(name));
    QVERIFY(w_.ui->messages.isEmpty());
  }

  void same_item_twice() {
    const QString address = ItemPageAddress("40718263519", w_.ItemHost());
    w_.Add(kSingle, address);
    w_.Add(kSingle, address);
    QCOMPARE(w_.Entries(), QStringList{Entry("40718263519", kDress)});
    QCOMPARE(w_.LastStatus(), Done(1, 1));
  }

  void single_item_unknown_to_the_platform() {
    w_.Add(kSingle, ItemPageAddress("99999999999", w_.ItemHost()));
    QCOMPARE(w_.Entries(), QStringList{Entry("99999999999", "")});
  }

  void refused_addresses_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    const QString item = "输入的商品网址有误，请检查！";
    QTest::newRow("secure scheme, unknown host") << kSingle << "https://x.example/item.htm?id=1" << item;
    QTest::newRow("item host look-alike")
        << kSingle << "https://item.taobao.com.evil.example/item.htm?id=1" << item;
    QTest::newRow("skuId only") << kSingle << "https://item.taobao.com/item.htm?skuId=1" << item;
    QTest::newRow("javascript address")
        << kSingle << "javascript:open('http://item.taobao.com/item.htm?id=1')" << item;
    QTest::newRow("capital scheme") << kSingle << "HTTP://item.taobao.com/item.htm?id=1" << item;
    QTest::newRow("no id") << kSingle << "http://item.taobao.com/item.htm?x=1" << item;
    QTest::newRow("leading blank, unknown host") << kSingle << " http://x.example/item.htm?id=1" << item;
    QTest::newRow("shop without scheme") << kShop << "shop1.taobao.com" << "输入有误，请检查！";
    QTest::newRow("category with secure scheme, unknown host")
        << kCategory << "https://shop1.example/c.htm" << "输入有误，请检查！";
  }
  void refused_addresses() {
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QFETCH(QString, message);
    w_.Add(mode, address);
    QCOMPARE(w_.ui->messages, QStringList{message});
    QCOMPARE(w_.ui->focused, "Text2");
    QVERIFY(w_.Entries().isEmpty());
    QVERIFY(w_.ui->statusLines.isEmpty());
    QVERIFY(!w_.ui->Enabled("Command12"));
    QCOMPARE(w_.world.RequestCount(), size_t(0));
  }

  void other_marketplaces_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("page");
    const QString paipai = "你输入的是拍拍商品,如果你需要拍拍商品复制到淘宝或拍拍,请用另一个软件";
    QTest::newRow("paipai") << "http://auction1.paipai.com/item?id=5" << paipai << "/soft/velmora/paipai_tool.htm";
    QTest::newRow("portal") << "http://shop.qq.com/item?id=5" << paipai << "/soft/velmora/paipai_tool.htm";
    QTest::newRow("alibaba") << "http://detail.1688.com/offer?id=5" << "你输入的是阿里巴巴商品,请用另一个软件"
                             << "/soft/velmora/alibaba_tool.htm";
  }
  void other_marketplaces() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    QFETCH(QString, page);
    w_.Add(kSingle, address);
    QCOMPARE(w_.ui->messages, QStringList{message});
    QCOMPARE(w_.ui->openedAddresses, QStringList{w_.world.Primary().Root() + page});
    QVERIFY(w_.Entries().isEmpty());
    QCOMPARE(w_.world.RequestCount(), size_t(0));
  }

  void whole_shop_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("path and query") << "/category-12.htm?search=y&pageNo=2";
    QTest::newRow("root only") << "";
  }
  // Layouts A, B and C page by page; ids cut at the second id end; titles
  // cleaned; a title missing from the page read from the platform; ids that
  // are no numbers skipped.
  void whole_shop() {
    QFETCH(QString, suffix);
    w_.Add(kShop, w_.Root("mixshop") + suffix);
    QCOMPARE(w_.Entries(), (QStringList{
                               Entry("50000000001", kDress),
                               Entry("50000000002", kBox),
                               Entry("50000000003", "复古水洗牛仔外套男士春秋款"),
                               Entry("50000000004", kCakes),
                               Entry("50000000005", kScarf),
                               Entry("50000000006", kBag),
                               Entry("50000000007", kShirt),
                           }));
    QCOMPARE(w_.PagesAsked("mixshop"), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(w_.LastStatus(), Done(7, 0));
    QCOMPARE(w_.ui->Text("Label8"), "宝贝数:7");
  }

  // Without a "/" after the host the address is used whole, query included:
  // the list address becomes the shop's root with a query that goes on with
  // the template's path, which names no list (the host refuses the second
  // "?"), so nothing is walked.
  void whole_shop_query_without_slash() {
    w_.Add(kShop, w_.Root("mixshop") + "?spm=1");
    QVERIFY(w_.Entries().isEmpty());
    QVERIFY(w_.PagesAsked("mixshop").isEmpty());
    QCOMPARE(w_.LastStatus(), Done(0, 0));
  }

  void category_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("listTarget");
    QTest::newRow("page parameter after the separator")
        << "/category-11.htm?search=y&pageNo=3&orderType=defaultSort"
        << "/category-11.htm?search=y&orderType=defaultSort";
    QTest::newRow("page parameter first") << "/category-11.htm?pageNo=3&search=y" << "/category-11.htm?&search=y";
    QTest::newRow("no page parameter") << "/category-11.htm?search=y" << "/category-11.htm?search=y";
  }
  void category() {
    QFETCH(QString, address);
    QFETCH(QString, listTarget);
    w_.Add(kCategory, w_.Root("mixshop") + address);
    QCOMPARE(w_.Entries(), (QStringList{Entry("50000000001", kDress), Entry("50000000003", "复古水洗牛仔外套男士春秋款"),
                                        Entry("50000000005", kScarf)}));
    const auto seen = w_.world.Shop("mixshop")->Requests();
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(QString::fromStdString(seen[0].target), listTarget);
    QCOMPARE(QString::fromStdString(seen[1].target), listTarget + "&pageNo=1");
  }

  void page_count_twelve() {
    w_.Add(kShop, w_.Root("countshop"));
    QList<int> expected{0};
    for (int p = 1; p <= 12; ++p) expected << p;
    QCOMPARE(w_.PagesAsked("countshop"), expected);
    QCOMPARE(w_.Entries().size(), 4);
  }

  void page_count_not_a_number() {
    w_.Add(kShop, w_.Root("abcshop"));
    QCOMPARE(w_.PagesAsked("abcshop"), QList<int>{0});
    QVERIFY(w_.Entries().isEmpty());
    QCOMPARE(w_.LastStatus(), Done(0, 0));
  }

  void page_count_second_marker_set() {
    w_.Add(kShop, w_.Root("secondshop"));
    QCOMPARE(w_.PagesAsked("secondshop"), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(w_.Entries(), (QStringList{Entry("51000000001", "一"), Entry("51000000002", "二"),
                                        Entry("51000000003", "三")}));
  }

  // A shop that claims a million pages is walked until a number of pages in
  // a row (a setting, ten by default) bring no id the walk has not seen.
  void absurd_page_count_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("idlePages");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<int>("duplicates");
    QTest::newRow("empty pages") << "millionshop" << "10" << 11 << 0;
    // Pages 2 to 11 show the ids of page 1 again.
    QTest::newRow("last page repeated") << "repeatshop" << "10" << 11 << 20;
    QTest::newRow("three idle pages") << "millionshop" << "3" << 4 << 0;
  }
  void absurd_page_count() {
    QFETCH(QString, nick);
    QFETCH(QString, idlePages);
    QFETCH(int, lastPage);
    QFETCH(int, duplicates);
    w_.ctx->config.Set("collect/idle_pages", idlePages);
    w_.Add(kShop, w_.Root(nick));
    w_.ctx->config.Set("collect/idle_pages", "10");
    QList<int> expected{0};
    for (int p = 1; p <= lastPage; ++p) expected << p;
    QCOMPARE(w_.PagesAsked(nick), expected);
    QCOMPARE(w_.Entries(), (QStringList{Entry("51000000001", "一"), Entry("51000000002", "二")}));
    QCOMPARE(w_.LastStatus(), Done(2, duplicates));
  }

  // A shop that announces the largest page count and shows fresh ids on
  // every page: the walk stops at the page cap, or once the overflow file
  // is full, and says what it left unread and unwritten.
  void capped_walk_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("maxPages");
    QTest::addColumn<QString>("overflowLines");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("overflowFileLines");
    QTest::addColumn<int>("notWritten");
    QTest::newRow("page cap") << "endlessshop" << "5" << "100000" << 5 << 10 << 0 << 0;
    QTest::newRow("overflow file full") << "endlessbigshop" << "500" << "100" << 4 << 2000 << 100 << 900;
  }
  void capped_walk() {
    QFETCH(QString, nick);
    QFETCH(QString, maxPages);
    QFETCH(QString, overflowLines);
    QFETCH(int, lastPage);
    QFETCH(int, entries);
    QFETCH(int, overflowFileLines);
    QFETCH(int, notWritten);
    w_.ctx->config.Set("collect/max_pages", maxPages);
    w_.ctx->config.Set("collect/overflow_lines", overflowLines);
    w_.Add(kShop, w_.Root(nick));
    w_.ctx->config.Set("collect/max_pages", "500");
    w_.ctx->config.Set("collect/overflow_lines", "100000");
    QList<int> expected{0};
    for (int p = 1; p <= lastPage; ++p) expected << p;
    QCOMPARE(w_.PagesAsked(nick), expected);
    QCOMPARE(w_.Entries().size(), entries);
    QCOMPARE(int(w_.Bytes(kAddOverflowFile).count("\r\n")), overflowFileLines);
    QCOMPARE(w_.ui->messages.last(), CapReport(2147483647, 2147483647LL - lastPage, notWritten));
  }

  // A page without an item region (a notice, a page cut off) or blank even
  // after the browser fallback (none without a GUI application) is fetched
  // once more, then recorded: the walk goes on, and the user is told how
  // many pages were not read and where their addresses are.
  void unreadable_pages_are_retried_and_reported_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QList<int>>("pagesAsked");
    QTest::addColumn<QList<int>>("unread");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("notice and cut-off page")
        << "rawshop" << QList<int>{0, 1, 2, 2, 3, 3, 4} << QList<int>{2, 3}
        << QStringList{"51000000001", "51000000004"};
    QTest::newRow("blank page") << "blankshop" << QList<int>{0, 1, 2, 2, 3} << QList<int>{2}
                                << QStringList{"51000000001", "51000000003"};
  }
  void unreadable_pages_are_retried_and_reported() {
    QFETCH(QString, nick);
    QFETCH(QList<int>, pagesAsked);
    QFETCH(QList<int>, unread);
    QFETCH(QStringList, ids);
    QFile::remove(w_.File(kUnreadPagesFile));
    w_.ctx->unreadPagesStarted = false;
    w_.Add(kShop, w_.Root(nick));
    QCOMPARE(w_.PagesAsked(nick), pagesAsked);
    QStringList ids_;
    for (const QString& entry : w_.Entries()) ids_ << ItemList::EntryId(entry);
    QCOMPARE(ids_, ids);
    QString lines;
    for (int p : unread) lines += w_.Root(nick) + "/search.htm?search=y&orderType=newOn&pageNo=" + QString::number(p) + "\r\n";
    QCOMPARE(QString::fromLatin1(w_.Bytes(kUnreadPagesFile)), lines);
    QCOMPARE(w_.ui->messages.last(),
             QString("有%1个商品列表页没有读取成功，可能缺少部分商品，列表页网址记录在‘未读取成功的列表页.txt’")
                 .arg(unread.size()));
    // The final status line stays as it was.
    QCOMPARE(w_.LastStatus(), Done(ids.size(), 0));
  }

  void long_title() {
    w_.Add(kShop, w_.Root("longshop"));
    QCOMPARE(w_.Entries(), QStringList{Entry("52000000001", kLong)});
  }

  void duplicates_in_every_mode() {
    w_.AddEntry("50000000002", "已有");
    w_.AddEntry(" 50000000005 ", "已有");
    w_.Add(kShop, w_.Root("mixshop"));
    QCOMPARE(w_.Entries().size(), 7);
    QCOMPARE(w_.LastStatus(), Done(7, 2));

    w_.Add(kCategory, w_.Root("mixshop") + "/category-11.htm?search=y");
    QCOMPARE(w_.Entries().size(), 7);
    QCOMPARE(w_.LastStatus(), Done(7, 3));

    w_.Add(kSingle, ItemPageAddress("50000000006", w_.ItemHost()));
    QCOMPARE(w_.LastStatus(), Done(7, 1));
  }

  // 2005 items: the first 2000 new ones are listed (one duplicate among
  // them), the rest go to the overflow file untested and without titles.
  void limit_and_overflow_file() {
    w_.ctx->overflowStarted = false;  // the first overflow of a program run
    w_.AddEntry("60000000005", "已有");
    w_.AddEntry("60000002003", "已有");
    QElapsedTimer timer;
    timer.start();
    w_.Add(kShop, w_.Root("bigshop"));
    qInfo("2005 items in %lld ms", timer.elapsed());
    QCOMPARE(w_.Entries().size(), 2002);
    QCOMPARE(w_.Entries().at(2), Entry("60000000001", "bigshop 宝贝1"));
    QCOMPARE(w_.Entries().last(), Entry("60000002001", "bigshop 宝贝2001"));
    QCOMPARE(w_.ui->messages,
             QStringList{"为了保证数据下载的完整性，一次下载2000件商品以内，其他的网址记录在‘超出的网址.txt’，以后用导入网址的方式，再下载"});
    QByteArray expected;
    for (int i = 2002; i <= 2005; ++i)
      expected += "http://" + w_.ItemHost().toLatin1() + "/item.htm?id=" + QByteArray::number(60000000000LL + i) + "\r\n";
    QCOMPARE(w_.Bytes(kAddOverflowFile), expected);
    QVERIFY(w_.ui->statusLines.contains("共需采集商品列表21页，正在采集第21页，超出的商品网址4条"));
    QCOMPARE(w_.LastStatus(), "网址采集完成，成功采集2004条记录，重复记录1条，超出的4条");
    // Titles are on the pages: the walk asked the platform nothing.
    QCOMPARE(w_.world.GatewayHost().RequestCount(), size_t(0));

    // A second overflow in the same program run goes after the first.
    w_.ctx->items.Clear();
    w_.Add(kShop, w_.Root("bigshop"));
    for (int i = 2001; i <= 2005; ++i)
      expected += "http://" + w_.ItemHost().toLatin1() + "/item.htm?id=" + QByteArray::number(60000000000LL + i) + "\r\n";
    QCOMPARE(w_.Bytes(kAddOverflowFile), expected);
  }

  void exactly_two_thousand() {
    QVERIFY(QFile(w_.File(kAddOverflowFile)).open(QIODevice::WriteOnly));
    w_.Add(kShop, w_.Root("shop2000"));
    QCOMPARE(w_.Entries().size(), 2000);
    QVERIFY(w_.ui->messages.isEmpty());
    QCOMPARE(w_.LastStatus(), Done(2000, 0));
    // An earlier overflow file is left as it was.
    QCOMPARE(QFileInfo(w_.File(kAddOverflowFile)).size(), 0);
  }

  // Shop walks with list pages fetched several at a time give the same
  // list, duplicates, overflow file, unread-page file, messages and status
  // lines as one page at a time; pages sent ahead stay within the page
  // count and the page cap, and at most the pages in flight past the last
  // page the walk read. The shop's pages may fail their first or both
  // fetches (the same pages in any order of requests).
  void pages_in_flight_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QStringList>("listed");    // ids already in the list
    QTest::addColumn<QString>("fault");         // on the shop's list pages
    QTest::addColumn<QStringList>("settings");  // key=value for the run
    QTest::addColumn<int>("pageBound");         // the page count or cap
    QTest::addColumn<int>("unread");            // pages left unread
    QTest::newRow("duplicates across pages")
        << "dupshop" << QStringList{"51000000002"} << "" << QStringList{} << 3 << 0;
    // Pages 2, 9, 11, 12 and 17 fail once, page 18 twice.
    QTest::newRow("over the limit, pages failing")
        << "bigshop" << QStringList{"60000000005", "60000002003"}
        << "/search.htm:fail-rate=0.3,seed=7,by-query" << QStringList{} << 21 << 1;
    QTest::newRow("unreadable pages")
        << "rawshop" << QStringList{} << "" << QStringList{} << 4 << 2;
    QTest::newRow("blank page") << "blankshop" << QStringList{} << "" << QStringList{} << 3 << 1;
    QTest::newRow("idle stop") << "repeatshop" << QStringList{"51000000002"} << "" << QStringList{}
                               << 1000000 << 0;
    QTest::newRow("page cap") << "endlessshop" << QStringList{} << ""
                              << QStringList{"collect/max_pages=5"} << 5 << 0;
    QTest::newRow("overflow file full") << "endlessbigshop" << QStringList{} << ""
                                        << QStringList{"collect/overflow_lines=100"} << 500 << 0;
  }
  void pages_in_flight() {
    QFETCH(QString, nick);
    QFETCH(QStringList, listed);
    QFETCH(QString, fault);
    QFETCH(QStringList, settings);
    QFETCH(int, pageBound);
    QFETCH(int, unread);
    struct Walk {
      QStringList entries, messages, statusLines;
      QByteArray overflow, unreadPages;
      QList<int> pages;
    };
    QString faultError;
    const auto walk = [&](int inFlight) -> Walk {
      w_.ctx->items.Clear();
      for (const QString& id : listed) w_.AddEntry(id, "已有");
      w_.ui->messages.clear();
      w_.ui->statusLines.clear();
      QFile::remove(w_.File(kAddOverflowFile));
      QFile::remove(w_.File(kUnreadPagesFile));
      w_.ctx->overflowStarted = false;
      w_.ctx->unreadPagesStarted = false;
      w_.world.Shop(nick)->ClearFaults();
      if (!fault.isEmpty()) w_.world.ApplyFaults("shop:" + nick + fault, &faultError);
      w_.world.ClearRequests();
      for (const QString& setting : settings)
        w_.ctx->config.Set(setting.section('=', 0, 0), setting.section('=', 1));
      w_.ctx->config.Set("collect/pages_in_flight", QString::number(inFlight));
      w_.Add(kShop, w_.Root(nick));
      for (const QString& setting : settings)
        w_.ctx->config.Set(setting.section('=', 0, 0),
                           Config::Defaults().value(setting.section('=', 0, 0)));
      return Walk{w_.Entries(),
                  w_.ui->messages,
                  w_.ui->statusLines,
                  w_.Bytes(kAddOverflowFile),
                  w_.Bytes(kUnreadPagesFile),
                  w_.PagesAsked(nick)};
    };
    const Walk one = walk(1);
    QVERIFY2(faultError.isEmpty(), qPrintable(faultError));
    QVERIFY(!one.entries.isEmpty());
    QCOMPARE(int(one.unreadPages.count("\r\n")), unread);
    const int lastRead = *std::max_element(one.pages.cbegin(), one.pages.cend());
    for (int inFlight : {3, 8}) {
      const Walk flying = walk(inFlight);
      QCOMPARE(flying.entries, one.entries);
      QCOMPARE(flying.messages, one.messages);
      QCOMPARE(flying.statusLines, one.statusLines);
      QCOMPARE(flying.overflow, one.overflow);
      QCOMPARE(flying.unreadPages, one.unreadPages);
      // Every page of the one-at-a-time walk, and its retries.
      for (int p : one.pages)
        QVERIFY2(flying.pages.count(p) >= one.pages.count(p), qPrintable(QString::number(p)));
      const int highest = *std::max_element(flying.pages.cbegin(), flying.pages.cend());
      QVERIFY2(highest <= std::min(lastRead + inFlight - 1, pageBound),
               qPrintable(QString::number(highest)));
      // Nothing sent ahead is left over: the highest page is fetched afresh.
      const quint64 sent = w_.ctx->http.RequestsSent();
      w_.ctx->http.FetchPage(ListAddress(nick) + "&pageNo=" + QString::number(highest), kLongWait);
      QCOMPARE(w_.ctx->http.RequestsSent(), sent + 1);
    }
  }

  void finder_page_from_the_mirror() {
    sandbox::Fault drop;
    drop.drop = true;
    w_.world.Primary().SetFault(FinderPath().toStdString(), drop);
    w_.Add(kShop, w_.Root("secondshop"));
    QCOMPARE(w_.Entries().size(), 3);
    QCOMPARE(w_.world.Mirror().RequestCount(), size_t(1));
  }

  void finder_page_missing() {
    sandbox::Fault drop;
    drop.drop = true;
    w_.world.Primary().SetFault(FinderPath().toStdString(), drop);
    w_.world.Mirror().SetFault(FinderPath().toStdString(), drop);
    w_.Add(kShop, w_.Root("secondshop"));
    QVERIFY(w_.Entries().isEmpty());
    QCOMPARE(w_.LastStatus(), Done(0, 0));
    QCOMPARE(w_.ui->Text("Text1"), JoinPath(w_.app.path(), "2012115930.csv"));
    QVERIFY(w_.ui->Enabled("Command7"));
    // Single items do not need the page.
    w_.Add(kSingle, ItemPageAddress("50000000002", w_.ItemHost()));
    QCOMPARE(w_.Entries(), QStringList{Entry("50000000002", kBox)});
  }
};

// Without a working App credential the add ends after the pool check with
// only the App parameter button usable.
class TestCollectAddWithoutCredentials : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pool_check_fails() {
    CollectWorld w;
    QJsonObject catalog = Catalog();
    catalog["apps"] = QJsonArray{QJsonObject{{"key", "21999999"}, {"secret", "x"}}};
    QVERIFY(w.Start(catalog));
    w.Add(kShop, w.Root("mixshop"));
    QCOMPARE(w.ui->messages, QStringList{"淘宝APP参数错误！！"});
    QVERIFY(w.Entries().isEmpty());
    QVERIFY(w.ui->statusLines.isEmpty());
    QVERIFY(w.ui->Text("Text1").isEmpty());
    QVERIFY(w.ui->Enabled("Command15"));
    for (const QString& name : QStringList{"Command2", "Command3", "Command7", "Command9", "Command11",
                                           "Command12", "Command14", "Text2"})
      QVERIFY2(!w.ui->Enabled(name), qPrintable(name));
    QVERIFY(w.world.Shop("mixshop")->Requests().empty());
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int status = 0;
  {
    TestCollectAdd test;
    status |= QTest::qExec(&test, argc, argv);
  }
  {
    TestCollectAddWithoutCredentials test;
    status |= QTest::qExec(&test, argc, argv);
  }
  return status;
}

#include "test_collect_add.moc"
