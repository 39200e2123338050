// The version check and the self-update against a service host serving a
// folder the test writes (published version, updater, signed statement),
// with a recorded program starter that reads what it was asked to start,
// and the start-up ending once the updater of the offline world has
// started.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <memory>

#include "context/context.h"
#include "files/files.h"
#include "prompts/headless_prompts.h"
#include "server.h"
#include "shell/startup.h"
#include "static_site.h"
#include "testfiles.h"
#include "update/signature.h"
#include "update/update.h"
#include "world.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace rivulo;

namespace {

using testfiles::ReadBytes;
using testfiles::WriteBytes;

const QString kAskNewer = QStringLiteral("已有最新版本,请下载更新");
const QString kFailed = QStringLiteral("升级失败,尝试退出软件重来");
const QByteArray kUpdater = "#!/bin/sh\necho updater 3.9\n";
const QByteArray kOldUpdater = "#!/bin/sh\necho updater 3.7\n";
const QByteArray kNewerUpdater = "#!/bin/sh\necho updater 4.0\n";
const QByteArray kEvil = "#!/bin/sh\necho evil\n";
const QString kExe = QStringLiteral("upsoft.exe");
const QString kSig = QStringLiteral("upsoft.sig");

// The problem's name in failure output.
QString Name(UpdaterProblem problem) { return QString::number(int(problem)); }

}  // namespace

class TestUpdate : public QObject {
  Q_OBJECT

  QTemporaryDir site_;
  sandbox::LoopbackServer server_;
  SigningKeys keys_;
  std::unique_ptr<QTemporaryDir> app_;
  std::unique_ptr<QTemporaryDir> copies_;  // update/copy_folder
  std::unique_ptr<HeadlessPrompts> ui_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<AppContext> ctx_;
  // What each start was asked for: the program, its folder, the bytes it
  // held at that moment.
  struct Started {
    QString program;
    QString folder;
    QByteArray bytes;
  };
  QList<Started> started_;
  bool startWorks_ = true;
  std::function<void()> beforeStart_;

  QString Published(const QString& name) const {
    return site_.filePath(QStringLiteral("soft/velmora/") + name);
  }
  QString AppFile(const QString& name) const { return JoinPath(app_->path(), name); }

  void Publish(const QByteArray& version, const QByteArray& updater, const QByteArray& signature) {
    for (const QString& name : {QStringLiteral("s_ver.txt"), QStringLiteral("upsoft.jpg"), kSig})
      QFile::remove(Published(name));
    if (!version.isNull()) QVERIFY(WriteBytes(Published(QStringLiteral("s_ver.txt")), version));
    if (!updater.isNull()) QVERIFY(WriteBytes(Published(QStringLiteral("upsoft.jpg")), updater));
    if (!signature.isNull()) QVERIFY(WriteBytes(Published(kSig), signature));
  }
  // The publisher's statement about `updater` as version `version`.
  QByteArray Statement(const QByteArray& updater, const QString& version,
                       const QByteArray& secretKey = {},
                       const QString& program = kUpdaterProgramName) const {
    return SignUpdaterStatement({program, version, UpdaterDigest(updater)},
                                secretKey.isEmpty() ? keys_.secretKey : secretKey);
  }

