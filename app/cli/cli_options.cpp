/*
 * Turns the command's argument list into CliOptions in three passes: ReadableArguments screens the
 * raw words for the first that fits no accepted spelling, QCommandLineParser reads only the words
 * before it, and TakeValues hands each occurrence, in command-line order, to its option's Taker,
 * which checks the value and writes a field of the same CliOptions. The ValuedOption and Switch
 * tables are rebuilt for each call and hold references and pointers into that CliOptions.
 * CombinationProblem then checks what options need together, and the first refusal of all steps is
 * reported. ExportOptionsOf and CollectionModeOf translate finished options for the export and add
 * actions.
 */
#include "cli_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <functional>

#include "config/config.h"
#include "settings/ownshop.h"
#include "text/text.h"

namespace rivulo {

namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// True only when toInt reads the whole text as an int within low..high inclusive: with 0..5, "5"
// passes while "6" and "2.5" fail.
bool IsWholeNumber(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value >= low && value <= high;
}

}  // namespace

// Empty means the source may go on; an import's value names a file, not an address, so it is never
// checked here.
QString SourceAddressProblem(const CliSource& source, const AddressReaderOptions& options) {
  const QString& v = source.value;
  if (source.kind == SourceKind::Import) return QString();
  const AddressReading reading = ReadAddress(v, options);
  if (reading.Known()) return QString();
  // The add action's own address checks, made before anything runs so that
  // a mistyped address costs no start-up and writes nothing: a text the
  // reader does not know passes only as a plain address of any host.
  const bool item = source.kind == SourceKind::Item;
  if (v.startsWith(QLatin1String("http://")) && (!item || v.contains(QLatin1String("id="))))
    return QString();
  QString why;
  // The reason in parentheses follows the reader's refusal; a refusal with no case of its own gets
  // the general text.
  switch (reading.refusal) {
    case AddressRefusal::TooLong:
      why = QStringLiteral("longer than %1 characters").arg(options.maxChars);
      break;
    case AddressRefusal::Script:
      why = QStringLiteral("a javascript: address");
      break;
    case AddressRefusal::UnknownHost:
      why = QStringLiteral("not a marketplace host");
      break;
    case AddressRefusal::NoItemId:
      why = QStringLiteral("no item id in it");
      break;
    default:
      why = QStringLiteral("no item or shop address, short link or share code");
      break;
  }
  // The quoted address, the add action's own warning (the item wording for --item) and the reason;
  // CheckSourceAddresses puts the option name in front.
  return Quoted(v) +
         (item ? QStringLiteral(": 输入的商品网址有误，请检查！ (")
               : QStringLiteral(": 输入有误，请检查！ (")) +
         why + QLatin1Char(')');
}

// Stops at the first source with a problem, so at most one error is written; with a null `error`
// only the result tells.
bool CheckSourceAddresses(const QList<CliSource>& sources, const AddressReaderOptions& options,
                          QString* error) {
  // Import has no entry: SourceAddressProblem never refuses an import, so its lookup is never
  // made.
  static const QMap<SourceKind, QString> kOption = {
      {SourceKind::Item, QStringLiteral("--item")},
      {SourceKind::Shop, QStringLiteral("--shop")},
      {SourceKind::Category, QStringLiteral("--category")}};
  for (const CliSource& source : sources) {
    const QString problem = SourceAddressProblem(source, options);
    if (problem.isEmpty()) continue;
    if (error) *error = kOption.value(source.kind) + QLatin1Char(' ') + problem;
    return false;
  }
  return true;
}

