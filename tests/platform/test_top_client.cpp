// The open-platform client against the simulated gateway over HTTP: request
// addresses and signatures, the credential pool, the readers, and the empty
// forms the readers give for every kind of failed answer.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <httplib.h>

#include "gateway_fixture.h"
#include "text/text.h"

using testing::GatewayWorld;
using testing::kNow;

namespace {

// The empty form ReadItemFields gives for any failed or empty read. It is always 45 TABs, whether
// one field or three were asked.
const QString kTabs45 = QString(45, QLatin1Char('\t'));

// Formats n in hex, right-aligned in 32 characters and padded with 'a'. For example, SecretOf(21)
// is 30 'a's followed by "15".
QString SecretOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('a')); }
// For example, KeyOf(7) is "1000007". pickRandomCredentialTakesPoolPairs reverses this with
// toInt() - 1000000.
QString KeyOf(int n) { return QString::number(1000000 + n); }

QJsonObject Sku(const QString& price, const QString& properties, int quantity) {
  return {{"price", price}, {"properties", properties}, {"quantity", quantity}, {"sku_id", "1"}};
}

// Twelve working apps, one limited after its first call, one limited always.
QByteArray ClientCatalog() {
  QJsonArray apps;
  for (int n = 1; n <= 12; ++n) apps.append(QJsonObject{{"key", KeyOf(n)}, {"secret", SecretOf(n)}});
  // call_limit 1 lets this app through exactly once. retryWithEachCredential relies on the pool
  // check using up that one call.
  apps.append(QJsonObject{{"key", "2000001"}, {"secret", SecretOf(21)}, {"call_limit", 1}});
  // call_limit 0 makes every call from this app refused.
  apps.append(QJsonObject{{"key", "2000002"}, {"secret", SecretOf(22)}, {"call_limit", 0}});

  // Each item feeds one reader case: pictures and location (501), an empty title with a text cid
  // (502), units with delist times (503 to 505, 505 with an unreadable price), food-safety details
  // (506), a deleted item (507), a 1 MiB description (508), fields served verbatim (509) and TABs
  // and line ends in values (510).
  QJsonArray items = {
      QJsonObject{{"num_iid", "501"},
                  {"title", "测试&宝贝 <一>"},
                  {"cid", 50010850},
                  {"location", QJsonObject{{"state", "浙江"}, {"city", "杭州"}, {"zip", "310000"}}},
                  {"item_imgs", QJsonArray{QJsonObject{{"url", "http://p/a.jpg"}}, QJsonObject{{"url", "http://p/b.jpg"}}}},
                  {"prop_imgs", QJsonArray{QJsonObject{{"properties", "1627207:28320"}, {"url", "http://p/c.jpg"}}}},
                  {"desc", "<p>好</p>"}},
      QJsonObject{{"num_iid", "502"}, {"title", ""}, {"cid", "16"}},
      QJsonObject{{"num_iid", "503"},
                  {"title", "两个单元"},
                  {"delist_time", "2012-12-05 10:00:00"},
                  {"skus", QJsonArray{Sku("99.00", "A", 12), Sku("89.00", "B", 3)}}},
      QJsonObject{{"num_iid", "504"},
                  {"title", "十元"},
                  {"delist_time", "2012-12-01 10:00:00"},
                  {"skus", QJsonArray{Sku("10.00", "P", 7)}}},
      QJsonObject{{"num_iid", "505"},
                  {"title", "坏价"},
                  {"delist_time", "2012-12-03 10:00:00"},
                  {"skus", QJsonArray{Sku("abc", "P", 7)}}},
      QJsonObject{{"num_iid", "506"},
                  {"title", "食品"},
                  {"food_security", QJsonObject{{"contact", "0871"}, {"design_code", "Q/1"}, {"factory", "厂"},
                                                {"factory_site", "昆明"}, {"mix", "面粉"}, {"period", "60"},
                                                {"plan_storage", "阴凉"}, {"prd_license_no", "QS1"},
                                                {"product_date_end", "2012-11-30"},
                                                {"product_date_start", "2012-11-01"},
                                                {"stock_date_end", "2012-12-10"},
                                                {"stock_date_start", "2012-11-05"}, {"supplier", "供"}}}},
      QJsonObject{{"num_iid", "507"}, {"title", "删了"}, {"desc", "<p>x</p>"}, {"deleted", true}},
      QJsonObject{{"num_iid", "508"}, {"title", "大描述"}, {"desc", QString(1 << 20, QLatin1Char('x'))}},
      QJsonObject{{"num_iid", "509"},
                  {"title", "尺码&le;XL"},
                  {"desc", "<p>尺码&le;XL&hellip;</p>"},
                  {"verbatim", QJsonArray{"title", "desc"}}},
      QJsonObject{{"num_iid", "510"}, {"title", "制表\t符"}, {"outer_id", "a\tb\r\nc"}},
  };
  // 小明's items are listed in an order unrelated to their delist times, and 空店 has no items and no
  // categories; sellerQueries depends on both.
  QJsonArray shops = {
      QJsonObject{{"nick", "小明"},
                  {"items", QJsonArray{"503", "504", "505"}},
                  {"categories", QJsonArray{QJsonObject{{"cid", 11}, {"name", "A"}, {"parent_cid", 0}},
                                            QJsonObject{{"cid", 12}, {"name", "B"}, {"parent_cid", 11}}}}},
      QJsonObject{{"nick", "杂货"}, {"items", QJsonArray{"501", "502", "506", "507", "508", "509", "510"}}},
      QJsonObject{{"nick", "空店"}, {"items", QJsonArray{}}},
  };
  // The serialized catalog GatewayWorld is built from in init.
  return QJsonDocument(QJsonObject{{"apps", apps}, {"shops", shops}, {"items", items}}).toJson();
}

