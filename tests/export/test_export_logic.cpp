// The pure parts of the export: paths and names, content adjustments, the
// picture lists and the three row layouts. The run itself is tested end to
// end against the offline world (test_export_run.cpp).
#include <QtTest>

#include "context/context.h"
#include "export/adjust.h"
#include "export/layouts.h"
#include "export/mainvalues.h"
#include "export/paths.h"
#include "export/pictures.h"
#include "export/run.h"
#include "files/files.h"
#include "front/control_actions.h"
#include "front/headless_ui.h"
#include "text/md5.h"

using namespace rivulo;

namespace {

// A path written with "\" in the platform's own form.
QString Native(QString path) { return path.replace(QLatin1Char('\\'), PathSeparator()); }

// Splits a row at each TAB, so a row whose every value is followed by a TAB yields one extra,
// empty piece at the end; the layout tests count 47 pieces for 46 values because of this.
QStringList Columns(const QString& row) { return row.split(QLatin1Char('\t')); }

// A main-value read as the platform gives one for an ordinary item.
QStringList SampleRead() {
  // Starts with kMainValueCount empty strings, so every position left unset reads as empty; only
  // the positions that the rewrite tests inspect or expect to change are filled.
  QStringList v(kMainValueCount);
  v[0] = "ignored title";
  v[1] = "50010850";
  v[2] = ",1001,";
  v[3] = "new";
  v[6] = "fixed";
  v[7] = "10.00";
  v[9] = "7";
  v[10] = "14";
  v[11] = "buyer";
  v[12] = "8.00";
  v[13] = "25.00";
  v[14] = "12.00";
  v[17] = "true";
  v[18] = "false";
  v[19] = "true";
  v[27] = "20000:3275069";
  v[30] = "9988";
  v[31] = "true";
  v[35] = "5";
  v[39] = "";
  v[40] = "x";
  // A merchant code holding "/", ":" and "*": the rewrite is expected to strip these, leaving
  // "ABC1".
  v[41] = "A/B:C*1";
  v[43] = "";
  v[45] = "1234";
  return v;
}

}  // namespace

