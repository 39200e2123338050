// Starting the updater for real: from an application folder as Windows
// users have them ("C:\Users\张三\AppData\Roaming\rivulo", a name with
// Chinese characters and spaces), under its own name "upsoft.exe", with
// the folder as its working folder. The updater here is a shell script
// that writes where it runs.
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QtTest>

#include "files/files.h"
#include "update/update.h"

using namespace rivulo;

class TestUpdaterStart : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsInItsFolder_data() {
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain") << "rivulo";
    QTest::newRow("Chinese and spaces") << "用户 张三/AppData/Roaming/rivulo";
  }
  void startsInItsFolder() {
#ifdef Q_OS_WIN
    QSKIP("the updater here is a shell script");
#endif
    QFETCH(QString, folderName);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = QDir::toNativeSeparators(scratch.filePath(folderName));
    QVERIFY(QDir().mkpath(folder));
    const QString updater = JoinPath(folder, QStringLiteral("upsoft.exe"));
    QFile script(updater);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\npwd > ran.tmp && mv ran.tmp ran.txt\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

    // Waits for the folder to change, as long as the suite lets it.
    QFileSystemWatcher watcher({folder});
    QEventLoop changed;
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &changed, &QEventLoop::quit);
    QVERIFY(StartDetachedProgram(updater, folder));
    const QString ran = JoinPath(folder, QStringLiteral("ran.txt"));
    while (!QFileInfo::exists(ran)) changed.exec();
    QFile written(ran);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QDir(QString::fromUtf8(written.readAll().trimmed())).canonicalPath(),
             QDir(folder).canonicalPath());
  }

  void missingUpdaterIsNotStarted() {
    QTemporaryDir scratch;
    QVERIFY(!StartDetachedProgram(JoinPath(scratch.path(), QStringLiteral("upsoft.exe")),
                                  scratch.path()));
  }
};

QTEST_GUILESS_MAIN(TestUpdaterStart)
#include "test_updater_start.moc"
