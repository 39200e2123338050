// Reading list pages and address files without any network: the walk's
// cut-and-search reader, the list addresses, the page count and the import's
// field reader.
#include <QtTest>

#include "collect/addressfile.h"
#include "collect/listpage.h"

using namespace rivulo;

namespace {

// Short markers keep the pages readable: layout A "[A" .. "A]" with items
// "@", B "[B" .. "B]" with "%", C "[C" .. "C]" with "$"; ids after "id="
// up to "|", cut at "&"; titles "T1" ":" .. "/T" (A, B) and "t1" "t2" .. "."
// (C); "<h>" and "</h>" dropped from titles.
QStringList Params() {
  // Sized to every slot and empty in each; a slot left empty counts as a marker that is never
  // found (see empty_markers_find_nothing).
  QStringList p(kUrlFinderSlotCount);
  p[finder::kRegionAStart] = "[A";
  p[finder::kRegionAEnd] = "A]";
  p[finder::kItemMarkerA] = "@";
  p[finder::kIdStart] = "id=";
  p[finder::kIdEnd] = "|";
  p[finder::kIdSecondEnd] = "&";
  p[finder::kRegionBStart] = "[B";
  p[finder::kRegionBEnd] = "B]";
  p[finder::kItemMarkerB] = "%";
  // Layouts A and B take a title in three steps: find "T1", then ":", then read up to "/T"; so
  // "T1:One/T" gives "One".
  p[finder::kTitleAB] = "T1";
  p[finder::kTitleAB + 1] = ":";
  p[finder::kTitleAB + 2] = "/T";
  // Both drop strings are removed from every title, wherever they appear.
  p[finder::kTitleDrop1] = "<h>";
  p[finder::kTitleDrop2] = "</h>";
  p[finder::kRegionCStart] = "[C";
  p[finder::kRegionCEnd] = "C]";
  p[finder::kItemMarkerC] = "$";
  // Layout C reads its title after "t1", then after "t2", up to "."; so "t1 t2Five." gives "Five".
  p[finder::kTitleCFirst] = "t1";
  p[finder::kTitleCSecond] = "t2";
  p[finder::kTitleCEnd] = ".";
  return p;
}

// "id=title" for every item the reader finds, taking each title.
QStringList Walk(const QString& page, const QStringList& params, char* layout = nullptr) {
  ListPageCursor cursor(page, params);
  if (layout) *layout = cursor.Layout();
  QStringList out;
  QString id;
  while (cursor.NextId(&id)) out << id + "=" + cursor.TakeTitle();
  return out;
}

}  // namespace

class TestListPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void walk_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("layout");
    // Text outside the region markers is ignored.
    QTest::newRow("layout A") << "x [A @id=1|T1:One/T @id=2|T1:Two/T A] y" << QStringList{"1=One", "2=Two"}
                              << "A";
    QTest::newRow("layout B when A is missing")
        << "[B %id=3|T1:Three/T B]" << QStringList{"3=Three"} << "B";
    // Layout C ignores the A/B title markers found inside its region.
    QTest::newRow("layout C takes its own title markers")
        << "[C $id=5|t1 t2Five. T1:no/T C]" << QStringList{"5=Five"} << "C";
    // A region holding only blanks counts as absent, so the reader falls through to B.
    QTest::newRow("blank region A falls through to B")
        << "[A   A] [B %id=4|T1:Four/T B]" << QStringList{"4=Four"} << "B";
    QTest::newRow("no region") << "<html>nothing here</html>" << QStringList{} << "";
    // The region is found, so layout A is reported, but with no "@" there are no items.
    QTest::newRow("region without item marker") << "[A id=1|T1:x/T A]" << QStringList{} << "A";
    // A last "@" with nothing after it adds no item.
    QTest::newRow("item marker at the very end") << "[A @id=1|T1:x/T @A]" << QStringList{"1=x"} << "A";
    // The id ends at "&" when that comes before "|".
    QTest::newRow("id cut at the second end") << "[A @id=12&rn=5|T1:x/T A]" << QStringList{"12=x"} << "A";
    // An id that is not digits is passed over and the walk goes on to the next item.
    QTest::newRow("letters are no id") << "[A @id=abc|T1:x/T @id=7|T1:y/T A]" << QStringList{"7=y"}
                                       << "A";
    QTest::newRow("letters before the second end are no id")
        << "[A @id=ab&1|T1:x/T A]" << QStringList{} << "A";
    // The first item has no "|" of its own, so it is dropped and only the second item gives an id.
    QTest::newRow("missing id end skips to the next item")
        << "[A @id=7 @id=8|T1:e/T A]" << QStringList{"8=e"} << "A";
    QTest::newRow("missing id start skips the item")
        << "[A @T1:a/T @id=9|T1:b/T A]" << QStringList{"9=b"} << "A";
    // A title searched past its own item takes the next item's title, and
    // the walk goes on after it: the cut-and-search reader's way.
    QTest::newRow("title found in the next item")
        << "[A @id=1| @id=2|T1:Two/T A]" << QStringList{"1=Two"} << "A";
    // Without "/T" both titles come back empty, yet both ids are still read.
    QTest::newRow("missing title end gives an empty title")
        << "[A @id=1|T1:One @id=2|T1:Two A]" << QStringList{"1=", "2="} << "A";
    // Drop strings go, entities are decoded, and blank pairs are removed: two blanks leave none
    // ("New  Dress" gives "NewDress") while three leave one (next row).
    QTest::newRow("title cleaned") << "[A @id=1|T1:<h>New</h>  Dress &amp; Co &lt;b&gt;/T A]"
                                   << QStringList{"1=NewDress & Co <b>"} << "A";
    QTest::newRow("three blanks keep one") << "[A @id=1|T1:a   b/T A]" << QStringList{"1=a b"} << "A";
    // The second item has no "|", so only the first is read.
    QTest::newRow("truncated inside an item")
        << "[A @id=1|T1:One/T @id=2 A]" << QStringList{"1=One"} << "A";
    // Without "A]" the region is not found at all, so even the complete first item is lost and no
    // layout is reported.
    QTest::newRow("truncated before the region end")
        << "[A @id=1|T1:One/T @id=2|T1:Tw" << QStringList{} << "";
    // Blanks around the digits still count as a number and are kept in the id.
    QTest::newRow("blank id around digits is a number")
        << "[A @id= 15 |T1:x/T A]" << QStringList{" 15 =x"} << "A";
  }
  void walk() {
    QFETCH(QString, page);
    QFETCH(QStringList, items);
    QFETCH(QString, layout);
    char found = 0;
    QCOMPARE(Walk(page, Params(), &found), items);
    // A zero layout char means no region was found; it is compared with the empty string.
    QCOMPARE(found ? QString(QChar(found)) : QString(), layout);
  }

  // With the address reader, an item whose links hold no id start marker
  // takes the id of its first item link; items the markers find are read
  // as before.
  void walkWithLinks_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("kit form by the markers")
        << "[A @<a href=\"http://x/item.htm?id=1\">T1:One/T A]" << QStringList{"1=One"};
    // "item.htm?id=" is absent because spm comes first, so the id is taken from the link, with
    // "&amp;" read as "&".
    QTest::newRow("protocol-relative with spm first")
        << "[A @<a href=\"//item.taobao.com/item.htm?spm=a&amp;id=31\">T1:One/T A]"
        << QStringList{"31=One"};
    QTest::newRow("https Tmall link")
        << "[A @<a href='https://detail.tmall.com/item.htm?spm=d&id=32&skuId=9'>T1:Two/T A]"
        << QStringList{"32=Two"};
    QTest::newRow("shop link before the item link")
        << "[A @<a href=\"//shop1.taobao.com/\">x</a><a href=\"//item.taobao.com/"
           "item.htm?spm=b&amp;id=33\">T1:Three/T A]"
        << QStringList{"33=Three"};
    // The first item's only link has no id, so it is skipped and the walk goes on to the second.
    QTest::newRow("skuId alone is no item")
        << "[A @<a href=\"//item.taobao.com/item.htm?skuId=5\">T1:x/T @<a "
           "href=\"http://x/item.htm?id=2\">T1:Two/T A]"
        << QStringList{"2=Two"};
    QTest::newRow("old and new on one page")
        << "[A @<a href=\"http://x/item.htm?id=1\">T1:One/T @<a "
           "href=\"//item.taobao.com/item.htm?spm=c&amp;id=34\">T1:New/T A]"
        << QStringList{"1=One", "34=New"};
  }
  void walkWithLinks() {
    QFETCH(QString, page);
    QFETCH(QStringList, items);
    QStringList params = Params();
    // Markers of the link form: the id follows "item.htm?id=" and ends at the closing double
    // quote.
    params[finder::kIdStart] = "item.htm?id=";
    params[finder::kIdEnd] = "\"";
    // Passing any options object turns on the link fallback described above; a default-constructed
    // one is enough here.
    const AddressReaderOptions links;
    ListPageCursor cursor(page, params, &links);
    QStringList out;
    QString id;
    while (cursor.NextId(&id)) out << id + "=" + cursor.TakeTitle();
    QCOMPARE(out, items);
  }

  void long_title() {
    const QString title(10000, QChar(u'长'));
    // 10000 characters come back whole, so no length cap is applied to titles.
    const QStringList items = Walk("[A @id=1|T1:" + title + "/T A]", Params());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first(), "1=" + title);
  }

  // The walk must end whatever the page says when a marker is left empty.
  void empty_markers_find_nothing_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("item marker") << int(finder::kItemMarkerA);
    QTest::newRow("id start") << int(finder::kIdStart);
    QTest::newRow("id end") << int(finder::kIdEnd);
  }
  void empty_markers_find_nothing() {
    QFETCH(int, slot);
    QStringList params = Params();
    // Each row empties one marker: with any of the three empty, no item is found.
    params[slot].clear();
    QCOMPARE(Walk("[A @id=1|T1:x/T @id=2|T1:y/T A]", params), QStringList{});
  }

  void empty_title_marker_gives_empty_title() {
    QStringList params = Params();
    params[finder::kTitleAB + 1].clear();
    // With the middle title marker empty the title is empty, but the id is still read.
    QCOMPARE(Walk("[A @id=1|T1:x/T A]", params), QStringList{"1="});
  }

  void empty_region_marker_is_not_found() {
    QStringList params = Params();
    params[finder::kRegionAStart].clear();
    char layout = 0;
    // The empty A start marker is never found, so the reader falls through to B.
    QCOMPARE(Walk("[A @id=1|T1:x/T A] [B %id=2|T1:y/T B]", params, &layout), QStringList{"2=y"});
    QCOMPARE(layout, 'B');
  }

  // Beyond the limit no title is read, so the next item is searched from
  // where its id began.
  void ids_without_titles() {
    // Without TakeTitle, the search for the second id starts where the first id began, so "id=2"
    // inside the title area is found.
    ListPageCursor cursor("[A @id=1|T1:@id=2|/T A]", Params());
    QString id;
    QStringList ids;
    while (cursor.NextId(&id)) ids << id;
    QCOMPARE(ids, (QStringList{"1", "2"}));
  }

  void shop_root_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("root");
    // The root is cut at the first slash after the scheme.
    QTest::newRow("path and query") << "http://shop1.taobao.com/search.htm?a=1/2" << "http://shop1.taobao.com";
    // Without a slash the whole address, query included, is the root.
    QTest::newRow("no slash, query kept") << "http://shop1.taobao.com?a=1" << "http://shop1.taobao.com?a=1";
    QTest::newRow("every http:// removed") << "http://a.com/http://b" << "http://a.com";
    QTest::newRow("port") << "http://127.0.0.1:8080/x" << "http://127.0.0.1:8080";
  }
  void shop_root() {
    QFETCH(QString, address);
    QFETCH(QString, root);
    QCOMPARE(ShopRootAddress(address), root);
    QStringList params(kUrlFinderSlotCount);
    // Each "{tburl}" in slot 0 is replaced by the root.
    params[0] = "{tburl}/list?x={tburl}";
    QCOMPARE(ShopListAddress(address, params), root + "/list?x=" + root);
  }

  void category_address_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("list");
    // "&pageNo=3" goes: the separator before the name is taken along, with the value up to the
    // next "&".
    QTest::newRow("with separator") << "http://s/c-5.htm?a=1&pageNo=3&b=2" << "http://s/c-5.htm?a=1&b=2";
    // With no separator before the name, only "pageNo=3" goes, leaving "?&b=2".
    QTest::newRow("without separator") << "http://s/c-5.htm?pageNo=3&b=2" << "http://s/c-5.htm?&b=2";
    // A value with no end marker runs to the end of the address.
    QTest::newRow("value to the end") << "http://s/c-5.htm?b=2&pageNo=12" << "http://s/c-5.htm?b=2";
    // Both "&pageNo=2" occurrences go, leaving "?&x&".
    QTest::newRow("every occurrence") << "http://s/c?&pageNo=2&x&pageNo=2&" << "http://s/c?&x&";
    QTest::newRow("no page parameter") << "http://s/c-5.htm?b=2" << "http://s/c-5.htm?b=2";
  }
  void category_address() {
    QFETCH(QString, address);
    QFETCH(QString, list);
    QStringList params(kUrlFinderSlotCount);
    params[finder::kPageParamName] = "pageNo=";
    params[finder::kPageParamEnd] = "&";
    params[finder::kPageParamSeparator] = "&";
    QCOMPARE(CategoryListAddress(address, params), list);
    // Without a parameter name the address stays as it is.
    QCOMPARE(CategoryListAddress(address, QStringList(kUrlFinderSlotCount)), address);
  }

  void page_count_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("count");
    // The first set reads after "<p>", then after "/", up to "</p>": "<p>1/12</p>" gives "12".
    QTest::newRow("first set") << "<p>1/12</p><v=\"9\">" << "12";
    QTest::newRow("second set") << "<v=\"9\">" << "9";
    // The first set wins even when the second comes earlier in the page; blanks are trimmed.
    QTest::newRow("first set wins, trimmed") << "<v=\"9\"><p>1/ 12 </p>" << "12";
    // The text is returned as found; it need not be a number.
    QTest::newRow("not a number") << "<p>1/abc</p>" << "abc";
    // The quote and the tab around the number are removed.
    QTest::newRow("cleaned") << "<p>1/\"7\t\"</p>" << "7";
    QTest::newRow("none") << "plain" << "";
  }
  void page_count() {
    QFETCH(QString, page);
    QFETCH(QString, count);
    QStringList params(kUrlFinderSlotCount);
    params[finder::kCountFirst] = "<p>";
    params[finder::kCountFirst + 1] = "/";
    params[finder::kCountFirst + 2] = "</p>";
    params[finder::kCountSecond] = "<v";
    params[finder::kCountSecond + 1] = "=\"";
    params[finder::kCountSecond + 2] = "\"";
    QCOMPARE(PageCountText(page, params), count);
  }

  void url_finder_page() {
    // The field right after the heading is not a value; after it come value and slot number pairs,
    // so "a#0" puts "a" in slot 0 and "d#7" puts "d" in slot 7.
    const QStringList read = ReadUrlFinderParams("找网址参数#marker#a#0#b#50#c#51#d#7#e");
    QCOMPARE(read.size(), kUrlFinderSlotCount);
    QCOMPARE(read[0], "a");
    QCOMPARE(read[50], "b");
    QCOMPARE(read[7], "d");
    // Without the heading no slot is filled.
    QCOMPARE(ReadUrlFinderParams("a#0#b#1#"), QStringList(kUrlFinderSlotCount));
    QCOMPARE(ReadUrlFinderParams("找网址参数 without pairs"), QStringList(kUrlFinderSlotCount));
  }

  void address_fields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("lines and commas") << "a,b\r\nc\nd\re" << QStringList{"a", "b", "c", "d", "e"};
    // Leading blanks are skipped; trailing blanks stay in the field.
    QTest::newRow("leading blanks skipped, trailing kept") << "  a , b" << QStringList{"a ", "b"};
    QTest::newRow("quoted field keeps commas") << "\"x,y\",z" << QStringList{"x,y", "z"};
    QTest::newRow("text after closing quote dropped") << "\"x\"junk,z" << QStringList{"x", "z"};
    QTest::newRow("unclosed quote ends at line end") << "\"x,y\r\nz" << QStringList{"x,y", "z"};
    QTest::newRow("no final line end") << "a\r\nb" << QStringList{"a", "b"};
    // An empty line gives an empty field, but the final line end adds none.
    QTest::newRow("empty lines give empty fields") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
    // A text of blanks only gives no field at all.
    QTest::newRow("blanks only") << "   " << QStringList{};
  }
  void address_fields() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(AddressFileFields(text), fields);
  }

  void importable_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("importable");
    QTest::newRow("item address") << "http://item.taobao.com/item.htm?id=1" << true;
    // 21 characters is the shortest address accepted; the next row, one shorter, is refused.
    QTest::newRow("21 characters") << "http://a.b/item?id=12" << true;
    QTest::newRow("20 characters") << "http://a.b/item?id=1" << false;
    QTest::newRow("secure scheme") << "https://item.taobao.com/item.htm?id=1" << false;
    QTest::newRow("capitals") << "HTTP://item.taobao.com/item.htm?id=1" << false;
    QTest::newRow("no id") << "http://item.taobao.com/item.htm?x=1" << false;
  }
  void importable() {
    QFETCH(QString, field);
    QFETCH(bool, importable);
    QCOMPARE(IsImportableAddress(field), importable);
  }
};

QTEST_GUILESS_MAIN(TestListPage)
#include "test_listpage.moc"
