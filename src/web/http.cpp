#include "web/http.h"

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

#include "web/config.h"
#include "web/files.h"
#include "web/text.h"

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

// Runs the event loop until the reply finishes or the deadline passes. The
// deadline runs on the monotonic clock, so a change of the wall clock neither
// cuts a wait short nor stretches it; the wait sleeps in the event loop, so an
// idle wait costs no processor time while the window stays responsive.
bool WaitFor(QNetworkReply* reply, std::chrono::milliseconds wait) {
  if (reply->isFinished()) return true;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  deadline.start(wait);
  loop.exec();
  return reply->isFinished();
}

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

}  // namespace

// A GET sent ahead of its fetch.
struct Http::Pending {
  QString address;
  WaitMode mode = kLongWait;
  PrefetchDone done;
  std::unique_ptr<QNetworkReply> reply;
  QTimer deadline;
  qint64 limit = 0;      // the most bytes of the body
  bool tooLong = false;  // the body went past it
  int attempt = 0;
  std::chrono::milliseconds retryAfter{0};  // a failed download is sent once more
  QTimer pause;                             // the pause before a retry; active: not yet
  bool started = false;
  bool settled = false;
  bool taken = false;                  // a fetch has it; its body is no longer held here
  std::unique_ptr<SpooledBody> spool;  // the body, when it waits on disk
  bool ok = false;
  int status = 0;
  QByteArray body;
  QString failure;               // why no answer came
  QEventLoop* waiter = nullptr;  // a fetch waiting for the answer
};

// Every request goes out with the certificates this object trusts.
QNetworkReply* Http::Get(const QString& address) {
  return Send(GetRequest(QUrl(address, QUrl::TolerantMode)));
}

QNetworkReply* Http::Send(QNetworkRequest request) {
  if (tls_) request.setSslConfiguration(*tls_);
  return manager_->get(request);
}

bool Http::Prefetch(const QString& address, WaitMode mode, PrefetchDone done) {
  return PrefetchWithin(address, mode, pageBytes_, std::move(done)) != nullptr;
}

std::shared_ptr<Http::Pending> Http::PrefetchWithin(const QString& address, WaitMode mode,
                                                    qint64 limit, PrefetchDone done) {
  if (!QUrl(address, QUrl::TolerantMode).isValid()) return nullptr;
  auto pending = std::make_shared<Pending>();
  pending->address = address;
  pending->mode = mode;
  pending->limit = limit;
  pending->done = std::move(done);
  prefetches_.push_back(pending);
  StartWaiting();
  return pending;
}

bool Http::PrefetchBytes(const QString& address, WaitMode mode) {
  return PrefetchWithin(address, mode, fileBytes_, {}) != nullptr;
}

bool Http::PrefetchDownload(const QString& address, std::chrono::milliseconds retryAfter,
                            PrefetchDone done) {
  if (!IsWebAddress(address)) return false;
  const auto pending =
      PrefetchWithin(DownloadAddress(address), kLongWait, fileBytes_, std::move(done));
  if (!pending) return false;
  // Set before the answer can come: that is only from the event loop.
  pending->retryAfter = retryAfter;
  return true;
}

bool Http::DownloadSentAhead(const QString& address) const {
  const QString bare = DownloadAddress(address);
  return std::any_of(prefetches_.cbegin(), prefetches_.cend(),
                     [&](const auto& pending) { return pending->address == bare; });
}

