// The companion web service kit: the scrambling it shares with the program,
// the generated site as the program reads it, and the static host that
// serves it.
#include <httplib.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "catalog.h"
#include "config/config.h"
#include "config/slotpairs.h"
#include "files/files.h"
#include "net/http.h"
#include "platform/credentials.h"
#include "server.h"
#include "servicekit.h"
#include "static_site.h"
#include "testfiles.h"
#include "text/text.h"
#include "update/signature.h"

using namespace rivulo;

namespace {

using testfiles::ReadBytes;

// Tests the companion service kit by generating a site once and reading it back as the program
// would. initTestCase must run first: it fills variables_ and writes the site into site_, and most
// tests then only read files from that folder. Pages are decoded from GBK and cut into numbered
// slots with ReadSlotPairs, and scrambled values are checked against the program's unscrambling.
// Other tests rebuild the site in memory or run the kit's command-line tool in separate temporary
// folders, so a failure there leaves the shared site untouched. The last test serves the shared
// site over loopback HTTP.
const QString kFolder = QStringLiteral("k7tb2012");

// The site's file below the folder of the service's pages.
QString PagePath(const QTemporaryDir& site, const QString& page) {
  // Every service page sits under soft/velmora/ inside the generated root; pages in the folder
  // variable need that folder prefixed to the page name.
  return site.filePath(QStringLiteral("soft/velmora/") + page);
}

// ReadSlotPairs fills a table whose size is fixed up front, so count must cover the highest slot a
// test reads: 43 for the settings page, 51 for the first-item page.
QStringList Slots(const QString& text, int count) {
  QStringList table(count);
  ReadSlotPairs(text, table);
  return table;
}

// The description search as the export makes it: after each picture-tag
// marker the tag runs up to slot 29, the address lies between slots 30 and 31.
QStringList TagPassAddresses(const QString& description, const QString& tagMarker,
                             const QStringList& settings) {
  // Worked example: description <img src="a.jpg"> with marker <img and slots 29 to 31 being >,
  // src=" and ": the text after the marker is cut at > to give src="a.jpg", and the part between
  // src=" and the next " yields a.jpg.
  QStringList found;
  QString rest = description;
  while (!tagMarker.isEmpty() && rest.contains(tagMarker)) {
    // Advancing past the marker before any check means each continue below still makes progress,
    // so the loop ends once no marker is left.
    rest = rest.mid(rest.indexOf(tagMarker) + tagMarker.size());
    // A marker with no closing slot-29 text, or a tag without slot 30, adds nothing instead of
    // stopping the search.
    if (!rest.contains(settings[29])) continue;
    const QString tag = rest.left(rest.indexOf(settings[29]));
    const qsizetype start = tag.indexOf(settings[30]);
    if (start < 0) continue;
    const QString after = tag.mid(start + settings[30].size());
    const qsizetype end = after.indexOf(settings[31]);
    if (end >= 0) found.append(after.left(end));
  }
  return found;
}

}  // namespace

class TestServiceKit : public QObject {
  Q_OBJECT

  QTemporaryDir site_;
  // The variable set used to generate site_; tests that need a changed set copy it first, so later
  // tests still see these values.
  QMap<QString, QString> variables_;

 private Q_SLOTS:
  // Runs before every other test; a failed generation stops the suite, because the later tests
  // read files from site_.
  void initTestCase() {
    QVERIFY(site_.isValid());
    // Each host points at its own loopback port, so addresses written into the pages can be
    // matched exactly, such as slot 0 built from the gateway.
    variables_ = {{QStringLiteral("primary"), QStringLiteral("http://127.0.0.1:4001")},
                  {QStringLiteral("mirror"), QStringLiteral("http://127.0.0.1:4002")},
                  {QStringLiteral("gateway"), QStringLiteral("http://127.0.0.1:4003")},
                  {QStringLiteral("itemhost"), QStringLiteral("http://127.0.0.1:4004")},
                  {QStringLiteral("folder"), kFolder}};
    QString error;
    QVERIFY2(GenerateServiceSite(site_.path(), variables_, &error), qPrintable(error));
  }

