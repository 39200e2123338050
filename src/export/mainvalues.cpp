/*
 * Splits the TAB-separated main-value read into at least 46 values, then rewrites them in place
 * into the listing tools' conventions. SplitMainValues must come first, because RewriteMainValues
 * indexes positions up to 43 without checking the size. Item facts replace the read's title,
 * location, description, pictures and stock-keeping units. The own-shop and price options override
 * categories, location, price, quantity and postage.
 */
#include "export/mainvalues.h"

#include "export/adjust.h"
#include "text/text.h"

namespace rivulo {

QStringList SplitMainValues(const QString& read) {
  QStringList values = read.split(QLatin1Char('\t'));
  while (values.size() < kMainValueCount) values.append(QString());
  return values;
}

QString QuotedDescription(const QString& description) {
  QString doubled = description;
  // Example: say "hi" becomes "say ""hi""", with one quote added at each end.
  doubled = ReplaceAll(doubled, QStringLiteral("\""), QStringLiteral("\"\""));
  return QLatin1Char('"') + doubled + QLatin1Char('"');
}

namespace {

QString YesNo(const QString& value) {
  return value == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

void RewriteMainValues(QStringList& v, const ItemFacts& facts, Layout layout,
                       const PriceOptions& price, const OwnShop& shop) {
  const QString one = QStringLiteral("1");
  const QString zero = QStringLiteral("0");

  v[pos::kTitle] = facts.title;
  if (!TrimBlanks(shop.categories).isEmpty()) v[pos::kShopCategories] = shop.categories;
  // Only the exact text new maps to 0; any other condition, empty included, becomes 1.
  v[pos::kCondition] = v[pos::kCondition] == QLatin1String("new") ? zero : one;

  v[pos::kState] = facts.state;
  v[pos::kCity] = facts.city;
  const qsizetype slash = shop.location.indexOf(QLatin1Char('/'));
  // Example: a/b/c sets state a and city b/c. A location without a slash keeps the item's own
  // state and city.
  if (!TrimBlanks(shop.location).isEmpty() && slash >= 0) {
    v[pos::kState] = shop.location.left(slash);
    v[pos::kCity] = shop.location.mid(slash + 1);
  }

  v[pos::kSaleType] = v[pos::kSaleType] == QLatin1String("fixed") ? one : zero;
  v[pos::kPrice] = AdjustedPrice(v[pos::kPrice], price);
  if (v[pos::kIncrement].isEmpty()) v[pos::kIncrement] = zero;
  if (price.uniformStock) v[pos::kQuantity] = UniformQuantity(price.stock);

  v[pos::kFreightPayer] = v[pos::kFreightPayer] == QLatin1String("buyer") ? one : QStringLiteral("2");
  // The user's own postage template replaces the copied shop's fees; without
  // one the listing tool gets fixed fees.
  if (TrimBlanks(shop.postage).size() > 2) {
    // A postage text counts as a template id only when it has more than two characters after
    // trimming; shorter texts fall back to the fixed fees.
    v[pos::kPostageId] = shop.postage;
  } else {
    v[pos::kPostageId].clear();
    // This overwrites the buyer result above: without a template, 4.x gets 1 and the other layouts
    // get 2.
    v[pos::kFreightPayer] = layout == Layout::Assistant4 ? one : QStringLiteral("2");
    v[pos::kPostFee] = QStringLiteral("15");
    v[pos::kEmsFee] = QStringLiteral("20");
    v[pos::kExpressFee] = QStringLiteral("15");
  }

  v[15].clear();
  v[16].clear();
  v[17] = YesNo(v[17]);
  v[18] = YesNo(v[18]);
  v[19] = YesNo(v[19]);
  v[20] = one;
  v[21] = one;
  v[22] = one;
  v[23].clear();
  v[24].clear();
  v[pos::kDescription] = QuotedDescription(facts.description);
  v[26].clear();
  if (!TrimBlanks(v[pos::kProperties]).isEmpty()) v[pos::kProperties] += QLatin1Char(';');
  v[28].clear();
  v[29].clear();
  v[31] = YesNo(v[31]);
  v[32].clear();
  v[33].clear();
  v[34].clear();
  v[pos::kPicture] = facts.pictureField;
  v[pos::kSkus] = facts.skuText;
  // The comma is appended even when the value is empty.
  v[pos::kInputPids] += QLatin1Char(',');
  v[pos::kInputValues] += QLatin1Char(',');
  // The code is read with its entities escaped: cut from that form,
  // "DHP&quot;01&quot;" would keep the letters of the entities.
  v[pos::kOuterId] = FileSafeName(DecodeEntities(v[pos::kOuterId]));
  v[pos::kAutoFill] = v[pos::kAutoFill].isEmpty() ? zero : one;
}

}  // namespace rivulo