namespace {

// What an option does with its value: "" when it takes it, else why it
// refuses it (the refusal names the option before that text).
using Taker = std::function<QString(const QString&)>;

// The options of the command, named without their dashes: those that take a
// value, and the switches, each with the field it sets. "--help" and "-h"
// are the one option besides.
struct ValuedOption {
  QString name;
  Taker take;
};
struct Switch {
  QString name;
  bool* field;
};

const QString kHelp = QStringLiteral("help");
const QString kLayout = QStringLiteral("layout");

// Only an empty folder is refused; the path itself is tested later by ApplicationFolderOf in
// main.cpp.
QString TakeAppDir(CliOptions& out, const QString& v) {
  if (v.isEmpty()) return QStringLiteral("needs a folder");
  out.appDir = v;
  return QString();
}

// Emptiness and the "txt" test use the trimmed text, but the value is stored as given. With
// checkAddresses the address is read with a default Config(), not the application folder's
// settings; main.cpp passes false and calls CheckSourceAddresses once it has loaded its own.
QString TakeSource(CliOptions& out, SourceKind kind, const QString& v, bool checkAddresses) {
  if (v.trimmed().isEmpty()) return QStringLiteral("needs an address or file, not an empty text");
  if (checkAddresses) {
    const QString problem = SourceAddressProblem({kind, v}, AddressReaderOptionsOf(Config()));
    if (!problem.isEmpty()) return problem;
  }
  // Only the text is tested, anywhere in it: "urls.txt" passes and "urls.csv" is refused;
  // main.cpp's CheckImportFiles later checks that the file is readable.
  if (kind == SourceKind::Import && !v.trimmed().contains(QLatin1String("txt")))
    return Quoted(v) + QStringLiteral(": the import reads only files whose name contains \"txt\"");
  out.sources.append({kind, v});
  return QString();
}

// Only these three exact, case-sensitive words are taken; "4X" or "5.x" is refused.
QString TakeLayout(CliOptions& out, const QString& v) {
  if (v == QLatin1String("4x"))
    out.layout = CliLayout::Taobao4;
  else if (v == QLatin1String("5x"))
    out.layout = CliLayout::Taobao5;
  else if (v == QLatin1String("paipai"))
    out.layout = CliLayout::Paipai;
  else
    return QStringLiteral("must be 4x, 5x or paipai, not ") + Quoted(v);
  return QString();
}

// The test is case-sensitive: "out.CSV" is refused.
QString TakeCsv(CliOptions& out, const QString& v) {
  // The window refuses the same paths with this message.
  if (!v.endsWith(QLatin1String(".csv")))
    return Quoted(v) + QStringLiteral(": 文件名要‘.csv’为扩展名");
  out.csvPath = v;
  return QString();
}

QString TakePricePercent(CliOptions& out, const QString& v) {
  // The range the window's "价格调整" field takes: a percentage it would
  // refuse (1e308 among them) never reaches the prices.
  if (!RoundsIntoRange(v, kLowestPricePercent, kHighestPricePercent))
    return QStringLiteral("must be a number from 1 to 1000000 (请输入1至1000000之间的数字), not ") +
           Quoted(v);
  // Stored trimmed, so " 150 " becomes "150".
  out.pricePercent = v.trimmed();
  return QString();
}

QString TakeDecimals(CliOptions& out, const QString& v) {
  // The window's field takes 1 to 5 and starts at 0.
  if (!IsWholeNumber(v, 0, 5))
    return QStringLiteral("must be a whole number from 0 to 5, not ") + Quoted(v);
  // Stored trimmed like the percentage, after the same whole-number test that decides refusal.
  out.decimals = v.trimmed();
  return QString();
}

QString TakeStock(CliOptions& out, const QString& v) {
  if (!IsNumber(v) || NumberValue(v) < 0)
    return QStringLiteral("must be a number of 0 or more, not ") + Quoted(v);
  // Stored trimmed; whatever IsNumber accepts at zero or above passes.
  out.stock = v.trimmed();
  return QString();
}

// Only a slash and two non-blank characters are required: "a/" passes, "/" and "ab" do not; the
// value is stored untrimmed.
QString TakeLocation(CliOptions& out, const QString& v) {
  if (!v.contains(QLatin1Char('/')) || v.trimmed().size() < 2)
    return QStringLiteral("must be STATE/CITY, not ") + Quoted(v);
  out.location = v;
  return QString();
}

QString TakeOwnShop(CliOptions& out, const QString& v) {
  if (!IsValidOwnNick(v))
    return kOwnNickRefused + QStringLiteral(" (a nick of at most 38 characters)");
  out.ownShop = v;
  return QString();
}

// A later --own-categories replaces the whole list; "a,,b" gives a and b, while "," gives nothing
// and so a refusal.
QString TakeOwnCategories(CliOptions& out, const QString& v) {
  out.ownCategories = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
  return out.ownCategories.isEmpty() ? QStringLiteral("needs NAME,...") : QString();
}

// Builds the table for one parse: each Taker captures `out` by reference, so the list must not
// outlive that CliOptions. The order here does not set the order of processing; TakeValues follows
// the command line.
QList<ValuedOption> ValuedOptions(CliOptions& out, bool checkAddresses) {
  // `with` binds a Take function to `out`, turning it into a Taker.
  const auto with = [&out](QString (*take)(CliOptions&, const QString&)) {
    return Taker([&out, take](const QString& v) { return take(out, v); });
  };
  const auto source = [&out, checkAddresses](SourceKind kind) {
    return Taker([&out, kind, checkAddresses](const QString& v) {
      return TakeSource(out, kind, v, checkAddresses);
    });
  };
  // `text` stores any value, the empty text included, into an optional field of `out` with no
  // check.
  const auto text = [](std::optional<QString>& into) {
    return Taker([&into](const QString& v) {
      into = v;
      return QString();
    });
  };
  return {
      {QStringLiteral("app-dir"), with(TakeAppDir)},
      {QStringLiteral("item"), source(SourceKind::Item)},
      {QStringLiteral("shop"), source(SourceKind::Shop)},
      {QStringLiteral("category"), source(SourceKind::Category)},
      {QStringLiteral("import"), source(SourceKind::Import)},
      {kLayout, with(TakeLayout)},
      {QStringLiteral("csv"), with(TakeCsv)},
      {QStringLiteral("price-percent"), with(TakePricePercent)},
      {QStringLiteral("decimals"), with(TakeDecimals)},
      {QStringLiteral("stock"), with(TakeStock)},
      {QStringLiteral("postage-id"), text(out.postageId)},
      {QStringLiteral("location"), with(TakeLocation)},
      {QStringLiteral("seller-cids"), text(out.sellerCids)},
      {QStringLiteral("seller-nick"), text(out.sellerNick)},
      {QStringLiteral("own-shop"), with(TakeOwnShop)},
      {QStringLiteral("own-categories"), with(TakeOwnCategories)},
  };
}

// Each switch holds a pointer to its bool in `out`; TakeValues only ever sets it to true.
QList<Switch> Switches(CliOptions& out) {
  return {
      {QStringLiteral("replace"), &out.replace},
      {QStringLiteral("remove-links"), &out.removeLinks},
      {QStringLiteral("no-desc-pictures"), &out.noDescriptionPictures},
      {QStringLiteral("only-picture-space"), &out.onlyPictureSpace},
      {QStringLiteral("watermark"), &out.watermark},
      {QStringLiteral("update-check"), &out.updateCheck},
      {QStringLiteral("update"), &out.update},
  };
}

template <typename Option>
bool Names(const QList<Option>& options, const QString& dashed) {
  return std::any_of(options.begin(), options.end(), [&dashed](const Option& option) {
    return dashed == QLatin1String("--") + option.name;
  });
}

// The arguments the parser may read, and the refusal of the first it may
// not. The command takes "--name VALUE", "--name=VALUE", a switch without
// a value, "--help" or "-h", and nothing else; QCommandLineParser would
// take more ("--" as the end of the options, "-" and other words as
// positional arguments, "-hh" as "-h -h" or "-item" as "--item" by its
// single-dash mode) and words its refusals its own way. The parser reads
// the arguments before the first that does not fit, so that a value
// refused before it is still the refusal given, as the arguments stand.
struct Readable {
  // How many leading arguments the parser may read.
  qsizetype count;
  // The refusal of args[count], or empty when every argument fits.
  QString refusal;
};

// For example {"--csv", "x.csv", "--bogus"} gives count 2 and the unknown-option refusal of
// "--bogus", so the parser reads only the first two words.
Readable ReadableArguments(const QStringList& args, const QList<ValuedOption>& valued,
                           const QList<Switch>& switches) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) continue;
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    // A value after "=" counts only on a double-dash word with "=" past its first character;
    // "--item=" is --item with an empty value, which TakeSource then refuses.
    const bool inlineValue = arg.startsWith(QLatin1String("--")) && eq > 0;
    const QString name = inlineValue ? arg.left(eq) : arg;
    if (Names(switches, name)) {
      if (inlineValue) return {i, name + QStringLiteral(" takes no value")};
    } else if (Names(valued, name)) {
      // The next word is the value whatever it starts with and is skipped here; with none left,
      // the count stops before the option so the parser never meets it without its value.
      if (!inlineValue && ++i >= args.size())
        return {i - 1, name + QStringLiteral(" needs a value")};
    } else {
      // A word with a leading dash is named an option, any other word an argument; either ends the
      // readable part here.
      return {i, (arg.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option ")
                                                   : QStringLiteral("unexpected argument ")) +
                     Quoted(arg) + QStringLiteral(" (see --help)")};
    }
  }
  return {args.size(), QString()};
}

