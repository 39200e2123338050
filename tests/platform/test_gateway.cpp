// The simulated gateway over HTTP: the live answer form, field selection,
// the seller queries, call limits, the error answers in the order the checks
// are made, other HTTP methods, POST and the fault injection of its route.
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "catalog.h"
#include "gateway.h"
#include "server.h"

namespace {

// The gateway's clock is pinned here by init; Signed stamps this same time, so only the error rows
// that set another timestamp fall outside the accepted window. Those rows sit 11 min 1 s after it
// (08:16:10) and 11 min 1 s before it (07:54:08).
const QDateTime kNow(QDate(2012, 11, 30), QTime(8, 5, 9));
// The default signing secret. Requests pass only because the test catalog pairs it with the
// default app key 12345678.
const char kSecret[] = "0123456789abcdef0123456789abcdef";

using Params = std::multimap<std::string, std::string>;

// The parameters of a correctly signed request for `method`.
Params Signed(const std::string& method, Params params, const std::string& key = "12345678",
              const std::string& secret = kSecret) {
  // Params is a multimap, so emplace adds an entry even if the caller already passed that name.
  // Tests that change a system parameter therefore erase it first and then re-sign.
  params.emplace("method", method);
  params.emplace("app_key", key);
  params.emplace("format", "xml");
  params.emplace("v", "2.0");
  params.emplace("sign_method", "md5");
  params.emplace("timestamp", "2012-11-30 08:05:09");
  // The digest is taken over the pairs sorted by name. "sign" is added only afterwards, so it
  // never signs itself.
  std::map<std::string, std::string> sorted(params.begin(), params.end());
  params.emplace("sign", sandbox::GatewaySignature(sorted, secret));
  return params;
}

// Re-signs after a test has edited the parameters. The signature then matches the edited set, and
// only the edited value can cause a refusal. erase drops every "sign" entry, so none is
// duplicated.
void Resign(Params& params, const std::string& secret = kSecret) {
  params.erase("sign");
  std::map<std::string, std::string> sorted(params.begin(), params.end());
  params.emplace("sign", sandbox::GatewaySignature(sorted, secret));
}

// Every answer, error or not, must start with this declaration and end with kTail; several tests
// compare whole bodies against kHead + ... + kTail.
const std::string kHead = R"(<?xml version="1.0" encoding="utf-8" ?>)";
// The trailing comment the gateway puts after each answer; it is compared byte for byte.
const std::string kTail = "<!--top011023105124.center.na61-->";

}  // namespace

// Each test gets a freshly loaded catalog, a gateway with a frozen clock and a started loopback
// server, all built in init and torn down in cleanup.
class TestGateway : public QObject {
  Q_OBJECT

 private:
  sandbox::Catalog catalog_;
  // Built from catalog_ in init. The server is reset before this in cleanup.
  std::unique_ptr<sandbox::Gateway> gateway_;
  std::unique_ptr<sandbox::LoopbackServer> server_;

  // Turns each transport failure into a marker string, so every assertion is a string comparison.
  // No response gives "<no answer>", and any non-200 status gives "<status N>", which
  // faultsOfTheRoute compares against "<status 500>".
  std::string Get(const Params& params) {
    httplib::Client client("127.0.0.1", server_->Port());
    // httplib::Params is also a multimap, so any repeated name reaches the gateway unchanged.
    httplib::Params p(params.begin(), params.end());
    auto res = client.Get(sandbox::kGatewayPath, p, httplib::Headers());
    if (!res) return "<no answer>";
    if (res->status != 200) return "<status " + std::to_string(res->status) + ">";
    return res->body;
  }

 private Q_SLOTS:
  // Order matters: the catalog is loaded before the gateway is built from it, the clock is set
  // before any request, and routes are registered before Start.
  void init() {
    QString error;
    QVERIFY2(sandbox::LoadCatalog(QFINDTESTDATA("gateway_catalog.json"), {}, catalog_, &error), qPrintable(error));
    gateway_ = std::make_unique<sandbox::Gateway>(catalog_);
    gateway_->SetClock([] { return kNow; });
    server_ = std::make_unique<sandbox::LoopbackServer>();
    gateway_->Register(*server_);
    QVERIFY(server_->Start());
  }
  // The server goes first, so no request can still reach the gateway's registered routes once the
  // gateway is destroyed.
  void cleanup() {
    server_.reset();
    gateway_.reset();
  }