// The parameter names of an address's query, in order.
QStringList QueryNames(const QString& address) {
  QStringList names;
  // Takes the text after the first '?'. If there is none, indexOf gives -1, so the whole address
  // is split. For example, "/p?a=1&b=2" gives ["a", "b"].
  const QString query = address.mid(address.indexOf(QLatin1Char('?')) + 1);
  for (const QString& pair : query.split(QLatin1Char('&'))) names << pair.section(QLatin1Char('='), 0, 0);
  return names;
}

}  // namespace

class TestTopClient : public QObject {
  Q_OBJECT

 private:
  // Rebuilt for every test, so request logs, call counts and credentials start fresh each time.
  std::unique_ptr<GatewayWorld> world_;
  GatewayWorld& w() { return *world_; }

 private Q_SLOTS:
  void init() {
    // The world starts with key 1 and its secret current, so the readers can sign straight away
    // without a pool check.
    world_ = std::make_unique<GatewayWorld>(ClientCatalog());
    w().Use(KeyOf(1), SecretOf(1));
  }
  void cleanup() { world_.reset(); }

  void signatureOfThePlatformsExample() {
    const QList<std::pair<QString, QString>> params = {
        {"app_key", "12345678"},        {"fields", "num_iid,title,nick,price,num"},
        {"format", "json"},             {"method", "taobao.item.seller.get"},
        {"num_iid", "11223344"},        {"session", "test"},
        {"sign_method", "md5"},         {"timestamp", "2016-01-01 12:00:00"},
        {"v", "2.0"}};
    // The client's signer must reproduce the digest of the shared example request.
    QCOMPARE(rivulo::TopSign(params, "helloworld"), QStringLiteral("66987CB115214E59E6EC978214934FB8"));

    // std::map sorts by name, which is the form the gateway's signer takes. Both sides must agree
    // on the same input.
    std::map<std::string, std::string> raw;
    for (const auto& [name, value] : params) raw[name.toStdString()] = value.toStdString();
    QCOMPARE(sandbox::GatewaySignature(raw, "helloworld"), std::string("66987CB115214E59E6EC978214934FB8"));
  }

