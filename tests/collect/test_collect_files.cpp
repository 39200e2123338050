// Address import and export end to end: files in the application folder,
// titles from the offline world's gateway.
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QtTest>

#include "collect/collect.h"
#include "collect_world.h"

using namespace rivulo;
using namespace collecttest;

namespace {

// A title holding '&', '<' and '>' and blanks; import_titles_and_ids and export_list expect it
// back in the entry exactly as written here.
const QString kBox = QStringLiteral("A&B 组合收纳盒 <大号> 三件套");
// The filter text that every open and save dialog in these tests must be handed; the tests compare
// it with what the fake UI recorded in dialogFilters.
const QString kFilter = QStringLiteral("商品网址文件(*.txt)|*.txt");
// The title an entry keeps when the gateway knows no such item: import_titles_and_ids expects 45
// tab characters rather than an empty title.
const QString kTabs = QString(45, QLatin1Char('\t'));

// The offline world for every test here: one shop with the two known items, and a "bulk" shop with
// no listed items but 1005 generated ones, whose titles limit_and_overflow_file expects to carry
// the shop's nick and the item's number.
QJsonObject Catalog() {
  QJsonArray items{Item("40718263519", "2012秋装新款 韩版修身长袖连衣裙"), Item("40718263520", kBox)};
  QJsonArray shops{QJsonObject{{"nick", "青柠小铺"}, {"items", QJsonArray{"40718263519", "40718263520"}}},
                   QJsonObject{{"nick", "bulk"}, {"items", QJsonArray{}}, {"generated_items", 1005}}};
  return QJsonObject{{"apps", KitApps()}, {"shops", shops}, {"items", items}, {"testItem", "40718263519"}};
}

// The buttons the import must leave enabled however it ends (titles read, nothing read, too large
// a file); init enables them all first, so a run that leaves one disabled fails the check.
const QStringList kImportButtons = {"Command2", "Command3", "Command9", "Command11",
                                    "Command12", "Command7", "Command14", "Command15"};

}  // namespace

// Every test drives RunImport or RunAddressExport against one CollectWorld started once in
// initTestCase, so files written in the application folder outlive a test; init resets the list,
// the UI queues and the recorded requests instead.
class TestCollectFiles : public QObject {
  Q_OBJECT

  CollectWorld w_;

  // Builds the item page address on the world's own item host, so the gateway can answer for the
  // id.
  QString Address(const QString& id) const { return ItemPageAddress(id, w_.ItemHost()); }
  QString Entry(const QString& id, const QString& title) const { return ItemList::Entry(id, title); }

  // Writes an address file (GBK) and answers the next open dialog with it.
  QString Offer(const QString& name, const QByteArray& bytes) {
    const QString path = w_.File(name);
    QFile file(path);
    // A short write would leave the import reading a different file than the test describes, so
    // the run stops outright.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    // The fake open dialog pops one answer per call; a test that imports twice has to queue the
    // path again, as same_file_twice does.
    w_.ui->openAnswers.enqueue(path);
    return path;
  }
  // GBK is the encoding the import assumes when the file has no byte-order mark (see
  // byte_order_marks).
  QString OfferText(const QString& name, const QString& text) { return Offer(name, EncodeGbk(text)); }

  void Import() { RunImport(*w_.ctx, *w_.ui); }

  size_t GatewayCalls() const { return w_.world.GatewayHost().RequestCount(); }

 private Q_SLOTS:
  // Runs once; the world and its application folder stay up for all test functions.
  void initTestCase() {
    QVERIFY(w_.Start(Catalog()));
    // The pool check runs once per program run; get it out of the way.
    QVERIFY(w_.ctx->top().EnsureCredentialPool());
  }

  // Runs before each test function and before each data row, so no row sees entries, messages or
  // request counts left by another.
  void init() {
    w_.ctx->items.Clear();
    w_.ui->messages.clear();
    w_.ui->dialogFilters.clear();
    w_.ui->openAnswers.clear();
    w_.ui->saveAnswers.clear();
    w_.ui->SetText("Text1", QString());
    for (const QString& name : kImportButtons) w_.ui->SetEnabled(name, true);
    w_.world.ClearRequests();
  }

