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
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "net/picturebody.h"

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

// What one request asks for. Every fetch, download and request sent ahead
// is one of these; the kind says which byte limit holds and how the answer
// is judged.
enum class FetchKind {
  Page,      // a page or gateway answer, within the page limit
  Bytes,     // a file that is no page and no picture, within the file limit
  Download,  // a file to store (DownloadFile), within the file limit
};
struct FetchRequest {
  QString address;
  WaitMode mode = kLongWait;
  FetchKind kind = FetchKind::Page;
  qint64 limit = 0;  // the most bytes of the body; 0: the limit of the kind
  // A download whose answer could not be stored as a picture (no whole
  // answer, an error status, a body that is no picture) is sent once more
  // after this pause; never one that is gone (404, 410). Zero: no retry.
  std::chrono::milliseconds retryAfter{0};
  // Asked when the retry would be sent; false keeps the first answer (the
  // program is closing).
  std::function<bool()> mayRetry;
  // A redirect is an answer of its own (FollowLink reads each one), not
  // followed.
  bool ownRedirects = false;
};

// The request a DownloadFile of `address` sends: the address without its
// query part, which is never sent.
FetchRequest DownloadRequest(const QString& address, std::chrono::milliseconds retryAfter = {});

// What one request brought, after its retries.
struct FetchAnswer {
  QByteArray body;
  bool whole = false;    // a whole HTTP answer came, whatever its status
  int status = 0;        // its HTTP status; 0 when none came
  QString failure;       // why no whole answer came ("" when one did)
  bool tooLong = false;  // the body went past its limit
  QUrl redirect;         // with FetchRequest::ownRedirects: the target a redirect named
};

class Http : public QObject {
  Q_OBJECT
  struct Pending;

 public:
  Http(std::chrono::milliseconds shortWait, std::chrono::milliseconds longWait,
       QObject* parent = nullptr);
  explicit Http(const Config& config, QObject* parent = nullptr);
  ~Http() override;

  // A request sent ahead, owned by whoever sent it. Take() gives its
  // answer; dropping the handle untaken cancels the request (aborted on
  // the wire, its spooled body removed). Moves, never copies. An empty
  // handle stands for a request that could not be made (no address).
  class Ahead {
   public:
    Ahead() = default;
    Ahead(Ahead&& other) noexcept = default;
    Ahead& operator=(Ahead&& other) noexcept;
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;
    ~Ahead() { Drop(); }
    explicit operator bool() const { return bool(pending_); }
    // Cancels the request; the handle is empty afterwards.
    void Drop();

   private:
    friend class Http;
    QPointer<Http> http_;
    std::shared_ptr<Pending> pending_;
  };

  // Called from the event loop, once, when the first try of a request sent
  // ahead is in: its body and whether a whole answer came.
  using AheadDone = std::function<void(const QByteArray& body, bool whole)>;
  // Sends `request` ahead under the same time-out and retry rules as a
  // fetch. At most SetParallelPrefetches() requests sent ahead are on the
  // wire at once, the rest wait their turn in order, and none goes on the
  // wire while the answers in and not taken hold SetPrefetchBytes() bytes
  // or more (or the spool SetSpoolBytes()). A request that is taken before
  // it went on the wire is sent at once. Empty when the address is none.
  Ahead SendAhead(const FetchRequest& request, AheadDone done = {});
  // Waits in the event loop for the answer of `ahead` and gives it; the
  // handle is empty afterwards. An empty handle gives a failed answer.
  FetchAnswer Take(Ahead& ahead);
  // Send and take: the one way every request of this object goes.
  FetchAnswer Fetch(const FetchRequest& request);