  // The HMAC methods against digests computed apart from the program
  // (openssl dgst -sha256 -hmac helloworld, and -md5, over the sorted
  // names and values without the secret).
  void signatureByMethod_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("signature");
    QTest::newRow("md5") << "md5" << "66987CB115214E59E6EC978214934FB8";
    QTest::newRow("hmac") << "hmac" << "D56D7858309C31B6251083A874D48273";
    QTest::newRow("hmac-sha256")
        << "hmac-sha256" << "04DB15AD0774D5CFCE2C837DE43E3FCEA9011ED74F3038FB6AB5F3C4CEA119E8";
  }
  void signatureByMethod() {
    QFETCH(QString, method);
    QFETCH(QString, signature);
    const QList<std::pair<QString, QString>> params = {
        {"app_key", "12345678"},        {"fields", "num_iid,title,nick,price,num"},
        {"format", "json"},             {"method", "taobao.item.seller.get"},
        {"num_iid", "11223344"},        {"session", "test"},
        {"sign_method", method},        {"timestamp", "2016-01-01 12:00:00"},
        {"v", "2.0"}};
    // The same method name goes to both signers, and each must give the reference digest for it.
    QCOMPARE(rivulo::TopSign(params, "helloworld", method), signature);
    std::map<std::string, std::string> raw;
    for (const auto& [name, value] : params) raw[name.toStdString()] = value.toStdString();
    QCOMPARE(sandbox::GatewaySignature(raw, "helloworld", method.toStdString()),
             signature.toStdString());
  }

  void tagValue_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "<a><title>T</title></a>" << "title" << "T";
    // The value runs from the first opening tag to the first closing tag after it, so a nested
    // element of the same name is cut at its own closing tag.
    QTest::newRow("first closing wins") << "<x><x>in</x>out</x>" << "x" << "<x>in";
    // An empty result means the pair was not found: the opening or closing tag is missing, or they
    // come in the wrong order.
    QTest::newRow("no opening") << "<a>T</title>" << "title" << "";
    QTest::newRow("no closing") << "<title>T" << "title" << "";
    QTest::newRow("closing before opening") << "</title><title>T" << "title" << "";
    // "<item" inside "<item_img>" is not a match; only the exact opening tag "<item>" counts.
    QTest::newRow("longer name not taken") << "<item_img>1</item_img><item>2</item>" << "item" << "2";
  }
  void tagValue() {
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(rivulo::TagValue(answer, name), value);
  }

  // Only the platform's own document is an answer: a proxy's page, a page
  // cut off or another method's answer is a failed read.
  void platformAnswer_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    const QString decl = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
    QTest::newRow("item answer") << decl + "<item_get_response><item><title>T</title></item></item_get_response><!--top-->" << true;
    QTest::newRow("empty item answer") << decl + "<item_get_response/>" << true;
    QTest::newRow("error answer") << decl + "<error_response><code>7</code></error_response>" << true;
    QTest::newRow("without declaration") << "<item_get_response><item/></item_get_response>" << true;
    // Leading blanks are allowed before JSON, and an error_response root is accepted for any
    // method.
    QTest::newRow("JSON") << " {\"item_get_response\":{\"item\":{\"title\":\"T\"}}}" << true;
    QTest::newRow("JSON error") << "{\"error_response\":{\"code\":7}}" << true;
    QTest::newRow("proxy page") << "<html><head><title>502 Bad Gateway</title></head></html>" << false;
    QTest::newRow("cut off") << decl + "<item_get_response><item><title>T</title>" << false;
    QTest::newRow("JSON cut off") << "{\"item_get_response\":{\"item\":{" << false;
    // The root must be the one for the method asked: items_get_response is refused for an item.get
    // read, and so is a longer name that starts the same way.
    QTest::newRow("another method") << decl + "<items_get_response></items_get_response>" << false;
    QTest::newRow("longer root") << decl + "<item_get_responses></item_get_responses>" << false;
    // The expected root must be the document's first element, not merely appear somewhere in the
    // page.
    QTest::newRow("root later in a page") << "<p><item_get_response></item_get_response>" << false;
    QTest::newRow("empty") << "" << false;
  }
  void platformAnswer() {
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QCOMPARE(rivulo::IsPlatformAnswer(answer, "taobao.item.get"), accepted);
  }

  // A gateway behind a proxy that answers its own error page: no title is
  // taken from it, and the pool check accepts no pair on it.
  void proxyPageIsNoAnswer() {
    sandbox::LoopbackServer proxy;
    proxy.Get("/router/rest", [](const httplib::Request&, httplib::Response& res) {
      res.status = 502;
      res.set_content("<html><head><title>502 Bad Gateway</title></head></html>", "text/html");
    });
    QVERIFY(proxy.Start());
    // All reads now go to the proxy instead of the simulated gateway.
    w().settings[rivulo::slot::kGateway] = proxy.Root() + "/router/rest";
    w().settings[rivulo::slot::kTestItem] = "http://127.0.0.1/item.htm?id=503";
    // Raw slots hold pairs with the secret first: slot 0 has the secret and slot 1 has the key.
    w().credentials = rivulo::Credentials();
    w().credentials.rawSlots[0] = SecretOf(1);
    w().credentials.rawSlots[1] = KeyOf(1);
    // The pool check accepts no pair, because no read gets a platform answer.
    QVERIFY(!w().top.EnsureCredentialPool());
    QCOMPARE(w().top.ReadItemFields("503", "title"), kTabs45);
    QVERIFY(!w().top.LastReadAnswered());
  }

  void addressOrder_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QStringList>("names");
    // The numbers select the reader. Every address lists its names in alphabetical order with sign
    // last. items.get also carries order_by, which FirstItemOfSeller adds on its own.
    QTest::newRow("item.get") << 0
                              << QStringList{"app_key", "fields", "format", "method", "num_iid",
                                             "sign_method", "timestamp", "v", "sign"};
    QTest::newRow("items.get") << 1
                               << QStringList{"app_key", "fields", "format", "method", "nicks", "order_by",
                                              "sign_method", "timestamp", "v", "sign"};
    QTest::newRow("sellercats.list.get")
        << 2 << QStringList{"app_key", "format", "method", "nick", "sign_method", "timestamp", "v", "sign"};
  }
  void addressOrder() {
    QFETCH(int, method);
    QFETCH(QStringList, names);
    // Each reader sends the address it builds; the gateway accepts it.
    QString result;
    if (method == 0) result = w().top.ReadItemFields("503", "title");
    if (method == 1) result = w().top.FirstItemOfSeller("小明");
    if (method == 2) result = w().top.ReadSellerCategories("小明");
    // CleanText of the result must be non-empty, which shows the gateway accepted the address and
    // answered with content.
    QVERIFY2(!rivulo::CleanText(result).isEmpty(), qPrintable(result));
    const auto seen = w().server.Requests();
    // Exactly one request must be logged: init sends none, and each reader sends one address.
    QCOMPARE(seen.size(), size_t(1));
    const QString target = QString::fromStdString(seen[0].target);
    QCOMPARE(QueryNames(target), names);
    QVERIFY(target.startsWith(QLatin1String(sandbox::kGatewayPath) + QLatin1Char('?')));
  }

  void timestampIsSignedWithItsBlankAndSentUnencoded() {
    const QString address = w().top.RequestAddress({"taobao.item.get", {{"fields", "title"}, {"num_iid", "503"}}});
    // The timestamp's blank is sent as a plain space, not percent-encoded, and the signature
    // covers that same text.
    QVERIFY2(address.contains("&timestamp=2012-11-30 08:05:09&v=2.0&sign="), qPrintable(address));
    // After the gateway address, the parameters run in name order: app_key, fields, format,
    // method, num_iid, sign_method, then timestamp and v.
    QVERIFY(address.startsWith(w().Gateway() + "?app_key=" + KeyOf(1) + "&fields=title&format=xml&method=taobao.item.get&num_iid=503&sign_method=md5&"));
    const QString sign = rivulo::TopSign({{"app_key", KeyOf(1)}, {"fields", "title"}, {"format", "xml"},
                                          {"method", "taobao.item.get"}, {"num_iid", "503"}, {"sign_method", "md5"},
                                          {"timestamp", "2012-11-30 08:05:09"}, {"v", "2.0"}},
                                         SecretOf(1));
    QVERIFY(address.endsWith("&sign=" + sign));
    // The gateway, signing the decoded values, agrees.
    QCOMPARE(w().top.ReadItemFields("503", "title"), QStringLiteral("两个单元"));
    // The gateway receives the timestamp with its blank intact, the same value the signature was
    // computed over.
    QCOMPARE(w().server.Requests().back().params.at("timestamp"), std::string("2012-11-30 08:05:09"));
  }

  void chineseNickIsSentEncodedAndSignedRaw() {
    const QString address = w().top.RequestAddress({"taobao.sellercats.list.get", {{"nick", "小明"}}});
    // The nick travels as the percent-encoded UTF-8 bytes of its characters, but the signature
    // below is computed over the characters themselves.
    QVERIFY2(address.contains("&nick=%E5%B0%8F%E6%98%8E&"), qPrintable(address));
    const QString sign = rivulo::TopSign({{"app_key", KeyOf(1)}, {"format", "xml"},
                                          {"method", "taobao.sellercats.list.get"}, {"nick", "小明"},
                                          {"sign_method", "md5"}, {"timestamp", "2012-11-30 08:05:09"}, {"v", "2.0"}},
                                         SecretOf(1));
    QVERIFY(address.endsWith("&sign=" + sign));
    // Of 小明's items, 504 has the earliest delist time: 504 is Dec 1, 505 is Dec 3 and 503 is Dec
    // 5.
    QCOMPARE(w().top.FirstItemOfSeller("小明"), QStringLiteral("504"));
    const auto seen = w().server.Requests().back();
    QVERIFY(seen.target.find("nicks=%E5%B0%8F%E6%98%8E&") != std::string::npos);
    QCOMPARE(QString::fromStdString(seen.params.at("nicks")), QStringLiteral("小明"));
  }

  void poolCheck_data() {
    QTest::addColumn<QStringList>("raw");  // raw credential slots from 0
    QTest::addColumn<QString>("bound");       // settings slot 35
    QTest::addColumn<QString>("testItem");    // settings slot 7
    QTest::addColumn<QStringList>("keysTried");
    QTest::addColumn<int>("poolSize");

    // Slots 0 and 1 are empty, so the only pair is in slots 2 and 3, and only key 2 is tried.
    QStringList two = {"", "", SecretOf(2), KeyOf(2)};
    QTest::newRow("first pair empty") << two << "" << "http://127.0.0.1/item.htm?id=503"
                                      << QStringList{KeyOf(2)} << 1;

    QStringList twelve, ten, tried11, tried5;
    for (int n = 1; n <= 12; ++n) twelve << SecretOf(n) << KeyOf(n);
    for (int n = 1; n <= 11; ++n) tried11 << KeyOf(n);
    for (int n = 1; n <= 10; ++n) ten << SecretOf(n) << KeyOf(n);
    for (int n = 1; n <= 5; ++n) tried5 << KeyOf(n);
    // With twelve pairs present, the data expects bounds of 21 and 23 both to try eleven pairs. An
    // empty or non-numeric bound tries five.
    QTest::newRow("bound 21: eleven pairs") << twelve << "21" << "http://127.0.0.1/item.htm?id=503" << tried11 << 11;
    QTest::newRow("bound 23: never a twelfth") << twelve << "23" << "http://127.0.0.1/item.htm?id=503" << tried11 << 11;
    QTest::newRow("ten own pairs, bound empty") << ten << "" << "http://127.0.0.1/item.htm?id=503" << tried5 << 5;
    QTest::newRow("bound not a number") << ten << "abc" << "http://127.0.0.1/item.htm?id=503" << tried5 << 5;

    // Pairs the gateway refuses are tried and left out.
    QStringList mixed = {SecretOf(3), "99999999", "wrong", KeyOf(4), SecretOf(22), "2000002", SecretOf(5), KeyOf(5), "app"};
    // Empty keysTried means the keys seen are not compared for this row.
    QTest::newRow("refused pairs left out") << mixed << "" << "http://127.0.0.1/item.htm?id=503" << QStringList{} << 1;
  }
  void poolCheck() {
    QFETCH(QStringList, raw);
    QFETCH(QString, bound);
    QFETCH(QString, testItem);
    QFETCH(QStringList, keysTried);
    QFETCH(int, poolSize);
    w().credentials = rivulo::Credentials();
    // Slots are filled from 0, alternating secret then key.
    for (int i = 0; i < raw.size(); ++i) w().credentials.rawSlots[i] = raw[i];
    w().settings[rivulo::slot::kCredentialScanBound] = bound;
    w().settings[rivulo::slot::kTestItem] = testItem;

    QVERIFY(w().top.EnsureCredentialPool());
    QCOMPARE(w().credentials.pool.size(), poolSize);
    if (!keysTried.isEmpty()) QCOMPARE(w().KeysSeen(), keysTried);
    // The last pair tried stays current, answered or not.
    QCOMPARE(w().credentials.keyField, w().KeysSeen().last());
    // The current secret is the raw slot just before the last occurrence of the current key,
    // because each pair stores its secret ahead of its key.
    QCOMPARE(w().credentials.secretField,
             raw.at(raw.lastIndexOf(w().credentials.keyField) - 1));
    // The chosen pair is one of the pool, in slots 1 and 2.
    const QString chosenKey = w().settings[rivulo::slot::kChosenKey];
    bool inPool = false;
    for (const auto& pair : w().credentials.pool)
      inPool = inPool || (pair.key == chosenKey && pair.secret == w().settings[rivulo::slot::kChosenSecret]);
    QVERIFY(inPool);
    // A numeric key is in place: the next check asks nothing.
    const size_t before = w().server.RequestCount();
    QVERIFY(w().top.EnsureCredentialPool());
    QCOMPARE(w().server.RequestCount(), before);
  }

  void poolCheckFails_data() {
    QTest::addColumn<QString>("testItem");
    QTest::addColumn<QString>("secret");
    // Each row fails differently: the test address has no "id=", the only pair's secret is wrong,
    // or the test item is deleted so even a working pair gets a refusal.
    QTest::newRow("test address without id=") << "http://127.0.0.1/item.htm?num=503" << SecretOf(1);
    QTest::newRow("every pair refused") << "http://127.0.0.1/item.htm?id=503" << "wrong secret";
    QTest::newRow("test item deleted") << "http://127.0.0.1/item.htm?id=507" << SecretOf(1);
  }
  void poolCheckFails() {
    QFETCH(QString, testItem);
    QFETCH(QString, secret);
    w().credentials = rivulo::Credentials();
    w().credentials.rawSlots[0] = secret;
    w().credentials.rawSlots[1] = KeyOf(1);
    w().settings[rivulo::slot::kTestItem] = testItem;
    // Before the check a new set of credentials needs one, and a failed check must leave the pool
    // empty.
    QVERIFY(w().top.PoolCheckNeeded());
    QVERIFY(!w().top.EnsureCredentialPool());
    QVERIFY(w().credentials.pool.isEmpty());
  }

  void retryWithEachCredential_data() {
    QTest::addColumn<QString>("currentKey");
    QTest::addColumn<QString>("currentSecret");
    // The current pair fails in three ways: an unknown key, an app that is always limited, and a
    // known key with a wrong secret.
    QTest::newRow("current key unknown") << "99999999" << SecretOf(1);
    QTest::newRow("current key limited") << "2000002" << SecretOf(22);
    QTest::newRow("current secret wrong") << KeyOf(1) << "wrong";
  }
  void retryWithEachCredential() {
    QFETCH(QString, currentKey);
    QFETCH(QString, currentSecret);
    // Pool: one app limited after its first call (spent by the pool check),
    // then a working one.
    w().credentials.rawSlots[0] = SecretOf(21);
    w().credentials.rawSlots[1] = "2000001";
    w().credentials.rawSlots[2] = SecretOf(7);
    w().credentials.rawSlots[3] = KeyOf(7);
    // A non-numeric current key makes EnsureCredentialPool run its check; a numeric one would skip
    // it, as poolCheck shows.
    w().credentials.keyField = "6=APP参数";
    w().settings[rivulo::slot::kTestItem] = "http://127.0.0.1/item.htm?id=503";
    QVERIFY(w().top.EnsureCredentialPool());
    // The check keeps 2000001 in the pool even though its single allowed call is now spent.
    QCOMPARE(w().credentials.pool.size(), 2);

    w().Use(currentKey, currentSecret);
    // The log is cleared so that KeysSeen below shows only the retry's requests.
    w().server.ClearRequests();
    const QString title = w().top.RetryWithEachCredential(
        [&](const rivulo::AppCredential& pair) {
          return w().top.ReadItemFields("504", "title", pair);
        });
    QCOMPARE(title, QStringLiteral("十元"));
    // The current pair is tried first, then the pool pairs in order. 2000001 is refused as
    // limited, and key 7 answers.
    QCOMPARE(w().KeysSeen(), (QStringList{currentKey, "2000001", KeyOf(7)}));
    // The pair that answered becomes current, secret included.
    QCOMPARE(w().credentials.keyField, KeyOf(7));
    QCOMPARE(w().credentials.secretField, SecretOf(7));
  }

  void retryGivesUpWithTheLastPairCurrent() {
    w().credentials.pool = {{SecretOf(1), KeyOf(1)}, {SecretOf(2), KeyOf(2)}};
    const QString result = w().top.RetryWithEachCredential(
        [&](const rivulo::AppCredential& pair) {
          return w().top.ReadItemFields("507", "title", pair);
        });
    // Item 507 is deleted, so every pair is refused and the reader gives its 45-TAB empty form.
    QCOMPARE(result, kTabs45);
    // Three requests are sent: the current key 1 from init, then both pool pairs. Key 1 is tried
    // again from the pool even though it was already the current pair.
    QCOMPARE(w().server.RequestCount(), size_t(3));
    QCOMPARE(w().credentials.keyField, KeyOf(2));
  }

  // A read sent ahead that is refused is sent ahead once more with the pair
  // a retry takes first: the read then takes both answers in turn, sends
  // nothing itself, and ends with the pair it would have ended with.
  void prefetchItemRetriesAhead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("keysSeen");
    QTest::newRow("answered") << KeyOf(2) << QStringList{KeyOf(2)};
    // Key 1999999 is unknown to the gateway, so the read sent ahead is refused and sent again with
    // key 1, the first pool pair.
    QTest::newRow("refused") << QStringLiteral("1999999") << QStringList{"1999999", KeyOf(1)};
  }
  void prefetchItemRetriesAhead() {
    QFETCH(QString, key);
    QFETCH(QStringList, keysSeen);
    w().credentials.pool = {{SecretOf(1), KeyOf(1)}, {SecretOf(2), KeyOf(2)}};
    // The secret is SecretOf(2) in both rows, so the "refused" row fails on its unknown key alone.
    w().Use(key, SecretOf(2));
    QString ahead;
    QEventLoop loop;
    // Stores the answer and stops the event loop, so exec below returns once the read sent ahead
    // has been answered.
    const auto in = [&](const QString& answer) {
      ahead = answer;
      loop.quit();
    };
    rivulo::TopClient::ItemAhead sent =
        w().top.SendItemAhead("501", "title", w().credentials.Current(), in);
    QVERIFY(sent);
    // The pair a read is signed with travels with it: making another pair
    // current afterwards changes nothing of what was sent.
    w().credentials.MakeCurrent({SecretOf(2), KeyOf(2)});
    loop.exec();
    QVERIFY2(ahead.contains("<item_get_response>"), qPrintable(ahead));
    // ReadItem takes over the pending read and leaves sent empty. It sends nothing new, so
    // KeysSeen below holds only the requests sent ahead.
    const QString read = w().top.ReadItem(sent);
    QVERIFY(!sent);
    // The read returns the same answer text the callback received.
    QCOMPARE(read, ahead);
    QVERIFY(w().top.LastReadAnswered());
    QCOMPARE(w().KeysSeen(), keysSeen);
    QCOMPARE(w().credentials.keyField, keysSeen.last());
  }

  void readItemFields_data() {
    QTest::addColumn<QString>("numIid");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("result");
    // Values stay XML-escaped as the answer carries them, so "&" reads as &amp;.
    QTest::newRow("one value") << "501" << "title" << "测试&amp;宝贝 &lt;一&gt;";
    // Several values are joined by TABs, and an empty title leaves an empty slot before the cid.
    QTest::newRow("empty title, cid") << "502" << "title,cid" << "\t16";
    // Blanks around names are trimmed, and the values follow the order asked, not the answer's
    // order.
    QTest::newRow("names trimmed, list order") << "501" << "cid , title" << "50010850\t测试&amp;宝贝 &lt;一&gt;";
    QTest::newRow("unknown item") << "999" << "title" << kTabs45;
    // Item 502 has an empty title and no desc or price. When every value is empty, the result
    // collapses to the 45-TAB form.
    QTest::newRow("all empty, three names") << "502" << "title,desc,price" << kTabs45;
    // A group field yields its element's inner XML rather than plain text.
    QTest::newRow("location inner text") << "501" << "location" << "<city>杭州</city><state>浙江</state><zip>310000</zip>";
    QTest::newRow("item pictures whole")
        << "501" << "item_img.position,item_img.url"
        << "<item_imgs list=\"true\"><item_img><position>0</position><url>http://p/a.jpg</url></item_img>"
           "<item_img><position>1</position><url>http://p/b.jpg</url></item_img></item_imgs>";
    QTest::newRow("property pictures whole")
        << "501" << "prop_img.properties,prop_img.url"
        << "<prop_imgs list=\"true\"><prop_img><properties>1627207:28320</properties><url>http://p/c.jpg</url>"
           "</prop_img></prop_imgs>";
    QTest::newRow("picture list asked, none there") << "502" << "prop_img.properties,prop_img.url" << kTabs45;
    QTest::newRow("unknown field ignored") << "501" << "no_such_field,title" << "\t测试&amp;宝贝 &lt;一&gt;";
    QTest::newRow("undefined entity survives") << "509" << "desc" << "<p>尺码&le;XL&hellip;</p>";
    // A value's own TABs and line ends would move the later positions.
    QTest::newRow("TAB and line end in joined values")
        << "510" << "outer_id,title" << "a b  c\t制表 符";
    // With a single value nothing is joined, so its TAB is kept.
    QTest::newRow("one value keeps its TAB") << "510" << "title" << "制表\t符";
  }
  void readItemFields() {
    QFETCH(QString, numIid);
    QFETCH(QString, fields);
    QFETCH(QString, result);
    QCOMPARE(w().top.ReadItemFields(numIid, fields), result);
  }

  void hugeDescriptionReadWhole() {
    const QString desc = w().top.ReadItemFields("508", "desc");
    // 1 << 20 is 1048576 characters, and every one of them must come back.
    QCOMPARE(desc.size(), qsizetype(1 << 20));
  }

  void readItemSkus_data() {
    QTest::addColumn<QString>("numIid");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<bool>("uniform");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("result");
    // Each unit is written price:quantity::properties followed by ';'.
    QTest::newRow("two units as read") << "503" << false << "100" << "0" << false << "100" << "99.00:12::A;89.00:3::B;";
    // 10.00 × 120% = 12.00 with 2 decimals. The next row gives "12" with 0 decimals.
    QTest::newRow("120 %, 2 decimals") << "504" << true << "120" << "2" << false << "100" << "12.00:7::P;";
    QTest::newRow("120 %, 0 decimals") << "504" << true << "120" << "0" << false << "100" << "12:7::P;";
    // A decimals value of 2.5 is used as 2.
    QTest::newRow("decimals 2.5 round to 2") << "504" << true << "120" << "2.5" << false << "100" << "12.00:7::P;";
    // 10.00 × 105% = 10.5, which rounds half away from zero to 11.
    QTest::newRow("half away from zero") << "504" << true << "105" << "0" << false << "100" << "11:7::P;";
    // An unreadable percentage leaves the prices as read. An unreadable decimals value leaves
    // 10.00 unchanged.
    QTest::newRow("percentage abc") << "503" << true << "abc" << "2" << false << "100" << "99.00:12::A;89.00:3::B;";
    QTest::newRow("decimals abc") << "504" << true << "120" << "abc" << false << "100" << "10.00:7::P;";
    // With uniform stock and an empty stock field, every quantity becomes 100. A stock of "12.5"
    // is written as given.
    QTest::newRow("uniform stock, empty field") << "503" << false << "100" << "0" << true << "" << "99.00:100::A;89.00:100::B;";
    QTest::newRow("uniform stock 12.5") << "504" << false << "100" << "0" << true << "12.5" << "10.00:12.5::P;";
    // An unreadable price becomes 0, or 0.00 when adjusted with 2 decimals.
    QTest::newRow("price abc") << "505" << false << "100" << "0" << false << "100" << "0:7::P;";
    QTest::newRow("price abc adjusted") << "505" << true << "120" << "2" << false << "100" << "0.00:7::P;";
    // An item without units, or an unknown item, gives an empty string, not a separator.
    QTest::newRow("no units") << "501" << true << "120" << "2" << true << "5" << "";
    QTest::newRow("unknown item") << "999" << false << "100" << "0" << false << "100" << "";
  }
  void readItemSkus() {
    QFETCH(QString, numIid);
    QFETCH(bool, adjust);
    QFETCH(QString, percent);
    QFETCH(QString, decimals);
    QFETCH(bool, uniform);
    QFETCH(QString, stock);
    QFETCH(QString, result);
    rivulo::PriceOptions options;
    options.adjustPrice = adjust;
    options.percent = percent;
    options.decimals = decimals;
    options.uniformStock = uniform;
    options.stock = stock;
    QCOMPARE(w().top.ReadItemSkus(numIid, "sku.price,sku.properties,sku.quantity", options), result);
  }

  // Units are read inside the units' element: the item's own price, asked
  // with them, is no unit, and the units' prices are not the item's.
  void itemPriceIsNoUnit() {
    // Gives item 503 its own price of 95.00, so the item-level price and the unit prices can be
    // told apart.
    w().gateway->Update([](sandbox::Catalog& c) { c.Item("503")->scalars["price"] = "95.00"; });
    QCOMPARE(w().top.ReadItemSkus("503", "price,sku", {}), QStringLiteral("99.00:12::A;89.00:3::B;"));
    // The field reader takes the item's own price and leaves the sku slot empty.
    QCOMPARE(w().top.ReadItemFields("503", "price,sku"), QStringLiteral("95.00\t"));
  }

  void foodSecurity() {
    // Entries are written name:value; in name order. food_additive, which the catalog does not
    // hold, still appears with its default text.
    QCOMPARE(w().top.ReadFoodSecurity("506", "food_security"),
             QStringLiteral("contact:0871;design_code:Q/1;factory:厂;factory_site:昆明;food_additive:无;mix:面粉;"
                            "period:60;plan_storage:阴凉;prd_license_no:QS1;product_date_end:2012-11-30;"
                            "product_date_start:2012-11-01;stock_date_end:2012-12-10;stock_date_start:2012-11-05;"
                            "supplier:供"));
    // An item without food-safety details still answers: defaults throughout.
    QCOMPARE(w().top.ReadFoodSecurity("501", "food_security"),
             QStringLiteral("contact:;design_code:;factory:;factory_site:;food_additive:无;mix:;period:;"
                            "plan_storage:无;prd_license_no:无;product_date_end:;product_date_start:;"
                            "stock_date_end:;stock_date_start:;supplier:"));
  }

  void sellerQueries() {
    // Each category is written name#cid#.
    QCOMPARE(w().top.ReadSellerCategories("小明"), QStringLiteral("A#11#B#12#"));
    // A shop with no categories gives an empty string, and so does asking for the first item of a
    // shop with no items.
    QCOMPARE(w().top.ReadSellerCategories("空店"), QString());
    QCOMPARE(w().top.FirstItemOfSeller("空店"), QString());
    // Delist time decides the first item, whatever the shop's list order.
    QCOMPARE(w().top.FirstItemOfSeller("小明"), QStringLiteral("504"));
  }

  // Every failed answer gives each reader its empty form.
  void failedAnswersGiveEmptyForms_data() {
    QTest::addColumn<QString>("failure");
    // Rows with a code come from the gateway refusing the call; rows without a code come from a
    // fault installed on the server.
    QTest::addColumn<QString>("code");  // the gateway's error code; "" when no XML answer comes
    QTest::newRow("bad signature") << "bad signature" << "25";
    QTest::newRow("unknown key") << "unknown key" << "29";
    QTest::newRow("stale timestamp") << "stale timestamp" << "31";
    QTest::newRow("call limited") << "call limited" << "7";
    QTest::newRow("deleted item") << "deleted item" << "15";
    QTest::newRow("empty body") << "empty body" << "";
    QTest::newRow("truncated body") << "truncated" << "";
    QTest::newRow("HTML error page") << "html error" << "";
    QTest::newRow("dropped connection") << "dropped" << "";
  }
  void failedAnswersGiveEmptyForms() {
    QFETCH(QString, failure);
    QFETCH(QString, code);
    QString item = "506";
    if (failure == "bad signature") w().Use(KeyOf(1), "not the secret");
    if (failure == "unknown key") w().Use("99999999", SecretOf(1));
    // The client's clock runs 11 minutes ahead of the gateway's, which puts the timestamp outside
    // the accepted window.
    if (failure == "stale timestamp") w().clientClock = kNow.addSecs(11 * 60);
    if (failure == "call limited") w().Use("2000002", SecretOf(22));
    if (failure == "deleted item") item = "507";
    sandbox::Fault fault;
    // truncateTo 0 sends an empty body, truncateTo 60 cuts the answer short, errorEvery 1 fails
    // every request, and drop closes the connection.
    if (failure == "empty body") fault.truncateTo = 0;
    if (failure == "truncated") fault.truncateTo = 60;
    if (failure == "html error") fault.errorEvery = 1;
    if (failure == "dropped") fault.drop = true;
    // The fault is installed only for rows without a code, so rows with a code reach the gateway
    // unchanged.
    if (code.isEmpty()) w().server.SetFault(sandbox::kGatewayPath, fault);

    // First the raw answer is fetched, to show the gateway really refuses with the expected code.
    // The deleted-item row skips this check.
    if (!code.isEmpty() && item != "507") {
      // The gateway's own answer names the refusal.
      const QString answer = w().http.FetchPageTextUtf8(
          w().top.RequestAddress({"taobao.item.get", {{"fields", "title"}, {"num_iid", item}}}), rivulo::kLongWait);
      QVERIFY2(answer.contains("<error_response><code>" + code + "</code>"), qPrintable(answer));
    }
    // The field reader gives 45 TABs whatever names are asked. The unit and food-safety readers
    // give an empty string.
    QCOMPARE(w().top.ReadItemFields(item, "title"), kTabs45);
    QCOMPARE(w().top.ReadItemFields(item, "title,cid"), kTabs45);
    QCOMPARE(w().top.ReadItemFields(item, "item_img.position,item_img.url"), kTabs45);
    QCOMPARE(w().top.ReadItemSkus(item, "sku", {}), QString());
    QCOMPARE(w().top.ReadFoodSecurity(item, "food_security"), QString());
    // The seller reads are skipped for the deleted item, because that row breaks only that item
    // and leaves the seller's requests working.
    if (item != "507") {
      QCOMPARE(w().top.FirstItemOfSeller("小明"), QString());
      QCOMPARE(w().top.ReadSellerCategories("小明"), QString());
    }
  }

  void gatewayAddressNotUsable() {
    // The gateway setting is not a usable address, so the pool check fails before sending any
    // request.
    w().settings[rivulo::slot::kGateway] = "bb1.0";
    w().settings[rivulo::slot::kTestItem] = "http://127.0.0.1/item.htm?id=503";
    w().credentials = rivulo::Credentials();
    w().credentials.rawSlots[0] = SecretOf(1);
    w().credentials.rawSlots[1] = KeyOf(1);
    QVERIFY(!w().top.EnsureCredentialPool());
    QCOMPARE(w().server.RequestCount(), size_t(0));
  }

  void pickRandomCredentialTakesPoolPairs() {
    w().credentials.pool = {{SecretOf(1), KeyOf(1)}, {SecretOf(2), KeyOf(2)}, {SecretOf(3), KeyOf(3)}};
    QSet<QString> keys;
    for (int i = 0; i < 60; ++i) {
      // Each pick sets the key and the secret from the same pool pair, which the secret check in
      // this loop confirms.
      w().top.PickRandomCredential();
      keys.insert(w().credentials.keyField);
      QCOMPARE(w().credentials.secretField, SecretOf(w().credentials.keyField.toInt() - 1000000));
    }
    // The test expects 60 picks to reach each of the three pairs at least once.
    QCOMPARE(keys, (QSet<QString>{KeyOf(1), KeyOf(2), KeyOf(3)}));
    // An empty pool leaves the current pair alone.
    w().credentials.pool.clear();
    // An empty pool leaves the current pair alone after a pick, so this pair must still be current
    // afterwards.
    w().Use("1", "s");
    w().top.PickRandomCredential();
    QCOMPARE(w().credentials.keyField, QStringLiteral("1"));
  }
};

// Builds a main that runs every private slot of TestTopClient without creating a GUI application.
QTEST_GUILESS_MAIN(TestTopClient)
#include "test_top_client.moc"