// Each private slot is one QtTest case; a slot named X_data supplies the rows that the slot X
// fetches with QFETCH and runs once per row.
class TestExportLogic : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // "CSV文件位置": only a chosen name holding "csv" becomes the CSV path.
  void chooseCsvFile_data() {
    // "answer" is what the headless save dialog returns (empty means the dialog is cancelled);
    // "text1" is what the Text1 field must hold afterwards.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text1");
    // The accepted path is stored with the platform's own separators, so the expected value is
    // converted the same way.
    QTest::newRow("chosen") << "/data/shop1.csv" << QDir::toNativeSeparators("/data/shop1.csv");
    QTest::newRow("cancelled") << "" << "keep.csv";
    // The check for "csv" is case-sensitive: "SHOP1.CSV" is refused and the field keeps its old
    // value.
    QTest::newRow("upper-case ending") << "/data/SHOP1.CSV" << "keep.csv";
    QTest::newRow("no csv in the name") << "/data/shop1.txt" << "keep.csv";
  }
  void chooseCsvFile() {
    QFETCH(QString, answer);
    QFETCH(QString, text1);
    QTemporaryDir folder;
    HeadlessUi ui;
    AppContext context(ui, folder.path());
    ui.SetText("Text1", "keep.csv");
    // No answer is queued for the cancelled row, so the dialog comes back empty and Text1 must
    // stay "keep.csv".
    if (!answer.isEmpty()) ui.saveAnswers.enqueue(answer);
    RunChooseCsvFile(context, ui);
    // The filter text handed to the dialog is checked as well, as a single "label|pattern" string.
    QCOMPARE(ui.dialogFilters, QStringList{"CSV文件(*.csv)|*.csv"});
    QCOMPARE(ui.Text("Text1"), text1);
  }

  // ---- paths and names ----
  void nameFromPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("without");
    QTest::addColumn<QString>("with");
    // The name is the text after the last "/" or "\\"; without the extension it is cut at the last
    // dot, so "b.c.jpg" gives "b.c".
    QTest::newRow("picture address") << "http://h/a/b.c.jpg" << "b.c" << "b.c.jpg";
    QTest::newRow("no extension") << "http://h/a/readme" << "readme" << "readme";
    QTest::newRow("backslash path") << "D:\\data\\shop1.csv" << "shop1" << "shop1.csv";
    // A drive prefix with no separator is dropped as well: "D:shop1.csv" still gives "shop1".
    QTest::newRow("drive only") << "D:shop1.csv" << "shop1" << "shop1.csv";
    QTest::newRow("bare name") << "shop1.csv" << "shop1" << "shop1.csv";
    // The dot in the host is never seen, because only the piece after the last "/" is examined.
    QTest::newRow("dot in folder only") << "http://h.cn/pic" << "pic" << "pic";
    // A query is not treated specially: the last dot is the one before "jpg?x=1", so the name
    // without extension is just "a".
    QTest::newRow("query") << "http://h/a.jpg?x=1" << "a" << "a.jpg?x=1";
    // An address ending in "/" and a blank path both give an empty name in either mode.
    QTest::newRow("no file name") << "http://h/" << "" << "";
    QTest::newRow("blank") << "   " << "" << "";
  }
  void nameFromPath() {
    QFETCH(QString, path);
    QFETCH(QString, without);
    QFETCH(QString, with);
    QCOMPARE(NameFromPath(path, false), without);
    QCOMPARE(NameFromPath(path, true), with);
  }

  void dataPackPaths_data() {
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("appFolder");
    QTest::addColumn<QString>("csvFolder");
    QTest::addColumn<QString>("pictureFolder");
    // The CSV folder is the folder part of the CSV path, or the application folder when the path
    // has none; the picture folder is the CSV folder joined with the CSV name without its
    // extension.
    QTest::newRow("folder") << Native("D:\\data\\shop1.csv") << Native("C:\\app")
                            << Native("D:\\data") << Native("D:\\data\\shop1");
    QTest::newRow("no folder") << "shop1.csv" << Native("C:\\app") << Native("C:\\app")
                               << Native("C:\\app\\shop1");
    // With the application at a drive root, the CSV folder comes back as "C:" without a separator,
    // and joining gives "C:\\shop1", not a doubled separator.
    QTest::newRow("application at a drive root")
        << "shop1.csv" << Native("C:\\") << "C:" << Native("C:\\shop1");
    // Only the last dot ends the name, so "a.b.csv" gets the picture folder "a.b".
    QTest::newRow("dots in the name") << Native("D:\\x\\a.b.csv") << Native("C:\\app")
                                      << Native("D:\\x") << Native("D:\\x\\a.b");
  }
  void dataPackPaths() {
    QFETCH(QString, csv);
    QFETCH(QString, appFolder);
    QFETCH(QString, csvFolder);
    QFETCH(QString, pictureFolder);
    QCOMPARE(CsvFolder(csv, appFolder), csvFolder);
    QCOMPARE(PictureFolder(csv, appFolder), pictureFolder);
  }

  void pathExistsAndMakeFolder() {
    QTemporaryDir dir;
    const QString folder = JoinPath(dir.path(), "pack");
    // An empty path counts as not existing rather than as the current folder.
    QVERIFY(!PathExists(folder));
    QVERIFY(!PathExists(QString()));
    QVERIFY(MakeFolder(folder));
    QVERIFY(PathExists(folder));
    // Making a folder that already exists still reports success, so callers may call it again
    // without checking first.
    QVERIFY(MakeFolder(folder));  // already there
    // One level only: the parent must exist.
    QVERIFY(!MakeFolder(JoinPath(JoinPath(dir.path(), "a"), "b")));
  }

  // Rows run from a usable short title to every case that forces the fallback, which is a fixed
  // prefix followed by the item id, or by the id's lower-case MD5 when the id could not be used in
  // a file name.
  void titleFolderName_data() {
    QTest::addColumn<QString>("shortTitle");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("ordinary") << "连衣裙" << "123" << "连衣裙";
    // An empty short title falls back to the prefix plus the id; a plain id such as "123" is used
    // as it is.
    QTest::newRow("empty") << "" << "123" << "宝贝123";
    // Names made only of dots, whatever their number, fall back as well, since they would not name
    // a folder of their own.
    QTest::newRow("dot") << "." << "123" << "宝贝123";
    QTest::newRow("dot dot") << ".." << "123" << "宝贝123";
    QTest::newRow("dots") << "...." << "123" << "宝贝123";
    // An id holding a path separator is replaced by its MD5, so the folder name cannot contain
    // "../".
    QTest::newRow("odd id") << "" << "../x" << QStringLiteral("宝贝") + Md5Lower("../x");
    // Dots between other characters are kept; only dots at the end are trimmed, as the "trailing
    // dots" row shows.
    QTest::newRow("dots inside") << "a..b" << "1" << "a..b";
    // A question mark is dropped from inside the title; a title made only of question marks ends
    // up empty and falls back.
    QTest::newRow("question mark") << "真的?包邮" << "1" << "真的包邮";
    QTest::newRow("only question marks") << "??" << "1" << "宝贝1";
    QTest::newRow("trailing dots") << "清仓.." << "1" << "清仓";
    // Control characters are removed: "a\\x01b" becomes "ab".
    QTest::newRow("control character") << QString("a\x01" "b") << "1" << "ab";
    // A device name gets a leading "_", so the folder is "_con".
    QTest::newRow("device name") << "con" << "1" << "_con";
    // Windows drops trailing dots and spaces and opens a device whatever its
    // extension: these names must not reach it as they are.
    QTest::newRow("trailing spaces") << "清仓 . " << "1" << "清仓";
    QTest::newRow("only spaces") << "   " << "1" << "宝贝1";
    // Trailing blanks are trimmed before the device check, so "NUL  " is still caught and becomes
    // "_NUL".
    QTest::newRow("device name, spaces after") << "NUL  " << "1" << "_NUL";
    QTest::newRow("device name, dot and space after") << "COM1. " << "1" << "_COM1";
    // A device name followed by an extension is prefixed too, with the extension kept: "_LPT9."
    // followed by the rest.
    QTest::newRow("device name with an extension") << "LPT9.连衣裙" << "1" << "_LPT9.连衣裙";
    // A blank between the device name and the extension does not hide it: "aux .x" becomes "_aux
    // .x".
    QTest::newRow("device name, space before the extension") << "aux .x" << "1" << "_aux .x";
    // Only exact device names count; "CONSOLE" merely begins with one and is left alone.
    QTest::newRow("device-like longer name") << "CONSOLE" << "1" << "CONSOLE";
    // An id ending in a line break cannot appear in a name, so it is replaced by its MD5.
    QTest::newRow("id with a line end") << "" << "6\n" << QStringLiteral("宝贝") + Md5Lower("6\n");
    // A 40-character id is also replaced by its MD5 instead of being used as written.
    QTest::newRow("long id") << "" << QString(40, '7') << QStringLiteral("宝贝") + Md5Lower(QString(40, '7'));
  }
  void titleFolderName() {
    QFETCH(QString, shortTitle);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(TitleFolderName(shortTitle, id), name);
  }

  // The stem is the address's file name without its last extension, with "?" removed, device names
  // prefixed by "_", and the MD5 of the whole address when nothing usable is left.
  void pictureFileStem_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stem");
    QTest::newRow("ordinary") << "http://h/imgextra/a1b2.jpg" << "a1b2";
    // "?" is removed but the query stays as text: "a.jpg?v=1.2" becomes "a.jpgv=1.2", and the last
    // dot then cuts off ".2", giving "a.jpgv=1".
    QTest::newRow("query kept as text") << "http://h/a.jpg?v=1.2" << "a.jpgv=1";
    // Backslashes are removed but the dots are kept, so "x\\..\\..\\evil.jpg" becomes the single
    // stem "x....evil".
    QTest::newRow("backslashes") << "http://h/x\\..\\..\\evil.jpg" << "x....evil";
    QTest::newRow("no file name") << "http://h/" << Md5Lower("http://h/");
    // "...jpg" leaves only dots as a stem, so the MD5 of the whole address is used.
    QTest::newRow("only dots") << "http://h/...jpg" << Md5Lower("http://h/...jpg");
    QTest::newRow("device name") << "http://h/con.jpg" << "_con";
    QTest::newRow("device name in capitals") << "http://h/COM3.gif" << "_COM3";
    // Unlike folder names, the trailing blank of a stem is kept after the prefix: "_nul ".
    QTest::newRow("device name, space before the extension") << "http://h/nul .jpg" << "_nul ";
    // Control characters vanish but the ordinary blank stays, giving "a b".
    QTest::newRow("control characters") << QString("http://h/a\x01\x1f b.gif") << "a b";
    // A stem of exactly 80 characters is kept; one more character, as in the next row, switches to
    // the MD5.
    QTest::newRow("80 characters") << "http://h/" + QString(80, 'n') + ".jpg" << QString(80, 'n');
    QTest::newRow("longer than a file name may be")
        << "http://h/" + QString(81, 'n') + ".jpg" << Md5Lower("http://h/" + QString(81, 'n') + ".jpg");
  }

  // The names of one run: a second item with a folder name, or a second
  // address with a picture name, gets its own; letter case does not tell
  // names apart; the failure list's name is never a folder.
  void runNames() {
    // RunNames remembers every folder it hands out within one run, so the same title with the same
    // id always gets the same folder back.
    RunNames names;
    QCOMPARE(names.ItemFolder("同名", "1"), QString("同名"));
    QCOMPARE(names.ItemFolder("同名", "1"), QString("同名"));
    // A second id with a taken title gets "_" and its id appended: "同名_2".
    QCOMPARE(names.ItemFolder("同名", "2"), QString("同名_2"));
    // "同名_2" was already handed out to id 2, so id 3 with that title gets "同名_2_3".
    QCOMPARE(names.ItemFolder("同名_2", "3"), QString("同名_2_3"));
    QCOMPARE(names.ItemFolder("Abc", "4"), QString("Abc"));
    // Names are compared without regard to letter case, so "aBC" collides with the earlier "Abc"
    // and becomes "aBC_5".
    QCOMPARE(names.ItemFolder("aBC", "5"), QString("aBC_5"));
    // An id that cannot go into a name is appended as its MD5 instead, just as the fallback folder
    // name does.
    QCOMPARE(names.ItemFolder("同名", "x/.."), "同名_" + Md5Lower("x/.."));
    // The failure list's name is always reserved, so even the first item titled that way gets "_6"
    // appended.
    QCOMPARE(names.ItemFolder(kFailureListName, "6"), kFailureListName + "_6");
  }

  // No item folder takes the name of a file the run writes, whichever item
  // comes first: the run's reports, the spool, the lock, a main picture
  // ("md5.tbi", "{md5}.JPG"), a Paipai description file, a picture file,
  // the add action's reports.
  void runNamesReserved_data() {
    // The title is tried as the first item's folder name; every reserved name must come back with
    // "_7" appended, whichever item arrives first.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    const QString md5 = Md5Lower("http://p/main.jpg");
    QTest::newRow("failure list") << kFailureListName << kFailureListName + "_7";
    QTest::newRow("picture report") << kPictureReportName << kPictureReportName + "_7";
    QTest::newRow("spool") << kSpoolFolderName << kSpoolFolderName + "_7";
    // A title shaped like a spool file is not suffixed: it falls back to the prefix-and-id name,
    // here "宝贝7".
    QTest::newRow("spool file") << ".ahead-Xy12Ab" << "宝贝7";
    QTest::newRow("lock") << "shop1.csv.lock" << "shop1.csv.lock_7";
    QTest::newRow("main picture") << md5 + ".tbi" << md5 + ".tbi_7";
    // Reserved names are matched without regard to case, so an upper-case main-picture name is
    // suffixed too.
    QTest::newRow("main picture, upper case") << md5.toUpper() + ".TBI" << md5.toUpper() + ".TBI_7";
    QTest::newRow("Paipai main picture") << "{" + md5 + "}.JPG" << "{" + md5 + "}.JPG_7";
    QTest::newRow("Paipai description") << "{" + md5 + "}.htm" << "{" + md5 + "}.htm_7";
    QTest::newRow("picture file") << "T1same.jpg" << "T1same.jpg_7";
    QTest::newRow("unread pages") << "未读取成功的列表页.txt" << "未读取成功的列表页.txt_7";
    QTest::newRow("overflow") << "超出的网址12.txt" << "超出的网址12.txt_7";
    QTest::newRow("plain title") << "连衣裙.2024" << "连衣裙.2024";
  }
  void runNamesReserved() {
    QFETCH(QString, title);
    QFETCH(QString, folder);
    RunNames names;
    // Reserve adds a name the run will write on its own, here the lock file, before any item asks
    // for a folder.
    names.Reserve("shop1.csv.lock");
    QCOMPARE(names.ItemFolder(title, "7"), folder);
    // Asking again for the same title and id returns the same folder, not a further suffix.
    QCOMPARE(names.ItemFolder(title, "7"), folder);

    const QString a = "http://p/A/T1same.jpg";
    const QString b = "http://p/B/t1SAME.JPEG";
    // PictureStem gives each distinct address in one folder its own stem; the first address gets
    // its plain stem.
    QCOMPARE(names.PictureStem("f", a, false), QString("T1same"));
    // "t1SAME" differs from "T1same" only in case, so in the same folder it collides and the
    // second address gets its own MD5.
    QCOMPARE(names.PictureStem("f", b, false), Md5Lower(b));
    // Another kind of picture is another file.
    QCOMPARE(names.PictureStem("f", "http://p/C/T1same.png", false), QString("T1same"));
    // Stems are tracked per folder: in folder "g" nothing is taken yet, so the plain stem is
    // given.
    QCOMPARE(names.PictureStem("g", b, false), QString("t1SAME"));
    // The address already named in folder "f" gets the same stem again.
    QCOMPARE(names.PictureStem("f", a, false), QString("T1same"));
    const QString braces = "http://p/{0123456789abcdef0123456789abcdef}.jpg";
    // A braced 32-character stem is kept as it is when the last argument is false.
    QCOMPARE(names.PictureStem("f", braces, false), QString("{0123456789abcdef0123456789abcdef}"));
    // With true as the last argument, the same braced name comes back as the MD5 of its address.
    QCOMPARE(names.PictureStem("h", braces, true), Md5Lower(braces));
    // An address named after the MD5 another one was given.
    const QString named = "http://p/" + Md5Lower(b) + ".jpeg";
    // This address's own stem is the MD5 already given to b in folder "f", so it falls back to the
    // MD5 of its own address.
    QCOMPARE(names.PictureStem("f", named, false), Md5Lower(named));
  }
  void pictureFileStem() {
    QFETCH(QString, address);
    QFETCH(QString, stem);
    QCOMPARE(PictureFileStem(address), stem);
  }

  // ---- content adjustments ----
  void fileSafeName() {
    QCOMPARE(FileSafeName("a\\b/c:d|e*f<g>h&i\"j\tk\nl\rm"), QString("abcdefghijklm"));
    // "?" and "." are not among the removed characters; other steps handle them.
    QCOMPARE(FileSafeName("?.x"), QString("?.x"));
  }

  // TitleCleanUp returns two forms: the title itself, and a short title for folder names, cut to
  // at most 58 UTF-16 units.
  void titleCleanUp_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("clean");
    QTest::addColumn<QString>("shortTitle");
    // In the title a comma becomes a blank and the middle dot goes; the short title also loses the
    // blank, giving "ABC".
    QTest::newRow("comma and middle dot") << "A,B·C" << "A BC" << "ABC";
    // The title keeps the unsafe characters; the short title drops them and the blank, giving
    // "abcd".
    QTest::newRow("unsafe characters") << "a/b:c *d" << "a/b:c *d" << "abcd";
    // A title made only of unsafe characters leaves an empty short title, which the folder naming
    // then replaces with its fallback.
    QTest::newRow("only unsafe") << "\\/:|*<>&" << "\\/:|*<>&" << "";
    QTest::newRow("dots") << ".." << ".." << "..";
    const QString seventy = QString(70, QLatin1Char('x'));
    // Seventy characters are cut to the first 58 in the short title, while the title stays whole.
    QTest::newRow("long") << seventy << seventy << QString(58, QLatin1Char('x'));
    // The 58th unit is the first half of a character outside the basic plane.
    const QString wide = QString(57, 'y') + QString::fromUtf16(u"\U0001F600") + "zz";
    // The character outside the basic plane would take units 58 and 59, so the cut stops after the
    // 57 "y" rather than splitting it.
    QTest::newRow("no half character") << wide << wide << QString(57, 'y');
  }
  void titleCleanUp() {
    QFETCH(QString, title);
    QFETCH(QString, clean);
    QFETCH(QString, shortTitle);
    const CleanedTitle t = TitleCleanUp(title);
    QCOMPARE(t.title, clean);
    QCOMPARE(t.shortTitle, shortTitle);
    QVERIFY(t.shortTitle.size() <= 58);
  }

  // DescriptionCleanUp turns an ASCII comma into a full-width one, removes CR, LF and TAB, drops
  // each pair of blanks, turns "%21" into "!", and removes empty alt and title attributes.
  void descriptionCleanUp_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("comma and line break") << "a,b\r\nc\td" << "a，bcd";
    // Blanks go in pairs: two become none, three leave one and four leave none, so "a  b   c    d"
    // gives "ab cd".
    QTest::newRow("double blanks") << "a  b   c    d" << "ab cd";
    QTest::newRow("percent 21") << "x%21y" << "x!y";
    // Only the empty attributes are removed; the blanks around them stay, giving three blanks
    // before src, and alt="x" outside the tag is kept.
    QTest::newRow("empty attributes")
        << "<img alt=\"\" title=\"\" src=\"a\">alt=\"x\"" << "<img   src=\"a\">alt=\"x\"";
    // The line break is removed first, leaving two blanks that then vanish as a pair: "a \\n b"
    // gives "ab".
    QTest::newRow("blank made by removed line break") << "a \n b" << "ab";
  }
  void descriptionCleanUp() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(DescriptionCleanUp(in), out);
  }

  // RemoveTagsContaining removes, for each occurrence of the key, the text from the preceding "<"
  // to the following ">"; for a link tag it also removes the next closing "</a>", in either case.
  void removeTagsContaining_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("out");
    QTest::newRow("item link")
        << "x<a href=\"http://item.taobao.com/item.htm?id=1\">link</a>y" << "item.htm" << "xlinky";
    QTest::newRow("item link, capital close")
        << "x<A href=\"/item.htm?id=1\">link</A>y" << "item.htm" << "xlinky";
    QTest::newRow("two links")
        << "<p><a href=\"item.htm?1\">a</a>-<a href=\"item.htm?2\">b</a></p>" << "item.htm"
        << "<p>a-b</p>";
    QTest::newRow("picture tag, no link key")
        << "a<img src=\"http://p/imgextra/1.jpg\">b</a>c" << "/imgextra/" << "ab</a>c";
    QTest::newRow("key after the last >")
        << "<p>keep</p>tail<img src=\"/imgextra/x" << "/imgextra/" << "<p>keep</p>tail";
    // With no "<" before the key, the removal starts at the key itself: "/imgextra/def>" goes and
    // "abc" stays.
    QTest::newRow("key without tag") << "abc/imgextra/def>ghi" << "/imgextra/" << "abcghi";
    // An empty key removes nothing; a blank html gives an empty result.
    QTest::newRow("empty key") << "<a href=x>y</a>" << "" << "<a href=x>y</a>";
    QTest::newRow("blank html") << "   " << "x" << "";
    QTest::newRow("no occurrence") << "<p>a</p>" << "item.htm" << "<p>a</p>";
    QTest::newRow("nested links, closings taken in order")
        << "<a href=\"item.htm?1\"><a href=\"item.htm?2\">b</a>c</a>d" << "item.htm" << "bcd";
    QTest::newRow("capital close after the last small one")
        << "<a href=\"item.htm?1\">x</a><a href=\"item.htm?2\">y</A>z" << "item.htm" << "xyz";
    QTest::newRow("taken closing is no tag opening")
        << "<a href=\"item.htm?1\">x</a>y item.htm>z" << "item.htm" << "xy z";
  }
  void removeTagsContaining() {
    QFETCH(QString, html);
    QFETCH(QString, key);
    QFETCH(QString, out);
    QCOMPARE(RemoveTagsContaining(html, key), out);
  }

  // Both keys are removed from one long text; every tag must go and only the link texts "t"
  // remain.
  void removeTagsInLongDescription() {
    // 25,000 characters full of tags with the key: every tag gone (its speed
    // is measured in bench/).
    QString html;
    while (html.size() < 25000) html += "<a href=\"item.htm?id=1\">t</a><img src=\"/imgextra/p.jpg\">";
    const QString out =
        RemoveTagsContaining(RemoveTagsContaining(html, "/imgextra/"), QStringLiteral("item.htm"));
    QVERIFY(!out.contains('<'));
    // The result must consist of nothing but "t" characters, one per link.
    QCOMPARE(out, QString(out.size(), 't'));
  }

  // AdjustedPrice multiplies the price by percent/100 and formats it with the given number of
  // decimals; any input that is not a number leaves the price as read.
  void prices_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("out");
    // 10.00 at 120 percent is 12, written with two decimals as "12.00".
    QTest::newRow("two decimals") << true << "120" << "2" << "10.00" << "12.00";
    QTest::newRow("no decimals") << true << "120" << "0" << "10.00" << "12";
    // 2.50 at zero decimals rounds half away from zero, to "3".
    QTest::newRow("half away from zero") << true << "100" << "0" << "2.50" << "3";
    // The decimals value "2.5" itself rounds half to even, to 2 places, and 1.005 then gives
    // "1.01".
    QTest::newRow("decimals rounded half even") << true << "100" << "2.5" << "1.005" << "1.01";
    QTest::newRow("percentage not a number") << true << "abc" << "2" << "10.00" << "10.00";
    QTest::newRow("decimals not a number") << true << "120" << "" << "10.00" << "10.00";
    QTest::newRow("price not a number") << true << "120" << "2" << "面议" << "面议";
    QTest::newRow("off") << false << "120" << "2" << "10.00" << "10.00";
    // A huge number of decimals is capped at 15 places.
    QTest::newRow("huge decimals capped") << true << "100" << "1e9" << "1" << "1.000000000000000";
    QTest::newRow("six decimals of a large price") << true << "100" << "6" << "1000" << "1000.000000";
    // A negative number of decimals counts as zero: 1.4 becomes "1".
    QTest::newRow("negative decimals") << true << "100" << "-3" << "1.4" << "1";
  }
  void prices() {
    QFETCH(bool, on);
    QFETCH(QString, percent);
    QFETCH(QString, decimals);
    QFETCH(QString, price);
    QFETCH(QString, out);
    PriceOptions options;
    options.adjustPrice = on;
    options.percent = percent;
    options.decimals = decimals;
    QCOMPARE(AdjustedPrice(price, options), out);
  }

  // UniformQuantity keeps a number as written (blanks trimmed, fraction kept) and gives "100" for
  // empty or non-numeric text.
  void stock_data() {
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("out");
    QTest::newRow("whole") << "12" << "12";
    QTest::newRow("fraction") << "12.5" << "12.5";
    QTest::newRow("empty") << "" << "100";
    QTest::newRow("text") << "many" << "100";
    QTest::newRow("blanks around") << " 30 " << "30";
  }
  void stock() {
    QFETCH(QString, stock);
    QFETCH(QString, out);
    QCOMPARE(UniformQuantity(stock), out);
  }

  // ---- main values ----
  void splitMainValues() {
    // Empty input and input of 45 TABs (46 pieces) both give exactly kMainValueCount values, so
    // short reads are padded.
    QCOMPARE(SplitMainValues("").size(), kMainValueCount);
    QCOMPARE(SplitMainValues(QString(45, '\t')).size(), kMainValueCount);
    // A read with more pieces than kMainValueCount keeps them all: 47 TABs give 48 values, the
    // last being "x".
    const QStringList longer = SplitMainValues(QString(47, '\t') + "x");
    QCOMPARE(longer.size(), 48);
    QCOMPARE(longer.last(), QString("x"));
  }

  // One full rewrite for the Assistant5 layout with no own-shop settings: every position not set
  // in want below must stay as read.
  void rewriteWithoutOwnShop() {
    QStringList v = SampleRead();
    // The facts, in order, are title, province, city, description and two picture fields, which
    // are stored at positions 0, 4, 5, 25, 36 and 38.
    ItemFacts facts{"标题", "浙江", "杭州", "<p>a\"b</p>", "m:1:0:|;", "\"1:2::p;\""};
    RewriteMainValues(v, facts, Layout::Assistant5, PriceOptions(), OwnShop());
    QStringList want = SampleRead();
    want[0] = "标题";
    // The text values "new", "fixed", "true" and "false" are turned into their number codes, as
    // the lines below expect.
    want[3] = "0";
    want[4] = "浙江";
    want[5] = "杭州";
    want[6] = "1";
    want[8] = "0";
    // No postage template of the own shop: fixed fees, seller pays ("2").
    want[11] = "2";
    want[12] = "15";
    want[13] = "20";
    want[14] = "15";
    // Without a template the template position 30 is emptied and the fees become 15, 20 and 15.
    want[30] = "";
    want[17] = "1";
    want[18] = "0";
    want[19] = "1";
    want[20] = want[21] = want[22] = "1";
    // The description is wrapped in quotes with each inner quote doubled.
    want[25] = "\"<p>a\"\"b</p>\"";
    // A ";" is appended to the properties value.
    want[27] = "20000:3275069;";
    want[31] = "1";
    want[36] = "m:1:0:|;";
    want[38] = "\"1:2::p;\"";
    // An empty position 39 becomes ",", and position 40 gets a "," appended.
    want[39] = ",";
    want[40] = "x,";
    // The merchant code loses its file-unsafe characters.
    want[41] = "ABC1";
    want[43] = "0";
    QCOMPARE(v, want);

    // 4.x: without a template the buyer-pays code is "1".
    QStringList v4 = SampleRead();
    // Under Assistant4 the same missing template gives code "1" instead of "2".
    RewriteMainValues(v4, facts, Layout::Assistant4, PriceOptions(), OwnShop());
    QCOMPARE(v4[11], QString("1"));
  }

  // Each row sets the own shop's postage template, location and categories; "expected" lists
  // positions 2, 4, 5, 11, 12, 13, 14 and 30 after the rewrite.
  void rewriteWithOwnShop_data() {
    QTest::addColumn<QString>("postage");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QStringList>("expected");  // positions 2, 4, 5, 11, 12, 13, 14, 30
    // A usable template keeps the read fees, sets code "1" and stores the template at position 30;
    // the location is split at "/" and the categories replace the read ones.
    QTest::newRow("template and location")
        << "556677" << "广东/深圳" << "222,333"
        << QStringList{"222,333", "广东", "深圳", "1", "8.00", "25.00", "12.00", "556677"};
    // A two-character template is treated as none; a location without "/" is ignored and the
    // facts' province and city stay; blank categories keep the read ",1001,".
    QTest::newRow("two-character template is none")
        << "12" << "广东" << "  "
        << QStringList{",1001,", "浙江", "杭州", "2", "15", "20", "15", ""};
    // The location is split at the first "/" only, so "a/b/c" gives "a" and "b/c".
    QTest::newRow("location with two slashes")
        << "" << "a/b/c" << ""
        << QStringList{",1001,", "a", "b/c", "2", "15", "20", "15", ""};
  }
  void rewriteWithOwnShop() {
    QFETCH(QString, postage);
    QFETCH(QString, location);
    QFETCH(QString, categories);
    QFETCH(QStringList, expected);
    QStringList v = SampleRead();
    OwnShop shop;
    shop.postage = postage;
    shop.location = location;
    shop.categories = categories;
    RewriteMainValues(v, ItemFacts{"t", "浙江", "杭州", "d", "", "\"\""}, Layout::Paipai,
                      PriceOptions(), shop);
    const QStringList got{v[2], v[4], v[5], v[11], v[12], v[13], v[14], v[30]};
    QCOMPARE(got, expected);
  }

  // The merchant code comes with its entities escaped: decoded first, then
  // made file-safe.
  void merchantCodeDecoded_data() {
    // Entities are decoded before the file-safe pass, so the decoded quote, ampersand or "<" is
    // then removed.
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("code");
    QTest::newRow("quotes") << "DHP&quot;01&quot;" << "DHP01";
    QTest::newRow("ampersand") << "A&amp;B" << "AB";
    QTest::newRow("less than") << "x&lt;1" << "x1";
    QTest::newRow("plain") << "SKU-01" << "SKU-01";
  }
  void merchantCodeDecoded() {
    QFETCH(QString, read);
    QFETCH(QString, code);
    QStringList v = SampleRead();
    v[41] = read;
    RewriteMainValues(v, ItemFacts(), Layout::Assistant4, PriceOptions(), OwnShop());
    QCOMPARE(v[41], code);
  }

  // With price adjustment and a uniform stock switched on, position 7 (10.00) becomes 12.00 and
  // position 9 becomes the given stock "12.5".
  void rewritePriceAndStock() {
    QStringList v = SampleRead();
    PriceOptions options;
    options.adjustPrice = true;
    options.percent = "120";
    options.decimals = "2";
    options.uniformStock = true;
    options.stock = "12.5";
    RewriteMainValues(v, ItemFacts(), Layout::Assistant4, options, OwnShop());
    QCOMPARE(v[7], QString("12.00"));
    QCOMPARE(v[9], QString("12.5"));
  }

  // ---- pictures ----
  void pictureEntries_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("entries");
    const QString a = "http://p/imgextra/a.jpg";
    const QString b = "http://p/imgextra/b.jpg";
    const QString ma = Md5Lower(a);
    const QString mb = Md5Lower(b);
    QTest::newRow("4.x item") << int(Layout::Assistant4) << "</item_img>"
                              << ma + ":0:0:|" + a + ";" + mb + ":0:1:|" + b + ";";
    QTest::newRow("5.x item") << int(Layout::Assistant5) << "</item_img>"
                              << ma + ":1:0:|" + a + ";" + mb + ":1:1:|" + b + ";";
    // The Paipai layout lists only the addresses, each followed by ";".
    QTest::newRow("Paipai item") << int(Layout::Paipai) << "</item_img>" << a + ";" + b + ";";
    // Property entries carry a position field of 0 for both pictures, followed by the properties
    // text as read.
    QTest::newRow("4.x property") << int(Layout::Assistant4) << "</prop_img>"
                                  << ma + ":1:0:1627207:28320|" + a + ";" + mb +
                                         ":1:0:1627207:28341|" + b + ";";
    QTest::newRow("5.x property") << int(Layout::Assistant5) << "</prop_img>"
                                  << ma + ":2:0:1627207:28320|" + a + ";" + mb +
                                         ":2:0:1627207:28341|" + b + ";";
  }
  void pictureEntries() {
    QFETCH(int, layout);
    QFETCH(QString, closing);
    QFETCH(QString, entries);
    const QString items =
        "<item_imgs list=\"true\"><item_img><position>0</position>"
        "<url>http://p/imgextra/a.jpg</url></item_img><item_img><position>1</position>"
        "<url>http://p/imgextra/b.jpg</url></item_img></item_imgs>";
    const QString props =
        "<prop_imgs list=\"true\"><prop_img><position>0</position><properties>1627207:28320"
        "</properties><url>http://p/imgextra/a.jpg</url></prop_img><prop_img><position>1"
        "</position><properties>1627207:28341</properties><url>http://p/imgextra/b.jpg</url>"
        "</prop_img></prop_imgs>";
    // The closing tag chooses which sample text is parsed.
    const QString text = closing.contains("item") ? items : props;
    QCOMPARE(PictureEntries(text, closing, Layout(layout)), entries);
  }

  void pictureEntriesOfNothing() {
    // Text holding no picture element gives an empty result.
    QCOMPARE(PictureEntries(QString(45, '\t'), "</item_img>", Layout::Assistant5), QString());
    // A picture without url still makes an entry (an empty address).
    QCOMPARE(PictureEntries("<item_img><position>3</position></item_img>", "</item_img>",
                            Layout::Assistant4),
             Md5Lower("") + ":0:3:|;");
  }

  // The item and property entries are joined; the picture field keeps each entry without its
  // address, and the addresses are split at ";".
  void mainPictures() {
    const QString items = "m1:1:0:|http://p/1.jpg;m2:1:1:|http://p/2.jpg;";
    const QString props = "m3:2:0:1:2|http://p/3.jpg;";
    const MainPictures m = MainPicturesOf(items, props, Layout::Assistant5);
    QCOMPARE(m.pictureField, QString("m1:1:0:|;m2:1:1:|;m3:2:0:1:2|;"));
    // Three pictures and the empty piece after the last ";": four to count.
    QCOMPARE(m.addresses,
             QStringList({"http://p/1.jpg", "http://p/2.jpg", "http://p/3.jpg", ""}));

    // With both inputs empty, the 4.x layout yields no addresses at all, not a single empty one.
    const MainPictures none = MainPicturesOf("", "", Layout::Assistant4);
    QVERIFY(none.addresses.isEmpty());
    QVERIFY(none.pictureField.isEmpty());

    // For Paipai only the item text is used: the property address is ignored and the picture field
    // stays empty.
    const MainPictures paipai = MainPicturesOf("http://p/1.jpg;", "http://p/3.jpg;", Layout::Paipai);
    QCOMPARE(paipai.addresses, QStringList({"http://p/1.jpg", ""}));
    QVERIFY(paipai.pictureField.isEmpty());
    // Unlike the 4.x case, empty Paipai input still yields one empty address.
    QCOMPARE(MainPicturesOf("", "", Layout::Paipai).addresses, QStringList({""}));
  }

  // DescriptionPictureList joins the distinct picture addresses with TABs: first those from
  // picture tags, then the background references, each cut at "?".
  void descriptionPictureList_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("onlySpace");
    QTest::addColumn<QString>("list");
    const QString s1 = "http://p/imgextra/1.jpg";
    const QString s2 = "http://p/imgextra/1.jpg_big.jpg";
    const QString f = "http://f/photos/2.gif";
    QTest::newRow("same address twice")
        << "<img src=\"" + s1 + "\"><p><img src=\"" + s1 + "\" >" << false << s1;
    // An address contained in one already listed is skipped, so the shorter address after the
    // longer one adds nothing.
    QTest::newRow("part of a longer address listed before")
        << "<img src=\"" + s2 + "\"><img src=\"" + s1 + "\">" << false << s2;
    // The other way round both are listed, since the longer one is not part of the shorter.
    QTest::newRow("longer address after a shorter one")
        << "<img src=\"" + s1 + "\"><img src=\"" + s2 + "\">" << false << s1 + "\t" + s2;
    QTest::newRow("foreign host") << "<img src=\"" + f + "\"><img src=\"" + s1 + "\">" << false
                                  << f + "\t" + s1;
    // With onlySpace set, an address without the picture-space marker is left out.
    QTest::newRow("only picture space")
        << "<img src=\"" + f + "\"><img src=\"" + s1 + "\">" << true << s1;
    QTest::newRow("background reference, query cut")
        << "<td background=\"" + f + "?v=2\"><img src=\"" + s1 + "\">" << false
        << s1 + "\t" + f;
    // A tag without its end marker, a tag with no address and an empty address all list nothing.
    QTest::newRow("tag without end") << "<img src=\"" + s1 + "\"" << false << "";
    QTest::newRow("tag without address") << "<img alt=x><img src=\"\">" << false << "";
    QTest::newRow("blank") << "  " << false << "";
    // Any letter case and quoting of the markers.
    QTest::newRow("upper-case tag") << "<IMG SRC=\"" + s1 + "\">" << false << s1;
    QTest::newRow("single quotes") << "<img src='" + s1 + "' alt=\"x\">" << false << s1;
    QTest::newRow("no quotes, ends at a blank")
        << "<img border=0 src=" + s1 + " alt=x>" << false << s1;
    QTest::newRow("no quotes, ends at the tag end") << "<Img Src=" + s1 + ">" << false << s1;
    QTest::newRow("single-quoted reference") << "<TD BACKGROUND='" + f + "?v=1'>" << false << f;
    QTest::newRow("unquoted reference") << "<td background=" + f + ">" << false << f;
    // A single quote left open gives no address.
    QTest::newRow("unclosed single quote") << "<img src='" + s1 + ">" << false << "";
  }
  void descriptionPictureList() {
    QFETCH(QString, description);
    QFETCH(bool, onlySpace);
    QFETCH(QString, list);
    // The markers, in order: tag start, picture-space marker, tag end, address start and end,
    // background start and end.
    DescriptionMarkers m{"<img", "/imgextra/", ">", "src=\"", "\"", "background=\"", "\""};
    QCOMPARE(DescriptionPictureList(description, m, onlySpace), list);
  }

  // At most the cap of addresses is listed; the further distinct ones are
  // counted, repetitions of listed ones are not.
  void descriptionPictureCap() {
    // No background markers, so only picture tags are read.
    DescriptionMarkers m{"<img", "/imgextra/", ">", "src=\"", "\"", "", ""};
    QString d;
    for (int i = 0; i < 6; ++i) d += "<img src=\"http://p/" + QString::number(i) + ".jpg\">";
    // A repeat of the first address and one 3000-character address are added after six distinct
    // ones.
    d += "<img src=\"http://p/0.jpg\"><img src=\"http://p/" + QString(3000, 'x') + ".jpg\">";
    int left = -1;
    QCOMPARE(DescriptionPictureList(d, m, false, 4, &left),
             QString("http://p/0.jpg\thttp://p/1.jpg\thttp://p/2.jpg\thttp://p/3.jpg"));
    // Of the addresses beyond the cap of 4, only 4.jpg and 5.jpg are counted; the repeat and the
    // 3000-character address are not, so the count is 2.
    QCOMPARE(left, 2);
  }

  void descriptionPictureListWithoutMarkers() {
    const QString d = "<img src=\"http://f/photos/2.gif\"><td background=\"http://f/x.jpg\">";
    DescriptionMarkers none;
    // Default markers find nothing at all.
    QCOMPARE(DescriptionPictureList(d, none, true), QString());
    // An empty picture-space marker lets every address through.
    DescriptionMarkers tags{"<img", "", ">", "src=\"", "\"", "", ""};
    // With no background markers, the background reference stays unlisted even though the tag
    // markers find the picture.
    QCOMPARE(DescriptionPictureList(d, tags, true), QString("http://f/photos/2.gif"));
  }

  // Picture addresses as pages hold them today: the address fetched and
  // the original a thumbnail stands for. An http address is kept as written.
  void todaysPictureAddresses_data() {
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("fetched");  // with original pictures
    QTest::addColumn<QString>("asFound");  // without
    const QString o = "https://img.alicdn.com/imgextra/i1/2/O1CN01x_!!2.jpg";
    QTest::newRow("https original") << o << o << o;
    // A protocol-relative address gets "https:" in front, after surrounding blanks are trimmed, in
    // both modes.
    QTest::newRow("protocol-relative")
        << "//img.alicdn.com/imgextra/i1/2/O1CN01x_!!2.jpg" << o << o;
    QTest::newRow("protocol-relative with blanks")
        << "  //img.alicdn.com/imgextra/i1/2/O1CN01x_!!2.jpg " << o << o;
    for (const char* suffix :
         {"_430x430.jpg", "_430x430q90.jpg", "_q90.jpg", "_.webp", "_400x400q90.jpg_.webp",
          "_110x10000Q75.jpg", "_60x60.png", "_430x430q90.jpg_.webp"})
      QTest::newRow(suffix) << o + suffix << o << o + suffix;
    QTest::newRow("protocol-relative thumbnail")
        << "//img.alicdn.com/imgextra/i1/2/O1CN01x_!!2.jpg_430x430q90.jpg_.webp" << o
        << o + "_430x430q90.jpg_.webp";
    QTest::newRow("png, webp suffix") << "https://gw.alicdn.com/a/b.png_.webp"
                                      << "https://gw.alicdn.com/a/b.png"
                                      << "https://gw.alicdn.com/a/b.png_.webp";
    // The query after the suffix survives the cut: "_q90.jpg?x=1" becomes "?x=1".
    QTest::newRow("query stays") << o + "_q90.jpg?x=1" << o + "?x=1" << o + "_q90.jpg?x=1";
    // A name that only ends in a size is the picture itself.
    const QString sized = "https://h/imgextra/i1/T1ab_750x400.jpg";
    // A size inside the file name, before its extension, is part of the picture's name and is
    // kept.
    QTest::newRow("name ending in a size") << sized << sized << sized;
    const QString big = "https://h/imgextra/1.jpg_big.jpg";
    QTest::newRow("no thumbnail form") << big << big << big;
    const QString old = "http://h/imgextra/i5/T1boxdesc.jpg_60x60.jpg";
    // An http address is left exactly as found, thumbnail suffix included.
    QTest::newRow("http kept as written") << old << old << old;
    // Text that is not an address comes back unchanged in both modes.
    QTest::newRow("no address") << "javascript:void(0)"
                                << "javascript:void(0)"
                                << "javascript:void(0)";
  }
  void todaysPictureAddresses() {
    QFETCH(QString, found);
    QFETCH(QString, fetched);
    QFETCH(QString, asFound);
    QCOMPARE(PictureDownloadAddress(found, true), fetched);
    QCOMPARE(PictureDownloadAddress(found, false), asFound);
  }

  void isPictureAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("picture");
    QTest::newRow("http") << "http://h/a.jpg" << true;
    QTest::newRow("https") << "https://h/a.jpg" << true;
    QTest::newRow("protocol-relative") << "//h/a.jpg" << true;
    QTest::newRow("after blanks") << "  //h/a.jpg" << true;
    // "///" has no host after the slashes, so it is refused, like a plain root path.
    QTest::newRow("three slashes") << "///a.jpg" << false;
    QTest::newRow("root path") << "/a.jpg" << false;
    QTest::newRow("data") << "data:image/gif;base64,R0lG" << false;
    QTest::newRow("javascript") << "javascript://h/a.jpg" << false;
    QTest::newRow("upper-case scheme") << "HTTPS://h/a.jpg" << false;
  }
  void isPictureAddress() {
    QFETCH(QString, address);
    QFETCH(bool, picture);
    QCOMPARE(IsPictureAddress(address), picture);
  }

  // Lazily loaded pictures: the address in the lazy attribute becomes the
  // "src", the attribute goes; everything else stays as written.
  void lazyPictures_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("resolved");
    const QString a = "//img.alicdn.com/imgextra/i1/2/O1CN01x_!!2.jpg_430x430q90.jpg_.webp";
    for (const char* attribute : {"data-ks-lazyload", "data-lazyload", "data-src", "data-original"})
      QTest::newRow(attribute) << QString(
                                      "<p><img src=\"data:image/gif;base64,R0lG\" %1=\"%2\" "
                                      "alt=\"x\"></p>")
                                      .arg(attribute, a)
                               << "<p><img src=\"" + a + "\" alt=\"x\"></p>";
    QTest::newRow("no src") << "<img data-src='https://h/a.jpg'>"
                            << "<img src=\"https://h/a.jpg\">";
    QTest::newRow("bare values, upper case")
        << "<IMG SRC=spacer.gif DATA-KS-LAZYLOAD=http://h/a.jpg WIDTH=750>"
        << "<IMG src=\"http://h/a.jpg\" WIDTH=750>";
    // data-ks-lazyload wins over data-src even though data-src comes first in the tag.
    QTest::newRow("first lazy attribute by rank")
        << "<img data-src=\"https://h/s.jpg\" data-ks-lazyload=\"https://h/k.jpg\">"
        << "<img src=\"https://h/k.jpg\">";
    // A ">" inside a quoted value does not end the tag.
    QTest::newRow("\">\" inside a quoted value")
        << "<img alt=\"a > b\" data-src=\"https://h/a.jpg\" src=\"p.gif\"><b>"
        << "<img alt=\"a > b\" src=\"https://h/a.jpg\"><b>";
    QTest::newRow("self-closing") << "<img data-src=\"https://h/a.jpg\"/>"
                                  << "<img src=\"https://h/a.jpg\"/>";
    const QString plain = "<p><img src=\"http://h/a.jpg\" data-x=\"https://h/b.jpg\"></p>";
    QTest::newRow("no lazy attribute") << plain << plain;
    // A lazy value that is not a picture address leaves the tag untouched, src included.
    const QString noAddress = "<img data-src=\"placeholder\" src=\"http://h/a.jpg\">";
    QTest::newRow("lazy value without address") << noAddress << noAddress;
    const QString other =
        "<iframe data-src=\"https://h/a.jpg\"><imgx data-src=\"https://h/b.jpg\">";
    // Only img tags are rewritten; iframe and imgx keep their lazy attributes.
    QTest::newRow("other tags") << other << other;
    // A quote left open leaves the text unchanged.
    const QString open = "<img data-src=\"https://h/a.jpg>";
    QTest::newRow("quote left open") << open << open;
    QTest::newRow("two tags")
        << "<img data-src=\"https://h/1.jpg\"><img data-original=\"https://h/2.jpg\">"
        << "<img src=\"https://h/1.jpg\"><img src=\"https://h/2.jpg\">";
  }
  void lazyPictures() {
    QFETCH(QString, description);
    QFETCH(QString, resolved);
    QCOMPARE(ResolveLazyPictures(description), resolved);
  }

  // The lazy address is then listed like any other picture.
  void lazyPictureListed() {
    // Two picture-space markers, separated by "|".
    DescriptionMarkers m{"<img", "/imgextra/|img.alicdn.com/", ">", "src=\"", "\"", "", ""};
    const QString d = ResolveLazyPictures(
        "<img src=\"data:image/gif;base64,R0lG\" data-ks-lazyload=\"//img.alicdn.com/a.jpg\">"
        "<img src=\"https://other.example/b.jpg\"><img src=\"https://p/imgextra/c.jpg\">");
    // Without onlySpace all three addresses are listed, the resolved lazy one first.
    QCOMPARE(
        DescriptionPictureList(d, m, false),
        QString("//img.alicdn.com/a.jpg\thttps://other.example/b.jpg\thttps://p/imgextra/c.jpg"));
    // Today's picture hosts are picture space beside the old path.
    QCOMPARE(DescriptionPictureList(d, m, true),
             QString("//img.alicdn.com/a.jpg\thttps://p/imgextra/c.jpg"));
  }

  // PictureSpaceMarkers splits at "|" and drops empty pieces, but empty text yields one empty
  // marker, which lets every address through.
  void pictureSpaceMarkers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("markers");
    QTest::newRow("one") << "/imgextra/" << QStringList{"/imgextra/"};
    QTest::newRow("several") << "/imgextra/|img.alicdn.com/||gd1.alicdn.com/"
                             << QStringList{"/imgextra/", "img.alicdn.com/", "gd1.alicdn.com/"};
    QTest::newRow("none") << "" << QStringList{""};
  }
  void pictureSpaceMarkers() {
    QFETCH(QString, text);
    QFETCH(QStringList, markers);
    QCOMPARE(PictureSpaceMarkers(text), markers);
  }

  // Main pictures of today: the entry, its MD5 and the download are the
  // original's.
  void todaysPictureEntries() {
    // The thumbnail address stands in the url; by default the entry, its MD5 and the address use
    // the full picture.
    const QString text =
        "<item_img><position>0</position><url>//img.alicdn.com/bao/uploaded/i1/x.jpg_430x430q90"
        ".jpg_.webp</url></item_img>";
    const QString original = "https://img.alicdn.com/bao/uploaded/i1/x.jpg";
    QCOMPARE(PictureEntries(text, "</item_img>", Layout::Assistant5),
             Md5Lower(original) + ":1:0:|" + original + ";");
    const QString thumbnail = original + "_430x430q90.jpg_.webp";
    // With false, the thumbnail form is kept, though still prefixed with "https:".
    QCOMPARE(PictureEntries(text, "</item_img>", Layout::Assistant5, false),
             Md5Lower(thumbnail) + ":1:0:|" + thumbnail + ";");
  }

  // ReplacePictureAddress puts "L" in place of each whole occurrence of the address.
  void replacePictureAddress_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");
    const QString a = "http://p/imgextra/1.jpg";
    QTest::newRow("every occurrence")
        << "<img src=\"" + a + "\"><img src=\"" + a + "\" />" << a
        << "<img src=\"L\"><img src=\"L\" />";
    // An occurrence followed by more address characters ("_60x60.jpg", ".png", "/x", "2") is part
    // of another address and stays.
    QTest::newRow("not inside a longer address")
        << "<img src=\"" + a + "\"><img src=\"" + a + "_60x60.jpg\">" << a
        << "<img src=\"L\"><img src=\"" + a + "_60x60.jpg\">";
    QTest::newRow("longer address, other continuations")
        << "<img src=\"" + a + ".png\"><img src=\"" + a + "/x\"><img src=\"" + a + "2\">" << a
        << "<img src=\"" + a + ".png\"><img src=\"" + a + "/x\"><img src=\"" + a + "2\">";
    // A query or fragment right after the address goes along with it.
    QTest::newRow("query cut off when found goes too")
        << "<td background=\"" + a + "?v=2\"><img src='" + a + "#top'>" << a
        << "<td background=\"L\"><img src='L'>";
    QTest::newRow("unquoted, at the end") << "<img src=" + a + " alt=x>" + a << a
                                          << "<img src=L alt=x>L";
    // An empty address replaces nothing.
    QTest::newRow("empty address") << "<img src=\"\">" << "" << "<img src=\"\">";
    QTest::newRow("protocol-relative, not inside https")
        << "<img src=\"https://h/a.jpg\"><img src=\"//h/a.jpg\">"
        << "//h/a.jpg"
        << "<img src=\"https://h/a.jpg\"><img src=\"L\">";
  }
  // Several addresses replaced in one pass: each occurrence by its own
  // address's reference, the earlier address winning an overlap.
  void pictureReplacements() {
    // Addresses added in order; in one pass each occurrence takes the reference of the first
    // address that matches there.
    PictureReplacements r;
    r.Add("http://p/A/T1same.jpg", "L1");
    r.Add("http://p/B/T1same.jpg", "L2");
    // This address lies inside the one added before, whose match wins, so "never" must not appear.
    r.Add("B/T1same.jpg", "never");  // inside the one before
    // An empty address is ignored.
    r.Add("", "nothing");
    QCOMPARE(r.Apply("<img src=\"http://p/B/T1same.jpg\"><img src='http://p/A/T1same.jpg?x=1'>"
                     "http://p/B/T1same.jpg"),
             QString("<img src=\"L2\"><img src='L1'>L2"));
    // A set with nothing added returns the text as it is.
    QCOMPARE(PictureReplacements().Apply("abc"), QString("abc"));
  }
  void replacePictureAddress() {
    QFETCH(QString, description);
    QFETCH(QString, address);
    QFETCH(QString, result);
    QCOMPARE(ReplacePictureAddress(description, address, "L"), result);
  }

  // DescriptionPictureAddresses splits the TAB list and swaps host names by the rewrites; "img011"
  // is not matched by "img01", and the rule with an empty source changes nothing.
  void hostRewrite() {
    const QString list = "http://img01.cdn/a.jpg\thttp://img02.cdn/b.jpg\thttp://img011.cdn/c.jpg";
    const QList<HostRewrite> rewrites{{"img01", "img03"}, {"img02", "img04"}, {"", "x"}};
    QCOMPARE(DescriptionPictureAddresses(list, rewrites),
             QStringList({"http://img03.cdn/a.jpg", "http://img04.cdn/b.jpg",
                          "http://img011.cdn/c.jpg"}));
    // An empty list gives no addresses, not one empty address.
    QVERIFY(DescriptionPictureAddresses("", rewrites).isEmpty());
  }

  void pictureNames() {
    const QString a = "http://p/imgextra/a.jpg";
    // The main picture file is the MD5 of the address with ".tbi".
    QCOMPARE(MainPictureFileName(a), Md5Lower(a) + ".tbi");
    // The Paipai name is the braced MD5 followed by a bare ".".
    QCOMPARE(PaipaiPictureName(a), "{" + Md5Lower(a) + "}.");
    QCOMPARE(PlaceholderPictureAddress("img.host"),
             QString("http://img.host/tps/i3/T1FHuIXcNkXXXXXXXX-16-16.png"));
  }

  // ---- layouts ----
  void assistant4() {
    // The Assistant4 header has 46 TAB-separated names.
    const QString header = HeaderText(Layout::Assistant4);
    QCOMPARE(Columns(header).size(), 46);
    QVERIFY(header.startsWith("宝贝名称\t宝贝类目\t"));
    QVERIFY(header.endsWith("\t宝贝编号\t数字ID"));

    QStringList v(kMainValueCount);
    v[0] = "abc";
    v[41] = "a,b";
    v[25] = QuotedDescription("<p>x</p>");
    const QString row = Assistant4Row(v);
    // Every value, the last included, is followed by a TAB.
    QVERIFY(row.endsWith('\t'));
    const QStringList cols = Columns(row);
    QCOMPARE(cols.size(), 47);  // 46 values, each followed by TAB
    // The title is written with a blank in front.
    QCOMPARE(cols[0], QString(" abc"));
    // The already quoted description is written as it is; the merchant code with a comma is
    // quoted.
    QCOMPARE(cols[25], QString("\"<p>x</p>\""));
    QCOMPARE(cols[41], QString("\"a,b\""));

    // Positions beyond 45 are written too.
    v << "extra";
    // A 47th value is written as a column of its own.
    QCOMPARE(Columns(Assistant4Row(v))[46], QString("extra"));
  }

  void assistant5() {
    const QString header = HeaderText(Layout::Assistant5);
    const QStringList lines = header.split('\n');
    // The Assistant5 header is a version line, two 49-column lines and the empty piece after the
    // final LF; it holds no CR.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("version 1.00"));
    QCOMPARE(Columns(lines[1]).size(), 49);
    QCOMPARE(Columns(lines[2]).size(), 49);
    QCOMPARE(Columns(lines[1])[41], QString("is_lighting_consigment"));
    QCOMPARE(Columns(lines[2])[20], QString("宝贝描述"));
    QCOMPARE(lines[3], QString());
    QVERIFY(!header.contains('\r'));

    QStringList v(kMainValueCount);
    for (int i = 0; i < kMainValueCount; ++i) v[i] = "p" + QString::number(i);
    // Extras appear only in the last columns of the row.
    Assistant5Extras extras{"输入掌柜名(淘宝ID)", "contact:a", "", "s", "1,5"};
    const QStringList cols = Columns(Assistant5Row(v, extras));
    QCOMPARE(cols.size(), 49);
    QCOMPARE(cols.mid(0, 15), QStringList({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
                                           "p9", "p10", "p11", "p12", "p13", "p14"}));
    // After position 14 the row picks only certain positions, and a fixed "1;1;" closes this
    // group.
    QCOMPARE(cols.mid(15, 12), QStringList({"p17", "p18", "p21", "p22", "p23", "p25", "p27",
                                            "p30", "p31", "p32", "p33", "1;1;"}));
    // Positions 35 to 43 and then 45 follow.
    QCOMPARE(cols.mid(27, 10), QStringList({"p35", "p36", "p37", "p38", "p39", "p40", "p41",
                                            "p42", "p43", "p45"}));
    // The last twelve columns mix fixed values with the extras; the last extra, holding a comma,
    // is quoted.
    QCOMPARE(cols.mid(37), QStringList({"0", "2", "", "1", "0", "0", "contact:a", "mysize_tp:-1",
                                        "172577644", "0", "s", "\"1,5\""}));

    // SellerNickColumn trims the name and drops the apostrophe; a prompt text gives an empty
    // column.
    QCOMPARE(SellerNickColumn(" my'shop "), QString("myshop"));
    QCOMPARE(SellerNickColumn("请输入"), QString());
  }

  // The Paipai header has 45 names; the row has 45 values, each followed by a TAB, so 46 pieces.
  void paipai() {
    const QStringList names = Columns(HeaderText(Layout::Paipai));
    QCOMPARE(names.size(), 45);
    QCOMPARE(names.first(), QString("id"));
    QCOMPARE(names.last(), QString("7天免邮包退"));

    QStringList v(kMainValueCount);
    v[0] = "标题,x";
    v[4] = "浙江";
    v[5] = "杭州";
    v[7] = "12.00";
    v[9] = "5";
    v[11] = "1";
    const QStringList pictures{"{a}.JPG", "{b}.", "{c}.GIF"};
    const QString row = PaipaiRow(v, pictures, "{d}.htm");
    QVERIFY(row.endsWith('\t'));
    const QStringList cols = Columns(row);
    QCOMPARE(cols.size(), 46);
    // The first column is always "-1" and the title with a comma is quoted.
    QCOMPARE(cols[0], QString("-1"));
    QCOMPARE(cols[1], QString("\"标题,x\""));
    QCOMPARE(cols[5], QString("5"));
    QCOMPARE(cols[10], QString("12.00"));
    QCOMPARE(cols[12], QString("浙江"));
    QCOMPARE(cols[13], QString("杭州"));
    // Column 14 is "10" when position 11 is "1", and "1" when it is "2".
    QCOMPARE(cols[14], QString("10"));
    // Pictures fill columns 25 to 29, empty when fewer are given, and the description file follows
    // in column 30.
    QCOMPARE(cols.mid(25, 6), QStringList({"{a}.JPG", "{b}.", "{c}.GIF", "", "", "{d}.htm"}));
    QCOMPARE(cols[41], QString("拍拍助理2012 [79]"));

    v[11] = "2";
    QCOMPARE(Columns(PaipaiRow(v, {}, "f"))[14], QString("1"));
    // Only five picture columns, whatever the item has.
    const QStringList seven{"1", "2", "3", "4", "5", "6", "7"};
    QCOMPARE(Columns(PaipaiRow(v, seven, "f")).mid(25, 6),
             QStringList({"1", "2", "3", "4", "5", "f"}));

    // The description file name is the braced MD5 of the first argument followed by the second, so
    // different ids give different files.
    QCOMPARE(PaipaiDescriptionFileName("12", "abc"), "{" + Md5Lower("12abc") + "}.htm");
    QVERIFY(PaipaiDescriptionFileName("12", "abc") != PaipaiDescriptionFileName("13", "abc"));
  }

  void valuesCannotSplitRecords() {
    // CsvValue removes TAB, CR and LF; a comma quotes the value, while quotes alone leave it as it
    // is.
    QCOMPARE(CsvValue("a\tb\r\nc"), QString("abc"));
    QCOMPARE(CsvValue("1,5"), QString("\"1,5\""));
    QCOMPARE(CsvValue("say \"hi\""), QString("say \"hi\""));
    QStringList v(kMainValueCount);
    v[27] = "x\ty";
    // A TAB inside a value must not add a column: still 47 pieces.
    QCOMPARE(Columns(Assistant4Row(v)).size(), 47);
  }

  // Assistant4 and Paipai records start with CRLF; an Assistant5 record starts with CR and ends
  // with LF.
  void records() {
    QCOMPARE(RowRecord(Layout::Assistant4, "r\t"), QString("\r\nr\t"));
    QCOMPARE(RowRecord(Layout::Paipai, "r\t"), QString("\r\nr\t"));
    QCOMPARE(RowRecord(Layout::Assistant5, "r"), QString("\rr\n"));
  }
};

// Runs the tests without a GUI application; the moc include is needed because the class is
// declared with Q_OBJECT in this file.
QTEST_GUILESS_MAIN(TestExportLogic)
#include "test_export_logic.moc"
