// The one network access point of the program.
//
// Every page, answer, picture and redirect goes through an Http object. The
// calls block their caller but not the window: a wait runs a local event loop
// until the reply finishes or the deadline passes, so the window stays
// responsive and an idle wait costs no processor time. Failures are never
// raised: a failed fetch gives "", a failed download "".
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "web/picturebody.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSslConfiguration;

namespace rivulo {

class Config;

// 2 selects the short wait; every other value the long wait.
using WaitMode = int;
constexpr WaitMode kShortWait = 2;
constexpr WaitMode kLongWait = 1;

// Picture type codes: "JPG", "GIF", "BMP", "PNG", "ICO", or "" when the first
// bytes name none of them.
QString PictureTypeOf(const QByteArray& body);

// Whether `address` begins with "http://" or "https://": the addresses a
// fetch or download takes. Nothing turns one into the other: an https
// address that cannot be fetched safely fails, it is never tried over http.
bool IsWebAddress(QStringView address);

// Decodes bytes by character-set name ("utf-8", "GBK").
QString DecodeBytes(const QByteArray& bytes, const QString& charset);

// An answer that a second try would only repeat: the address is gone (404,
// 410). A dropped connection, a time-out or a server error may pass.
inline bool IsPermanentFailure(int status) { return status == 404 || status == 410; }

class FinalAddressResolver;

constexpr qint64 kDefaultPageBytes = 16 * 1024 * 1024;
constexpr qint64 kDefaultFileBytes = 32 * 1024 * 1024;

class Http : public QObject {
  Q_OBJECT
 public:
  Http(std::chrono::milliseconds shortWait, std::chrono::milliseconds longWait,
       QObject* parent = nullptr);
  explicit Http(const Config& config, QObject* parent = nullptr);
  ~Http() override;

  // GET `address` and decode the body as GBK. "" when the address lacks
  // "http://" and "https://" or is blank, on time-out after one retry, on a network error or
  // an empty body. The HTTP status is not examined.
  QString FetchPageText(const QString& address, WaitMode mode);
  // The same, decoding the body as UTF-8.
  QString FetchPageTextUtf8(const QString& address, WaitMode mode);
  // The body's bytes as they came, for files that are no page and no
  // picture; "" on the failures of FetchPageText. `limit` bytes at most
  // (0: web/picture_bytes).
  QByteArray FetchBytes(const QString& address, WaitMode mode, qint64 limit = 0);

  // What a page fetch brought: its text (GBK) and whether the host answered
  // normally, with a whole answer and a status below 400. An error page has
  // a text, but it is not the page asked for.
  struct PageAnswer {
    QString text;
    bool normal = false;
  };
  PageAnswer FetchPage(const QString& address, WaitMode mode);

  // Where a link leads: a GET of an http:// or https:// `address`, and of
  // each redirect target in turn, at most `redirects` redirects (none from
  // https to http). A target for which `enough` says true is not fetched:
  // the walk ends on it. `finalAddress` is the address the walk ended on,
  // `text` the body (UTF-8) of a last answer that was no redirect ("" when
  // the walk ended on a target). `ok` is false when an answer did not come
  // whole, the body went past the page limit or the redirects ran out.
  struct LeadAnswer {
    QString finalAddress;
    QString text;
    bool ok = false;
  };
  LeadAnswer FollowLink(const QString& address, WaitMode mode, int redirects,
                        const std::function<bool(const QString&)>& enough = {});

  // Downloads `address` (without its query part) and stores the body under a
  // name derived from `targetPath`; gives the picture type code of what was
  // stored, "1" for a ".tbi", ".exe" or ".rar" target stored under its own
  // name, or "" when nothing was stored. A picture is not stored from an
  // answer with an error status, nor a ".tbi" (a picture under a neutral
  // name) whose body is no picture: an error page must not pass for a
  // picture. An ".exe" or ".rar" is stored whatever the status.
  // A picture body the listing tools do not read (WebP, AVIF where Qt reads
  // it) is stored as a JPEG (SetPictureConversion), with the type code "JPG"
  // or, for a ".tbi", "1".
  // The file is written through a temporary file renamed into place.
  QString DownloadFile(const QString& address, const QString& targetPath);
  // The HTTP status of the last DownloadFile's answer; 0 when none came.
  int LastDownloadStatus() const { return lastDownloadStatus_; }

  // The address a browser engine shows after loading `address` and following
  // its redirects, page-script redirects included; "" unless the address
  // begins with "http://" or "https://", and "" without a resolver (see
  // SetResolverFactory).
  QString ResolveFinalAddress(const QString& address);

  void SetWaits(std::chrono::milliseconds shortWait, std::chrono::milliseconds longWait);
  // The most bytes a page or gateway answer, and a downloaded file
  // (DownloadFile, FetchBytes), may have. A transfer that goes past its limit is aborted and fails
  // like a network error: no host can make the program hold an endless body.
  void SetLimits(qint64 pageBytes, qint64 fileBytes);
  // Replaces the browser engine (tests without one).
  void SetResolver(std::unique_ptr<FinalAddressResolver> resolver);
  // How the resolver is made when the first address is resolved. Only what
  // needs the browser engine (the add action's list walk) links it and
  // sets its factory here.
  using ResolverFactory = std::function<std::unique_ptr<FinalAddressResolver>()>;
  void SetResolverFactory(ResolverFactory factory) { resolverFactory_ = std::move(factory); }
  bool HasResolverFactory() const { return bool(resolverFactory_); }

