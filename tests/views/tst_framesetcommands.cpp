// The frame set's own commands: kind menus, clipboard dispatch, selection, search, spelling, keyboard
// scrolling, anchors, showing objects in frames, independent frames' chain, link sources, jumps and slides,
// storing the shown pages while editing goes on, and caret positions kept across a rebuild.
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>
#include <set>
#include <type_traits>

#include "common/HexText.h"
#include "document/SpecialLinkRecord.h"

#include "platform/UserPrompts.h"
#include "support/FramePagesBook.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXpage.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "views/frames/FrameSetHooks.h"
#include "views/frames/PageFrameView.h"
#include "views/ViewsLayer.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"

using namespace vellum;
using kdxtest::AddObject;
using kdxtest::Book;
using kdxtest::PointOfChar;
using kdxtest::TextOf;
using kdxtest::Viewer;

namespace {

std::string Hex8(const TKDXoggetto* o) { return IntToHexDigits(static_cast<uint32_t>(o->Number()), 8); }

// Records what the clipboard commands hand to the clipboard layer.
struct ClipboardLog {
  std::vector<std::string> calls;
  QWidget* area = nullptr;
  QWidget* picture = nullptr;
  QWidget* other = nullptr;
  // The box whose text the stand-ins change, when they do (a paste of an empty clipboard changes none).
  TKDXbox* changes = nullptr;
  ClipboardLog() {
    FrameSetClipboardHandlers h;
    h.roleOf = [this](QWidget& w) {
      if (&w == area) return ControlRole::ClickableArea;
      if (&w == picture) return ControlRole::Picture;
      if (&w == other) return ControlRole::OtherView;
      return ControlRole::None;
    };
    auto log = [this](const char* what, bool changing = false) {
      return [this, what, changing](auto&) {
        calls.push_back(what);
        if (changing && changes) changes->SetModified();
      };
    };
    h.cutBox = log("cutBox", true);
    h.copyBox = log("copyBox");
    h.pasteBox = log("pasteBox", true);
    h.copyView = log("copyView");
    h.deleteArea = log("deleteArea", true);
    h.pasteView = [this](QWidget& w) {
      calls.push_back(&w == picture ? "pastePicture" : "pasteView?");
      if (changes) changes->SetModified();
    };
    SetFrameSetClipboardHandlers(std::move(h));
  }
  ~ClipboardLog() { SetFrameSetClipboardHandlers({}); }
};

// A checker that records the pages it ran on and cancels at a given run.
class FakeSpeller : public FrameSetSpeller {
 public:
  bool loaded = true;
  int cancelAt = -1;
  std::vector<std::pair<std::string, bool>> runs;  // the page's text, document-wide
  bool Loaded() const override { return loaded; }
  bool Check(TKDXpage& page, bool documentWide) override {
    runs.emplace_back(page.Box() ? TextOf(*page.Box()) : std::string(), documentWide);
    return static_cast<int>(runs.size()) != cancelAt;
  }
};

TKDXpage* PageOf(TKDXbox* box) { return box ? box->Page() : nullptr; }

// A table of rows x columns at full width whose cells hold the given markup; its marker and cells.
std::string TableMarkup(TKDXset& doc, int rows, int columns, const std::vector<std::string>& cells) {
  TKDXoggetto* table = AddObject(doc, tabellaHtml);
  TKDXrecord& r = table->Record();
  r.SetU8(93, static_cast<uint8_t>(rows));
  r.SetU8(94, static_cast<uint8_t>(columns));
  for (int c = 0; c < columns; ++c) r.SetI16(97 + 2 * c, 1);
  r.SetU8(55, 1);
  r.SetU8(89, 100);
  r.SetU8(91, 4);
  r.SetU8(92, 1);
  std::string s = "<$" + Hex8(table) + ">";
  for (const std::string& cell : cells) s += cell + "<T>";
  return s;
}

// The box of cell (row, column) of the table at paragraph i of box; nullptr when there is none.
TKDXbox* CellIn(TKDXbox* box, int32_t i, int row, int column) {
  CellTable* table = box ? TableOfParagraph(*box, i) : nullptr;
  return table ? table->CellBoxAt(row, column) : nullptr;
}

std::string PosText(ParaChar a, ParaChar b) {
  return std::to_string(a.paragraph) + ":" + std::to_string(a.character) + "-" + std::to_string(b.paragraph) + ":" +
         std::to_string(b.character);
}

}  // namespace

