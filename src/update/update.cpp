#include "update/update.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "prompts/prompts.h"
#include "update/signature.h"
#include "web/config.h"
#include "web/files.h"
#include "web/http.h"
#include "web/service.h"
#include "web/text.h"

namespace rivulo {

namespace {

const QString kUpdater = QStringLiteral("upsoft.exe");
const QString kUpdaterSignature = QStringLiteral("upsoft.sig");
// A download is stored under a name of its own until it is verified; it ends
// in ".exe" so that the download keeps the body as it is.
const QString kUpdaterDownload = QStringLiteral("upsoft-download.exe");
const QString kUpdateFailed = QStringLiteral("升级失败,尝试退出软件重来");

// Versions are compared in tenths, as they are written.
long long Tenths(double version) { return std::llround(version * 10.0); }

// Empty unless the setting holds a key.
QByteArray PublicKey(const Config& config) {
  const QByteArray key =
      FromBase64Text(config.Text(QStringLiteral("update/public_key")).toLatin1());
  return key.size() == kSigningPublicKeyBytes ? key : QByteArray();
}

// The file whole, or nothing when it is missing or larger than `bound`.
bool ReadBounded(const QString& path, qint64 bound, QByteArray& out, bool* tooLarge) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  if (file.size() > bound) {
    *tooLarge = true;
    return false;
  }
  out = file.read(bound + 1);
  if (out.size() > bound) {
    *tooLarge = true;
    return false;
  }
  return true;
}

void RemoveUpdater(const QString& exe, const QString& signature) {
  QFile::remove(exe);
  QFile::remove(signature);
}

UpdaterStart Failed(UpdaterProblem problem, bool downloaded = false) {
  return {false, downloaded, problem};
}

void MarkExecutable(const QString& path) {
#ifndef Q_OS_WIN
  QFile::setPermissions(path,
                        QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
#else
  Q_UNUSED(path);
#endif
}

// The signature the service publishes beside the updater, as raw bytes.
QByteArray PublishedSignature(UpdateContext& ctx, QString* text) {
  *text = TrimBlanks(
      ctx.http.FetchPageText(ServicePage(ctx.config.PrimaryHost(), kUpdaterSignature), kLongWait));
  return FromBase64Text(text->toLatin1());
}

// Asks, and starts the updater on OK; a failure is told to the user.
void OfferUpdate(UpdateContext& ctx, const QString& question, UpdateCheck& check) {
  if (!ctx.prompts.Confirm(question)) {
    check.decision = UpdateDecision::Declined;
    return;
  }
  check.updater = StartUpdater(ctx);
  if (check.updater.started) {
    check.decision = UpdateDecision::Started;
  } else {
    check.decision = UpdateDecision::Failed;
    ctx.prompts.Message(kUpdateFailed);
  }
}

}  // namespace

bool StartDetachedProgram(const QString& program, const QString& folder) {
  return QProcess::startDetached(program, {}, folder);
}

QString VersionText(double version) { return FormatFixed(version, 1); }

PublishedVersion FetchPublishedVersion(UpdateContext& ctx) {
  QString answer = ctx.http.FetchPageText(
      ServicePage(ctx.config.PrimaryHost(), QStringLiteral("s_ver.txt")), kLongWait);
  // A version file saved by an editor ends with a line end.
  while (answer.endsWith(QLatin1Char('\n')) || answer.endsWith(QLatin1Char('\r'))) answer.chop(1);
  PublishedVersion published;
  if (!IsNumber(answer)) return published;
  published.text = VersionText(NumberValue(answer));
  published.newer = Tenths(NumberValue(published.text)) > Tenths(kInstalledVersion);
  return published;
}

UpdaterStart StartUpdater(UpdateContext& ctx) {
  const QByteArray publicKey = PublicKey(ctx.config);
  if (publicKey.isEmpty()) return Failed(UpdaterProblem::NoPublicKey);

  const QString exe = JoinPath(ctx.folder, kUpdater);
  const QString signaturePath = JoinPath(ctx.folder, kUpdaterSignature);
  const qint64 bound = ctx.config.Text(QStringLiteral("update/max_updater_bytes")).toLongLong();
  bool downloaded = false;

  if (!FileExists(exe)) {
    QString signatureText;
    const QByteArray signature = PublishedSignature(ctx, &signatureText);
    if (signature.isEmpty()) return Failed(UpdaterProblem::NoSignature);
    const QString download = JoinPath(ctx.folder, kUpdaterDownload);
    QFile::remove(download);
    if (ctx.http
            .DownloadFile(ServicePage(ctx.config.PrimaryHost(), QStringLiteral("upsoft.jpg")),
                          download)
            .isEmpty())
      return Failed(UpdaterProblem::DownloadFailed);
    QByteArray body;
    bool tooLarge = false;
    const bool read = ReadBounded(download, bound, body, &tooLarge);
    if (!read || !VerifyDetached(body, signature, publicKey)) {
      QFile::remove(download);
      return Failed(tooLarge ? UpdaterProblem::TooLarge : UpdaterProblem::BadSignature, true);
    }
    // The signature goes beside the file first: an updater on disk without
    // one is never started.
    if (!WriteGbkFile(signaturePath, signatureText) || !QFile::rename(download, exe)) {
      RemoveUpdater(download, signaturePath);
      return Failed(UpdaterProblem::DownloadFailed, true);
    }
    downloaded = true;
  } else {
    const QByteArray signature = FromBase64Text(ReadGbkFile(signaturePath).toLatin1());
    QByteArray body;
    bool tooLarge = false;
    const bool read = ReadBounded(exe, bound, body, &tooLarge);
    const bool verified = read && VerifyDetached(body, signature, publicKey);
    if (!verified) {
      RemoveUpdater(exe, signaturePath);
      if (tooLarge) return Failed(UpdaterProblem::TooLarge);
      return Failed(signature.isEmpty() ? UpdaterProblem::NoSignature
                                        : UpdaterProblem::BadSignature);
    }
  }

  MarkExecutable(exe);
  const ProgramStarter start = ctx.start ? ctx.start : StartDetachedProgram;
  if (!start(exe, ctx.folder)) return Failed(UpdaterProblem::NotStarted, downloaded);
  return {true, downloaded, UpdaterProblem::None};
}

UpdateCheck CheckForUpdateAtStart(UpdateContext& ctx) {
  UpdateCheck check;
  check.published = FetchPublishedVersion(ctx);
  if (check.published.newer) OfferUpdate(ctx, QStringLiteral("已有最新版本,请下载更新"), check);
  return check;
}

UpdateCheck CheckForUpdateOnRequest(UpdateContext& ctx) {
  UpdateCheck check;
  check.published = FetchPublishedVersion(ctx);
  const QString version = TrimBlanks(check.published.text);
  const QString question =
      check.published.newer
          ? QStringLiteral("最新版本是：") + version + QStringLiteral("，需要升级，是否现在升级？")
          : QStringLiteral("现在已是最新版本：") + version + QStringLiteral("，是否需要强制升级？");
  OfferUpdate(ctx, question, check);
  return check;
}

}  // namespace rivulo