void DeclareOptions(QCommandLineParser& parser, const QList<ValuedOption>& valued,
                    const QList<Switch>& switches) {
  // Only the spellings ReadableArguments lets through reach the parser: it
  // never meets a single-dash word other than "-h".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // "-h" and "--help" are one option, tested as kHelp in ParseCliArguments.
  parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
  for (const ValuedOption& option : valued)
    parser.addOption(QCommandLineOption(option.name, QString(), QStringLiteral("value")));
  for (const Switch& option : switches) parser.addOption(QCommandLineOption(option.name));
}

// Every option as given, in the order given, its value checked and stored:
// an option given twice takes both values (a source is added twice, any
// other keeps the later value). The first refusal, or "".
QString TakeValues(const QCommandLineParser& parser, const QList<ValuedOption>& valued,
                   const QList<Switch>& switches) {
  // Counts per option name how many of its values have been handed out, so that the nth occurrence
  // gets the nth value.
  QHash<QString, qsizetype> taken;  // the values of each option read so far
  for (const QString& name : parser.optionNames()) {
    for (const Switch& option : switches)
      if (option.name == name) *option.field = true;
    for (const ValuedOption& option : valued) {
      if (option.name != name) continue;
      // For "--item a --item b", optionNames gives item twice and values gives {a, b}: the first
      // pass takes index 0, the second index 1, so both sources are added in order.
      const QString problem = option.take(parser.values(name).at(taken[name]++));
      if (!problem.isEmpty()) return QStringLiteral("--") + name + QLatin1Char(' ') + problem;
    }
  }
  return QString();
}

