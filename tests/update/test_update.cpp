// The version check and the self-update against a service host serving a
// folder the test writes (published version, updater, signature), and the
// start-up ending once the updater of the offline world has started.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "context/context.h"
#include "prompts/headless_prompts.h"
#include "server.h"
#include "shell/startup.h"
#include "static_site.h"
#include "testfiles.h"
#include "update/signature.h"
#include "update/update.h"
#include "web/files.h"
#include "world.h"

using namespace rivulo;

namespace {

using testfiles::ReadBytes;

const QString kAskNewer = QStringLiteral("已有最新版本,请下载更新");
const QString kFailed = QStringLiteral("升级失败,尝试退出软件重来");
const QByteArray kUpdater = "#!/bin/sh\necho updater\n";

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestUpdate : public QObject {
  Q_OBJECT

  QTemporaryDir site_;
  sandbox::LoopbackServer server_;
  SigningKeys keys_;
  std::unique_ptr<QTemporaryDir> app_;
  std::unique_ptr<HeadlessPrompts> ui_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<AppContext> ctx_;
  QStringList started_;
  bool startWorks_ = true;

  QString Published(const QString& name) const {
    return site_.filePath(QStringLiteral("soft/velmora/") + name);
  }
  QString AppFile(const QString& name) const { return JoinPath(app_->path(), name); }

  void Publish(const QByteArray& version, const QByteArray& updater, const QByteArray& signature) {
    QFile::remove(Published(QStringLiteral("s_ver.txt")));
    QFile::remove(Published(QStringLiteral("upsoft.jpg")));
    QFile::remove(Published(QStringLiteral("upsoft.sig")));
    if (!version.isNull()) QVERIFY(WriteFile(Published(QStringLiteral("s_ver.txt")), version));
    if (!updater.isNull()) QVERIFY(WriteFile(Published(QStringLiteral("upsoft.jpg")), updater));
    if (!signature.isNull()) QVERIFY(WriteFile(Published(QStringLiteral("upsoft.sig")), signature));
  }
  QByteArray Signature(const QByteArray& data) const {
    return SignDetached(data, keys_.secretKey).toBase64();
  }

  UpdateContext Context() { return ctx_->Update(); }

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
    ui_ = std::make_unique<HeadlessPrompts>();
    config_ = std::make_unique<Config>();
    config_->Set(QStringLiteral("service/primary"), server_.Root());
    config_->Set(QStringLiteral("service/mirror"), server_.Root());
    config_->Set(QStringLiteral("web/long_wait_ms"), QStringLiteral("3000"));
    config_->Set(QStringLiteral("update/public_key"),
                 QString::fromLatin1(keys_.publicKey.toBase64()));
    ctx_ = std::make_unique<AppContext>(*ui_, app_->path(), *config_);
    started_.clear();
    startWorks_ = true;
    ctx_->startProgram = [this](const QString& program, const QString& folder) {
      // What would run is what was verified.
      started_ << program << folder << QString::fromLatin1(ReadBytes(program));
      return startWorks_;
    };
    Publish("3.8", kUpdater, Signature(kUpdater));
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
    Publish(published, kUpdater, Signature(kUpdater));
    UpdateContext update = Context();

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

  void updater_data() {
    QTest::addColumn<QByteArray>("onDisk");         // null: no file
    QTest::addColumn<QByteArray>("diskSignature");  // beside it; null: none
    QTest::addColumn<QByteArray>("published");      // the updater the service publishes
    QTest::addColumn<QByteArray>("publishedSignature");
    QTest::addColumn<int>("problem");
    QTest::addColumn<bool>("keptOnDisk");

    const QByteArray good = Signature(kUpdater);
    const QByteArray tampered = kUpdater + "rm -rf ~\n";
    const QByteArray other = SignDetached(kUpdater, NewSigningKeys().secretKey).toBase64();
    QTest::newRow("absent, good signature")
        << QByteArray() << QByteArray() << kUpdater << good << int(UpdaterProblem::None) << true;
    QTest::newRow("absent, tampered download") << QByteArray() << QByteArray() << tampered << good
                                               << int(UpdaterProblem::BadSignature) << false;
    QTest::newRow("absent, signed by another key")
        << QByteArray() << QByteArray() << kUpdater << other << int(UpdaterProblem::BadSignature)
        << false;
    QTest::newRow("absent, no signature published")
        << QByteArray() << QByteArray() << kUpdater << QByteArray()
        << int(UpdaterProblem::NoSignature) << false;
    QTest::newRow("absent, signature not base64")
        << QByteArray() << QByteArray() << kUpdater << QByteArray("<html>404</html>")
        << int(UpdaterProblem::NoSignature) << false;
    // The answer's body is stored whatever its status, and verified.
    QTest::newRow("absent, not published") << QByteArray() << QByteArray() << QByteArray() << good
                                           << int(UpdaterProblem::BadSignature) << false;
    QTest::newRow("present and verified")
        << kUpdater << good << tampered << good << int(UpdaterProblem::None) << true;
    QTest::newRow("present, tampered on disk")
        << tampered << good << kUpdater << good << int(UpdaterProblem::BadSignature) << false;
    QTest::newRow("present without its signature") << kUpdater << QByteArray() << kUpdater << good
                                                   << int(UpdaterProblem::NoSignature) << false;
  }
  // OK to the newer version at start-up: what is started, what stays.
  void updater() {
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, diskSignature);
    QFETCH(QByteArray, published);
    QFETCH(QByteArray, publishedSignature);
    QFETCH(int, problem);
    QFETCH(bool, keptOnDisk);
    Publish("3.9", published, publishedSignature);
    if (!onDisk.isNull()) QVERIFY(WriteFile(AppFile(QStringLiteral("upsoft.exe")), onDisk));
    if (!diskSignature.isNull())
      QVERIFY(WriteFile(AppFile(QStringLiteral("upsoft.sig")), diskSignature));

    UpdateContext update = Context();
    ui_->confirmAnswers.enqueue(true);
    const UpdateCheck check = CheckForUpdateAtStart(update);
    QCOMPARE(int(check.updater.problem), problem);
    const bool ok = problem == int(UpdaterProblem::None);
    QCOMPARE(check.decision, ok ? UpdateDecision::Started : UpdateDecision::Failed);
    QCOMPARE(ui_->messages, ok ? QStringList() : QStringList{kFailed});
    const QStringList expected = {AppFile(QStringLiteral("upsoft.exe")), app_->path(),
                                  QString::fromLatin1(kUpdater)};
    QCOMPARE(started_, ok ? expected : QStringList());
    QCOMPARE(FileExists(AppFile(QStringLiteral("upsoft.exe"))), keptOnDisk);
    QCOMPARE(FileExists(AppFile(QStringLiteral("upsoft.sig"))), keptOnDisk);
    QVERIFY(!FileExists(AppFile(QStringLiteral("upsoft-download.exe"))));
    if (ok) {
      QCOMPARE(check.updater.downloaded, onDisk.isNull());
      QVERIFY(QFile::permissions(AppFile(QStringLiteral("upsoft.exe"))) & QFileDevice::ExeOwner);
    }
  }

