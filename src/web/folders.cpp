#include "web/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace rivulo {

namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

bool CheckWritableFolder(const QString& folder, const QString& role, QString* error) {
  const QFileInfo info(folder);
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
  if (!info.isWritable() || !probe.open()) {
    if (error) *error = named + QStringLiteral(" is read-only");
    return false;
  }
  return true;
}

}  // namespace rivulo