  // Values as the service sends them and as the program uses them. The
  // table pins the positions and the digit substitution: a service already
  // deployed scrambles this way.
  void credentialScrambling_data() {
    // The rows show the rules. Keys of up to 23 characters trade positions 2 and 6, and a moved
    // digit is substituted: for 1234567 the 7 lands at 2 as 3 and the 3 lands at 6 as 0, giving
    // 1234560. Letters move unchanged. Secrets of 24 characters trade positions 3 and 17 and
    // positions 8 and 21 with no substitution. Below 7 characters nothing changes.
    QTest::addColumn<QString>("scrambled");
    QTest::addColumn<QString>("plain");
    QTest::newRow("end marker") << "app" << "app";
    QTest::newRow("key") << "21987345" << "21087345";
    QTest::newRow("key, two digits changed") << "12345608" << "12345678";
    QTest::newRow("shortest key exchanged") << "1234560" << "1234567";
    QTest::newRow("too short to exchange") << "123456" << "123456";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("non-digit exchanged, not substituted") << "abgde50" << "ab3de5g";
    QTest::newRow("23 characters: a key") << "abgdefchijklmnopqrstuvw" << "abcdefghijklmnopqrstuvw";
    QTest::newRow("24 characters: a secret") << "abcrefghvjklmnopqdstuiwx"
                                             << "abcdefghijklmnopqrstuvwx";
    QTest::newRow("secret") << "5fca646d531225bb916b8ec14b865d2d"
                            << "5f3c9a1e7b2d48c6a0e9f1b3d5c7e924";
  }
  void credentialScrambling() {
    QFETCH(QString, scrambled);
    QFETCH(QString, plain);
    // Both directions are checked on each row, so the pair must be an exact inverse on every value
    // in the table.
    QCOMPARE(UnscrambleCredential(scrambled), plain);
    QCOMPARE(ScrambleCredential(plain), scrambled);
  }

  // Only unscrambling is checked here, since the surrounding spaces are dropped and cannot come
  // back.
  void endMarkerIsTrimmed() { QCOMPARE(UnscrambleCredential(QStringLiteral(" app ")), "app"); }

  void folderScrambling_data() {
    // Folders of six or more characters trade positions 1 and 4 and positions 2 and 5: abcdef
    // becomes aefdbc, and k7tb2012 becomes k20b7t12. Shorter names pass through as they are.
    QTest::addColumn<QString>("scrambled");
    QTest::addColumn<QString>("plain");
    QTest::newRow("default folder") << "k20b7t12" << "k7tb2012";
    QTest::newRow("shortest swapped") << "aefdbc" << "abcdef";
    QTest::newRow("too short") << "abcde" << "abcde";
    QTest::newRow("empty") << "" << "";
  }
  void folderScrambling() {
    QFETCH(QString, scrambled);
    QFETCH(QString, plain);
    QCOMPARE(UnscrambleFolder(scrambled), plain);
    QCOMPARE(ScrambleFolder(plain), scrambled);
  }