  void import_titles_and_ids() {
    // Four lines: two known items, a non-numeric id on another host, and an id the platform does
    // not know.
    OfferText("list.txt", Address("40718263519") + "\r\n" + Address("40718263520") + "\r\n" +
                               "http://x.example/item.htm?id=abc\r\n" + Address("99999999999") + "\r\n");
    Import();
    QCOMPARE(w_.Entries(), (QStringList{
                               Entry("40718263519", "2012秋装新款 韩版修身长袖连衣裙"),
                               Entry("40718263520", kBox),
                               Entry("abc", ""),
                               // The platform has no such item: the empty read stays.
                               Entry("99999999999", kTabs),
                           }));
    // Three title lookups for four addresses: the entry with id "abc" gets no call and keeps an
    // empty title.
    QCOMPARE(GatewayCalls(), size_t(3));
    QCOMPARE(w_.ui->Text("Label8"), "宝贝数:4");
    // After an import Text1 holds a .csv path in the application folder; fields_that_qualify
    // expects the same path for every row, the empty file included.
    QCOMPARE(w_.ui->Text("Text1"), JoinPath(w_.app.path(), "2012115930.csv"));
    QCOMPARE(w_.ui->dialogFilters, QStringList{kFilter});
    QVERIFY(w_.ui->messages.isEmpty());
    for (const QString& name : kImportButtons) QVERIFY2(w_.ui->Enabled(name), qPrintable(name));
  }

