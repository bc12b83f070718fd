// The menu key and Shift+F10 open the pop-up menu of what has the focus, as the right button does: the
// text's menu at the caret, the table's in a cell, the picture's and the clickable area's over them, and
// in preview the page's menu although the page then holds no focus of its own.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cctype>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyZona.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// A click of the hand at a point of a widget, through the window.
void ClickOn(QWidget* widget, QPoint at) {
  QWidget* w = widget->window();
  const QPoint p = hand::InWindow(widget, at);
  hand::MoveTo(w, p);
  hand::Press(w, p);
  hand::Release(w, p);
}

// Whether a menu asked for at a point (screen coordinates) opens there. A menu that does not fit below
// the point opens above it; one that does not fit beside it is moved in from the screen's right edge.
bool MenuOpensAt(const QMenu& menu, QPoint global) {
  const QRect r = menu.geometry();
  const QRect screen = menu.screen()->geometry();
  const bool x = std::abs(r.left() - global.x()) <= 2 || (r.right() >= screen.right() - 2 && r.left() < global.x());
  const bool y = std::abs(r.top() - global.y()) <= 2 || std::abs(r.bottom() + 1 - global.y()) <= 2;
  return x && y;
}

}  // namespace

class TstKeyboardMenus : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void keyOpensTheMenuOfTheFocus_data() {
    QTest::addColumn<bool>("shiftF10");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("menu");
    const std::pair<const char*, const char*> targets[] = {{"page text", "PopupMenuCornice"},
                                                           {"preview text", "PopupMenuCornice"},
                                                           {"table cell", "PopupMenuTabella"},
                                                           {"picture", "PopupMenuImmagine"},
                                                           {"clickable area", "PopupMenuZona"}};
    for (bool shiftF10 : {false, true})
      for (const auto& [target, menu] : targets)
        QTest::addRow("%s, %s", shiftF10 ? "Shift+F10" : "menu key", target) << shiftF10 << QString(target) << QString(menu);
  }
  void keyOpensTheMenuOfTheFocus() {
    QFETCH(bool, shiftF10);
    QFETCH(QString, target);
    QFETCH(QString, menu);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, book_));
    w.resize(640, 560);
    const bool onTextPage = target == "page text" || target == "preview text";
    if (!onTextPage) {
      TKDXoggetto* tables = PageNamed(w.Document(), "Pictures and tables");
      QVERIFY(tables);
      w.Editor()->SetMainPageNumber(tables->Index());
      QTest::qWait(20);  // the page places its table and picture
    }
    if (target == "preview text") w.Action(CommandId::ReadOnly)->trigger();
    TKDXbox* page = FirstBox(w);
    QVERIFY(page);

    // What the user clicks first, and where the menu should open (screen coordinates).
    QObject* expectedOn = nullptr;
    QPoint expectedAt;
    if (onTextPage) {
      // The second letter of the page's first paragraph of words of its own: far left of the page's middle.
      QPoint letter(-1, -1);
      for (int32_t p = 0; p < page->Count() && letter.x() < 0; ++p) {
        const TKDXparag* para = page->Paragraph(p);
        if (para->Origin == poOwnText && para->Text().size() > 3 && std::isalpha(static_cast<unsigned char>(para->Text()[0]))) {
          const TKDXtextPos pos = page->MeasurePos(ParaChar{p, 1});
          letter = QPoint(pos.x + 1, pos.y + 3);
        }
      }
      QVERIFY(letter.x() >= 0 && letter.x() < page->width() / 4);
      ClickOn(page, letter);
      expectedOn = page;
      if (target == "page text") {
        QTRY_VERIFY(page->hasFocus());
        expectedAt = page->mapToGlobal(page->Caret()->CaretRect().center());
      } else {
        // In preview no caret is shown, but the menu still opens on the line clicked, where the caret
        // would stand.
        const TKDXtextPos at = page->MeasurePos(ParaChar{page->CaretPos().paragraphIndex, page->CaretPos().charIndex});
        QVERIFY(at.lineHeight > 0);
        QVERIFY2(at.y <= letter.y() && letter.y() < at.y + at.lineHeight, "the click placed the caret on its line");
        expectedAt = page->mapToGlobal(QRect(at.x, at.y, page->Caret()->width(), at.lineHeight).center());
      }
    } else if (target == "table cell") {
      TMyyTable* table = page->findChildren<TMyyTable*>().value(0);
      QVERIFY(table);
      TKDXbox* cell = table->CellBoxAt(1, 1);
      QVERIFY(cell);
      ClickOn(cell, QPoint(6, cell->height() / 2));
      QTRY_VERIFY(cell->hasFocus());
      expectedOn = cell;
      expectedAt = cell->mapToGlobal(cell->Caret()->CaretRect().center());
    } else {
      TMyyImage* picture = page->findChildren<TMyyImage*>().value(0);
      QVERIFY(picture);
      ClickOn(picture, picture->rect().center());
      QTRY_VERIFY(picture->hasFocus());
      QWidget* focused = picture;
      if (target == "clickable area") {
        picture->AddArea();
        QVERIFY(!picture->Areas().empty());
        TMyyZona* area = picture->Areas().back();
        ClickOn(area, area->rect().center());
        QTRY_VERIFY(area->hasFocus());
        focused = area;
      }
      expectedOn = focused;
      expectedAt = focused->mapToGlobal(focused->rect().center());
    }
    QVERIFY(!QApplication::activePopupWidget());

    if (shiftF10) {
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
      QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
    } else {
      // The window system's request for the menu key, as it reaches the window.
      QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
      QApplication::sendEvent(w.windowHandle(), &request);
    }
    QMenu* shown = nullptr;
    QTRY_VERIFY((shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QVERIFY2(shown->objectName().startsWith(menu), qPrintable(shown->objectName()));
    QCOMPARE(shown->property("popupComponent").value<QObject*>(), expectedOn);
    if (expectedAt.isNull()) {
      const QRect visible = page->visibleRegion().boundingRect();
      QVERIFY(QRect(page->mapToGlobal(visible.topLeft()), visible.size()).contains(shown->pos()));
    } else {
      QVERIFY2(MenuOpensAt(*shown, expectedAt),
             qPrintable(QString("menu at %1,%2 %3x%4, expected at %5,%6")
                            .arg(shown->x()).arg(shown->y()).arg(shown->width()).arg(shown->height())
                            .arg(expectedAt.x()).arg(expectedAt.y())));
    }
    shown->hide();
    // The key itself types nothing.
    QVERIFY(!w.State().modified || target == "clickable area");
    w.State().modified = false;
    w.Editor()->Modified = false;
  }
};

QTEST_MAIN(TstKeyboardMenus)
#include "tst_keyboardmenus.moc"
