#include "net/http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>

#include "config/config.h"
#include "files/files.h"
#include "text/text.h"

namespace rivulo {

QString PictureTypeOf(const QByteArray& body) {
  const auto byte = [&](int i) {
    return i < body.size() ? static_cast<unsigned char>(body[i]) : -1;
  };
  if (body.size() < 2) return QString();
  if (byte(0) == 255 && byte(1) == 216) return QStringLiteral("JPG");
  if (byte(0) == 71 && byte(1) == 73) return QStringLiteral("GIF");
  if (byte(0) == 66 && byte(1) == 77) return QStringLiteral("BMP");
  if (byte(0) == 137 && byte(1) == 80) return QStringLiteral("PNG");
  if (body.size() >= 5 && byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0 &&
      byte(4) == 1)
    return QStringLiteral("ICO");
  return QString();
}

bool IsWebAddress(QStringView address) {
  return address.startsWith(QLatin1String("http://")) ||
         address.startsWith(QLatin1String("https://"));
}

QString DecodeBytes(const QByteArray& bytes, const QString& charset) {
  QStringDecoder decoder(charset.toLatin1().constData());
  if (!decoder.isValid()) return QString();
  return decoder.decode(bytes);
}

Http::Http(std::chrono::milliseconds shortWait, std::chrono::milliseconds longWait, QObject* parent)
    : QObject(parent),
      manager_(new QNetworkAccessManager(this)),
      shortWait_(shortWait),
      longWait_(longWait) {
  // Every call stands on its own: no cookies are kept between calls.
  manager_->setCookieJar(nullptr);
  manager_->setAutoDeleteReplies(false);
}

Http::Http(const Config& config, QObject* parent)
    : Http(config.ShortWait(), config.LongWait(), parent) {
  SetLimits(config.Bytes(QStringLiteral("web/page_bytes")),
            config.Bytes(QStringLiteral("web/picture_bytes")));
  SetParallelPrefetches(config.Number(QStringLiteral("web/parallel_requests")));
  SetPrefetchBytes(config.Bytes(QStringLiteral("web/prefetch_bytes")));
  SetSpoolBytes(config.Bytes(QStringLiteral("web/spool_bytes")));
  SetExtraCaFile(config.Text(QStringLiteral("web/ca_file")));
  PictureConversion conversion;
  conversion.quality = config.Number(QStringLiteral("web/jpeg_quality"));
  conversion.maxPixels = config.Bytes(QStringLiteral("web/convert_max_pixels"));
  conversion.maxSide = config.Number(QStringLiteral("web/convert_max_side"));
  SetPictureConversion(conversion);
}

Http::~Http() = default;

void Http::SetWaits(std::chrono::milliseconds shortWait, std::chrono::milliseconds longWait) {
  shortWait_ = shortWait;
  longWait_ = longWait;
}

void Http::SetLimits(qint64 pageBytes, qint64 fileBytes) {
  pageBytes_ = pageBytes > 0 ? pageBytes : kDefaultPageBytes;
  fileBytes_ = fileBytes > 0 ? fileBytes : kDefaultFileBytes;
}

bool Http::SetExtraCaFile(const QString& path) {
  tls_.reset();
  if (path.isEmpty()) return true;
  const QList<QSslCertificate> extra = QSslCertificate::fromPath(path, QSsl::Pem);
  if (extra.isEmpty()) return false;
  // The system's certificates stay trusted: the file adds to them.
  tls_ = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
  tls_->setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
  return true;
}

void Http::SetResolver(std::unique_ptr<FinalAddressResolver> resolver) {
  resolver_ = std::move(resolver);
}

namespace {

// An answer counts when the server sent a whole HTTP answer, whatever its
// status: an error page is a body like any other. A refused or broken
// connection, or a body cut short, is no answer; passing on the part that
// arrived would store half a picture.
bool IsWholeAnswer(const QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  switch (reply.error()) {
    case QNetworkReply::NoError:
      return true;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
      return false;
    default:
      // Below ContentAccessDenied lie the connection and proxy failures;
      // from it on, the codes stand for HTTP error statuses.
      return reply.error() >= QNetworkReply::ContentAccessDenied;
  }
}

QNetworkRequest GetRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return request;
}

// Why a reply brought no whole answer, in the words shown in the failure
// reports. A certificate that does not verify ends the handshake: Qt then
// reports SslHandshakeFailedError with the verification's reason.
QString FailureOf(const QNetworkReply& reply, bool tooLong) {
  if (tooLong) return QStringLiteral("超出大小上限");
  if (reply.error() == QNetworkReply::SslHandshakeFailedError)
    return QStringLiteral("安全连接失败：") + reply.errorString();
  if (reply.error() == QNetworkReply::NoError) return QStringLiteral("回应不完整");
  return QStringLiteral("连接失败：") + reply.errorString();
}

const QString kTimedOut = QStringLiteral("超时");

// Takes what has arrived of `reply` into `body` within `limit`: an
// announced length or a body past it aborts the transfer and sets
// `tooLong`, after which nothing more is taken.
void TakeWithin(QNetworkReply& reply, QByteArray& body, qint64 limit, bool& tooLong) {
  if (tooLong) return;
  const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
  if ((announced.isValid() && announced.toLongLong() > limit) ||
      body.size() + reply.bytesAvailable() > limit) {
    tooLong = true;
    reply.abort();
    return;
  }
  body += reply.readAll();
}

// The address a download fetches: without its query part, which is never
// sent.
QString DownloadAddress(const QString& address) {
  const qsizetype query = address.indexOf(QLatin1Char('?'));
  return query < 0 ? address : address.left(query);
}

}  // namespace