// The retry of a download sent ahead that could not be stored: it takes the
// place right after the failed one, so that the fetches of the address take
// them in turn, and goes on the wire once its pause is over.
void Http::RetryLater(const std::shared_ptr<Pending>& failed) {
  auto retry = std::make_shared<Pending>();
  retry->address = failed->address;
  retry->mode = failed->mode;
  retry->limit = failed->limit;
  auto at = std::find(prefetches_.begin(), prefetches_.end(), failed);
  if (at != prefetches_.end()) {
    ++at;
  } else {
    // Already taken: the retry comes before any later download of it.
    at = std::find_if(prefetches_.begin(), prefetches_.end(),
                      [&](const auto& pending) { return pending->address == failed->address; });
  }
  prefetches_.insert(at, retry);
  retry->pause.setSingleShot(true);
  retry->pause.setTimerType(Qt::PreciseTimer);
  const std::weak_ptr<Pending> weak = retry;
  connect(&retry->pause, &QTimer::timeout, this, [this, weak] {
    const auto p = weak.lock();
    if (!p) return;
    if (p->waiter) p->waiter->quit();
    StartWaiting();
  });
  retry->pause.start(failed->retryAfter);
}

void Http::DropPrefetches() {
  for (const auto& pending : prefetches_) {
    pending->done = {};
    pending->deadline.stop();
    pending->pause.stop();
    if (pending->started && !pending->settled) {
      pending->settled = true;
      --onWire_;
      pending->reply->disconnect(this);
      pending->reply->abort();
    }
  }
  prefetches_.clear();
  heldBytes_ = 0;
  spooledBytes_ = 0;
}

void Http::StartWaiting() {
  for (const auto& pending : prefetches_) {
    if (onWire_ >= parallel_ || heldBytes_ >= prefetchBytes_ || spooledBytes_ >= spoolBytes_)
      return;
    if (!pending->started && !pending->pause.isActive()) Start(pending);
  }
}

// Sends the GET; a time-out aborts it and sends it once more, as a fetch
// does. Counted on the wire until it settles.
void Http::Start(const std::shared_ptr<Pending>& pending) {
  if (!pending->started) ++onWire_;
  pending->started = true;
  ++requestsSent_;
  pending->reply.reset(Get(pending->address));
  // Qt's network thread would otherwise keep reading while this thread is
  // busy: a body without end could fill memory before the limit is seen.
  pending->reply->setReadBufferSize(pending->limit + 1);
  const std::weak_ptr<Pending> weak = pending;
  pending->body.clear();
  // The body is taken as it comes, within the byte limit: one that goes
  // past it is aborted and fails like a fetch.
  const auto take = [weak] {
    const auto p = weak.lock();
    if (!p || p->settled || !p->reply) return;
    TakeWithin(*p->reply, p->body, p->limit, p->tooLong);
  };
  connect(pending->reply.get(), &QNetworkReply::metaDataChanged, this, take);
  connect(pending->reply.get(), &QNetworkReply::readyRead, this, take);
  connect(pending->reply.get(), &QNetworkReply::finished, this, [this, weak, take] {
    const auto p = weak.lock();
    if (!p || p->settled) return;
    p->deadline.stop();
    take();
    QNetworkReply& reply = *p->reply;
    if (p->tooLong || !IsWholeAnswer(reply))
      return Settle(p, false, 0, {}, FailureOf(reply, p->tooLong));
    Settle(p, true, reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
           std::move(p->body));
  });
  pending->deadline.setSingleShot(true);
  pending->deadline.setTimerType(Qt::PreciseTimer);
  pending->deadline.disconnect();
  connect(&pending->deadline, &QTimer::timeout, this, [this, weak] {
    const auto p = weak.lock();
    if (!p || p->settled) return;
    p->reply->disconnect(this);
    p->reply->abort();
    // Deleted later: the abort may still be delivering its own signals.
    p->reply.release()->deleteLater();
    if (++p->attempt < 2) return Start(p);
    Settle(p, false, 0, {}, kTimedOut);
  });
  pending->deadline.start(pending->mode == kShortWait ? shortWait_ : longWait_);
}

// An answer that came in ahead of its fetch waits on disk when it can.
void Http::Spool(Pending& pending) {
  if (spoolFolder_.isEmpty() || pending.body.isEmpty()) return;
  QTemporaryFile file(JoinPath(spoolFolder_, QStringLiteral(".ahead-XXXXXX")));
  if (!file.open()) return;
  // Named, and closed until taken: many items ahead must not hold a
  // descriptor each.
  auto spool = std::make_unique<SpooledBody>();
  spool->path = file.fileName();
  file.setAutoRemove(false);
  // What is read back must be what came: a file cut short is not taken.
  if (file.write(pending.body) != pending.body.size() || !file.flush() ||
      file.size() != pending.body.size())
    return;
  spool->size = pending.body.size();
  spooledBytes_ += spool->size;
  pending.spool = std::move(spool);
  pending.body = QByteArray();
}

