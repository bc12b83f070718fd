// Undoing a style change gives the pages shown their own formats back: a word the author made bold and a
// paragraph the author centred, in paragraphs of a style that is then made bold and centred, keep being
// their own when the pages are laid out with the changed style, so the undo that puts the old style back
// shows them bold and centred again. Each route that changes a style (the styles dialog's store when
// another style is picked, its OK, Paragraph style... from the tool bar and from the menu, the style box
// answered "modify the style") is taken back by each undo route; the e-book saved and read back holds
// the words' own formats and the old style.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "authoring/FormatToolbars.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "dialogs/styles/TFstileRif.h"
#include "dialogs/styles/TFstili.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/Streams.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/UndoRoutes.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "text/StyleRecord.h"
#include "text/TKDXFontStyle.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

constexpr int kPage = 1;  // "Writing an ebook": Body paragraphs, the word "Heading" in them made bold
const std::string kCentred = "Centred by its author.";

// The sample e-book, whose second page also holds a Body paragraph centred by its author.
bool WriteBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* page = doc.GetObject(testoHtml, kPage);
  if (!page) return false;
  std::string text = kdxtest::FirstContent(page);
  const std::string centred = "<Z S" + std::to_string(doc.StyleIndexByName("Body")) + " A" + std::to_string(alCenter) + " >" + kCentred;
  text.insert(text.find('\0'), centred);
  page->SetFirstStreamText(text);
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

std::string OwnMarkup(const TKDXbox& box) {
  TMemoryStream s;
  box.WriteOwnParagraphs(s);
  return s.AsString();
}

std::string RecordOf(const TKDXoggetto* style) {
  if (!style) return {};
  std::string out(size_t(kRecordBytes), '\0');
  style->Record().CopyTo(reinterpret_cast<uint8_t*>(out.data()), kRecordBytes);
  return out;
}

// What the author gave the words and the paragraph: the word bold as its own format, the paragraph
// centred as its own.
bool HoldsOwnFormats(const std::string& markup) {
  return markup.find("<Y y1 >Heading") != std::string::npos &&
         markup.find(" A" + std::to_string(alCenter) + " >" + kCentred) != std::string::npos;
}

// Clicks into the word "Heading" as a hand does: the caret is in a Body paragraph, on the bold word.
bool ClickIntoHeading(TMainForm& w, TKDXbox& box) {
  for (int32_t i = 0; i < box.Count(); ++i) {
    const size_t at = box.Paragraph(i)->Text().find("Heading");
    if (at == std::string::npos) continue;
    const TKDXtextPos p = box.MeasurePos(ParaChar{i, int32_t(at) + 3});
    if (p.lineHeight <= 0) return false;
    const QPoint on = hand::InWindow(&box, QPoint(p.x, p.y + p.lineHeight / 2));
    hand::MoveTo(&w, on);
    hand::Press(&w, on);
    hand::Release(&w, on);
    QCoreApplication::processEvents();
    return box.GetParaAttributes()->GetStyleName() == "Body";
  }
  return false;
}

// The fixture written to `book` and opened in an active window on its page, style dialogs installed.
std::unique_ptr<TMainForm> OpenOnTheFixturePage(const std::string& book) {
  if (!WriteBook(book)) return nullptr;
  auto w = OpenWindowOnFile(book);
  if (!w) return nullptr;
  InstallStyleDialogs(w->Services());
  w->resize(1000, 800);
  w->Editor()->SetMainPageNumber(kPage);
  QCoreApplication::processEvents();
  w->activateWindow();
  if (!QTest::qWaitForWindowActive(w.get())) return nullptr;
  return w;
}

void ClickByHand(TMainForm& w, QWidget* control) {
  const QPoint at = hand::InWindow(control, control->rect().center());
  hand::MoveTo(&w, at);
  hand::Press(&w, at);
  hand::Release(&w, at);
  QCoreApplication::processEvents();
}

// Body made bold and centred in the style dialog that is open.
void MakeBoldAndCentred(TFstili& d) {
  if (!d.Bold->isChecked()) d.Bold->click();
  d.AlignButton[alCenter]->click();
}

