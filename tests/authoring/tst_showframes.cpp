// "Show frames" and "Edit frame...": the Hypertext menu item and the page tool bar's button switch the
// editor between pages with their own frames and each page alone, kept in step, with the frame-set
// manager's button there only with frames; the frame menu's "Edit frame..." shows a frame's page alone.
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandPopups.h"
#include "authoring/CommandTable.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "support/AuthoringHome.h"
#include "support/FrameRecords.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// The box of the frame named so, or nullptr.
TKDXbox* BoxOfFrame(TMainForm& w, const std::string& name) {
  for (FramePageView* v : w.Editor()->FrameList())
    if (TKDXFrame* f = OwnerFrame(v); f && f->Record().Name() == name)
      return dynamic_cast<TKDXbox*>(v->MainBox());
  return nullptr;
}

QAction* MenuItem(TMainForm& w, MenuId menu, const QString& caption) {
  for (QAction* a : w.Menu(menu)->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

// What the window shows of the switch: menu check, button state, the manager's button, the editor.
struct FramesShown {
  bool menu, button, manager, editor, divided;
  bool operator==(const FramesShown&) const = default;
};

FramesShown SwitchState(TMainForm& w) {
  return {w.Action(CommandId::ShowFrames)->isChecked(), w.Action(CommandId::ShowFramesButton)->isChecked(),
          w.Action(CommandId::FramesetButton)->isVisible(), w.Editor()->ShowNested(), w.Editor()->HasFrames()};
}

char* toString(const FramesShown& s) {
  return QTest::toString(QString("menu %1 button %2 manager %3 editor %4 divided %5")
                             .arg(s.menu).arg(s.button).arg(s.manager).arg(s.editor).arg(s.divided));
}

}  // namespace

class TstShowFrames : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::unique_ptr<ScriptedPrompts> prompts_;
  std::unique_ptr<TMainForm> w_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  // Page 0 divided into a top row showing page 1 over a row showing page 2, shown with its frames.
  void init() {
    prompts_ = std::make_unique<ScriptedPrompts>();
    w_ = OpenWindowOnFile(book_);
    QVERIFY(w_);
    QVERIFY(w_->Document().ObjectCount(testoHtml) >= 3);
    w_->Editor()->ClosePage();
    kdxtest::DividePageZeroIntoTwoRows(w_->Document(), 30);
    w_->Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    w_->RefreshCommandState();
  }

  void cleanup() {
    if (w_) w_->State().modified = false;
    w_.reset();
    prompts_.reset();
  }

  // Either control switches the frames off and on again; the other follows it and the manager's button
  // is there only while frames are shown. What was typed in a frame's page is kept through the switch.
  void menuItemAndButtonKeptInStep_data() {
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Hypertext menu") << false;
    QTest::newRow("tool-bar button") << true;
  }
  void menuItemAndButtonKeptInStep() {
    QFETCH(bool, byButton);
    TMainForm& w = *w_;
    QVERIFY(w.Toolbar(ToolbarId::Edit)->isVisible());
    QCOMPARE(SwitchState(w), (FramesShown{true, true, true, true, true}));
    TKDXbox* main = BoxOfFrame(w, "Main");
    QVERIFY(main);
    main->setFocus();
    main->SetCaret(main->MeasurePos(ParaChar{0, 0}));
    QTest::keyClicks(main, "Kept ");
    const std::string typed = main->Paragraph(0)->Text();

    auto toggle = [&] {
      if (byButton) {
        QWidget* button = w.Toolbar(ToolbarId::Edit)->widgetForAction(w.Action(CommandId::ShowFramesButton));
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
      } else {
        QAction* item = MenuItem(w, MenuId::Hypertext, "Sho&w frames");
        QVERIFY(item && item->isVisible() && item->isEnabled());
        item->trigger();
      }
      QCoreApplication::processEvents();
    };
    toggle();
    QCOMPARE(SwitchState(w), (FramesShown{false, false, false, false, false}));
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    QVERIFY(!BoxOfFrame(w, "Main"));

    toggle();
    QCOMPARE(SwitchState(w), (FramesShown{true, true, true, true, true}));
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    main = BoxOfFrame(w, "Main");
    QVERIFY(main);
    QCOMPARE(main->Paragraph(0)->Text(), typed);
  }

  // "Edit frame..." from the menu of the frame right-clicked: frames off (menu and button follow) and
  // the frame's own page shown alone.
  void editFrameShowsTheFramesPage_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("page");
    QTest::newRow("top row") << "Top" << 1;
    QTest::newRow("main row") << "Main" << 2;
  }
  void editFrameShowsTheFramesPage() {
    QFETCH(QString, frame);
    QFETCH(int, page);
    TMainForm& w = *w_;
    TKDXbox* box = BoxOfFrame(w, frame.toStdString());
    QVERIFY(box);
    QMenu* menu = w.Popup(PopupId::FrameChild);
    RightClick(box, QPoint(20, box->Paragraph(0)->Top() + 4));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->property("popupComponent").value<QObject*>(), static_cast<QObject*>(box));
    QAction* edit = menu->findChild<QAction*>("Editacornicedasola1");
    QVERIFY(edit && edit->isVisible() && edit->isEnabled());
    QCOMPARE(edit->text(), QString("&Edit frame..."));
    menu->hide();
    edit->trigger();
    QTRY_COMPARE(w.Editor()->MainPageNumber(), page);
    QCoreApplication::processEvents();
    QCOMPARE(SwitchState(w), (FramesShown{false, false, false, false, false}));
  }

  // A frame just made by dividing another shows a new page that is not in the document: its menu
  // offers "Edit frame..." disabled, and the command leaves the editor as it is.
  void editFrameRefusedOnANewPage() {
    TMainForm& w = *w_;
    TKDXbox* mainBox = BoxOfFrame(w, "Main");
    QVERIFY(mainBox);
    TKDXFrame* main = OwnerFrame(mainBox->Page());
    QVERIFY(main);
    main->SplitFrame(1, main->width() / 2);
    QCoreApplication::processEvents();
    TKDXbox* fresh = nullptr;
    for (FramePageView* v : w.Editor()->FrameList())
      if (v->NewPage()) fresh = dynamic_cast<TKDXbox*>(v->MainBox());
    QVERIFY(fresh);
    QMenu* menu = w.Popup(PopupId::FrameChild);
    RightClick(fresh, QPoint(20, 8));
    QTRY_VERIFY(menu->isVisible());
    QAction* edit = menu->findChild<QAction*>("Editacornicedasola1");
    QVERIFY(edit && edit->isVisible());
    QVERIFY(!edit->isEnabled());
    menu->hide();
    // Run anyway (as a stale item would): nothing happens.
    fresh->setFocus();
    w.Editor()->SetActiveControl(fresh);
    w.Run(CommandId::EditFrame);
    QCoreApplication::processEvents();
    QCOMPARE(w.Editor()->MainPageNumber(), 0);
    QVERIFY(w.Editor()->ShowNested() && w.Editor()->HasFrames());
  }
};

QTEST_MAIN(TstShowFrames)
#include "tst_showframes.moc"