  void downloadDropped() {
    Publish("3.9", kUpdater, Signature(kUpdater));
    sandbox::Fault drop;
    drop.drop = true;
    server_.SetFault("/soft/velmora/upsoft.jpg", drop);
    UpdateContext update = Context();
    ui_->confirmAnswers.enqueue(true);
    const UpdateCheck check = CheckForUpdateAtStart(update);
    server_.ClearFaults();
    QCOMPARE(check.updater.problem, UpdaterProblem::DownloadFailed);
    QCOMPARE(ui_->messages, QStringList{kFailed});
    QVERIFY(started_.isEmpty());
    QCOMPARE(QDir(app_->path()).entryList(QDir::Files), QStringList());
  }

  // Without the publisher's key nothing is downloaded or started; a system
  // that does not start the verified file is a failure too.
  void refused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<int>("problem");
    QTest::newRow("no key") << QString() << true << int(UpdaterProblem::NoPublicKey);
    QTest::newRow("not a key") << QStringLiteral("c2hvcnQ=") << true
                               << int(UpdaterProblem::NoPublicKey);
    QTest::newRow("not started") << QString::fromLatin1(keys_.publicKey.toBase64()) << false
                                 << int(UpdaterProblem::NotStarted);
  }
  void refused() {
    QFETCH(QString, key);
    QFETCH(bool, startWorks);
    QFETCH(int, problem);
    config_->Set(QStringLiteral("update/public_key"), key);
    ctx_->config = *config_;
    startWorks_ = startWorks;
    UpdateContext update = Context();
    ui_->confirmAnswers.enqueue(true);
    const UpdateCheck check = CheckForUpdateOnRequest(update);
    QCOMPARE(int(check.updater.problem), problem);
    QCOMPARE(check.decision, UpdateDecision::Failed);
    QCOMPARE(ui_->messages, QStringList{kFailed});
    if (problem == int(UpdaterProblem::NoPublicKey)) {
      QVERIFY(server_.Requests().back().path != "/soft/velmora/upsoft.jpg");
      QVERIFY(!FileExists(AppFile(QStringLiteral("upsoft.exe"))));
    }
  }

  // The offline world end to end: its updater, signed at the world's start,
  // really runs, and the start-up ends without its last steps.
  void startupEndsAfterTheUpdaterStarted() {
    sandbox::World world;
    sandbox::WorldOptions options;
    options.catalogPath = QStringLiteral(RIVULO_DEMO_CATALOG);
    options.kitVariables = {{QStringLiteral("version"), QStringLiteral("3.9")}};
    QString error;
    QVERIFY2(world.Start(options, &error), qPrintable(error));
    QTemporaryDir app;
    QVERIFY(WriteFile(JoinPath(app.path(), QStringLiteral("bak.exe")), "old"));
    HeadlessPrompts ui;
    ui.confirmAnswers.enqueue(true);
    AppContext ctx(ui, app.path(),
                   world.Settings({{QStringLiteral("web/short_wait_ms"), QStringLiteral("3000")},
                                   {QStringLiteral("web/long_wait_ms"), QStringLiteral("3000")}}));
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