  // The fields are asked in one order but answered in name order (desc, has_invoice, item_imgs,
  // location, price, skus, title). The unknown name is dropped. "location.city" yields only city,
  // and "item_img.url" yields the whole item_imgs list with url alone. The desc shows that a
  // stored "&amp;" is escaped again to "&amp;amp;".
  void itemAnswerHasTheLiveForm() {
    const std::string body = Get(Signed("taobao.item.get",
                                        {{"num_iid", "101"},
                                         {"fields", "title,price,no_such_field,location.city,item_img.url,sku,desc,has_invoice"}}));
    QCOMPARE(body, kHead +
                       "<item_get_response><item>"
                       "<desc>&lt;p class=&quot;a&quot;&gt;好&amp;amp;&lt;/p&gt;</desc>"
                       "<has_invoice>true</has_invoice>"
                       "<item_imgs list=\"true\"><item_img><url>http://p/1.jpg</url></item_img>"
                       "<item_img><url>http://p/2.jpg</url></item_img></item_imgs>"
                       "<location><city>杭州</city></location>"
                       "<price>12.50</price>"
                       "<skus list=\"true\"><sku><price>12.50</price><properties>1:2</properties>"
                       "<quantity>4</quantity><sku_id>77</sku_id></sku></skus>"
                       "<title>Tom's &quot;best&quot; &lt;cup&gt; &amp; mug</title>"
                       "</item></item_get_response>" +
                       kTail);
  }

  void wholeGroupsAndEntries() {
    // Bare group names, with no ".sub" part, bring every sub-element of the group: city and state,
    // and id, position and url.
    const std::string body = Get(Signed("taobao.item.get", {{"num_iid", "101"}, {"fields", "location,item_img"}}));
    QVERIFY2(body.find("<location><city>杭州</city><state>浙江</state></location>") != std::string::npos, body.c_str());
    QVERIFY(body.find("<item_img><id>9</id><position>0</position><url>http://p/1.jpg</url></item_img>") !=
            std::string::npos);
    // Keys that are hints for other hosts are never answered.
    QVERIFY(Get(Signed("taobao.item.get", {{"num_iid", "101"}, {"fields", "_hint,tags"}})).find("<item></item>") !=
            std::string::npos);
  }

  void verbatimFieldKeepsItsEntities() {
    const std::string body = Get(Signed("taobao.item.get", {{"num_iid", "104"}, {"fields", "title"}}));
    // Item 104's title must arrive as x&le;y, with its entity untouched rather than re-escaped to
    // &amp;le;.
    QVERIFY2(body.find("<title>x&le;y</title>") != std::string::npos, body.c_str());
  }

  void itemsOfASellerByDelistTime() {
    // Sorting by delist time ascending gives 102, 101, 104. total_results counts every matching
    // item, not only those on the page.
    const std::string body = Get(Signed(
        "taobao.items.get", {{"nicks", "小明"}, {"fields", "num_iid,title"}, {"order_by", "delist_time"}}));
    QCOMPARE(body, kHead +
                       "<items_get_response><items list=\"true\">"
                       "<item><num_iid>102</num_iid><title>second</title></item>"
                       "<item><num_iid>101</num_iid><title>Tom's &quot;best&quot; &lt;cup&gt; &amp; mug</title></item>"
                       "<item><num_iid>104</num_iid><title>x&le;y</title></item>"
                       "</items><total_results>3</total_results></items_get_response>" +
                       kTail);
    // Descending order, a page of one, and a shop whose list holds a deleted item.
    const std::string desc = Get(Signed("taobao.items.get", {{"nicks", "小明"}, {"fields", "num_iid"},
                                                             {"order_by", "delist_time:desc"}, {"page_size", "1"}}));
    // With page_size 1 only one item is listed, yet total_results still reads 3.
    QVERIFY2(desc.find("<items list=\"true\"><item><num_iid>101</num_iid></item></items><total_results>3<") !=
                 std::string::npos, desc.c_str());
    // The "second" shop's list holds a deleted item. It is left out of both the list and the
    // count, so total_results is 1.
    const std::string second = Get(Signed("taobao.items.get", {{"nicks", "second"}, {"fields", "num_iid"}}));
    QVERIFY2(second.find("<num_iid>101</num_iid></item></items><total_results>1<") != std::string::npos, second.c_str());
    // An unknown seller gets no items element at all, just total_results 0.
    const std::string none = Get(Signed("taobao.items.get", {{"nicks", "nobody"}, {"fields", "num_iid"}}));
    QCOMPARE(none, kHead + "<items_get_response><total_results>0</total_results></items_get_response>" + kTail);
  }

