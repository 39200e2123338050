// Files of the application folder and the system code page.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rivulo {

// The application folder (web/folders.h): the folder set here, else the one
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

// True when the file can be opened for reading and closed again; a folder, a
// missing or a locked file give false.
bool FileExists(const QString& path);

// The system code page of the files, service pages and address files: GBK.
QString DecodeGbk(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);

// One line of the program's text files (address files, overflow files, the
// failure list): the text and CR LF, in GBK.
QByteArray GbkLine(const QString& text);

// Reads a GBK text file whole; "" when it cannot be read.
QString ReadGbkFile(const QString& path);
// The first line of a GBK text file (without its line end); "" when unreadable.
QString FirstGbkLine(const QString& path);
// Writes `text` as GBK, replacing the file through a temporary file renamed
// into place; false when the file could not be written.
bool WriteGbkFile(const QString& path, const QString& text);

}  // namespace rivulo
