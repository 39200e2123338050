#include "shell/window/actions.h"

#include "collect/collect.h"
#include "export/run.h"
#include "watermark/window/watermark_window.h"

namespace rivulo {

void WireProgramActions(MainWindowActions& actions) {
  actions.addAddresses = RunAdd;
  actions.importAddresses = RunImport;
  actions.exportAddresses = RunAddressExport;
  actions.exportItems = RunExport;
  actions.chooseCsvFile = RunChooseCsvFile;
  actions.openWatermarkSettings = ShowWatermarkWindow;
}

StartupHooks ProgramStartupHooks(TestOCX_new& window) {
  StartupHooks hooks;
  hooks.skin = [&window](const QString& path) { window.SetSkinPath(path); };
  return hooks;
}

}  // namespace rivulo