  void sellerCategories() {
    // Children appear in name order. pic_url is present only for the category that has one, and
    // "&" in a name is escaped.
    QCOMPARE(Get(Signed("taobao.sellercats.list.get", {{"nick", "小明"}})),
             kHead +
                 "<sellercats_list_get_response><seller_cats list=\"true\">"
                 "<seller_cat><cid>11</cid><name>A&amp;B</name><parent_cid>0</parent_cid><sort_order>1</sort_order>"
                 "<type>manual_type</type></seller_cat>"
                 "<seller_cat><cid>12</cid><name>B</name><parent_cid>11</parent_cid><pic_url>http://p/c.jpg</pic_url>"
                 "<sort_order>2</sort_order><type>manual_type</type></seller_cat>"
                 "</seller_cats></sellercats_list_get_response>" +
                 kTail);
    // A shop without categories gets an empty response element rather than an error.
    QCOMPARE(Get(Signed("taobao.sellercats.list.get", {{"nick", "second"}})),
             kHead + "<sellercats_list_get_response></sellercats_list_get_response>" + kTail);
  }

  void errors_data() {
    // Each change is written name=value. "key" signs with that app key and its own secret,
    // "secret" re-signs with another secret, and "sign" replaces the signature. Any other name
    // replaces that parameter, and an empty value removes it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");  // the error_response's children before request_id
    const QString item = "taobao.item.get";
    // The empty value removes the parameter altogether, so it is missing from both the request and
    // its signature.
    QTest::newRow("no method") << "method=" << "<code>21</code><msg>Missing method</msg>";
    QTest::newRow("unknown method") << "method=taobao.item.delete" << "<code>22</code><msg>Invalid method</msg>";
    QTest::newRow("no app key") << "app_key=" << "<code>28</code><msg>Missing app key</msg>";
    QTest::newRow("unknown app key") << "app_key=99999999"
                                     << "<code>29</code><msg>Invalid app Key</msg><sub_code>isv.appkey-not-exists</sub_code>";
    QTest::newRow("format html") << "format=html" << "<code>23</code><msg>Invalid format</msg>";
    QTest::newRow("timestamp 11 minutes late") << "timestamp=2012-11-30 08:16:10" << "<code>31</code><msg>Invalid timestamp</msg>";
    QTest::newRow("timestamp 11 minutes early") << "timestamp=2012-11-30 07:54:08" << "<code>31</code><msg>Invalid timestamp</msg>";
    QTest::newRow("timestamp malformed") << "timestamp=2012/11/30 08:05:09" << "<code>31</code><msg>Invalid timestamp</msg>";
    QTest::newRow("version missing") << "v="
                                     << "<code>40</code><msg>Missing required arguments</msg><sub_code>isv.missing-parameter:v</sub_code><sub_msg>v</sub_msg>";
    QTest::newRow("signed with another secret") << "secret=ffffffffffffffffffffffffffffffff" << "<code>25</code><msg>Invalid signature</msg>";
    QTest::newRow("signature of another request") << "sign=other" << "<code>25</code><msg>Invalid signature</msg>";
    QTest::newRow("hmac not simulated") << "sign_method=hmac" << "<code>25</code><msg>Invalid signature</msg>";
    QTest::newRow("no num_iid") << "num_iid="
                                << "<code>40</code><msg>Missing required arguments</msg><sub_code>isv.missing-parameter:num_iid</sub_code><sub_msg>num_iid</sub_msg>";
    QTest::newRow("no fields") << "fields="
                               << "<code>40</code><msg>Missing required arguments</msg><sub_code>isv.missing-parameter:fields</sub_code><sub_msg>fields</sub_msg>";
    QTest::newRow("num_iid not a number") << "num_iid=12a"
                                          << "<code>41</code><msg>Invalid arguments</msg><sub_code>isv.invalid-parameter:num_iid</sub_code><sub_msg>num_iid</sub_msg>";
    QTest::newRow("item not found") << "num_iid=999"
                                    << "<code>15</code><msg>Remote service error</msg><sub_code>isv.item-get-service-error:ITEM_NOT_FOUND</sub_code><sub_msg>该商品不存在</sub_msg>";
    QTest::newRow("item deleted") << "num_iid=103"
                                  << "<code>15</code><msg>Remote service error</msg><sub_code>isv.item-is-delete:invalid-numIid-or-iid</sub_code><sub_msg>该商品已被删除</sub_msg>";
    QTest::newRow("always limited") << "key=12340000"
                                    << "<code>7</code><msg>App Call Limited</msg><sub_code>accesscontrol.limited-by-app-api-access-count</sub_code><sub_msg>This ban will last for 2 more seconds</sub_msg>";
  }
  void errors() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    // section splits at the first '=' only, so the value keeps everything after it. For example,
    // "timestamp=2012-11-30 08:16:10" gives the name "timestamp" and the value "2012-11-30
    // 08:16:10".
    const std::string name = change.section('=', 0, 0).toStdString();
    const std::string value = change.section('=', 1).toStdString();
    Params params;
    if (name == "key") {
      // The "key" row builds a fresh request under another app key, so its refusal comes from that
      // app's call limit and not from a signing mismatch.
      params = Signed("taobao.item.get", {{"num_iid", "101"}, {"fields", "title"}}, value, "00000000000000000000000000000000");
    } else {
      params = Signed("taobao.item.get", {{"num_iid", "101"}, {"fields", "title"}});
      if (name == "secret") {
        Resign(params, value);
      } else if (name == "sign") {
        // The replacement is made after signing, so every other parameter stays exactly as signed
        // and only the signature itself is wrong.
        params.erase("sign");
        params.emplace("sign", "66987CB115214E59E6EC978214934FB8");
      } else {
        // erase removes every entry of the name before the new value goes in, and the re-sign that
        // follows keeps the signature valid for the changed request.
        params.erase(name);
        if (!value.empty()) params.emplace(name, value);
        Resign(params);
      }
    }
    const std::string body = Get(params);
    // request_id varies from answer to answer, so only the prefix up to it and the suffix are
    // checked. rfind(start, 0) == 0 is a starts-with test.
    const std::string start = kHead + "<error_response>" + expected.toStdString() + "<request_id>";
    QVERIFY2(body.rfind(start, 0) == 0, body.c_str());
    // The 17 characters just before kTail must be "</error_response>", which is 17 characters
    // long. The size guard keeps that offset from going below zero.
    QVERIFY2(body.size() > kTail.size() + 20 && body.compare(body.size() - kTail.size() - 17, 17, "</error_response>") == 0, body.c_str());
  }

  void callLimitAfterSomeCalls() {
    const std::string secret(32, '2');
    // An app key with its own secret of 32 '2' characters, used so that its call count starts from
    // zero in this test.
    const Params params = Signed("taobao.item.get", {{"num_iid", "101"}, {"fields", "title"}}, "12340002", secret);
    QVERIFY(Get(params).find("<title>") != std::string::npos);
    QVERIFY(Get(params).find("<title>") != std::string::npos);
    const std::string third = Get(params);
    QVERIFY2(third.find("<code>7</code>") != std::string::npos, third.c_str());
    // The third call is refused, and the ban it reports lasts 5 s, unlike the 2 s of the
    // always-limited app in errors_data.
    QVERIFY(third.find("This ban will last for 5 more seconds") != std::string::npos);
    // The refused call is counted too: two served plus one refused make 3.
    QCOMPARE(gateway_->CallCount("12340002"), 3);
    // A fresh start lifts the ban.
    gateway_->ResetCallCounts();
    QVERIFY(Get(params).find("<title>") != std::string::npos);
  }

  void otherHttpMethodsAreRefused() {
    httplib::Client client("127.0.0.1", server_->Port());
    // A PUT reaches the route but gets an error_response with code 9 instead of an item.
    auto res = client.Put(sandbox::kGatewayPath, "", "text/plain");
    QVERIFY(res);
    QVERIFY2(res->body.find("<error_response><code>9</code>") != std::string::npos, res->body.c_str());
  }

  void postFormIsAnswered() {
    httplib::Client client("127.0.0.1", server_->Port());
    const Params params = Signed("taobao.item.get", {{"num_iid", "102"}, {"fields", "title"}});
    // The same signed parameters sent as a form body are answered like a GET, and the server's
    // request log records the method as POST.
    auto res = client.Post(sandbox::kGatewayPath, httplib::Params(params.begin(), params.end()));
    QVERIFY(res);
    QVERIFY2(res->body.find("<title>second</title>") != std::string::npos, res->body.c_str());
    QCOMPARE(server_->Requests().back().method, std::string("POST"));
  }

  void jsonFormat() {
    Params params = Signed("taobao.item.get", {{"num_iid", "101"}, {"fields", "title,item_img.url"}});
    // Changing the format after signing would break the signature, so the request is re-signed
    // below.
    params.erase("format");
    params.emplace("format", "json");
    Resign(params);
    const QJsonObject item = QJsonDocument::fromJson(QByteArray::fromStdString(Get(params)))
                                 .object()["item_get_response"].toObject()["item"].toObject();
    QCOMPARE(item["title"].toString(), QStringLiteral("Tom's \"best\" <cup> & mug"));
    QCOMPARE(item["item_imgs"].toObject()["item_img"].toArray().at(1).toObject()["url"].toString(),
             QStringLiteral("http://p/2.jpg"));
  }

  void faultsOfTheRoute() {
    std::vector<std::pair<std::string, sandbox::Fault>> faults;
    std::string error;
    // The fault applies to requests whose path starts with the prefix before ':'. With
    // error-every=2, every second request fails.
    QVERIFY(sandbox::ParseFaults("/router/rest:error-every=2", faults, &error));
    // Every parsed (prefix, fault) pair is installed on the server, so a spec with several faults
    // would set each of them.
    for (const auto& [prefix, fault] : faults) server_->SetFault(prefix, fault);
    const Params params = Signed("taobao.item.get", {{"num_iid", "102"}, {"fields", "title"}});
    QVERIFY(Get(params).find("<title>second</title>") != std::string::npos);
    // The second request is the one the fault hits: it gets HTTP 500, and Get reports it as
    // "<status 500>". The third request succeeds again.
    QCOMPARE(Get(params), std::string("<status 500>"));
    QVERIFY(Get(params).find("<title>second</title>") != std::string::npos);
  }

  void updateWhileServing() {
    const Params params = Signed("taobao.item.get", {{"num_iid", "102"}, {"fields", "title"}});
    QVERIFY(Get(params).find("<title>second</title>") != std::string::npos);
    // The change is made through the gateway while the server keeps running, and the very next
    // request already sees item 102 as deleted.
    gateway_->Update([](sandbox::Catalog& c) { c.Item("102")->deleted = true; });
    QVERIFY(Get(params).find("isv.item-is-delete") != std::string::npos);
  }
};

// Builds a main that runs every private slot of TestGateway without creating a GUI application.
QTEST_GUILESS_MAIN(TestGateway)
#include "test_gateway.moc"
