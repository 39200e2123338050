#include "shell/window/actions.h"

#include <QApplication>
#include <QWidget>

#include "front/control_actions.h"
#include "update/update.h"
#include "watermark/window/watermark_window.h"

namespace rivulo {

void CloseAllWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->close();
}

void WireProgramActions(TestOCX_new& window) {
  MainWindowActions& actions = window.actions;
  actions.addAddresses = RunAdd;
  actions.importAddresses = RunImport;
  actions.exportAddresses = RunAddressExport;
  actions.exportItems = RunExport;
  actions.chooseCsvFile = RunChooseCsvFile;
  actions.openWatermarkSettings = [&window](AppContext& ctx, Ui&) {
    ShowWatermarkWindow(ctx, &window);
  };
  actions.checkForUpdate = [](AppContext& ctx, Ui&) {
    UpdateContext update = ctx.Update();
    if (CheckForUpdateOnRequest(update).decision == UpdateDecision::Started) CloseAllWindows();
  };
}

StartupHooks ProgramStartupHooks(TestOCX_new& window) {
  StartupHooks hooks;
  hooks.skin = [&window](const QString& path) { window.SetSkinPath(path); };
  return hooks;
}

bool RunWindowStartup(TestOCX_new& window) {
  const StartupResult started = RunStartup(window.context(), ProgramStartupHooks(window));
  if (!started.goesOn) return false;
  if (started.testItem) window.SetText(QStringLiteral("Text2"), *started.testItem);
  return true;
}

}  // namespace rivulo
