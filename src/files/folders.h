// The application folder and the checks of the folders a program is pointed
// at before it writes anything.
//
// The application folder holds rivulo.ini and the working files. A copy run
// from its build tree or from a portable folder keeps them in its own
// folder; an installed copy (its programs in the install prefix's bin, or
// beside the marker the install writes) keeps them in the user's data
// folder, also when run as the administrator, so that nothing is ever
// written into a system folder. A folder named on the command line or by
// RIVULO_APP_DIR wins over both.
#pragma once

#include <QString>

namespace rivulo {

// What the choice of the application folder depends on, gathered at start
// (ApplicationFolderFacts) or written by a test.
struct FolderFacts {
  QString chosen;              // --app-dir, or set by the program
  QString environment;         // RIVULO_APP_DIR
  QString executableFolder;    // the folder of the running program
  QString installedBin;        // the install prefix's bin, as the build was told
  bool installMarker = false;  // the install's marker lies beside the programs
  QString userFolder;          // the per-user data folder of the program
};

struct FolderChoice {
  enum class Kind { Chosen, Environment, Own, User };
  Kind kind = Kind::Own;
  QString folder;  // with native separators
};

// The decision alone: no file is looked at. Paths compare after their
// separators are made alike, case-blind in the drive form ("C:\...").
FolderChoice ChooseApplicationFolder(const FolderFacts& facts);

// The facts of this process: the executable's folder, the prefix the build
// was configured with, the marker "../share/rivulo/rivulo.installed" beside
// the programs, and QStandardPaths::AppDataLocation under the program's
// shared name "rivulo" (the window and the command use one folder).
FolderFacts ApplicationFolderFacts();

// The name of the install's marker, relative to the programs' folder.
QString InstallMarkerPath();

// False with a one-line `error` when `folder` is not an existing folder the
// program can write into; `role` names it in the error ("CSV folder").
// Leaves nothing behind.
bool CheckWritableFolder(const QString& folder, const QString& role, QString* error);
inline bool CheckApplicationFolder(const QString& folder, QString* error) {
  return CheckWritableFolder(folder, QStringLiteral("application folder"), error);
}

}  // namespace rivulo
