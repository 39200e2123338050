// The program: the main window over the application folder, the start-up
// sequence, then the user's clicks until the main window closes.
//
//   rivulo [--app-dir DIR]
//
// The application folder is DIR, else $RIVULO_APP_DIR, else the program's
// own folder for a build tree or portable copy and the per-user data folder
// for an installed one (files/folders.h).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "files/files.h"
#include "files/folders.h"
#include "shell/window/actions.h"
#include "shell/window/main_window.h"
#include "skin/icon.h"
#include "text/translations.h"

int main(int argc, char* argv[]) {
  // The browser engine behind the final-address resolver needs it before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Qt's own buttons and dialogs in Chinese, as the program's texts are;
  // the drawn icon in the caption and the task bar.
  rivulo::LoadQtTranslations();
  QApplication::setWindowIcon(rivulo::AppIcon());

  const QStringList args = app.arguments().mid(1);
  QString chosen;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--app-dir") && i + 1 < args.size())
      chosen = args.at(++i);
    else if (args.at(i).startsWith(QLatin1String("--app-dir=")))
      chosen = args.at(i).mid(int(qstrlen("--app-dir=")));
  }
  if (!chosen.isEmpty()) rivulo::SetApplicationFolder(QFileInfo(chosen).absoluteFilePath());
  const QString folder = rivulo::ApplicationFolder();
  QString error;
  if (!rivulo::CheckApplicationFolder(folder, &error)) {
    // The seller reads Chinese; the folder is named so it can be fixed.
    QMessageBox::critical(nullptr, QStringLiteral("Rivulo"),
                          QStringLiteral("无法写入程序文件夹：") + QDir::toNativeSeparators(folder));
    return 2;
  }

  rivulo::MainWindow window(folder);
  rivulo::WireProgramActions(window);
  // The window's load step: settings, credentials and the version check from
  // the companion web service, before the window is shown; the program ends
  // there when the updater has been started.
  if (!rivulo::RunWindowStartup(window)) return 0;
  window.show();
  return app.exec();
}
