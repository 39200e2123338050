/*
 * Fills the main window's action table with the program's run functions and two window-specific
 * actions, and runs the start-up sequence with a hook that sends the skin path to the window. The
 * window's Run treats an empty entry as a no-op, so a click before WireProgramActions has filled
 * the table does nothing.
 */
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

void WireProgramActions(MainWindow& window) {
  MainWindowActions& actions = window.actions;
  actions.addAddresses = RunAdd;
  actions.importAddresses = RunImport;
  actions.exportAddresses = RunAddressExport;
  actions.exportItems = RunExport;
  actions.chooseCsvFile = RunChooseCsvFile;
  actions.openWatermarkSettings = [&window](AppContext& ctx, Ui&) {
    // The preview stays live: the export shows its pictures there.
    WatermarkWindow* form = ShowWatermarkWindow(ctx, &window);
    // The watermark window's settings frame follows Command6's enabled state, so an action that
    // disables Command6 also locks these settings until that action ends.
    window.FollowStarter(form->findChild<QWidget*>(QStringLiteral("SettingsFrame")),
                         QStringLiteral("Command6"));
  };
  actions.checkForUpdate = [](AppContext& ctx, Ui&) {
    UpdateContext update = ctx.Update();
    // All windows are closed only when the updater actually started, which ends the application.
    if (CheckForUpdateOnRequest(update).decision == UpdateDecision::Started) CloseAllWindows();
  };
}

StartupHooks ProgramStartupHooks(MainWindow& window) {
  StartupHooks hooks;
  hooks.skin = [&window](const QString& path) { window.SetSkinPath(path); };
  return hooks;
}

bool RunWindowStartup(MainWindow& window) {
  const StartupResult started = RunStartup(window.context(), ProgramStartupHooks(window));
  // A start-up that does not go on leaves the window unfilled and tells the caller to stop.
  if (!started.goesOn) return false;
  if (started.testItem) window.SetText(QStringLiteral("Text2"), *started.testItem);
  return true;
}

}  // namespace rivulo
