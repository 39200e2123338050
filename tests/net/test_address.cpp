// The address reader over what sellers paste and what shop pages link: every
// item, shop, category, short-link and share-code form, and the look-alikes
// that must not pass for one.
#include <QtTest>

#include "config/config.h"
#include "net/address.h"

using namespace rivulo;

// Registers the enums so they can be QTest columns and QFETCH types.
Q_DECLARE_METATYPE(rivulo::AddressKind)
Q_DECLARE_METATYPE(rivulo::AddressRefusal)

namespace {

// Reader options from a default Config, with the item host and one shop host moved to loopback
// ports so that the "configured item host" and "configured shop host" rows are read as marketplace
// addresses.
AddressReaderOptions Options() {
  AddressReaderOptions options = AddressReaderOptionsOf(Config());
  options.itemHost = QStringLiteral("127.0.0.1:4100");
  options.shopHosts = {QStringLiteral("127.0.0.1:4200")};
  return options;
}

}  // namespace

class TestAddress : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // `value` is the id of an item, the root of a shop or category, the
  // address of a short link, the code of a share code, "" otherwise.
  void read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<AddressKind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<AddressRefusal>("refusal");
    using K = AddressKind;
    using R = AddressRefusal;
    // Item and shop rows always expect no refusal; refused rows always expect the Unknown kind and
    // an empty value.
    const auto item = [](const char* tag, const QString& text, const char* id) {
      QTest::newRow(tag) << text << K::Item << QString::fromLatin1(id) << R::None;
    };
    const auto shop = [](const char* tag, const QString& text, K kind, const char* root) {
      QTest::newRow(tag) << text << kind << QString::fromLatin1(root) << R::None;
    };
    const auto refused = [](const char* tag, const QString& text, R why) {
      QTest::newRow(tag) << text << K::Unknown << QString() << why;
    };

    // Items.
    item("old http form", "http://item.taobao.com/item.htm?id=40718263519", "40718263519");
    // The id is found by its parameter name, not by its place in the query.
    item("https with spm first",
         "https://item.taobao.com/item.htm?spm=a1z10.1-c.w4004-1.2&id=40718263519", "40718263519");
    item("configured item host", "http://127.0.0.1:4100/item.htm?id=7", "7");
    item("skuId before id", "https://item.taobao.com/item.htm?skuId=4455&id=40718263519",
         "40718263519");
    // An itemId parameter ahead of id does not win: the item is the one id names.
    item("itemId of another item before id",
         "https://item.taobao.com/item.htm?itemId=999&id=40718263519", "40718263519");
    item("tracking parameters", "https://item.taobao.com/item.htm?ali_trackid=2:mm_1:1&pvid=ab&id=5",
         "5");
    item("fragment after id", "https://item.taobao.com/item.htm?id=5#detail", "5");
    item("tmall", "https://detail.tmall.com/item.htm?id=40718263519&skuId=1", "40718263519");
    item("tmall hk", "https://detail.tmall.hk/hk/item.htm?id=6", "6");
    item("tmall supermarket", "https://chaoshi.detail.tmall.com/item.htm?id=7", "7");
    item("tmall mobile", "https://detail.m.tmall.com/item.htm?id=8", "8");
    item("h5 detail", "https://h5.m.taobao.com/awp/core/detail.htm?id=9", "9");
    item("h5 detail by itemId", "https://h5.m.taobao.com/awp/core/detail.htm?itemId=10", "10");
    item("intl", "https://m.intl.taobao.com/detail/detail.html?id=11", "11");
    item("market", "https://market.m.taobao.com/app/dinamic/h5-tb-detail/index.html?id=12", "12");
    // In this form the id sits in the path, between "i" and ".htm".
    item("a.m", "https://a.m.taobao.com/i40718263519.htm", "40718263519");
    item("a.m with query", "https://a.m.taobao.com/i13.htm?price=1&sourceType=item", "13");
    item("world", "https://world.taobao.com/item/40718263519.htm", "40718263519");
    item("protocol-relative at the start", "//item.taobao.com/item.htm?spm=x&id=14", "14");
    item("host in capitals", "https://Item.Taobao.com/item.htm?id=15", "15");
    // The address ends at the first blank, full-width comma, quote or CJK bracket, so the text
    // around it never enters the id.
    item("inside a text, ends at a blank", "看看这个 https://item.taobao.com/item.htm?id=16 不错",
         "16");
    item("ends at a full-width comma", "https://item.taobao.com/item.htm?id=17，很好", "17");
    item("ends at a quote", "\"https://item.taobao.com/item.htm?id=18\"", "18");
    item("ends at a CJK bracket", "【宝贝】https://item.taobao.com/item.htm?id=19「标题」", "19");

    // Shops and their category and search pages.
    shop("numbered shop", "https://shop123456.taobao.com/", K::Shop, "https://shop123456.taobao.com");
    shop("named shop, old http", "http://qingning.taobao.com", K::Shop, "http://qingning.taobao.com");
    shop("tmall shop", "https://mumian.tmall.com/shop/view_shop.htm?spm=a1", K::Shop,
         "https://mumian.tmall.com");
    shop("view_shop by number", "https://qingning.taobao.com/shop/view_shop.htm?user_number_id=77",
         K::Shop, "https://qingning.taobao.com");
    shop("world shop", "https://shop88.world.taobao.com/", K::Shop, "https://shop88.world.taobao.com");
    // A mobile shop link with shop_id is read as the numbered shop root built from that number.
    shop("mobile shop by shop id", "https://shop.m.taobao.com/shop/shop_index.htm?shop_id=123",
         K::Shop, "https://shop123.taobao.com");
    // An id parameter on a shop host does not make the address an item.
    shop("an item id inside a shop link", "https://shop123.taobao.com/index.htm?id=40718263519",
         K::Shop, "https://shop123.taobao.com");
    // Category and search pages keep their own kind, but the value is still the shop root with the
    // path and query dropped.
    shop("category page", "https://shop123.taobao.com/category-456.htm?spm=a&search=y",
         K::Category, "https://shop123.taobao.com");
    shop("search page", "https://qingning.taobao.com/search.htm?search=y&orderType=newOn",
         K::Category, "https://qingning.taobao.com");
    shop("category by query", "https://mumian.tmall.com/category.htm?catId=5", K::Category,
         "https://mumian.tmall.com");
    shop("configured shop host", "http://127.0.0.1:4200/", K::Shop, "http://127.0.0.1:4200");

    // Short links and share codes.
    QTest::newRow("app share text")
        << "【淘宝】https://m.tb.cn/h.5Xa2bQk?tk=Ab3C4dEf CZ356 「日式简约马克杯」 点击链接直接打开 "
           "或者 淘宝搜索直接打开"
        << K::ShortLink << "https://m.tb.cn/h.5Xa2bQk?tk=Ab3C4dEf" << R::None;
    QTest::newRow("e.tb.cn") << "https://e.tb.cn/h.gABC?tk=x" << K::ShortLink
                             << "https://e.tb.cn/h.gABC?tk=x" << R::None;
    // When one text holds both a short link and a share code, the short link is read.
    QTest::newRow("address wins over the code")
        << "【标题】https://m.tb.cn/h.3EK37eh 点击链接，再选择浏览器打开；或复制这段描述￥anzcbFYCKxj￥后打开"
        << K::ShortLink << "https://m.tb.cn/h.3EK37eh" << R::None;
    // With user_id instead of shop_id the reader gives a short link to the store page by seller
    // number rather than a shop root.
    QTest::newRow("mobile shop by seller number")
        << "https://shop.m.taobao.com/shop/shop_index.htm?user_id=55" << K::ShortLink
        << "https://store.taobao.com/shop/view_shop.htm?user_number_id=55" << R::None;
    // A share code is the text between two equal marks, and the value keeps both marks.
    QTest::newRow("bare code ￥") << "复制这段描述￥anzcbFYCKxj￥后打开👉手淘👈" << K::ShareCode
                                  << "￥anzcbFYCKxj￥" << R::None;
    QTest::newRow("bare code €") << "€Zx9Yw8Vu€" << K::ShareCode << "€Zx9Yw8Vu€" << R::None;
    QTest::newRow("bare code ¢") << "打开¢AbCdEf12¢" << K::ShareCode << "¢AbCdEf12¢" << R::None;

    // Look-alikes and texts that name nothing.
    refused("skuId only", "https://item.taobao.com/item.htm?skuId=4455", R::NoItemId);
    refused("itemId only", "https://item.taobao.com/item.htm?itemId=4455", R::NoItemId);
    refused("id not a number", "https://item.taobao.com/item.htm?id=abc", R::NoItemId);
    refused("other path on an item host", "https://item.taobao.com/list.htm?id=5", R::NoItemId);
    // The host must match as a whole: a known host followed by more labels, or placed in the user
    // part before "@", is an unknown host.
    refused("item host as a prefix", "https://item.taobao.com.evil.example/item.htm?id=5",
            R::UnknownHost);
    refused("user part hides the host", "https://item.taobao.com@evil.example/item.htm?id=5",
            R::UnknownHost);
    // A marketplace host that serves no item, shop or category page is refused even with an id in
    // the query.
    refused("service host of the marketplace", "https://s.taobao.com/search?q=cup&id=5",
            R::UnknownHost);
    refused("share text without address or code",
            "【淘宝】日式简约马克杯 点击链接直接打开 或者 淘宝搜索直接打开", R::NoAddress);
    refused("unclosed code", "复制￥anzcbFYCKxj后打开", R::NoAddress);
    refused("javascript address", "javascript:location='https://item.taobao.com/item.htm?id=5'",
            R::Script);
    // The scheme must be lower case; a capital scheme counts as no address at all.
    refused("capital scheme", "HTTP://item.taobao.com/item.htm?id=1", R::NoAddress);
    refused("blank", "   ", R::Empty);
    // 70000 characters are past the length limit of these options, so the text is refused before
    // it is read.
    refused("too long", QString(70000, QLatin1Char('a')), R::TooLong);
  }
  // Kind and refusal are always compared; after them only the one field that the kind fills is
  // checked, and Unknown rows check nothing more.
  void read() {
    QFETCH(QString, text);
    QFETCH(AddressKind, kind);
    QFETCH(QString, value);
    QFETCH(AddressRefusal, refusal);
    const AddressReading r = ReadAddress(text, Options());
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.refusal, refusal);
    switch (kind) {
      case AddressKind::Item: QCOMPARE(r.id, value); break;
      case AddressKind::Shop:
      case AddressKind::Category: QCOMPARE(r.shopRoot, value); break;
      case AddressKind::ShortLink: QCOMPARE(r.address, value); break;
      case AddressKind::ShareCode: QCOMPARE(r.shareCode, value); break;
      case AddressKind::Unknown: break;
    }
  }

  // Links in pages: protocol-relative after a quote, entities in
  // attributes, a page script's target, other hosts passed over.
  void findInPage_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<AddressKind>("kind");
    QTest::addColumn<QString>("value");
    // The "&amp;" in the attribute must be decoded, or "amp;id" would hide the id.
    QTest::newRow("protocol-relative link")
        << "<a href=\"//item.taobao.com/item.htm?spm=a1z10.3&amp;id=21\">x</a>" << AddressKind::Item
        << "21";
    QTest::newRow("script target")
        << "<script>var url = 'https://a.m.taobao.com/i22.htm?sourceType=item';</script>"
        << AddressKind::Item << "22";
    // Links on hosts the reader does not know are passed over, and the first one on a known host
    // is taken.
    QTest::newRow("other hosts first")
        << "<link href=\"//g.alicdn.com/x.css\"><a href=\"https://evil.example/\">"
           "<a href='https://shop9.taobao.com/'>"
        << AddressKind::Shop << "https://shop9.taobao.com";
    QTest::newRow("slashes in text are no link")
        << "a // b http:// c <a href=\"https://detail.tmall.com/item.htm?id=23\">" << AddressKind::Item
        << "23";
    QTest::newRow("nothing") << "<p>没有宝贝</p> // //" << AddressKind::Unknown << "";
  }
  // Besides the reading, the reader writes where the found address ends into `end`.
  void findInPage() {
    QFETCH(QString, page);
    QFETCH(AddressKind, kind);
    QFETCH(QString, value);
    // `end` starts at 0, so an Unknown row passes only if the reader writes a negative value into
    // it.
    qsizetype end = 0;
    const AddressReading r = FindAddressInPage(page, Options(), &end);
    QCOMPARE(r.kind, kind);
    // The data holds only Item, Shop and Unknown rows, so only the id and the shop root are
    // compared.
    if (kind == AddressKind::Item) QCOMPARE(r.id, value);
    if (kind == AddressKind::Shop) QCOMPARE(r.shopRoot, value);
    QCOMPARE(end >= 0, kind != AddressKind::Unknown);
  }

  // A text of nothing but "//" and of unclosed marks is read once, not once
  // per candidate: no time bound is asserted, the case would hang if the
  // scan went back.
  void longTextsAreReadOnce() {
    // 200000 slashes make a "//" candidate at every place; a scan that went back for each one
    // would not end.
    const QString slashes = QString(200000, QLatin1Char('/'));
    QCOMPARE(FindAddressInPage(slashes, Options()).kind, AddressKind::Unknown);
    QString marks;
    // 20000 copies of "￥ab " give 80000 characters in which no mark is ever closed.
    for (int i = 0; i < 20000; ++i) marks += QStringLiteral("￥ab ");
    AddressReaderOptions options = Options();
    // The text is longer than the 70000 that the "too long" row refuses; maxChars is changed on a
    // copy of the options for this read only.
    options.maxChars = 0;
    QCOMPARE(ReadAddress(marks, options).kind, AddressKind::Unknown);
  }
};

// The test runs without an application object.
QTEST_APPLESS_MAIN(TestAddress)
#include "test_address.moc"