// Format > Styles..., Body made bold and centred (or plain and justified again), OK.
bool ChangeBodyByDialog(TMainForm& w, bool boldAndCentred) {
  bool met = false;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* d = qobject_cast<TFstili*>(&dialog)) {
      met = true;
      d->KDXstili->setCurrentItem(d->KDXstili->findItems("Body", Qt::MatchExactly).value(0));
      if (boldAndCentred) {
        MakeBoldAndCentred(*d);
      } else {
        if (d->Bold->isChecked()) d->Bold->click();
        d->AlignButton[alJustify]->click();
      }
      d->BOk->click();
    }
  });
  const bool chosen = ChooseMenuItem(w, CommandId::FormatStyles);
  SetModalAnswerer(nullptr);
  QCoreApplication::processEvents();
  const uint8_t* body = w.Document().StyleByName("Body")->Record().Data();
  return chosen && met && bool(stylerec::FontStyle(body) & fsBold) == boldAndCentred &&
         stylerec::Alignment(body) == (boldAndCentred ? alCenter : alJustify);
}

// Types a page number into the tool bar's page box and presses Return.
void ShowPageByBox(TMainForm& w, int page) {
  TOvSpinEdit* box = w.PageNumberBox();
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, QString::number(page));
  QTest::keyClick(box, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// The paragraph of the box holding text, or -1.
int32_t ParagraphWith(const TKDXbox& box, const std::string& text) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (box.Paragraph(i)->Text().find(text) != std::string::npos) return i;
  return -1;
}

// Whether the character at i of the paragraph shows bold (its format, else the paragraph's).
bool BoldAt(const TKDXparag& p, int32_t i) {
  for (int32_t k = i; k >= 0; --k) {
    const int32_t f = p.Records().Format(k);
    if (f >= 0 && f < int32_t(p.Formats().size())) return p.Formats()[size_t(f)].Style() & fsBold;
  }
  return p.Format().Style() & fsBold;
}