  // A fresh context over the current settings.
  void MakeContext() {
    ctx_ = std::make_unique<AppContext>(*ui_, app_->path(), *config_);
    ctx_->startProgram = [this](const QString& program, const QString& folder) {
      if (beforeStart_) beforeStart_();
      started_.append({program, folder, ReadBytes(program)});
      return startWorks_;
    };
  }
  UpdateCheck RunOnRequest() {
    UpdateContext update = ctx_->Update();
    ui_->confirmAnswers.enqueue(true);
    return CheckForUpdateOnRequest(update);
  }
  bool Requested(const std::string& path) const {
    for (const sandbox::SeenRequest& request : server_.Requests())
      if (request.path == path) return true;
    return false;
  }
  // Only the updater and its statement may stay in the application folder:
  // no temporary file, nothing beside.
  void CheckAppFolder() {
    for (const QString& name :
         QDir(app_->path())
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      QVERIFY2(name == kExe || name == kSig, qPrintable(name));
  }
  // The one start, when there was one, ran the verified updater from a
  // private copy.
  void CheckStarted(bool expectStart, const QByteArray& bytes = kUpdater) {
    if (!expectStart) {
      QCOMPARE(started_.size(), 0);
      // A copy that was not started is not left behind.
      QCOMPARE(QDir(copies_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
               QStringList());
      return;
    }
    QCOMPARE(started_.size(), 1);
    const Started& start = started_.front();
    QCOMPARE(start.bytes, bytes);
    QCOMPARE(start.folder, app_->path());
    const QFileInfo program(start.program);
    QCOMPARE(program.fileName(), kExe);
    QCOMPARE(QFileInfo(program.absolutePath()).dir().absolutePath(),
             QDir(copies_->path()).absolutePath());
#ifndef Q_OS_WIN
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(program.absolutePath()).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
#endif
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(QDir().mkpath(site_.filePath(QStringLiteral("soft/velmora"))));
    sandbox::ServeFolder(server_, site_.path());
    QVERIFY(server_.Start());
    keys_ = NewSigningKeys();
    QCOMPARE(keys_.publicKey.size(), 32);
  }

  void init() {
    app_ = std::make_unique<QTemporaryDir>();
    copies_ = std::make_unique<QTemporaryDir>();
    ui_ = std::make_unique<HeadlessPrompts>();
    config_ = std::make_unique<Config>();
    config_->Set(QStringLiteral("service/primary"), server_.Root());
    config_->Set(QStringLiteral("service/mirror"), server_.Root());
    config_->Set(QStringLiteral("web/long_wait_ms"), QStringLiteral("3000"));
    config_->Set(QStringLiteral("update/public_key"),
                 QString::fromLatin1(keys_.publicKey.toBase64()));
    config_->Set(QStringLiteral("update/copy_folder"), copies_->path());
    started_.clear();
    startWorks_ = true;
    beforeStart_ = {};
    server_.ClearFaults();
    server_.ClearRequests();
    MakeContext();
    Publish("3.8", kUpdater, Statement(kUpdater, QStringLiteral("3.8")));
  }

  void versions_data() {
    QTest::addColumn<QByteArray>("published");
    QTest::addColumn<bool>("askedAtStart");
    QTest::addColumn<QString>("question");
    QTest::newRow("3.8") << QByteArray("3.8") << false
                         << QStringLiteral("现在已是最新版本：3.8，是否需要强制升级？");
    QTest::newRow("3.84") << QByteArray("3.84") << false
                          << QStringLiteral("现在已是最新版本：3.8，是否需要强制升级？");
    QTest::newRow("3.86") << QByteArray("3.86") << true
                          << QStringLiteral("最新版本是：3.9，需要升级，是否现在升级？");
    // As numbers, not as texts: "10.0" sorts before "3.8".
    QTest::newRow("10.0") << QByteArray("10.0") << true
                          << QStringLiteral("最新版本是：10.0，需要升级，是否现在升级？");
    QTest::newRow("with a line end") << QByteArray("3.9\r\n") << true
                                     << QStringLiteral("最新版本是：3.9，需要升级，是否现在升级？");
    QTest::newRow("4") << QByteArray("4") << true
                       << QStringLiteral("最新版本是：4.0，需要升级，是否现在升级？");
    QTest::newRow("not a number") << QByteArray("v3.9") << false
                                  << QStringLiteral("现在已是最新版本：，是否需要强制升级？");
    QTest::newRow("no answer") << QByteArray() << false
                               << QStringLiteral("现在已是最新版本：，是否需要强制升级？");
  }
  // Cancel everywhere: only the questions are compared.
  void versions() {
    QFETCH(QByteArray, published);
    QFETCH(bool, askedAtStart);
    QFETCH(QString, question);
    Publish(published, kUpdater, Statement(kUpdater, QStringLiteral("3.9")));
    UpdateContext update = ctx_->Update();

    ui_->confirmAnswers.enqueue(false);
    const UpdateCheck atStart = CheckForUpdateAtStart(update);
    QCOMPARE(ui_->confirmations, askedAtStart ? QStringList{kAskNewer} : QStringList());
    QCOMPARE(atStart.decision,
             askedAtStart ? UpdateDecision::Declined : UpdateDecision::NotOffered);

    ui_->confirmations.clear();
    ui_->confirmAnswers.enqueue(false);
    const UpdateCheck onRequest = CheckForUpdateOnRequest(update);
    QCOMPARE(ui_->confirmations, QStringList{question});
    QCOMPARE(onRequest.decision, UpdateDecision::Declined);
    QVERIFY(started_.isEmpty());
    QVERIFY(ui_->messages.isEmpty());
  }

  // What the signed statement must say, downloaded or on disk; OK to the
  // question of "软件升级" every time.
  void signatures_data() {
    QTest::addColumn<QByteArray>("version");        // s_ver.txt
    QTest::addColumn<QByteArray>("onDisk");         // null: no file
    QTest::addColumn<QByteArray>("diskStatement");  // beside it; null: none
    QTest::addColumn<QByteArray>("published");      // the updater the service publishes
    QTest::addColumn<QByteArray>("publishedStatement");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QByteArray>("afterwards");  // upsoft.exe then; null: none
    QTest::addColumn<bool>("downloaded");

    const QByteArray good = Statement(kUpdater, QStringLiteral("3.9"));
    const QByteArray old = Statement(kOldUpdater, QStringLiteral("3.7"));
    const QByteArray stranger =
        Statement(kUpdater, QStringLiteral("3.9"), NewSigningKeys().secretKey);
    const QByteArray bytesOnly = SignDetached(kUpdater, keys_.secretKey).toBase64();
    QByteArray edited = old;
    edited.replace("version: 3.7", "version: 3.9");
    const QByteArray tampered = kUpdater + "rm -rf ~\n";
    const QByteArray appended = kUpdater + "\n";
    const QByteArray null;
    using P = UpdaterProblem;

    QTest::newRow("downloaded, genuine") << QByteArray("3.9") << null << null << kUpdater << good
                                         << int(P::None) << kUpdater << true;
    QTest::newRow("downloaded, tampered")
        << QByteArray("3.9") << null << null << tampered << good << int(P::Altered) << null << true;
    QTest::newRow("downloaded, appended")
        << QByteArray("3.9") << null << null << appended << good << int(P::Altered) << null << true;
    QTest::newRow("downloaded, signed by a stranger")
        << QByteArray("3.9") << null << null << kUpdater << stranger << int(P::BadSignature) << null
        << true;
    QTest::newRow("downloaded, no statement") << QByteArray("3.9") << null << null << kUpdater
                                              << null << int(P::NoSignature) << null << true;
    QTest::newRow("downloaded, bytes-only signature")
        << QByteArray("3.9") << null << null << kUpdater << bytesOnly << int(P::OldSignature)
        << null << true;
    // An older genuine release with its genuine statement while 3.9 is
    // published: refused before the updater is fetched.
    QTest::newRow("downloaded, older release") << QByteArray("3.9") << null << null << kOldUpdater
                                               << old << int(P::OtherVersion) << null << true;
    QTest::newRow("downloaded, statement of another version")
        << QByteArray("3.9") << null << null << kUpdater
        << Statement(kNewerUpdater, QStringLiteral("4.0")) << int(P::OtherVersion) << null << true;
    QTest::newRow("downloaded, statement of other bytes")
        << QByteArray("4.0") << null << null << kUpdater
        << Statement(kNewerUpdater, QStringLiteral("4.0")) << int(P::Altered) << null << true;
    QTest::newRow("downloaded, version edited in the statement")
        << QByteArray("3.9") << null << null << kOldUpdater << edited << int(P::BadSignature)
        << null << true;
    QTest::newRow("downloaded, another program's statement")
        << QByteArray("3.9") << null << null << kUpdater
        << Statement(kUpdater, QStringLiteral("3.9"), {}, QStringLiteral("Other"))
        << int(P::OtherProgram) << null << true;
    // The answer's body is verified whatever its status.
    QTest::newRow("downloaded, updater not published")
        << QByteArray("3.9") << null << null << null << good << int(P::Altered) << null << true;
    // The published version as the program reads it: "3.86" is 3.9.
    QTest::newRow("downloaded, version rounded") << QByteArray("3.86") << null << null << kUpdater
                                                 << good << int(P::None) << kUpdater << true;
    // The forced update installs this version again, never an older one.
    QTest::newRow("forced, this version")
        << QByteArray("3.8") << null << null << kUpdater
        << Statement(kUpdater, QStringLiteral("3.8")) << int(P::None) << kUpdater << true;
    QTest::newRow("forced, an older version") << QByteArray("3.7") << null << null << kOldUpdater
                                              << old << int(P::OlderVersion) << null << false;
    QTest::newRow("forced, no version") << QByteArray("none") << null << null << kUpdater << good
                                        << int(P::NoPublishedVersion) << null << false;

    QTest::newRow("on disk, genuine") << QByteArray("3.9") << kUpdater << good << tampered << good
                                      << int(P::None) << kUpdater << false;
    // What does not verify on disk gives way to the published updater at
    // once, and is replaced by it.
    QTest::newRow("on disk, unsigned") << QByteArray("3.9") << kEvil << null << kUpdater << good
                                       << int(P::None) << kUpdater << true;
    QTest::newRow("on disk, tampered") << QByteArray("3.9") << tampered << good << kUpdater << good
                                       << int(P::None) << kUpdater << true;
    QTest::newRow("on disk, older release") << QByteArray("3.9") << kOldUpdater << old << kUpdater
                                            << good << int(P::None) << kUpdater << true;
    QTest::newRow("on disk, bytes-only signature")
        << QByteArray("3.9") << kUpdater << bytesOnly << kUpdater << good << int(P::None)
        << kUpdater << true;
    // Nothing verified anywhere: the file on disk stays as it was.
    QTest::newRow("on disk unsigned, download tampered")
        << QByteArray("3.9") << kEvil << null << tampered << good << int(P::Altered) << kEvil
        << true;
  }
  void signatures() {
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, diskStatement);
    QFETCH(QByteArray, published);
    QFETCH(QByteArray, publishedStatement);
    QFETCH(int, problem);
    QFETCH(QByteArray, afterwards);
    QFETCH(bool, downloaded);
    Publish(version, published, publishedStatement);
    if (!onDisk.isNull()) QVERIFY(WriteBytes(AppFile(kExe), onDisk));
    if (!diskStatement.isNull()) QVERIFY(WriteBytes(AppFile(kSig), diskStatement));

    const UpdateCheck check = RunOnRequest();
    QVERIFY2(int(check.updater.problem) == problem,
             qPrintable(Name(check.updater.problem) + QLatin1Char(' ') + check.updater.reason));
    const bool ok = problem == int(UpdaterProblem::None);
    QCOMPARE(check.decision, ok ? UpdateDecision::Started : UpdateDecision::Failed);
    QCOMPARE(ui_->messages, ok ? QStringList() : QStringList{kFailed});
    QCOMPARE(check.updater.reason.isEmpty(), ok);
    QCOMPARE(check.updater.downloaded, downloaded);
    CheckStarted(ok);
    if (ok) QCOMPARE(check.updater.program, started_.front().program);
    QCOMPARE(ReadBytes(AppFile(kExe)), afterwards);
    QCOMPARE(FileExists(AppFile(kExe)), !afterwards.isNull());
    // A verified download is kept with its statement for the next time.
    if (ok && downloaded) QCOMPARE(ReadBytes(AppFile(kSig)), publishedStatement);
    // An updater of another version is not even fetched.
    if (problem == int(UpdaterProblem::OtherVersion) ||
        problem == int(UpdaterProblem::OlderVersion))
      QVERIFY(!Requested("/soft/velmora/upsoft.jpg"));
    CheckAppFolder();
  }

  // The file in the application folder is swapped for another program
  // after it was verified and before the system starts what it was given:
  // what starts is what was verified.
  void swappedBetweenCheckAndStart_data() {
    QTest::addColumn<bool>("link");  // a link to the other program, else new bytes in place
    QTest::newRow("link") << true;
    QTest::newRow("rewritten") << false;
  }
  void swappedBetweenCheckAndStart() {
    QFETCH(bool, link);
    Publish("3.9", kUpdater, Statement(kUpdater, QStringLiteral("3.9")));
    QVERIFY(WriteBytes(AppFile(kExe), kUpdater));
    QVERIFY(WriteBytes(AppFile(kSig), Statement(kUpdater, QStringLiteral("3.9"))));
    QTemporaryDir elsewhere;
    const QString evil = elsewhere.filePath(QStringLiteral("evil"));
    QVERIFY(WriteBytes(evil, kEvil));
    beforeStart_ = [&] {
      if (link) {
        QVERIFY(QFile::remove(AppFile(kExe)));
        QVERIFY(QFile::link(evil, AppFile(kExe)));
      } else {
        QVERIFY(WriteBytes(AppFile(kExe), kEvil));
      }
    };
    const UpdateCheck check = RunOnRequest();
    QCOMPARE(check.updater.problem, UpdaterProblem::None);
    QVERIFY(!check.updater.downloaded);
    CheckStarted(true);
    QVERIFY(started_.front().program != AppFile(kExe));
  }

#ifndef Q_OS_WIN
  // Links, FIFOs and folders at the updater's and the statement's names are
  // refused without being followed, written through or waited on.
  void specialFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    for (const QString& name : {kExe, kSig}) {
      for (const char* kind : {"link", "dangling link", "fifo", "folder"})
        QTest::addRow("%s, %s", qPrintable(name), kind) << name << QString::fromLatin1(kind);
    }
  }
  void specialFiles() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    const QByteArray statement = Statement(kUpdater, QStringLiteral("3.9"));
    Publish("3.9", kUpdater, statement);
    // The other file is genuine.
    const QString other = name == kExe ? kSig : kExe;
    QVERIFY(WriteBytes(AppFile(other), other == kExe ? kUpdater : statement));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QString path = AppFile(name);
    if (kind == QLatin1String("link")) {
      QVERIFY(WriteBytes(target, name == kExe ? kUpdater : statement));
      QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("dangling link")) {
      QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("fifo")) {
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
      QVERIFY(QDir().mkdir(path));
    }