  // Fetching ahead. Prefetch sends the GET of `address` now, under the same
  // wait and time-out rule as a fetch, and keeps the answer; the next fetch
  // or download of the same address and wait takes it instead of sending
  // again, waiting for it in the event loop if it has not come yet. Several
  // prefetches of one address are kept apart and taken in turn. At most
  // SetParallelPrefetches() of them are on the wire at once, the rest wait
  // their turn in order, and none goes on the wire while the answers
  // already in and not taken hold SetPrefetchBytes() bytes or more (a fetch
  // that takes a prefetch not yet sent sends it at once). `done`, when
  // given, is called from the event loop with the body and whether a whole
  // answer came. False, and nothing is sent nor called, when the address is
  // no address.
  using PrefetchDone = std::function<void(const QByteArray& body, bool ok)>;
  bool Prefetch(const QString& address, WaitMode mode, PrefetchDone done = {});
  // The same for the body a DownloadFile of `address` would fetch. When what
  // comes back could not be stored as a picture (no whole answer, an error
  // status, no picture), the download is sent ahead once more after
  // `retryAfter` (none when zero), so that the pause of its retry is spent
  // while other items are gathered. `done` is called when the first try
  // is in.
  bool PrefetchDownload(const QString& address, std::chrono::milliseconds retryAfter = {},
                        PrefetchDone done = {});
  // The same for the bytes a FetchBytes of `address` would fetch.
  bool PrefetchBytes(const QString& address, WaitMode mode);
  // True when a download of `address` was sent ahead and not taken yet.
  bool DownloadSentAhead(const QString& address) const;
  // Forgets every prefetch not taken; those on the wire are cancelled.
  void DropPrefetches();
  void SetParallelPrefetches(int count) { parallel_ = qMax(1, count); }
  void SetPrefetchBytes(qint64 bytes) { prefetchBytes_ = qMax<qint64>(1, bytes); }
  // Where answers sent ahead wait for their fetch: each body that comes in
  // goes to a temporary file there (removed when taken or dropped) and is
  // read back when the fetch or download takes it, so that many items can
  // be fetched ahead without holding their answers and pictures in memory. "" (the default), or a
  // file that cannot be written, keeps the body in memory.
  void SetSpoolFolder(const QString& folder) { spoolFolder_ = folder; }
  // The most bytes waiting there: past it nothing more is sent ahead until
  // the program takes some.
  void SetSpoolBytes(qint64 bytes) { spoolBytes_ = qMax<qint64>(1, bytes); }
  qint64 SpooledBytes() const { return spooledBytes_; }
  // Bytes of the answers sent ahead that are in and not taken yet.
  qint64 PrefetchedBytes() const { return heldBytes_; }
  // Certificates trusted beside the system's for https: those of the PEM
  // file `path` ("" trusts the system's alone). Certificates are always
  // verified; a connection whose certificate does not verify fails like a
  // refused one. False when the file gives no certificate (the system's
  // alone are trusted then).
  bool SetExtraCaFile(const QString& path);
  void SetPictureConversion(const PictureConversion& conversion) { conversion_ = conversion; }
  // Why the last fetch or download got no answer: a refused or broken
  // connection, a certificate that did not verify, a time-out, a body past
  // its limit (each with the network layer's words). "" when it succeeded
  // or the host answered (an error status or a body that is no picture is
  // an answer, and says so itself).
  QString LastFailure() const { return lastFailure_; }

  // Whether the last fetch or download failed for going past its byte limit
  // (a page then is no blank page to be tried in the browser engine).
  bool LastBodyTooLong() const { return lastTooLong_; }

  // Requests put on the wire so far (retries included).
  quint64 RequestsSent() const { return requestsSent_; }

 private:
  // `status`, when given, receives the HTTP status of the answer (0 when
  // there was none).
  QByteArray Fetch(const QString& address, WaitMode mode, qint64 limit, bool* ok,
                   int* status = nullptr);

  struct Pending;
  // The prefetch asked for; null when the address is no address.
  std::shared_ptr<Pending> PrefetchWithin(const QString& address, WaitMode mode, qint64 limit,
                                          PrefetchDone done);
  void Start(const std::shared_ptr<Pending>& pending);
  void RetryLater(const std::shared_ptr<Pending>& failed);
  void Settle(const std::shared_ptr<Pending>& pending, bool ok, int status, QByteArray body,
              QString failure = {});
  QNetworkReply* Get(const QString& address);
  // Every request goes out through here, with the certificates this object
  // trusts.
  QNetworkReply* Send(QNetworkRequest request);
  void Spool(Pending& pending);
  void StartWaiting();

  QNetworkAccessManager* manager_;
  std::deque<std::shared_ptr<Pending>> prefetches_;  // in the order they were asked for
  int onWire_ = 0;
  int parallel_ = 5;
  qint64 prefetchBytes_ = 64 * 1024 * 1024;
  qint64 heldBytes_ = 0;  // bodies in and not taken
  QString spoolFolder_;
  qint64 spoolBytes_ = 1024LL * 1024 * 1024;
  qint64 spooledBytes_ = 0;  // bodies waiting in the spool folder
  std::chrono::milliseconds shortWait_;
  std::chrono::milliseconds longWait_;
  qint64 pageBytes_ = kDefaultPageBytes;
  qint64 fileBytes_ = kDefaultFileBytes;
  std::unique_ptr<FinalAddressResolver> resolver_;
  ResolverFactory resolverFactory_;
  quint64 requestsSent_ = 0;
  bool lastTooLong_ = false;
  int lastDownloadStatus_ = 0;
  QString lastFailure_;
  PictureConversion conversion_;
  std::unique_ptr<QSslConfiguration> tls_;  // null: the system's defaults
};

// Loads an address in a browser engine and reports the final address.
class FinalAddressResolver {
 public:
  virtual ~FinalAddressResolver() = default;
  virtual QString Resolve(const QString& address, std::chrono::milliseconds deadline) = 0;
};

}  // namespace rivulo
