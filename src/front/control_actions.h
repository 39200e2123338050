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

// "添加网址": the address box Text2 in the mode of Combo1.
AddResult RunAdd(AppContext& ctx, Ui& ui);
// "导入网址": the open dialog's file.
ImportResult RunImport(AppContext& ctx, Ui& ui);
// "导出网址": the save dialog's file.
void RunAddressExport(AppContext& ctx, Ui& ui);
// "制作复制数据".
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
