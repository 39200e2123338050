// The add action over what sellers paste today, against the demo catalog's
// shop written the way shops write now: short links answered by a redirect
// and by a page script, share codes resolved by the gateway (and one it
// does not know), a shop whose item links are https and protocol-relative,
// and requests signed by each of the gateway's signing methods.
#include <QtTest>

#include "collect/collect.h"
#include "collect_world.h"
#include "config/service.h"

using namespace rivulo;
using namespace collecttest;

namespace {

const QString kSingle = QStringLiteral("单件商品");
const QString kShop = QStringLiteral("整个店铺");
const QString kModernShop = QStringLiteral("拾光家居旗舰店");
const QStringList kModernItems = {"42100000001", "42100000002", "42100000003", "42100000004",
                                  "42100000005"};
const QString kShareCodeRefused = QStringLiteral("无法识别这个淘口令，请粘贴完整的分享文字或商品网址");
const QString kShortLinkRefused = QStringLiteral("无法打开这个短链接，请粘贴完整的分享文字或商品网址");

QJsonObject DemoCatalog() {
  QFile file(QStringLiteral(RIVULO_DEMO_CATALOG));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

class TestCollectAddresses : public QObject {
  Q_OBJECT

  CollectWorld w_;

  QStringList Ids() const {
    QStringList ids;
    for (const QString& entry : w_.Entries()) ids << ItemList::EntryId(entry);
    return ids;
  }
  // "${shortlink}", "${shortpage}" and "${shop}" (the modern shop's root)
  // replaced by the world's addresses.
  QString Text(QString text) const {
    text.replace("${shortlink}", w_.world.Server("shortlink")->Root());
    text.replace("${shortpage}", w_.world.Server("shortpage")->Root());
    text.replace("${shop}", w_.Root(kModernShop));
    return text;
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(w_.Start(DemoCatalog())); }

  void init() {
    w_.ctx->items.Clear();
    w_.ui->messages.clear();
    w_.world.ClearRequests();
  }

  // `ids` are the entries the action leaves; `message` one it shows.
  void resolve_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("message");
    QTest::newRow("share text around a redirecting short link")
        << kSingle
        << "【淘宝】${shortlink}/h.5Xa2bQk?tk=Ab3C4dEf CZ356 「日式简约马克杯」 点击链接直接打开"
        << QStringList{"42100000003"} << QString();
    QTest::newRow("short link answered by a page script")
        << kSingle << "${shortpage}/h.3EK37eh" << QStringList{"42100000004"} << QString();
    QTest::newRow("two redirects") << kSingle << "${shortlink}/h.Chain1"
                                   << QStringList{"42100000003"} << QString();
    QTest::newRow("a page script leading to another short link is not followed")
        << kSingle << "${shortpage}/h.Chain1" << QStringList() << kShortLinkRefused;
    QTest::newRow("unknown short link") << kSingle << "${shortlink}/h.nothere" << QStringList()
                                        << kShortLinkRefused;
    QTest::newRow("short link to a shop adds the shop")
        << kSingle << "${shortlink}/h.gShop8" << kModernItems << QString();
    QTest::newRow("share code of an item")
        << kSingle << "复制这段描述￥anzcbFYCKxj￥后打开👉手淘👈" << QStringList{"42100000001"}
        << QString();
    QTest::newRow("share code of a phone item address")
        << kSingle << "€Zx9Yw8Vu€" << QStringList{"42100000002"} << QString();
    QTest::newRow("share code of a shop") << kSingle << "¢Sg7ShopQ¢" << kModernItems << QString();
    QTest::newRow("share code the platform does not know")
        << kSingle << "复制这段描述￥AAAAbbbb1￥后打开" << QStringList() << kShareCodeRefused;
    QTest::newRow("shop with https and protocol-relative item links")
        << kShop << "${shop}/" << kModernItems << QString();
    QTest::newRow("https shop address in the item mode")
        << kSingle << "${shop}/shop/view_shop.htm?spm=a1z10" << kModernItems << QString();
  }
  void resolve() {
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QFETCH(QString, message);
    w_.Add(mode, Text(text));
    QCOMPARE(Ids(), ids);
    if (!message.isEmpty()) QVERIFY2(w_.ui->messages.contains(message), qPrintable(w_.ui->messages.join('|')));
    if (!ids.isEmpty()) QVERIFY(!w_.ui->messages.contains(kShortLinkRefused));
  }

  // The walk takes the titles after the links it read the ids from.
  void modernShopKeepsTitles() {
    w_.Add(kShop, w_.Root(kModernShop) + "/");
    QCOMPARE(w_.Entries().value(0),
             ItemList::Entry("42100000001", QStringLiteral("日式简约 陶瓷马克杯 大容量 早餐杯")));
  }

  // The gateway checks each signing method the settings page may name.
  void signingMethods_data() {
    QTest::addColumn<QString>("method");
    QTest::newRow("md5") << "md5";
    QTest::newRow("hmac") << "hmac";
    QTest::newRow("hmac-sha256") << "hmac-sha256";
  }
  void signingMethods() {
    QFETCH(QString, method);
    const QString before = w_.ctx->settings.value(slot::kSignMethod);
    w_.ctx->settings[slot::kSignMethod] = method;
    w_.Add(kSingle, "https://item.taobao.com/item.htm?spm=a1z10.1-c&id=42100000005");
    w_.ctx->settings[slot::kSignMethod] = before;
    QCOMPARE(w_.Entries(), QStringList{ItemList::Entry(
                               "42100000005", QStringLiteral("加厚 竹纤维 洗碗布 10片装"))});
  }
};

QTEST_GUILESS_MAIN(TestCollectAddresses)
#include "test_collect_addresses.moc"