// What the options given lack together, or "".
QString CombinationProblem(const CliOptions& out, bool layoutGiven) {
  // This conflict is checked first, so it is refused even beside --help; help or either update
  // flag then waives every requirement below.
  if (out.updateCheck && out.update)
    return QStringLiteral("give --update or --update-check, not both");
  if (out.help || out.updateCheck || out.update) return QString();
  if (!out.ownCategories.isEmpty() && !out.ownShop)
    return QStringLiteral("--own-categories needs --own-shop");
  if (out.sources.isEmpty())
    return QStringLiteral("no items: give at least one --item, --shop, --category or --import");
  // layout always has a default, so whether it was given is asked of the parser.
  if (!layoutGiven) return QStringLiteral("missing --layout 4x|5x|paipai");
  if (out.csvPath.isEmpty()) return QStringLiteral("missing --csv PATH");
  return QString();
}

}  // namespace

bool ParseCliArguments(const QStringList& args, CliOptions& out, QString* error,
                       bool checkAddresses) {
  // A reused CliOptions starts from its defaults, so sources from an earlier call do not pile up.
  out = CliOptions();
  const QList<ValuedOption> valued = ValuedOptions(out, checkAddresses);
  const QList<Switch> switches = Switches(out);
  const Readable readable = ReadableArguments(args, valued, switches);
  QCommandLineParser parser;
  DeclareOptions(parser, valued, switches);
  QString problem;
  // Only the words before the first unreadable one are parsed, behind a program name because the
  // parser skips the first entry.
  if (!parser.parse(QStringList{QStringLiteral("rivulo-cli")} + args.first(readable.count)))
    problem = parser.errorText();  // not met: every argument it reads fits
  if (problem.isEmpty()) problem = TakeValues(parser, valued, switches);
  // A refused value wins over the unreadable word, since it came earlier in the arguments.
  if (problem.isEmpty()) problem = readable.refusal;
  // Read even when a problem is pending; it matters only to CombinationProblem and to a caller
  // after success.
  out.help = parser.isSet(kHelp);
  if (problem.isEmpty()) problem = CombinationProblem(out, parser.isSet(kLayout));
  if (problem.isEmpty()) return true;
  if (error) *error = problem;
  return false;
}

