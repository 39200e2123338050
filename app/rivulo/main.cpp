// The program: the main window over the application folder, the start-up
// sequence, then the user's clicks until the main window closes.
#include <QApplication>

#include "collect/collect.h"
#include "export/run.h"
#include "shell/window/main_window.h"
#include "shell/startup.h"
#include "web/files.h"

namespace {

// Buttons whose action is not built yet (own-shop query and category import,
// update, watermark and App parameter windows) do nothing.
void WireActions(rivulo::MainWindowActions& actions) {
  actions.addAddresses = rivulo::RunAdd;
  actions.importAddresses = rivulo::RunImport;
  actions.exportAddresses = rivulo::RunAddressExport;
  actions.exportItems = rivulo::RunExport;
  actions.chooseCsvFile = rivulo::RunChooseCsvFile;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The browser engine behind the final-address resolver needs it before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  rivulo::TestOCX_new window(rivulo::ApplicationFolder());
  WireActions(window.actions);
  // The window's load step: settings, credentials and the version check from
  // the companion web service, before the window is shown; the program ends
  // there when the updater has been started.
  if (!rivulo::RunStartup(window.context())) return 0;
  window.show();
  return app.exec();
}
