/*
 * Reads and writes a skin as a folder of PNG pictures plus a text file of numbers, moving entries
 * between those files and the Skin's picture and number maps. Reading resets the skin, loads the
 * PNG files in name order and then the numbers file, and stops at the first failure with a message
 * in `error`. Writing checks the picture names for case clashes before it creates anything, then
 * saves the pictures and finally the numbers file. Colour entries are written as "#RRGGBB" and
 * read back through the same conversion.
 */
#include "skin/folder.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include "files/files.h"

namespace rivulo {

namespace {

const QString kPictureSuffix = QStringLiteral(".png");

// A whole number, or "#RRGGBB" for a colour number 0xBBGGRR.
bool ParseNumber(const QString& text, qint32& value) {
  if (text.startsWith(QLatin1Char('#'))) {
    const QColor colour = QColor::fromString(text);
    // QColor::fromString also accepts other forms such as "#RGB" or "#AARRGGBB"; the length check
    // keeps only the six-digit form.
    if (text.size() != 7 || !colour.isValid()) return false;
    value = NumberFromColour(colour);
    return true;
  }
  bool ok = false;
  // Any other text is read as a decimal int: "12" gives 12, while "0x10" or "1.5" fail.
  value = text.toInt(&ok);
  return ok;
}

QString NumberText(const QString& name, qint32 value) {
  if (!skin::IsColourName(name)) return QString::number(value);
  // Only entries that IsColourName picks are written as upper-case "#RRGGBB", which ParseNumber
  // reads back to the same number; all others are written in decimal.
  return ColourFromNumber(value).name(QColor::HexRgb).toUpper();
}

bool ReadNumbers(const QString& path, Skin& out, QString* error) {
  QFile file(path);
  // A folder without the numbers file still reads as a skin, with no numbers.
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    *error = path + QStringLiteral(": cannot be read");
    return false;
  }
  int lineNumber = 0;
  while (!file.atEnd()) {
    // The count includes blank and comment lines, so the number in an error message matches the
    // line in the file.
    ++lineNumber;
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString name = line.left(equals).trimmed();
    qint32 value = 0;
    // The equals test comes first, so a line without '=' is refused before its name, which would
    // then be the whole line, is checked.
    if (equals < 0 || !IsValidEntryName(name) ||
        !ParseNumber(line.mid(equals + 1).trimmed(), value)) {
      *error = QStringLiteral("%1 line %2: expected NAME=number or NAME=#RRGGBB")
                   .arg(path)
                   .arg(lineNumber);
      return false;
    }
    out.numbers.insert(name, value);
  }
  return true;
}

}  // namespace

bool ReadSkinFolder(const QString& folder, Skin& out, QString* error) {
  // Cleared first so nothing from an earlier skin survives; on failure `out` holds whatever was
  // read up to that point.
  out = Skin();
  const QDir dir(folder);
  if (!dir.exists()) {
    *error = folder + QStringLiteral(": no such folder");
    return false;
  }
  const QStringList files =
      dir.entryList({QLatin1Char('*') + kPictureSuffix}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    const QString name = file.chopped(kPictureSuffix.size());
    const QString path = dir.filePath(file);
    if (!IsValidEntryName(name)) {
      *error = path + QStringLiteral(": the name is no entry name (letters, digits, _)");
      return false;
    }
    QImage picture(path, "png");
    if (picture.isNull()) {
      *error = path + QStringLiteral(": not a PNG picture");
      return false;
    }
    out.pictures.insert(name, picture);
  }
  // Numbers are read only after every picture has loaded.
  return ReadNumbers(dir.filePath(kSkinNumbersFile), out, error);
}

bool WriteSkinFolder(const Skin& skin, const QString& folder, QString* error) {
  QHash<QString, QString> seen;
  const auto clash = [&](const QString& name) {
    const QString folded = name.toLower();
    if (seen.contains(folded)) {
      *error =
          QStringLiteral("entries %1 and %2 differ only in case").arg(seen.value(folded), name);
      return true;
    }
    seen.insert(folded, name);
    return false;
  };
  // The check runs before the folder is made, so a clash leaves the disk untouched; "Top" and
  // "TOP" both fold to "top" and are reported together.
  for (const QString& name : skin.pictures.keys())
    if (clash(name)) return false;

  if (!QDir().mkpath(folder)) {
    *error = folder + QStringLiteral(": cannot be created");
    return false;
  }
  const QDir dir(folder);
  for (auto it = skin.pictures.cbegin(); it != skin.pictures.cend(); ++it) {
    // Entries whose names are not valid are skipped without an error.
    if (!IsValidEntryName(it.key())) continue;
    const QString path = dir.filePath(it.key() + kPictureSuffix);
    if (!it.value().save(path, "png")) {
      *error = path + QStringLiteral(": cannot be written");
      return false;
    }
  }
  QByteArray numbers;
  for (auto it = skin.numbers.cbegin(); it != skin.numbers.cend(); ++it)
    if (IsValidEntryName(it.key()))
      numbers +=
          (it.key() + QLatin1Char('=') + NumberText(it.key(), it.value()) + QLatin1Char('\n'))
              .toUtf8();
  // QSaveFile writes to a temporary file and replaces the numbers file only on commit, so a failed
  // write keeps the old file.
  QSaveFile file(dir.filePath(kSkinNumbersFile));
  if (!file.open(QIODevice::WriteOnly) || file.write(numbers) != numbers.size() || !file.commit()) {
    *error = dir.filePath(kSkinNumbersFile) + QStringLiteral(": cannot be written");
    return false;
  }
  return true;
}

}  // namespace rivulo