namespace {

// A body that waits on disk; the file goes with it.
struct SpooledBody {
  QString path;
  qint64 size = 0;
  SpooledBody() = default;
  SpooledBody(const SpooledBody&) = delete;
  SpooledBody& operator=(const SpooledBody&) = delete;
  ~SpooledBody() { QFile::remove(path); }
};

const QString kNoAddress = QStringLiteral("网址无效");

// What a download's retry rule sends again: an answer that could not be
// stored as a picture (none whole, an empty body, an error status, a body
// that is no picture), unless the address is gone.
bool WantsRetry(const FetchAnswer& answer) {
  if (answer.whole && IsPermanentFailure(answer.status)) return false;
  return !answer.whole || answer.body.isEmpty() || answer.status >= 400 ||
         !IsStorablePicture(answer.body);
}

// Page fetches take any text that holds "http://" or "https://" somewhere
// (case-sensitive).
bool MayFetchPage(const QString& address) {
  return (address.contains(QLatin1String("http://")) ||
          address.contains(QLatin1String("https://"))) &&
         !TrimBlanks(address).isEmpty();
}

}  // namespace

FetchRequest DownloadRequest(const QString& address, std::chrono::milliseconds retryAfter) {
  FetchRequest request;
  request.address = IsWebAddress(address) ? DownloadAddress(address) : QString();
  request.mode = kLongWait;
  request.kind = FetchKind::Download;
  request.retryAfter = retryAfter;
  return request;
}

// One request, from the moment it is made until its answer is taken or it
// is dropped:
//
//   Waiting ──its turn, or taken──▶ OnWire ──answer, or 2nd time-out──▶ Settled
//      ▲                             │  ▲ │ 1st time-out: sent again       │
//      │                             │  └─┘                     taken: Unhold
//      │ pause over                  │ a download its retry rule sends again
//      └──────────── Paused ◀────────┘
//
// Only Take() and the handle's drop end it; nothing looks it up by address.
struct Http::Pending {
  enum class State { Waiting, OnWire, Paused, Settled };
  FetchRequest request;  // its limit resolved
  AheadDone done;
  State state = State::Waiting;
  QPointer<QNetworkReply> reply;
  QTimer deadline;
  QTimer pause;          // the pause before a download's retry
  int tries = 0;         // tries of this attempt: a time-out sends once more
  bool retried = false;  // the retry after the pause is this attempt
  bool sent = false;     // a try went on the wire
  bool firstIn = false;  // the first try is in
  bool taken = false;    // Take() has it
  bool held = false;     // its body counts among the answers in and not taken
  QByteArray body;       // what came of the try on the wire
  bool tooLong = false;
  FetchAnswer answer;
  std::unique_ptr<SpooledBody> spool;  // the body, when it waits on disk
  QEventLoop* waiter = nullptr;        // Take() waiting for the answer

