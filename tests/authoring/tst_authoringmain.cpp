// Start-up of the authoring program: the command line read into a start request, the crash guard and
// the exit action.
#include <QProxyStyle>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "authoring/install/AuthoringRegistration.h"
#include "authoring/install/DesktopEntry.h"
#include "authoring/install/KdxFileType.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "common/OptionStore.h"
#include "common/system/AfterFirstPaint.h"
#include "common/system/BackgroundWrites.h"
#include "common/system/ProgramProfile.h"
#include "support/HeldBackgroundWrites.h"
#include "support/LoadedLibraries.h"
#include "support/TestFiles.h"

using namespace vellum;

Q_DECLARE_METATYPE(std::vector<std::string>)

class TstAuthoringMain : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { SetProgramProfile(ProgramProfile::Authoring); }

  // Making the main window's menu bar and tool bars reads no picture file: the style's pictures of their
  // overflow arrows, read through the image format plug-ins, are read when an arrow first shows, and
  // they are the style's own then. (First of this program's tests: none before it reads a picture.)
  void barArrowsAreReadWhenFirstShown() {
    const QStringList plugins{"libqico", "libqgif", "libqjpeg"};
    auto pluginLoaded = [&] {
      for (const QString& name : plugins)
        if (kdxtest::LibraryLoaded(name.toStdString())) return true;
      return false;
    };
    QVERIFY(!pluginLoaded());
    QVERIFY(AuthoringStartup(ParseCommandLine({})));
    TMainForm w(ParseCommandLine({}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    QVERIFY(!pluginLoaded());
    w.resize(260, 400);  // too narrow for the file bar: its arrow shows
    QToolButton* arrow = w.Toolbar(ToolbarId::File)->findChild<QToolButton*>("qt_toolbar_ext_button");
    QVERIFY(arrow);
    QTRY_VERIFY(arrow->isVisible());
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style && style->baseStyle());
    const QImage expected = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    QVERIFY(!expected.isNull());
    QCOMPARE(arrow->icon().pixmap(16, 16).toImage(), expected);
    w.State().modified = false;
  }

  void commandLine_data() {
    QTest::addColumn<std::vector<std::string>>("args");
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("nextAction");
    QTest::addColumn<QString>("flags");  // i init, d deinst, h help viewer, q quick presentation, a arguments
    QTest::addColumn<QString>("title");
    using V = std::vector<std::string>;
    QTest::newRow("none") << V{} << "" << 0 << "" << "Vellumark LITE!";
    QTest::newRow("document") << V{"book.kdx"} << "book.kdx" << 0 << "a" << "Vellumark LITE!";
    QTest::newRow("blanks joined") << V{"/home/u/My", "Books/one.kdx"} << "/home/u/My Books/one.kdx" << 0 << "a"
                                   << "Vellumark LITE!";
    QTest::newRow("joining stops at empty") << V{"a", "b", "", "c"} << "a b" << 0 << "a" << "Vellumark LITE!";
    QTest::newRow("print with document") << V{"/PRINT", "book.kdx"} << "book.kdx" << 1 << "a" << "Vellumark LITE!";
    QTest::newRow("print without document") << V{"/print"} << "" << 1 << "a" << "Vellumark LITE!";
    QTest::newRow("print takes argument 2 only") << V{"/Print", "my", "book.kdx"} << "my" << 1 << "a" << "Vellumark LITE!";
    QTest::newRow("pzettar") << V{"/pZettar", "b.kdx"} << "b.kdx" << 2 << "a" << "Vellumark LITE!";
    QTest::newRow("pftp") << V{"/PFTP", "b.kdx"} << "b.kdx" << 3 << "a" << "Vellumark LITE!";
    QTest::newRow("init") << V{"/init", "b.kdx"} << "b.kdx" << 0 << "iqa" << "Vellumark INST";
    QTest::newRow("deinst has no window or document") << V{"/DeInst", "b.kdx"} << "" << 0 << "da" << "Vellumark DEINST";
    QTest::newRow("help joins the rest") << V{"/help", "/usr/share/my", "help.kdx"} << "/usr/share/my help.kdx" << 0 << "ha"
                                         << "Vellumark LITE!";
    QTest::newRow("unknown switch") << V{"/QUIET", "b.kdx", "x"} << "b.kdx" << 0 << "a" << "Vellumark LITE!";
    QTest::newRow("absolute path is no switch") << V{"/tmp/print", "me.kdx"} << "/tmp/print me.kdx" << 0 << "a"
                                                << "Vellumark LITE!";
    QTest::newRow("file at the root is no switch") << V{"/book.kdx"} << "/book.kdx" << 0 << "a" << "Vellumark LITE!";
  }
  void relativeDocumentBecomesAbsolute_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("stored");
    QTest::newRow("relative") << "books/a.kdx" << "/home/u/work/books/a.kdx";
    QTest::newRow("absolute") << "/srv/b.kdx" << "/srv/b.kdx";
    QTest::newRow("none") << "" << "";
  }
  void relativeDocumentBecomesAbsolute() {
    QFETCH(QString, document);
    QFETCH(QString, stored);
    StartRequest r = ParseCommandLine({document.toStdString()});
    MakeDocumentAbsolute(r, "/home/u/work");
    QCOMPARE(QString::fromStdString(r.document), stored);
  }

  void commandLine() {
    QFETCH(std::vector<std::string>, args);
    QFETCH(QString, document);
    QFETCH(int, nextAction);
    QFETCH(QString, flags);
    QFETCH(QString, title);
    const StartRequest r = ParseCommandLine(args);
    QCOMPARE(QString::fromStdString(r.document), document);
    QCOMPARE(r.nextAction, nextAction);
    QCOMPARE(r.isInitSwitch, flags.contains('i'));
    QCOMPARE(r.isDeinstSwitch, flags.contains('d'));
    QCOMPARE(r.isInstallSwitch, flags.contains('i') || flags.contains('d'));
    QCOMPARE(r.helpViewerMode, flags.contains('h'));
    QCOMPARE(r.quickPresentation, flags.contains('q'));
    QCOMPARE(r.hasArguments, flags.contains('a'));
    QCOMPARE(QString::fromStdString(r.title), title);
  }

  void crashGuard_data() {
    QTest::addColumn<QString>("tryRun");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("after");
    QTest::newRow("killed, never probed") << "1" << "-10" << "-9";
    QTest::newRow("killed, no value") << "1" << "" << "-9";
    QTest::newRow("killed, unreadable") << "1" << "x1" << "-9";
    QTest::newRow("killed, probed") << "1" << "2" << "2";
    QTest::newRow("ended normally") << "0" << "-10" << "-10";
  }
  void crashGuard() {
    QFETCH(QString, tryRun);
    QFETCH(QString, probe);
    QFETCH(QString, after);
    WriteOption("TryRun", tryRun.toStdString());
    WriteOption("LastDetWordN", probe.toStdString());
    ApplyCrashGuard();
    QCOMPARE(QString::fromStdString(ReadOption("LastDetWordN")), after);
  }

  // TryRun is "1" while the program runs (written once the first window is on the screen) and "0" only
  // after the exit action; a program that ends before any window still marks and clears the run.
  void tryRunMarksTheRun() {
    WriteOption("TryRun", "0");
    QVERIFY(AuthoringStartup(ParseCommandLine({})));
    QWidget window;
    window.resize(200, 100);
    window.show();
    QTRY_COMPARE(ReadOption("TryRun"), std::string("1"));
    RunExitAction();
    QCOMPARE(ReadOption("TryRun"), std::string("0"));

    WriteOption("TryRun", "0");
    QVERIFY(AuthoringStartup(ParseCommandLine({})));
    RunExitAction();  // no window was shown: the mark is written before it is cleared, never after
    QCOMPARE(ReadOption("TryRun"), std::string("0"));
    QWidget later;
    later.show();
    QTest::qWait(50);
    QCOMPARE(ReadOption("TryRun"), std::string("0"));
  }

  // The run's mark goes to the disk beside the window: a slow disk holds up neither the first window nor
  // the event loop after it, and the exit waits for the mark before it takes the mark back.
  void runMarkDoesNotHoldUpTheWindow() {
    WriteOption("TryRun", "0");
    testsupport::HeldBackgroundWrites slowDisk;
    QVERIFY(AuthoringStartup(ParseCommandLine({})));
    bool heldWorkRan = false;
    AfterFirstPaint([&] { heldWorkRan = true; });  // queued after the mark
    QWidget window;
    window.resize(200, 100);
    window.show();
    QTRY_VERIFY(heldWorkRan);
    QCOMPARE(ReadOption("TryRun"), std::string("0"));  // still on its way
    slowDisk.ReleaseAfter(std::chrono::milliseconds(200));
    RunExitAction();
    FinishBackgroundWrites();
    QCOMPARE(ReadOption("TryRun"), std::string("0"));  // never "1" after the exit
  }

  // The exit action's arguments reach the program as they are: blanks and shell characters included.
  void exitActionRunsWithoutShell() {
    QTemporaryDir dir;
    // Through a shell this would make two files, "a" and "b;", and run $(...).
    const std::string odd = dir.path().toStdString() + "/a b;$(echo x)";
    CurrentExitAction() = {"/usr/bin/touch", {odd}};
    RunExitAction();
    QTRY_VERIFY(QFile::exists(QString::fromStdString(odd)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), qsizetype(1));
    CurrentExitAction() = {};
  }

  // "/INIT" writes the two menu items, makes the program open .kdx documents and forgets the last file;
  // "/DEINST" asks first: No changes nothing, Yes removes the items, the type and the settings and arms
  // the uninstaller copy on the folder that holds the install marker (none when no folder holds it:
  // nothing is started).
  void registrationAndRemoval_data() {
    QTest::addColumn<bool>("marked");
    QTest::newRow("installed folder") << true;
    QTest::newRow("folder without marker") << false;
  }
  void registrationAndRemoval() {
    QFETCH(bool, marked);
    QTemporaryDir home;
    // The deinstall takes the settings away: this run has desktop folders and settings of its own, and a
    // runtime folder of its own, so that an authoring program another test runs does not hold it up.
    const char* const kept[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR"};
    std::vector<QByteArray> was;
    for (const char* name : kept) was.push_back(qgetenv(name));
    const auto restore = qScopeGuard([&] {
      for (size_t i = 0; i < was.size(); ++i) {
        if (was[i].isNull()) qunsetenv(kept[i]);
        else qputenv(kept[i], was[i]);
      }
      RegistryStore::ResetAll();
    });
    testfiles::UseFreshDesktopFolders(home.path().toStdString());
    const QString runtime = home.path() + "/runtime";
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    RegistryStore::ResetAll();
    const QString install = home.path() + "/Vellumark";
    QVERIFY(QDir().mkpath(install + "/bin"));
    if (marked) QVERIFY(QFile(install + "/.vellum-install").open(QIODevice::WriteOnly));
    QFile purgel(install + "/bin/purgel");
    QVERIFY(purgel.open(QIODevice::WriteOnly) && purgel.write("#!/bin/sh\n") > 0);
    purgel.close();
    const std::string program = (install + "/bin/scrivel").toStdString();
    QFile programFile(QString::fromStdString(program));  // the installed program (the type's handler) is there
    QVERIFY(programFile.open(QIODevice::WriteOnly) && programFile.write("#!/bin/sh\n") > 0);
    programFile.close();
    const std::string entry = install::DesktopEntryPath(install::ProgramItemFileId(program, install::kAuthoringItemName));
    const std::string uninstallEntry =
        install::DesktopEntryPath(install::ProgramItemFileId(program, std::string("Uninstall ") + install::kAuthoringItemName));
    WriteOption("LastFile", "/somewhere/book.kdx");

    ScriptedPrompts prompts;
    QVERIFY(install::DoInit(program));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
    QVERIFY(QFile::exists(QString::fromStdString(entry)));
    QVERIFY(QFile::exists(QString::fromStdString(uninstallEntry)));
    QCOMPARE(install::RegisteredKdxHandler(), install::KdxHandlerFileId(program));
    QCOMPARE(ReadOption("LastFile"), std::string());
    QCOMPARE(ReadOption("demoShown"), std::string("0"));

    std::string question =
        marked ? "Are you sure you want to deinstall? This will delete all Vellumark directory. (" + install.toStdString() + ")"
               : "Are you sure you want to deinstall? The menu items and settings of Vellumark are removed; its folder " +
                     install.toStdString() + "/bin stays with all its files, as no installation marked it: delete it "
                     "yourself when you no longer need it.";
    question += " The templates, dictionary words and other files you saved in " +
                UserBaseFolder("XDG_DATA_HOME", "/.local/share") + " stay.";
    ExitAction action;
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(install::DoDeinst(program, action));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{question});
    QVERIFY(QFile::exists(QString::fromStdString(entry)));
    QVERIFY(action.arguments.empty());

    prompts.Clear();
    prompts.QueueAnswer(PromptAnswer::Yes);
    QVERIFY(install::DoDeinst(program, action));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{question});
    QVERIFY(!QFile::exists(QString::fromStdString(entry)));
    QVERIFY(!QFile::exists(QString::fromStdString(uninstallEntry)));
    // No installed e-book's program is left to open the type: it goes with the program, and so do the
    // settings the install wrote.
    QCOMPARE(install::RegisteredKdxHandler(), std::string());
    QCOMPARE(ReadOption("demoShown"), std::string());
    if (marked) {
      QCOMPARE(action.arguments, std::vector<std::string>{install.toStdString()});
      QVERIFY(QFileInfo(QString::fromStdString(action.file)).isExecutable());
      QVERIFY(action.file != (install + "/bin/purgel").toStdString());
    } else {
      QVERIFY(action.arguments.empty());
    }
  }
};

QTEST_MAIN(TstAuthoringMain)
#include "tst_authoringmain.moc"