  void settingsPageAsTheProgramReadsIt() {
    const QByteArray bytes = ReadBytes(PagePath(site_, QStringLiteral("vel_mora38.htm")));
    // The program reads this page as GBK text on a single line, hence the check that no newline
    // appears.
    const QString page = DecodeGbk(bytes);
    QVERIFY(page.contains(QStringLiteral("Tavrino")));
    QVERIFY(!page.contains(QLatin1Char('\n')));
    const QStringList settings = Slots(page, 43);
    // Slot 0 is the gateway host with /router/rest appended, and slot 1 carries the folder only in
    // scrambled form.
    QCOMPARE(settings[0], "http://127.0.0.1:4003/router/rest");
    QVERIFY(settings[1] != kFolder);
    QCOMPARE(UnscrambleFolder(settings[1]), kFolder);
    const QMap<int, QString> expected = {
        {3, QStringLiteral("md5")},
        {4, QStringLiteral("2.0")},
        {5, QStringLiteral("xml")},
        {7, QStringLiteral("http://127.0.0.1:4004/item.htm?id=40718263519")},
        {29, QStringLiteral(">")},
        {30, QStringLiteral("src=\"")},
        {31, QStringLiteral("\"")},
        {32, QStringLiteral("background=\"")},
        {33, QStringLiteral("\"")},
        {34, QStringLiteral("http://127.0.0.1:4001/soft/velmora/help.htm")},
        {35, QStringLiteral("9")},
        {36, QStringLiteral("item.htm")}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      QVERIFY2(settings[it.key()] == it.value(), qPrintable(QString::number(it.key())));
    // Slots 16 to 27 are checked only for being filled, not for their values.
    for (int i = 16; i <= 27; ++i) QVERIFY2(!settings[i].isEmpty(), qPrintable(QString::number(i)));
    // The marker pair names no slot.
    QVERIFY(!settings.contains(QStringLiteral("Tavrino")));
  }

  // Each credential page gives back the pairs as issued, after the
  // program's unscrambling; the page itself does not show them.
  void credentialPagesRoundTrip_data() {
    QTest::addColumn<QString>("page");
    for (const char* page : {"copy_app_1.htm", "copy_app_2.htm", "copy_app_3.htm",
                             "copy_app_4.htm", "copy_app34.htm"})
      QTest::newRow(page) << QString::fromLatin1(page);
  }
  void credentialPagesRoundTrip() {
    QFETCH(QString, page);
    // Credential pages live inside the folder, so the path is built from kFolder.
    const QString text = DecodeGbk(ReadBytes(PagePath(site_, kFolder + QLatin1Char('/') + page)));
    QVERIFY(text.contains(QStringLiteral("app")));
    // Layout after unscrambling: slot 2k holds app k+1's secret, slot 2k+1 its key, for five apps,
    // and slot 10 holds the end marker app.
    QStringList table = Slots(text, kCredentialSlotCount);
    for (QString& value : table) value = UnscrambleCredential(value);
    const QMap<QString, QString> defaults = servicekit::DefaultVariables();
    for (int k = 0; k < 5; ++k) {
      const QString secret = defaults.value(QStringLiteral("app%1_secret").arg(k + 1));
      const QString key = defaults.value(QStringLiteral("app%1_key").arg(k + 1));
      QVERIFY(!secret.isEmpty() && !key.isEmpty());
      QCOMPARE(table[2 * k], secret);
      QCOMPARE(table[2 * k + 1], key);
      // The plain values must not appear anywhere in the page, so only their scrambled form is
      // published.
      QVERIFY(!text.contains(secret));
      QVERIFY(!text.contains(key));
    }
    QCOMPARE(table[10], "app");
  }

  // The demo credentials are those of the offline world's catalog.
  void credentialsMatchTheDemoCatalog() {
    sandbox::Catalog catalog;
    QString error;
    // The empty host map loads the catalog without host substitution; only app keys and secrets
    // are compared here.
    QVERIFY2(sandbox::LoadCatalog(RIVULO_DEMO_CATALOG, {}, catalog, &error), qPrintable(error));
    const QMap<QString, QString> defaults = servicekit::DefaultVariables();
    int known = 0;
    for (int k = 1; k <= 5; ++k) {
      const sandbox::CatalogApp* app =
          catalog.App(defaults.value(QStringLiteral("app%1_key").arg(k)));
      // A key the catalog does not know is skipped rather than failed, and the count below then
      // pins how many keys are known.
      if (!app) continue;
      QCOMPARE(app->secret, defaults.value(QStringLiteral("app%1_secret").arg(k)));
      ++known;
    }
    QCOMPARE(known, 4);  // one key the gateway does not know
  }

  void pagesAreGbk() {
    const QByteArray bytes = ReadBytes(PagePath(site_, kFolder + QStringLiteral("/copy_fwz39.htm")));
    // Comparing against both the GBK and the UTF-8 encodings of the same text shows the file was
    // written as GBK, not just that it holds the text.
    QVERIFY(bytes.contains(EncodeGbk(QStringLiteral("找网址参数"))));
    QVERIFY(!bytes.contains(QStringLiteral("找网址参数").toUtf8()));
    const QByteArray first = ReadBytes(PagePath(site_, kFolder + QStringLiteral("/f_1sp.htm")));
    QVERIFY(first.contains(EncodeGbk(QStringLiteral("找首个商品"))));
    const QByteArray help = ReadBytes(PagePath(site_, QStringLiteral("help_app.htm")));
    QVERIFY(help.contains(EncodeGbk(QStringLiteral("到淘宝申请APP参数教程"))));
    QVERIFY(help.contains("charset=\"gbk\""));
  }

  void walkAndFirstItemPages() {
    const QString walk = DecodeGbk(ReadBytes(PagePath(site_, kFolder + QStringLiteral("/copy_fwz39.htm"))));
    QVERIFY(walk.contains(QLatin1Char('#')));
    // The walk page must carry every marker from #0# through #30#.
    for (int i = 0; i <= 30; ++i) QVERIFY(walk.contains(QStringLiteral("#%1#").arg(i)));
    const QStringList first =
        Slots(DecodeGbk(ReadBytes(PagePath(site_, kFolder + QStringLiteral("/f_1sp.htm")))), 51);
    // Slot 0 of the first-item page is an http address that still holds the {zg} placeholder.
    QVERIFY(first[0].contains(QStringLiteral("{zg}")));
    QVERIFY(first[0].startsWith(QStringLiteral("http://")));
    for (int i = 1; i <= 3; ++i) QVERIFY(!first[i].isEmpty());
  }

  // The run texts are used whole, as they come: no line end may follow.
  void runTexts() {
    // Each run text is compared whole, so a trailing line end or space in the file would fail
    // these comparisons.
    const auto text = [this](const char* page) {
      return DecodeGbk(ReadBytes(PagePath(site_, kFolder + QLatin1Char('/') + QLatin1String(page))));
    };
    QCOMPARE(text("copy_s1.asp"), "sku.price,sku.properties,sku.quantity");
    QCOMPARE(text("copy_s2.asp"), "<img");
    // The old picture space's path and today's picture hosts.
    QCOMPARE(text("copy_s6.asp"),
             "/imgextra/|img.alicdn.com/|gd1.alicdn.com/|gd2.alicdn.com/|gd3.alicdn.com/"
             "|gd4.alicdn.com/|gw.alicdn.com/");
    // The field list is positional: 46 entries, checked at chosen indexes, all distinct and none
    // padded with spaces.
    const QStringList fields = text("copy_s3.asp").split(QLatin1Char(','));
    QCOMPARE(fields.size(), 46);
    const QMap<int, QString> expected = {
        {0, QStringLiteral("nofield0")},  {1, QStringLiteral("cid")},
        {3, QStringLiteral("stuff_status")}, {7, QStringLiteral("price")},
        {9, QStringLiteral("num")},       {11, QStringLiteral("freight_payer")},
        {27, QStringLiteral("props")},    {30, QStringLiteral("postage_id")},
        {41, QStringLiteral("outer_id")}, {45, QStringLiteral("num_iid")}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      QVERIFY2(fields[it.key()] == it.value(), qPrintable(QString::number(it.key())));
    QCOMPARE(QSet<QString>(fields.cbegin(), fields.cend()).size(), fields.size());
    for (const QString& field : fields) QCOMPARE(field, field.trimmed());
  }

  // Slots 29 to 31 with the picture-tag marker find every picture of the
  // demo catalog's descriptions.
  void pictureMarkersFitTheCatalogDescriptions() {
    sandbox::Catalog catalog;
    QString error;
    // Picture hosts are remapped to their own loopback ports, so the descriptions carry addresses
    // that differ from the site's hosts.
    const QMap<QString, QString> hosts = {{QStringLiteral("picspace"), QStringLiteral("http://127.0.0.1:5001")},
                                          {QStringLiteral("foreign"), QStringLiteral("http://127.0.0.1:5002")},
                                          {QStringLiteral("itemhost"), QStringLiteral("http://127.0.0.1:5003")}};
    QVERIFY2(sandbox::LoadCatalog(RIVULO_DEMO_CATALOG, hosts, catalog, &error), qPrintable(error));
    const QStringList settings =
        Slots(DecodeGbk(ReadBytes(PagePath(site_, QStringLiteral("vel_mora38.htm")))), 43);
    // The picture-tag marker is the whole text of copy_s2.asp, exactly as the program uses it.
    const QString tagMarker =
        DecodeGbk(ReadBytes(PagePath(site_, kFolder + QStringLiteral("/copy_s2.asp"))));
    // The expected addresses come from an independent pattern over each description, and the
    // slot-based search must give the same list in the same order.
    const QRegularExpression img(QStringLiteral("<img[^>]*src=\"([^\"]*)\""));
    int pictures = 0;
    for (const sandbox::CatalogItem& item : catalog.items) {
      const QString desc = item.Field(QStringLiteral("desc"));
      QStringList expected;
      for (auto it = img.globalMatch(desc); it.hasNext();) expected.append(it.next().captured(1));
      QCOMPARE(TagPassAddresses(desc, tagMarker, settings), expected);
      pictures += expected.size();
    }
    // At least one picture overall is required, so an empty catalog cannot pass by accident.
    QVERIFY(pictures > 0);
  }

  void picturesAreJpeg_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("skin") << "skin.jpg" << QSize(640, 27);
    QTest::newRow("sample") << "sy_pic1.jpg" << QSize(543, 398);
    QTest::newRow("watermark") << "sy_pic2.jpg" << QSize(227, 99);
  }
  void picturesAreJpeg() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QByteArray bytes = ReadBytes(PagePath(site_, name));
    // PictureTypeOf must recognise the bytes as JPG, and QImage must then decode them at the
    // listed pixel size.
    QCOMPARE(PictureTypeOf(bytes), "JPG");
    QImage image;
    QVERIFY(image.loadFromData(bytes, "JPG"));
    QCOMPARE(image.size(), size);
  }

