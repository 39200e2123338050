#include "export/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "files/files.h"
#include "text/md5.h"
#include "text/text.h"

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

// The name without the characters no file or folder name may hold on any
// platform the program runs on (path separators, ":*?"<>|", control
// characters).
QString WithoutForbiddenCharacters(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c)) continue;
    out += c;
  }
  return out;
}

// A device name of Windows (CON, NUL, COM1...) gets a leading "_": as a file
// or folder name it would open the device, also with an extension and with
// spaces before it ("NUL .jpg"), which Windows drops.
QString NotADeviceName(QString name) {
  static const QRegularExpression kDevice(
      QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9]) *(\\..*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  if (kDevice.match(name).hasMatch()) name.prepend(QLatin1Char('_'));
  return name;
}

// An item id as it may stand in a folder name: plain digits of at most 32
// (nothing after them, not even a line end), else its MD5.
QString IdInName(const QString& itemId) {
  static const QRegularExpression kDigits(QStringLiteral("\\A[0-9]+\\z"));
  const QString id = TrimBlanks(itemId);
  return kDigits.match(id).hasMatch() && id.size() <= 32 ? id : Md5Lower(id);
}

}  // namespace

QString TitleFolderName(const QString& shortTitle, const QString& itemId) {
  // A "?" left in a title cannot be a folder name on Windows, and would begin
  // the query of the 5.x "FILE:///" reference; trailing dots and spaces are
  // dropped by Windows when it makes the folder, so the references would
  // miss it (and "CON " would be the device).
  QString name = WithoutForbiddenCharacters(shortTitle);
  while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
  if (!name.isEmpty()) return NotADeviceName(name);
  return QStringLiteral("宝贝") + IdInName(itemId);
}

QString PictureFileStem(const QString& address) {
  // A stem of more than 80 characters (240 bytes as UTF-8 at most) could
  // pass the 255 bytes a file name may have; the MD5 takes its place.
  constexpr qsizetype kLongestStem = 80;
  const QString stem = WithoutForbiddenCharacters(NameFromPath(address, false));
  if (TrimBlanks(stem).isEmpty() || OnlyDots(stem) || stem.size() > kLongestStem)
    return Md5Lower(address);
  return NotADeviceName(stem);
}

namespace {

// A name or owner as the digest that stands for it: a shop of thousands of
// items keeps a few dozen bytes per picture, not its paths and addresses.
QByteArray Digest(const QString& text) {
  return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

}  // namespace

RunNames::RunNames() {
  // The add action's reports live in the application folder, which a CSV
  // path beside it can make the picture folder.
  for (const QString& name : {kFailureListName, kPictureReportName, kSpoolFolderName,
                              QStringLiteral("未读取成功的列表页.txt")})
    Reserve(name);
}

void RunNames::Reserve(const QString& name) {
  owners_.insert(Digest(QLatin1Char('\n') + name.toLower()), Digest(QString()));
}

bool RunNames::Reserved(const QString& name) {
  // Main pictures, Paipai description files, the add action's overflow
  // files ("超出的网址.txt", "超出的网址37.txt"), spool files of older runs and
  // the files description pictures are stored as.
  static const QRegularExpression kRunFileForm(
      QStringLiteral("^(?:[0-9a-f]{32}\\.tbi|\\{[0-9a-f]{32}\\}\\.[a-z]*|超出的网址[0-9]*\\.txt|"
                     "\\.ahead-.*|.*\\.(?:jpg|gif|bmp|png|ico|x))$"),
      QRegularExpression::CaseInsensitiveOption);
  return kRunFileForm.match(name).hasMatch();
}

bool RunNames::Take(const QString& space, const QString& name, const QString& owner) {
  const QByteArray key = Digest(space + QLatin1Char('\n') + name.toLower());
  const QByteArray who = Digest(owner);
  const auto it = owners_.constFind(key);
  if (it != owners_.constEnd()) return it.value() == who;
  owners_.insert(key, who);
  return true;
}

QString RunNames::ItemFolder(const QString& name, const QString& itemId) {
  // Never the empty owner of the names taken from the start.
  const QString owner = QLatin1Char('#') + TrimBlanks(itemId);
  if (!Reserved(name) && Take(QString(), name, owner)) return name;
  const QString tag = IdInName(itemId);
  // A name whose every variant keeps a reserved form (".ahead-...") makes
  // way for the form of an item without title.
  const QString base =
      Reserved(name + QLatin1Char('_') + tag) ? QStringLiteral("宝贝") : name + QLatin1Char('_');
  QString candidate = base + tag;
  for (int n = 2; !Take(QString(), candidate, owner); ++n)
    candidate = base + tag + QLatin1Char('_') + QString::number(n);
  return candidate;
}

QString RunNames::PictureStem(const QString& folder, const QString& address, bool paipai) {
  static const QRegularExpression kMainPictureForm(QStringLiteral("^\\{[0-9a-fA-F]{32}\\}$"));
  // The stored file is the stem and the picture's type: two addresses of
  // one stem but other kinds (a.gif, a.png) are two files. The kind is
  // foretold by the address's extension ("jpeg" is "jpg").
  const QString file = NameFromPath(address, true);
  QString kind =
      file.contains(QLatin1Char('.')) ? file.section(QLatin1Char('.'), -1).toLower() : QString();
  if (kind == QLatin1String("jpeg")) kind = QStringLiteral("jpg");
  const QString space = folder + QLatin1Char('\n') + kind;
  QString stem = PictureFileStem(address);
  if (paipai && kMainPictureForm.match(stem).hasMatch()) stem = Md5Lower(address);
  if (Take(space, stem, address)) return stem;
  stem = Md5Lower(address);
  // An address whose own name is the MD5 of another one: the MD5 of the
  // name, and so on, never a name the folder has given out.
  while (!Take(space, stem, address)) stem = Md5Lower(stem);
  return stem;
}

}  // namespace rivulo
