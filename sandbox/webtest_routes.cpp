/*
 * Builds the bodies of a test host and registers its routes. The public functions produce the page
 * texts and picture bytes. The Register helpers turn these into std::string values once, at
 * registration, and capture them in each handler, so a request only copies prepared bytes.
 * Pictures come from one 8×6 sample image encoded per format, except GIF and ICO, which are
 * assembled by hand. The slow routes share a mutex-guarded count of calls per target and wait
 * through the host's Pause.
 */
#include "webtest_routes.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <mutex>

#include "files/files.h"

namespace sandbox {

namespace {

// The explicit length keeps embedded zero bytes of picture data, which a plain char* constructor
// would cut off.
std::string Bytes(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }

// A failed save, such as a format without a Qt writer, leaves bytes empty; that is how WEBP can
// come back empty.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A red picture with a blue 3×3 square at (2,1), so the encoders get more than one colour.
QImage Sample() {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QPainter painter(&image);
  painter.fillRect(2, 1, 3, 3, QColor(20, 90, 220));
  return image;
}

// Qt writes no GIF: the smallest well-formed one, a single white pixel.
QByteArray SmallGif() {
  return QByteArray::fromHex(
      "474946383961010001008000" "00ffffff000000" "21f90401000000002c"
      "000000000100010000020244" "01003b");
}

// An icon file of one image stored as PNG: directory "00 00 01 00 01 00",
// one 16-byte entry, then the image.
QByteArray SmallIcon() {
  const QByteArray png = Encoded(Sample(), "PNG");
  QByteArray icon = QByteArray::fromHex("000001000100");
  // Writes the low byte first, e.g. 32 becomes 0x20 0x00.
  const auto le16 = [&](int v) { icon.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
  const auto le32 = [&](qint64 v) {
    for (int i = 0; i < 4; ++i) icon.append(char((v >> (8 * i)) & 0xff));
  };
  // 8 and 6 match the size of Sample(); the colour count and the reserved byte are 0.
  icon.append(char(8)).append(char(6)).append(char(0)).append(char(0));  // width, height, colours
  le16(1);   // planes
  le16(32);  // bits per pixel
  // The entry's byte count of the PNG data that follows.
  le32(png.size());
  // Offset of the image data: the 6-byte directory plus one 16-byte entry, 22 bytes.
  le32(6 + 16);
  return icon + png;
}

// "ms=abc" keeps the fallback, "ms=-5" becomes 0, and "ms=250x" gives 250, since stoll stops at
// the first non-digit.
std::chrono::milliseconds WaitParameter(const httplib::Request& req, long long fallback) {
  long long ms = fallback;
  if (req.has_param("ms")) {
    try {
      ms = std::stoll(req.get_param_value("ms"));
    } catch (...) {
    }
  }
  return std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

}  // namespace

QString WebTestPageText() {
  return QString::fromUtf8("<html><head><title>宝贝详情</title></head>"
                           "<body><p>价格：￥128.00 包邮，库存 35 件</p></body></html>");
}

QString WebTestErrorText() {
  return QString::fromUtf8("<html><body><h1>页面不存在</h1></body></html>");
}

QByteArray WebTestPicture(const QString& kind) {
  // Matching is exact and case-sensitive, so "jpg" gets an empty result.
  if (kind == QLatin1String("JPG")) return Encoded(Sample(), "JPEG");
  if (kind == QLatin1String("GIF")) return SmallGif();
  if (kind == QLatin1String("BMP")) return Encoded(Sample(), "BMP");
  if (kind == QLatin1String("PNG")) return Encoded(Sample(), "PNG");
  if (kind == QLatin1String("ICO")) return SmallIcon();
  // Empty where Qt has no WebP writer.
  if (kind == QLatin1String("WEBP")) return Encoded(Sample(), "WEBP");
  return QByteArray();
}

QByteArray WebTestHtmlBody() {
  return QByteArrayLiteral("<html><head><title>not a picture</title></head><body>x</body></html>");
}

namespace {

// Pages in both encodings, pages with broken bytes, an empty page and error
// statuses.
void RegisterTextRoutes(LoopbackServer& server) {
  // The GBK bytes are encoded once here and shared by every request.
  const std::string gbk = Bytes(rivulo::EncodeGbk(WebTestPageText()));
  const std::string utf8 = Bytes(WebTestPageText().toUtf8());
  const std::string error = Bytes(WebTestErrorText().toUtf8());

  server.Get("/gbk", [gbk](const httplib::Request&, httplib::Response& res) {
    res.set_content(gbk, "text/html; charset=gbk");
  });
  server.Get("/utf8", [utf8](const httplib::Request&, httplib::Response& res) {
    res.set_content(utf8, "text/html; charset=utf-8");
  });
  // A lone lead byte before the end, and a lead byte followed by ASCII.
  server.Get("/bad-gbk", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string("ab\x81\x20\xfe", 5), "text/html; charset=gbk");
  });
  // A stray continuation byte, an overlong form, a truncated sequence.
  server.Get("/bad-utf8", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string("ab\x80\xc0\xaf\xe4\xb8", 7), "text/html; charset=utf-8");
  });
  server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(), "text/html");
  });
  // Registers /status/404 and /status/500; each handler captures its own status.
  for (int status : {404, 500}) {
    server.Get("/status/" + std::to_string(status),
               [status, error](const httplib::Request&, httplib::Response& res) {
                 res.status = status;
                 res.set_content(error, "text/html; charset=utf-8");
               });
  }
}

