// MainValues: the per-item values that every layout draws its columns from.
// Positions 0 to 45 follow the columns of the Taobao Assistant 4.x layout;
// the service's main field list names the item fields that fill them, and
// the rewrites below turn the platform's values into the listing tools'.
#pragma once

#include <QString>
#include <QStringList>

#include "export/options.h"
#include "platform/priceoptions.h"

namespace rivulo {

constexpr int kMainValueCount = 46;

namespace pos {
constexpr int kTitle = 0;
constexpr int kShopCategories = 2;
constexpr int kCondition = 3;
constexpr int kState = 4;
constexpr int kCity = 5;
constexpr int kSaleType = 6;
constexpr int kPrice = 7;
constexpr int kIncrement = 8;
constexpr int kQuantity = 9;
constexpr int kFreightPayer = 11;
constexpr int kPostFee = 12;
constexpr int kEmsFee = 13;
constexpr int kExpressFee = 14;
constexpr int kDescription = 25;
constexpr int kProperties = 27;
constexpr int kPostageId = 30;
constexpr int kPicture = 36;
constexpr int kSkus = 38;
constexpr int kInputPids = 39;
constexpr int kInputValues = 40;
constexpr int kOuterId = 41;
constexpr int kAutoFill = 43;
constexpr int kNumId = 45;
}  // namespace pos

// The main-value read split at every TAB; missing positions up to 45 are
// empty, further positions are kept.
QStringList SplitMainValues(const QString& read);

// What the run learned about the item before the main-value read.
struct ItemFacts {
  QString title;         // after the title clean-up
  QString state;
  QString city;
  QString description;   // the final description, unquoted
  QString pictureField;
  QString skuText;       // with its enclosing double quotes
};

// A description as a CSV value: quotes doubled, one quote at each end.
QString QuotedDescription(const QString& description);

// Applies the rewrites of every position, in position order.
void RewriteMainValues(QStringList& values, const ItemFacts& facts, Layout layout,
                       const PriceOptions& price, const OwnShop& shop);

}  // namespace rivulo
