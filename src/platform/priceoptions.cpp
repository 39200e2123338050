#include "platform/priceoptions.h"

#include <algorithm>

#include "text/text.h"

namespace rivulo {

namespace {
// More decimals than a double carries mean nothing; the cap also keeps a
// mistyped decimals field from building an enormous number text.
constexpr long long kMaxPriceDecimals = 15;
}  // namespace

QString AdjustedPrice(const QString& price, const PriceOptions& options) {
  if (!options.adjustPrice || !IsNumber(options.percent) || !IsNumber(options.decimals) ||
      !IsNumber(price))
    return price;
  const int decimals =
      int(std::clamp<long long>(RoundHalfEven(NumberValue(options.decimals)), 0, kMaxPriceDecimals));
  return FormatFixed(NumberValue(price) * NumberValue(options.percent) / 100.0, decimals);
}

QString UniformQuantity(const QString& stock) {
  return IsNumber(stock) ? NumberText(NumberValue(stock)) : QStringLiteral("100");
}

}  // namespace rivulo
