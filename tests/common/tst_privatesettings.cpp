// The tests keep off the settings of the user who runs them: a test program started by hand (no settings
// folders named, so the programs would use those below $HOME) writes its options, its recent files and
// the desktop's recent documents into a private folder of its run, gone once it ends; the folders ctest
// names are used as they are.
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "common/OptionStore.h"
#include "common/system/RecentDocuments.h"

using namespace vellum;

namespace {

// Every file below folder, relative to it.
QStringList FilesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  return files;
}

}  // namespace

class TstPrivateSettings : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void settingsStayOutOfTheUsersHome_data() {
    QTest::addColumn<bool>("foldersNamed");
    QTest::newRow("started by hand") << false;
    QTest::newRow("started by ctest") << true;
  }
  void settingsStayOutOfTheUsersHome() {
    QFETCH(bool, foldersNamed);
    if (qEnvironmentVariableIsSet("VELLUM_SETTINGS_CHILD")) {
      // The child: what a test writes, and where the run's folders are.
      WriteOption("TipOfTheDay", "1");
      WriteSectionValue("RecentFile", "0", "/tmp/some/a.kdx");
      QVERIFY(AddToRecentDocuments("/tmp/some/a.kdx"));
      QCOMPARE(ReadSectionValue("RecentFile", "0"), std::string("/tmp/some/a.kdx"));
      std::printf("config=%s\ndata=%s\n", qgetenv("XDG_CONFIG_HOME").constData(), qgetenv("XDG_DATA_HOME").constData());
      return;
    }
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("VELLUM_SETTINGS_CHILD", "1");
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_DATA_HOME");
    if (foldersNamed) {
      env.insert("XDG_CONFIG_HOME", dir.filePath("suite/config"));
      env.insert("XDG_DATA_HOME", dir.filePath("suite/data"));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("settingsStayOutOfTheUsersHome:") + QTest::currentDataTag()});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    QVERIFY2(child.exitCode() == 0, qPrintable(out + child.readAllStandardError()));
    QVERIFY2(FilesBelow(home).isEmpty(), qPrintable(FilesBelow(home).join(", ")));
    const QString config = QRegularExpression("config=(\\S+)").match(out).captured(1);
    const QString data = QRegularExpression("data=(\\S+)").match(out).captured(1);
    if (foldersNamed) {
      QCOMPARE(config, dir.filePath("suite/config"));
      QCOMPARE(data, dir.filePath("suite/data"));
      QVERIFY(!FilesBelow(config).isEmpty());
      QVERIFY(QFileInfo::exists(data + "/recently-used.xbel"));
    } else {
      // The run's private folders went with it.
      QVERIFY2(config.startsWith('/') && data.startsWith('/'), qPrintable(out));
      QVERIFY(!QFileInfo::exists(config));
      QVERIFY(!QFileInfo::exists(data));
    }
  }
};

QTEST_GUILESS_MAIN(TstPrivateSettings)
#include "tst_privatesettings.moc"