    const UpdateCheck check = RunOnRequest();
    QCOMPARE(check.updater.problem, UpdaterProblem::NotRegularFile);
    QVERIFY2(check.updater.reason.contains(name), qPrintable(check.updater.reason));
    QCOMPARE(ui_->messages, QStringList{kFailed});
    CheckStarted(false);
    QVERIFY(!Requested("/soft/velmora/upsoft.jpg"));
    // Nothing was written through the link.
    if (kind == QLatin1String("link"))
      QCOMPARE(ReadBytes(target), name == kExe ? kUpdater : statement);
    if (kind == QLatin1String("dangling link")) QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(path).isSymLink() || kind == QLatin1String("fifo") ||
            QFileInfo(path).isDir());
  }
#endif

  // update/max_updater_bytes at its extremes: the bound is kept exactly,
  // and no value overflows.
  void sizeBound_data() {
    QTest::addColumn<QString>("bound");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("pictureBytes");  // "": the default
    const QString size = QString::number(kUpdater.size());
    const QString largest = QString::number(std::numeric_limits<qint64>::max());
    const int tooLarge = int(UpdaterProblem::TooLarge);
    const int none = int(UpdaterProblem::None);
    for (const bool disk : {false, true}) {
      const char* where = disk ? "on disk" : "downloaded";
      QTest::addRow("%s, 0", where) << QStringLiteral("0") << disk << tooLarge << QString();
      QTest::addRow("%s, -1", where) << QStringLiteral("-1") << disk << tooLarge << QString();
      QTest::addRow("%s, one byte short", where)
          << QString::number(kUpdater.size() - 1) << disk << tooLarge << QString();
      QTest::addRow("%s, exactly", where) << size << disk << none << QString();
      QTest::addRow("%s, 2^63-1", where) << largest << disk << none << QString();
      QTest::addRow("%s, 2^63-2", where)
          << QString::number(std::numeric_limits<qint64>::max() - 1) << disk << none << QString();
    }
    // The updater's bound, not the pictures' one, limits its download.
    QTest::newRow("downloaded, larger than web/picture_bytes")
        << size << false << none << QString::number(kUpdater.size() - 1);
  }
  void sizeBound() {
    QFETCH(QString, bound);
    QFETCH(bool, onDisk);
    QFETCH(int, problem);
    QFETCH(QString, pictureBytes);
    const QByteArray statement = Statement(kUpdater, QStringLiteral("3.9"));
    Publish("3.9", kUpdater, statement);
    if (onDisk) {
      QVERIFY(WriteBytes(AppFile(kExe), kUpdater));
      QVERIFY(WriteBytes(AppFile(kSig), statement));
    }
    config_->Set(QStringLiteral("update/max_updater_bytes"), bound);
    if (!pictureBytes.isEmpty()) config_->Set(QStringLiteral("web/picture_bytes"), pictureBytes);
    MakeContext();
    const UpdateCheck check = RunOnRequest();
    QVERIFY2(int(check.updater.problem) == problem, qPrintable(check.updater.reason));
    CheckStarted(problem == int(UpdaterProblem::None));
  }

  // Hosts that drop, stall or never end: the download ends by the long
  // wait or the byte limit, with a refusal.
  void hostileHosts_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("problem");
    QTest::newRow("dropped updater") << QStringLiteral("upsoft.jpg") << QStringLiteral("drop")
                                     << int(UpdaterProblem::DownloadFailed);
    QTest::newRow("slow updater") << QStringLiteral("upsoft.jpg") << QStringLiteral("slow")
                                  << int(UpdaterProblem::DownloadFailed);
    QTest::newRow("endless updater") << QStringLiteral("upsoft.jpg") << QStringLiteral("endless")
                                     << int(UpdaterProblem::TooLarge);
    QTest::newRow("slow statement") << QStringLiteral("upsoft.sig") << QStringLiteral("slow")
                                    << int(UpdaterProblem::DownloadFailed);
    QTest::newRow("dropped statement") << QStringLiteral("upsoft.sig") << QStringLiteral("drop")
                                       << int(UpdaterProblem::DownloadFailed);
    QTest::newRow("endless statement") << QStringLiteral("upsoft.sig") << QStringLiteral("endless")
                                       << int(UpdaterProblem::NoSignature);
  }
  void hostileHosts() {
    QFETCH(QString, route);
    QFETCH(QString, fault);
    QFETCH(int, problem);
    // Large enough that an endless answer passes the byte limit in a few
    // pieces.
    const QByteArray updater = kUpdater + QByteArray(16384, '#');
    Publish("3.9", updater, Statement(updater, QStringLiteral("3.9")));
    // A host of its own: the answers it holds back end with it, and keep no
    // other test's requests waiting.
    sandbox::LoopbackServer host;
    sandbox::ServeFolder(host, site_.path());
    QVERIFY(host.Start());
    config_->Set(QStringLiteral("service/primary"), host.Root());
    config_->Set(QStringLiteral("web/long_wait_ms"), QStringLiteral("2000"));
    config_->Set(QStringLiteral("web/page_bytes"), QStringLiteral("65536"));
    config_->Set(QStringLiteral("web/picture_bytes"), QStringLiteral("65536"));
    config_->Set(QStringLiteral("update/max_updater_bytes"), QStringLiteral("65536"));
    MakeContext();
    sandbox::Fault misbehave;
    misbehave.drop = fault == QLatin1String("drop");
    misbehave.endless = fault == QLatin1String("endless");
    if (fault == QLatin1String("slow")) misbehave.delay = std::chrono::milliseconds(60000);
    host.SetFault(("/soft/velmora/" + route).toStdString(), misbehave);
    UpdateContext update = ctx_->Update();
    const PublishedVersion published = FetchPublishedVersion(update);
    QCOMPARE(published.text, QStringLiteral("3.9"));
    const UpdaterStart start = StartUpdater(update, published);
    QVERIFY2(int(start.problem) == problem, qPrintable(start.reason));
    QVERIFY(!start.reason.isEmpty());
    CheckStarted(false);
    CheckAppFolder();
    QVERIFY(!FileExists(AppFile(kExe)));
  }

  // Without the publisher's key no update is offered that could only fail:
  // one message says why, nothing is downloaded or started.
  void withoutKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("message");
    const QString why =
        QStringLiteral("未设置升级公钥（rivulo.ini 中的 update/public_key），无法自动升级");
    QTest::newRow("no key, start-up")
        << QString() << true << QStringLiteral("已有最新版本3.9，") + why;
    QTest::newRow("not a key, start-up")
        << QStringLiteral("c2hvcnQ=") << true << QStringLiteral("已有最新版本3.9，") + why;
    QTest::newRow("no key, on request")
        << QString() << false << QStringLiteral("最新版本是：3.9，") + why;
  }
  void withoutKey() {
    QFETCH(QString, key);
    QFETCH(bool, atStart);
    QFETCH(QString, message);
    Publish("3.9", kUpdater, Statement(kUpdater, QStringLiteral("3.9")));
    config_->Set(QStringLiteral("update/public_key"), key);
    MakeContext();
    UpdateContext update = ctx_->Update();
    const UpdateCheck check =
        atStart ? CheckForUpdateAtStart(update) : CheckForUpdateOnRequest(update);
    QCOMPARE(check.decision, UpdateDecision::Unavailable);
    QCOMPARE(ui_->confirmations, QStringList());
    QCOMPARE(ui_->messages, QStringList{message});
    QVERIFY(!Requested("/soft/velmora/upsoft.jpg"));
    QVERIFY(!Requested("/soft/velmora/upsoft.sig"));
    CheckStarted(false);
    // StartUpdater itself refuses as well.
    QCOMPARE(StartUpdater(update, check.published).problem, UpdaterProblem::NoPublicKey);
  }

  // A system that does not start the verified copy: a failure, and the
  // copy is not left behind.
  void notStarted() {
    Publish("3.9", kUpdater, Statement(kUpdater, QStringLiteral("3.9")));
    startWorks_ = false;
    const UpdateCheck check = RunOnRequest();
    QCOMPARE(check.updater.problem, UpdaterProblem::NotStarted);
    QCOMPARE(check.decision, UpdateDecision::Failed);
    QCOMPARE(ui_->messages, QStringList{kFailed});
    QCOMPARE(started_.size(), 1);
    QCOMPARE(started_.front().bytes, kUpdater);
    QVERIFY(!QFileInfo::exists(started_.front().program));
    QCOMPARE(QDir(copies_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
  }

  // The offline world end to end: its updater, signed at the world's start,
  // really runs in the application folder, and the start-up ends without
  // its last steps.
  void startupEndsAfterTheUpdaterStarted() {
    sandbox::World world;
    sandbox::WorldOptions options;
    options.catalogPath = QStringLiteral(RIVULO_DEMO_CATALOG);
    options.kitVariables = {{QStringLiteral("version"), QStringLiteral("3.9")}};
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
    QTemporaryDir app;
    QTemporaryDir copies;
    QVERIFY(WriteBytes(JoinPath(app.path(), QStringLiteral("bak.exe")), "old"));
    HeadlessPrompts ui;
    ui.confirmAnswers.enqueue(true);
    AppContext ctx(ui, app.path(),
                   world.Settings({{QStringLiteral("web/short_wait_ms"), QStringLiteral("3000")},
                                   {QStringLiteral("web/long_wait_ms"), QStringLiteral("3000")},
                                   {QStringLiteral("update/copy_folder"), copies.path()}}));
    QVERIFY(!RunStartup(ctx).goesOn);
    QCOMPARE(ui.confirmations, QStringList{kAskNewer});
    QVERIFY(ui.messages.isEmpty());
    // Steps after the check did not run.
    QVERIFY(!FileExists(JoinPath(app.path(), QStringLiteral("sy_pic1.jpg"))));
    QVERIFY(FileExists(JoinPath(app.path(), QStringLiteral("bak.exe"))));
    const QString ran = JoinPath(app.path(), QStringLiteral("upsoft-ran.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(ran).startsWith("upsoft ran"), 10000);
  }
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "test_update.moc"
