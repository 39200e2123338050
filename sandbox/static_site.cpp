/*
 * Serves a folder as a catch-all route. ServeFolder fixes the folder's absolute path once; for
 * each request, FileFor maps the request path to a file below it, the file is read whole, and
 * ContentType picks its type from the suffix. Any path FileFor refuses, and any path that is not
 * an openable regular file, gets NotFound's fixed page.
 */
#include "static_site.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "server.h"

namespace sandbox {

namespace {

// Only the lowercased suffix decides, so "A.HTM" is served as GBK HTML; an unknown or missing
// suffix falls through to octet-stream.
const char* ContentType(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
      suffix == QLatin1String("asp"))
    return "text/html; charset=gbk";
  if (suffix == QLatin1String("txt")) return "text/plain; charset=gbk";
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
  if (suffix == QLatin1String("gif")) return "image/gif";
  if (suffix == QLatin1String("png")) return "image/png";
  return "application/octet-stream";
}

void NotFound(httplib::Response& res) {
  res.status = 404;
  res.set_content(
      "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n"
      "<center><h1>404 Not Found</h1></center>\r\n</body>\r\n</html>\r\n",
      "text/html");
}

// The file below `root` that `path` names, or "" when the path steps out of
// it or is not a plain path.
QString FileFor(const QString& root, QString path) {
  // An empty path or one ending in "/" gets "index.html" appended, e.g. "/shop/" becomes
  // "/shop/index.html".
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) path += QStringLiteral("index.html");
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // A "." or ".." part refuses the whole path instead of resolving it, so "/a/../b" gives ""
  // rather than "/b".
  for (const QString& part : parts) {
    if (part == QLatin1String(".") || part == QLatin1String("..") ||
        part.contains(QLatin1Char('\\')) || part.contains(QLatin1Char(':')) ||
        part.contains(QChar(0)))
      return QString();
  }
  // Empty parts are dropped, so "//a///b" maps to root + "/a/b".
  return parts.isEmpty() ? QString() : root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

}  // namespace

void ServeFolder(LoopbackServer& server, const QString& folder) {
  const QString root = QDir(folder).absolutePath();
  server.Fallback([root](const httplib::Request& req, httplib::Response& res) {
    const QString path = FileFor(root, QString::fromStdString(req.path));
    QFile file(path);
    // The isFile test makes a folder answer 404 even though QFile could open it.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
      NotFound(res);
      return;
    }
    const QByteArray bytes = file.readAll();
    // The bytes go out unchanged, without re-encoding, labelled with the suffix's type.
    res.set_content(bytes.constData(), static_cast<size_t>(bytes.size()), ContentType(path));
  });
}

}  // namespace sandbox
