// The choice of the application folder: a build tree or portable copy keeps
// its own folder, an installed copy the per-user folder, and a folder named
// by the command line or the environment wins. The Windows forms of the
// paths are decided here too.
#include <QTest>

#include "files/folders.h"

using namespace rivulo;
using Kind = FolderChoice::Kind;

// Table-driven test: each row of choice_data fills a FolderFacts, and choice checks the kind and
// folder that ChooseApplicationFolder returns for it.
class TestFolders : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void choice_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("installedBin");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("user");
    // The expected Kind is stored as an int because the column is declared with int, so rows cast
    // with int(Kind::...) and choice compares ints.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");

    const QString user = "/home/ming/.local/share/rivulo";
    QTest::newRow("build tree") << ""
                                << ""
                                << "/src/rivulo/build/bin"
                                << "/usr/local/bin" << false << user << int(Kind::Own)
                                << "/src/rivulo/build/bin";
    QTest::newRow("portable folder")
        << ""
        << ""
        << "/media/usb/rivulo"
        << "/usr/bin" << false << user << int(Kind::Own) << "/media/usb/rivulo";
    // The executable folder equals the installed bin folder, so the per-user folder is chosen over
    // the executable's own folder.
    QTest::newRow("installed under the prefix")
        << ""
        << ""
        << "/usr/bin"
        << "/usr/bin" << false << user << int(Kind::User) << user;
    // The executable still counts as installed here, so the comparison with installedBin must
    // ignore a trailing separator; the next row likewise needs a "." step ignored.
    QTest::newRow("prefix spelt with a trailing separator")
        << ""
        << ""
        << "/opt/rivulo/bin"
        << "/opt/rivulo/bin/" << false << user << int(Kind::User) << user;
    QTest::newRow("prefix spelt with a dot step")
        << ""
        << ""
        << "/opt/rivulo/bin"
        << "/opt/rivulo/./bin" << false << user << int(Kind::User) << user;
    // A folder that is a bin folder but not the configured prefix's bin is still treated as the
    // program's own folder.
    QTest::newRow("a bin folder of another prefix")
        << ""
        << ""
        << "/usr/bin"
        << "/usr/local/bin" << false << user << int(Kind::Own) << "/usr/bin";
    // The marker alone makes the copy count as installed, even though the executable folder
    // differs from installedBin.
    QTest::newRow("unpacked elsewhere, with the marker")
        << ""
        << ""
        << "/tmp/root/usr/bin"
        << "/usr/bin" << true << user << int(Kind::User) << user;
    QTest::newRow("the administrator's per-user folder")
        << ""
        << ""
        << "/usr/bin"
        << "/usr/bin" << false << "/root/.local/share/rivulo" << int(Kind::User)
        << "/root/.local/share/rivulo";
    // With an empty per-user folder the choice falls back to the executable folder, as Own, even
    // when installed.
    QTest::newRow("no per-user folder known")
        << ""
        << ""
        << "/usr/bin"
        << "/usr/bin" << false << "" << int(Kind::Own) << "/usr/bin";
    // The environment folder is taken although the copy is installed and marked, so it is checked
    // before both.
    QTest::newRow("environment wins over the install")
        << ""
        << "/srv/demo"
        << "/usr/bin"
        << "/usr/bin" << true << user << int(Kind::Environment) << "/srv/demo";
    // Both a command-line folder and an environment folder are given; the command-line one is
    // expected, so it is checked first.
    QTest::newRow("command line wins over the environment")
        << "/srv/mine"
        << "/srv/demo"
        << "/usr/bin"
        << "/usr/bin" << true << user << int(Kind::Chosen) << "/srv/mine";
    QTest::newRow("command line in a build tree")
        << "/srv/mine"
        << ""
        << "/src/build/bin"
        << "/usr/local/bin" << false << user << int(Kind::Chosen) << "/srv/mine";

    // Windows: backslashes, forward slashes from the build and drive letters
    // in either case name the same folder.
    const QString winUser = "C:\\Users\\ming\\AppData\\Roaming\\rivulo";
    // The per-user folder is given with forward slashes but is expected back with backslashes, so
    // the returned folder is converted to the Windows form.
    QTest::newRow("windows installed")
        << ""
        << ""
        << "C:\\Program Files\\Rivulo\\bin"
        << "C:/Program Files/Rivulo/bin" << false << "C:/Users/ming/AppData/Roaming/rivulo"
        << int(Kind::User) << winUser;
    // A lower-case drive, different letter case and a trailing backslash must still match the
    // forward-slash installedBin.
    QTest::newRow("windows installed, other case")
        << ""
        << ""
        << "c:\\program files\\rivulo\\BIN\\"
        << "C:/Program Files/Rivulo/bin" << false << winUser << int(Kind::User) << winUser;
    // A portable folder spelt with forward slashes is expected back in backslash form.
    QTest::newRow("windows portable") << ""
                                      << ""
                                      << "D:/Tools/Rivulo"
                                      << "C:/Program Files/Rivulo/bin" << false << winUser
                                      << int(Kind::Own) << "D:\\Tools\\Rivulo";
    // A command-line folder with non-Latin characters keeps them unchanged; only its separators
    // turn into backslashes.
    QTest::newRow("windows command line") << "E:/数据/店铺"
                                          << ""
                                          << "C:\\Program Files\\Rivulo\\bin"
                                          << "C:/Program Files/Rivulo/bin" << false << winUser
                                          << int(Kind::Chosen) << "E:\\数据\\店铺";
  }
  void choice() {
    QFETCH(QString, chosen);
    QFETCH(QString, environment);
    QFETCH(QString, executable);
    QFETCH(QString, installedBin);
    QFETCH(bool, marker);
    QFETCH(QString, user);
    QFETCH(int, kind);
    QFETCH(QString, folder);
    FolderFacts facts;
    facts.chosen = chosen;
    facts.environment = environment;
    facts.executableFolder = executable;
    facts.installedBin = installedBin;
    facts.installMarker = marker;
    facts.userFolder = user;
    const FolderChoice result = ChooseApplicationFolder(facts);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.folder, folder);
  }

  // The facts of this test program: a build tree, not installed; the
  // per-user folder is that of "rivulo", whatever this program is called,
  // and asking leaves the program's own name alone.
  void factsOfThisProcess() {
    const QString name = QCoreApplication::applicationName();
    // Clearing the variable keeps facts.environment from being filled, which would make the final
    // check return Kind::Environment instead of Kind::Own.
    qunsetenv("RIVULO_APP_DIR");
    const FolderFacts facts = ApplicationFolderFacts();
    QCOMPARE(QCoreApplication::applicationName(), name);
    QVERIFY(!facts.installMarker);
    QVERIFY(facts.userFolder.endsWith(QStringLiteral("/rivulo")));
    QCOMPARE(ChooseApplicationFolder(facts).kind, Kind::Own);
  }
};

// Runs the test under a QCoreApplication without a GUI, which gives factsOfThisProcess an
// application name to read.
QTEST_GUILESS_MAIN(TestFolders)
#include "test_folders.moc"
