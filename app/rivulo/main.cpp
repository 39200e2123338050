// The program: the main window over the application folder, the start-up
// sequence, then the user's clicks until the main window closes.
#include <QApplication>

#include "collect/collect.h"
#include "export/run.h"
#include "shell/window/main_window.h"
#include "web/files.h"

// The start-up sequence is wired in once its module is there.
#if __has_include("shell/startup.h")
#include "shell/startup.h"
#define RIVULO_HAS_STARTUP 1
#endif

namespace {

// Buttons whose action is not built yet (CSV location, own-shop query and
// category import, update, watermark and App parameter windows) do nothing.
void WireActions(rivulo::MainWindowActions& actions) {
  actions.addAddresses = rivulo::RunAdd;
  actions.importAddresses = rivulo::RunImport;
  actions.exportAddresses = rivulo::RunAddressExport;
  actions.exportItems = rivulo::RunExport;
}

// The window's load step: settings, credentials and the version check from
// the companion web service, before the window is shown. False when the
// program is to end there (the updater has been started).
bool Startup(rivulo::AppContext& context) {
#ifdef RIVULO_HAS_STARTUP
  return rivulo::RunStartup(context);
#else
  Q_UNUSED(context);
  return true;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  // The browser engine behind the final-address resolver needs it before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  rivulo::TestOCX_new window(rivulo::ApplicationFolder());
  WireActions(window.actions);
  if (!Startup(window.context())) return 0;
  window.show();
  return app.exec();
}