  // %1 and %2 stand for the two known items' full addresses and are filled in by
  // fields_that_qualify, so each row only describes the file's layout.
  void fields_that_qualify_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("two on one line") << "%1,%2\r\n" << QStringList{"40718263519", "40718263520"};
    QTest::newRow("leading blanks, quoted field") << "   %1 , \"%2\"" << QStringList{"40718263519", "40718263520"};
    QTest::newRow("secure scheme read, short and capital ones skipped")
        << "https://item.taobao.com/item.htm?id=40718263519\r\nhttp://a/?id=4071826\r\n"
           "HTTP://item.taobao.com/item.htm?id=1\r\n%2\r\n"
        << QStringList{"40718263519", "40718263520"};
    // Three of five lines yield ids: spm before the id and skuId after it are passed over, and so
    // are protocol-relative and mobile forms; a skuId alone or an id on a shop root gives nothing.
    // The repeated 40718263519 stays twice.
    QTest::newRow("today's item forms")
        << "https://item.taobao.com/item.htm?spm=a1z10.1-c&id=40718263519&skuId=7\r\n"
           "//detail.tmall.com/item.htm?id=40718263520\r\n"
           "https://a.m.taobao.com/i40718263519.htm?sourceType=item\r\n"
           "https://item.taobao.com/item.htm?skuId=5\r\n"
           "https://shop123.taobao.com/?id=40718263520\r\n"
        << QStringList{"40718263519", "40718263520", "40718263519"};
    QTest::newRow("no final line end") << "%1\r\n%2" << QStringList{"40718263519", "40718263520"};
    // The open quote runs to the line end, so the comma and the junk stay in the field and reach
    // the id; the next line reads normally.
    QTest::newRow("unclosed quote costs its own line only")
        << "\"%1,junk\r\n%2\r\n" << QStringList{"40718263519,junk", "40718263520"};
    // A lone LF and a lone CR each end a line.
    QTest::newRow("LF and CR line ends") << "%1\n%2\r" << QStringList{"40718263519", "40718263520"};
    // Even with no entries, the checks after the import still expect Text1 set and Command2
    // enabled.
    QTest::newRow("empty file") << "" << QStringList{};
  }
  void fields_that_qualify() {
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    text.replace("%1", Address("40718263519")).replace("%2", Address("40718263520"));
    OfferText("fields.txt", text);
    Import();
    QStringList seen;
    // Only ids are compared, since titles come from the gateway and some rows produce ids it does
    // not know.
    for (const QString& entry : w_.Entries()) seen << ItemList::EntryId(entry);
    QCOMPARE(seen, ids);
    QVERIFY(w_.ui->Enabled("Command2"));
    QCOMPARE(w_.ui->Text("Text1"), JoinPath(w_.app.path(), "2012115930.csv"));
  }

  // A byte-order mark names the file's encoding; the first address is read
  // whole after it.
  void byte_order_marks_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") << "UTF-8";
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << "UTF-16LE";
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") << "UTF-16BE";
    QTest::newRow("no mark: GBK") << QByteArray() << "GBK";
  }
  void byte_order_marks() {
    QFETCH(QByteArray, mark);
    QFETCH(QString, encoding);
    // Only the two addresses may give entries; the quoted middle line, holding a comma and
    // non-ASCII text, must give none under every encoding.
    const QString text = Address("40718263519") + "\r\n\"宝贝,一\"\r\n" + Address("40718263520") + "\r\n";
    QStringEncoder encoder(qPrintable(encoding));
    // An encoding name the codec list lacks fails the row here rather than producing empty bytes.
    QVERIFY(encoder.isValid());
    Offer("marked.txt", mark + QByteArray(encoder.encode(text)));
    Import();
    QStringList seen;
    for (const QString& entry : w_.Entries()) seen << ItemList::EntryId(entry);
    QCOMPARE(seen, (QStringList{"40718263519", "40718263520"}));
  }

  // Random bytes are no addresses; the import ends normally.
  void binary_file() {
    QByteArray bytes(64 * 1024, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char& b : bytes) b = char(random.bounded(256));
    Offer("binary.txt", bytes);
    Import();
    QVERIFY(w_.Entries().isEmpty());
    // No line was taken for an address, so no title was looked up.
    QCOMPARE(GatewayCalls(), size_t(0));
    for (const QString& name : kImportButtons) QVERIFY2(w_.ui->Enabled(name), qPrintable(name));
  }

  void missing_file() {
    // The path is queued but the file is never written.
    w_.ui->openAnswers.enqueue(w_.File("gone.txt"));
    Import();
    QVERIFY(w_.Entries().isEmpty());
    QVERIFY(w_.ui->Enabled("Command7"));
  }

  void cancelled_or_not_a_text_file_data() {
    QTest::addColumn<QString>("answer");
    // An empty answer is what the fake dialog returns for a cancelled dialog.
    QTest::newRow("cancelled") << "";
    // The file is written with a valid address, but its name lacks a lowercase "txt", so the
    // import refuses it before reading.
    QTest::newRow("no txt in the name") << "list.TXT";
  }
  void cancelled_or_not_a_text_file() {
    QFETCH(QString, answer);
    if (!answer.isEmpty()) Offer(answer, EncodeGbk(Address("40718263519")));
    Import();
    QVERIFY(w_.Entries().isEmpty());
    QVERIFY(w_.ui->Text("Text1").isEmpty());
    // Counts requests to the whole world, not only the gateway: nothing was fetched at all.
    QCOMPARE(w_.world.RequestCount(), size_t(0));
  }

  void same_file_twice() {
    const QString path = OfferText("twice.txt", Address("40718263519") + "\r\n");
    Import();
    w_.ui->openAnswers.enqueue(path);
    Import();
    // Imports append and do not drop ids already listed, so the second run adds an identical
    // entry.
    QCOMPARE(w_.Entries().size(), 2);
    QCOMPARE(w_.Entries().at(0), w_.Entries().at(1));
  }

  // 1005 addresses: the first 1000 listed, the last five in the overflow
  // file named after the clock's seconds, as read.
  void limit_and_overflow_file() {
    QString text;
    QByteArray overflow;
    for (int i = 1; i <= 1005; ++i) {
      // Every second address gets "&x=1" appended, and the overflow file must keep those lines
      // byte for byte.
      const QString line = Address(QString::number(60000000000LL + i)) + (i % 2 ? "" : "&x=1");
      text += line + "\r\n";
      if (i > 1000) overflow += EncodeGbk(line + "\r\n");
    }
    OfferText("many.txt", text);
    QElapsedTimer timer;
    timer.start();
    Import();
    // The elapsed time is only printed; no limit is checked.
    qInfo("1005 addresses in %lld ms", timer.elapsed());
    QCOMPARE(w_.Entries().size(), 1000);
    // 60000000000 + 1000 gives the last listed id; its title comes from the bulk shop's generated
    // items.
    QCOMPARE(w_.Entries().last(), Entry("60000001000", "bulk 宝贝1000"));
    QCOMPARE(w_.ui->messages, QStringList{"只导入前1000个商品网址，后面网址将放在‘超出的网址.txt’文件中"});
    QCOMPARE(w_.Bytes("超出的网址7.txt"), overflow);
  }

  // The overflow file takes no more than its line cap, and a file larger
  // than any real list is refused; both are told.
  void import_caps_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("overflowLines");
    QTest::addColumn<QString>("message");
    // With the cap at 3, the list still takes 1000 entries and only 3 of the 5 extra lines reach
    // the overflow file.
    QTest::newRow("overflow lines")
        << "collect/overflow_lines" << "3" << 1000 << 3 << CapReport(0, 0, 2);
    // 1005 addresses are far over 1000 bytes, so nothing is listed and no overflow file is
    // written.
    QTest::newRow("file too large")
        << "collect/address_file_bytes" << "1000" << 0 << 0
        << "网址文件太大（超过1000字节），没有导入";
  }
  void import_caps() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, entries);
    QFETCH(int, overflowLines);
    QFETCH(QString, message);
    QString text;
    for (int i = 1; i <= 1005; ++i) text += Address(QString::number(60000000000LL + i)) + "\r\n";
    OfferText("capped.txt", text);
    // Removed first so the line count reflects this row only and not the file left by
    // limit_and_overflow_file.
    QFile::remove(w_.File("超出的网址7.txt"));
    const QString before = w_.ctx->config.Text(key);
    w_.ctx->config.Set(key, value);
    Import();
    // Restored before the comparisons: a failing QCOMPARE returns at once and would otherwise
    // leave the cap changed for later tests.
    w_.ctx->config.Set(key, before);
    QCOMPARE(w_.Entries().size(), entries);
    QCOMPARE(int(w_.Bytes("超出的网址7.txt").count("\r\n")), overflowLines);
    QCOMPARE(w_.ui->messages.last(), message);
    for (const QString& name : kImportButtons) QVERIFY2(w_.ui->Enabled(name), qPrintable(name));
  }

  void export_list() {
    w_.AddEntry("40718263519", "连衣裙");
    // The id is padded with blanks and the title holds entry text; the exported address still
    // carries the bare id.
    w_.AddEntry(" 40718263520 ", "网址ID:1：x");
    w_.AddEntry("abc", "");
    const QString path = w_.File("out.txt");
    w_.ui->saveAnswers.enqueue(path);
    RunAddressExport(*w_.ctx, *w_.ui);
    const QString expected = Address("40718263519") + "\r\n" + Address("40718263520") + "\r\n" + Address("abc") + "\r\n";
    QCOMPARE(w_.Bytes("out.txt"), EncodeGbk(expected));
    // Every exported entry is left selected.
    QCOMPARE(w_.ctx->items.SelectedIndexes(), (QList<int>{0, 1, 2}));
    QCOMPARE(w_.ui->messages, QStringList{"导出3条网址完成"});
    QCOMPARE(w_.ui->dialogFilters, QStringList{kFilter});

    // What was exported imports again.
    w_.ctx->items.Clear();
    w_.ui->openAnswers.enqueue(path);
    Import();
    // The first two come back with the gateway's titles, not the titles they were exported with.
    QCOMPARE(w_.Entries().mid(0, 2), (QStringList{Entry("40718263519", "2012秋装新款 韩版修身长袖连衣裙"),
                                                  Entry("40718263520", kBox)}));
  }

  void export_empty_list() {
    QFile stale(w_.File("empty.txt"));
    // Stale content is written first, so the test sees the file truncated rather than merely left
    // alone.
    QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("old") == 3);
    stale.close();
    w_.ui->saveAnswers.enqueue(w_.File("empty.txt"));
    RunAddressExport(*w_.ctx, *w_.ui);
    QVERIFY(QFileInfo::exists(w_.File("empty.txt")));
    QCOMPARE(w_.Bytes("empty.txt"), QByteArray());
    QCOMPARE(w_.ui->messages, QStringList{"导出0条网址完成"});
  }

  void export_cancelled() {
    w_.AddEntry("1", "x");
    // No answer queued: the dialog counts as cancelled.
    RunAddressExport(*w_.ctx, *w_.ui);
    // The second run gets a .csv name; like the cancelled run it writes nothing, reports nothing
    // and selects nothing.
    w_.ui->saveAnswers.enqueue(w_.File("out.csv"));
    RunAddressExport(*w_.ctx, *w_.ui);
    QVERIFY(w_.ui->messages.isEmpty());
    QVERIFY(!QFileInfo::exists(w_.File("out.csv")));
    QVERIFY(w_.ctx->items.SelectedIndexes().isEmpty());
  }

  // A file that cannot be written is not reported as exported.
  void export_cannot_write() {
    w_.AddEntry("1", "x");
    // The folder does not exist, so the file cannot be opened and exactly one failure message is
    // expected.
    w_.ui->saveAnswers.enqueue(w_.File("no-such-folder/out.txt"));
    RunAddressExport(*w_.ctx, *w_.ui);
    QCOMPARE(w_.ui->messages.size(), 1);
    QVERIFY(w_.ui->messages.first().startsWith("导出网址失败"));
  }
};

QTEST_GUILESS_MAIN(TestCollectFiles)
#include "test_collect_files.moc"
