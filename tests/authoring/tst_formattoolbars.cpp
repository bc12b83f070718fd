// The main window's format and paragraph tool bars on the sample e-book: each control formats the text
// being edited with one undo step, and the controls show the format at the caret.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QFile>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/FormatToolbars.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "text/StyleRecord.h"
#include "textbox/formats/CaretFormat.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXFrame.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

std::string LastCaption(TMainForm& w) {
  const auto& steps = w.Document().UndoHistory().UndoSteps();
  return steps.empty() ? std::string() : steps.back().caption;
}

// The format character c of the box's paragraph p shows.
TMyFont FontAt(const TKDXbox& box, int32_t p, int32_t c) {
  const TKDXparag& para = *box.Paragraph(p);
  for (int32_t k = c; k >= 0; --k) {
    const int32_t f = para.Records()[size_t(k)].format;
    if (f >= 0 && f < int32_t(para.Formats().size())) return para.Formats()[size_t(f)].AsMyFont();
  }
  return para.Format().AsMyFont();
}

std::string OwnMarkup(const TKDXbox& box) {
  TMemoryStream s;
  box.WriteOwnParagraphs(s);
  return s.AsString();
}

}  // namespace

class TstFormatToolbars : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }

  void toolbarsFormatTheEditedText() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    FormatToolbars& bars = *w.FormatBars();
    const std::string original = OwnMarkup(*box);
    // Into the first paragraph ("Welcome to Vellumark"), select "Welcome".
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 7; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(box->TextAttributes().GetSelText(), std::string("Welcome"));
    QVERIFY(w.Toolbar(ToolbarId::Format)->isVisible() && w.Toolbar(ToolbarId::Format)->isEnabled());
    QVERIFY(w.Toolbar(ToolbarId::Paragraph)->isEnabled());
    // The title style is bold: the button shows it.
    QVERIFY(bars.Bold()->isChecked());
    QCOMPARE(bars.ParStyle()->currentText(), QString("Title"));
    QVERIFY(bars.Align(alCenter)->isChecked());

    bars.Italic()->trigger();
    QCOMPARE(LastCaption(w), std::string("Apply font style: "));
    QVERIFY(FontAt(*box, 0, 3).Style & fsItalic);
    QVERIFY(!(FontAt(*box, 0, 9).Style & fsItalic));
    QVERIFY(bars.Italic()->isChecked());

    bars.FontSize()->setText("30");
    Q_EMIT bars.FontSize()->Return();
    QCOMPARE(LastCaption(w), std::string("Apply font size 30"));
    QCOMPARE(FontAt(*box, 0, 0).Size, 30);

    bars.FontColor()->SetColorValue(0x0000FF);
    bars.FontColorClick();
    QCOMPARE(FontAt(*box, 0, 0).Color, 0x0000FF);
    // "Custom" in the colour box, by key: the colour dialog's Cancel leaves the text as it was; a
    // picked colour colours the selection.
    prompts.QueueColor(false, 0);
    QTest::keyClick(bars.FontColor(), Qt::Key_End);
    QCOMPARE(FontAt(*box, 0, 0).Color, 0x0000FF);
    QCOMPARE(FontAt(*box, 0, 7).Color == 0x0000FF, false);
    prompts.QueueColor(true, 0x336699);
    QTest::keyClick(bars.FontColor(), Qt::Key_End);
    QCOMPARE(FontAt(*box, 0, 0).Color, 0x336699);
    QCOMPARE(int(prompts.Records().back().what), int(ScriptedPrompts::Record::Color));

    w.Action(CommandId::FormatSuperscript)->trigger();
    QCOMPARE(LastCaption(w), std::string("Apply font Superscript"));
    QCOMPARE(FontAt(*box, 0, 0).Position, vpRaised);

    bars.Align(alRight)->trigger();
    QCOMPARE(LastCaption(w), std::string("Align to right"));
    QCOMPARE(box->Paragraph(0)->Format().Alignment(), alRight);

    bars.Numbers()->trigger();
    QCOMPARE(LastCaption(w), std::string("Numbering 6"));
    QCOMPARE(box->Paragraph(0)->Format().Numbering(), nbNumbered);

    // A style picked in the style box is applied to the paragraph.
    const int heading = bars.ParStyle()->findText("Heading");
    QVERIFY(heading >= 0);
    bars.ParStyle()->setCurrentIndex(heading);
    Q_EMIT bars.ParStyle()->activated(heading);
    QCOMPARE(LastCaption(w), std::string("Style Heading"));
    QCOMPARE(box->Paragraph(0)->Format().Base().index, w.Document().StyleIndexByName("Heading"));

    // Undone step by step through the window (the picked custom colour is one step of its own), the
    // page's text is as it was.
    QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), size_t(9));
    while (w.Document().UndoHistory().CanUndo()) w.Action(CommandId::EditUndo)->trigger();
    QCOMPARE(OwnMarkup(*FirstBox(w)), original);
    w.State().modified = false;
  }

  // At common window widths every tool bar shows all its controls (no overflow arrow), the style box
  // among them; Format > Apply style applies the style picked there to the caret's paragraph.
  // The font box shows the caret's font from the window's first paint; the list of installed fonts comes
  // when the box is first clicked and keeps the name, and a font picked from it goes into the text.
  void fontListComesOnFirstUse() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QVERIFY(w.State().editMode);
    TFFontComboBox* fonts = w.FormatBars()->FontName();
    const QString caretFont = QString::fromStdString(ReadCaretFormat(FirstBox(w)).fontName);
    QVERIFY(!caretFont.isEmpty());
    QVERIFY(!fonts->Filled());
    QCOMPARE(fonts->FontName(), caretFont);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // On a screen without a window manager the window is active only when asked; a user's click
    // activates it (a box in an inactive window takes no focus).
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::qWait(50);  // the work held until the first paint has run
    QVERIFY(!fonts->Filled());
    const QPoint inBox = hand::InWindow(fonts, fonts->rect().center() - QPoint(fonts->width() / 4, 0));
    hand::Press(&w, inBox);
    hand::Release(&w, inBox);
    QVERIFY(fonts->Filled());
    QVERIFY(fonts->count() > 1);
    QCOMPARE(fonts->FontName().compare(caretFont, Qt::CaseInsensitive), 0);

    TKDXbox* box = FirstBox(w);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 7; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    const int other = fonts->currentIndex() == 0 ? 1 : 0;
    fonts->setCurrentIndex(other);
    Q_EMIT fonts->activated(other);
    QCOMPARE(QString::fromStdString(FontAt(*box, 0, 3).Name), fonts->itemText(other));
  }

  // A font name typed into the font box as a hand types it (a click into the box, the name typed over
  // the one there, Return or keypad Enter) goes into the selected text as one undo step, and the file
  // saved then holds it; a name that is no installed font is not added to the list of fonts.
  void fontNameTypedIntoTheBox_data() {
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("enter");
    QTest::newRow("an installed font, Return") << true << int(Qt::Key_Return);
    QTest::newRow("an installed font, keypad Enter") << true << int(Qt::Key_Enter);
    QTest::newRow("a name of no installed font, Return") << false << int(Qt::Key_Return);
  }
  void fontNameTypedIntoTheBox() {
    QFETCH(bool, listed);
    QFETCH(int, enter);
    const std::string copy = home_.path().toStdString() + "/typedfont.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({copy});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 7; ++i) QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(box->TextAttributes().GetSelText(), std::string("Welcome"));
    const std::string before = FontAt(*box, 0, 3).Name;
    const size_t steps = w.Document().UndoHistory().UndoSteps().size();

    TFFontComboBox* fonts = w.FormatBars()->FontName();
    QLineEdit* edit = fonts->lineEdit();
    const QPoint at = hand::InWindow(edit, edit->rect().center());
    QCOMPARE(hand::UnderPointer(&w, at), static_cast<QWidget*>(edit));
    hand::Press(&w, at);
    hand::Release(&w, at);
    QTRY_VERIFY(fonts->hasFocus());
    QVERIFY(fonts->Filled());
    const int rows = fonts->count();
    QString name = "Nofont Typed";
    if (listed) {
      for (int i = 0; i < rows && (name == "Nofont Typed" || name.toStdString() == before); ++i) name = fonts->itemText(i);
      QVERIFY(name.toStdString() != before);
    }
    QCOMPARE(fonts->findText(name) >= 0, listed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), name);
    QCOMPARE(fonts->currentText(), name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(enter), enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(QString::fromStdString(FontAt(*box, 0, 3).Name), name);
    QCOMPARE(FontAt(*box, 0, 9).Name, before);
    QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), steps + 1);
    QCOMPARE(fonts->count(), rows);
    w.Action(CommandId::FileSave)->trigger();
    QVERIFY(!w.State().modified);
    const std::unique_ptr<TMainForm> read = OpenWindowOnFile(copy);
    QVERIFY(read);
    QVERIFY(FirstBox(*read));
    QCOMPARE(QString::fromStdString(FontAt(*FirstBox(*read), 0, 3).Name), name);
  }

  void stylesWithinReach_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1000 px") << 1000;
    QTest::newRow("1280 px") << 1280;
  }
  void stylesWithinReach() {
    QFETCH(int, width);
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.resize(width, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    w.RefreshCommandState();
    QCoreApplication::processEvents();
    for (TOvToolBar97* bar : w.findChildren<TOvToolBar97*>()) {
      if (!bar->isVisible()) continue;
      const auto* more = bar->findChild<QWidget*>("qt_toolbar_ext_button");
      QVERIFY2(!more || !more->isVisible(), qPrintable(bar->windowTitle()));
    }
    QVERIFY(w.FormatBars()->ParStyle()->isVisible());
    QVERIFY(w.width() <= width);

    QMenu* apply = w.Menu(MenuId::Format)->findChild<QMenu*>("ApplyStyleMenu");
    QVERIFY(apply);
    QVERIFY(w.Menu(MenuId::Format)->actions().contains(apply->menuAction()));
    Q_EMIT apply->aboutToShow();
    QAction* heading = nullptr;
    for (QAction* a : apply->actions()) {
      if (a->text() == "Title") QVERIFY(a->isChecked());  // the caret's paragraph has it
      if (a->text() == "Heading") heading = a;
    }
    QVERIFY(heading && heading->isEnabled());
    heading->trigger();
    QCOMPARE(box->Paragraph(0)->Format().Base().index, w.Document().StyleIndexByName("Heading"));
    QCOMPARE(LastCaption(w), std::string("Style Heading"));
    w.State().modified = false;
  }

  // With only the caret (no selection), the bars show the format of the text where a click put it: the
  // title's large bold type, then the body's plain one.
  void barsFollowTheCaret() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    FormatToolbars& bars = *w.FormatBars();
    auto clickInto = [&](int32_t paragraph, int32_t character) {
      const TKDXtextPos at = box->MeasurePos(ParaChar{paragraph, character});
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(at.x + 1, at.y + at.lineHeight / 2));
      QCOMPARE(box->CaretParaChar(), (ParaChar{paragraph, character}));
      QVERIFY(!box->SelExists);
    };
    const int32_t title = box->LeadingCount, body = box->LeadingCount + 1;
    QCOMPARE(box->Paragraph(title)->Format().Size(), 28);
    // As the window opens, the caret stands at the start of the title.
    QCoreApplication::processEvents();
    QCOMPARE(box->CaretParaChar(), (ParaChar{title, 0}));
    QCOMPARE(bars.FontSize()->Value(), 28);
    QVERIFY(bars.Bold()->isChecked());
    clickInto(title, 4);
    QCOMPARE(bars.FontSize()->Value(), 28);
    QVERIFY(bars.Bold()->isChecked());
    QCOMPARE(bars.ParStyle()->currentText(), QString("Title"));
    clickInto(body, 3);
    QCOMPARE(bars.FontSize()->Value(), 12);
    QVERIFY(!bars.Bold()->isChecked());
    QCOMPARE(bars.ParStyle()->currentText(), QString("Body"));
    // Keys move the caret back into the title: the bars follow.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->CaretParaChar().paragraph, title);
    QCOMPARE(bars.FontSize()->Value(), 28);
    QVERIFY(bars.Bold()->isChecked());
    w.State().modified = false;
  }

  // A heading whose look is its own character format (an opened HTML page's h1, over a plain paragraph
  // style): the bars show it wherever the caret stands in it, also at its start where the window puts
  // the caret, and text typed there takes the heading's look; in a table cell alike.
  void barsFollowTheCaretIntoFormattedText() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    const QString html = home_.filePath("heading.htm");
    {
      QFile f(html);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("<html><body><h1>Big title</h1><p>plain text</p>"
              "<table border=1><tr><td><b>bold cell</b></td><td>plain</td></tr></table></body></html>");
    }
    QVERIFY(ShowWindowOnFile(w, html.toStdString()));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    FormatToolbars& bars = *w.FormatBars();
    QCOMPARE(box->Paragraph(0)->Text(), std::string("Big title"));
    QCOMPARE(box->Paragraph(0)->Format().Size(), 12);
    const int32_t heading = FontAt(*box, 0, 0).Size;
    QVERIFY(heading > 20);
    auto shows = [&](int32_t size, bool bold) {
      QCoreApplication::processEvents();
      return bars.FontSize()->Value() == size && bars.Bold()->isChecked() == bold;
    };
    QCOMPARE(box->CaretParaChar(), (ParaChar{0, 0}));
    QVERIFY(shows(heading, true));
    // Keys: down into the plain paragraph, back up and Home to the heading's start, right into it.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->CaretParaChar().paragraph, 2);
    QVERIFY(shows(12, false));
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(shows(heading, true));
    QTest::keyClick(box, Qt::Key_Right);
    QVERIFY(shows(heading, true));
    QTest::keyClick(box, Qt::Key_Home);
    // Typed at the start, a letter takes the heading's look, and so does the text after it.
    QTest::keyClicks(box, "A");
    QCOMPARE(box->Paragraph(0)->Text(), std::string("ABig title"));
    QCOMPARE(FontAt(*box, 0, 0).Size, heading);
    QVERIFY(FontAt(*box, 0, 0).Style & fsBold);
    QCOMPARE(FontAt(*box, 0, 1).Size, heading);
    QVERIFY(shows(heading, true));
    w.Action(CommandId::EditUndo)->trigger();
    QCOMPARE(FirstBox(w)->Paragraph(0)->Text(), std::string("Big title"));
    // A click at the start of the first cell's bold text, then Tab to the plain cell and back.
    box = FirstBox(w);
    int32_t tableAt = -1;
    for (int32_t i = 0; i < box->Count() && tableAt < 0; ++i)
      if (box->IsTableParagraph(i)) tableAt = i;
    QVERIFY(tableAt > 0);
    CellTable* table = TableOfParagraph(*box, tableAt);
    QVERIFY(table);
    TKDXbox* cell = table->CellBoxAt(0, 0);
    QVERIFY(cell);
    const TKDXtextPos start = cell->MeasurePos(ParaChar{0, 0});
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(start.x + 1, start.y + start.lineHeight / 2));
    QCOMPARE(cell->CaretParaChar(), (ParaChar{0, 0}));
    QVERIFY(shows(12, true));
    QTest::keyClick(cell, Qt::Key_Tab);
    QVERIFY(shows(12, false));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), cell);
    QVERIFY(shows(12, true));
    w.State().modified = false;
  }

  // The paragraph buttons act on the paragraph where the caret is: in a table cell the cell's, in a
  // second frame that frame's; the other texts keep their paragraphs as they were.
  void paragraphButtonsActWhereTheCaretIs() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    const QString html = home_.filePath("cells.htm");
    {
      QFile f(html);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("<html><body><p>above the table</p>"
              "<table border=1><tr><td>left cell</td><td>right cell</td></tr></table><p>below</p></body></html>");
    }
    QVERIFY(ShowWindowOnFile(w, html.toStdString()));
    FormatToolbars& bars = *w.FormatBars();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    int32_t tableAt = -1;
    for (int32_t i = 0; i < box->Count() && tableAt < 0; ++i)
      if (box->IsTableParagraph(i)) tableAt = i;
    QVERIFY(tableAt > 0);
    const std::string page = OwnMarkup(*box);
    CellTable* table = TableOfParagraph(*box, tableAt);
    QVERIFY(table);
    TKDXbox* left = table->CellBoxAt(0, 0);
    TKDXbox* right = table->CellBoxAt(0, 1);
    QVERIFY(left && right);
    const std::string leftText = OwnMarkup(*left), rightText = OwnMarkup(*right);
    auto clickInto = [](TKDXbox* b) {
      const TKDXtextPos at = b->MeasurePos(ParaChar{0, 2});
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(at.x + 1, at.y + at.lineHeight / 2));
      QCOMPARE(QApplication::focusWidget(), b);
    };
    clickInto(right);
    bars.Align(alRight)->trigger();
    QCOMPARE(LastCaption(w), std::string("Align to right"));
    QCOMPARE(right->Paragraph(0)->Format().Alignment(), alRight);
    bars.Bullets()->trigger();
    QCOMPARE(right->Paragraph(0)->Format().Numbering(), nbBullet);
    const int margin = right->Paragraph(0)->Format().LeftMargin();
    w.Action(CommandId::IncreaseIndent)->trigger();
    QVERIFY(right->Paragraph(0)->Format().LeftMargin() > margin);
    QCOMPARE(OwnMarkup(*left), leftText);
    // The page's text holds its cells' texts: only the right cell's changed.
    std::string expected = page;
    QVERIFY(expected.find(rightText) != std::string::npos);
    expected.replace(expected.find(rightText), rightText.size(), OwnMarkup(*right));
    QCOMPARE(OwnMarkup(*box), expected);

    // A second frame beside the page, with text of its own.
    w.Editor()->RootFrame()->SplitFrame(0, 120);
    QCoreApplication::processEvents();
    TKDXbox* second = nullptr;
    for (FramePageView* view : w.Editor()->FrameList())
      if (view->NewPage()) second = dynamic_cast<TKDXbox*>(view->MainBox());
    QVERIFY(second);
    TKDXbox* main = nullptr;
    for (FramePageView* view : w.Editor()->FrameList())
      if (!view->NewPage()) main = dynamic_cast<TKDXbox*>(view->MainBox());
    QVERIFY(main && main != second);
    const std::string mainText = OwnMarkup(*main);
    second->setFocus();
    QTest::keyClicks(second, "other frame");
    clickInto(second);
    bars.Align(alCenter)->trigger();
    QCOMPARE(second->Paragraph(0)->Format().Alignment(), alCenter);
    bars.Numbers()->trigger();
    QCOMPARE(second->Paragraph(0)->Format().Numbering(), nbNumbered);
    QCOMPARE(OwnMarkup(*main), mainText);
    w.State().modified = false;
    w.Document().Modified = false;
  }
};

QTEST_MAIN(TstFormatToolbars)
#include "tst_formattoolbars.moc"
