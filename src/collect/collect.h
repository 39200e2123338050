// Filling the item list: the add action (one item, a whole shop or one shop
// category) and the address file import and export. Each runs one click of
// the main window from start to end and talks to the user through ctx.ui.
#pragma once

#include <QString>

namespace rivulo {

class AppContext;

// "添加网址": the address box Text2 in the mode of Combo1.
void RunAdd(AppContext& ctx);
// "导入网址": appends the items of an address file.
void RunImport(AppContext& ctx);
// "导出网址": writes the list as one item page address per line.
void RunAddressExport(AppContext& ctx);

// Names of the collection messages and files, shared with the tests.
inline const QString kAddOverflowFile = QStringLiteral("超出的网址.txt");
inline const QString kAddressFileFilter = QStringLiteral("商品网址文件(*.txt)|*.txt");

// The message that reports what a walk or an import left out for its caps:
// list pages not read (of `pageCount`) and addresses the full overflow file
// did not take. Each part only when its count is above 0.
QString CapReport(long long pageCount, long long pagesNotRead, long long notWritten);

// At most this many new entries per add action and per import.
constexpr int kAddLimit = 2000;
constexpr int kImportLimit = 1000;

}  // namespace rivulo