void Http::Settle(const std::shared_ptr<Pending>& pending, bool ok, int status, QByteArray body,
                  QString failure) {
  pending->settled = true;
  pending->ok = ok;
  pending->failure = std::move(failure);
  pending->status = status;
  pending->body = std::move(body);
  // The reply is done with; it may be inside its own signal.
  if (pending->reply) pending->reply.release()->deleteLater();
  --onWire_;
  if (pending->waiter) pending->waiter->quit();
  if (pending->retryAfter.count() > 0 && !(ok && IsPermanentFailure(status)) &&
      (!ok || pending->body.isEmpty() || status >= 400 || !IsStorablePicture(pending->body)))
    RetryLater(pending);
  const PrefetchDone done = std::move(pending->done);
  pending->done = {};
  const QByteArray came = pending->body;
  if (!pending->taken) {
    Spool(*pending);
    heldBytes_ += pending->body.size();
  }
  StartWaiting();
  if (done) done(came, ok);
}

// Sends the GET and waits; on time-out aborts and sends it once more. `ok` is
// false when neither try brought a whole answer. A failed connection is not
// retried: only a time-out is. The body is taken as it arrives; an announced
// length or a body past `limit` aborts the transfer, which then counts as
// failed and is not tried again.
QByteArray Http::Fetch(const QString& address, WaitMode mode, qint64 limit, bool* ok, int* status) {
  *ok = false;
  lastTooLong_ = false;
  lastFailure_.clear();
  if (status) *status = 0;
  // A prefetch of the address stands for this fetch.
  for (auto it = prefetches_.begin(); it != prefetches_.end(); ++it) {
    if ((*it)->address != address || (*it)->mode != mode || (*it)->limit != limit) continue;
    const std::shared_ptr<Pending> pending = *it;
    prefetches_.erase(it);
    pending->taken = true;
    if (pending->settled) {
      heldBytes_ -= pending->body.size();
      if (pending->spool) {
        // A file that no longer gives back what came is a failed answer.
        const qint64 size = pending->spool->size;
        spooledBytes_ -= size;
        QFile file(pending->spool->path);
        pending->body = file.open(QIODevice::ReadOnly) ? file.read(size + 1) : QByteArray();
        if (pending->body.size() != size) {
          pending->ok = false;
          pending->body.clear();
          pending->failure = QStringLiteral("暂存文件读不回");
        }
        pending->spool.reset();
      }
      StartWaiting();
    }
    // Settle and the end of the pause wake the waiting fetch.
    const auto waitHere = [&pending] {
      QEventLoop loop;
      pending->waiter = &loop;
      loop.exec();
      pending->waiter = nullptr;
    };
    if (pending->pause.isActive()) waitHere();
    if (!pending->started) Start(pending);
    if (!pending->settled) waitHere();
    lastTooLong_ = pending->tooLong;
    lastFailure_ = pending->ok ? QString() : pending->failure;
    *ok = pending->ok;
    if (status) *status = pending->status;
    return pending->body;
  }
  const QUrl url(address, QUrl::TolerantMode);
  if (!url.isValid()) {
    lastFailure_ = QStringLiteral("网址无效");
    return QByteArray();
  }
  const auto wait = mode == kShortWait ? shortWait_ : longWait_;
  for (int attempt = 0; attempt < 2; ++attempt) {
    ++requestsSent_;
    // Deleted here, outside any signal of its own, once the wait is over.
    const std::unique_ptr<QNetworkReply> reply(Get(address));
    reply->setReadBufferSize(limit + 1);  // as in Start
    QByteArray body;
    bool tooLong = false;
    const auto take = [&] { TakeWithin(*reply, body, limit, tooLong); };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), take);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);
    if (WaitFor(reply.get(), wait)) {
      take();
      lastTooLong_ = tooLong;
      if (tooLong || !IsWholeAnswer(*reply)) {
        lastFailure_ = FailureOf(*reply, tooLong);
        return QByteArray();
      }
      *ok = true;
      if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      return body;
    }
    reply->disconnect();
    reply->abort();
  }
  lastFailure_ = kTimedOut;
  return QByteArray();
}

