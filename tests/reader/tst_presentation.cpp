// The presentation player on the demonstration e-book: it plays to its end, its speed, its own pause,
// and "Show demo..." in both programs.
#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "authoring/TFabout.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/viewer/TFdemo.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "reader/TMainForm.h"
#include "textbox/TextBoxLayer.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;
namespace fs = std::filesystem;

class TstPresentation : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string programFolder_, demo_;
  int lastPage_ = -1;

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    RegistryStore::ResetAll();
    RegisterTextBoxLayer();
    programFolder_ = dir_.path().toStdString() + "/program";
    fs::create_directories(programFolder_ + "/es_kdx");
    demo_ = programFolder_ + "/es_kdx/demoQRN.kdx";
    QVERIFY(WriteDemoEbook(demo_));
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(demo_));
    lastPage_ = doc.ObjectCount(testoHtml) - 1;
    QVERIFY(lastPage_ >= 2);
  }

  // From the cover the timed pages follow each other to the last one, which stays.
  void playsToItsEnd() {
    ScriptedPrompts prompts;
    TFdemo demo;
    QVERIFY(demo.LoadDocument(demo_));
    demo.show();
    QCOMPARE(demo.Preview()->MainPageNumber(), demo.Document().CoverPageNumber());
    demo.Preview()->DelayUnit = 20;  // a short delay for the test
    demo.BplayClick();
    QTRY_COMPARE_WITH_TIMEOUT(demo.Preview()->MainPageNumber(), lastPage_, 5000);
    QTest::qWait(200);
    QCOMPARE(demo.Preview()->MainPageNumber(), lastPage_);
    demo.BbackClick();
    QCOMPARE(demo.Preview()->MainPageNumber(), lastPage_ - 1);
    demo.BinizioClick();
    QCOMPARE(demo.Preview()->MainPageNumber(), demo.Document().CoverPageNumber());
  }

  void speedSetsTheDelayUnit_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("unit");
    QTest::newRow("slowest") << 250 << 4000;
    QTest::newRow("start") << 3000 << 1250;
    QTest::newRow("fastest") << 4000 << 250;
  }
  void speedSetsTheDelayUnit() {
    QFETCH(int, position);
    QFETCH(int, unit);
    TFdemo demo;
    if (position == TFdemo::kSpeedStart) demo.TrackBar1()->setValue(TFdemo::kSpeedMin);
    demo.TrackBar1()->setValue(position);
    QCOMPARE(demo.Preview()->DelayUnit, unit);
  }

  // The pause holds the player's page only: another frame set's timed change goes on; Play moves on.
  void pauseIsThePlayers() {
    ScriptedPrompts prompts;
    TFdemo demo;
    QVERIFY(demo.LoadDocument(demo_));
    demo.show();
    demo.Preview()->DelayUnit = 20;
    demo.PauseButton()->trigger();
    QVERIFY(demo.PauseButton()->isChecked());
    const int cover = demo.Preview()->MainPageNumber();

    TKDXset other;
    QVERIFY(other.LoadFromFile(demo_));
    TKDXframeSet elsewhere;
    elsewhere.SetReadOnly(true);
    elsewhere.ActivePreview = true;
    elsewhere.DelayUnit = 20;
    elsewhere.SetLinkedKDXset(&other);
    elsewhere.OnDoLink = [&](QObject*, QObject*, TKDXoggetto* page) {
      if (page && page->Kind() == testoHtml) elsewhere.SetMainPageNumber(page->Index());
    };
    elsewhere.show();
    elsewhere.ShowCoverPage();

    QTRY_COMPARE_WITH_TIMEOUT(elsewhere.MainPageNumber(), lastPage_, 5000);
    QCOMPARE(demo.Preview()->MainPageNumber(), cover);
    demo.PauseButton()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(demo.Preview()->MainPageNumber(), lastPage_, 5000);
    elsewhere.OnDoLink = nullptr;
    elsewhere.SetLinkedKDXset(nullptr);
  }

  // "Show demo..." of the reading program plays the demonstration e-book beside the program.
  void showDemoInTheReadingProgram() {
    ScriptedPrompts prompts;
    SetProgramProfile(ProgramProfile::Reading);
    WriteOption("demoShown", "0");
    reader::TMainForm form(reader::ParseReadingCommandLine({}), programFolder_);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* item = form.findChild<QAction*>("Mostrademo1");
    QVERIFY(item);
    std::string played;
    int page = -1;
    SetModalAnswerer([&](QDialog& d) {
      auto* demo = qobject_cast<TFdemo*>(&d);
      QVERIFY(demo);
      played = demo->Document().KDXFileName();
      page = demo->Preview()->MainPageNumber();
      demo->BStopClick();
    });
    item->trigger();
    SetModalAnswerer({});
    QCOMPARE(played, demo_);
    QCOMPARE(page, 0);
    QCOMPARE(ReadOption("demoShown"), std::string("1"));
    form.close();
  }

  // In the authoring program "Show demo..." without the e-book says which file is missing, and the
  // demonstration counts as shown; "Info..." shows the about box.
  void showDemoWithoutTheFile() {
    ScriptedPrompts prompts;
    SetProgramProfile(ProgramProfile::Authoring);
    WriteOption("demoShown", "0");
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    vellum::TMainForm w(request);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::string missing = w.Context().folders.program + "/es_kdx/demoQRN.kdx";
    if (fs::exists(missing)) QSKIP("the demonstration e-book lies beside the test program");
    QAction* item = w.Action(CommandId::ShowDemo);
    QVERIFY(item && item->isEnabled());
    item->trigger();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"File not found: " + missing});
    QCOMPARE(ReadOption("demoShown"), std::string("1"));

    // "Info..." shows the about box with its OK button.
    bool withOk = false;
    SetModalAnswerer([&](QDialog& d) {
      auto* about = qobject_cast<TFabout*>(&d);
      QVERIFY(about);
      withOk = about->OkButton()->isVisibleTo(about);
      about->OkButton()->click();
    });
    w.Action(CommandId::HelpAbout)->trigger();
    SetModalAnswerer({});
    QVERIFY(withOk);
    w.State().modified = false;
  }
};

QTEST_MAIN(TstPresentation)
#include "tst_presentation.moc"