size_t Count(const std::string& in, const std::string& what) {
  size_t n = 0;
  for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

class TstStyleUndo : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() { StartAuthoringHome(home_); }
  void cleanup() { SetModalAnswerer(nullptr); }

  void undoOfAStyleChangeGivesTheWordsTheirOwnFormats_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("undo");
    for (const char* change : {"Styles... then another style picked", "Styles... OK", "Paragraph style button", "Paragraph style item",
                               "style box, modify the style"})
      for (const char* undo : {"Ctrl+Z", "Edit > Undo", "undo list"})
        QTest::addRow("%s, %s", change, undo) << QString(change) << QString(undo);
  }
  void undoOfAStyleChangeGivesTheWordsTheirOwnFormats() {
    QFETCH(QString, change);
    QFETCH(QString, undo);
    const std::string book = home_.path().toStdString() + "/styles.kdx";
    auto w = OpenOnTheFixturePage(book);
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    const std::string before = OwnMarkup(*box);
    QVERIFY2(HoldsOwnFormats(before), before.c_str());
    TKDXset& doc = w->Document();
    const std::string bodyBefore = RecordOf(doc.StyleByName("Body"));
    QVERIFY(ClickIntoHeading(*w, *box));
    QVERIFY(box->GetTextAttributes()->DiffersFromStyle("Body"));  // the caret is on the bold word
    const size_t steps = doc.UndoHistory().UndoSteps().size();

    QStringList met;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* q = qobject_cast<TFstileRif*>(&dialog)) {
        met << "question";
        q->RadioButton1->click();  // modify the style by the selected text
        q->BOk->click();
      } else if (auto* d = qobject_cast<TFstili*>(&dialog)) {
        met << d->windowTitle();
        if (d->KDXstili->isVisible()) QCOMPARE(d->KDXstili->currentItem()->text(), QString("Body"));
        MakeBoldAndCentred(*d);
        if (change.endsWith("another style picked")) {
          d->KDXstili->setCurrentItem(d->KDXstili->findItems("Note", Qt::MatchExactly).value(0));
          d->BCancel->click();
        } else {
          d->BOk->click();
        }
      }
    });
    if (change.startsWith("Styles...")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::FormatStyles));
    } else if (change == "Paragraph style button") {
      w->RefreshCommandState();
      QWidget* button = w->ControlOf(CommandId::ParagraphStyle);
      QVERIFY(button && button->isVisible() && button->isEnabled());
      ClickByHand(*w, button);
    } else if (change == "Paragraph style item") {
      QVERIFY(ChooseMenuItem(*w, CommandId::ParagraphStyle));
    } else {
      QLineEdit* styleBox = w->FormatBars()->ParStyle()->lineEdit();
      QCOMPARE(styleBox->text(), QString("Body"));
      ClickByHand(*w, styleBox);
      QTest::keyClick(styleBox, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    QCOMPARE(met.size(), change.startsWith("style box") ? 2 : 1);
    SetModalAnswerer(nullptr);
    const uint8_t* body = doc.StyleByName("Body")->Record().Data();
    QVERIFY(stylerec::FontStyle(body) & fsBold);
    QCOMPARE(int(stylerec::Alignment(body)), int(alCenter));
    QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps + 1);

    QVERIFY(UndoSteps(*w, undo, 1));
    QCOMPARE(RecordOf(doc.StyleByName("Body")), bodyBefore);
    box = FirstBox(*w);
    QVERIFY(box);
    QCOMPARE(OwnMarkup(*box), before);

    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(!w->State().modified);
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    QCOMPARE(RecordOf(back.StyleByName("Body")), bodyBefore);
    const std::string saved = kdxtest::FirstContent(back.GetObject(testoHtml, kPage));
    QVERIFY2(HoldsOwnFormats(saved), saved.c_str());
  }

  // Body made bold and centred through Format > Styles..., then the words from "Heading" to the page's
  // end taken away (the word's own bold now the same as its style's); undoing both steps gives the words
  // and the paragraph their own formats back.
  void undoOfWordsTakenAfterAStyleChange_data() {
    QTest::addColumn<QString>("take");
    QTest::addColumn<QString>("undo");
    for (const char* take : {"Delete", "Ctrl+X", "typed over"})
      for (const char* undo : {"Ctrl+Z", "undo list"}) QTest::addRow("%s, %s", take, undo) << QString(take) << QString(undo);
  }
  void undoOfWordsTakenAfterAStyleChange() {
    QFETCH(QString, take);
    QFETCH(QString, undo);
    const std::string book = home_.path().toStdString() + "/taken.kdx";
    auto w = OpenOnTheFixturePage(book);
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    const std::string before = OwnMarkup(*box);
    QVERIFY(ClickIntoHeading(*w, *box));
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* d = qobject_cast<TFstili*>(&dialog)) {
        MakeBoldAndCentred(*d);
        d->BOk->click();
      }
    });
    QVERIFY(ChooseMenuItem(*w, CommandId::FormatStyles));
    SetModalAnswerer(nullptr);
    QVERIFY(stylerec::FontStyle(w->Document().StyleByName("Body")->Record().Data()) & fsBold);
    box = FirstBox(*w);
    QVERIFY(ClickIntoHeading(*w, *box));
    QTest::keyClick(w->windowHandle(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(w->windowHandle(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    if (take == "Delete") QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
    else if (take == "Ctrl+X") QTest::keyClick(w->windowHandle(), Qt::Key_X, Qt::ControlModifier);
    else QTest::keyClick(w->windowHandle(), Qt::Key_X);
    QCoreApplication::processEvents();
    QVERIFY(OwnMarkup(*box).find("Heading") == std::string::npos);
    const size_t taken = w->Document().UndoHistory().UndoSteps().size() - steps;
    QVERIFY(taken >= 2);

    QVERIFY(UndoSteps(*w, undo, taken));
    box = FirstBox(*w);
    QCOMPARE(OwnMarkup(*box), before);
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    const std::string saved = kdxtest::FirstContent(back.GetObject(testoHtml, kPage));
    QVERIFY2(HoldsOwnFormats(saved), saved.c_str());
  }

  // Text read back from the e-book keeps the formats it names as its own, also where its style holds the
  // same while it is read: Body is made bold and centred, the text goes through one route that reads it
  // again (the file saved and opened, the page left and shown again, words copied before and pasted after,
  // two paragraphs joined by a key), and Body is made plain and justified again. The bold word and the
  // centred paragraph stay so in the window and in the file saved and read back.
  void ownFormatsSurviveEveryReadBack_data() {
    QTest::addColumn<QString>("route");
    for (const char* route : {"saved, closed and opened", "page box away and back", "copied, pasted after",
                              "Backspace joins it to the paragraph before", "Delete joins it to the paragraph before"})
      QTest::newRow(route) << QString(route);
  }
  void ownFormatsSurviveEveryReadBack() {
    QFETCH(QString, route);
    const std::string book = home_.path().toStdString() + "/read-back.kdx";
    auto w = OpenOnTheFixturePage(book);
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    QVERIFY2(HoldsOwnFormats(OwnMarkup(*box)), OwnMarkup(*box).c_str());
    size_t headings = 1;
    if (route.startsWith("copied")) {
      // "Heading" selected by hand-placed caret and Shift+Ctrl+Right, copied while Body is plain.
      QVERIFY(ClickIntoHeading(*w, *box));
      QTest::keyClick(w->windowHandle(), Qt::Key_Left, Qt::ControlModifier);
      QTest::keyClick(w->windowHandle(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY(ChooseMenuItem(*w, CommandId::EditCopy));
    }
    QVERIFY(ChangeBodyByDialog(*w, true));
    box = FirstBox(*w);
    if (route.startsWith("saved")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QVERIFY(!w->State().modified);
      w.reset();
      w = OpenWindowOnFile(book);
      QVERIFY(w);
      InstallStyleDialogs(w->Services());
      w->Editor()->SetMainPageNumber(kPage);
      QCoreApplication::processEvents();
    } else if (route.startsWith("page box")) {
      ShowPageByBox(*w, 0);
      QCOMPARE(w->Editor()->MainPageNumber(), 0);
      ShowPageByBox(*w, kPage);
      QCOMPARE(w->Editor()->MainPageNumber(), kPage);
    } else if (route.startsWith("copied")) {
      box->setFocus();
      QTest::keyClick(w->windowHandle(), Qt::Key_End, Qt::ControlModifier);
      QVERIFY(ChooseMenuItem(*w, CommandId::EditPaste));
      headings = 2;
    } else {
      const int32_t at = ParagraphWith(*box, "Heading");
      QVERIFY(at > 0);
      box->setFocus();
      if (route.startsWith("Backspace")) {
        box->SelectRange({at, 0}, {at, 0});
        QTest::keyClick(w->windowHandle(), Qt::Key_Backspace);
      } else {
        const int32_t end = int32_t(box->Paragraph(at - 1)->Text().size());
        box->SelectRange({at - 1, end}, {at - 1, end});
        QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
      }
      QCoreApplication::processEvents();
      QCOMPARE(ParagraphWith(*box, "Heading"), at - 1);
    }
    box = FirstBox(*w);
    QVERIFY(box);
    QCOMPARE(Count(OwnMarkup(*box), "<Y y1 >Heading"), headings);
    // The words that follow the style do so after the read: bold while Body is.
    {
      const TKDXparag& p = *box->Paragraph(ParagraphWith(*box, " and Body"));
      QVERIFY(BoldAt(p, int32_t(p.Text().find(" and Body")) + 2));
    }

    QVERIFY(ChangeBodyByDialog(*w, false));
    box = FirstBox(*w);
    const std::string shown = OwnMarkup(*box);
    QVERIFY2(HoldsOwnFormats(shown) && Count(shown, "<Y y1 >Heading") == headings, shown.c_str());
    // What the window shows: the word in a bold font, the paragraph centred.
    const int32_t h = ParagraphWith(*box, "Heading");
    const TKDXparag& heading = *box->Paragraph(h);
    const int32_t f = heading.Records().Format(int32_t(heading.Text().find("Heading")));
    QVERIFY(f >= 0 && (heading.Formats()[size_t(f)].Style() & fsBold));
    QCOMPARE(int(box->Paragraph(ParagraphWith(*box, kCentred))->Format().Alignment()), int(alCenter));

    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(!w->State().modified);
    TKDXset back;
    QVERIFY(back.LoadFromFile(book));
    const std::string saved = kdxtest::FirstContent(back.GetObject(testoHtml, kPage));
    QVERIFY2(HoldsOwnFormats(saved) && Count(saved, "<Y y1 >Heading") == headings, saved.c_str());
  }
};

QTEST_MAIN(TstStyleUndo)
#include "tst_styleundo.moc"
