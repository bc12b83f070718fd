// The reading window: the menu key and Shift+F10 open the page's own menu, as the right button does
// (the page, only read, holds no focus of its own); and the search window lists nothing of an e-book
// once another one is opened.
#include <cstdlib>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/search/TFcerca.h"
#include "document/PageKeywordSlots.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "reader/ReadingStartup.h"
#include "reader/TMainForm.h"
#include "support/DocumentObjects.h"
#include "support/ReplacedEbooks.h"
#include "support/HandMouse.h"
#include "textbox/TKDXcursor.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;
using vellum::reader::TMainForm;

// Runs the reading window on two generated e-books and drives it through real window, key and
// mouse events. One data-driven test clicks an empty part of the page, asks for the context menu
// by key and checks where the menu opens and that its select-all entry works. The other fills the
// search window from the first e-book, opens the second in the same main window and reads the
// lists again. The e-book paths, set once at the start, are the state the tests share; each test
// row makes its own main window.
class TstReaderFocusAndSearch : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Both files lie in dir_, so they vanish with it when the test object goes.
  std::string old_, other_;

 private Q_SLOTS:
  // Qt Test skips the test functions if this one fails, so they may rely on both e-books being
  // written. The settings folders are redirected before the store is reset, which keeps the user's
  // own settings out of the run.
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    RegistryStore::ResetAll();
    SetProgramProfile(ProgramProfile::Reading);
    old_ = dir_.path().toStdString() + "/old.kdx";
    other_ = dir_.path().toStdString() + "/other.kdx";
    QVERIFY(kdxtest::WriteOldAndOtherEbooks(old_, other_));
  }

  void keyOpensThePageMenu_data() {
    QTest::addColumn<bool>("shiftF10");
    QTest::newRow("menu key") << false;
    QTest::newRow("Shift+F10") << true;
  }
  void keyOpensThePageMenu() {
    QFETCH(bool, shiftF10);
    ScriptedPrompts prompts;
    TMainForm form(reader::ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(other_);
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<TKDXbox*>(form.Editor()->FrameList().front()->MainBox());
    QVERIFY(page);
    // A click on the page's empty room below its text, as the reader does before the key.
    const QPoint at = hand::InWindow(page, QPoint(page->width() / 2, page->height() - 10));
    hand::MoveTo(&form, at);
    hand::Press(&form, at);
    hand::Release(&form, at);
    QVERIFY(!page->SelExists);
    if (shiftF10) {
      // With no focus widget the key goes to the main window itself, since keyClick needs a widget
      // to send to.
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
      QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
    } else {
      // The event carries the Keyboard reason and null positions, so the place of the menu cannot
      // come from the event. It is sent to the native window, not to the page.
      QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
      QApplication::sendEvent(form.windowHandle(), &request);
    }
    QMenu* menu = nullptr;
    // The assignment sits inside the polled condition, so each retry looks for the popup again.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QVERIFY2(menu->objectName().startsWith("PopupMenuCornice"), qPrintable(menu->objectName()));
    const QRect visible = page->visibleRegion().boundingRect();
    QVERIFY(QRect(page->mapToGlobal(visible.topLeft()), visible.size()).contains(menu->pos()));
    // It opens where the click put the caret, though the reader shows none: on the text's last line.
    const TKDXtextPos caret = page->MeasurePos(ParaChar{page->CaretPos().paragraphIndex, page->CaretPos().charIndex});
    // A caret without height would make the position check below meaningless.
    QVERIFY(caret.lineHeight > 0);
    QVERIFY(caret.paragraphIndex == page->Count() - 1);
    const QPoint bar = page->mapToGlobal(QRect(caret.x, caret.y, page->Caret()->width(), caret.lineHeight).center());
    // The menu may hang down from the caret's middle or stand on it, within 2 pixels.
    // QRect::bottom() is the last row inside: a menu at y 100, 50 high, gives 149, hence the + 1
    // to reach 150.
    QVERIFY2(std::abs(menu->x() - bar.x()) <= 2 && (std::abs(menu->y() - bar.y()) <= 2 || std::abs(menu->geometry().bottom() + 1 - bar.y()) <= 2),
             qPrintable(QString("menu at %1,%2, caret at %3,%4").arg(menu->x()).arg(menu->y()).arg(bar.x()).arg(bar.y())));
    // Its "Select all" selects the page's text.
    QAction* all = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "&Select all") all = a;
    QVERIFY(all);
    const QPoint on = menu->actionGeometry(all).center();
    hand::MoveTo(menu, on);
    hand::Press(menu, on);
    hand::Release(menu, on);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_VERIFY(page->SelExists);
  }

  void searchWindowForgetsThePreviousEbook_data() {
    QTest::addColumn<bool>("byKeyword");
    QTest::newRow("pages of a keyword") << true;
    QTest::newRow("pages meeting the criteria") << false;
  }
  void searchWindowForgetsThePreviousEbook() {
    QFETCH(bool, byKeyword);
    ScriptedPrompts prompts;
    TMainForm form(reader::ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(old_);
    form.ShowSearch(byKeyword ? SearchTab::Keyword : SearchTab::Word);
    TFcerca* f = form.SearchForm();
    QVERIFY(f && f->isVisible());
    // Reads the widgets anew at each call, so the same lambda serves before and after the second
    // e-book is opened.
    std::function<QStringList()> listed;
    if (byKeyword) {
      f->Edit1()->setText("zyxoldkey");
      f->findChild<QPushButton*>("BCerca")->click();
      // The + binds tighter than <<, so the label's text is appended to the two joined lists.
      listed = [f] { return kdxtest::TopLevelRows(f->KeywordPages()) + kdxtest::TopLevelRows(f->KeywordList()) << f->findChild<QLabel*>("Label3")->text(); };
    } else {
      f->Edit2()->setCurrentText("zyxoldword");
      f->findChild<QPushButton*>("SpeedButton1")->click();
      listed = [f] { return kdxtest::TopLevelRows(f->CriterionPages()); };
    }
    // Proves the search found something first; otherwise the check after the switch would pass on
    // lists that were never filled.
    QVERIFY2(listed().join('|').contains("Zyx second"), qPrintable(listed().join('|')));

    form.OpenEbook(other_);
    QCoreApplication::processEvents();
    QVERIFY(f->isVisible());
    const QStringList after = listed();
    // An empty list passes. Matching is case-sensitive, so "Zyx" catches the row "Zyx second" but
    // not "zyxoldkey", which needs the second test.
    for (const QString& row : after)
      QVERIFY2(!row.contains("Zyx") && !row.contains("zyxold"), qPrintable(after.join('|')));
  }
};

QTEST_MAIN(TstReaderFocusAndSearch)
#include "tst_readerfocusandsearch.moc"
