/*
 * Pure checks and shapes for the main window, with no widgets involved, so HeadlessUi tests and
 * the real window give the same messages for the same input.
 */
#include "front/controlrules.h"

#include "text/text.h"

namespace rivulo {

QString ControlCheckMessage(const QString& control, const QString& text) {
  if (control == QLatin1String("Text14")) {
    if (!IsNumber(text) || !RoundsIntoRange(text, 1, 5))
      return QStringLiteral("请输入1至5之间的数字");
  } else if (control == QLatin1String("Text13")) {
    // A text that is not a number gets a different message from a number outside the allowed
    // range.
    if (!IsNumber(text)) return QStringLiteral("请输入1至100之间的数字");
    if (!RoundsIntoRange(text, kLowestPricePercent, kHighestPricePercent))
      return QStringLiteral("请输入1至1000000之间的数字");
  } else if (control == QLatin1String("Text15")) {
    if (!IsNumber(text)) return QStringLiteral("请输入数字");
  } else if (control == QLatin1String("Text1")) {
    // The test is case-sensitive and only looks at the end of the path, so "a.CSV" fails and
    // "x.csv" passes.
    if (!text.endsWith(QLatin1String(".csv"))) return QStringLiteral("文件名要‘.csv’为扩展名");
  }
  return QString();
}

QString ModePrompt(const QString& mode) {
  if (mode == QStringLiteral("单件商品")) return QStringLiteral("输入商品网址，http://开头");
  if (mode == QStringLiteral("整个店铺")) return QStringLiteral("输入店铺首页网址");
  if (mode == QStringLiteral("店铺分类")) return QStringLiteral("输入店铺分类网址，http://开头");
  return QString();
}

QPolygon WindowShape(int width, int height) {
  // The first point is repeated at the end to close the outline. Example: 100 x 50 gives (0,50)
  // (0,3) (3,0) (97,0) (100,4) (100,50) (0,50).
  return QPolygon(
      {{0, height}, {0, 3}, {3, 0}, {width - 3, 0}, {width, 4}, {width, height}, {0, height}});
}

}  // namespace rivulo
