// The start-up sequence against the service kit's generated site, served
// by two loopback hosts (primary and mirror), each from its own copy so that
// a test can take pages away from one host.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "config/service.h"
#include "context/context.h"
#include "files/files.h"
#include "prompts/headless_prompts.h"
#include "server.h"
#include "servicekit.h"
#include "shell/startup.h"
#include "skin/draw.h"
#include "skin/skinfile.h"
#include "static_site.h"

using namespace rivulo;

namespace {

const QString kFolder = QStringLiteral("rv2012x");
const QString kTestItem = QStringLiteral("http://127.0.0.1:7/item.htm?id=40718263520");
const QString kGateway = QStringLiteral("http://127.0.0.1:9");

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One host of the service: a loopback server and the folder it serves.
struct ServiceHost {
  QTemporaryDir site;
  sandbox::LoopbackServer server;

  ServiceHost() {
    sandbox::ServeFolder(server, site.path());
    server.Start();
  }
  QString Page(const QString& page) const { return site.filePath(QStringLiteral("soft/velmora/") + page); }
  QString FolderPage(const QString& page) const { return Page(kFolder + QLatin1Char('/') + page); }
  // Paths asked for, in order.
  QStringList Paths() const {
    QStringList paths;
    for (const auto& seen : server.Requests()) paths.append(QString::fromStdString(seen.path));
    return paths;
  }
  QStringList Targets() const {
    QStringList targets;
    for (const auto& seen : server.Requests()) targets.append(QString::fromStdString(seen.target));
    return targets;
  }
  void Drop() {
    sandbox::Fault drop;
    drop.drop = true;
    server.SetFault("", drop);
  }
};

QString ServicePath(const QString& page) { return QStringLiteral("/soft/velmora/") + page; }

}  // namespace