  ~Pending() {
    if (!reply) return;
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
  }
};

Http::Ahead& Http::Ahead::operator=(Ahead&& other) noexcept {
  if (this != &other) {
    Drop();
    http_ = std::move(other.http_);
    pending_ = std::move(other.pending_);
  }
  return *this;
}

void Http::Ahead::Drop() {
  const std::shared_ptr<Pending> pending = std::move(pending_);
  if (pending && http_) http_->Cancel(*pending);
  http_ = nullptr;
}

QNetworkReply* Http::Send(QNetworkRequest request) {
  if (tls_) request.setSslConfiguration(*tls_);
  return manager_->get(request);
}

FetchRequest Http::PageRequest(const QString& address, WaitMode mode) const {
  FetchRequest request;
  request.address = MayFetchPage(address) ? address : QString();
  request.mode = mode;
  request.kind = FetchKind::Page;
  request.limit = pageBytes_;
  return request;
}

FetchRequest Http::BytesRequest(const QString& address, WaitMode mode, qint64 limit) const {
  FetchRequest request = PageRequest(address, mode);
  request.kind = FetchKind::Bytes;
  request.limit = limit > 0 ? limit : fileBytes_;
  return request;
}

std::shared_ptr<Http::Pending> Http::NewPending(const FetchRequest& request, AheadDone done) {
  if (request.address.isEmpty() || !QUrl(request.address, QUrl::TolerantMode).isValid())
    return nullptr;
  auto pending = std::make_shared<Pending>();
  pending->request = request;
  if (pending->request.limit <= 0)
    pending->request.limit = request.kind == FetchKind::Page ? pageBytes_ : fileBytes_;
  pending->done = std::move(done);
  pending->pause.setSingleShot(true);
  pending->pause.setTimerType(Qt::PreciseTimer);
  const std::weak_ptr<Pending> weak = pending;
  connect(&pending->pause, &QTimer::timeout, this, [this, weak] {
    if (const auto p = weak.lock()) EndPause(p);
  });
  pending->deadline.setSingleShot(true);
  pending->deadline.setTimerType(Qt::PreciseTimer);
  connect(&pending->deadline, &QTimer::timeout, this, [this, weak] {
    const auto p = weak.lock();
    if (!p || p->state != Pending::State::OnWire) return;
    p->reply->disconnect(this);
    p->reply->abort();
    // Deleted later: the abort may still be delivering its own signals.
    p->reply->deleteLater();
    p->reply = nullptr;
    if (p->tries < 2) return Start(p);
    FetchAnswer answer;
    answer.failure = kTimedOut;
    Finished(p, std::move(answer));
  });
  return pending;
}

Http::Ahead Http::SendAhead(const FetchRequest& request, AheadDone done) {
  Ahead ahead;
  ahead.pending_ = NewPending(request, std::move(done));
  if (!ahead.pending_) return ahead;
  ahead.http_ = this;
  queue_.push_back(ahead.pending_);
  StartWaiting();
  return ahead;
}

void Http::Start(const std::shared_ptr<Pending>& pending) {
  if (pending->state != Pending::State::OnWire) ++onWire_;
  pending->state = Pending::State::OnWire;
  pending->sent = true;
  ++pending->tries;
  ++requestsSent_;
  QNetworkRequest request = GetRequest(QUrl(pending->request.address, QUrl::TolerantMode));
  if (pending->request.ownRedirects)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
  pending->reply = Send(request);
  // Qt's network thread would otherwise keep reading while this thread is
  // busy: a body without end could fill memory before the limit is seen.
  pending->reply->setReadBufferSize(pending->request.limit + 1);
  pending->body.clear();
  pending->tooLong = false;
  const std::weak_ptr<Pending> weak = pending;
  // The body is taken as it comes, within the byte limit: one that goes
  // past it is aborted and fails.
  const auto take = [weak] {
    const auto p = weak.lock();
    if (!p || p->state != Pending::State::OnWire || !p->reply) return;
    TakeWithin(*p->reply, p->body, p->request.limit, p->tooLong);
  };
  connect(pending->reply, &QNetworkReply::metaDataChanged, this, take);
  connect(pending->reply, &QNetworkReply::readyRead, this, take);
  connect(pending->reply, &QNetworkReply::finished, this, [this, weak, take] {
    const auto p = weak.lock();
    if (!p || p->state != Pending::State::OnWire || !p->reply) return;
    p->deadline.stop();
    take();
    QNetworkReply* reply = p->reply;
    p->reply = nullptr;
    // The reply is done with; it may be inside its own signal.
    reply->deleteLater();
    FetchAnswer answer;
    answer.tooLong = p->tooLong;
    if (p->tooLong || !IsWholeAnswer(*reply)) {
      answer.failure = FailureOf(*reply, p->tooLong);
    } else {
      answer.whole = true;
      answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      answer.body = std::move(p->body);
      if (p->request.ownRedirects)
        answer.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    }
    Finished(p, std::move(answer));
  });
  pending->deadline.start(pending->request.mode == kShortWait ? shortWait_ : longWait_);
}

