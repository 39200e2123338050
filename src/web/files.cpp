/*
 * Finds the application folder, joins and checks paths, and converts text to and from GBK for the
 * program's files. A folder given to SetApplicationFolder, held in a function-local static, wins
 * over the choice made from ApplicationFolderFacts. The GBK helpers fall back to the local 8-bit
 * code page when no GBK codec exists. Readers give "" when a file cannot be opened, and writing
 * goes through QSaveFile.
 */
#include "web/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "web/folders.h"

namespace rivulo {

namespace {
// Empty means no override is set.
QString& FolderOverride() {
  static QString folder;
  return folder;
}
}  // namespace

QString ApplicationFolder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  const FolderChoice choice = ChooseApplicationFolder(ApplicationFolderFacts());
  // The per-user folder of an installed copy exists from its first start on.
  if (choice.kind == FolderChoice::Kind::User) QDir().mkpath(choice.folder);
  return choice.folder;
}

void SetApplicationFolder(const QString& folder) {
  // An empty folder clears the override; any other is stored absolute with native separators, so a
  // relative "data" becomes a full path.
  FolderOverride() = folder.isEmpty() ? QString()
                                      : QDir::toNativeSeparators(QDir(folder).absolutePath());
}

QChar PathSeparator() { return QDir::separator(); }

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.endsWith(PathSeparator())) return folder + name;
  return folder + PathSeparator() + name;
}

bool FileExists(const QString& path) {
  if (path.isEmpty() || QFileInfo(path).isDir()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  file.close();
  return true;
}

QString DecodeGbk(const QByteArray& bytes) {
  QStringDecoder decoder("GBK");
  // Without a GBK codec the local 8-bit code page decodes instead.
  if (!decoder.isValid()) return QString::fromLocal8Bit(bytes);
  return decoder.decode(bytes);
}

QByteArray EncodeGbk(const QString& text) {
  QStringEncoder encoder("GBK");
  if (!encoder.isValid()) return text.toLocal8Bit();
  return encoder.encode(text);
}

QByteArray GbkLine(const QString& text) { return EncodeGbk(text + QLatin1String("\r\n")); }

QString ReadGbkFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return DecodeGbk(file.readAll());
}

QString FirstGbkLine(const QString& path) {
  const QString text = ReadGbkFile(path);
  // Starting at the full length returns the whole text when no line end occurs; the first CR or LF
  // ends the line, so "a\r\nb" gives "a".
  qsizetype end = text.size();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
      end = i;
      break;
    }
  }
  return text.left(end);
}

bool WriteGbkFile(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = EncodeGbk(text);
  // A short write cancels the temporary file, leaving any existing target untouched.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace rivulo
