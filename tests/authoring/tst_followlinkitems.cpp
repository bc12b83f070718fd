// "Follow link..." of a form button, in the Button menu and in the button's pop-up menu, stands enabled
// exactly when the button has a link, and then follows it.
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/forms/TMyyButton.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"

using namespace vellum;

// Opens the same generated book in a new window for each of four cases, goes to the page "Objects"
// and takes the first button found in its first box. The cases without a link overwrite the link
// in the button's record before the mouse is used. One path then right-clicks and uses the pop-up
// menu; the other selects the button first, because the Button menu acts on the active control.
// The page number of the editor shows whether the link was followed.
class TstFollowLinkItems : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
    book_ = home_.path().toStdString() + "/objects.kdx";
    QVERIFY(crawl::WriteEveryKindBook(book_));  // its page "Objects" holds a button linked to a page
  }

  void followLinkOnlyWithALink_data() {
    QTest::addColumn<bool>("withLink");
    QTest::addColumn<bool>("popup");
    for (bool withLink : {true, false})
      for (bool popup : {false, true})
        QTest::addRow("%s, %s", withLink ? "button with a link" : "button without a link", popup ? "pop-up menu" : "Button menu")
            << withLink << popup;
  }
  void followLinkOnlyWithALink() {
    QFETCH(bool, withLink);
    QFETCH(bool, popup);
    // Declared before the window, so it is destroyed after it and outlives whatever the window
    // does while closing.
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(book_);
    QVERIFY(w);
    TKDXoggetto* objects = PageNamed(w->Document(), "Objects");
    QVERIFY(objects);
    w->Editor()->SetMainPageNumber(objects->Index());
    QTest::qWait(20);
    auto* button = FirstBox(*w)->findChild<TMyyButton*>();
    QVERIFY(button && button->Model());
    // Changes only the record in the open document; the test never saves, so the next row reads
    // the link from the book again.
    if (!withLink) button->Model()->Record().SetI32(buttonrec::Link, -1);
    QCOMPARE(button->LinkObject() != nullptr, withLink);
    const int page = w->Editor()->MainPageNumber();
    // The button is what the user works on: a click on its edge selects it.
    QWidget* face = button->PushButton() ? static_cast<QWidget*>(button->PushButton()) : button;
    const QPoint at = hand::InWindow(face, face->rect().center());
    QAction* follow = nullptr;
    if (popup) {
      hand::MoveTo(w.get(), at);
      // Sent to the native window, not to the button, so Qt itself picks the widget under the
      // point.
      QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, at);
      QMenu* menu = nullptr;
      QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
      QCOMPARE(menu->objectName(), QString("PopupMenuButton"));
      follow = menu->findChild<QAction*>("SeguicollegamentoBtn", Qt::FindDirectChildrenOnly);
      QVERIFY(follow && follow->isVisible());
      QCOMPARE(follow->isEnabled(), withLink);
      // A disabled item is not clicked: this row ends here, with the menu closed so that it does
      // not stay the active pop-up.
      if (!withLink) {
        menu->hide();
        return;
      }
      // actionGeometry is in the menu's own coordinates, hence the hand works on the menu from
      // here on.
      const QPoint on = menu->actionGeometry(follow).center();
      hand::MoveTo(menu, on);
      hand::Press(menu, on);
      hand::Release(menu, on);
    } else {
      hand::MoveTo(w.get(), at);
      hand::Press(w.get(), at);
      hand::Release(w.get(), at);
      QTRY_COMPARE(w->Editor()->ActiveControl(), static_cast<QWidget*>(button));
      w->RefreshCommandState();
      QVERIFY(w->Menu(MenuId::Button)->menuAction()->isVisible());
      QCOMPARE(w->Action(CommandId::FollowButtonLink)->isEnabled(), withLink);
      // ChooseMenuItem has to report false for the button without a link.
      QCOMPARE(ChooseMenuItem(*w, CommandId::FollowButtonLink), withLink);
    }
    // The page may change only after further events, so this is retried; the unchanged page is
    // compared once, and only for the Button menu.
    if (withLink) QTRY_COMPARE(w->Editor()->MainPageNumber(), PageNamed(w->Document(), "Pictures and tables")->Index());
    else QCOMPARE(w->Editor()->MainPageNumber(), page);
    // Window and editor each have a modified flag; both are cleared before the window is destroyed
    // at the end of the scope.
    w->State().modified = false;
    w->Editor()->Modified = false;
  }
};

QTEST_MAIN(TstFollowLinkItems)
#include "tst_followlinkitems.moc"
