/*
 * Opens files for reading only when they turn out to be regular files, optionally refusing links,
 * and reports which case it met. It also reads and writes GBK text and joins paths. Two
 * process-wide values are kept: an application-folder override and the byte limit that
 * FirstGbkLine reads up to. When the override is empty, ApplicationFolder picks the folder anew on
 * each call and creates the per-user one.
 */
#include "files/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "files/folders.h"

namespace rivulo {

namespace {
QString& FolderOverride() {
  static QString folder;
  return folder;
}

qint64& WorkingFileLimit() {
  static qint64 bytes = kDefaultWorkingFileBytes;
  return bytes;
}

}  // namespace

// A zero or negative value restores the default, so the limit stays positive.
void SetWorkingFileBytes(qint64 bytes) {
  WorkingFileLimit() = bytes > 0 ? bytes : kDefaultWorkingFileBytes;
}
qint64 WorkingFileBytes() { return WorkingFileLimit(); }

OpenedAs OpenRegularFile(const QString& path, QFile& file, Links links) {
  // An empty path reports Missing without touching the disk.
  if (path.isEmpty()) return OpenedAs::Missing;
#ifdef Q_OS_WIN
  const QFileInfo info(path);
  if (links == Links::Refuse && (info.isSymLink() || info.isJunction() || info.isShortcut()))
    return OpenedAs::NotRegular;
  if (!info.exists()) return OpenedAs::Missing;
  if (!info.isFile()) return OpenedAs::NotRegular;
  file.setFileName(path);
  return file.open(QIODevice::ReadOnly) ? OpenedAs::Regular : OpenedAs::Failed;
#else
  // O_NONBLOCK keeps open from waiting on a FIFO before fstat can reject it; with O_NOFOLLOW, a
  // link as the last path part fails with ELOOP, reported as NotRegular.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
  const int fd = ::open(QFile::encodeName(path).constData(), flags);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return OpenedAs::Missing;
    return errno == ELOOP ? OpenedAs::NotRegular : OpenedAs::Failed;
  }
  struct stat info {};
  // fstat checks the descriptor already opened, so the file tested is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return OpenedAs::NotRegular;
  }
  // Reads of a regular file never wait; the flag is cleared all the same.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // After a successful open the QFile owns the descriptor and closes it; on failure it is closed
  // here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return OpenedAs::Failed;
  }
  return OpenedAs::Regular;
#endif
}

QString ApplicationFolder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  const FolderChoice choice = ChooseApplicationFolder(ApplicationFolderFacts());
  // The per-user folder of an installed copy exists from its first start on.
  if (choice.kind == FolderChoice::Kind::User) QDir().mkpath(choice.folder);
  return choice.folder;
}

void SetApplicationFolder(const QString& folder) {
  // An empty folder clears the override; any other is stored absolute, with native separators.
  FolderOverride() =
      folder.isEmpty() ? QString() : QDir::toNativeSeparators(QDir(folder).absolutePath());
}

QChar PathSeparator() { return QDir::separator(); }

QString JoinPath(const QString& folder, const QString& name) {
  // Example: folder "a/" with name "b" gives "a/b", with no doubled separator.
  if (folder.endsWith(PathSeparator())) return folder + name;
  return folder + PathSeparator() + name;
}

bool FileExists(const QString& path) {
  QFile file;
  return OpenRegularFile(path, file) == OpenedAs::Regular;
}

QString DecodeGbk(const QByteArray& bytes) {
  QStringDecoder decoder("GBK");
  // Without a GBK codec, the local 8-bit encoding is used instead.
  if (!decoder.isValid()) return QString::fromLocal8Bit(bytes);
  return decoder.decode(bytes);
}

QByteArray EncodeGbk(const QString& text) {
  QStringEncoder encoder("GBK");
  if (!encoder.isValid()) return text.toLocal8Bit();
  return encoder.encode(text);
}

QByteArray GbkLine(const QString& text) { return EncodeGbk(text + QLatin1String("\r\n")); }

QString FirstGbkLine(const QString& path) {
  // Only as much as a working file may hold is read: the first line of a
  // longer file is no line the program wrote.
  QFile file;
  if (OpenRegularFile(path, file) != OpenedAs::Regular) return QString();
  const QString text = DecodeGbk(file.read(WorkingFileBytes()));
  // With no line break, the whole text read is the first line.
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
  // QSaveFile writes to a temporary file, so a failed or short write leaves any existing file at
  // path unchanged.
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = EncodeGbk(text);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace rivulo
