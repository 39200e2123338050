// The files of the self-update, handled so that no link, FIFO or device in
// the application folder can steer them: the updater and its signature are
// read only when they are regular files (never through a link, never
// waiting on a FIFO), written through new files renamed into place (a link
// at the name is replaced, not written through), and the updater that is
// started is a copy in a new folder that only this user can write (created
// 0700), written from the very bytes that were verified.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace rivulo {

class UpdaterDigester;

// What lies at a path, the link itself looked at rather than its target.
enum class PathKind { Missing, Regular, Other };
PathKind KindOf(const QString& path);

// At most `bound` bytes of an open file, in `out`; false when it holds more
// or cannot be read. Safe for any bound, negative or up to the largest
// qint64.
bool ReadAtMost(QFile& file, qint64 bound, QByteArray& out, bool* tooLarge);

// Writes `bytes` under `name` in `folder` through a new file renamed over
// the name; false, and nothing changed at the name, when something other
// than a regular file lies there or the folder takes no file.
bool StoreRegularFile(const QString& folder, const QString& name, const QByteArray& bytes);

// A copy of the updater in a new private folder below `parent` (the system's
// temporary folder when empty): the folder is created with mode 0700 and the
// file as a new file (never through a link), executable by its owner.
class PrivateCopy {
 public:
  // Makes the folder; false when it cannot be made.
  bool Create(const QString& parent, const QString& name);
  // Appends bytes; false when they go past `bound` in all (safe for any
  // bound) or cannot be written.
  bool Append(const char* data, qsizetype size, qint64 bound, bool* tooLarge);
  // Closes the file; false when it could not be written whole.
  bool Finish();
  // Removes the copy and its folder (an updater that was not verified).
  void Discard();
  QString Path() const { return path_; }
  qint64 Size() const { return written_; }

 private:
  QString folder_;
  QString path_;
  QFile file_;
  qint64 written_ = 0;
};

}  // namespace rivulo
