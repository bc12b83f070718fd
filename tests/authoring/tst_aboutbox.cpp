// The about box: the version text from the build's version, the OK button only from the Help menu.
#include <QtTest>
#include <QLabel>
#include <QPushButton>

#include "authoring/TFabout.h"
#include "common/TextTables.h"
#include "common/system/ProgramProfile.h"

using namespace vellum;

class TestAboutBox : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void versionParts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<unsigned>>("parts");
    QTest::newRow("three parts") << "0.1.0" << QList<unsigned>{0, 1, 0, 0};
    QTest::newRow("four parts") << "3.0.2.17" << QList<unsigned>{3, 0, 2, 17};
    QTest::newRow("too large for a byte") << "1.300.2" << QList<unsigned>{1, 0, 2, 0};
    QTest::newRow("not a number") << "2.x.5" << QList<unsigned>{2, 0, 5, 0};
    QTest::newRow("empty") << "" << QList<unsigned>{0, 0, 0, 0};
  }
  void versionParts() {
    QFETCH(QString, text);
    QFETCH(QList<unsigned>, parts);
    unsigned got[4];
    ParseProgramVersion(text.toStdString(), got);
    QCOMPARE((QList<unsigned>{got[0], got[1], got[2], got[3]}), parts);
  }

  void boxShowsTheBuildVersion() {
    TFabout splash(false);
    QCOMPARE(splash.VersionLabel()->text(), QString::fromStdString("Version " + ProgramVersionText));
    QCOMPARE(QString::fromStdString(ProgramVersionText), QString(VELLUM_VERSION) + ".0");
    QVERIFY(splash.OkButton()->isHidden());
    TFabout info(true);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QVERIFY(info.OkButton()->isVisible());
    info.grab().save(QDir::current().filePath("vellum-about-box.png"));  // for a look, beside the test
    // A click anywhere on the box closes it as OK.
    QTest::mouseClick(&info, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(!info.isVisible());
    QCOMPARE(info.result(), int(QDialog::Accepted));
  }

  // The box names the product of the program it belongs to, in its picture and its credits.
  void boxNamesTheProgram_data() {
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("name");
    QTest::newRow("authoring") << int(ProgramProfile::Authoring) << "Vellumark";
    QTest::newRow("reading") << int(ProgramProfile::Reading) << "Vellumview";
  }
  void boxNamesTheProgram() {
    QFETCH(int, profile);
    QFETCH(QString, name);
    SetProgramProfile(static_cast<ProgramProfile>(profile));
    TFabout info(true);
    QCOMPARE(TFabout::ProgramName(), name);
    QCOMPARE(QString::fromStdString(info.Credits().front()), name + " " + QString::fromStdString(ProgramVersionText));
    SetProgramProfile(ProgramProfile::Authoring);
  }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