void Http::Finished(const std::shared_ptr<Pending>& pending, FetchAnswer answer) {
  --onWire_;
  const bool first = !pending->firstIn;
  pending->firstIn = true;
  const AheadDone done = first ? std::move(pending->done) : AheadDone();
  pending->done = {};
  const QByteArray came = answer.body;
  const bool whole = answer.whole;
  const FetchRequest& request = pending->request;
  pending->answer = std::move(answer);
  if (request.kind == FetchKind::Download && request.retryAfter.count() > 0 &&
      !pending->retried && WantsRetry(pending->answer) &&
      (!request.mayRetry || request.mayRetry())) {
    // The pause runs while other requests go on; the first answer stands
    // should the retry not be sent after all.
    pending->retried = true;
    pending->tries = 0;
    pending->state = Pending::State::Paused;
    pending->pause.start(request.retryAfter);
  } else {
    pending->state = Pending::State::Settled;
    if (!pending->taken) Spool(*pending);
    if (pending->waiter) pending->waiter->quit();
  }
  StartWaiting();
  if (done) done(came, whole);
}

void Http::EndPause(const std::shared_ptr<Pending>& pending) {
  if (pending->state != Pending::State::Paused) return;
  if (pending->request.mayRetry && !pending->request.mayRetry()) {
    pending->state = Pending::State::Settled;
    if (!pending->taken) Spool(*pending);
    if (pending->waiter) pending->waiter->quit();
    return;
  }
  pending->state = Pending::State::Waiting;
  if (pending->taken) return Start(pending);
  // Older than every request still waiting: it goes first.
  queue_.push_front(pending);
  StartWaiting();
}

void Http::Cancel(Pending& pending) {
  pending.done = {};
  pending.deadline.stop();
  pending.pause.stop();
  if (pending.sent && !pending.taken) ++sentAndDropped_;
  switch (pending.state) {
    case Pending::State::Waiting:
      queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                  [&](const auto& waiting) { return waiting.get() == &pending; }),
                   queue_.end());
      break;
    case Pending::State::OnWire:
      --onWire_;
      if (pending.reply) {
        pending.reply->disconnect(this);
        pending.reply->abort();
        pending.reply->deleteLater();
        pending.reply = nullptr;
      }
      break;
    case Pending::State::Paused:
      break;
    case Pending::State::Settled:
      if (pending.held) {
        if (pending.spool) spooledBytes_ -= pending.spool->size;
        else heldBytes_ -= pending.answer.body.size();
        pending.held = false;
      }
      pending.spool.reset();
      break;
  }
  pending.state = Pending::State::Settled;
  StartWaitingLater();
}

void Http::StartWaiting() {
  while (!queue_.empty() && onWire_ < parallel_ && heldBytes_ < prefetchBytes_ &&
         spooledBytes_ < spoolBytes_) {
    const std::shared_ptr<Pending> next = queue_.front();
    queue_.pop_front();
    Start(next);
  }
}

void Http::StartWaitingLater() {
  if (startQueued_) return;
  startQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    startQueued_ = false;
    StartWaiting();
  });
}