// Item and Import both give the item mode; the switch has no default case, so every kind is
// listed.
CollectionMode CollectionModeOf(SourceKind kind) {
  switch (kind) {
    case SourceKind::Shop:
      return CollectionMode::Shop;
    case SourceKind::Category:
      return CollectionMode::Category;
    case SourceKind::Item:
    case SourceKind::Import:
      break;
  }
  return CollectionMode::Item;
}

ExportOptions ExportOptionsOf(const CliOptions& o) {
  ExportOptions options;
  switch (o.layout) {
    case CliLayout::Taobao4:
      options.layout = Layout::Assistant4;
      break;
    case CliLayout::Taobao5:
      options.layout = Layout::Assistant5;
      break;
    case CliLayout::Paipai:
      options.layout = Layout::Paipai;
      break;
  }
  options.csvPath = o.csvPath;
  // Either price option turns the adjustment on; decimals without a percentage keep the percentage
  // ExportOptions starts with.
  if (o.pricePercent || o.decimals) {
    options.price.adjustPrice = true;
    if (o.pricePercent) options.price.percent = *o.pricePercent;
    if (o.decimals) options.price.decimals = *o.decimals;
  }
  // A given stock turns the uniform stock on; without it the stock fields keep their starting
  // values.
  if (o.stock) {
    options.price.uniformStock = true;
    options.price.stock = *o.stock;
  }
  options.replace = o.replace;
  options.removeLinks = o.removeLinks;
  options.pictures.noDescriptionPictures = o.noDescriptionPictures;
  options.pictures.onlyPictureSpace = o.onlyPictureSpace;
  options.pictures.watermark = o.watermark;
  // The own-shop fields as the window starts: the nick field shows its
  // prompt, which no seller nick column takes.
  options.ownShop.nick = QStringLiteral("输入掌柜名(淘宝ID)");
  // Only the fields given overwrite the defaults; a seller nick replaces the prompt text set
  // above.
  if (o.postageId) options.ownShop.postage = *o.postageId;
  if (o.location) options.ownShop.location = *o.location;
  if (o.sellerCids) options.ownShop.categories = *o.sellerCids;
  if (o.sellerNick) options.ownShop.nick = *o.sellerNick;
  return options;
}

