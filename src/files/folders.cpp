/*
 * Decides where the application folder lies and checks folders before anything is written into
 * them. ApplicationFolderFacts gathers the process's facts: RIVULO_APP_DIR made absolute, the
 * executable's folder and the built-in install bin in canonical form where they exist, the install
 * marker, and the per-user data folder under the name "rivulo". ChooseApplicationFolder turns
 * those facts into a choice without touching the disk, so a test can pass its own FolderFacts.
 * CheckWritableFolder is separate and makes real file-system probes.
 */
#include "files/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef RIVULO_INSTALL_BIN
// With no install prefix given to the build, installedBin is empty and SameFolder never matches
// it, so only the marker file can mark a copy as installed.
#define RIVULO_INSTALL_BIN ""
#endif

namespace rivulo {

namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// One spelling of a path for comparing: "/" separators, no trailing
// separator, no "." or ".." steps.
QString Comparable(const QString& path) {
  // Example: "C:\app\.\bin\" becomes "C:/app/bin"; backslashes are turned into slashes first so
  // that cleanPath also folds Windows spellings on other platforms.
  QString cleaned = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
  // A size above 1 keeps a lone "/" root intact.
  if (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/'))) cleaned.chop(1);
  return cleaned;
}

bool DriveForm(const QString& path) {
  // Matches a letter followed by a colon, such as "c:" or "D:/x", whatever platform runs the code.
  return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

bool SameFolder(const QString& a, const QString& b) {
  // An empty side never compares equal, so an unset install bin or an unknown executable folder
  // can never count as a match.
  if (a.isEmpty() || b.isEmpty()) return false;
  const QString left = Comparable(a);
  const QString right = Comparable(b);
  // Windows names folders without regard to case.
  const Qt::CaseSensitivity cs =
      DriveForm(left) || DriveForm(right) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  return left.compare(right, cs) == 0;
}

QString Native(const QString& path) {
  // The drive form is a Windows path wherever it is decided.
  if (DriveForm(path)) return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
  return QDir::toNativeSeparators(path);
}

}  // namespace

FolderChoice ChooseApplicationFolder(const FolderFacts& facts) {
  using Kind = FolderChoice::Kind;
  // Priority order: an explicit folder, then the environment variable, then the user folder if the
  // copy is installed, then the executable's own folder.
  if (!facts.chosen.isEmpty()) return {Kind::Chosen, Native(facts.chosen)};
  if (!facts.environment.isEmpty()) return {Kind::Environment, Native(facts.environment)};
  const bool installed =
      facts.installMarker || SameFolder(facts.executableFolder, facts.installedBin);
  // An installed copy whose user folder could not be found falls back to its own folder.
  if (installed && !facts.userFolder.isEmpty()) return {Kind::User, Native(facts.userFolder)};
  return {Kind::Own, Native(facts.executableFolder)};
}

QString InstallMarkerPath() { return QStringLiteral("../share/rivulo/rivulo.installed"); }

FolderFacts ApplicationFolderFacts() {
  FolderFacts facts;
  const QString env = qEnvironmentVariable("RIVULO_APP_DIR");
  // A relative value is resolved against the current working directory at start-up.
  if (!env.isEmpty()) facts.environment = QDir(env).absolutePath();
  const QString executable = QCoreApplication::applicationDirPath();
  // canonicalFilePath gives "" for a path that does not exist, so the raw path is kept instead.
  const QString canonical = QFileInfo(executable).canonicalFilePath();
  facts.executableFolder = canonical.isEmpty() ? executable : canonical;
  const QString installedBin = QString::fromUtf8(RIVULO_INSTALL_BIN);
  const QString canonicalBin = QFileInfo(installedBin).canonicalFilePath();
  facts.installedBin = canonicalBin.isEmpty() ? installedBin : canonicalBin;
  // The marker path is relative, so it is resolved from the canonical executable folder, which is
  // one level below the share folder.
  facts.installMarker =
      QFileInfo(QDir(facts.executableFolder).filePath(InstallMarkerPath())).isFile();
  // AppDataLocation follows the application's name; the window and the
  // command share the folder of the name "rivulo".
  const QString name = QCoreApplication::applicationName();
  const QString organization = QCoreApplication::organizationName();
  QCoreApplication::setApplicationName(QStringLiteral("rivulo"));
  QCoreApplication::setOrganizationName(QString());
  facts.userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QCoreApplication::setOrganizationName(organization);
  QCoreApplication::setApplicationName(name);
  return facts;
}

bool CheckWritableFolder(const QString& folder, const QString& role, QString* error) {
  const QFileInfo info(folder);
  // Example: role "CSV folder" and folder "C:/out" give the prefix CSV folder "C:\out" on Windows.
  const QString named = role + QLatin1Char(' ') + Quoted(QDir::toNativeSeparators(folder));
  if (!info.exists()) {
    if (error) *error = named + QStringLiteral(" does not exist");
    return false;
  }
  if (!info.isDir()) {
    if (error) *error = named + QStringLiteral(" is not a folder");
    return false;
  }
  // The permission bits do not tell (an administrator writes anyway, a
  // read-only mount refuses anyway): try it. The probe removes itself.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".rivulo-probe-XXXXXX")));
  // The permission bits are tested first and short-circuit, so no probe file is created when they
  // already refuse; a folder whose bits allow writing must also accept a real temporary file.
  if (!info.isWritable() || !probe.open()) {
    if (error) *error = named + QStringLiteral(" is read-only");
    return false;
  }
  return true;
}

}  // namespace rivulo