  // The addresses the program opens in the browser lie in the site, and the
  // kit's default hosts are the program's.
  void agreesWithTheProgramsSettings() {
    const Config config;
    for (const char* key : {"collect/paipai_tool_page", "collect/alibaba_tool_page"}) {
      const QString page = config.Text(QString::fromLatin1(key));
      // mid(1) drops the first character of the configured page so the rest resolves inside the
      // site folder.
      QVERIFY2(QFileInfo(site_.filePath(page.mid(1))).isFile(), qPrintable(page));
    }
    QVERIFY(QFileInfo(PagePath(site_, QStringLiteral("help.htm"))).isFile());
    QVERIFY(QFileInfo(site_.filePath(QStringLiteral("index.html"))).isFile());
    QVERIFY(QFileInfo(PagePath(site_, QStringLiteral("s_ver.txt"))).isFile());
    const QMap<QString, QString> defaults = servicekit::DefaultVariables();
    // The kit's default primary and mirror hosts must equal the hosts the program's Config
    // reports.
    QCOMPARE(defaults.value(QStringLiteral("primary")), config.PrimaryHost());
    QCOMPARE(defaults.value(QStringLiteral("mirror")), config.MirrorHost());
  }

  // Two builds from the same variables must match file for file in order, path and bytes.
  void sameVariablesSameBytes() {
    QList<servicekit::SiteFile> first, second;
    QString error;
    QVERIFY(servicekit::BuildServiceSite(variables_, first, &error));
    QVERIFY(servicekit::BuildServiceSite(variables_, second, &error));
    QCOMPARE(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
      QCOMPARE(first[i].path, second[i].path);
      QVERIFY2(first[i].bytes == second[i].bytes, qPrintable(first[i].path));
    }
  }