// An answer that came in ahead of its taking waits on disk when it can.
void Http::Spool(Pending& pending) {
  pending.held = true;
  QByteArray& body = pending.answer.body;
  const auto inMemory = [&] { heldBytes_ += body.size(); };
  if (spoolFolder_.isEmpty() || body.isEmpty()) return inMemory();
  QTemporaryFile file(JoinPath(spoolFolder_, QStringLiteral(".ahead-XXXXXX")));
  if (!file.open()) return inMemory();
  // Named, and closed until taken: many items ahead must not hold a
  // descriptor each.
  auto spool = std::make_unique<SpooledBody>();
  spool->path = file.fileName();
  file.setAutoRemove(false);
  // What is read back must be what came: a file cut short is not taken.
  if (file.write(body) != body.size() || !file.flush() || file.size() != body.size())
    return inMemory();
  spool->size = body.size();
  spooledBytes_ += spool->size;
  pending.spool = std::move(spool);
  body = QByteArray();
}

void Http::Unhold(Pending& pending) {
  if (!pending.held) return;
  pending.held = false;
  if (!pending.spool) {
    heldBytes_ -= pending.answer.body.size();
  } else {
    // A file that no longer gives back what came is a failed answer.
    const qint64 size = pending.spool->size;
    spooledBytes_ -= size;
    QFile file(pending.spool->path);
    pending.answer.body = file.open(QIODevice::ReadOnly) ? file.read(size + 1) : QByteArray();
    if (pending.answer.body.size() != size) {
      pending.answer = FetchAnswer();
      pending.answer.failure = QStringLiteral("暂存文件读不回");
    }
    pending.spool.reset();
  }
  StartWaiting();
}

FetchAnswer Http::Take(Ahead& ahead) {
  const std::shared_ptr<Pending> pending = std::move(ahead.pending_);
  ahead.http_ = nullptr;
  if (!pending) {
    FetchAnswer none;
    none.failure = kNoAddress;
    return none;
  }
  pending->taken = true;
  if (pending->state == Pending::State::Waiting) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), pending), queue_.end());
    Start(pending);
  }
  // The answer and the end of a pause come from the event loop.
  while (pending->state != Pending::State::Settled) {
    QEventLoop loop;
    pending->waiter = &loop;
    loop.exec();
    pending->waiter = nullptr;
  }
  Unhold(*pending);
  return std::move(pending->answer);
}

FetchAnswer Http::TakeAndRecord(Ahead& ahead) {
  FetchAnswer answer = Take(ahead);
  lastTooLong_ = answer.tooLong;
  lastFailure_ = answer.whole ? QString() : answer.failure;
  return answer;
}

Http::Ahead Http::SendNow(const FetchRequest& request) {
  Ahead ahead;
  ahead.pending_ = NewPending(request, {});
  if (ahead.pending_) ahead.http_ = this;
  return ahead;
}

FetchAnswer Http::Fetch(const FetchRequest& request) {
  Ahead ahead = SendNow(request);
  return TakeAndRecord(ahead);
}

QString Http::FetchPageText(const QString& address, WaitMode mode) {
  if (!MayFetchPage(address)) return QString();
  Ahead ahead = SendNow(PageRequest(address, mode));
  return PageText(ahead);
}

QString Http::FetchPageTextUtf8(const QString& address, WaitMode mode) {
  if (!MayFetchPage(address)) return QString();
  Ahead ahead = SendNow(PageRequest(address, mode));
  return PageTextUtf8(ahead);
}

QString Http::PageText(Ahead& ahead) {
  const FetchAnswer answer = TakeAndRecord(ahead);
  if (!answer.whole || answer.body.isEmpty()) return QString();
  return DecodeGbk(answer.body);
}

QString Http::PageTextUtf8(Ahead& ahead) {
  const FetchAnswer answer = TakeAndRecord(ahead);
  if (!answer.whole || answer.body.isEmpty()) return QString();
  return DecodeBytes(answer.body, QStringLiteral("utf-8"));
}

Http::PageAnswer Http::FetchPage(const QString& address, WaitMode mode) {
  if (!MayFetchPage(address)) return PageAnswer();
  Ahead ahead = SendNow(PageRequest(address, mode));
  return Page(ahead);
}

Http::PageAnswer Http::Page(Ahead& ahead) {
  PageAnswer page;
  const FetchAnswer answer = TakeAndRecord(ahead);
  if (!answer.whole) return page;
  page.text = DecodeGbk(answer.body);
  page.normal = answer.status < 400;
  return page;
}

