// Files of the application folder and the system code page.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace rivulo {

// The application folder (files/folders.h): the folder set here, else the one
// named by the environment variable RIVULO_APP_DIR, else the executable's
// folder for a build tree or portable copy and the per-user data folder for
// an installed one (made on first use).
QString ApplicationFolder();
void SetApplicationFolder(const QString& folder);  // overrides both

// folder + native separator + name, without a second separator when the
// folder already ends in one (a drive root such as "C:\").
QString JoinPath(const QString& folder, const QString& name);
// The native separator ("\" on Windows, "/" elsewhere).
QChar PathSeparator();

// True when the path names a regular file (or a link to one) that can be
// opened for reading; a folder, a FIFO, a device, a missing or a locked
// file give false, without waiting.
bool FileExists(const QString& path);

// The most bytes a working file of the application folder ("setsy.txt",
// "re.txt", "ifapp.txt", ...) is read with: the setting
// "files/working_file_bytes", set once the settings are read.
constexpr qint64 kDefaultWorkingFileBytes = 16 * 1024 * 1024;
void SetWorkingFileBytes(qint64 bytes);
qint64 WorkingFileBytes();

// Opens `path` for reading only when it is a regular file. A FIFO, a
// socket, a device or a folder is refused without waiting: the open does not
// block, and the type judged is that of what was opened, not of what the
// path named a moment before. A link to a regular file counts, unless
// `links` refuses every link at the path's last part.
enum class OpenedAs { Regular, Missing, NotRegular, Failed };
enum class Links { Follow, Refuse };
OpenedAs OpenRegularFile(const QString& path, QFile& file, Links links = Links::Follow);

// The system code page of the files, service pages and address files: GBK.
QString DecodeGbk(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);

// One line of the program's text files (address files, overflow files, the
// failure list): the text and CR LF, in GBK.
QByteArray GbkLine(const QString& text);

// The first line of a GBK text file (without its line end) within its
// first WorkingFileBytes(); "" when unreadable.
QString FirstGbkLine(const QString& path);
// Writes `text` as GBK, replacing the file through a temporary file renamed
// into place; false when the file could not be written.
bool WriteGbkFile(const QString& path, const QString& text);

}  // namespace rivulo