// The exit statuses listed here are the Exit values main.cpp returns, 0 to 5.
QString CliUsage() {
  return QStringLiteral(
      "Usage: rivulo-cli [--app-dir DIR] (--item URL | --shop URL | --category URL | --import "
      "FILE)...\n"
      "                  --layout 4x|5x|paipai --csv PATH [options]\n"
      "\n"
      "Fills the item list and writes the data pack (the CSV file and the picture folder\n"
      "beside it) exactly as the main window's \"制作复制数据\" does, without a window.\n"
      "\n"
      "Item sources, run in the order given (each may be repeated):\n"
      "  --item URL            add one item (\"单件商品\"); also a share text of the phone\n"
      "                        app, a short link or a share code: what it names is added\n"
      "                        (a link that leads to a shop adds the shop)\n"
      "  --shop URL            add a whole shop (\"整个店铺\"), any address of the shop\n"
      "  --category URL        add one shop category (\"店铺分类\")\n"
      "  --import FILE         import an address file (\"导入网址\"); its name must contain "
      "\"txt\"\n"
      "\n"
      "Data pack:\n"
      "  --layout 4x|5x|paipai Taobao Assistant 4.x, Taobao Assistant 5.x / Alibaba, Paipai\n"
      "  --csv PATH            the CSV file; must end in \".csv\"; pictures go to the folder\n"
      "                        of the same name beside it\n"
      "\n"
      "Export options (the window's controls):\n"
      "  --price-percent P     adjust prices to P percent, 1 to 1000000 (价格调整)\n"
      "  --decimals N          decimals of adjusted prices, 0 to 5 (保留小数位); implies the\n"
      "                        price adjustment, at 100 percent unless --price-percent\n"
      "  --stock N             one stock figure for every item (库存调整)\n"
      "  --replace             apply the replacement pairs of re.txt (使用替换)\n"
      "  --remove-links        remove item links from descriptions (去掉商品链接)\n"
      "  --no-desc-pictures    do not download description pictures (不下载描述图片)\n"
      "  --only-picture-space  description pictures only from the picture space "
      "(只下载淘宝空间图片)\n"
      "  --watermark           watermark description pictures per setsy.txt (使用水印)\n"
      "  --postage-id ID       own postage template id (邮费模板ID)\n"
      "  --location STATE/CITY own location (所在地)\n"
      "  --seller-cids ,1,2,   own shop category ids\n"
      "  --seller-nick NICK    own seller nick (掌柜名)\n"
      "  --own-shop NICK       query the own shop NICK before the export (查 询): its postage\n"
      "                        template, location and categories; the options above win\n"
      "  --own-categories A,B  with --own-shop: the own shop's categories named A and B\n"
      "                        for every item (商品导入到选择的类目)\n"
      "\n"
      "Other:\n"
      "  --update-check        print the published version and whether it is newer, and\n"
      "                        exit (0, or 4 when no version could be read)\n"
      "  --update              软件升级 without a window: read the published version,\n"
      "                        download and verify the updater, start it and exit (0 when\n"
      "                        it started, 4 when no version could be read, 5 when the\n"
      "                        updater was refused, the reason on standard error)\n"
      "  --app-dir DIR         the application folder (rivulo.ini and the working files);\n"
      "                        default: $RIVULO_APP_DIR, else the folder of this program,\n"
      "                        or for an installed copy the per-user data folder\n"
      "                        (~/.local/share/rivulo)\n"
      "  --help                this text\n"
      "\n"
      "Status lines go to standard output (on a terminal as a progress bar); the texts the\n"
      "window shows in message boxes go to standard error. Questions are answered with\n"
      "Cancel (no self-update; only --update answers OK to its own question).\n"
      "\n"
      "Exit status:\n"
      "  0  every item was exported and nothing was lost (--update: the updater started)\n"
      "  1  some items went to the failure list (未下载成功的商品网址.txt in the picture folder),\n"
      "     some pictures were not stored (未下载成功的图片.txt), some shop list pages could not\n"
      "     be read (未读取成功的列表页.txt), or items went to an overflow file (超出的网址.txt)\n"
      "  2  usage or settings error, or the export stopped before its first item (a CSV\n"
      "     file or picture folder that cannot be made)\n"
      "  3  no App credential works (淘宝APP参数错误！！)\n"
      "  4  --update-check, --update: no published version could be read\n"
      "  5  --update: the updater was refused (not signed for the published version, not\n"
      "     newer than or equal to this program's, altered, too large, not downloaded, ...)\n");
}

}  // namespace rivulo
