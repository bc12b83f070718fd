// The menus a right click on a page opens: on text the page shows but does not own, "Go to header" and
// "Go to footer" take the editor to the page that holds that text; on a table's cell and on the page's
// text, the select items select the text clicked, and the menu made at its first opening shows the
// items of the mode the window is in.
#include <QApplication>
#include <cctype>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandPopups.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyTable.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "support/FramePagesBook.h"

using namespace vellum;

class TstPagePopups : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  // Page 0 shows the document's header (page 1) and its own footer (page 2).
  void headerTextGoesToItsPage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("target");
    QTest::newRow("header") << "VaiATestata1" << 1;
    QTest::newRow("footer") << "VaiAPie1" << 2;
  }
  void headerTextGoesToItsPage() {
    QFETCH(QString, item);
    QFETCH(int, target);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, book_));
    TKDXset& doc = w.Document();
    QVERIFY(doc.ObjectCount(testoHtml) >= 3);
    w.Editor()->ClosePage();
    doc.Header().SetHeaderPage(1);
    HeaderFooter{HeaderFooter::DocumentPart, 2}.WriteTo(doc.GetObject(testoHtml, 0)->Record());
    w.Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    // The first paragraph shown is the header's, not the page's own.
    const TKDXparag* first = box->Paragraph(0);
    QVERIFY(first && first->Origin != poOwnText);

    QMenu* menu = w.Popup(PopupId::Header);
    QVERIFY(menu);
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(30, first->Top() + 4));
    QTRY_VERIFY(menu->isVisible());
    QAction* go = menu->findChild<QAction*>(item);
    QVERIFY(go && go->isVisible() && go->isEnabled());
    menu->hide();
    go->trigger();
    QTRY_COMPARE(w.Editor()->MainPageNumber(), target);
    w.State().modified = false;
  }

  // A page divided into two frames whose pages have headers of their own: "Go to header" on the header
  // text of the lower frame goes to that page's header, also while the upper frame is the one edited.
  void headerOfTheFrameClicked() {
    kdxtest::Book book;
    TKDXset& doc = book.doc;
    for (const char* t : {"<Z S0 >Header of one", "<Z S0 >Header of two"})
      kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string(t) + '\0');
    HeaderFooter{4, -1}.WriteTo(doc.GetObject(testoHtml, 1)->Record());
    HeaderFooter{5, -1}.WriteTo(doc.GetObject(testoHtml, 2)->Record());
    const std::string file = home_.path().toStdString() + "/frames.kdx";
    QVERIFY(doc.SaveToFile(file));

    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, file));
    w.Editor()->SetMainPageNumber(0);
    QCoreApplication::processEvents();
    const auto views = w.Editor()->FrameList();
    QCOMPARE(views.size(), size_t(2));
    auto* upper = dynamic_cast<TKDXbox*>(views[0]->MainBox());
    auto* lower = dynamic_cast<TKDXbox*>(views[1]->MainBox());
    QVERIFY(upper && lower);
    upper->setFocus();
    w.Editor()->SetActiveControl(upper);
    const TKDXparag* header = lower->Paragraph(0);
    QVERIFY(header && header->Origin != poOwnText);

    QMenu* menu = w.Popup(PopupId::Header);
    QTest::mouseClick(lower, Qt::RightButton, {}, QPoint(30, header->Top() + 4));
    QTRY_VERIFY(menu->isVisible());
    QAction* go = menu->findChild<QAction*>("VaiATestata1");
    QVERIFY(go && go->isEnabled());
    menu->hide();
    go->trigger();
    QTRY_COMPARE(w.Editor()->MainPageNumber(), 5);
    w.State().modified = false;
  }

  // "Select text in cell" of the table's menu and "Select all" of the frame's, in edit mode and in
  // preview: a right click on a cell of the sample's table selects that cell's text only; one on the
  // page's text selects the page's text.
  void selectItemsSelectWhatWasClicked_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("inCell");
    for (bool editing : {true, false})
      for (bool inCell : {true, false})
        QTest::addRow("%s, %s", editing ? "editing" : "preview", inCell ? "cell" : "page text") << editing << inCell;
  }
  void selectItemsSelectWhatWasClicked() {
    QFETCH(bool, editing);
    QFETCH(bool, inCell);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.resize(900, 700);
    QVERIFY(ShowWindowOnFile(w, book_));
    if (!editing) w.Action(CommandId::ReadOnly)->trigger();
    QCOMPARE(w.State().editMode, editing);
    TKDXset& doc = w.Document();
    int tablesPage = -1;
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      if (doc.GetObject(testoHtml, i)->GetName() == "Pictures and tables") tablesPage = i;
    QVERIFY(tablesPage >= 0);
    w.Editor()->SetMainPageNumber(tablesPage);
    QTest::qWait(20);  // the page places its tables
    TKDXbox* page = FirstBox(w);
    QVERIFY(page);
    TMyyTable* table = page->findChildren<TMyyTable*>().value(0);
    QVERIFY(table);
    TKDXbox* cell = table->CellBoxAt(0, 0);
    TKDXbox* beside = table->CellBoxAt(0, 1);
    QVERIFY(cell && beside && !cell->Paragraphs().empty());
    const std::string cellText = cell->Paragraphs().front()->Text();
    QVERIFY(!cellText.empty());
    // On the page: the second letter of its first paragraph of words of its own.
    QPoint onPage(-1, -1);
    for (int32_t p = 0; p < page->Count() && onPage.x() < 0; ++p) {
      const TKDXparag* para = page->Paragraph(p);
      if (para->Origin == poOwnText && para->Text().size() > 3 && std::isalpha(static_cast<unsigned char>(para->Text()[0]))) {
        const TKDXtextPos pos = page->MeasurePos(ParaChar{p, 1});
        onPage = QPoint(pos.x + 2, pos.y + 3);
      }
    }
    QVERIFY(onPage.x() >= 0);
    TKDXbox* clicked = inCell ? cell : page;
    const QPoint at = inCell ? QPoint(4, cell->height() / 2) : onPage;
    // The menus get their items as they first open: none has been opened in this window yet. As the menu
    // opens, its items stand as the window's state says: the properties and paste items belong to edit
    // mode, printing the frame to both modes.
    static const std::pair<const char*, bool> kEditOnly[] = {
        {"Proprietpagina1", true}, {"ProprietPagina2", true}, {"ProprietaTabella1", true}, {"Incolla1", true},
        {"Incolla2", true}, {"Incolla5", true}, {"Stampacorrentecornice1", false}, {"Stampacorrentecornice2", false}};
    QStringList atOpening;
    for (PopupId id : {PopupId::Table, PopupId::Frame, PopupId::FrameChild}) {
      QMenu* m = w.Popup(id);
      QVERIFY(m->actions().isEmpty());
      connect(m, &QMenu::aboutToShow, m, [m, editing, &atOpening] {
        for (const auto& [item, editOnly] : kEditOnly)
          if (const QAction* a = m->findChild<QAction*>(item, Qt::FindDirectChildrenOnly)) {
            atOpening << item;
            if (a->isVisible() != (editing || !editOnly) || (!editOnly && !a->isEnabled())) atOpening << "wrong";
          }
      });
    }
    QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, clicked->mapTo(&w, at));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    const QString name = menu->objectName();
    QVERIFY2(!atOpening.contains("wrong"), qPrintable(atOpening.join(' ')));
    QVERIFY2(atOpening.contains(inCell ? "ProprietaTabella1" : name == "PopupMenuCorniceUnica" ? "ProprietPagina2" : "Proprietpagina1"),
             qPrintable(atOpening.join(' ')));
    const QString caption = inCell ? "Select te&xt in cell" : "&Select all";
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == caption && a->isVisible()) item = a;
    QVERIFY2(item, qPrintable(name));
    QVERIFY2(inCell ? name == "PopupMenuTabella" : name.startsWith("PopupMenuCornice"), qPrintable(name));
    QVERIFY(item->isEnabled());
    // The quick-special-link submenu stands at the place each of these menus gives it.
    const int quickPlace = name == "PopupMenuTabella" ? 10 : name == "PopupMenuCorniceUnica" ? 8 : 11;
    QCOMPARE(menu->actions().indexOf(w.Menu(MenuId::QuickSpecialLink)->menuAction()), quickPlace);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(clicked->SelExists);
    if (inCell) {
      QVERIFY2(cell->TextAttributes().GetSelText().rfind(cellText, 0) == 0, cell->TextAttributes().GetSelText().c_str());
      QVERIFY(!beside->SelExists);
    } else {
      QVERIFY(page->TextAttributes().GetSelText().size() > cellText.size());
    }
    w.State().modified = false;
    w.Editor()->Modified = false;
  }

  // A right click on the selection leaves it whole, on the empty room beside a selected line as on its
  // letters: the menu's Cut takes the selected text off the page as one step, and Copy puts it on the
  // clipboard.
  void rightClickOnTheSelectionKeepsIt_data() {
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("besideTheLine");
    for (bool cut : {true, false})
      for (bool beside : {true, false})
        QTest::addRow("%s, %s", cut ? "Cut" : "Copy", beside ? "beside the line" : "on a letter") << cut << beside;
  }
  void rightClickOnTheSelectionKeepsIt() {
    QFETCH(bool, cut);
    QFETCH(bool, besideTheLine);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.resize(900, 700);
    QVERIFY(ShowWindowOnFile(w, book_));
    QVERIFY(w.State().editMode);
    TKDXset& doc = w.Document();
    TKDXbox* page = FirstBox(w);
    QVERIFY(page);
    // The first paragraph of words of the page's own, with one after it.
    int32_t para = -1;
    for (int32_t p = 0; p + 1 < page->Count() && para < 0; ++p) {
      const TKDXparag* at = page->Paragraph(p);
      if (at->Origin == poOwnText && at->Text().size() > 3 && std::isalpha(static_cast<unsigned char>(at->Text()[0])))
        para = p;
    }
    QVERIFY(para >= 0);
    const std::string paraText = page->Paragraph(para)->Text();
    const TKDXtextPos letter = page->MeasurePos(ParaChar{para, 1});
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, page->mapTo(&w, QPoint(letter.x + 2, letter.y + 3)));
    QTRY_VERIFY(page->hasFocus());
    QTest::keyClick(page, Qt::Key_F2, Qt::ControlModifier);  // Edit > Select all
    QTRY_VERIFY(page->SelExists);
    const std::string selected = page->TextAttributes().GetSelText();
    QVERIFY(selected.size() > paraText.size());
    const int32_t lineEnd = int32_t(paraText.size());
    const TKDXtextPos end = page->MeasurePos(ParaChar{para, lineEnd});
    const QPoint at = besideTheLine ? QPoint(std::min(end.x + 40, page->width() - 8), end.y + 3)
                                    : QPoint(letter.x + 2, letter.y + 3);
    const size_t steps = doc.UndoHistory().UndoSteps().size();
    OvClipboard().Open();
    OvClipboard().PutText("before");
    OvClipboard().Close();
    QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, page->mapTo(&w, at));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QVERIFY(page->SelExists);
    QCOMPARE(page->TextAttributes().GetSelText(), selected);
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (QRegularExpression(cut ? "^Taglia\\d+$" : "^Copia\\d+$").match(a->objectName()).hasMatch() && a->isVisible())
        item = a;
    QVERIFY2(item && item->isEnabled(), qPrintable(menu->objectName()));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
    std::string copied;
    QVERIFY(OvClipboard().GetText(copied));
    QVERIFY2(copied.find(paraText.substr(0, 3)) != std::string::npos, copied.c_str());
    if (cut) {
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps + 1);
      QVERIFY(page->Paragraph(0)->Text().find(paraText) == std::string::npos);
      w.Action(CommandId::EditUndo)->trigger();
      QTRY_VERIFY(FirstBox(w) && FirstBox(w)->Count() > para && FirstBox(w)->Paragraph(para)->Text() == paraText);
    } else {
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps);
      QCOMPARE(page->Paragraph(para)->Text(), paraText);
    }
    w.State().modified = false;
    w.Editor()->Modified = false;
  }
};

QTEST_MAIN(TstPagePopups)
#include "tst_pagepopups.moc"
