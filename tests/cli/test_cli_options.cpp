// The headless command's command line and its user-interface seam.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_options.h"
#include "cli_ui.h"

using namespace rivulo;

// Tests for ParseCliArguments, CliUsage, ExportOptionsOf, CheckApplicationFolder and CliUi. QtTest
// runs each private slot as a test and feeds every row of a slot named X_data to the slot X. Each
// slot parses into its own CliOptions.
class TestCliOptions : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Sources are kept in the order given, whatever their kind. The inline "--shop=value" form gives
  // the same value as the separate-argument form. "5x" selects CliLayout::Taobao5, and appDir
  // stays empty when --app-dir is absent.
  void sourcesKeepTheirOrder() {
    CliOptions o;
    QString error;
    // QVERIFY2 shows the parser's error text if it refuses this line, so a failure names its
    // cause.
    QVERIFY2(ParseCliArguments({"--import", "a.txt", "--shop=http://s/x", "--item", "http://i?id=1",
                                "--category", "http://c", "--layout", "5x", "--csv", "/t/o.csv"},
                               o, &error),
             qPrintable(error));
    QCOMPARE(o.sources.size(), 4);
    QCOMPARE(o.sources[0].kind, SourceKind::Import);
    QCOMPARE(o.sources[0].value, QString("a.txt"));
    QCOMPARE(o.sources[1].kind, SourceKind::Shop);
    QCOMPARE(o.sources[1].value, QString("http://s/x"));
    QCOMPARE(o.sources[2].kind, SourceKind::Item);
    QCOMPARE(o.sources[3].kind, SourceKind::Category);
    QCOMPARE(o.layout, CliLayout::Taobao5);
    QCOMPARE(o.csvPath, QString("/t/o.csv"));
    QVERIFY(o.appDir.isEmpty());
  }

  // Each row holds a command line that must be refused and a fragment its error must contain. Most
  // rows append one bad argument to base, which parses on its own, so the row tests exactly one
  // refusal.
  void refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mentions");
    const QStringList base = {"--item", "http://i?id=1", "--layout", "4x", "--csv", "o.csv"};
    QTest::newRow("unknown option") << (base + QStringList{"--colour"}) << "--colour";
    QTest::newRow("stray argument") << (base + QStringList{"extra"}) << "extra";
    QTest::newRow("missing value") << (base + QStringList{"--stock"}) << "--stock";
    // The ending check is case-sensitive: "o.CSV" is refused with the window's own wording.
    QTest::newRow("upper-case ending")
        << QStringList{"--item", "http://i?id=1", "--layout", "4x", "--csv", "o.CSV"}
        << "文件名要‘.csv’为扩展名";
    QTest::newRow("no csv") << QStringList{"--item", "http://i?id=1", "--layout", "4x"} << "--csv";
    QTest::newRow("no layout") << QStringList{"--item", "http://i?id=1", "--csv", "o.csv"}
                               << "--layout";
    // Base already set --layout 4x. The appended "6x" is still read and refused, so every
    // occurrence of an option is checked, not just the last.
    QTest::newRow("bad layout") << (base + QStringList{"--layout", "6x"}) << "6x";
    QTest::newRow("no source") << QStringList{"--layout", "4x", "--csv", "o.csv"} << "--item";
    QTest::newRow("percent not a number")
        << (base + QStringList{"--price-percent", "abc"}) << "--price-percent";
    // The window's ranges: "价格调整" 1 to 1000000, "保留小数位" up to 5.
    for (const char* percent : {"1e308", "0", "-5", "1000001", "inf", "nan"})
      QTest::addRow("percent %s", percent)
          << (base + QStringList{"--price-percent", percent}) << "--price-percent";
    // Decimals run from 0 to 5, so 6 is the first refused value.
    QTest::newRow("six decimals") << (base + QStringList{"--decimals", "6"}) << "--decimals";
    QTest::newRow("decimals not whole")
        << (base + QStringList{"--decimals", "1.5"}) << "--decimals";
    QTest::newRow("negative stock") << (base + QStringList{"--stock", "-3"}) << "--stock";
    // A location must be written as STATE/CITY, and the error names that form.
    QTest::newRow("location without slash")
        << (base + QStringList{"--location", "浙江"}) << "STATE/CITY";
    // A switch refuses even an inline value such as "=1".
    QTest::newRow("flag with value") << (base + QStringList{"--replace=1"}) << "--replace";
    // An item address with no id is refused with the window's message.
    QTest::newRow("item without id")
        << QStringList{"--item", "http://i/x", "--layout", "4x", "--csv", "o.csv"}
        << "输入的商品网址有误，请检查！";
    // An "https" item address is refused in the same way as one without an id.
    QTest::newRow("secure item") << QStringList{"--item", "https://i?id=1", "--layout",
                                                "4x",     "--csv",          "o.csv"}
                                 << "输入的商品网址有误，请检查！";
    QTest::newRow("shop without scheme")
        << QStringList{"--shop", "shop1.example", "--layout", "4x", "--csv", "o.csv"}
        << "输入有误，请检查！";
    QTest::newRow("import not txt")
        << QStringList{"--import", "list.csv", "--layout", "4x", "--csv", "o.csv"} << "txt";
    // A nick of 39 characters is over the limit.
    QTest::newRow("own shop nick too long")
        << (base + QStringList{"--own-shop", QString(39, QLatin1Char('n'))}) << "--own-shop";
    // The placeholder text is refused as a nick. It is the same text ExportOptionsOf puts in when
    // no nick is given.
    QTest::newRow("own shop hint") << (base + QStringList{"--own-shop", "输入掌柜名(淘宝ID)"})
                                   << "--own-shop";
    // --own-categories is only accepted together with --own-shop.
    QTest::newRow("categories without own shop")
        << (base + QStringList{"--own-categories", "a,b"}) << "--own-categories";
    QTest::newRow("empty source") << QStringList{"--item", "", "--layout", "4x", "--csv", "o.csv"}
                                  << "--item";
  }
  // A refusal must fail the parse, mention the expected fragment and stay on one line, so it
  // prints as a single line.
  void refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, mentions);
    CliOptions o;
    QString error;
    QVERIFY(!ParseCliArguments(args, o, &error));
    QVERIFY2(error.contains(mentions), qPrintable(error));
    QVERIFY(!error.contains('\n'));
  }

  // The refusals word by word, and which comes first when there are two:
  // the arguments are read in order, and what the whole line lacks is
  // asked only once every argument passed.
  void refusalWording_data() {
    // Each row holds a command line and the exact error text the parser must produce for it.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    const QStringList base = {"--item", "http://i?id=1", "--layout", "4x", "--csv", "o.csv"};
    QTest::newRow("unknown option")
        << (base + QStringList{"--colour=red"}) << "unknown option \"--colour=red\" (see --help)";
    // A single-dash word is not taken as a short form of the long option.
    QTest::newRow("single-dash word") << (QStringList{"-item", "http://i?id=1"} + base)
                                      << "unknown option \"-item\" (see --help)";
    // Short options are not combined, so "-hh" is unknown rather than help.
    QTest::newRow("compacted help") << QStringList{"-hh"} << "unknown option \"-hh\" (see --help)";
    QTest::newRow("help with value")
        << QStringList{"--help=yes"} << "unknown option \"--help=yes\" (see --help)";
    // "--" does not end the options here; it is an unknown option like any other.
    QTest::newRow("double dash") << (QStringList{"--"} + base)
                                 << "unknown option \"--\" (see --help)";
    QTest::newRow("single dash") << (base + QStringList{"-"})
                                 << "unknown option \"-\" (see --help)";
    QTest::newRow("stray word") << (base + QStringList{"extra"})
                                << "unexpected argument \"extra\" (see --help)";
    QTest::newRow("missing value") << (base + QStringList{"--stock"}) << "--stock needs a value";
    QTest::newRow("switch with value")
        << (base + QStringList{"--watermark=1"}) << "--watermark takes no value";
    // An empty inline value counts as given, so it reaches the layout check instead of "needs a
    // value".
    QTest::newRow("inline empty value")
        << (base + QStringList{"--layout="}) << "--layout must be 4x, 5x or paipai, not \"\"";
    // Arguments are read left to right, and the first bad one decides the message. This row and
    // the next show that order in both directions.
    QTest::newRow("refused value before unknown option")
        << (base + QStringList{"--layout", "6x", "--colour"})
        << "--layout must be 4x, 5x or paipai, not \"6x\"";
    QTest::newRow("unknown option before refused value")
        << (base + QStringList{"--colour", "--layout", "6x"})
        << "unknown option \"--colour\" (see --help)";
    // The bad --decimals value is reported before the trailing --stock that lacks a value, because
    // it comes first.
    QTest::newRow("refused value before missing value")
        << (base + QStringList{"--decimals", "9", "--stock"})
        << "--decimals must be a whole number from 0 to 5, not \"9\"";
    QTest::newRow("second value refused") << (base + QStringList{"--stock", "3", "--stock=-1"})
                                          << "--stock must be a number of 0 or more, not \"-1\"";
    // A value refused while reading wins over the missing --layout, which is only checked after
    // every argument has been read. The message carries the option and its value.
    QTest::newRow("value refused before a missing layout")
        << QStringList{"--item", "http://i?id=1", "--csv", "o.CSV"}
        << "--csv \"o.CSV\": 文件名要‘.csv’为扩展名";
    // --update with --update-check is refused (see updateCheckAndOwnShop). Here the unknown option
    // is reported instead, so that conflict is a whole-line check made after reading.
    QTest::newRow("both updates") << QStringList{"--update", "--update-check", "--colour"}
                                  << "unknown option \"--colour\" (see --help)";
    // With neither a source nor a layout, the missing source is reported first.
    QTest::newRow("sources before layout") << QStringList{"--csv", "o.csv"}
                                           << "no items: give at least one --item, --shop, "
                                              "--category or --import";
    // With a source but no layout and no CSV path, the missing layout is reported first.
    QTest::newRow("layout before csv")
        << QStringList{"--item", "http://i?id=1"} << "missing --layout 4x|5x|paipai";
  }
  // Compares the whole message, not a fragment.
  void refusalWording() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    CliOptions o;
    QString given;
    QVERIFY(!ParseCliArguments(args, o, &given));
    QCOMPARE(given, error);
  }

  // How a value is given, and an option given more than once.
  void valuesAsGiven_data() {
    // extra is appended to a line that already parses. field is a key of the map built in
    // valuesAsGiven, and value is its expected text.
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Only the first "=" separates name from value, so "12=3" is kept whole.
    QTest::newRow("after =") << QStringList{"--postage-id=12=3"} << "postage"
                             << "12=3";
    QTest::newRow("next argument") << QStringList{"--postage-id", "12=3"} << "postage"
                                   << "12=3";
    // A value taken from the next argument is used as is, even when it looks like an option. The
    // next row checks that --replace stays unset because of this.
    QTest::newRow("value like an option") << QStringList{"--postage-id", "--replace"} << "postage"
                                          << "--replace";
    QTest::newRow("value like an option, switch unset")
        << QStringList{"--postage-id", "--replace"} << "replace"
        << "false";
    // "-h" is taken as the nick, so help stays false.
    QTest::newRow("value like help") << QStringList{"--seller-nick", "-h"} << "help"
                                     << "false";
    QTest::newRow("value like the end of options") << QStringList{"--seller-nick", "--"} << "nick"
                                                   << "--";
    // An empty inline value is stored as an empty string, not left unset.
    QTest::newRow("empty value") << QStringList{"--seller-cids="} << "cids"
                                 << "";
    QTest::newRow("later value wins")
        << QStringList{"--layout", "paipai", "--layout=5x"} << "layout"
        << "5x";
    QTest::newRow("later text wins") << QStringList{"--stock", "3", "--stock", "4"} << "stock"
                                     << "4";
    // Base already has this item. Sources accumulate and duplicates are kept, so two identical
    // entries result.
    QTest::newRow("source twice") << QStringList{"--item", "http://i?id=1"} << "sources"
                                  << "http://i?id=1 http://i?id=1";
    QTest::newRow("switch twice") << QStringList{"--replace", "--replace"} << "replace"
                                  << "true";
    // -h and --help together are accepted.
    QTest::newRow("help among options") << QStringList{"-h", "--help"} << "help"
                                        << "true";
  }
  void valuesAsGiven() {
    QFETCH(QStringList, extra);
    QFETCH(QString, field);
    QFETCH(QString, value);
    CliOptions o;
    QString error;
    QVERIFY2(ParseCliArguments(
                 QStringList{"--item", "http://i?id=1", "--layout", "4x", "--csv", "o.csv"} + extra,
                 o, &error),
             qPrintable(error));
    // Turns switches into "true" or "false" so that every field compares as text.
    const auto onOff = [](bool on) { return on ? QString("true") : QString("false"); };
    QStringList sources;
    for (const CliSource& source : o.sources) sources << source.value;
    // Options that were never given show as "(unset)". Any layout other than Taobao5 or Paipai
    // shows as "4x".
    const QMap<QString, QString> fields = {
        {"postage", o.postageId.value_or("(unset)")},
        {"nick", o.sellerNick.value_or("(unset)")},
        {"cids", o.sellerCids.value_or("(unset)")},
        {"stock", o.stock.value_or("(unset)")},
        {"replace", onOff(o.replace)},
        {"help", onOff(o.help)},
        {"sources", sources.join(' ')},
        {"layout", o.layout == CliLayout::Taobao5  ? "5x"
                   : o.layout == CliLayout::Paipai ? "paipai"
                                                   : "4x"},
    };
    // The "(no such field)" default makes a row with a mistyped field name fail instead of passing
    // silently.
    QCOMPARE(fields.value(field, "(no such field)"), value);
  }

  // --help alone parses without any source, layout or CSV path. The usage text must then mention
  // every option and have an "Exit status" part.
  void helpNeedsNothingElse() {
    CliOptions o;
    QString error;
    QVERIFY(ParseCliArguments({"--help"}, o, &error));
    QVERIFY(o.help);
    // clang-format off
    for (const char* option : {"--item", "--shop", "--category", "--import", "--layout", "--csv",
                               "--price-percent", "--decimals", "--stock", "--replace", "--remove-links",
                               "--no-desc-pictures", "--only-picture-space", "--watermark", "--postage-id",
                               "--location", "--seller-cids", "--seller-nick", "--own-shop",
                               "--own-categories", "--update-check", "--update", "--app-dir", "Exit status"})
      // clang-format on
      QVERIFY2(CliUsage().contains(QLatin1String(option)), option);
  }

  // The version check needs no item source, layout or CSV path; the own
  // shop's categories are kept by name.
  void updateCheckAndOwnShop() {
    CliOptions o;
    QString error;
    QVERIFY2(ParseCliArguments({"--update-check"}, o, &error), qPrintable(error));
    QVERIFY(o.updateCheck);
    CliOptions update;
    QVERIFY2(ParseCliArguments({"--update"}, update, &error), qPrintable(error));
    // --update sets only update, not updateCheck.
    QVERIFY(update.update && !update.updateCheck);
    CliOptions both;
    // The two update options are refused when given together.
    QVERIFY(!ParseCliArguments({"--update", "--update-check"}, both, &error));
    QVERIFY2(ParseCliArguments({"--item", "http://i?id=1", "--layout", "4x", "--csv", "o.csv",
                                "--own-shop", "my shop", "--own-categories", "女装,,T恤"},
                               o, &error),
             qPrintable(error));
    QCOMPARE(o.ownShop, std::optional<QString>("my shop"));
    // The empty name between the two commas is dropped, and the order of the other names is kept.
    QCOMPARE(o.ownCategories, (QStringList{"女装", "T恤"}));
  }

  // ExportOptionsOf maps the parsed line onto the export's fields. Giving a price percent switches
  // adjustPrice on and giving stock switches uniformStock on. Numbers stay as the text given.
  void optionsOfTheExport() {
    CliOptions o;
    QString error;
    // clang-format off
    QVERIFY2(ParseCliArguments({"--shop", "http://s", "--layout", "paipai", "--csv", "/x/y.csv",
                                "--price-percent", "120", "--decimals", "2", "--stock", "7",
                                "--replace", "--remove-links", "--no-desc-pictures", "--only-picture-space",
                                "--watermark", "--postage-id", "123", "--location", "浙江/杭州",
                                "--seller-cids", ",1,2,", "--seller-nick", "店主"},
                               o, &error),
             qPrintable(error));
    // clang-format on
    const ExportOptions e = ExportOptionsOf(o);
    QCOMPARE(e.layout, Layout::Paipai);
    QCOMPARE(e.csvPath, QString("/x/y.csv"));
    QVERIFY(e.price.adjustPrice && e.price.uniformStock && e.replace && e.removeLinks);
    QVERIFY(e.pictures.noDescriptionPictures && e.pictures.onlyPictureSpace && e.pictures.watermark);
    QCOMPARE(e.price.percent, QString("120"));
    QCOMPARE(e.price.decimals, QString("2"));
    QCOMPARE(e.price.stock, QString("7"));
    QCOMPARE(e.ownShop.postage, QString("123"));
    QCOMPARE(e.ownShop.location, QString("浙江/杭州"));
    // Seller category ids pass through untouched, leading and trailing commas included.
    QCOMPARE(e.ownShop.categories, QString(",1,2,"));
    QCOMPARE(e.ownShop.nick, QString("店主"));
  }

  void unsetOptionsKeepTheInitialValues() {
    CliOptions o;
    QString error;
    QVERIFY(ParseCliArguments(
        {"--item", "http://i?id=1", "--layout", "5x", "--csv", "a.csv", "--decimals", "1"}, o,
        &error));
    const ExportOptions e = ExportOptionsOf(o);
    // The CLI's 5x layout becomes Layout::Assistant5 on the export side.
    QCOMPARE(e.layout, Layout::Assistant5);
    QVERIFY(e.price.adjustPrice);                  // decimals alone switch the adjustment on ...
    QCOMPARE(e.price.percent, QString("100"));     // ... at the initial 100 percent
    QCOMPARE(e.price.decimals, QString("1"));
    QVERIFY(!e.price.uniformStock && !e.replace && !e.removeLinks);
    QVERIFY(!e.pictures.noDescriptionPictures && !e.pictures.onlyPictureSpace &&
            !e.pictures.watermark);
    // With no nick given, the export gets the placeholder hint text.
    QCOMPARE(e.ownShop.nick, QString("输入掌柜名(淘宝ID)"));
    // Stock keeps its initial "100" even while uniformStock is off.
    QCOMPARE(e.price.stock, QString("100"));
  }

  // Checking an existing folder succeeds and leaves no entries behind in it, hidden ones included.
  void applicationFolder() {
    QTemporaryDir dir;
    QString error;
    QVERIFY(CheckApplicationFolder(dir.path(), &error));
    QVERIFY(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
    // A path that does not exist fails, and the error says so.
    QVERIFY(!CheckApplicationFolder(dir.filePath("missing"), &error));
    QVERIFY(error.contains("does not exist"));
  }

  // The CliUi is built with a sink for ordinary output, a sink for messages and false as the
  // terminal flag. An identical status repeated in a row is printed once. A status with counts is
  // printed as a plain line, and Message text goes to the second sink.
  void statusLinesPrintedOnce() {
    QString out, err;
    CliUi ui(
        [&](const QString& t) { out += t; }, [&](const QString& t) { err += t; },
        false);
    ui.Status("正在采集网址...");
    ui.Status("正在采集网址...");
    ui.Status("下载完成,共下载1个，成功下载1个，下载失败0个", 1, 1);
    ui.Message("下载完成。");
    QCOMPARE(out, QString("正在采集网址...\n下载完成,共下载1个，成功下载1个，下载失败0个\n"));
    QCOMPARE(err, QString("下载完成。\n"));
  }

  // Without a user to answer, Confirm declines but still shows its question on the error sink, and
  // a file dialog returns an empty name.
  void questionsAndDialogsDeclined() {
    QString out, err;
    CliUi ui(
        [&](const QString& t) { out += t; }, [&](const QString& t) { err += t; },
        false);
    QVERIFY(!ui.Confirm("已有最新版本,请下载更新"));
    QVERIFY(err.contains("已有最新版本,请下载更新"));
    QCOMPARE(ui.OpenFileName("商品网址文件(*.txt)|*.txt"), QString());
  }

  // With the terminal flag set and 60 columns, a counted status is drawn as a 20-cell bar after
  // "\r". For 2 of 4, 10 cells are filled. No newline is written, so the next status overwrites
  // the line.
  void progressBarOnATerminal() {
    QString out, err;
    CliUi ui(
        [&](const QString& t) { out += t; }, [&](const QString& t) { err += t; },
        true, 60);
    ui.Status("共4件商品，正在下载第3件商品", 2, 4);
    QVERIFY(out.startsWith("\r[##########----------] 2/4 共4件商品"));
    QVERIFY(!out.contains('\n'));
    // A Message after a bar first ends the bar's line with a newline.
    ui.Message("有部分商品没有下载成功");
    QVERIFY(out.endsWith('\n'));  // the message starts on a line of its own

    // In a 30-column line with counts of 0 and 0, the 100 wide characters are cut to 15, since 15
    // characters of two columns each fill the 30 columns.
    const QString line = CliUi::ProgressLine(QString(100, QChar(0x4E2D)), 30, 0, 0);
    QCOMPARE(line.size(), 15);  // wide characters take two columns
    // 10 of 10 fills all 20 cells.
    QVERIFY(CliUi::ProgressLine("下载完成,共下载10个", 80, 10, 10)
                .startsWith("[####################] 10/10"));
  }
};

// QTEST_MAIN supplies main(). The moc include is needed because this Q_OBJECT class is declared in
// a .cpp file.
QTEST_MAIN(TestCliOptions)
#include "test_cli_options.moc"
