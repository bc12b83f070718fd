// The authoring main window offscreen: what the command state shows, the window's menus and tool bars,
// the first show with its document and recent files, help-viewer mode, closing with the save question,
// the options it applies, and the sample e-book it opens.
#include <filesystem>
#include <functional>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <QScrollArea>
#include <QStatusBar>
#include <QLayout>
#include <QToolBar>
#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>

#include "authoring/CommandIds.h"
#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/FormatToolbars.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/HelpWindow.h"
#include "authoring/ProgramFolders.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "common/system/ProgramFlags.h"
#include "common/system/ProgramProfile.h"
#include "common/system/RecentDocuments.h"
#include "authoring/commands/DialogServices.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/TKDXbox.h"
#include "text/TKDXparag.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/HeldBackgroundWrites.h"
#include "support/MainWindowProbes.h"
#include "support/TestFiles.h"
#include "views/PrintFixture.h"

using namespace vellum;

namespace {

std::vector<std::string> Captions(const TMainForm& w) {
  std::vector<std::string> out;
  for (QAction* a : w.RecentFileActions()) out.push_back(a->text().toStdString());
  return out;
}

// The paragraphs of the editor's first text box, one line each.
QString ShownText(const TMainForm& w) {
  const auto views = w.Editor()->FrameList();
  auto* box = views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox());
  QString text;
  if (box)
    for (const auto& p : box->Paragraphs()) text += QString::fromLatin1(p->Text().c_str()) + "\n";
  return text;
}

// The help viewer's surroundings in a test: its socket in a folder of the test's own and the examples'
// index (a copy of the sample), the user's runtime folder given back afterwards.
struct HelpViewerScene {
  QTemporaryDir runtime;
  const QByteArray userRuntime = qgetenv("XDG_RUNTIME_DIR");
  std::string index;
  bool ready = false;
  explicit HelpViewerScene(const std::string& sample) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const std::string examples = ProgramFolders::Current().userExamples;
    index = examples + "/index.kdx";
    QFile::remove(QString::fromStdString(index));
    ready = QDir().mkpath(QString::fromStdString(examples)) &&
            QFile::copy(QString::fromStdString(sample), QString::fromStdString(index));
  }
  ~HelpViewerScene() {
    if (userRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", userRuntime);
  }
};

}  // namespace

