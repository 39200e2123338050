// The program: the main window over the application folder, the start-up
// sequence, then the user's clicks until the main window closes.
#include <QApplication>

#include "shell/window/actions.h"
#include "shell/window/main_window.h"
#include "web/files.h"

int main(int argc, char* argv[]) {
  // The browser engine behind the final-address resolver needs it before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  rivulo::TestOCX_new window(rivulo::ApplicationFolder());
  rivulo::WireProgramActions(window);
  // The window's load step: settings, credentials and the version check from
  // the companion web service, before the window is shown; the program ends
  // there when the updater has been started.
  if (!rivulo::RunWindowStartup(window)) return 0;
  window.show();
  return app.exec();
}