class TestStartup : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceHost> primary_;
  std::unique_ptr<ServiceHost> mirror_;
  std::unique_ptr<QTemporaryDir> app_;
  std::unique_ptr<HeadlessPrompts> ui_;
  StartupResult started_;
  std::unique_ptr<AppContext> ctx_;
  QMap<QString, QString> kit_;
  QDateTime now_;
  int versionChecks_ = 0;
  QStringList skinPaths_;

  // Builds the context over a fresh application folder; the clock shows now_.
  AppContext& Context() {
    Config config;
    config.Set(QStringLiteral("service/primary"), primary_->server.Root());
    config.Set(QStringLiteral("service/mirror"), mirror_->server.Root());
    config.Set(QStringLiteral("web/short_wait_ms"), QStringLiteral("3000"));
    config.Set(QStringLiteral("web/long_wait_ms"), QStringLiteral("3000"));
    ui_ = std::make_unique<HeadlessPrompts>();
    ctx_ = std::make_unique<AppContext>(*ui_, app_->path(), config);
    ctx_->clock = [this] { return now_; };
    return *ctx_;
  }

  bool Run() {
    StartupHooks hooks;
    hooks.skin = [this](const QString& path) { skinPaths_.append(path); };
    hooks.versionCheck = [this](AppContext&) {
      ++versionChecks_;
      return true;
    };
    started_ = RunStartup(Context(), hooks);
    return started_.goesOn;
  }

  QString AppFile(const QString& name) const { return JoinPath(app_->path(), name); }

  // The raw credential slots the service's pages give, after unscrambling.
  static QStringList ServiceCredentials() {
    const QMap<QString, QString> defaults = servicekit::DefaultVariables();
    QStringList slots_;
    for (int k = 1; k <= 5; ++k)
      slots_ << defaults.value(QStringLiteral("app%1_secret").arg(k))
             << defaults.value(QStringLiteral("app%1_key").arg(k));
    slots_ << QStringLiteral("app");
    return slots_;
  }
  QStringList StoredCredentials() const {
    return ctx_->credentials.rawSlots.mid(0, 11);
  }

 private Q_SLOTS:
  void init() {
    primary_ = std::make_unique<ServiceHost>();
    mirror_ = std::make_unique<ServiceHost>();
    app_ = std::make_unique<QTemporaryDir>();
    kit_ = {{QStringLiteral("primary"), primary_->server.Root()},
            {QStringLiteral("mirror"), mirror_->server.Root()},
            {QStringLiteral("gateway"), kGateway},
            {QStringLiteral("testitem"), kTestItem},
            {QStringLiteral("folder"), kFolder}};
    QString error;
    QVERIFY2(GenerateServiceSite(primary_->site.path(), kit_, &error), qPrintable(error));
    QVERIFY2(GenerateServiceSite(mirror_->site.path(), kit_, &error), qPrintable(error));
    now_ = QDateTime(QDate(2012, 11, 30), QTime(10, 30));
    versionChecks_ = 0;
    skinPaths_.clear();
  }
  void cleanup() {
    ctx_.reset();
    ui_.reset();
  }

  void fromThePrimaryHost() {
    QVERIFY(WriteFile(AppFile(QStringLiteral("bak.exe")), "MZ"));
    QVERIFY(Run());
    const AppContext& ctx = *ctx_;
    QCOMPARE(ctx.settings.size(), kServiceSettingsCount);
    QCOMPARE(ctx.settings[0], kGateway + QStringLiteral("/router/rest"));
    QCOMPARE(ctx.settings[3], "md5");
    QCOMPARE(ctx.settings[7], kTestItem);
    QCOMPARE(started_.testItem.value_or(QString()), kTestItem);
    QCOMPARE(ctx.serviceFolder, kFolder);
    QCOMPARE(ctx.ownAppParamsInUse, 0);
    QCOMPARE(StoredCredentials(), ServiceCredentials());
    QCOMPARE(versionChecks_, 1);
    QVERIFY(mirror_->Paths().isEmpty());

    // Every service request of the sequence carries a fresh random query
    // below 100000.
    const QStringList targets = primary_->Targets();
    QCOMPARE(targets.filter(QStringLiteral("vel_mora38.htm?")).size(), 1);
    for (const QString& target : targets.filter(QStringLiteral(".htm?"))) {
      bool ok = false;
      const int r = target.mid(target.indexOf(QLatin1Char('?')) + 1).toInt(&ok);
      QVERIFY2(ok && r >= 0 && r < 100000, qPrintable(target));
    }

    // A JPEG skin body is stored under its picture type, not as "skin.jss";
    // the service's skin file is stored under that name instead, and the
    // frame is handed it.
    QVERIFY(FileExists(AppFile(QStringLiteral("skin.JPG"))));
    QFile skin(AppFile(QStringLiteral("skin.jss")));
    QVERIFY(skin.open(QIODevice::ReadOnly));
    QFile servedSkin(primary_->Page(QStringLiteral("skin.jss")));
    QVERIFY(servedSkin.open(QIODevice::ReadOnly));
    QCOMPARE(skin.readAll(), servedSkin.readAll());
    QCOMPARE(skinPaths_, QStringList{AppFile(QStringLiteral("skin.jss"))});
    // Sample pictures under the names the watermark window reads.
    for (const char* name : {"sy_pic1.jpg", "sy_pic2.jpg"}) {
      QFile stored(AppFile(QString::fromLatin1(name)));
      QVERIFY2(stored.open(QIODevice::ReadOnly), name);
      QFile served(primary_->Page(QString::fromLatin1(name)));
      QVERIFY(served.open(QIODevice::ReadOnly));
      QCOMPARE(stored.readAll(), served.readAll());
    }
    QVERIFY(!QFileInfo::exists(AppFile(QStringLiteral("bak.exe"))));
  }

  // Only a skin file within its size bound is kept as "skin.jss"; without
  // one the frame is still handed the path (and draws its own skin).
  void skinFileFromTheService_data() {
    QTest::addColumn<QByteArray>("served");  // empty: the page is missing
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("stored");
    const QByteArray skinFile = WriteSkin(DrawSkin(DefaultSkinPalette()));
    QTest::newRow("skin file") << skinFile << "4194304" << true;
    QTest::newRow("missing") << QByteArray() << "4194304" << false;
    QTest::newRow("an error page") << QByteArray("<html>404</html>") << "4194304" << false;
    QTest::newRow("beyond the size bound") << skinFile << QString::number(skinFile.size() - 1) << false;
  }
  void skinFileFromTheService() {
    QFETCH(QByteArray, served);
    QFETCH(QString, limit);
    QFETCH(bool, stored);
    QFile::remove(primary_->Page(QStringLiteral("skin.jss")));
    if (!served.isEmpty()) QVERIFY(WriteFile(primary_->Page(QStringLiteral("skin.jss")), served));
    Context().config.Set(QStringLiteral("skin/max_file_bytes"), limit);
    StartupHooks hooks;
    hooks.skin = [this](const QString& path) { skinPaths_.append(path); };
    hooks.versionCheck = [](AppContext&) { return true; };
    QVERIFY(RunStartup(*ctx_, hooks).goesOn);
    QCOMPARE(FileExists(AppFile(QStringLiteral("skin.jss"))), stored);
    QCOMPARE(skinPaths_, QStringList{AppFile(QStringLiteral("skin.jss"))});
  }

  // The skin picture, the skin file and the settings page depend on no
  // answer of one another: with the skin picture's answer held back, the
  // other two are asked before it comes, and the files and the skin hook
  // still come in their order.
  void independentRequestsGoTogether() {
    sandbox::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    primary_->server.SetFault(ServicePath(QStringLiteral("skin.jpg")).toStdString(), slow);
    QStringList askedBeforeSkinHook;
    StartupHooks hooks;
    hooks.skin = [&](const QString& path) {
      skinPaths_.append(path);
      askedBeforeSkinHook = primary_->Paths();
    };
    hooks.versionCheck = [](AppContext&) { return true; };
    QVERIFY(RunStartup(Context(), hooks).goesOn);
    QCOMPARE(skinPaths_, QStringList{AppFile(QStringLiteral("skin.jss"))});
    QVERIFY(askedBeforeSkinHook.contains(ServicePath(QStringLiteral("skin.jss"))));
    QVERIFY(askedBeforeSkinHook.contains(ServicePath(QStringLiteral("vel_mora38.htm"))));
    QVERIFY(FileExists(AppFile(QStringLiteral("skin.jss"))));
    // Each page once: what was sent ahead was taken.
    const QStringList paths = primary_->Paths();
    for (const char* page : {"skin.jpg", "skin.jss", "vel_mora38.htm", "sy_pic1.jpg", "sy_pic2.jpg"})
      QCOMPARE(paths.count(ServicePath(QLatin1String(page))), 1);
    QVERIFY(FileExists(AppFile(QStringLiteral("sy_pic1.jpg"))));
    QVERIFY(FileExists(AppFile(QStringLiteral("sy_pic2.jpg"))));
    QCOMPARE(ctx_->settings.at(slot::kTestItem), kTestItem);
  }

  void presentFilesAreNotFetchedAgain() {
    QVERIFY(WriteFile(AppFile(QStringLiteral("skin.jss")), "bag"));
    QVERIFY(WriteFile(AppFile(QStringLiteral("sy_pic1.jpg")), "own"));
    QVERIFY(Run());
    const QStringList paths = primary_->Paths();
    QVERIFY(!paths.contains(ServicePath(QStringLiteral("skin.jpg"))));
    QVERIFY(!paths.contains(ServicePath(QStringLiteral("skin.jss"))));
    QVERIFY(!paths.contains(ServicePath(QStringLiteral("sy_pic1.jpg"))));
    QVERIFY(paths.contains(ServicePath(QStringLiteral("sy_pic2.jpg"))));
    QFile own(AppFile(QStringLiteral("sy_pic1.jpg")));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), "own");
  }

  // Nothing answers: the settings keep their initial texts, the address box
  // its example, and not even the user's own parameters are loaded.
  void neitherHostAnswers() {
    primary_->Drop();
    mirror_->Drop();
    QVERIFY(WriteFile(AppFile(QStringLiteral("ifapp.txt")), "1\r\n"));
    QVERIFY(WriteFile(AppFile(QStringLiteral("app.txt")), "S0#0#K0#1#app#2#\r\n"));
    QVERIFY(WriteFile(AppFile(QStringLiteral("bak.exe")), "MZ"));
    QVERIFY(Run());
    QCOMPARE(ctx_->settings, InitialServiceSettings());
    QVERIFY(!started_.testItem);
    QVERIFY(ctx_->serviceFolder.isEmpty());
    QCOMPARE(ctx_->ownAppParamsInUse, 0);
    QCOMPARE(StoredCredentials(), QStringList(11));
    QCOMPARE(versionChecks_, 0);
    QVERIFY(!primary_->Paths().filter(QStringLiteral("vel_mora38.htm")).isEmpty());
    QVERIFY(!mirror_->Paths().filter(QStringLiteral("vel_mora38.htm")).isEmpty());
    QVERIFY(!FileExists(AppFile(QStringLiteral("sy_pic1.jpg"))));
    QVERIFY(!QFileInfo::exists(AppFile(QStringLiteral("bak.exe"))));
  }

  // An answer without "Tavrino" is an answer: the mirror is not asked.
  void answerWithoutTheMarker() {
    sandbox::Fault error;
    error.errorEvery = 1;
    primary_->server.SetFault(ServicePath(QStringLiteral("vel_mora38.htm")).toStdString(), error);
    QVERIFY(WriteFile(AppFile(QStringLiteral("ifapp.txt")), "1\r\n"));
    QVERIFY(WriteFile(AppFile(QStringLiteral("app.txt")), "S0#0#K0#1#app#2#\r\n"));
    QVERIFY(Run());
    QCOMPARE(ctx_->settings, InitialServiceSettings());
    QCOMPARE(ctx_->ownAppParamsInUse, 0);
    QCOMPARE(StoredCredentials(), QStringList(11));
    QCOMPARE(versionChecks_, 0);
    QVERIFY(mirror_->Paths().isEmpty());
    QVERIFY(primary_->Paths().filter(QStringLiteral("copy_app")).isEmpty());
    // The pictures do not depend on the settings.
    QVERIFY(FileExists(AppFile(QStringLiteral("sy_pic2.jpg"))));
  }

  void mirrorWhenThePrimaryIsDown() {
    primary_->Drop();
    now_.setTime(QTime(20, 0));
    QVERIFY(Run());
    QCOMPARE(ctx_->settings[7], kTestItem);
    QCOMPARE(ctx_->serviceFolder, kFolder);
    QCOMPARE(StoredCredentials(), ServiceCredentials());
    const QStringList primaryPaths = primary_->Paths();
    QVERIFY(primaryPaths.contains(ServicePath(kFolder + QStringLiteral("/copy_app_4.htm"))));
    const QStringList mirrorPaths = mirror_->Paths();
    QCOMPARE(mirrorPaths.first(), ServicePath(QStringLiteral("vel_mora38.htm")));
    QVERIFY(mirrorPaths.contains(ServicePath(kFolder + QStringLiteral("/copy_app34.htm"))));
  }

  // The primary's credential page lacks "app" (it answers its 404 page): the
  // mirror's page is used; when that lacks it too, no credentials at all.
  void credentialPageMissing_data() {
    QTest::addColumn<bool>("mirrorHasIt");
    QTest::newRow("mirror has it") << true;
    QTest::newRow("neither has it") << false;
  }
  void credentialPageMissing() {
    QFETCH(bool, mirrorHasIt);
    QVERIFY(QFile::remove(primary_->FolderPage(QStringLiteral("copy_app_2.htm"))));
    if (!mirrorHasIt) QVERIFY(QFile::remove(mirror_->FolderPage(QStringLiteral("copy_app34.htm"))));
    QVERIFY(Run());
    QCOMPARE(StoredCredentials(), mirrorHasIt ? ServiceCredentials() : QStringList(11));
    QCOMPARE(mirror_->Paths(), QStringList{ServicePath(kFolder + QStringLiteral("/copy_app34.htm"))});
    QCOMPARE(ctx_->settings[7], kTestItem);
    QCOMPARE(versionChecks_, 1);
  }

  void pairOutsideTheSlotsIsIgnored() {
    const QString page = primary_->Page(QStringLiteral("vel_mora38.htm"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::Append));
    file.write(EncodeGbk(QStringLiteral("http://127.0.0.1:1/item.htm?id=99#99#")));
    file.close();
    QVERIFY(Run());
    QCOMPARE(ctx_->settings.size(), kServiceSettingsCount);
    QVERIFY(!ctx_->settings.join(QLatin1Char('|')).contains(QStringLiteral("id=99")));
    QCOMPARE(started_.testItem.value_or(QString()), kTestItem);
    QCOMPARE(StoredCredentials(), ServiceCredentials());
  }

  void ownAppParameters_data() {
    QTest::addColumn<QByteArray>("ifapp");  // "-" for no file
    QTest::addColumn<QByteArray>("app");    // "-" for no file
    QTest::addColumn<int>("inUse");
    QTest::addColumn<QStringList>("stored");  // empty: the service's credentials

    const QString secret = QStringLiteral("5f3c9a1e7b2d48c6a0e9f1b3d5c7e924");
    const QString key = QStringLiteral("21087345");
    const QByteArray line = (secret + QStringLiteral("#0#") + key + QStringLiteral("#1#app#2#")).toLatin1();
    QStringList own(11);
    own[0] = secret;  // stored as they are, not unscrambled
    own[1] = key;
    own[2] = QStringLiteral("app");
    QTest::newRow("switched on, padded") << QByteArray(" 1 \r\n") << line + "\r\n" << 1 << own;
    QTest::newRow("first item before a comma") << QByteArray("1,0\r\n") << line << 1 << own;
    QTest::newRow("switched off") << QByteArray("0\r\n") << line << 0 << QStringList();
    QTest::newRow("no switch file") << QByteArray("-") << line << 0 << QStringList();
    QTest::newRow("no parameter file") << QByteArray("1") << QByteArray("-") << 0 << QStringList();
    QTest::newRow("9 characters") << QByteArray("1") << QByteArray("a#0#b#1#x\r\nmore") << 0
                                  << QStringList();
    // Ten characters are taken, but without "app" nothing goes into the slots.
    QTest::newRow("10 characters") << QByteArray("1") << QByteArray("a#0#b#1#xy") << 1
                                   << QStringList(11);
  }
  void ownAppParameters() {
    QFETCH(QByteArray, ifapp);
    QFETCH(QByteArray, app);
    QFETCH(int, inUse);
    QFETCH(QStringList, stored);
    if (ifapp != "-") QVERIFY(WriteFile(AppFile(QStringLiteral("ifapp.txt")), ifapp));
    if (app != "-") QVERIFY(WriteFile(AppFile(QStringLiteral("app.txt")), app));
    QVERIFY(Run());
    QCOMPARE(ctx_->ownAppParamsInUse, inUse);
    const bool serviceAsked = !primary_->Paths().filter(QStringLiteral("/copy_app_")).isEmpty();
    QCOMPARE(serviceAsked, inUse == 0);
    QCOMPARE(StoredCredentials(), stored.isEmpty() ? ServiceCredentials() : stored);
    // The folder is known either way.
    QCOMPARE(ctx_->serviceFolder, kFolder);
  }

  void credentialPageByHour_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("page");
    QTest::newRow("00:00") << QTime(0, 0) << "copy_app_1.htm";
    QTest::newRow("08:59") << QTime(8, 59) << "copy_app_1.htm";
    QTest::newRow("09:00") << QTime(9, 0) << "copy_app_2.htm";
    QTest::newRow("10:59") << QTime(10, 59) << "copy_app_2.htm";
    QTest::newRow("11:00") << QTime(11, 0) << "copy_app_3.htm";
    QTest::newRow("18:59") << QTime(18, 59) << "copy_app_3.htm";
    QTest::newRow("19:00") << QTime(19, 0) << "copy_app_4.htm";
    QTest::newRow("23:59") << QTime(23, 59) << "copy_app_4.htm";
  }
  void credentialPageByHour() {
    QFETCH(QTime, time);
    QFETCH(QString, page);
    now_.setTime(time);
    QVERIFY(Run());
    QCOMPARE(primary_->Paths().filter(QStringLiteral("/copy_app")),
             QStringList{ServicePath(kFolder + QLatin1Char('/') + page)});
    QCOMPARE(StoredCredentials(), ServiceCredentials());
  }

  // The updater started: start-up ends before the pictures and the clean-up.
  void versionCheckEndsTheStartUp() {
    QVERIFY(WriteFile(AppFile(QStringLiteral("bak.exe")), "MZ"));
    StartupHooks hooks;
    hooks.versionCheck = [](AppContext&) { return false; };
    QVERIFY(!RunStartup(Context(), hooks).goesOn);
    QCOMPARE(ctx_->serviceFolder, kFolder);
    QVERIFY(!FileExists(AppFile(QStringLiteral("sy_pic1.jpg"))));
    QVERIFY(QFileInfo::exists(AppFile(QStringLiteral("bak.exe"))));
  }

  // Without hooks the version check does nothing yet and start-up goes on.
  void withoutHooks() {
    QVERIFY(RunStartup(Context()).goesOn);
    QCOMPARE(ctx_->serviceFolder, kFolder);
    QVERIFY(FileExists(AppFile(QStringLiteral("sy_pic2.jpg"))));
  }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
