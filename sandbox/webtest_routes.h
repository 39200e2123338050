// A host for exercising the HTTP layer: pages in both encodings, empty and
// error answers, slow and silent answers, redirects by status and by page
// script, and one body of each picture kind.
//
// Routes (the query is ignored unless named):
//   /gbk, /utf8            WebTestPageText() as GBK, as UTF-8
//   /bad-gbk, /bad-utf8    bytes that are no valid text in that encoding
//   /empty                 200 with an empty body
//   /status/404, /status/500  that status with WebTestErrorText() as body
//   /slow-once?ms=N        the first call for each distinct target waits N ms
//                          (default 1000) before answering WebTestPageText()
//                          as UTF-8; later calls answer at once
//   /slow?ms=N             every call waits N ms, then answers like /utf8
//   /silent                never answers (until the server stops)
//   /redirect              302 to /landing
//   /script-redirect       a page whose script sets location.href to /landing
//   /script-escape?to=X    a page whose script opens a new window on /landing
//                          and then moves to the address X (file:, data:,
//                          ftp: ... : addresses a browser page may refuse)
//   /landing               a small page
//   /pictures/photo.jpg, anim.gif, plain.bmp, image.png, icon.ico
//                          WebTestPicture("JPG"), ("GIF"), ("BMP"), ("PNG"), ("ICO")
//   /pictures/photo.webp, webp.jpg
//                          WebTestPicture("WEBP"), a WebP body under either name
//   /pictures/page.html    an HTML page (no picture)
//
// A slow or silent answer holds one of the host's few worker threads until
// it ends or the host stops: a test that asks for many of them uses a fresh
// host per test function.
#pragma once

#include <QByteArray>
#include <QString>

#include "server.h"

namespace sandbox {

// The text of /gbk, /utf8 and the slow routes: Chinese and ASCII.
QString WebTestPageText();
// The body of the /status routes.
QString WebTestErrorText();
// The bytes served for a picture kind "JPG", "GIF", "BMP", "PNG", "ICO" or
// "WEBP" (empty where Qt writes no WebP); empty for anything else.
QByteArray WebTestPicture(const QString& kind);
// The HTML body of /pictures/page.html.
QByteArray WebTestHtmlBody();

void RegisterWebTestRoutes(LoopbackServer& server);

}  // namespace sandbox