class TstFrameSetCommands : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The seven kinds whose views show their menu by themselves; a freed menu is forgotten; the drop menu
  // has its four items; a right click in a frame shows the root's or the other frames' menu.
  void kindMenusAndFrameMenus() {
    ScriptedPrompts prompts;
    const std::set<TKindPopup> self = {TKindPopup::Inactive, TKindPopup::Button, TKindPopup::Multimedia,
                                       TKindPopup::Input, TKindPopup::Din, TKindPopup::FormStart, TKindPopup::Floating};
    for (size_t k = 0; k < kKindPopupCount; ++k) {
      const auto kind = static_cast<TKindPopup>(k);
      QCOMPARE(TKDXCustomFrameSet::PopupShowsItself(kind), self.count(kind) == 1);
    }
    Book book;
    Viewer v(book.doc);
    QStringList items;
    for (QAction* a : v.fs.DropMenu()->actions()) items << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(items, (QStringList{"&Move", "&Copy", "-", "Cance&l"}));
    QCOMPARE(v.fs.DropMoveAction()->text(), QString("&Move"));
    QCOMPARE(v.fs.DropCopyAction()->text(), QString("&Copy"));

    auto* image = new QMenu;
    v.fs.SetPopup(TKindPopup::Image, image);
    QCOMPARE(v.fs.Popup(TKindPopup::Image), image);
    delete image;
    QCOMPARE(v.fs.Popup(TKindPopup::Image), static_cast<QMenu*>(nullptr));

    QMenu rootMenu, childMenu;
    rootMenu.addAction("root");
    childMenu.addAction("child");
    v.fs.SetPopup(TKindPopup::Frame, &rootMenu);
    v.fs.SetPopup(TKindPopup::FrameChild, &childMenu);
    auto rightClick = [&](QWidget* w) {
      QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(w, &e);
    };
    v.fs.SetMainPageNumber(0);
    rightClick(v.Box(1));  // a box inside a child frame
    QVERIFY(childMenu.isVisible());
    QVERIFY(!rootMenu.isVisible());
    childMenu.close();
    v.fs.SetMainPageNumber(3);  // one undivided root frame
    rightClick(v.Box(0));
    QVERIFY(rootMenu.isVisible());
    rootMenu.close();
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Each command goes to what the active control is; pictures and areas are refused in wrapper mode;
  // what changes the page marks the frame set modified, and a cut or paste that changes nothing (an empty
  // clipboard, an object's character not found) does not.
  void clipboardCommandsFollowTheActiveControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("wrapper");
    QTest::addColumn<bool>("changing");
    QTest::addColumn<QStringList>("cut");
    QTest::addColumn<QStringList>("copy");
    QTest::addColumn<QStringList>("paste");
    QTest::addColumn<bool>("cutModifies");
    QTest::addColumn<bool>("pasteModifies");
    const QStringList none;
    QTest::newRow("box") << "box" << false << true << QStringList{"cutBox"} << QStringList{"copyBox"} << QStringList{"pasteBox"} << true << true;
    QTest::newRow("box, wrapper") << "box" << true << true << QStringList{"cutBox"} << QStringList{"copyBox"} << QStringList{"pasteBox"} << true << true;
    QTest::newRow("box, nothing changed") << "box" << false << false << QStringList{"cutBox"} << QStringList{"copyBox"}
                                          << QStringList{"pasteBox"} << false << false;
    QTest::newRow("area") << "area" << false << true << QStringList{"copyView", "deleteArea"} << QStringList{"copyView"}
                          << QStringList{"pastePicture"} << true << true;
    QTest::newRow("area, nothing changed") << "area" << false << false << QStringList{"copyView", "deleteArea"}
                                           << QStringList{"copyView"} << QStringList{"pastePicture"} << false << false;
    QTest::newRow("area, wrapper") << "area" << true << true << none << none << none << false << false;
    QTest::newRow("picture, wrapper") << "picture" << true << true << none << QStringList{"copyView"} << none << false << false;
    // The stand-ins' characters are not in the text: their cut copies and deletes nothing.
    QTest::newRow("picture") << "picture" << false << true << none << QStringList{"copyView"} << QStringList{"pastePicture"} << false << true;
    QTest::newRow("picture, nothing changed") << "picture" << false << false << none << QStringList{"copyView"}
                                              << QStringList{"pastePicture"} << false << false;
    QTest::newRow("other view") << "other" << false << true << QStringList{"copyView"} << QStringList{"copyView"} << none << false << false;
    QTest::newRow("nothing") << "none" << false << true << none << none << none << false << false;
  }
  void clipboardCommandsFollowTheActiveControl() {
    QFETCH(QString, control);
    QFETCH(bool, wrapper);
    QFETCH(bool, changing);
    QFETCH(QStringList, cut);
    QFETCH(QStringList, copy);
    QFETCH(QStringList, paste);
    QFETCH(bool, cutModifies);
    QFETCH(bool, pasteModifies);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(3);
    ClipboardLog log;
    TKDXbox* box = v.Box(0);
    // Stand-ins for views in the box: a picture holding a clickable area, another object's view.
    auto* picture = new QWidget(box);
    auto* area = new QWidget(picture);
    auto* other = new QWidget(box);
    log.picture = picture;
    log.area = area;
    log.other = other;
    log.changes = changing ? box : nullptr;
    QWidget* active = control == "box" ? box : control == "area" ? area : control == "picture" ? picture
                    : control == "other" ? other : nullptr;
    v.fs.Wrapper = wrapper;
    auto run = [&](auto command) {
      log.calls.clear();
      v.fs.Modified = false;
      v.fs.SetActiveControl(active);
      // Cut and paste answer whether they changed the page, as Modified says.
      if constexpr (std::is_void_v<decltype((v.fs.*command)())>) (v.fs.*command)();
      else if ((v.fs.*command)() != v.fs.Modified) log.calls.push_back("answer differs from Modified");
      QStringList got;
      for (const auto& c : log.calls) got << QString::fromStdString(c);
      return got;
    };
    // A picture is cut through its box: with no picture character to select nothing is copied or deleted.
    QCOMPARE(run(&TKDXCustomFrameSet::CutToClipboard), cut);
    QCOMPARE(v.fs.Modified, cutModifies);
    QCOMPARE(run(&TKDXCustomFrameSet::CopyToClipboard), copy);
    QVERIFY(!v.fs.Modified);
    QCOMPARE(run(&TKDXCustomFrameSet::PasteFromClipboard), paste);
    QCOMPARE(v.fs.Modified, pasteModifies);
    QCOMPARE(TextOf(*box), std::string("Target"));  // the stand-ins' cut deleted no text
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Select all and deselect act on a text box only; the text commands object comes from it.
  void selectionCommandsActOnTheActiveBox() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(2);
    TKDXbox* box = v.Box(0);
    v.fs.SetActiveControl(box);
    QVERIFY(v.fs.SelectAll());
    QVERIFY(box->SelExists);
    QCOMPARE(box->TextAttributes().GetSelText(), std::string("Main text"));
    QCOMPARE(v.fs.TextAttributes(), &box->TextAttributes());
    QCOMPARE(v.fs.ParaAttributes(), &box->ParaAttributes());
    // Without handlers of its own a box uses its own clipboard.
    QGuiApplication::clipboard()->clear();
    v.fs.CopyToClipboard();
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    v.fs.Modified = false;
    v.fs.CutToClipboard();
    QVERIFY(v.fs.Modified);
    QCOMPARE(TextOf(*box), std::string());
    v.fs.PasteFromClipboard();
    QCOMPARE(TextOf(*box), std::string("Main text"));
    QVERIFY(v.fs.SelectAll());
    QVERIFY(v.fs.Deselect());
    QVERIFY(!box->SelExists);
    QWidget elsewhere;
    v.fs.SetActiveControl(&elsewhere);
    QVERIFY(!v.fs.SelectAll());
    QCOMPARE(v.fs.TextAttributes(), static_cast<TKDXTextAttributes*>(nullptr));
    QCOMPARE(v.fs.ParaAttributes(), static_cast<TKDXParaAttributes*>(nullptr));
    // The active box is found from a control inside a box.
    auto* inner = new QWidget(box);
    v.fs.SetActiveControl(inner);
    QCOMPARE(v.fs.ActiveBox(), box);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Find first selects the first match in the active box's page, find next the ones after the
  // selection; match case comes from the frame set's options; the main page is searched even when
  // another box is active.
  void searchFindsMatchesInOrder() {
    ScriptedPrompts prompts;
    Book book;
    book.doc.GetObject(testoHtml, 2)->SetFirstStreamText(std::string("<Z S0 >one Two<Z S0 >two two") + '\0');
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    TKDXbox* main = v.Box(1);
    v.fs.SetActiveControl(main);
    QVERIFY(v.fs.FindFirst("two"));
    QCOMPARE(main->GetSelStart(), (ParaChar{0, 4}));
    QVERIFY(v.fs.FindNext("two"));
    QCOMPARE(main->GetSelStart(), (ParaChar{1, 0}));
    QVERIFY(v.fs.FindNext("two"));
    QCOMPARE(main->GetSelStart(), (ParaChar{1, 4}));
    QVERIFY(!v.fs.FindNext("two"));
    QVERIFY(!v.fs.FindNext(""));
    v.fs.SearchOptions = stMatchCase;
    QVERIFY(v.fs.FindFirst("Two"));
    QCOMPARE(main->GetSelStart(), (ParaChar{0, 4}));
    QVERIFY(!v.fs.FindNext("Two"));
    v.fs.SearchOptions = 0;
    // Page 2 alone: the main page is found from the other frame's box too.
    v.fs.SetMainPageNumber(2);
    v.fs.SetActiveControl(nullptr);
    QVERIFY(v.fs.FindFirstInMainPage("one"));
    QCOMPARE(v.Box(0)->GetSelStart(), (ParaChar{0, 0}));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Find next from a table cell goes on after the match in that cell: through the next cell and out of
  // the table into the text after it, each match once; a spelling check started in a cell starts there.
  void searchAndSpellingGoOnFromACell() {
    ScriptedPrompts prompts;
    Book book;
    TKDXoggetto* page = book.doc.GetObject(testoHtml, 2);
    page->SetFirstStreamText("<Z S0 >Before the table<Z S0 >" +
                             TableMarkup(book.doc, 1, 2, {"<Z S0 >a cat", "<Z S0 >none<Z S0 >cat here"}) +
                             "<Z S0 >After cat" + '\0');
    Viewer v(book.doc);
    QApplication::setActiveWindow(&v.fs);
    QVERIFY(QTest::qWaitForWindowExposed(&v.fs));
    v.fs.SetMainPageNumber(2);
    TKDXbox* main = v.Box(0);
    QVERIFY(main);
    TKDXbox* first = CellIn(main, 1, 0, 0);
    TKDXbox* second = CellIn(main, 1, 0, 1);
    QVERIFY(first && second);
    // Where each match is selected: the box that shows it (the focused one) and the selection there.
    auto found = [&]() -> std::string {
      auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      const std::string where = box == first ? "cell 0" : box == second ? "cell 1" : box == main ? "main" : "?";
      return box ? where + " " + PosText(box->GetSelStart(), box->GetSelEnd()) : "nothing";
    };
    v.fs.SetActiveControl(main);
    main->setFocus();
    QVERIFY(v.fs.FindFirst("cat"));
    QCOMPARE(QString::fromStdString(found()), QString("cell 0 0:2-0:5"));
    v.fs.SetActiveControl(QApplication::focusWidget());
    QVERIFY(v.fs.FindNext("cat"));
    QCOMPARE(QString::fromStdString(found()), QString("cell 1 1:0-1:3"));
    v.fs.SetActiveControl(QApplication::focusWidget());
    QVERIFY(v.fs.FindNext("cat"));
    QCOMPARE(QString::fromStdString(found()), QString("main 2:6-2:9"));
    v.fs.SetActiveControl(QApplication::focusWidget());
    QVERIFY(!v.fs.FindNext("cat"));

    // Spelling from the caret in the second cell: the first text the checker gets is that cell's.
    struct FirstText : FrameSetSpeller {
      std::string text;
      bool Loaded() const override { return true; }
      bool Check(TKDXpage& page, bool) override {
        int32_t start = -1;
        page.HookSpellChecker(checker);
        checker.OnGetPar(text, start);
        page.SpellEnd();
        return true;
      }
      TOvSpellChecker checker;
    } speller;
    v.fs.SetLinkedSpellChecker(&speller);
    second->setFocus();
    second->SelectRange({1, 4}, {1, 4});
    v.fs.SetActiveControl(second);
    v.fs.SpellCheckFromCaret();
    QCOMPARE(speller.text, std::string("cat here"));
    v.fs.SetLinkedSpellChecker(nullptr);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A table in the shared header text belongs to the header's page: a search from the page does not find
  // its cells' text, and its cells take neither the caret nor keys.
  void tablesOfSharedTextsAreLocked() {
    ScriptedPrompts prompts;
    Book book;
    book.doc.GetObject(testoHtml, 3)->SetFirstStreamText("<Z S0 >Head<Z S0 >" +
                                                          TableMarkup(book.doc, 1, 2, {"<Z S0 >secret", "<Z S0 >x"}) + '\0');
    book.doc.GetObject(testoHtml, 2)->Record().SetI32(231, 3);
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(2);
    TKDXbox* main = v.Box(0);
    QVERIFY(main);
    QCOMPARE(main->LeadingCount, 2);
    QCOMPARE(TextOf(*main).find("Main text") != std::string::npos, true);
    v.fs.SetActiveControl(main);
    QVERIFY(!v.fs.FindFirst("secret"));
    QVERIFY(v.fs.FindFirst("Main"));

    CellTable* table = TableOfParagraph(*main, 1);
    QVERIFY(table);
    auto* control = dynamic_cast<QWidget*>(table);
    QVERIFY(control);
    // A click on the first cell and typing there change nothing.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, 8));
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClicks(focus, "zz");
    TKDXbox* cell = table->CellBoxAt(0, 0);
    QVERIFY(cell);
    QVERIFY(cell->Inactive());
    QCOMPARE(TextOf(*cell), std::string("secret"));
    QVERIFY(QApplication::focusWidget() != cell);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The linked checker runs on the active box's page; without one, or unloaded, nothing runs. The whole
  // document is checked page by page without frames until cancelled, then the page shown before comes
  // back with its frames.
  // Boundaries on screen: a bordered cell is framed in sunken rings, a cell without a border gets a
  // dotted outline while editing only; switched off, neither shows.
  void cellBoundariesFollowTheSwitch() {
    ScriptedPrompts prompts;
    Book book;
    std::string bordered = TableMarkup(book.doc, 1, 2, {"<Z S0 >a", "<Z S0 >b"});
    std::string plain = TableMarkup(book.doc, 1, 2, {"<Z S0 >c", "<Z S0 >d"});
    TKDXoggetto* second = book.doc.GetObject(tabellaHtml, book.doc.ObjectCount(tabellaHtml) - 1);
    second->Record().SetU8(92, 0);
    book.doc.GetObject(tabellaHtml, book.doc.ObjectCount(tabellaHtml) - 2)->Record().SetU8(92, 2);
    book.doc.GetObject(testoHtml, 2)->SetFirstStreamText("<Z S0 >" + bordered + "<Z S0 >" + plain + "<Z S0 >end" + '\0');
    Viewer v(book.doc);
    QVERIFY(QTest::qWaitForWindowExposed(&v.fs));
    v.fs.SetMainPageNumber(2);
    TKDXbox* main = v.Box(0);
    QVERIFY(main);
    auto* framed = dynamic_cast<TMyyTable*>(TableOfParagraph(*main, 0));
    auto* open = dynamic_cast<TMyyTable*>(TableOfParagraph(*main, 1));
    QVERIFY(framed && open);
    QCoreApplication::processEvents();
    const QColor shadow(framed->palette().color(QPalette::Dark).rgb()), highlight(framed->palette().color(QPalette::Light).rgb());
    auto pixel = [](TMyyTable* t, QPoint at) { return QColor(t->grab().toImage().pixel(at)); };
    // What the edges of cell (0, 1) show: the ring colours of the framed table, the dotted outline's
    // black dots along the open table's top edge.
    auto rings = [&] {
      const QRect c = framed->CellRect(0, 1);
      return pixel(framed, c.topLeft() + QPoint(1, 1)) == shadow && pixel(framed, c.bottomRight() - QPoint(1, 1)) == highlight;
    };
    auto dots = [&] {
      const QRect c = open->CellRect(0, 1);
      const QImage img = open->grab().toImage();
      int black = 0;
      for (int x = c.left(); x <= c.right(); ++x) black += img.pixel(x, c.top()) == qRgb(0, 0, 0);
      return black > c.width() / 4 && black < c.width();
    };
    QVERIFY(!v.fs.ReadOnly());
    QVERIFY(rings());
    QVERIFY(dots());
    v.fs.SetShowBoundaries(false);
    QVERIFY(!rings());
    QVERIFY(!dots());
    v.fs.SetShowBoundaries(true);
    v.fs.SetReadOnly(true);
    QVERIFY(rings());
    QVERIFY(!dots());
  }

  void spellingRunsTheLinkedChecker() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    v.fs.SpellCheckFromCaret();  // no checker: nothing
    FakeSpeller speller;
    speller.loaded = false;
    v.fs.SetLinkedSpellChecker(&speller);
    v.fs.SpellCheckFromCaret();
    QVERIFY(speller.runs.empty());
    speller.loaded = true;
    v.fs.AutoSpellCheck = true;
    v.fs.SetActiveControl(v.Box(1));
    v.fs.SpellCheckFromCaret();
    QCOMPARE(speller.runs.size(), size_t(1));
    QCOMPARE(speller.runs[0], std::make_pair(std::string("Main text"), false));
    QVERIFY(v.fs.AutoSpellCheck);
    speller.runs.clear();
    v.fs.SpellCheckDocument();
    QCOMPARE(speller.runs.size(), size_t(4));
    QCOMPARE(speller.runs[0], std::make_pair(std::string("Frames"), true));
    QCOMPARE(speller.runs[3].first, std::string("Target"));
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QVERIFY(v.fs.HasFrames());
    QVERIFY(v.fs.ShowNested());
    speller.runs.clear();
    speller.cancelAt = 2;
    v.fs.SpellCheckDocument();
    QCOMPARE(speller.runs.size(), size_t(2));
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Keys on the frame set scroll the page of the last focused box by a page less 20 pixels or by 20.
  void keysScrollThePageOfTheLastFocusedBox() {
    ScriptedPrompts prompts;
    Book book;
    std::string t;
    for (int i = 0; i < 200; ++i) t += "<Z S0 >line " + std::to_string(i);
    book.doc.GetObject(testoHtml, 3)->SetFirstStreamText(t + '\0');
    Viewer v(book.doc);
    v.fs.SetReadOnly(true);
    v.fs.SetMainPageNumber(3);
    TKDXbox* box = v.Box(0);
    v.fs.SetSelectionBox(box);
    QCOMPARE(v.fs.LastFocusedBox(), static_cast<QWidget*>(box));
    TKDXpage* page = PageOf(box);
    QScrollBar* bar = page->verticalScrollBar();
    QVERIFY(bar->maximum() > 1000);
    bar->setValue(0);
    const int step = page->height() - 20;
    QTest::keyClick(&v.fs, Qt::Key_PageDown);
    QCOMPARE(bar->value(), step);
    QTest::keyClick(&v.fs, Qt::Key_Down);
    QCOMPARE(bar->value(), step + 20);
    QTest::keyClick(&v.fs, Qt::Key_Up);
    QTest::keyClick(&v.fs, Qt::Key_PageUp);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(&v.fs, Qt::Key_End);
    QCOMPARE(bar->value(), 0);
    // In edit mode a box is no selection box.
    v.fs.SetReadOnly(false);
    v.fs.SetSelectionBox(nullptr);
    v.fs.SetSelectionBox(box);
    QCOMPARE(v.fs.LastFocusedBox(), static_cast<QWidget*>(nullptr));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The anchor is looked for on the page view showing the main page; -1 and unknown anchors fail.
  void goingToAnAnchorOfTheMainPage() {
    ScriptedPrompts prompts;
    Book book;
    TKDXoggetto* anchor = AddObject(book.doc, shortObj);
    anchor->Record().SetU8(4, 14);
    anchor->Record().SetI32(5, 3);
    std::string t;
    for (int i = 0; i < 150; ++i) t += "<Z S0 >filler " + std::to_string(i);
    book.doc.GetObject(testoHtml, 3)->SetFirstStreamText(t + "<Z S0 >here <$" + Hex8(anchor) + "> it is" + '\0');
    Viewer v(book.doc);
    v.fs.SetReadOnly(true);
    v.fs.SetMainPageNumber(3);
    // The anchor's view tells its page it is there (the object views do that when they are made).
    TKDXbox* box = v.Box(0);
    ModelView* anchorView = box->Objects().View(box->InlineObjectAt(150, 5));
    QVERIFY(anchorView);
    PageOf(box)->AddAnchor(anchorView);
    QVERIFY(!v.fs.GoToAnchor(-1));
    QVERIFY(!v.fs.GoToAnchor(9));
    QVERIFY(v.fs.GoToAnchor(3));
    QCOMPARE(v.Box(0)->CaretParaChar().paragraph, 150);
    QVERIFY(PageOf(v.Box(0))->verticalScrollBar()->value() > 0);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The events the boxes and views raise reach the owner with the frame set as sender.
  void notificationsReachTheOwner() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    std::vector<std::string> got;
    QObject* seen = nullptr;
    v.fs.OnEditStart = [&](QObject* s, QObject* o) { got.push_back("start"); seen = s == &v.fs ? o : nullptr; };
    v.fs.OnEditStop = [&](QObject*, QObject*) { got.push_back("stop"); };
    v.fs.OnProperties = [&](QObject*, QObject*) { got.push_back("properties"); };
    v.fs.OnAddStyle = [&](QObject*) { got.push_back("style"); };
    v.fs.OnRulerPosChanged = [&](QObject*, QObject*) { got.push_back("ruler"); };
    v.fs.OnDropFile = [&](QObject*, const QStringList& files, QObject*) { got.push_back("drop " + files.join(",").toStdString()); };
    v.fs.OnGetHint = [&](QObject*, TKDXoggetto* o, QString& hint) { hint = o ? "object" : "none"; };
    TKDXoggetto* picture = book.doc.GetObject(testoHtml, 3);
    v.fs.OnImageFromClip = [&](QObject*, QObject*, TKDXoggetto*& o) { o = picture; };
    // A box that starts editing takes the selection from the box edited before.
    TKDXbox *top = v.Box(0), *main = v.Box(1);
    v.fs.DoEditStart(top);
    top->SelectAll();
    v.fs.DoEditStart(main);
    QVERIFY(!top->SelExists);
    QCOMPARE(seen, static_cast<QObject*>(main));
    QCOMPARE(v.fs.ActiveControl(), static_cast<QWidget*>(main));
    v.fs.DoEditStop(main);
    v.fs.DoProperties(main);
    v.fs.DoAddStyle();
    v.fs.DoRulerPosChanged(main);
    v.fs.DoDropFile({"a.txt", "b.gif"}, main);
    QCOMPARE(got, (std::vector<std::string>{"start", "start", "stop", "properties", "style", "ruler", "drop a.txt,b.gif"}));
    QCOMPARE(v.fs.DoGetHint(picture), QString("object"));
    TKDXoggetto* pasted = nullptr;
    v.fs.DoImageFromClip(main, pasted);
    QCOMPARE(pasted, picture);
    pasted = nullptr;
    v.fs.Wrapper = true;
    v.fs.DoImageFromClip(main, pasted);
    QCOMPARE(pasted, static_cast<TKDXoggetto*>(nullptr));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Showing an object in a frame enters the temporary read-only view (the editable tree is rebuilt and
  // the frame found again); a page shows at its anchor, mode 1 brings its frame layout, another object
  // a placeholder page linking to it whose slot is given back.
  void showingObjectsInFrames() {
    ScriptedPrompts prompts;
    Book book;
    TKDXoggetto* picture = AddObject(book.doc, immagine);
    picture->SetName("cat & dog");
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    QVERIFY(!v.fs.ShowInFrame(nullptr, book.doc.GetObject(testoHtml, 3), -1, 0));
    QVERIFY(!v.fs.ShowInNamedFrame("nowhere", book.doc.GetObject(testoHtml, 3), -1, 0));
    TKDXFrame* main = v.fs.FindFrameByName("MAIN");
    QVERIFY(main);
    auto* mainView = dynamic_cast<PageFrameView*>(v.fs.FrameList()[1]);
    QVERIFY(mainView);
    QCOMPARE(OwnerFrame(mainView->Page()), main);
    QCOMPARE(OwnerFrame(mainView), main);
    QWidget loose;
    QCOMPARE(OwnerFrame(&loose), static_cast<TKDXFrame*>(nullptr));
    QVERIFY(v.fs.ShowInPageFrame(mainView->Page(), book.doc.GetObject(testoHtml, 3), -1, 0));
    QVERIFY(v.fs.IsShowingTmpFrameSet());
    QVERIFY(v.fs.ReadOnly());
    QCOMPARE(TextOf(*v.Box(0)), std::string("See there now"));
    QCOMPARE(TextOf(*v.Box(1)), std::string("Target"));

    const int pages = book.doc.ObjectCount(testoHtml);
    QVERIFY(v.fs.ShowInNamedFrame("Top", picture, -1, 0));
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) QVERIFY(v.fs.grab().save(qEnvironmentVariable("VELLUM_SHOT")));
    const std::string shown = TextOf(*v.Box(0));
    QVERIFY(shown.rfind("Here an object will be shown. Click here to display:", 0) == 0);
    QVERIFY(shown.size() > picture->GetName().size());
    QCOMPARE(shown.substr(shown.size() - picture->GetName().size()), std::string("cat & dog"));
    QCOMPARE(v.fs.FrameList()[0]->PageObject(), static_cast<TKDXoggetto*>(nullptr));
    QVERIFY(book.doc.ObjectCount(testoHtml) <= pages + 1);
    if (book.doc.ObjectCount(testoHtml) > pages) QVERIFY(book.doc.GetObject(testoHtml, pages)->IsDeleted());

    // Page 0 with its layout inside the frame on the top: that frame is divided now.
    QVERIFY(v.fs.ShowInNamedFrame("Top", book.doc.GetObject(testoHtml, 0), -1, 1));
    const auto views = v.fs.FrameList();
    QCOMPARE(views.size(), size_t(3));
    QCOMPARE(TextOf(*dynamic_cast<TKDXbox*>(views[0]->MainBox())), std::string("See there now"));
    QCOMPARE(TextOf(*dynamic_cast<TKDXbox*>(views[1]->MainBox())), std::string("Main text"));
    QCOMPARE(TextOf(*dynamic_cast<TKDXbox*>(views[2]->MainBox())), std::string("Target"));
    // Leaving the view gives the page back as it was, editable.
    v.fs.SetIsShowingTmpFrameSet(false);
    QVERIFY(!v.fs.ReadOnly());
    QCOMPARE(v.fs.FrameList().size(), size_t(2));
    QCOMPARE(TextOf(*v.Box(1)), std::string("Main text"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  void selectingAFrameByName() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    QVERIFY(v.fs.SelectFrameByName("top"));
    QCOMPARE(v.fs.ClickedFrame(), static_cast<TKDXFrame*>(nullptr));  // marked only when frames show as named boxes
    v.fs.SetShowFramesOnly(true);
    QVERIFY(v.fs.SelectFrameByName("main"));
    QCOMPARE(v.fs.ClickedFrame(), v.fs.FindFrameByName("Main"));
    QVERIFY(!v.fs.SelectFrameByName("other"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A frame set placed on a page (an independent frame) shows no page that holds it: neither the page
  // it sits on nor a main page of a frame set around it, at any depth.
  void independentFramesDoNotShowPagesHoldingThem() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    auto place = [&](TKDXbox* box) {
      auto* inner = new TKDXCustomFrameSet(box);
      inner->resize(200, 150);
      inner->SetReadOnly(true);
      inner->SetLinkedKDXset(&book.doc);
      return inner;
    };
    TKDXCustomFrameSet* inner = place(v.Box(1));  // on page 2, inside page 0's layout
    QCOMPARE(inner->OuterFrameSet(), &v.fs);
    for (int held : {2, 0}) {
      inner->SetMainPageNumber(held);
      QCOMPARE(inner->MainPageNumber(), -1);
      QVERIFY(inner->FrameList().empty());
    }
    inner->SetMainPageNumber(3);
    QCOMPARE(inner->MainPageNumber(), 3);
    QCOMPARE(inner->FrameList().size(), size_t(1));
    // One level deeper, inside page 3: pages 3, 2 and 0 hold it; page 1 (beside it) does not.
    auto* innerBox = dynamic_cast<TKDXbox*>(inner->FrameList()[0]->MainBox());
    TKDXCustomFrameSet* deeper = place(innerBox);
    QCOMPARE(deeper->OuterFrameSet(), inner);
    for (int held : {3, 2, 0}) QVERIFY(deeper->PageOnOuterChain(held));
    deeper->SetMainPageNumber(1);
    QCOMPARE(deeper->MainPageNumber(), 1);
    QCOMPARE(TextOf(*dynamic_cast<TKDXbox*>(deeper->FrameList()[0]->MainBox())), std::string("See there now"));
    QVERIFY(!v.fs.PageOnOuterChain(0));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The owner hears of a link with the control that fired it only while that control lives: a page
  // change frees the boxes of the page left.
  void linkOwnerGetsOnlyALiveSource_data() {
    QTest::addColumn<bool>("autoJump");
    QTest::newRow("page changes") << true;
    QTest::newRow("page stays") << false;
  }
  void linkOwnerGetsOnlyALiveSource() {
    QFETCH(bool, autoJump);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetReadOnly(true);
    v.fs.SetAutoJump(autoJump);
    v.fs.SetMainPageNumber(2);
    QPointer<TKDXbox> box = v.Box(0);
    bool fired = false;
    QObject* source = reinterpret_cast<QObject*>(1);
    TKDXoggetto* link = nullptr;
    v.fs.OnDoLink = [&](QObject*, QObject* s, TKDXoggetto* l) {
      fired = true;
      source = s;
      link = l;
    };
    v.fs.PostLinkActivation(box, book.doc.GetObject(testoHtml, 3));
    QCoreApplication::processEvents();
    QVERIFY(fired);
    QCOMPARE(link, book.doc.GetObject(testoHtml, 3));
    QCOMPARE(v.fs.MainPageNumber(), autoJump ? 3 : 2);
    QCOMPARE(box.isNull(), autoJump);
    // Compared as pointers only: the one the owner got may point at a freed box.
    QCOMPARE(source == nullptr, autoJump);
    if (!autoJump) QVERIFY(source == static_cast<QObject*>(box.data()));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Special links to the previous and next slide go by the browse order of the page holding them.
  void slideLinksFollowTheBrowseOrder_data() {
    QTest::addColumn<int>("subKind");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("next") << 5 << 2 << 3;
    QTest::newRow("previous") << 4 << 2 << 1;
    QTest::newRow("next of the last stays") << 5 << 3 << 3;
    QTest::newRow("previous of the first stays") << 4 << 1 << 1;
  }
  void slideLinksFollowTheBrowseOrder() {
    QFETCH(int, subKind);
    QFETCH(int, from);
    QFETCH(int, to);
    ScriptedPrompts prompts;
    Book book;
    for (int p = 0; p <= 3; ++p) {
      book.doc.GetObject(testoHtml, p)->Record().SetI16(77, 1);
      book.doc.GetObject(testoHtml, p)->Record().SetI16(79, static_cast<int16_t>(p == 0 ? -1 : p * 10));
    }
    TKDXoggetto* slide = AddObject(book.doc, speclink);
    slide->Record().SetU8(4, static_cast<uint8_t>(subKind));
    Viewer v(book.doc);
    v.fs.SetReadOnly(true);
    v.fs.SetMainPageNumber(from);
    TKDXoggetto* told = nullptr;
    v.fs.OnDoLink = [&](QObject*, QObject*, TKDXoggetto* l) { told = l; };
    v.fs.PostLinkActivation(v.Box(0), slide);
    QCoreApplication::processEvents();
    QCOMPARE(v.fs.MainPageNumber(), to);
    QCOMPARE(told, book.doc.GetObject(testoHtml, to));
    QCOMPARE(v.fs.History(), (std::vector<int>{from}));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A jump goes to the page its target names, resolved through the page holding it; page 0, objects other
  // than pages and special links of other sub-types are left to the owner.
  void jumpLinksShowTheirTargetPage_data() {
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("target");  // -2: the web link of the fixture
    QTest::addColumn<bool>("followed");
    QTest::newRow("jump to page 3") << 1 << 3 << true;
    QTest::newRow("jump to page 0") << 1 << 0 << false;
    QTest::newRow("jump to a web link") << 1 << -2 << false;
    QTest::newRow("jump without a target") << 1 << -1 << false;
    QTest::newRow("close window naming page 3") << 2 << 3 << false;
  }
  void jumpLinksShowTheirTargetPage() {
    QFETCH(int, subType);
    QFETCH(int, target);
    QFETCH(bool, followed);
    ScriptedPrompts prompts;
    Book book;
    TKDXoggetto* web = AddObject(book.doc, internetLink);
    web->SetName("http://example.org/");
    TKDXoggetto* jump = AddObject(book.doc, speclink);
    SpecialLinkRecord fields = SpecialLinkRecord::ReadFrom(jump->Record());
    fields.subType = static_cast<uint8_t>(subType);
    fields.target = target == -2 ? web->Number() : target;
    fields.targetWindow = SpecialLinkRecord::CurrentWindow;
    fields.WriteTo(jump->Record());
    Viewer v(book.doc);
    v.fs.SetReadOnly(true);
    v.fs.SetMainPageNumber(2);
    TKDXoggetto* told = nullptr;
    v.fs.OnDoLink = [&](QObject*, QObject*, TKDXoggetto* l) { told = l; };
    v.fs.PostLinkActivation(v.Box(0), jump);
    QCoreApplication::processEvents();
    QCOMPARE(v.fs.MainPageNumber(), followed ? target : 2);
    QCOMPARE(told, followed ? book.doc.GetObject(testoHtml, target) : jump);
    QCOMPARE(v.fs.History(), followed ? std::vector<int>{2} : std::vector<int>{});
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A selection in a cell of a table nested in a cell of a table on the page that the bottom frame shows:
  // saved as the cell's selection, the inner table's place in the outer cell, the outer table's place
  // on the page and the frame's name; after the page was shown anew the same cell of the new views is
  // the active control with the same selection, the outer levels are set too, and the list is used up.
  // Shown undivided, the page saves no frame name. A page whose table went restores what it still has.
  void caretPositionsSurviveARebuild_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("tableRemoved");
    QTest::newRow("divided page") << 0 << false;
    QTest::newRow("page of its own") << 2 << false;
    QTest::newRow("table gone meanwhile") << 2 << true;
  }
  void caretPositionsSurviveARebuild() {
    QFETCH(int, page);
    QFETCH(bool, tableRemoved);
    RegisterViewsLayer();
    ScriptedPrompts prompts;
    Book book;
    const std::string inner = TableMarkup(book.doc, 2, 2, {"<Z S0 >in one", "<Z S0 >in two", "<Z S0 >in three", "<Z S0 >in four"});
    const std::string outer = TableMarkup(book.doc, 1, 2, {"<Z S0 >Left cell", "<Z S0 >Right cell<Z S0 >" + inner});
    TKDXoggetto* text = book.doc.GetObject(testoHtml, 2);
    text->SetFirstStreamText("<Z S0 >Before<Z S0 >" + outer + "<Z S0 >After" + '\0');
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(page);
    QCoreApplication::processEvents();
    const size_t frame = page == 0 ? 1 : 0;
    TKDXbox* cell = CellIn(CellIn(v.Box(frame), 1, 0, 1), 1, 1, 0);
    QVERIFY(cell);
    QCOMPARE(TextOf(*cell), std::string("in three"));
    cell->setFocus();
    cell->SelectRange({0, 3}, {0, 8});
    v.fs.SetActiveControl(cell);
    const QPointer<TKDXbox> oldCell(cell);

    TPosList list;
    v.fs.SavePositions(list);
    QString saved;
    for (const TPosListEl& el : list)
      saved += QString::fromStdString(el.kind == 4 ? "frame " + el.frameName
                                                   : PosText(el.start, el.end) + " " + std::to_string(el.row) + "," +
                                                         std::to_string(el.column)) + "; ";
    QCOMPARE(saved, QString("0:3-0:8 1,0; 1:0-1:0 0,1; 1:0-1:0 -1,-1; ") + (page == 0 ? "frame Main; " : ""));

    v.fs.SetMainPageNumber(3);
    if (tableRemoved) text->SetFirstStreamText(std::string("<Z S0 >Before<Z S0 >No table now<Z S0 >After") + '\0');
    v.fs.SetMainPageNumber(page);
    QCoreApplication::processEvents();
    v.fs.RestorePositions(list);
    QVERIFY(list.empty());
    TKDXbox* box = v.Box(frame);
    QVERIFY(box);
    if (tableRemoved) {
      QVERIFY(!dynamic_cast<CellBox*>(v.fs.ActiveControl()));
      QCOMPARE(PosText(box->GetSelStart(), box->GetSelEnd()), std::string("1:0-1:0"));
    } else {
      TKDXbox* outerCell = CellIn(box, 1, 0, 1);
      TKDXbox* now = CellIn(outerCell, 1, 1, 0);
      QVERIFY(now);
      QVERIFY(!oldCell);  // a new cell: the old one went with the page (its address may be reused)
      QCOMPARE(v.fs.ActiveControl(), static_cast<QWidget*>(now));
      QCOMPARE(PosText(now->GetSelStart(), now->GetSelEnd()), std::string("0:3-0:8"));
      QCOMPARE(PosText(outerCell->GetSelStart(), outerCell->GetSelEnd()), std::string("1:0-1:0"));
      QCOMPARE(PosText(box->GetSelStart(), box->GetSelEnd()), std::string("1:0-1:0"));
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // No page shown: nothing is saved; an empty list restores nothing; a picture view that has the focus
  // is saved as its character selected in the box.
  void caretPositionsWithoutAPageAndOfAView() {
    ScriptedPrompts prompts;
    Book book;
    TPosList list(2);
    {
      TInsiemeCornici fs;
      fs.SetLinkedKDXset(&book.doc);
      fs.SavePositions(list);
      QVERIFY(list.empty());
      fs.RestorePositions(list);
      QCOMPARE(fs.ActiveControl(), nullptr);
    }
    RegisterViewsLayer();
    TKDXoggetto* picture = AddObject(book.doc, immagineNew);
    book.doc.GetObject(testoHtml, 2)->SetFirstStreamText("<Z S0 >Main<Z S0 >ab<$" + Hex8(picture) + ">cd" + '\0');
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(2);
    QCoreApplication::processEvents();
    auto* view = v.Box(0)->findChild<TMyyVisual*>();
    QVERIFY(view);
    v.fs.SetActiveControl(view);
    v.fs.SavePositions(list);
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(PosText(list[0].start, list[0].end), std::string("1:2-1:3"));
    QCOMPARE(list[0].row, -1);
    v.fs.SetMainPageNumber(3);
    v.fs.SetMainPageNumber(2);
    v.fs.RestorePositions(list);
    QCOMPARE(v.fs.ActiveControl(), static_cast<QWidget*>(v.Box(0)));
    QCOMPARE(PosText(v.Box(0)->GetSelStart(), v.Box(0)->GetSelEnd()), std::string("1:2-1:3"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstFrameSetCommands)
#include "tst_framesetcommands.moc"
