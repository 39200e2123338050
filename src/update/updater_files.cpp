/*
 * Handles the updater's files on disk without following links: KindOf tells what lies at a path,
 * ReadAtMost reads a bounded statement, and StoreRegularFile puts bytes in place by rename. A
 * PrivateCopy is driven as Create, Append for each piece, Finish, with Discard on any failure,
 * which removes what Create made. ReadAtMost and Append share Room to decide when a size passes
 * its bound.
 */
#include "update/updater_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <filesystem>

#include "files/files.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace rivulo {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// A negative bound takes nothing; `bound - done` cannot overflow then.
qint64 Room(qint64 bound, qint64 done) { return qMax<qint64>(0, bound) - done; }

}  // namespace

PathKind KindOf(const QString& path) {
#ifndef Q_OS_WIN
  struct stat info {};
  // lstat looks at the link itself; a missing name or a missing folder on the way counts as
  // Missing, and any other failure counts as Other, so callers refuse it.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
  return S_ISREG(info.st_mode) ? PathKind::Regular : PathKind::Other;
#else
  const QFileInfo info(path);
  // Links, junctions and shortcuts are tested before exists(), which looks at a link's target.
  if (info.isSymLink() || info.isJunction() || info.isShortcut()) return PathKind::Other;
  if (!info.exists()) return PathKind::Missing;
  return info.isFile() ? PathKind::Regular : PathKind::Other;
#endif
}

bool ReadAtMost(QFile& file, qint64 bound, QByteArray& out, bool* tooLarge) {
  out.clear();
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    const qint64 got = file.read(chunk.data(), chunk.size());
    if (got < 0) return false;
    if (got == 0) return true;
    // With bound 100, 90 bytes read and 64 more, room is 10, so reading stops with tooLarge set
    // and out emptied; a read error returns false with tooLarge untouched.
    if (got > Room(bound, out.size())) {
      *tooLarge = true;
      out.clear();
      return false;
    }
    out.append(chunk.constData(), got);
  }
}

bool StoreRegularFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString target = JoinPath(folder, name);
  if (KindOf(target) == PathKind::Other) return false;
  // A new file of a name of its own (created exclusively: no link is
  // followed), renamed over the target: the rename replaces whatever lies
  // at the name and never writes through it.
  QTemporaryFile temporary(JoinPath(folder, name + QStringLiteral(".XXXXXX")));
  if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush())
    return false;
  temporary.close();
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(temporary.fileName().toStdU16String()),
                          std::filesystem::path(target.toStdU16String()), error);
  if (error) return false;
  // Auto-removal is turned off only after the rename succeeds; on any earlier return the temporary
  // file is removed when it goes out of scope.
  temporary.setAutoRemove(false);
  return true;
}

bool PrivateCopy::Create(const QString& parent, const QString& name) {
  QTemporaryDir folder(JoinPath(parent.isEmpty() ? QDir::tempPath() : parent,
                                QStringLiteral("rivulo-upsoft-XXXXXX")));
  if (!folder.isValid()) return false;
  // The folder must outlive this function; Discard is what removes it.
  folder.setAutoRemove(false);
  folder_ = folder.path();
  // Only its owner may write, list or enter the folder.
  if (!QFile::setPermissions(
          folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    QDir().rmdir(folder_);
    return false;
  }
  path_ = JoinPath(folder_, name);
  file_.setFileName(path_);
  // NewOnly: created here and now, never an existing file or a link's target.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner)) {
    Discard();
    return false;
  }
  written_ = 0;
  return true;
}

bool PrivateCopy::Append(const char* data, qsizetype size, qint64 bound, bool* tooLarge) {
  if (size > Room(bound, written_)) {
    *tooLarge = true;
    return false;
  }
  if (file_.write(data, size) != size) return false;
  written_ += size;
  return true;
}

bool PrivateCopy::Finish() {
  const bool written = file_.flush();
  file_.close();
  // A failed flush or an error left by close counts as not written.
  return written && file_.error() == QFileDevice::NoError;
}

void PrivateCopy::Discard() {
  file_.close();
  if (!path_.isEmpty()) QFile::remove(path_);
  // rmdir removes only an empty folder, so the file goes first; clearing both names makes a second
  // Discard touch nothing.
  if (!folder_.isEmpty()) QDir().rmdir(folder_);
  path_.clear();
  folder_.clear();
}

}  // namespace rivulo
