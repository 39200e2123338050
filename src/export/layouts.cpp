/*
 * Builds the text of each export layout from one item's MainValues. HeaderText gives the header,
 * which is written once. Assistant4Row, Assistant5Row or PaipaiRow turns the item's values into a
 * row, and RowRecord wraps that row in the line breaks its layout needs. The 4.x row copies
 * positions in order. The 5.x and Paipai rows walk static column tables whose entries pick a
 * MainValues position, a constant or, for 5.x, a field of Assistant5Extras. Every value passes
 * through CsvValue.
 */
#include "export/layouts.h"

#include <functional>

#include "export/mainvalues.h"
#include "text/md5.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QChar kTab = QLatin1Char('\t');

// One name per MainValues position: 46 names for positions 0 to 45, so each 4.x header column
// matches the same index in Assistant4Row.
const QStringList& Assistant4Names() {
  static const QStringList kNames = {
      QStringLiteral("宝贝名称"), QStringLiteral("宝贝类目"), QStringLiteral("店铺类目"),
      QStringLiteral("新旧程度"), QStringLiteral("省"), QStringLiteral("城市"),
      QStringLiteral("出售方式"), QStringLiteral("宝贝价格"), QStringLiteral("加价幅度"),
      QStringLiteral("宝贝数量"), QStringLiteral("有效期"), QStringLiteral("运费承担"),
      QStringLiteral("平邮"), QStringLiteral("EMS"), QStringLiteral("快递"),
      QStringLiteral("付款方式"), QStringLiteral("支付宝"), QStringLiteral("发票"),
      QStringLiteral("保修"), QStringLiteral("闪电发货"), QStringLiteral("自动重发"),
      QStringLiteral("放入仓库"), QStringLiteral("橱窗推荐"), QStringLiteral("开始时间"),
      QStringLiteral("心情故事"), QStringLiteral("宝贝描述"), QStringLiteral("宝贝图片"),
      QStringLiteral("宝贝属性"), QStringLiteral("团购价"), QStringLiteral("最小团购件数"),
      QStringLiteral("邮费模版ID"), QStringLiteral("会员打折"), QStringLiteral("修改时间"),
      QStringLiteral("上传状态"), QStringLiteral("图片状态"), QStringLiteral("返点比例"),
      QStringLiteral("新图片"), QStringLiteral("视频"), QStringLiteral("销售属性组合"),
      QStringLiteral("用户输入ID串"), QStringLiteral("用户输入名-值对"), QStringLiteral("商家编码"),
      QStringLiteral("销售属性别名"), QStringLiteral("代充类型"), QStringLiteral("宝贝编号"),
      QStringLiteral("数字ID"),
  };
  return kNames;
}

// A 5.x column: its two names and where its value comes from: a MainValues
// position (>= 0), a constant, or one of the extras.
enum class From { Position, Constant, Nick, Food, SubStock, Size, Weight };
// `position` is read only for From::Position and `constant` only for From::Constant; the other
// sources set them to -1 and null and take their value from Assistant5Extras.
struct Column5 {
  const char16_t* english;
  const char16_t* chinese;
  From from;
  int position;
  const char16_t* constant;
};

