// The presentation player on the demonstration e-book: it plays to its end, its speed, its own pause,
// and "Show demo..." in both programs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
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
#include "authoring/TTipForm.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/DialogPackages.h"
#include "dialogs/viewer/TFdemo.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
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
    RegisterDialogPackages();  // the help menu's presentation player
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

  // On a fresh settings folder the first start without an e-book named plays the demonstration e-book
  // beside the program by itself, from its cover, counted as shown from the moment it starts; a start
  // that names an e-book opens it without the demonstration, and the help viewer plays nothing: both
  // leave it for the next start. No start window stands behind the demonstration: the tips follow it,
  // above the main window. The start after it plays nothing.
  void quickPresentationAtFirstStart() {
    ScriptedPrompts prompts;
    SetProgramProfile(ProgramProfile::Authoring);
    const std::string book = dir_.path().toStdString() + "/first-start.kdx";
    QVERIFY(WriteSampleEbook(book));
    // The demonstration e-book lies beside the program: beside the test program for this test only.
    struct Beside {
      std::string folder = ProgramFolder() + "/es_kdx", file = folder + "/demoQRN.kdx";
      bool madeFolder = false, madeFile = false;
      ~Beside() {
        std::error_code ec;
        if (madeFile) fs::remove(file, ec);
        if (madeFolder) fs::remove(folder, ec);
      }
    } beside;
    beside.madeFolder = !fs::exists(beside.folder);
    fs::create_directories(beside.folder);
    if (!fs::exists(beside.file)) {
      QVERIFY(WriteDemoEbook(beside.file));
      beside.madeFile = true;
    }
    QTemporaryDir fresh;
    struct FreshSettings {
      QByteArray before = qgetenv("XDG_CONFIG_HOME");
      explicit FreshSettings(const QString& folder) {
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
        RegistryStore::ResetAll();
      }
      ~FreshSettings() {
        qputenv("XDG_CONFIG_HOME", before);
        RegistryStore::ResetAll();
        SetModalAnswerer({});
      }
    } settings(fresh.path() + "/config");

    struct Play {
      std::string file;
      int page = -1;
      std::string shownOption;  // demoShown while it plays
      int tipsOnScreen = 0;     // tip windows on the screen while it plays
    };
    std::vector<Play> plays;
    auto visibleTips = [] {
      std::vector<TTipForm*> tips;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<TTipForm*>(w); tip && tip->isVisible()) tips.push_back(tip);
      return tips;
    };
    SetModalAnswerer([&](QDialog& d) {
      auto* demo = qobject_cast<TFdemo*>(&d);
      QVERIFY(demo);
      plays.push_back({demo->Document().KDXFileName(), demo->Preview()->MainPageNumber(), ReadOption("demoShown"),
                       static_cast<int>(visibleTips().size())});
      demo->BStopClick();
    });
    auto start = [&](const std::vector<std::string>& args, size_t playsAfter, int tipsAfter) {
      const StartRequest request = ParseCommandLine(args);
      AuthoringStartup(request);
      AuthoringSession session = OpenAuthoringWindows(request);
      QVERIFY(QTest::qWaitForWindowExposed(session.form.get()));
      if (playsAfter > plays.size()) QTRY_COMPARE(plays.size(), playsAfter);
      QTest::qWait(100);
      QCOMPARE(plays.size(), playsAfter);
      const std::vector<TTipForm*> tips = visibleTips();
      QCOMPARE(static_cast<int>(tips.size()), tipsAfter);
      for (TTipForm* tip : tips) {
        QCOMPARE(tip->windowTitle(), QString("Tips"));
        QCOMPARE(tip->parentWidget(), session.form.get());
      }
      session.form->State().modified = false;
      session.form->State().nextAction = naIdle;
    };
    start({"/HELP", book}, 0, 0);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(ReadOption("demoShown"), std::string());
    start({book}, 0, 0);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(ReadOption("demoShown"), std::string());
    start({}, 1, 1);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(plays.back().file, beside.file);
    QCOMPARE(plays.back().page, 0);
    QCOMPARE(plays.back().shownOption, std::string("1"));
    QCOMPARE(plays.back().tipsOnScreen, 0);
    QCOMPARE(ReadOption("demoShown"), std::string("1"));
    start({}, 1, 1);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }


  // The start window follows the option and the command line: the tip window ("1" or unset), the about
  // box as a splash ("0"), nothing when the program has arguments.
  void startWindow_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("arguments");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unset") << "" << false << "tip";
    QTest::newRow("on") << "1" << false << "tip";
    QTest::newRow("off") << "0" << false << "about";
    QTest::newRow("with a document") << "1" << true << "none";
    QTest::newRow("off with a document") << "0" << true << "none";
  }
  void startWindow() {
    QFETCH(QString, option);
    QFETCH(bool, arguments);
    QFETCH(QString, shown);
    WriteOption("TipOfTheDay", option.toStdString());
    const StartWindows start = ShowStartWindow(ParseCommandLine(arguments ? std::vector<std::string>{"book.kdx"} : std::vector<std::string>{}));
    QCOMPARE(start.tip != nullptr, shown == "tip");
    QCOMPARE(start.splash != nullptr, shown == "about");
    // Neither keeps the program running once its main window has closed.
    for (QWidget* shownWindow : {start.tip, start.splash})
      if (shownWindow) QVERIFY(!shownWindow->testAttribute(Qt::WA_QuitOnClose));
    if (auto* tip = qobject_cast<TTipForm*>(start.tip)) {
      QVERIFY(tip->isVisible());
      QCOMPARE(tip->windowTitle(), QString("Loading in progress"));
      QCOMPARE(tip->Header()->text(), QString("Welcome to Vellumark!"));
      QVERIFY(tip->ShowAtStart()->isChecked());
      QVERIFY(!tip->TipText()->text().isEmpty());
    }
    if (auto* about = qobject_cast<TFabout*>(start.splash)) {
      QVERIFY(about->isVisible());
      QVERIFY(!about->OkButton()->isVisibleTo(about));
    }
    delete start.tip;
    delete start.splash;
  }

  // At the main window's first show the tip window stays as "Tips" unless it hides by itself or a
  // switch action is pending; the about box goes 1500 ms after the main window was made.
  void startWindowsAtFirstShow_data() {
    QTest::addColumn<QString>("autoHide");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("kept");
    QTest::newRow("kept") << "0" << "" << true;
    QTest::newRow("hides by itself") << "1" << "" << false;
    QTest::newRow("publishing switch") << "0" << "/PZETTAR" << false;
  }
  void startWindowsAtFirstShow() {
    QFETCH(QString, autoHide);
    QFETCH(QString, argument);
    QFETCH(bool, kept);
    ScriptedPrompts prompts;
    SetProgramProfile(ProgramProfile::Authoring);
    WriteOption("AutoHideTip", autoHide.toStdString());
    const StartRequest request = ParseCommandLine(argument.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{argument.toStdString()});
    AuthoringStartup(request);
    QPointer<TTipForm> tip = new TTipForm();
    tip->show();
    QPointer<TFabout> splash = new TFabout(false);
    splash->show();
    {
      vellum::TMainForm w(request);
      w.SetStartWindows(tip, splash);
      QElapsedTimer handed;  // the splash's 1500 ms run from here
      handed.start();
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QCOMPARE(!tip.isNull(), kept);
      if (kept) {
        QCOMPARE(tip->windowTitle(), QString("Tips"));
        // A window of the main window's own, not one kept above every other: the dialogs the main window
        // opens come above it.
        QCOMPARE(tip->parentWidget(), &w);
        QVERIFY(tip->isWindow() && tip->isVisible());
        QVERIFY(!(tip->windowFlags() & Qt::WindowStaysOnTopHint));
      }
      // Still there well into its time (a busy machine may show the window late: what is left of the
      // time is what can be checked).
      if (handed.elapsed() < 800) QTest::qWait(int(800 - handed.elapsed()));
      if (handed.elapsed() < 1300) QVERIFY(!splash.isNull());
      QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);
      w.State().modified = false;
      w.State().nextAction = naIdle;
    }
    delete tip.data();
  }

  // The tip window's buttons: Close writes whether it shows at the next start, the title bar's close
  // writes nothing; one tip disables Next, none shows "No tips available !".
  void tipWindowButtons() {
    WriteOption("TipOfTheDay", "");
    {
      TTipForm tip;
      tip.show();
      QVERIFY(tip.Next()->isEnabled());
      tip.ShowAtStart()->setChecked(false);
      tip.close();
      QCOMPARE(ReadOption("TipOfTheDay"), std::string());
      tip.show();
      tip.CloseBtn()->click();
      QCOMPARE(ReadOption("TipOfTheDay"), std::string("0"));
      QCOMPARE(tip.result(), int(QDialog::Accepted));
      tip.ShowAtStart()->setChecked(true);
      tip.show();
      tip.CloseBtn()->click();
      QCOMPARE(ReadOption("TipOfTheDay"), std::string("1"));
    }
    TTipForm one;
    one.SetTips("Only this one.");
    one.show();
    QVERIFY(!one.Next()->isEnabled());
    QCOMPARE(one.TipText()->text(), QString("Only this one."));
    TTipForm none;
    none.SetTips("");
    none.show();
    QCOMPARE(none.TipText()->text(), QString("No tips available !"));
    // The program's tips are single lines.
    TTipForm all;
    QVERIFY(all.Tips().size() > 10);
    for (const std::string& t : all.Tips()) QVERIFY2(t.find_first_of("\r\n") == std::string::npos, t.c_str());
  }

  // The credits scroll through their strip and stop, giving their button back; a splash closes instead.
  void creditsScroll() {
    TFabout about(true);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.CreditsButton(), Qt::LeftButton);
    QVERIFY(about.CreditsRunning());
    QVERIFY(!about.CreditsButton()->isVisible());
    // Text is drawn into the strip: some pixel of it is dark.
    QTRY_VERIFY([&] {
      const QImage& strip = about.CreditsStrip();
      for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
          if (qGray(strip.pixel(x, y)) < 100) return true;
      return false;
    }());
    const int ticks = int(about.Credits().size()) * (TFabout::kCreditsLine / TFabout::kCreditsStep);
    QTRY_VERIFY_WITH_TIMEOUT(!about.CreditsRunning(), ticks * TFabout::kCreditsInterval * 4 + 2000);
    QVERIFY(about.CreditsButton()->isVisible());
    QVERIFY(about.isVisible());

    TFabout splash(false);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QTest::mouseClick(splash.CreditsButton(), Qt::LeftButton);
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.CreditsRunning());
  }
};

QTEST_MAIN(TstPresentation)
#include "tst_presentation.moc"
