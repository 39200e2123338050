#include "export/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "web/files.h"
#include "web/md5.h"
#include "web/text.h"

namespace rivulo {

QString NameFromPath(const QString& path, bool withExtension) {
  if (TrimBlanks(path).isEmpty()) return QString();
  qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
  if (separator < 0) separator = path.lastIndexOf(QLatin1Char('\\'));
  if (separator < 0) separator = path.lastIndexOf(QLatin1Char(':'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (!withExtension && dot > separator) return path.mid(separator + 1, dot - separator - 1);
  return path.mid(separator + 1);
}

bool PathExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool MakeFolder(const QString& path) {
  if (path.isEmpty()) return false;
  if (QFileInfo(path).isDir()) return true;
  return QDir().mkdir(path);
}

QString CsvFolder(const QString& csvPath, const QString& applicationFolder) {
  const qsizetype separator = csvPath.lastIndexOf(PathSeparator());
  if (separator >= 0) return csvPath.left(separator);
  if (applicationFolder.size() < 4) return applicationFolder.left(2);
  return applicationFolder;
}

QString PictureFolder(const QString& csvPath, const QString& applicationFolder) {
  return JoinPath(CsvFolder(csvPath, applicationFolder), NameFromPath(csvPath, false));
}

namespace {

bool OnlyDots(const QString& name) {
  for (const QChar c : name)
    if (c != QLatin1Char('.')) return false;
  return true;
}

}  // namespace

QString TitleFolderName(const QString& shortTitle, const QString& itemId) {
  if (!OnlyDots(shortTitle)) return shortTitle;
  static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
  const QString id = TrimBlanks(itemId);
  return QStringLiteral("宝贝") + (kDigits.match(id).hasMatch() ? id : Md5Lower(id));
}

QString PictureFileStem(const QString& address) {
  QString stem;
  for (const QChar c : NameFromPath(address, false)) {
    if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c)) continue;
    stem += c;
  }
  if (TrimBlanks(stem).isEmpty() || OnlyDots(stem)) return Md5Lower(address);
  static const QRegularExpression kDevice(
      QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  if (kDevice.match(stem).hasMatch()) stem.prepend(QLatin1Char('_'));
  return stem;
}

}  // namespace rivulo