  // GET `address` and decode the body as GBK. "" when the address lacks
  // "http://" and "https://" or is blank, on time-out after one retry, on a network error or
  // an empty body. The HTTP status is not examined.
  QString FetchPageText(const QString& address, WaitMode mode);
  // The same, decoding the body as UTF-8.
  QString FetchPageTextUtf8(const QString& address, WaitMode mode);
  // The text of a page answer taken from `ahead`, decoded as FetchPageText
  // and FetchPageTextUtf8 do.
  QString PageText(Ahead& ahead);
  QString PageTextUtf8(Ahead& ahead);
  // The body's bytes as they came, for files that are no page and no
  // picture; "" on the failures of FetchPageText. `limit` bytes at most
  // (0: web/picture_bytes).
  QByteArray FetchBytes(const QString& address, WaitMode mode, qint64 limit = 0);
  QByteArray Bytes(Ahead& ahead);
  // The request of a page fetch of `address`; its address is "" (and a
  // send of it empty) when the text holds neither "http://" nor "https://"
  // or is blank.
  FetchRequest PageRequest(const QString& address, WaitMode mode) const;
  FetchRequest BytesRequest(const QString& address, WaitMode mode, qint64 limit = 0) const;

  // What a page fetch brought: its text (GBK) and whether the host answered
  // normally, with a whole answer and a status below 400. An error page has
  // a text, but it is not the page asked for.
  struct PageAnswer {
    QString text;
    bool normal = false;
  };
  PageAnswer FetchPage(const QString& address, WaitMode mode);
  PageAnswer Page(Ahead& ahead);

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
  // The same for a download request (its retry rule included), or for one
  // sent ahead (SendAhead of a DownloadRequest).
  QString DownloadFile(const FetchRequest& request, const QString& targetPath);
  QString DownloadFile(Ahead& ahead, const QString& targetPath);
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

  void SetParallelPrefetches(int count) { parallel_ = qMax(1, count); }
  void SetPrefetchBytes(qint64 bytes) { prefetchBytes_ = qMax<qint64>(1, bytes); }
  // Where answers sent ahead wait to be taken: each body that comes in
  // goes to a temporary file there (removed when taken or dropped) and is
  // read back when it is taken, so that many items can be fetched ahead
  // without holding their answers and pictures in memory. "" (the
  // default), or a file that cannot be written, keeps the body in memory.
  void SetSpoolFolder(const QString& folder) { spoolFolder_ = folder; }
  // The most bytes waiting there: past it nothing more is sent ahead until
  // the program takes some.
  void SetSpoolBytes(qint64 bytes) { spoolBytes_ = qMax<qint64>(1, bytes); }
  qint64 SpooledBytes() const { return spooledBytes_; }
  // Bytes of the answers sent ahead that are in and not taken yet.
  qint64 PrefetchedBytes() const { return heldBytes_; }
  // Requests sent ahead that went on the wire and were dropped untaken:
  // what was fetched in vain.
  quint64 SentAndDropped() const { return sentAndDropped_; }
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
  std::shared_ptr<Pending> NewPending(const FetchRequest& request, AheadDone done);
  // A handle of `request` that waits for no cap: its Take sends it.
  Ahead SendNow(const FetchRequest& request);
  // Puts the request on the wire; a time-out aborts it and sends it once
  // more. Counted on the wire until it settles or pauses.
  void Start(const std::shared_ptr<Pending>& pending);
  // The one end of every try: settles the request, or pauses it before the
  // retry its rule asks for.
  void Finished(const std::shared_ptr<Pending>& pending, FetchAnswer answer);
  void EndPause(const std::shared_ptr<Pending>& pending);
  void Cancel(Pending& pending);
  // Takes the body of a settled request out of the memory or spool
  // accounting, reading a spooled body back.
  void Unhold(Pending& pending);
  void Spool(Pending& pending);
  // Sends the waiting requests the caps allow; `later` from the event loop,
  // so that handles dropped together send nothing in between.
  void StartWaiting();
  void StartWaitingLater();
  // Every request goes out through here, with the certificates this object
  // trusts.
  QNetworkReply* Send(QNetworkRequest request);
  // Stores a download's answer under a name derived from `targetPath`.
  QString Store(FetchAnswer answer, const QString& targetPath);
  // Takes the answer and records what the Last... readers say.
  FetchAnswer TakeAndRecord(Ahead& ahead);

  QNetworkAccessManager* manager_;
  std::deque<std::shared_ptr<Pending>> queue_;  // sent ahead, not on the wire, in order
  int onWire_ = 0;
  quint64 sentAndDropped_ = 0;
  bool startQueued_ = false;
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
