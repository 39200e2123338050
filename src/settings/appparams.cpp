#include "settings/appparams.h"

#include <QFile>
#include <QSaveFile>

#include "files/files.h"
#include "text/text.h"

namespace rivulo {

namespace {

// Through a temporary file renamed into place, owner-only from its first
// byte: the file keeps no other permissions it may have had before.
bool WritePrivateLine(const QString& path, const QString& line) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  const QByteArray bytes = GbkLine(line);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

AppParameters AppParameters::Load(const QString& folder) {
  AppParameters params;
  const QString switchFile = JoinPath(folder, kOwnParametersSwitchFile);
  params.useOwn =
      FileExists(switchFile) && TrimBlanks(FirstGbkLine(switchFile)) == QLatin1String("1");

  const QString file = JoinPath(folder, kOwnParametersFile);
  if (!FileExists(file)) return params;
  const QStringList pieces = FirstGbkLine(file).split(QLatin1Char('#'));
  // Piece 4r is the secret of row r and piece 4r + 2 its key; the index
  // pieces between them are not looked at.
  for (int row = 0; row < kAppParameterRows && 4 * row < pieces.size(); ++row) {
    const QString& secret = pieces.at(4 * row);
    if (secret == QLatin1String("app")) break;
    params.rows[row].secret = secret;
    params.rows[row].key = pieces.value(4 * row + 2);
  }
  return params;
}

QString AppParameters::Line() const {
  QString line;
  int slot = 0;
  for (const AppParameterRow& row : rows) {
    if (TrimBlanks(row.secret).isEmpty() || TrimBlanks(row.key).isEmpty()) continue;
    line += CleanText(row.secret) + QLatin1Char('#') + QString::number(slot) + QLatin1Char('#') +
            CleanText(row.key) + QLatin1Char('#') + QString::number(slot + 1) + QLatin1Char('#');
    slot += 2;
  }
  return line + QLatin1String("app#") + QString::number(slot) + QLatin1Char('#');
}

bool AppParameters::Save(const QString& folder) const {
  const bool switchWritten =
      WriteGbkFile(JoinPath(folder, kOwnParametersSwitchFile),
                   QLatin1String(useOwn ? "1" : "0") + QLatin1String("\r\n"));
  return WritePrivateLine(JoinPath(folder, kOwnParametersFile), Line()) && switchWritten;
}

}  // namespace rivulo