namespace {

// Page fetches take any text that holds "http://" or "https://" somewhere
// (case-sensitive).
bool MayFetchPage(const QString& address) {
  return (address.contains(QLatin1String("http://")) ||
          address.contains(QLatin1String("https://"))) &&
         !TrimBlanks(address).isEmpty();
}

}  // namespace

QString Http::FetchPageText(const QString& address, WaitMode mode) {
  if (!MayFetchPage(address)) return QString();
  bool ok = false;
  const QByteArray body = Fetch(address, mode, pageBytes_, &ok);
  if (!ok || body.isEmpty()) return QString();
  return DecodeGbk(body);
}

QString Http::FetchPageTextUtf8(const QString& address, WaitMode mode) {
  if (!MayFetchPage(address)) return QString();
  bool ok = false;
  const QByteArray body = Fetch(address, mode, pageBytes_, &ok);
  if (!ok || body.isEmpty()) return QString();
  return DecodeBytes(body, QStringLiteral("utf-8"));
}

Http::PageAnswer Http::FetchPage(const QString& address, WaitMode mode) {
  PageAnswer answer;
  if (!MayFetchPage(address)) return answer;
  bool ok = false;
  int status = 0;
  const QByteArray body = Fetch(address, mode, pageBytes_, &ok, &status);
  if (!ok) return answer;
  answer.text = DecodeGbk(body);
  answer.normal = status < 400;
  return answer;
}

Http::LeadAnswer Http::FollowLink(const QString& address, WaitMode mode, int redirects,
                                  const std::function<bool(const QString&)>& enough) {
  LeadAnswer answer;
  QUrl url(address, QUrl::TolerantMode);
  for (int hop = 0;; ++hop) {
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
      return answer;
    QNetworkRequest request = GetRequest(url);
    // Each redirect is read here: its target may be all the caller needs.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    ++requestsSent_;
    const std::unique_ptr<QNetworkReply> reply(Send(request));
    reply->setReadBufferSize(pageBytes_ + 1);  // as in Start
    QByteArray body;
    bool tooLong = false;
    const auto take = [&] { TakeWithin(*reply, body, pageBytes_, tooLong); };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), take);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);
    if (!WaitFor(reply.get(), mode == kShortWait ? shortWait_ : longWait_)) {
      reply->disconnect();
      reply->abort();
      return answer;
    }
    take();
    lastTooLong_ = tooLong;
    if (tooLong || !IsWholeAnswer(*reply)) return answer;
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!location.isValid()) {
      answer.ok = true;
      answer.finalAddress = url.toString(QUrl::FullyEncoded);
      answer.text = DecodeBytes(body, QStringLiteral("utf-8"));
      return answer;
    }
    const QUrl next = url.resolved(location.toUrl());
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
  bool ok = false;
  const QByteArray body = Fetch(address, mode, limit > 0 ? limit : fileBytes_, &ok);
  return ok ? body : QByteArray();
}

QString Http::DownloadFile(const QString& address, const QString& targetPath) {
  lastFailure_.clear();
  if (!IsWebAddress(address)) return QString();
  // The query part is never sent.
  const QString bare = DownloadAddress(address);
  bool ok = false;
  int status = 0;
  QByteArray body = Fetch(bare, kLongWait, fileBytes_, &ok, &status);
  lastDownloadStatus_ = ok ? status : 0;
  if (!ok || body.isEmpty()) return QString();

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