// The 49 columns, in the order the 5.x header and rows write them. MainValues positions 15, 16,
// 19, 20, 24, 26, 28, 29, 34 and 44 have no column here, so their values never reach a 5.x row.
const QList<Column5>& Assistant5Columns() {
  static const QList<Column5> kColumns = {
      {u"title", u"宝贝名称", From::Position, 0, nullptr},
      {u"cid", u"宝贝类目", From::Position, 1, nullptr},
      {u"seller_cids", u"店铺类目", From::Position, 2, nullptr},
      {u"stuff_status", u"新旧程度", From::Position, 3, nullptr},
      {u"location_state", u"省", From::Position, 4, nullptr},
      {u"location_city", u"城市", From::Position, 5, nullptr},
      {u"item_type", u"出售方式", From::Position, 6, nullptr},
      {u"price", u"宝贝价格", From::Position, 7, nullptr},
      {u"auction_increment", u"加价幅度", From::Position, 8, nullptr},
      {u"num", u"宝贝数量", From::Position, 9, nullptr},
      {u"valid_thru", u"有效期", From::Position, 10, nullptr},
      {u"freight_payer", u"运费承担", From::Position, 11, nullptr},
      {u"post_fee", u"平邮", From::Position, 12, nullptr},
      {u"ems_fee", u"EMS", From::Position, 13, nullptr},
      {u"express_fee", u"快递", From::Position, 14, nullptr},
      {u"has_invoice", u"发票", From::Position, 17, nullptr},
      {u"has_warranty", u"保修", From::Position, 18, nullptr},
      {u"approve_status", u"放入仓库", From::Position, 21, nullptr},
      {u"has_showcase", u"橱窗推荐", From::Position, 22, nullptr},
      {u"list_time", u"开始时间", From::Position, 23, nullptr},
      {u"description", u"宝贝描述", From::Position, 25, nullptr},
      {u"cateProps", u"宝贝属性", From::Position, 27, nullptr},
      {u"postage_id", u"邮费模版ID", From::Position, 30, nullptr},
      {u"has_discount", u"会员打折", From::Position, 31, nullptr},
      {u"modified", u"修改时间", From::Position, 32, nullptr},
      {u"upload_fail_msg", u"上传状态", From::Position, 33, nullptr},
      {u"picture_status", u"图片状态", From::Constant, -1, u"1;1;"},
      {u"auction_point", u"返点比例", From::Position, 35, nullptr},
      {u"picture", u"新图片", From::Position, 36, nullptr},
      {u"video", u"视频", From::Position, 37, nullptr},
      {u"skuProps", u"销售属性组合", From::Position, 38, nullptr},
      {u"inputPids", u"用户输入ID串", From::Position, 39, nullptr},
      {u"inputValues", u"用户输入名-值对", From::Position, 40, nullptr},
      {u"outer_id", u"商家编码", From::Position, 41, nullptr},
      {u"propAlias", u"销售属性别名", From::Position, 42, nullptr},
      {u"auto_fill", u"代充类型", From::Position, 43, nullptr},
      {u"num_id", u"数字ID", From::Position, 45, nullptr},
      {u"local_cid", u"本地ID", From::Constant, -1, u"0"},
      {u"navigation_type", u"宝贝分类", From::Constant, -1, u"2"},
      {u"user_name", u"账户名称", From::Nick, -1, nullptr},
      {u"syncStatus", u"宝贝状态", From::Constant, -1, u"1"},
      // The listing tool's own spelling.
      {u"is_lighting_consigment", u"闪电发货", From::Constant, -1, u"0"},
      {u"is_xinpin", u"新品", From::Constant, -1, u"0"},
      {u"foodparame", u"食品专项", From::Food, -1, nullptr},
      {u"features", u"尺码库", From::Constant, -1, u"mysize_tp:-1"},
      {u"global_stock_type", u"库存类型", From::Constant, -1, u"172577644"},
      {u"sub_stock_type", u"库存计数", From::SubStock, -1, nullptr},
      {u"item_size", u"物流体积", From::Size, -1, nullptr},
      {u"item_weight", u"物流重量", From::Weight, -1, nullptr},
  };
  return kColumns;
}

// A Paipai column: its name and its value, a constant or a MainValues
// position; the picture and description columns are filled by the row.
struct ColumnPaipai {
  const char16_t* name;
  int position;  // -1: the constant
  const char16_t* constant;
};

// Indexes into PaipaiColumns that PaipaiRow overwrites after the table pass. They must match the
// table order, where 运费承担 is the 15th entry, 图片 the 26th and 商品详情 the 31st.
constexpr int kPaipaiFreightColumn = 14;      // 运费承担
constexpr int kPaipaiFirstPicture = 25;       // 图片 .. 图片5
constexpr int kPaipaiPictureColumns = 5;
constexpr int kPaipaiDescriptionColumn = 30;  // 商品详情

