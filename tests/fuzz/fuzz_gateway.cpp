// The readers of open-platform answers on any answer: the field read joins
// exactly one value per field (no TAB or line end of a value shifts the
// positions), and the unit, food-safety and category readers end.
#include "fuzz.h"
#include "platform/top.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString answer = fuzz::Text(data, size);
  const QString fields = QStringLiteral("title,outer_id,desc,num_iid");
  const QString read = rivulo::ItemFieldsOfAnswer(answer, fields);
  fuzz::Check(read.count(QLatin1Char('\t')) == 3 || read == QString(45, QLatin1Char('\t')),
              "one value per field");
  fuzz::Check(!read.contains(QLatin1Char('\n')) && !read.contains(QLatin1Char('\r')),
              "no line end in joined values");
  rivulo::ItemFieldsOfAnswer(answer, QStringLiteral("item_img.position,item_img.url"));
  rivulo::ItemFieldsOfAnswer(answer, QStringLiteral("desc"));

  rivulo::PriceOptions options;
  options.adjustPrice = true;
  options.percent = QStringLiteral("120");
  options.decimals = QStringLiteral("2");
  rivulo::SkusOfAnswer(answer, options);
  options.uniformStock = true;
  options.stock = QStringLiteral("7");
  rivulo::SkusOfAnswer(answer, options);
  rivulo::FoodSecurityOfAnswer(answer);
  rivulo::SellerCategoriesOfAnswer(answer);
  rivulo::TagValue(answer, QStringLiteral("desc"));
  return 0;
}