// Answers that take their time: once, always, or never.
void RegisterSlowRoutes(LoopbackServer& server) {
  const std::string utf8 = Bytes(WebTestPageText().toUtf8());
  // Shared so that the counter lives as long as the handler copies; the mutex is needed because
  // handlers run on several worker threads.
  auto calls = std::make_shared<std::pair<std::mutex, std::map<std::string, int>>>();
  LoopbackServer* host = &server;
  server.Get("/slow-once", [host, calls, utf8](const httplib::Request& req, httplib::Response& res) {
    int call = 0;
    {
      std::lock_guard<std::mutex> lock(calls->first);
      // Counted by req.target, which includes the query, so "/slow-once?ms=10" and
      // "/slow-once?ms=20" each wait once; counts are never reset.
      call = ++calls->second[req.target];
    }
    if (call == 1) host->Pause(WaitParameter(req, 1000));
    res.set_content(utf8, "text/html; charset=utf-8");
  });
  server.Get("/slow", [host, utf8](const httplib::Request& req, httplib::Response& res) {
    host->Pause(WaitParameter(req, 1000));
    res.set_content(utf8, "text/html; charset=utf-8");
  });
  server.Get("/silent", [host](const httplib::Request&, httplib::Response& res) {
    // Ten minutes outlast every wait of a test; Stop() ends it at once.
    host->Pause(std::chrono::minutes(10));
    // Only reached if the pause returns, so this 503 is the only status /silent can give.
    res.status = 503;
  });
}

// Redirects by status and by script, and where they land.
void RegisterRedirectRoutes(LoopbackServer& server) {
  server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/landing", 302);
  });
  server.Get("/script-redirect", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<html><head><script>location.href = '/landing';</script></head>"
        "<body>moving on</body></html>",
        "text/html");
  });
  server.Get("/script-escape", [](const httplib::Request& req, httplib::Response& res) {
    const std::string to = req.has_param("to") ? req.get_param_value("to") : "/landing";
    std::string quoted;
    for (const char c : to) {
      // Quote, backslash and "<" get a backslash, so X stays inside the script's string literal,
      // e.g. a'b becomes a\'b, and a "</script>" in X cannot close the script element.
      if (c == '\'' || c == '\\' || c == '<') quoted += '\\';
      quoted += c;
    }
    // window.open runs before the move, so one visit asks for both a new window and a navigation.
    res.set_content("<html><head><script>window.open('/landing'); location.href = '" + quoted +
                        "';</script></head><body>escaping</body></html>",
                    "text/html");
  });
  server.Get("/landing", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>landing</title></head><body>arrived</body></html>",
                    "text/html");
  });
}

// A picture of every kind, and a page where a picture is expected.
void RegisterPictureRoutes(LoopbackServer& server) {
  const struct {
    const char* path;
    const char* kind;
    const char* type;
  } pictures[] = {
      {"/pictures/photo.jpg", "JPG", "image/jpeg"},
      {"/pictures/anim.gif", "GIF", "image/gif"},
      {"/pictures/plain.bmp", "BMP", "image/bmp"},
      {"/pictures/image.png", "PNG", "image/png"},
      {"/pictures/icon.ico", "ICO", "image/x-icon"},
      // What today's picture hosts send: WebP, also under a ".jpg" name.
      {"/pictures/photo.webp", "WEBP", "image/webp"},
      {"/pictures/webp.jpg", "WEBP", "image/webp"},
  };
  // Each body is encoded once; an empty WEBP body is still served, with 200 and image/webp.
  for (const auto& picture : pictures) {
    const std::string body = Bytes(WebTestPicture(QString::fromLatin1(picture.kind)));
    const std::string type = picture.type;
    server.Get(picture.path, [body, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, type.c_str());
    });
  }
  const std::string html = Bytes(WebTestHtmlBody());
  server.Get("/pictures/page.html", [html](const httplib::Request&, httplib::Response& res) {
    res.set_content(html, "text/html");
  });
}

}  // namespace

void RegisterWebTestRoutes(LoopbackServer& server) {
  RegisterTextRoutes(server);
  RegisterSlowRoutes(server);
  RegisterRedirectRoutes(server);
  RegisterPictureRoutes(server);
}

}  // namespace sandbox