  void refusedVariables_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    // Each row changes one variable of the valid set, so a refusal is caused by that change alone;
    // the error text must name the problem.
    QTest::newRow("unknown reference") << "testitem" << "${nowhere}/item.htm" << "nowhere";
    QTest::newRow("cycle") << "primary" << "${primary}x" << "cycle";
    QTest::newRow("folder climbing out") << "folder" << "../x" << "folder";
    QTest::newRow("empty folder") << "folder" << "" << "folder";
    QTest::newRow("hash in a pair value") << "app1_key" << "12#34" << "#";
    QTest::newRow("character outside GBK") << "version" << QString::fromUtf8("3.8 \xF0\x9F\x98\x80")
                                           << "GBK";
  }
  void refusedVariables() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    QMap<QString, QString> variables = variables_;
    variables[name] = value;
    QTemporaryDir out;
    QString error;
    // A refused set must make GenerateServiceSite return false, with the reason in error.
    QVERIFY(!GenerateServiceSite(out.path(), variables, &error));
    QVERIFY2(error.contains(problem), qPrintable(error));
  }

  void variablesMayNameOthers() {
    QMap<QString, QString> resolved;
    QString error;
    // Only itemhost is given: testitem and scrambledfolder come from the defaults that name other
    // variables, so they follow the new host and the folder.
    QVERIFY(servicekit::ResolveVariables({{QStringLiteral("itemhost"), QStringLiteral("http://h:1")}},
                                         resolved, &error));
    QCOMPARE(resolved.value(QStringLiteral("testitem")), "http://h:1/item.htm?id=40718263519");
    QCOMPARE(UnscrambleFolder(resolved.value(QStringLiteral("scrambledfolder"))),
             resolved.value(QStringLiteral("folder")));
  }

  void commandWritesTheSite() {
    QTemporaryDir out;
    QProcess tool;
    tool.start(QStringLiteral(RIVULO_SERVICE_KIT_TOOL),
               {QStringLiteral("--out"), out.path(), QStringLiteral("--var"),
                QStringLiteral("folder=abc123"), QStringLiteral("--var"),
                QStringLiteral("gateway=http://127.0.0.1:9")});
    // Each tool run gets 30 seconds before the test fails.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QStringList settings =
        Slots(DecodeGbk(ReadBytes(PagePath(out, QStringLiteral("vel_mora38.htm")))), 43);
    QCOMPARE(settings[0], "http://127.0.0.1:9/router/rest");
    QCOMPARE(UnscrambleFolder(settings[1]), "abc123");
    QVERIFY(QFileInfo(PagePath(out, QStringLiteral("abc123/copy_s3.asp"))).isFile());
  }

  // The key pair the command makes signs the updater it publishes; the
  // public key it prints verifies it; a key file is never replaced.
  void commandSignsTheUpdater() {
    QTemporaryDir out;
    const QString keyFile = out.filePath(QStringLiteral("update.key"));
    QProcess make;
    // The first run writes the key file and prints the public key on a line starting with
    // public_key=.
    make.start(QStringLiteral(RIVULO_SERVICE_KIT_TOOL), {QStringLiteral("--new-signing-key"), keyFile});
    QVERIFY(make.waitForFinished(30000));
    QCOMPARE(make.exitCode(), 0);
    const QString printed = QString::fromLatin1(make.readAllStandardOutput());
    const qsizetype at = printed.indexOf(QStringLiteral("public_key="));
    QVERIFY2(at >= 0, qPrintable(printed));
    // 11 is the length of public_key=; section keeps only the rest of that line before it is
    // decoded from base64.
    const QByteArray publicKey =
        FromBase64Text(printed.mid(at + 11).section(QLatin1Char('\n'), 0, 0).toLatin1());
    QCOMPARE(publicKey.size(), kSigningPublicKeyBytes);
    // The written key file must not be readable by group or others.
    QCOMPARE(QFile::permissions(keyFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    const QByteArray key = ReadBytes(keyFile);

    QProcess again;
    again.start(QStringLiteral(RIVULO_SERVICE_KIT_TOOL), {QStringLiteral("--new-signing-key"), keyFile});
    QVERIFY(again.waitForFinished(30000));
    // A second run on an existing key file must fail and leave its bytes unchanged.
    QVERIFY(again.exitCode() != 0);
    QCOMPARE(ReadBytes(keyFile), key);

    QProcess sign;
    sign.start(QStringLiteral(RIVULO_SERVICE_KIT_TOOL),
               {QStringLiteral("--out"), out.filePath(QStringLiteral("site")),
                QStringLiteral("--signing-key"), keyFile, QStringLiteral("--var"),
                QStringLiteral("version=3.86")});
    QVERIFY(sign.waitForFinished(30000));
    QCOMPARE(sign.exitCode(), 0);
    const QString velmora = out.filePath(QStringLiteral("site/soft/velmora/"));
    const QByteArray updater = ReadBytes(velmora + QStringLiteral("upsoft.jpg"));
    // The file published as upsoft.jpg must be exactly the kit's updater program.
    QCOMPARE(updater, servicekit::UpdaterProgram());
    // The statement names the program, the version as the program reads
    // s_ver.txt, and the digest of the published updater.
    UpdaterStatement statement;
    QCOMPARE(VerifyUpdaterStatement(ReadBytes(velmora + QStringLiteral("upsoft.sig")), publicKey,
                                    statement),
             StatementCheck::Valid);
    QCOMPARE(statement.program, kUpdaterProgramName);
    // The version 3.86 written to s_ver.txt appears in the statement as 3.9, the program's
    // reading, while the file itself keeps 3.86.
    QCOMPARE(statement.version, QStringLiteral("3.9"));
    QCOMPARE(statement.digest, UpdaterDigest(updater));
    QCOMPARE(ReadBytes(velmora + QStringLiteral("s_ver.txt")), QByteArray("3.86"));
  }

  // A signed updater names a version: a version that is no number stops
  // the generation.
  void signingNeedsANumericVersion() {
    QMap<QString, QString> variables = variables_;
    variables.insert(QStringLiteral("version"), QStringLiteral("v3.9"));
    QList<servicekit::SiteFile> files;
    QString error;
    QVERIFY(!servicekit::BuildServiceSite(variables, files, &error, NewSigningKeys().secretKey));
    QVERIFY2(error.contains(QStringLiteral("version")), qPrintable(error));
    // The same variables build without a key, so the earlier failure comes from signing alone.
    QVERIFY(servicekit::BuildServiceSite(variables, files, &error));
  }

  // Without a key the updater goes out unsigned; a key that is none stops
  // the generation.
  void unsignedAndBadKeys() {
    QVERIFY(QFileInfo(PagePath(site_, QStringLiteral("upsoft.jpg"))).isFile());
    // The site generated without a key has the updater but no upsoft.sig.
    QVERIFY(!QFileInfo(PagePath(site_, QStringLiteral("upsoft.sig"))).exists());
    QList<servicekit::SiteFile> files;
    QString error;
    // A 32-byte value that is not a usable signing key must stop the build, with an error naming
    // the signing key.
    QVERIFY(!servicekit::BuildServiceSite(variables_, files, &error, QByteArray(32, 'k')));
    QVERIFY2(error.contains(QStringLiteral("signing key")), qPrintable(error));
  }

  void commandRefusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no --out") << QStringList{};
    QTest::newRow("--var without =") << QStringList{QStringLiteral("--var"), QStringLiteral("folder")};
    QTest::newRow("bad folder") << QStringList{QStringLiteral("--var"), QStringLiteral("folder=a/b")};
    QTest::newRow("missing signing key")
        << QStringList{QStringLiteral("--signing-key"), QStringLiteral("/nonexistent/update.key")};
  }
  void commandRefusesBadArguments() {
    QFETCH(QStringList, arguments);
    QTemporaryDir out;
    // --out is added only to rows that have arguments, so the first row runs the tool with no
    // arguments at all.
    if (!arguments.isEmpty()) arguments << QStringLiteral("--out") << out.path();
    QProcess tool;
    tool.start(QStringLiteral(RIVULO_SERVICE_KIT_TOOL), arguments);
    QVERIFY(tool.waitForFinished(30000));
    QVERIFY(tool.exitCode() != 0);
    QVERIFY(!tool.readAllStandardError().isEmpty());
    // A refused run must write nothing, checked by the absence of the settings page in the output
    // folder.
    QVERIFY(!QFileInfo(PagePath(out, QStringLiteral("vel_mora38.htm"))).exists());
  }

  // The static host: bytes as stored, the query ignored, 404 otherwise.
  void staticHost() {
    QTemporaryDir outside;
    sandbox::LoopbackServer server;
    // The server serves the shared generated site.
    sandbox::ServeFolder(server, site_.path());
    QVERIFY(server.Start());
    httplib::Client client("127.0.0.1", server.Port());

    const QString page = kFolder + QStringLiteral("/copy_s1.asp");
    // The query string ?it=123 must be ignored: the body is the stored file byte for byte.
    auto answer = client.Get(("/soft/velmora/" + page + "?it=123").toStdString());
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QCOMPARE(QByteArray::fromStdString(answer->body), ReadBytes(PagePath(site_, page)));

    answer = client.Get("/soft/velmora/sy_pic1.jpg");
    QVERIFY(answer);
    QCOMPARE(QByteArray::fromStdString(answer->body),
             ReadBytes(PagePath(site_, QStringLiteral("sy_pic1.jpg"))));
    QCOMPARE(answer->get_header_value("Content-Type"), "image/jpeg");

    // The root path answers with index.html.
    answer = client.Get("/");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QCOMPARE(QByteArray::fromStdString(answer->body), ReadBytes(site_.filePath(QStringLiteral("index.html"))));

    // Unknown files, a directory path without a file, and climbing paths, both plain and
    // percent-encoded, must all get 404.
    for (const char* missing : {"/soft/velmora/nothing.htm", "/soft/velmora", "/soft/velmora/../../x",
                                "/%2e%2e/x"}) {
      answer = client.Get(missing);
      QVERIFY2(answer, missing);
      QCOMPARE(answer->status, 404);
    }
  }
};

QTEST_GUILESS_MAIN(TestServiceKit)
#include "test_servicekit.moc"