// 45 columns. Entries with a position copy that MainValues value; all others take their constant,
// including the empty picture and description placeholders that PaipaiRow fills later.
const QList<ColumnPaipai>& PaipaiColumns() {
  static const QList<ColumnPaipai> kColumns = {
      {u"id", -1, u"-1"},
      {u"商品名称", pos::kTitle, nullptr},
      {u"出售方式", -1, u"b"},
      {u"商品类目", -1, u""},
      {u"店铺类目", -1, u""},
      {u"商品数量", pos::kQuantity, nullptr},
      {u"商品重量", -1, u"0"},
      {u"有效期", -1, u"7"},
      {u"定时上架", -1, u""},
      {u"新旧程度", -1, u"1"},
      {u"价格", pos::kPrice, nullptr},
      {u"加价幅度", -1, u""},
      {u"省", pos::kState, nullptr},
      {u"市", pos::kCity, nullptr},
      {u"运费承担", -1, u""},
      {u"平邮", -1, u"0"},
      {u"快递", -1, u"0"},
      {u"EMS", -1, u"0"},
      {u"购买限制", -1, u""},
      {u"付款方式", -1, u"0"},
      {u"有发票", -1, u"2"},
      {u"有保修", -1, u"2"},
      {u"支持财付通", -1, u"1"},
      {u"自动重发", -1, u"1"},
      {u"错误原因", -1, u""},
      {u"图片", -1, u""},
      {u"图片2", -1, u""},
      {u"图片3", -1, u""},
      {u"图片4", -1, u""},
      {u"图片5", -1, u""},
      {u"商品详情", -1, u""},
      {u"上架选项", -1, u"1"},
      {u"皮肤风格", -1, u"0"},
      {u"属性", -1, u""},
      {u"诚保", -1, u"0"},
      {u"假一陪三", -1, u"0"},
      {u"橱窗", -1, u"0"},
      {u"库存属性", -1, u""},
      {u"产品ID", -1, u"0"},
      {u"商家编码", -1, u""},
      {u"尺码对照表", -1, u"0"},
      {u"版本", -1, u"拍拍助理2012 [79]"},
      {u"货到付款运费模板", -1, u"0"},
      {u"快速发货", -1, u"0"},
      {u"7天免邮包退", -1, u"0"},
  };
  return kColumns;
}

QString At(const QStringList& values, int position) {
  return position < values.size() ? values.at(position) : QString();
}

// The MainValues positions that come in quotes of their own.
bool QuotedPosition(int position) { return position == pos::kDescription || position == pos::kSkus; }

// Each value as a column followed by TAB; `quotedAt` tells the values in
// quotes of their own.
QString TabTerminated(const QStringList& values, const std::function<bool(int)>& quotedAt) {
  QString row;
  // Every value, the last one included, is followed by a TAB, so these rows end with a TAB while
  // HeaderText's joined lines do not.
  for (int k = 0; k < values.size(); ++k) row += CsvValue(values.at(k), quotedAt(k)) + kTab;
  return row;
}

}  // namespace

QString HeaderText(Layout layout) {
  switch (layout) {
    case Layout::Assistant4:
      return Assistant4Names().join(kTab);
    case Layout::Assistant5: {
      QStringList english;
      QStringList chinese;
      for (const Column5& c : Assistant5Columns()) {
        english << QString::fromUtf16(c.english);
        chinese << QString::fromUtf16(c.chinese);
      }
      // The 5.x header is three LF-ended lines: a version line, the English names, then the
      // Chinese names. The other layouts return one line without a break and rely on RowRecord to
      // put CR LF before the first row.
      return QLatin1String("version 1.00\n") + english.join(kTab) + QLatin1Char('\n') +
             chinese.join(kTab) + QLatin1Char('\n');
    }
    case Layout::Paipai: {
      QStringList names;
      for (const ColumnPaipai& c : PaipaiColumns()) names << QString::fromUtf16(c.name);
      return names.join(kTab);
    }
  }
  return QString();
}

