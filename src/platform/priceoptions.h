// Price adjustment and uniform stock, as the main window's controls hold
// them. The stock-keeping-unit reader and the export's main values apply the
// same rules, read at the moment they are needed.
#pragma once

#include <QString>

namespace rivulo {

class Ui;

struct PriceOptions {
  bool adjustPrice = false;   // Check1 "价格调整"
  QString percent;            // Text13
  QString decimals;           // Text14 "保留小数位"
  bool uniformStock = false;  // Check2 "库存调整,统一为"
  QString stock;              // Text15

  static PriceOptions Read(const Ui& ui);
};

// The price times the percentage with the chosen decimals (the decimals
// rounded half to even, the price half away from zero), when the adjustment
// is on and percentage, decimals and price are numbers; otherwise the price
// as it is.
QString AdjustedPrice(const QString& price, const PriceOptions& options);
// The uniform stock as a number in decimal, "100" when it is not a number.
QString UniformQuantity(const QString& stock);

}  // namespace rivulo
