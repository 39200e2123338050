#include "update/update.h"

#include <QBuffer>
#include <QProcess>
#include <cmath>

#include "config/config.h"
#include "config/service.h"
#include "files/files.h"
#include "net/http.h"
#include "prompts/prompts.h"
#include "text/text.h"
#include "update/signature.h"
#include "update/updater_files.h"

namespace rivulo {

namespace {

const QString kUpdater = QStringLiteral("upsoft.exe");
const QString kUpdaterSignature = QStringLiteral("upsoft.sig");
const QString kUpdateFailed = QStringLiteral("升级失败,尝试退出软件重来");
const QString kNoKey =
    QStringLiteral("未设置升级公钥（rivulo.ini 中的 update/public_key），无法自动升级");
// A statement file is five short lines: anything much longer is none.
constexpr qint64 kMaxStatementBytes = 64 * 1024;

// Versions are compared in tenths, as they are written.
long long Tenths(double version) { return std::llround(version * 10.0); }

// Empty unless the setting holds a key.
QByteArray PublicKey(const Config& config) {
  const QByteArray key =
      FromBase64Text(config.Text(QStringLiteral("update/public_key")).toLatin1());
  return key.size() == kSigningPublicKeyBytes ? key : QByteArray();
}

UpdaterStart Refused(UpdaterProblem problem, const QString& reason, bool downloaded = false) {
  UpdaterStart result;
  result.downloaded = downloaded;
  result.problem = problem;
  result.reason = reason;
  return result;
}

// A statement judged against the published version; None when it may be
// started once the bytes match its digest.
UpdaterStart JudgeStatement(const QByteArray& text, const QByteArray& publicKey,
                            const QString& published, const QString& where,
                            UpdaterStatement& statement) {
  switch (VerifyUpdaterStatement(text, publicKey, statement)) {
    case StatementCheck::Valid:
      break;
    case StatementCheck::Malformed:
      return Refused(UpdaterProblem::NoSignature, where + QStringLiteral(": no signed statement"));
    case StatementCheck::OldForm:
      return Refused(UpdaterProblem::OldSignature,
                     where + QStringLiteral(": a signature of the bytes alone, naming no version "
                                            "(the publisher must sign again)"));
    case StatementCheck::BadSignature:
      return Refused(UpdaterProblem::BadSignature,
                     where + QStringLiteral(": the signature does not verify with "
                                            "update/public_key"));
  }
  if (statement.program != kUpdaterProgramName)
    return Refused(
        UpdaterProblem::OtherProgram,
        where + QStringLiteral(": signed for the program \"%1\"").arg(statement.program));
  if (statement.version != published)
    return Refused(UpdaterProblem::OtherVersion,
                   where + QStringLiteral(": signed for version %1, published is %2")
                               .arg(statement.version, published));
  return {};
}

// Copies `source` into a private copy while taking its digest; the copy is
// kept only when the digest is the stated one.
UpdaterStart CopyVerified(QIODevice& source, const UpdaterStatement& statement, qint64 bound,
                          const QString& parent, const QString& where, PrivateCopy& copy) {
  if (!copy.Create(parent, kUpdater))
    return Refused(UpdaterProblem::NotCopied,
                   QStringLiteral("cannot make a private folder for the updater in %1")
                       .arg(parent.isEmpty() ? QStringLiteral("the temporary folder") : parent));
  UpdaterDigester digest;
  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  bool tooLarge = false;
  for (;;) {
    const qint64 got = source.read(chunk.data(), chunk.size());
    if (got == 0) break;
    if (got < 0 || !copy.Append(chunk.constData(), got, bound, &tooLarge)) {
      copy.Discard();
      if (tooLarge)
        return Refused(
            UpdaterProblem::TooLarge,
            where + QStringLiteral(": more than update/max_updater_bytes (%1)").arg(bound));
      return Refused(UpdaterProblem::NotCopied,
                     where + QStringLiteral(": cannot be read or copied"));
    }
    digest.Add(chunk.constData(), got);
  }
  if (!copy.Finish()) {
    copy.Discard();
    return Refused(UpdaterProblem::NotCopied, QStringLiteral("cannot write the updater's copy"));
  }
  if (digest.Result() != statement.digest) {
    copy.Discard();
    return Refused(UpdaterProblem::Altered,
                   where + QStringLiteral(": its bytes are not the signed ones"));
  }
  return {};
}

// Opens a file of the application folder when it is a regular file;
// `whenMissing` when it is not there (any longer).
UpdaterStart OpenOnDisk(const QString& path, QFile& file, UpdaterProblem whenMissing) {
  // A link at the name is refused, not followed: it could point the check
  // at one file and the start at another.
  switch (OpenRegularFile(path, file, Links::Refuse)) {
    case OpenedAs::Regular:
      return {};
    case OpenedAs::NotRegular:
      return Refused(UpdaterProblem::NotRegularFile,
                     path + QStringLiteral(" is not a regular file"));
    case OpenedAs::Missing:
    case OpenedAs::Failed:
      break;
  }
  return Refused(whenMissing, path + QStringLiteral(" is missing or unreadable"));
}

// The updater and statement in the application folder, when both are
// there and verify; `copy` then holds the verified bytes.
UpdaterStart FromDisk(UpdateContext& ctx, const QByteArray& publicKey, const QString& published,
                      qint64 bound, const QString& parent, PrivateCopy& copy) {
  const QString exe = JoinPath(ctx.folder, kUpdater);
  const QString signaturePath = JoinPath(ctx.folder, kUpdaterSignature);
  QFile signatureFile;
  UpdaterStart opened = OpenOnDisk(signaturePath, signatureFile, UpdaterProblem::NoSignature);
  if (opened.problem != UpdaterProblem::None) return opened;
  QByteArray text;
  bool tooLarge = false;
  if (!ReadAtMost(signatureFile, kMaxStatementBytes, text, &tooLarge))
    return Refused(UpdaterProblem::NoSignature, signaturePath + QStringLiteral(": unreadable"));
  UpdaterStatement statement;
  UpdaterStart judged = JudgeStatement(text, publicKey, published, signaturePath, statement);
  if (judged.problem != UpdaterProblem::None) return judged;
  QFile file;
  opened = OpenOnDisk(exe, file, UpdaterProblem::DownloadFailed);
  if (opened.problem != UpdaterProblem::None) return opened;
  return CopyVerified(file, statement, bound, parent, exe, copy);
}

// The service's updater and statement, verified; `copy` then holds the
// verified bytes, and both are stored in the application folder.
UpdaterStart Download(UpdateContext& ctx, const QByteArray& publicKey, const QString& published,
                      qint64 bound, const QString& parent, PrivateCopy& copy) {
  const QString signatureAddress = ServicePage(ctx.config.PrimaryHost(), kUpdaterSignature);
  const QString updaterAddress =
      ServicePage(ctx.config.PrimaryHost(), QStringLiteral("upsoft.jpg"));
  // The statement is a few lines of text: a page's bound holds it.
  const QByteArray text = ctx.http.FetchBytes(signatureAddress, kLongWait,
                                              ctx.config.Bytes(QStringLiteral("web/page_bytes")));
  if (text.isEmpty() && ctx.http.LastBodyTooLong())
    return Refused(UpdaterProblem::NoSignature,
                   signatureAddress + QStringLiteral(": longer than web/page_bytes"), true);
  if (text.isEmpty())
    return Refused(UpdaterProblem::DownloadFailed,
                   signatureAddress + QStringLiteral(": no whole answer within web/long_wait_ms"),
                   true);
  UpdaterStatement statement;
  // The statement is judged before the updater is fetched: an updater of
  // another version is not even downloaded.
  UpdaterStart judged = JudgeStatement(text, publicKey, published, signatureAddress, statement);
  if (judged.problem != UpdaterProblem::None) {
    judged.downloaded = true;
    return judged;
  }
  // The updater's own bound, not the pictures' one: an updater may be
  // larger than any picture.
  const QByteArray body = ctx.http.FetchBytes(updaterAddress, kLongWait, bound);
  if (ctx.http.LastBodyTooLong())
    return Refused(
        UpdaterProblem::TooLarge,
        updaterAddress + QStringLiteral(": more than update/max_updater_bytes (%1)").arg(bound),
        true);
  if (body.isEmpty())
    return Refused(UpdaterProblem::DownloadFailed,
                   updaterAddress + QStringLiteral(": no whole answer within web/long_wait_ms"),
                   true);
  QByteArray bytes = body;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  UpdaterStart copied = CopyVerified(buffer, statement, bound, parent, updaterAddress, copy);
  copied.downloaded = true;
  if (copied.problem != UpdaterProblem::None) return copied;
  // Kept for the next update of this version. The copy is what runs, so a
  // folder that takes no file costs only the download next time.
  if (StoreRegularFile(ctx.folder, kUpdaterSignature, text))
    StoreRegularFile(ctx.folder, kUpdater, body);
  return copied;
}

// Asks, and starts the updater on OK; a failure is told to the user.
void OfferUpdate(UpdateContext& ctx, const QString& question, UpdateCheck& check) {
  if (!ctx.prompts.Confirm(question)) {
    check.decision = UpdateDecision::Declined;
    return;
  }
  check.updater = StartUpdater(ctx, check.published);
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

bool HasUpdateKey(const Config& config) { return !PublicKey(config).isEmpty(); }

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

UpdaterStart StartUpdater(UpdateContext& ctx, const PublishedVersion& published) {
  const QByteArray publicKey = PublicKey(ctx.config);
  if (publicKey.isEmpty())
    return Refused(UpdaterProblem::NoPublicKey,
                   QStringLiteral("no publisher key: update/public_key is empty or not a key"));
  if (published.text.isEmpty())
    return Refused(UpdaterProblem::NoPublishedVersion,
                   QStringLiteral("the service published no version to match"));
  // The forced update may install this version again, never an older one.
  if (Tenths(NumberValue(published.text)) < Tenths(kInstalledVersion))
    return Refused(UpdaterProblem::OlderVersion,
                   QStringLiteral("the published version %1 is older than this program's %2")
                       .arg(published.text, VersionText(kInstalledVersion)));

  const QString exe = JoinPath(ctx.folder, kUpdater);
  const QString signaturePath = JoinPath(ctx.folder, kUpdaterSignature);
  for (const QString& path : {exe, signaturePath})
    if (KindOf(path) == PathKind::Other)
      return Refused(UpdaterProblem::NotRegularFile,
                     path + QStringLiteral(" is not a regular file (a link, folder or device): "
                                           "remove it"));

  const qint64 bound = ctx.config.Bytes(QStringLiteral("update/max_updater_bytes"));
  const QString parent = ctx.config.Text(QStringLiteral("update/copy_folder"));
  PrivateCopy copy;
  UpdaterStart result;
  const bool onDisk = KindOf(exe) == PathKind::Regular;
  if (onDisk) result = FromDisk(ctx, publicKey, published.text, bound, parent, copy);
  // An updater on disk that does not verify for the published version (none
  // beside it, an old one, an altered one) gives way to the service's at
  // once; a link or FIFO swapped in meanwhile stops the update.
  if (!onDisk ||
      (result.problem != UpdaterProblem::None && result.problem != UpdaterProblem::NotRegularFile &&
       result.problem != UpdaterProblem::NotCopied))
    result = Download(ctx, publicKey, published.text, bound, parent, copy);
  if (result.problem != UpdaterProblem::None) return result;

  result.program = copy.Path();
  const ProgramStarter start = ctx.start ? ctx.start : StartDetachedProgram;
  if (!start(copy.Path(), ctx.folder)) {
    copy.Discard();
    result.problem = UpdaterProblem::NotStarted;
    result.reason = QStringLiteral("the system did not start %1").arg(result.program);
    return result;
  }
  result.started = true;
  return result;
}

UpdateCheck CheckForUpdateAtStart(UpdateContext& ctx) {
  UpdateCheck check;
  check.published = FetchPublishedVersion(ctx);
  if (!check.published.newer) return check;
  // No question whose OK could only fail: the user is told once why.
  if (!HasUpdateKey(ctx.config)) {
    check.decision = UpdateDecision::Unavailable;
    ctx.prompts.Message(QStringLiteral("已有最新版本") + check.published.text +
                        QStringLiteral("，") + kNoKey);
    return check;
  }
  OfferUpdate(ctx, QStringLiteral("已有最新版本,请下载更新"), check);
  return check;
}

UpdateCheck CheckForUpdateOnRequest(UpdateContext& ctx) {
  return OfferUpdateOnRequest(ctx, FetchPublishedVersion(ctx));
}

UpdateCheck OfferUpdateOnRequest(UpdateContext& ctx, const PublishedVersion& published) {
  UpdateCheck check;
  check.published = published;
  const QString version = TrimBlanks(check.published.text);
  const QString state = check.published.newer ? QStringLiteral("最新版本是：") + version
                                              : QStringLiteral("现在已是最新版本：") + version;
  if (!HasUpdateKey(ctx.config)) {
    check.decision = UpdateDecision::Unavailable;
    ctx.prompts.Message(state + QStringLiteral("，") + kNoKey);
    return check;
  }
  OfferUpdate(ctx,
              state + (check.published.newer ? QStringLiteral("，需要升级，是否现在升级？")
                                             : QStringLiteral("，是否需要强制升级？")),
              check);
  return check;
}

}  // namespace rivulo