QString CsvValue(const QString& value, bool quoted) {
  QString v = value;
  v.remove(QLatin1Char('\t'));
  v.remove(QLatin1Char('\r'));
  v.remove(QLatin1Char('\n'));
  // Example: a,b becomes "a,b" in quotes. With `quoted` true it stays a,b, because such a value
  // already carries its own quotes.
  if (!quoted && v.contains(QLatin1Char(','))) return QLatin1Char('"') + v + QLatin1Char('"');
  return v;
}

QString Assistant4Row(const QStringList& mainValues) {
  QStringList values = mainValues;
  while (values.size() < kMainValueCount) values.append(QString());
  values[pos::kTitle].prepend(QLatin1Char(' '));
  // Positions 25 and 38 are passed as quoted, so their own quotes are not wrapped again even when
  // they hold commas.
  return TabTerminated(values, QuotedPosition);
}

QString SellerNickColumn(const QString& nickField) {
  // A field still containing the prompt word 输入 counts as unset, so the column stays empty instead
  // of holding the prompt.
  if (nickField.contains(QStringLiteral("输入"))) return QString();
  return CleanText(nickField);
}

QString Assistant5Row(const QStringList& mainValues, const Assistant5Extras& extras) {
  QStringList values;
  for (const Column5& c : Assistant5Columns()) {
    QString value;
    switch (c.from) {
      case From::Position: value = At(mainValues, c.position); break;
      case From::Constant: value = QString::fromUtf16(c.constant); break;
      case From::Nick: value = SellerNickColumn(extras.sellerNick); break;
      case From::Food: value = extras.foodSafety; break;
      case From::SubStock:
        // An empty sub-stock is written as 0, so this column is never blank.
        value = extras.subStock.isEmpty() ? QStringLiteral("0") : extras.subStock;
        break;
      case From::Size: value = extras.size; break;
      case From::Weight: value = extras.weight; break;
    }
    // Only Position columns for the description or the stock-keeping units skip the comma quoting.
    // Constants and extras are always checked.
    values << CsvValue(value, c.from == From::Position && QuotedPosition(c.position));
  }
  return values.join(kTab);
}

QString PaipaiRow(const QStringList& mainValues, const QStringList& pictures,
                  const QString& descriptionFile) {
  QStringList values;
  for (const ColumnPaipai& c : PaipaiColumns())
    values << (c.position >= 0 ? At(mainValues, c.position) : QString::fromUtf16(c.constant));
  // Derived rather than copied: a freight-payer value that NumberValue reads as 1 (set by
  // RewriteMainValues when the payer was buyer) becomes 10; anything else becomes 1.
  values[kPaipaiFreightColumn] =
      NumberValue(At(mainValues, pos::kFreightPayer)) == 1 ? QStringLiteral("10")
                                                           : QStringLiteral("1");
  // At most five pictures are placed, starting at column 25. Extra names are ignored, and missing
  // ones leave their placeholders empty.
  for (int k = 0; k < kPaipaiPictureColumns && k < pictures.size(); ++k)
    values[kPaipaiFirstPicture + k] = pictures.at(k);
  values[kPaipaiDescriptionColumn] = descriptionFile;
  // No column counts as pre-quoted here, so the description file name or any other value holding a
  // comma is enclosed in quotes.
  return TabTerminated(values, [](int) { return false; });
}

QString PaipaiDescriptionFileName(const QString& itemId, const QString& shortTitle) {
  // For id 123 and short title ab, the hashed text is 123ab.
  return QLatin1Char('{') + Md5Lower(itemId + shortTitle) + QLatin1String("}.htm");
}

QString RowRecord(Layout layout, const QString& row) {
  // Because the 5.x header ends in LF, its records come out as CR, row, LF. The other layouts
  // start each record with CR LF, so their files end with the last row and no line break.
  if (layout == Layout::Assistant5) return QLatin1Char('\r') + row + QLatin1Char('\n');
  return QLatin1String("\r\n") + row;
}

}  // namespace rivulo