class TstMainForm : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "sample book.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() {
    for (int i = 0; i < 5; ++i) WriteSectionValue("RecentFile", std::to_string(i), "");
    for (const char* o : {"LastFile", "PromemSave", "TimeSave", "AtStartBlank"}) WriteOption(o, "");
  }

  void commandState_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("state");     // h help viewer, e edit mode, t a text box edited, s a selection, u undo steps, x examples
    QTest::addColumn<QString>("expected");  // e enabled, v visible, c checked
    using C = CommandId;
    const auto row = [](const char* name, C id, const char* state, const char* expected) {
      QTest::newRow(name) << int(id) << QString(state) << QString(expected);
    };
    row("save in edit mode", C::FileSave, "e", "ev");
    row("save hidden in preview", C::FileSave, "", "");
    row("save hidden for help viewer", C::FileSave, "he", "");
    row("print in edit mode", C::FilePrint, "e", "ev");
    row("preview switch checked in preview", C::ReadOnly, "", "evc");
    row("edit button down in edit mode", C::EditButton, "e", "evc");
    row("no undo steps", C::EditUndo, "e", "v");
    row("undo steps", C::EditUndo, "eu", "ev");
    row("undo hidden in preview", C::EditUndo, "u", "");
    row("open in help viewer", C::FileOpen, "h", "ev");
    row("cut needs a selection", C::EditCut, "et", "v");
    row("cut a selection", C::EditCut, "ets", "ev");
    row("copy in preview", C::EditCopy, "ts", "ev");
    row("paste needs a text box", C::EditPaste, "e", "v");
    row("superscript on text", C::FormatSuperscript, "et", "ev");
    row("superscript without text", C::FormatSuperscript, "e", "v");
    row("keywords in edit mode", C::Keywords, "e", "ev");
    row("redo kept hidden", C::EditRedo, "eu", "");
    row("reload in preview", C::ReloadPage, "", "ev");
    row("reload hidden in edit mode", C::ReloadPage, "e", "");
    row("skin checked from the start", C::Skin, "e", "evc");
    row("examples without the file", C::ExamplesInEditor, "", "");
    row("examples with the file", C::ExamplesInEditor, "x", "ev");
    row("other programs hidden for help viewer", C::OtherPrograms, "h", "");
  }
  void commandState() {
    QFETCH(int, id);
    QFETCH(QString, state);
    QFETCH(QString, expected);
    CommandStateInput in;
    in.helpViewerMode = state.contains('h');
    in.editMode = state.contains('e');
    in.textActive = state.contains('t');
    in.hasSelection = state.contains('s');
    in.canUndo = state.contains('u');
    in.examplesPresent = state.contains('x');
    in.canCut = in.canCopy = in.canPaste = true;
    const CommandStatus s = StateOf(static_cast<CommandId>(id), in);
    QCOMPARE(s.enabled, expected.contains('e'));
    QCOMPARE(s.visible, expected.contains('v'));
    QCOMPARE(s.checked, expected.contains('c'));
  }

  void menusFollowMode() {
    CommandStateInput in;
    in.editMode = true;
    QVERIFY(MenuVisible(MenuId::Insert, in) && MenuVisible(MenuId::Edit, in));
    QVERIFY(MenuVisible(MenuId::QuickSpecialLink, in) && MenuVisible(MenuId::GoToPage, in));
    QVERIFY(MenuVisible(MenuId::InsertHtml, in) && !MenuVisible(MenuId::Image, in));
    in.editMode = false;
    QVERIFY(!MenuVisible(MenuId::Insert, in) && MenuVisible(MenuId::Edit, in));
    // A submenu goes with its menu.
    QVERIFY(!MenuVisible(MenuId::QuickSpecialLink, in) && !MenuVisible(MenuId::GoToPage, in));
    QVERIFY(!MenuVisible(MenuId::InsertHtml, in));
    QVERIFY(MenuVisible(MenuId::PageFunctions, in));
    in.helpViewerMode = true;
    QVERIFY(!MenuVisible(MenuId::Edit, in) && !MenuVisible(MenuId::Hypertext, in) && MenuVisible(MenuId::File, in));
  }

  // In the window, in edit mode and in preview: a menu on the menu bar always has something to choose.
  void noMenuStandsEmpty() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (bool preview : {false, true}) {
      if (preview) w.Action(CommandId::ReadOnly)->trigger();
      QCOMPARE(w.Editor()->ReadOnly(), preview);
      int shown = 0;
      // Every menu shown, submenus too, holds an item shown.
      std::function<void(const QList<QAction*>&)> check = [&](const QList<QAction*>& actions) {
        for (QAction* m : actions) {
          if (!m->isVisible() || !m->menu()) continue;
          ++shown;
          const QList<QAction*> items = m->menu()->actions();
          QVERIFY2(std::any_of(items.begin(), items.end(), [](QAction* a) { return !a->isSeparator() && a->isVisible(); }),
                   qPrintable(m->text()));
          check(items);
        }
      };
      check(w.menuBar()->actions());
      QVERIFY(shown >= 3);
    }
  }

  // Tool-bar pictures: the desktop theme's icon of the command's name when the theme has one (looked at
  // once the window is up, its buttons then painted again); else our own drawing, where no two buttons
  // of a tool bar look alike.
  void toolbarPicturesComeFromTheThemeOrAreOurOwn() {
    QTemporaryDir themes;
    const QString theme = themes.path() + "/testtheme";
    QVERIFY(QDir().mkpath(theme + "/16x16/actions"));
    {
      QFile index(theme + "/index.theme");
      QVERIFY(index.open(QIODevice::WriteOnly));
      index.write("[Icon Theme]\nName=testtheme\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    }
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(theme + "/16x16/actions/edit-cut.png"));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    const QString fallbackTheme = QIcon::fallbackThemeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("testtheme");
    QIcon::setFallbackThemeName("testtheme");
    {
      TMainForm w(ParseCommandLine({}));
      auto picture = [](QAction* a) { return a->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QWidget* cut = nullptr;
      for (int b = 0; b < static_cast<int>(ToolbarId::None) && !cut; ++b)
        cut = w.Toolbar(static_cast<ToolbarId>(b))->widgetForAction(w.Action(CommandId::EditCut));
      QVERIFY(cut && cut->isVisible());
      // Red as the theme has it, or greyed the way the style greys it while Cut is disabled.
      const QColor themed = cut->isEnabled() ? QColor(Qt::red)
                                             : QIcon(QPixmap::fromImage(red)).pixmap(16, 16, QIcon::Disabled).toImage().pixelColor(8, 8);
      QTRY_COMPARE(cut->grab().toImage().pixelColor(cut->rect().center()), themed);
      QCOMPARE(picture(w.Action(CommandId::EditCut)).pixelColor(8, 8), QColor(Qt::red));
      for (int b = 0; b < static_cast<int>(ToolbarId::None); ++b) {
        std::vector<std::pair<QString, QImage>> seen;
        for (QAction* a : w.Toolbar(static_cast<ToolbarId>(b))->actions()) {
          if (a->icon().isNull() || a->isSeparator()) continue;
          const QImage image = picture(a);
          bool painted = false;
          for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) > 0;
          QVERIFY2(painted, qPrintable(a->toolTip()));
          for (const auto& [tip, other] : seen) QVERIFY2(image != other, qPrintable(tip + " / " + a->toolTip()));
          seen.emplace_back(a->toolTip(), image);
        }
      }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    QIcon::setFallbackThemeName(fallbackTheme);
  }

  // The tool bars a mode switch shows or hides are put in place with the window's next layout: the bars
  // and the page sit where a fresh layout of the window puts them (no bar over the page, no gap left by
  // one), in edit mode as before the switches.
  void toolbarsInPlaceAfterTheModeSwitch() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    auto places = [&w] {
      QCoreApplication::sendPostedEvents();  // the layout request the switch left
      QList<QRect> out;
      for (int b = 0; b < static_cast<int>(ToolbarId::None); ++b) {
        QToolBar* bar = w.Toolbar(static_cast<ToolbarId>(b));
        out << (bar->isVisible() ? bar->geometry() : QRect());
      }
      out << w.centralWidget()->geometry();
      return out;
    };
    auto laidOutAgain = [&w, &places] {
      w.layout()->invalidate();
      w.layout()->activate();
      return places();
    };
    const QList<QRect> editing = places();
    QCOMPARE(editing, laidOutAgain());
    QVERIFY(w.Toolbar(ToolbarId::Format)->isVisible() && w.Toolbar(ToolbarId::Edit)->isVisible());
    QAction* button = w.Action(CommandId::EditButton);
    button->trigger();  // to preview: the edit and format bars go
    QVERIFY(!w.Toolbar(ToolbarId::Format)->isVisible() && !w.Toolbar(ToolbarId::Edit)->isVisible());
    const QList<QRect> previewing = places();
    QVERIFY(previewing.last().top() < editing.last().top());
    QCOMPARE(previewing, laidOutAgain());
    button->trigger();  // back to editing
    QCOMPARE(places(), editing);
    w.State().modified = false;
  }

  // The window opens again where it was closed, at the size it had.
  void placementIsKeptBetweenRuns() {
    QRect closedAt;
    {
      TMainForm w(ParseCommandLine({}));
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.setGeometry(QRect(140, 90, 820, 610));
      QTRY_COMPARE(w.geometry(), QRect(140, 90, 820, 610));
      closedAt = w.geometry();
      QVERIFY(w.close());
    }
    TMainForm again(ParseCommandLine({}));
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), closedAt);
    QVERIFY(again.close());
  }

  void windowParts() {
    TMainForm w(ParseCommandLine({}));
    QCOMPARE(w.findChildren<TOvToolBar97*>().size(), qsizetype(9));
    for (const char* bar : {"ToolbarFormato", "ToolbarParag", "ToolbarEdit", "ToolBarImage", "ToolbarTable", "ToolbarInserimenti", "ToolbarFloating"})
      QVERIFY2(w.findChild<TOvToolBar97*>(bar)->isHidden(), bar);
    QCOMPARE(w.Action(CommandId::FileSave)->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(w.Action(CommandId::FileExit)->text(), QString("&Exit"));
    QVERIFY(w.Action(CommandId::FilePrint)->isEnabled());
    QCOMPARE(w.windowTitle(), QString("Untitled - Vellumark LITE!"));
    QStatusTipEvent tip("Save ebook");
    QApplication::sendEvent(&w, &tip);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Save ebook"));
    w.State().helpViewerMode = true;
    QApplication::sendEvent(&w, &tip);
    QCOMPARE(w.statusBar()->currentMessage(), QString());
  }

  // The named document opens at first show with its cover page; the recent files come from the store
  // without gaps and go back to it, with the last file, when the window goes.
  void firstShowAndDestroy() {
    WriteSectionValue("RecentFile", "1", sample_);
    {
      TMainForm w(ParseCommandLine({"/tmp/none", "such.kdx"}));  // no such file: the last file (none) instead
      w.show();
      QCOMPARE(w.State().documentFileName, std::string("Untitled"));
      QCOMPARE(Captions(w), std::vector<std::string>{sample_});
    }
    {
      const std::string half = sample_.substr(0, sample_.find(' '));
      TMainForm w(ParseCommandLine({half, "book.kdx"}));
      w.show();
      QCOMPARE(w.State().documentFileName, sample_);
      QVERIFY(w.State().editMode);
      QVERIFY2(ShownText(w).startsWith("Welcome to Vellumark\n"), qPrintable(ShownText(w)));
      QVERIFY(!w.Editor()->ReadOnly());
      QCOMPARE(Captions(w), std::vector<std::string>{sample_});
    }
    QCOMPARE(ReadOption("LastFile"), sample_);
    QCOMPARE(ReadSectionValue("RecentFile", "0"), sample_);
    QCOMPARE(ReadSectionValue("RecentFile", "1"), std::string());
  }

  void helpViewerMode() {
    WriteSectionValue("RecentFile", "0", sample_);
    // Another program holds the document (an authoring window on the sample): the help viewer only
    // reads it, so it opens without a word about the lock (a box here would fail the test).
    QProcess holder;
    holder.start("flock", {"--no-fork", "--exclusive", QString::fromStdString(sample_), "sleep", "30"});
    QVERIFY(holder.waitForStarted());
    QTest::qWait(200);
    TMainForm w(ParseCommandLine({"/HELP", sample_}));
    w.show();
    QVERIFY(!w.Document().FileInUse());
    QVERIFY(w.State().helpViewerMode);
    QVERIFY(!w.Menu(MenuId::Edit)->menuAction()->isVisible());
    QVERIFY(!w.Menu(MenuId::Tools)->menuAction()->isVisible());
    QVERIFY(w.RecentFileActions().isEmpty());
    QCOMPARE(w.windowTitle(), QString("Welcome to Vellumark - (Vellumark LITE!)"));
    QVERIFY(!w.State().editMode);
    holder.kill();
    holder.waitForFinished();
  }

  // With "save tool bars" on, the help viewer leaves the editor's tool-bar layout alone: closed after
  // the editor, it does not take the browsed-pages bar from the editor's next start.
  void helpViewerKeepsTheEditorsToolbars() {
    WriteOption("NotSaveTool", "0");
    const char* key = "\\SOFTWARE\\BR\\Vellumark_E\\toolbar";
    {
      TMainForm w(ParseCommandLine({sample_}));
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QVERIFY(w.Toolbar(ToolbarId::History)->isVisibleTo(&w));
    }
    const std::string editorLayout = ReadRegistryValue(key, "state");
    QVERIFY(!editorLayout.empty());
    {
      TMainForm viewer(ParseCommandLine({"/HELP", sample_}));
      viewer.show();
      QVERIFY(QTest::qWaitForWindowExposed(&viewer));
      QVERIFY(viewer.State().helpViewerMode);
      QVERIFY(viewer.close());
    }
    QCoreApplication::processEvents();
    QCOMPARE(ReadRegistryValue(key, "state"), editorLayout);
    {
      TMainForm next(ParseCommandLine({sample_}));
      next.show();
      QVERIFY(QTest::qWaitForWindowExposed(&next));
      QVERIFY(next.Toolbar(ToolbarId::History)->isVisibleTo(&next));
    }
    WriteOption("NotSaveTool", "");
  }

  // F1 starts the help viewer on the examples once; while it runs, F1 brings its window forward (from
  // the editor and from the viewer itself) and starts no second one.
  void secondHelpBringsTheViewerForward() {
    HelpViewerScene help(sample_);
    QVERIFY(help.ready);
    const std::string& index = help.index;
    std::vector<std::string> started;
    SetHelpViewerStart([&](const std::string& document) { started.push_back(document); });
    auto pressF1 = [](TMainForm& w) {
      QApplication::setActiveWindow(&w);
      QTest::keyClick(&w, Qt::Key_F1);
    };

    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    pressF1(w);
    QTRY_COMPARE(started, std::vector<std::string>{index});

    TMainForm viewer(ParseCommandLine({"/HELP", index}));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.showMinimized();
    QVERIFY(viewer.isMinimized());
    pressF1(w);
    QTRY_VERIFY(!viewer.isMinimized());
    QTest::qWait(200);
    QCOMPARE(started.size(), size_t(1));

    viewer.showMinimized();
    viewer.Action(CommandId::Help)->trigger();  // the viewer's own F1 (a minimised window takes no keys)
    QVERIFY(!viewer.isMinimized());
    QCOMPARE(started.size(), size_t(1));
    SetHelpViewerStart({});
  }

  // The desktop's list of recent documents is written beside the window: an e-book opened at start and
  // one saved with Ctrl+S show and save while a slow disk still holds the list back, which then names it.
  void desktopListIsWrittenBesideTheWindow_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("opened at start") << false;
    QTest::newRow("saved with Ctrl+S") << true;
  }
  void desktopListIsWrittenBesideTheWindow() {
    QFETCH(bool, save);
    const std::string book = home_.path().toStdString() + "/listed.kdx";
    QVERIFY(WriteSampleEbook(book));
    const std::string list = RecentDocumentsFile();
    std::filesystem::remove(list);
    std::optional<testsupport::HeldBackgroundWrites> slowDisk;
    if (!save) slowDisk.emplace();
    TMainForm w(ParseCommandLine({book}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.State().currentFileName, book);
    if (save) {
      FinishBackgroundWrites();
      std::filesystem::remove(list);
      slowDisk.emplace();
      w.State().modified = true;
      QApplication::setActiveWindow(&w);
      QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
      QTRY_VERIFY(!w.State().modified);
    }
    QVERIFY(!std::filesystem::exists(list));
    slowDisk->Finish();
    QVERIFY(testfiles::ReadFile(list).find("/listed.kdx") != std::string::npos);
  }

  // F1 while the author works: the help viewer started on the examples records no last file and no
  // recent file, here or in the desktop's list; the next start opens the author's saved e-book.
  void helpViewerLeavesTheLastFile() {
    HelpViewerScene help(sample_);
    QVERIFY(help.ready);
    const std::string& index = help.index;
    // (A name without blanks: saving makes the file-name part safe, so Save writes "my guide.kdx" as
    // "my_guide.kdx"; this test is about the name the help viewer leaves.)
    const std::string mine = home_.path().toStdString() + "/my-guide.kdx";
    QVERIFY(WriteSampleEbook(mine));
    WriteOption("LastFile", "");
    std::vector<std::string> started;
    SetHelpViewerStart([&](const std::string& document) { started.push_back(document); });
    const QString desktopList = qEnvironmentVariable("XDG_DATA_HOME") + "/recently-used.xbel";
    {
      TMainForm w(ParseCommandLine({mine}));
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.Document().GetObject(testoHtml, 1)->SetName("Streets and squares");
      w.State().modified = true;
      w.Action(CommandId::FileSave)->trigger();
      QVERIFY(!w.State().modified);
      QApplication::setActiveWindow(&w);
      QTest::keyClick(&w, Qt::Key_F1);
      QTRY_COMPARE(started, std::vector<std::string>{index});
    }
    QCOMPARE(ReadOption("LastFile"), mine);
    {
      TMainForm viewer(ParseCommandLine({"/HELP", index}));
      viewer.show();
      QVERIFY(QTest::qWaitForWindowExposed(&viewer));
      QCOMPARE(viewer.Document().KDXFileName(), index);
      QVERIFY(viewer.close());
    }
    QCoreApplication::processEvents();
    QCOMPARE(ReadOption("LastFile"), mine);
    QCOMPARE(ReadSectionValue("RecentFile", "0"), mine);
    QFile list(desktopList);
    if (list.open(QIODevice::ReadOnly)) QVERIFY(!list.readAll().contains("index.kdx"));
    {
      TMainForm next(ParseCommandLine({"/tmp/no such book.kdx"}));  // no such file: the last file
      next.show();
      QCOMPARE(next.Document().KDXFileName(), mine);
      QCOMPARE(next.Document().GetObject(testoHtml, 1)->GetName(), std::string("Streets and squares"));
    }
    SetHelpViewerStart({});
  }

  // The close question marks the program as closing while it runs and leaves its decision; a closing
  // window stops background spelling and animation. The window's font gives page form fields their size.
  void closingStopsTheEditorsWork() {
    QFont other = QApplication::font();
    other.setPointSize(other.pointSize() + 9);
    SetFormFieldFont(other);
    QCOMPARE(FormFieldMetrics().charWidth, QFontMetrics(other).horizontalAdvance(QLatin1Char('h')));
    TMainForm w(ParseCommandLine({sample_}));
    QCOMPARE(FormFieldMetrics().charWidth, QFontMetrics(w.font()).horizontalAdvance(QLatin1Char('h')));
    QVERIFY(FormFieldMetrics().lineFieldHeight > 0 && FormFieldMetrics().listLineHeight > 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Editor()->AutoSpellCheck = true;
    w.Editor()->SetAnimated(true);
    w.State().modified = true;
    // Notes whether the program counted as closing while the question was on the screen.
    struct ClosingWitness : ScriptedPrompts {
      bool closingWhileAsked = false;
      PromptAnswer Message(const PromptBox& box) override {
        closingWhileAsked = ProgramClosing;
        return ScriptedPrompts::Message(box);
      }
    } prompts;
    prompts.QueueAnswer(PromptAnswer::Cancel);
    QVERIFY(!w.close());
    QVERIFY(prompts.closingWhileAsked && !ProgramClosing);
    QVERIFY(w.Editor()->AutoSpellCheck && w.Editor()->Animated());
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(w.close());
    QVERIFY(ProgramClosing);
    QVERIFY(!w.Editor()->AutoSpellCheck && !w.Editor()->Animated());
    QCOMPARE(prompts.Texts().size(), size_t(2));  // the save question, twice
    TMainForm next(ParseCommandLine({}));
    QVERIFY(!ProgramClosing);
  }

  // Coming back to the program puts the typing on the page when no field of the window has the focus.
  void activationFocusesThePage() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget()->window() != &w);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QTRY_VERIFY(QApplication::focusWidget() && w.Editor()->isAncestorOf(QApplication::focusWidget()));
    // A field of a tool bar shown (not one of the page) keeps the focus it has.
    QWidget* field = nullptr;
    for (auto* box : w.findChildren<QComboBox*>())
      if (box->isVisible() && box->focusPolicy() != Qt::NoFocus && !w.Editor()->isAncestorOf(box)) field = box;
    QVERIFY(field);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(QApplication::focusWidget(), field);
  }

  // Typing on a page marks the viewer as holding edits, so that the commands that work on the document
  // store the page first: the album (F12) finds the words just typed in the page it lists.
  void typingReachesTheAlbum() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    const auto views = w.Editor()->FrameList();
    auto* box = views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox());
    QVERIFY(box && !box->ReadOnly());
    QVERIFY(!w.Editor()->Modified);
    const int page = w.Editor()->MainPageNumber();
    w.Editor()->SetActiveControl(box);
    box->setFocus();
    QTest::keyClicks(box, "Zqx");
    QVERIFY(w.Editor()->Modified);
    std::string listed;
    w.Services().SetAlbumDialog([&](CommandContext& c, int, ObjectNumber) {
      TMemoryStream text;
      if (TKDXoggetto* shown = c.document.GetObject(testoHtml, page)) shown->CopyFirstStreamTo(text);
      listed = text.AsString();
    });
    w.Action(CommandId::Album)->trigger();
    QVERIFY2(listed.find("Zqx") != std::string::npos, listed.c_str());
    w.State().modified = false;
    w.Document().Modified = false;
    w.Editor()->Modified = false;
  }

  void closeAsksWhenModified() {
    TMainForm w(ParseCommandLine({sample_}));
    w.show();
    w.State().modified = true;
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Cancel);
    QCloseEvent refuse;
    QApplication::sendEvent(&w, &refuse);
    QVERIFY(!refuse.isAccepted());
    QVERIFY(w.State().ready);
    prompts.QueueAnswer(PromptAnswer::No);
    QCloseEvent accept;
    QApplication::sendEvent(&w, &accept);
    QVERIFY(accept.isAccepted());
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QCOMPARE(prompts.Texts()[0], "Save modifications to " + sample_ + "?");
  }

  // Once a page change has failed, the editor shows no more pages and what it holds may be damaged:
  // Ctrl+S, and Save as onto the e-book's own name, write the e-book beside it under the emergency name,
  // the e-book's own file stays as it was, and the user is told to leave the program.
  void failedEditorSavesBesideTheEbook_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("saveAs");  // the name chosen in Save as; empty: Ctrl+S
    QTest::newRow("Ctrl+S") << "my book.kdx" << "";
    QTest::newRow("Save as onto its own name") << "my_book.kdx" << "my_book.kdx";
    QTest::newRow("Save as a name that leads to it") << "my_book.kdx" << "my book.kdx";
  }
  void failedEditorSavesBesideTheEbook() {
    QFETCH(QString, file);
    QFETCH(QString, saveAs);
    QTemporaryDir dir;
    const QString book = dir.filePath(file);
    QVERIFY(QFile::copy(QString::fromStdString(sample_), book));
    // The file is written under its name made safe, and the box names that file.
    const QString emergency = dir.filePath("my_book-(EmergencySaving).kdx");
    auto bytes = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = bytes(book);
    QVERIFY(!original.isEmpty());

    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(book.toStdString());
    QVERIFY(w);
    TKDXCustomFrameSet& editor = *w->Editor();
    const int pages = w->Document().ObjectCount(testoHtml);
    // The next page change raises an error on the way.
    auto pageChanged = editor.OnPageChanged;
    editor.OnPageChanged = [pageChanged](QObject* sender) {
      pageChanged(sender);
      throw std::runtime_error("page change broke");
    };
    w->Action(CommandId::PagePlus)->trigger();
    QVERIFY(editor.Blocked);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Unknown error. Better to save and exit. You might have to reboot."}));
    editor.OnPageChanged = pageChanged;
    prompts.Clear();

    if (!saveAs.isEmpty()) {
      prompts.QueueFile(true, dir.filePath(saveAs).toStdString());
      w->Action(CommandId::FileSaveAs)->trigger();
    } else {
      QVERIFY(w->Action(CommandId::FileSave)->isEnabled());
      QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    }
    // Save as asks for the name first.
    QCOMPARE(prompts.Texts().size(), size_t(saveAs.isEmpty() ? 1 : 2));
    QCOMPARE(prompts.Texts().back(), "Unknown error. File saved as " + emergency.toStdString() +
                                         ". Please exit from the program! You might have to reboot.");
    QCOMPARE(bytes(book), original);
    QVERIFY(QFileInfo::exists(emergency));
    TKDXset copy;
    QVERIFY(copy.LoadFromFile(emergency.toStdString()));
    QCOMPARE(copy.ObjectCount(testoHtml), pages);
    QCOMPARE(copy.GetObject(testoHtml, copy.CoverPageNumber())->GetName(),
             w->Document().GetObject(testoHtml, w->Document().CoverPageNumber())->GetName());
    QVERIFY(!w->State().modified);

    // Saved again, the e-book goes to the same emergency file.
    prompts.Clear();
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Unknown error. File saved as " + emergency.toStdString() +
                                                        ". Please exit from the program! You might have to reboot."}));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QVERIFY2(files.filter("EmergencySaving)-(").isEmpty(), qPrintable(files.join(", ")));
    QCOMPARE(bytes(book), original);
  }

  void saveReminder_data() {
    QTest::addColumn<QString>("promem");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<int>("interval");  // 0: off
    QTest::newRow("off") << "" << "3" << 0;
    QTest::newRow("default five minutes") << "1" << "" << 300000;
    QTest::newRow("two minutes") << "1" << "2" << 120000;
    QTest::newRow("more than a day is a day") << "1" << "50000" << 1440 * 60000;
    QTest::newRow("past the int range") << "1" << "99999999999" << 300000;
  }
  void saveReminder() {
    QFETCH(QString, promem);
    QFETCH(QString, minutes);
    QFETCH(int, interval);
    WriteOption("PromemSave", promem.toStdString());
    WriteOption("TimeSave", minutes.toStdString());
    TMainForm w(ParseCommandLine({}));
    QCOMPARE(w.TimerSave().isActive(), interval != 0);
    if (interval) QCOMPARE(w.TimerSave().interval(), interval);
  }

  // "Print current page" and "Print all" print a page's background alike: over the part of the sheet
  // the page is printed in, within the 25 mm margins of the main window's page set-up.
  void printCommandsPrintThePageBackgroundWithinTheMargins() {
    ScriptedPrompts prompts;
    printtest::AnsweringPrintDialogs dialogs;
    QTemporaryDir dir;
    const std::string grey = dir.filePath("grey.kdx").toStdString();
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(sample_));
      doc.GetObject(testoHtml, 0)->Record().SetI32(101, 0xA0A0A0);
      QVERIFY(doc.SaveToFile(grey));
    }
    TMainForm w(ParseCommandLine({grey}));
    w.show();
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    const double mm = 72 / 25.4;
    for (CommandId command : {CommandId::PrintCurrentPage, CommandId::PrintAll}) {
      dialogs.pdf = dir.filePath(command == CommandId::PrintAll ? "all.pdf" : "current.pdf");
      w.Action(command)->trigger();
      QVERIFY2(QFile::exists(dialogs.pdf), qPrintable(dialogs.pdf));
      const QImage sheet = printtest::Render(dialogs.pdf, 1, 72, dir.path());
      QVERIFY(!sheet.isNull());
      const QRect r = printtest::Where(sheet, QColor(0xA0, 0xA0, 0xA0));
      const QString where = QString("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
      QVERIFY2(std::abs(r.left() - 25 * mm) <= 2 && std::abs(r.top() - 25 * mm) <= 2, qPrintable(where));
      QVERIFY2(std::abs(sheet.width() - 1 - r.right() - 25 * mm) <= 2 && std::abs(sheet.height() - 1 - r.bottom() - 25 * mm) <= 2,
               qPrintable(where));
    }
    QCOMPARE(dialogs.printerSetups, 2);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The speller takes the language of the e-book opened: a German e-book is checked with the German
  // dictionary, so its German words are not marked and its misspelt one is.
  // The speller's options from the store when the window applies its options: "1" sets, "0" clears,
  // anything else leaves the option as it was.
  void spellerOptionsFromTheStore() {
    TMainForm w(ParseCommandLine({}));
    TOvSpellChecker& speller = w.SpellChecker();
    speller.SetOptions(spoIgnoreAllCaps | spoRateSuggestions | spoFindRepeatWord);
    const std::pair<const char*, const char*> values[] = {{"userDic", "1"}, {"caps", "0"},  {"roman", "1"},
                                                          {"start", "x"},   {"repeat", ""}, {"point", "1"},
                                                          {"rate", "0"}};
    for (const auto& [name, value] : values) WriteSectionValue("orto", name, value);
    w.ReadProgramOptions();
    QCOMPARE(int(speller.Options()),
             int(spoSuggestFromUserDict | spoIgnoreRomanNumerals | spoFindRepeatWord | spoFindSpacesBeforePunc));
    DeleteSection("orto");
  }

  void spellerFollowsTheEbooksLanguage() {
    if (FindDictionary(1031).aff.empty() || FindDictionary(1033).aff.empty())
      QSKIP("the German and English dictionaries (hunspell-de-de, hunspell-en-us) are not installed");
    QTemporaryDir dir;
    const std::string german = dir.filePath("german.kdx").toStdString();
    const std::string text = "Heute gehen wir mit unserem Hundd spazieren";
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(sample_));
      doc.Header().SetI16(1744, 1031);
      doc.GetObject(testoHtml, 0)->SetFirstStreamText("<Z S0 >" + text + std::string(1, '\0'));
      QVERIFY(doc.SaveToFile(german));
    }
    TMainForm w(ParseCommandLine({german}));
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.SpellChecker().Loaded(), 30000);
    QCOMPARE(w.SpellChecker().LoadedLanguage(), 1031);
    const auto views = w.Editor()->FrameList();
    auto* box = views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox());
    QVERIFY(box && box->Count() > 0);
    QCOMPARE(box->Paragraph(0)->Text(), text);
    QTRY_VERIFY_WITH_TIMEOUT(box->Paragraph(0)->Marks.size() == text.size(), 30000);
    std::string expected(text.size(), ' ');
    expected.replace(text.find("Hundd"), 5, "!!!!!");
    QCOMPARE(box->Paragraph(0)->Marks, expected);
  }

  // The sample holds what it shows off: styles, pages, links, a picture and a table, and reads back.
  void sampleEbook() {
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(sample_));
    QCOMPARE(doc.ObjectCount(testoHtml), 3);
    for (const char* style : {"Title", "Heading", "Body", "Note"}) QVERIFY2(doc.StyleIndexByName(style) >= 0, style);
    QCOMPARE(doc.ObjectCount(internetLink), 1);  // the web link; page links name their pages
    QCOMPARE(doc.ObjectCount(tabellaHtml), 1);
    TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
    QVERIFY(placed);
    const PictureRef picture = placed->GetPicture();
    QVERIFY(picture && picture->Width() == 160);
    // Its shown size is set, so nothing that reads it sees an unset size.
    QCOMPARE(placed->Record().I16(19), int16_t(160));
    QCOMPARE(placed->Record().I16(21), int16_t(110));
    QCOMPARE(doc.Header().Title(), std::string("Welcome to Vellumark"));
  }
};

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
