/*
 * Builds the starting values of every control the actions read or set, as one list of plain
 * values. The real window builds its widgets from this list, and HeadlessUi copies the same list
 * into its tables, so both begin from identical texts, check states and enabled flags. The only
 * inputs are the two hosts: one gives the example item address in the address box, the other gives
 * the service link. Everything else is fixed.
 */
#include "front/controls.h"

#include "text/text.h"

namespace rivulo {

QList<ControlInitial> MainWindowControls(const QString& itemHost, const QString& primaryHost) {
  const QString serviceRoot = primaryHost.isEmpty() ? QString() : primaryHost + QLatin1Char('/');
  // Each entry is name, text, checked, enabled. Option1 is the only option checked at start, so
  // SelectedLayout yields Assistant4 until the user picks another layout. Command14, Command12 and
  // Command13 are the only controls that start disabled. The address box holds the example item's
  // address followed by one space. The price percentage and the uniform stock start at "100".
  return {
      {QStringLiteral("Combo1"), QStringLiteral("单件商品"), false, true},
      {QStringLiteral("Text2"), ItemPageAddress(kExampleItemId, itemHost) + QLatin1Char(' '), false,
       true},
      {QStringLiteral("Command7"), QStringLiteral("添加网址"), false, true},
      {QStringLiteral("Command2"), QStringLiteral("导入网址"), false, true},
      {QStringLiteral("Label10"), QStringLiteral("帮助"), false, true},
      {QStringLiteral("List1"), QString(), false, true},
      {QStringLiteral("Label8"), QStringLiteral("宝贝数:"), false, true},
      {QStringLiteral("Command9"), QStringLiteral("删除"), false, true},
      {QStringLiteral("Command11"), QStringLiteral("清空"), false, true},
      {QStringLiteral("Command3"), QStringLiteral("导出网址"), false, true},
      {QStringLiteral("Option1"), QStringLiteral("制作淘宝助理4.X数据"), true, true},
      {QStringLiteral("Option3"), QStringLiteral("制作淘宝助理5.X和阿里巴巴数据"), false, true},
      {QStringLiteral("Option2"), QStringLiteral("制作拍拍数据"), false, true},
      {QStringLiteral("Command14"), QStringLiteral("CSV文件位置"), false, false},
      {QStringLiteral("Text1"), QString(), false, true},
      {QStringLiteral("Command12"), QStringLiteral("制作复制数据"), false, false},
      {QStringLiteral("Label6"), QStringLiteral("导出过程提示"), false, true},
      {QStringLiteral("Check1"), QStringLiteral("价格调整"), false, true},
      {QStringLiteral("Text13"), QStringLiteral("100"), false, true},
      {QStringLiteral("Text14"), QStringLiteral("0"), false, true},
      {QStringLiteral("Check2"), QStringLiteral("库存调整,统一为"), false, true},
      {QStringLiteral("Text15"), QStringLiteral("100"), false, true},
      {QStringLiteral("Check8"), QStringLiteral("去掉商品链接"), false, true},
      {QStringLiteral("Command15"), QStringLiteral("app参数"), false, true},
      {QStringLiteral("Check6"), QStringLiteral("不下载描述图片"), false, true},
      {QStringLiteral("Check3"), QStringLiteral("只下载淘宝空间图片"), false, true},
      {QStringLiteral("Check4"), QStringLiteral("使用水印"), false, true},
      {QStringLiteral("Command6"), QStringLiteral("设置水印"), false, true},
      {QStringLiteral("Check5"), QStringLiteral("使用替换"), false, true},
      {QStringLiteral("Command4"), QStringLiteral("设置替换"), false, true},
      {QStringLiteral("Text8"), QStringLiteral("输入掌柜名(淘宝ID)"), false, true},
      {QStringLiteral("Command10"), QStringLiteral("查 询"), false, true},
      {QStringLiteral("Text9"), QString(), false, true},
      {QStringLiteral("Text12"), QString(), false, true},
      {QStringLiteral("List2"), QString(), false, true},
      {QStringLiteral("Text10"), QString(), false, true},
      {QStringLiteral("Text11"), QString(), false, true},
      {QStringLiteral("Command13"), QStringLiteral("商品导入到选择的类目"), false, false},
      {QStringLiteral("Label11"), QStringLiteral("软件官方网站："), false, true},
      {QStringLiteral("Label3"), serviceRoot, false, true},
      {QStringLiteral("Command5"), QStringLiteral("软件升级"), false, true},
  };
}

}  // namespace rivulo
