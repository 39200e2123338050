// The program's actions as the main window runs them: the typed actions of
// the item collection and the export, with their requests and options read
// from the window's controls, their progress shown in the status line and
// the controls that would disturb them disabled while they run. The window
// and the tests that drive it through a table of control values (HeadlessUi)
// share this wiring; control names live here and in the window, never in the
// actions.
#pragma once

#include "collect/collect.h"
#include "export/run.h"

namespace rivulo {

class AppContext;
class Ui;

// What a click in the main window starts. One runs at a time: while one
// runs, the window refuses the others.
enum class WindowAction {
  Add,                  // Command7 "添加网址"
  Import,               // Command2 "导入网址"
  AddressExport,        // Command3 "导出网址"
  Export,               // Command12 "制作复制数据"
  ChooseCsvFile,        // Command14 "CSV文件位置"
  OwnShopQuery,         // Command10 "查 询"
  CategoryImport,       // Command13 "商品导入到选择的类目"
  UpdateCheck,          // Command5 "软件升级"
  WatermarkSettings,    // Command6 "设置水印" and Label11
  AppParameters,        // Command15 "app参数"
  ReplacementSettings,  // Command4 "设置替换"
  DeleteSelected,       // Command9 "删除"
  ClearList,            // Command11 "清空"
  Help,                 // Label10 "帮助"
  ServiceSite,          // Label3, the companion web service's site
};

// The one table of the controls an action disables while it runs (from its
// start to its end; what comes back afterwards depends on its result). A
// settings window opened by one of them before the action started waits
// with its button: its changes are refused until the button is enabled.
const QStringList& ControlsDisabledBy(WindowAction action);
// Enables or disables the controls of `action`.
void SetControlsEnabled(Ui& ui, WindowAction action, bool enabled);

// "添加网址": the address box Text2 in the mode of Combo1.
AddResult RunAdd(AppContext& ctx, Ui& ui);
// "导入网址": the open dialog's file.
ImportResult RunImport(AppContext& ctx, Ui& ui);
// "导出网址": the save dialog's file.
void RunAddressExport(AppContext& ctx, Ui& ui);
// "制作复制数据", with the replacement pairs and the watermark in force at
// its start for the whole run.
ExportResult RunExport(AppContext& ctx, Ui& ui);
// "CSV文件位置": the save dialog with the filter "CSV文件(*.csv)|*.csv"; a chosen
// name holding "csv" becomes the CSV path (Text1, whose own check then runs),
// anything else and a cancelled dialog leave the path as it is.
void RunChooseCsvFile(AppContext& ctx, Ui& ui);

// The export options as the controls hold them now, with the replacement
// pairs in force.
ExportOptions ExportOptionsFromControls(AppContext& ctx, const Ui& ui);

// The status line of the frame "导出过程提示".
void ShowStatus(Ui& ui, const QString& text);

}  // namespace rivulo
