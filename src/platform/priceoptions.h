// Price adjustment and uniform stock. The stock-keeping-unit reader and the
// export's main values apply the same rules.
#pragma once

#include <QString>

namespace rivulo {

struct PriceOptions {
  bool adjustPrice = false;   // "价格调整"
  QString percent = QStringLiteral("100");
  QString decimals = QStringLiteral("0");  // "保留小数位"
  bool uniformStock = false;  // "库存调整,统一为"
  QString stock = QStringLiteral("100");
};

// The price times the percentage with the chosen decimals (the decimals
// rounded half to even, the price half away from zero), when the adjustment
// is on and percentage, decimals and price are numbers; otherwise the price
// as it is.
QString AdjustedPrice(const QString& price, const PriceOptions& options);
// The uniform stock as a number in decimal, "100" when it is not a number.
QString UniformQuantity(const QString& stock);

}  // namespace rivulo