Http::LeadAnswer Http::FollowLink(const QString& address, WaitMode mode, int redirects,
                                  const std::function<bool(const QString&)>& enough) {
  LeadAnswer answer;
  QUrl url(address, QUrl::TolerantMode);
  for (int hop = 0;; ++hop) {
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
      return answer;
    FetchRequest request;
    request.address = url.toString(QUrl::FullyEncoded);
    request.mode = mode;
    request.limit = pageBytes_;
    // Each redirect is read here: its target may be all the caller needs.
    request.ownRedirects = true;
    const FetchAnswer got = Fetch(request);
    if (!got.whole) return answer;
    if (!got.redirect.isValid()) {
      answer.ok = true;
      answer.finalAddress = url.toString(QUrl::FullyEncoded);
      answer.text = DecodeBytes(got.body, QStringLiteral("utf-8"));
      return answer;
    }
    const QUrl next = url.resolved(got.redirect);
    if (hop >= redirects || (scheme == QLatin1String("https") && next.scheme() != scheme))
      return answer;
    url = next;
    if (enough && enough(url.toString(QUrl::FullyEncoded))) {
      answer.ok = true;
      answer.finalAddress = url.toString(QUrl::FullyEncoded);
      return answer;
    }
  }
}

QByteArray Http::FetchBytes(const QString& address, WaitMode mode, qint64 limit) {
  if (!MayFetchPage(address)) return QByteArray();
  Ahead ahead = SendNow(BytesRequest(address, mode, limit));
  return Bytes(ahead);
}

QByteArray Http::Bytes(Ahead& ahead) {
  const FetchAnswer answer = TakeAndRecord(ahead);
  return answer.whole ? answer.body : QByteArray();
}

QString Http::DownloadFile(const QString& address, const QString& targetPath) {
  return DownloadFile(DownloadRequest(address), targetPath);
}

QString Http::DownloadFile(const FetchRequest& request, const QString& targetPath) {
  if (request.address.isEmpty()) {
    lastFailure_.clear();
    return QString();
  }
  Ahead ahead = SendNow(request);
  return DownloadFile(ahead, targetPath);
}

QString Http::DownloadFile(Ahead& ahead, const QString& targetPath) {
  return Store(TakeAndRecord(ahead), targetPath);
}

QString Http::Store(FetchAnswer answer, const QString& targetPath) {
  lastDownloadStatus_ = answer.whole ? answer.status : 0;
  if (!answer.whole || answer.body.isEmpty()) return QString();
  const int status = answer.status;
  QByteArray body = std::move(answer.body);

  QString type = PictureTypeOf(body);
  QString path = targetPath;
  const QString ending = targetPath.right(4);
  // An error answer is no picture, whatever its body; a program or archive
  // is stored as it came (its signature is what decides).
  const bool program = ending == QLatin1String(".exe") || ending == QLatin1String(".rar");
  if (!program && status >= 400) return QString();
  if (!program && type.isEmpty()) {
    // Decoded only now: an error answer was never read as a picture.
    QByteArray jpeg = ListingJpegOf(body, conversion_);
    if (!jpeg.isEmpty()) {
      body = std::move(jpeg);
      type = QStringLiteral("JPG");
    }
  }
  if (ending == QLatin1String(".tbi")) {
    type = type.isEmpty() ? QString() : QStringLiteral("1");
  } else if (program) {
    type = QStringLiteral("1");
  } else {
    // The file name begins after the last separator of either kind: a
    // folder chosen in a file dialog ("C:/data") joined with a native "\"
    // mixes both, and a dot in a folder name is no extension.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (dot > separator)
      path = path.left(dot) + QLatin1Char('.') + type;
    else
      path = path + QLatin1Char('.') + type;
  }
  if (type.isEmpty()) return QString();

  // Through a temporary file renamed into place: a failed write never leaves
  // a half-written or emptied file under the target name, and a file that
  // could not be written is not reported as stored.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  if (file.write(body) != body.size()) {
    file.cancelWriting();
    return QString();
  }
  if (!file.commit()) return QString();
  return type;
}

QString Http::ResolveFinalAddress(const QString& address) {
  if (!IsWebAddress(address)) return QString();
  if (!resolver_ && resolverFactory_) resolver_ = resolverFactory_();
  if (!resolver_) return QString();
  return resolver_->Resolve(address, longWait_);
}

}  // namespace rivulo
