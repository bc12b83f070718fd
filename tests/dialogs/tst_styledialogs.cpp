// The paragraph style dialogs: a style made and applied from the style box, the style list storing each
// changed style with one undo step, new, imported and pasted styles taken back by Undo, deleting used and unused
// styles, the two-way question of the style box, and Format > Font....
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <cmath>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>

#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/UnitOfMeasure.h"
#include "common/OptionStore.h"
#include "dialogs/files/TOvFileListView.h"
#include "dialogs/links/TFCollega.h"
#include "views/lists/TKDXListView.h"
#include "dialogs/styles/TFimpStili.h"
#include "dialogs/styles/TFontDialog.h"
#include "dialogs/styles/TFstileRif.h"
#include "dialogs/styles/TFstili.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/HandMouse.h"
#include "text/StyleRecord.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyyFloating.h"
#include "text/TKDXparag.h"
#include "support/MainWindowProbes.h"
#include "support/PageScene.h"
#include "support/RtfBook.h"
#include "platform/OvClipbrd.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace vellum;

namespace {

// The main window on the sample e-book with the style dialogs, the caret in the first paragraph.
QDoubleSpinBox* LengthBoxOf(TFstili& d, const QString& name) {
  return name == "SEsx" ? d.SEsx : name == "SEindent" ? d.SEindent : name == "SEdx" ? d.SEdx
       : name == "SEmargtop" ? d.SEmargtop : d.SEmargb;
}

struct Window {
  TMainForm w;
  explicit Window(const std::string& book) : w(ParseCommandLine({book})) {
    InstallStyleDialogs(w.Services());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(Box());
    Box()->setFocus();
    QTest::keyClick(Box(), Qt::Key_Home, Qt::ControlModifier);
  }
  TKDXbox* Box() const { return FirstBox(w); }
  std::string CaretStyle() const { return Box()->GetParaAttributes()->GetStyleName(); }
  // Picks a style in the style box as the user does.
  void PickInCombo(const std::string& name) {
    QComboBox* combo = w.FormatBars()->ParStyle();
    const int i = combo->findText(ToUnicode(name));
    QVERIFY(i >= 0);
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
  }
  // A name typed into a tool bar box as a hand does: a click into its field, the text there selected
  // and typed over, then the Enter key; every key goes to the focus widget.
  void TypeIntoBox(QComboBox* combo, const QString& text, Qt::Key enter = Qt::Key_Return) {
    QLineEdit* edit = combo->lineEdit();
    const QPoint at = hand::InWindow(edit, edit->rect().center());
    QCOMPARE(hand::UnderPointer(&w, at), static_cast<QWidget*>(edit));
    hand::Press(&w, at);
    hand::Release(&w, at);
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QCOMPARE(combo->currentText(), text);
    QTest::keyClick(QApplication::focusWidget(), enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  }
  // The caret paragraph's text selected and underlined, so its format differs from its style.
  void UnderlineCaretParagraph() {
    QTest::keyClick(Box(), Qt::Key_Home);
    QTest::keyClick(Box(), Qt::Key_End, Qt::ShiftModifier);
    TKDXTextAttributes* ta = Box()->GetTextAttributes();
    ta->ApplyFontStyle(fsUnderline, 0);
    QVERIFY(ta->DiffersFromStyle(CaretStyle()));
  }
};

const uint8_t* Rec(const TKDXoggetto* style) { return style->Record().Data(); }

// What the author has of the styles: each live style's name and record.
std::map<std::string, std::vector<uint8_t>> LiveStyles(const TKDXset& d) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (int i = 0; i < d.ObjectCount(stileParagrafo); ++i)
    if (const TKDXoggetto* s = d.GetObject(stileParagrafo, i); s && !s->IsDeleted())
      out[s->GetName()] = std::vector<uint8_t>(Rec(s), Rec(s) + TKDXrecord::Size());
  return out;
}

// The rows the style box offers.
QStringList ComboRows(const QComboBox* combo) {
  QStringList rows;
  for (int i = 0; i < combo->count(); ++i) rows << combo->itemText(i);
  return rows;
}

}  // namespace

class TstStyleDialogs : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  // The sample with a page "Objects" that holds an independent frame showing page 1.
  std::string framed_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    framed_ = home_.path().toStdString() + "/framed.kdx";
    QVERIFY(crawl::WriteEveryKindBook(framed_));
    WriteOption("LastFile", "");
  }
  void cleanup() { SetModalAnswerer(nullptr); }

  // A new name typed into the style box and Enter (either key): the style dialog opens on a new style
  // prefilled from the paragraph and named as typed; OK makes the style and the paragraph takes it.
  void styleMadeAndAppliedFromTheStyleBox_data() {
    QTest::addColumn<int>("enter");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
  }
  void styleMadeAndAppliedFromTheStyleBox() {
    QFETCH(int, enter);
    const std::string copy = home_.path().toStdString() + "/typed.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    Window win(copy);
    TKDXset& doc = win.w.Document();
    const int styles = doc.ObjectCount(stileParagrafo);
    const std::string before = win.CaretStyle();
    const int16_t beforeAlignment = stylerec::Alignment(Rec(doc.StyleByName(before)));
    int met = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      ++met;
      QCOMPARE(d->windowTitle(), QString("Create style"));
      QCOMPARE(d->Enome->text(), QString("Headline"));
      QVERIFY(d->AlignButton[beforeAlignment]->isChecked());
      d->FontSize->setValue(5000);  // bounded
      d->Bold->setChecked(true);
      d->BOk->click();
    });
    win.TypeIntoBox(win.w.FormatBars()->ParStyle(), "Headline", Qt::Key(enter));
    QCOMPARE(met, 1);
    const TKDXoggetto* made = doc.StyleByName("Headline");
    QVERIFY(made);
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles + 1);
    QCOMPARE(int(stylerec::FontSize(Rec(made))), TFstili::kMaxFontSize);
    QVERIFY(stylerec::FontStyle(Rec(made)) & fsBold);
    QCOMPARE(win.CaretStyle(), std::string("Headline"));
    QVERIFY(win.w.State().modified);
    win.w.Action(CommandId::FileSave)->trigger();
    TKDXset read;
    QVERIFY(read.LoadFromFile(copy));
    const TKDXoggetto* saved = read.StyleByName("Headline");
    QVERIFY(saved);
    QVERIFY(std::equal(Rec(saved), Rec(saved) + TKDXrecord::Size(), Rec(made)));

    // Format > New style... proposes the first free "New style " number; Cancel makes nothing.
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      ++met;
      QCOMPARE(d->Enome->text(), QString("New style 0"));
      d->BCancel->click();
    });
    win.w.Action(CommandId::NewStyle)->trigger();
    QCOMPARE(met, 2);
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles + 1);
  }

  // A listed name typed into the style box and Enter, in any case, applies that style to the caret
  // paragraph (its text underlined over its own style) as one undo step, with no dialog or question,
  // also once the focus has left the box.
  void listedStyleTypedIntoTheStyleBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("enter");
    QTest::newRow("as listed, Return") << "Note" << int(Qt::Key_Return);
    QTest::newRow("other case, keypad Enter") << "nOTE" << int(Qt::Key_Enter);
  }
  void listedStyleTypedIntoTheStyleBox() {
    QFETCH(QString, typed);
    QFETCH(int, enter);
    Window win(book_);
    TKDXset& doc = win.w.Document();
    const int styles = doc.ObjectCount(stileParagrafo);
    QVERIFY(win.CaretStyle() != "Note");
    win.UnderlineCaretParagraph();
    const size_t steps = doc.UndoHistory().UndoSteps().size();
    int asked = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      ++asked;
      dialog.reject();
    });
    win.TypeIntoBox(win.w.FormatBars()->ParStyle(), typed, Qt::Key(enter));
    win.Box()->setFocus();
    QTRY_VERIFY(win.Box()->hasFocus());
    QCoreApplication::processEvents();
    QCOMPARE(asked, 0);
    QCOMPARE(win.CaretStyle(), std::string("Note"));
    QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps + 1);
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles);
    QCOMPARE(win.w.FormatBars()->ParStyle()->currentText(), QString("Note"));
    win.w.Action(CommandId::EditUndo)->trigger();
    win.w.State().modified = false;
  }

  // Format > New style... OK: the paragraph the style was made from takes it, and the style box shows
  // it as its list's current row, so opening the list and taking its highlighted row asks nothing and
  // changes no style.
  void newStyleTakenByItsParagraph() {
    Window win(book_);
    TKDXset& doc = win.w.Document();
    win.UnderlineCaretParagraph();
    const std::string old = win.CaretStyle();
    const std::vector<uint8_t> oldRecord(Rec(doc.StyleByName(old)), Rec(doc.StyleByName(old)) + TKDXrecord::Size());
    QStringList shown;
    SetModalAnswerer([&](QDialog& dialog) {
      shown << dialog.windowTitle();
      if (auto* d = qobject_cast<TFstili*>(&dialog)) d->BOk->click();
      else if (auto* q = qobject_cast<TFstileRif*>(&dialog)) q->BOk->click();
    });
    win.w.Action(CommandId::NewStyle)->trigger();
    QCOMPARE(shown, QStringList{"Create style"});
    QVERIFY(doc.StyleByName("New style 0"));
    QCOMPARE(win.CaretStyle(), std::string("New style 0"));
    QVERIFY(!win.Box()->GetTextAttributes()->DiffersFromStyle("New style 0"));
    QComboBox* combo = win.w.FormatBars()->ParStyle();
    QCOMPARE(combo->currentText(), QString("New style 0"));
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCOMPARE(shown, QStringList{"Create style"});
    QCOMPARE(win.CaretStyle(), std::string("New style 0"));
    QVERIFY(std::equal(oldRecord.begin(), oldRecord.end(), Rec(doc.StyleByName(old))));
  }

  // Format > Styles...: the list opens on the caret paragraph's style; a changed style is stored when
  // another row is chosen and at OK, one undo step each, and a row left unchanged records nothing.
  // Changing the unit shows the lengths again without changing them; unchecking "Interline" stores
  // -32000 and disables the field.
  void eachStoredStyleIsOneUndoStep() {
    Window win(book_);
    TKDXset& doc = win.w.Document();
    const auto& undo = doc.UndoHistory().UndoSteps();
    const size_t steps = undo.size();
    TKDXoggetto* first = doc.StyleByName(win.CaretStyle());
    QVERIFY(first);
    const int16_t left = stylerec::LeftMargin(Rec(first));
    std::vector<std::string> captions;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      QCOMPARE(d->windowTitle(), QString("Styles properties"));
      QCOMPARE(d->CurrentStyle, first);
      QVERIFY(!d->KDXstili->isHidden());
      d->FontSize->setValue(31);
      d->RGmis->setCurrentIndex(umInches);
      d->CBint->setChecked(true);
      d->CBint->setChecked(false);
      QVERIFY(!d->SElineh->isEnabled());
      const int firstRow = d->KDXstili->currentRow();
      const int other = firstRow == 0 ? 1 : 0;
      d->KDXstili->setCurrentRow(other);  // stores the first style
      captions.push_back(undo.back().caption);
      QCOMPARE(undo.size(), steps + 1);
      d->KDXstili->setCurrentRow(firstRow);  // nothing changed: nothing stored
      QCOMPARE(undo.size(), steps + 1);
      d->KDXstili->setCurrentRow(other);
      d->Italic->setChecked(!d->Italic->isChecked());
      d->BOk->click();
      captions.push_back(undo.back().caption);
    });
    win.w.Action(CommandId::FormatStyles)->trigger();
    QCOMPARE(undo.size(), steps + 2);
    QCOMPARE(captions.front(), "Modify style: " + first->GetName());
    QCOMPARE(int(stylerec::FontSize(Rec(first))), 31);
    QCOMPARE(int(stylerec::Unit(Rec(first))), int(umInches));
    QCOMPARE(stylerec::LeftMargin(Rec(first)), left);
    QCOMPARE(int(stylerec::LineHeight(Rec(first))), -32000);
    // The undo step puts the style back as it was.
    win.w.Action(CommandId::EditUndo)->trigger();
    win.w.Action(CommandId::EditUndo)->trigger();
    QVERIFY(stylerec::FontSize(Rec(doc.StyleByName(win.CaretStyle()))) != 31);
  }

  // OK in the style dialogs, by Format > Styles... and Format > Paragraph style...: a style left as it
  // was (nothing touched, a box ticked and unticked again, its own name typed again) records no undo
  // step and leaves the e-book unmodified; a real change is one step, marks the e-book and is in the
  // file read back.
  void okStoresOnlyAChange_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("changes");
    const int styles = int(CommandId::FormatStyles), paragraph = int(CommandId::ParagraphStyle);
    QTest::newRow("Styles..., untouched") << styles << "" << false;
    QTest::newRow("Styles..., Bold ticked and unticked") << styles << "bold twice" << false;
    QTest::newRow("Styles..., Italic ticked") << styles << "italic" << true;
    QTest::newRow("Paragraph style..., untouched") << paragraph << "" << false;
    QTest::newRow("Paragraph style..., own name typed again") << paragraph << "name" << false;
    QTest::newRow("Paragraph style..., Italic ticked") << paragraph << "italic" << true;
  }
  void okStoresOnlyAChange() {
    QFETCH(int, command);
    QFETCH(QString, edit);
    QFETCH(bool, changes);
    const std::string copy = home_.path().toStdString() + "/okstores.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    Window win(copy);
    TKDXset& doc = win.w.Document();
    const auto& undo = doc.UndoHistory().UndoSteps();
    const size_t steps = undo.size();
    const std::string name = win.CaretStyle();
    const bool italic = stylerec::FontStyle(Rec(doc.StyleByName(name))) & fsItalic;
    QVERIFY(!WindowModified(win.w.Context()));
    int met = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      ++met;
      if (edit == "bold twice") {
        d->Bold->click();
        d->Bold->click();
      } else if (edit == "italic") {
        d->Italic->click();
      } else if (edit == "name") {
        d->Enome->clear();
        QTest::keyClicks(d->Enome, QString::fromStdString(name));
      }
      d->BOk->click();
    });
    win.w.Action(static_cast<CommandId>(command))->trigger();
    QCOMPARE(met, 1);
    QCOMPARE(undo.size(), steps + (changes ? 1 : 0));
    QCOMPARE(WindowModified(win.w.Context()), changes);
    QCOMPARE(bool(stylerec::FontStyle(Rec(doc.StyleByName(name))) & fsItalic), changes != italic);
    if (!changes) return;
    QCOMPARE(undo.back().caption, "Modify style: " + name);
    win.w.Action(CommandId::FileSave)->trigger();
    TKDXset read;
    QVERIFY(read.LoadFromFile(copy));
    QVERIFY(read.StyleByName(name));
    QCOMPARE(bool(stylerec::FontStyle(Rec(read.StyleByName(name))) & fsItalic), !italic);
  }

  // A length typed past what a style's 16-bit pixels hold, in any unit, and taken by Enter stays within
  // them: the box holds no more than the field, and the saved style keeps the length the box shows.
  void typedLengthStaysWithinTheStyle_data() {
    QTest::addColumn<int>("unit");  // the dialog's unit choice
    QTest::addColumn<QString>("box");
    QTest::newRow("left margin, millimetres") << 1 << "SEsx";
    QTest::newRow("first line, centimetres") << 0 << "SEindent";
    QTest::newRow("right margin, inches") << 2 << "SEdx";
    QTest::newRow("space before, millimetres") << 1 << "SEmargtop";
    QTest::newRow("space after, pixels") << 5 << "SEmargb";
  }
  void typedLengthStaysWithinTheStyle() {
    QFETCH(int, unit);
    QFETCH(QString, box);
    const std::string copy = home_.path().toStdString() + "/lengths.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    Window win(copy);
    const std::string name = win.CaretStyle();
    double shown = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      d->RGmis->setCurrentIndex(unit);
      QDoubleSpinBox* b = LengthBoxOf(*d, box);
      b->setFocus();
      b->selectAll();
      QTest::keyClicks(b, "99999");
      QTest::keyClick(b, Qt::Key_Return);
      shown = b->value();
      d->BOk->click();
    });
    win.w.Action(CommandId::ParagraphStyle)->trigger();
    QVERIFY(shown > 0);
    win.w.Action(CommandId::FileSave)->trigger();
    TKDXset read;
    QVERIFY(read.LoadFromFile(copy));
    const uint8_t* r = Rec(read.StyleByName(name));
    const int stored = box == "SEsx" ? stylerec::LeftMargin(r) : box == "SEindent" ? stylerec::FirstIndent(r)
                     : box == "SEdx" ? stylerec::RightMargin(r) : box == "SEmargtop" ? stylerec::SpaceAbove(r)
                                                                 : stylerec::SpaceBelow(r);
    QVERIFY(stored > 0);
    QCOMPARE(stored, int(std::lround(ConvertLength(TUnitOfMeasure(unit), umPixel, float(shown)))));
    // Reopened, the box shows the stored length, not a wrapped one.
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      const double again = LengthBoxOf(*d, box)->value();
      QVERIFY(again > 0 && std::abs(again - ConvertLength(umPixel, TUnitOfMeasure(unit), float(stored))) < 0.01);
      dialog.reject();
    });
    win.w.Action(CommandId::ParagraphStyle)->trigger();
  }

  // Format > Styles... OK lays out again the page an independent frame shows, at once: its text takes
  // the styles as they are now without its page being shown again.
  void independentFrameTakesTheChangedStyles() {
    Window win(framed_);
    TKDXoggetto* objects = PageNamed(win.w.Document(), "Objects");
    QVERIFY(objects);
    win.w.Editor()->SetMainPageNumber(objects->Index());
    QCoreApplication::processEvents();
    auto* floating = FirstBox(win.w)->findChild<TMyyFloating*>();
    QVERIFY(floating && floating->Inner() && !floating->Inner()->FrameList().empty());
    // The frame on the page as it is at the time of asking.
    auto innerHeight = [&] {
      auto* now = FirstBox(win.w)->findChild<TMyyFloating*>();
      if (!now || !now->Inner() || now->Inner()->FrameList().empty()) return -1;
      auto* box = dynamic_cast<TKDXbox*>(now->Inner()->FrameList().front()->MainBox());
      int32_t sum = 0;
      for (int32_t p = 0; box && p < box->Count(); ++p)
        for (const TKDXcharRec& r : box->Paragraph(p)->Records()) sum += r.height;
      return sum;
    };
    const int32_t before = innerHeight();
    QVERIFY(before > 0);
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      for (int row = 0; row < d->KDXstili->count(); ++row) {
        d->KDXstili->setCurrentRow(row);
        d->FontSize->setValue(48);
      }
      d->BOk->click();
    });
    win.w.Action(CommandId::FormatStyles)->trigger();
    QVERIFY2(innerHeight() > before, qPrintable(QString("%1 -> %2").arg(before).arg(innerHeight())));
    win.w.State().modified = false;
  }

  // Deleting a used style moves its paragraphs to the replacement and removes its row; an unused style
  // is reset and keeps its row; an unknown replacement deletes nothing.
  void deletingStyles() {
    Window win(book_);
    TKDXset& doc = win.w.Document();
    const std::string used = win.CaretStyle();
    QVERIFY(doc.StyleIndexByName(used) > 1);
    ScriptedPrompts prompts;
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueInput(true, "No such style");
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueInput(true, "Note");
    int rowsBefore = 0, rowsAfter = 0;
    QString shownAfter;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      rowsBefore = d->KDXstili->count();
      QCOMPARE(FromUnicode(d->KDXstili->currentItem()->text()), used);
      d->BCanc->click();  // unknown replacement
      QCOMPARE(d->KDXstili->count(), rowsBefore);
      d->BCanc->click();
      rowsAfter = d->KDXstili->count();
      shownAfter = d->KDXstili->currentItem()->text();
      d->BCancel->click();
    });
    win.w.Action(CommandId::FormatStyles)->trigger();
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(5));
    QCOMPARE(texts[1], std::string("Replace with style (insert name):"));
    QCOMPARE(texts[2], std::string("This style name doesn't exist"));
    QCOMPARE(rowsAfter, rowsBefore - 1);
    QCOMPARE(FromUnicode(shownAfter), doc.GetObject(stileParagrafo, 0)->GetName());
    QVERIFY(!doc.StyleByName(used));
    QCOMPARE(win.CaretStyle(), std::string("Note"));
    QVERIFY(win.w.State().modified);

    // An unused style is deleted as well; style 0 cannot be deleted and keeps its row.
    TKDXoggetto* spare = new TKDXoggetto;
    spare->SetOwner(&doc);
    spare->SetKind(stileParagrafo);
    spare->ResetToDefaults();
    spare->InitContent();
    spare->SetStatus(kStyleStatusLive);
    spare->SetName("Spare");
    spare->Register(-1);
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueInput(true, "");
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueInput(true, "Note");
    int rowsAtEnd = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      rowsBefore = d->KDXstili->count();
      for (int r = 0; r < d->KDXstili->count(); ++r)
        if (d->StyleOfRow(r) == spare) d->KDXstili->setCurrentRow(r);
      QCOMPARE(d->CurrentStyle, spare);
      d->BCanc->click();
      rowsAfter = d->KDXstili->count();
      QCOMPARE(d->CurrentStyle, doc.GetObject(stileParagrafo, 0));
      d->BCanc->click();  // style 0 into "Note": nothing happens
      rowsAtEnd = d->KDXstili->count();
      d->BCancel->click();
    });
    win.w.Action(CommandId::FormatStyles)->trigger();
    QCOMPARE(prompts.Texts().size(), size_t(9));
    QCOMPARE(rowsAfter, rowsBefore - 1);
    QCOMPARE(rowsAtEnd, rowsAfter);
    QVERIFY(spare->IsDeleted());
    QVERIFY(!doc.GetObject(stileParagrafo, 0)->IsDeleted());
  }

  // The caret paragraph's own style picked again over a format that differs from it: the two-way
  // question. Redefining stores the paragraph's format into the style (through the style dialog);
  // reformatting drops the local format; Cancel changes nothing.
  // Enter alone takes the preselected answer, which only reformats the selection.
  void twoWayQuestion_data() {
    QTest::addColumn<bool>("redefine");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("enter");
    QTest::newRow("modify style by the text") << true << false << false;
    QTest::newRow("reformat the selection") << false << false << false;
    QTest::newRow("cancel") << false << true << false;
    QTest::newRow("enter") << false << false << true;
  }
  void twoWayQuestion() {
    QFETCH(bool, redefine);
    QFETCH(bool, cancel);
    QFETCH(bool, enter);
    Window win(book_);
    TKDXset& doc = win.w.Document();
    const std::string name = win.CaretStyle();
    const uint8_t styleBits = stylerec::FontStyle(Rec(doc.StyleByName(name)));
    QVERIFY(!(styleBits & fsUnderline));
    win.UnderlineCaretParagraph();
    QStringList shown;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* q = qobject_cast<TFstileRif*>(&dialog)) {
        shown << q->Label1->text();
        QVERIFY(q->RadioButton2->isChecked());
        if (enter) {
          q->show();
          q->activateWindow();
          // Active through its parent at once; the keys reach it once the window system activated it.
          QTRY_COMPARE(QApplication::activeWindow(), q);
          QCOMPARE(QApplication::focusWidget(), q->RadioButton2);
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          return;
        }
        (redefine ? q->RadioButton1 : q->RadioButton2)->setChecked(true);
        (cancel ? q->BCancel : q->BOk)->click();
      } else if (auto* d = qobject_cast<TFstili*>(&dialog)) {
        shown << d->windowTitle();
        QVERIFY(d->Underline->isChecked());  // the example is the paragraph's format
        d->BOk->click();
      }
    });
    win.PickInCombo(name);
    QStringList expected{ToUnicode("Style \"" + name + "\"")};
    if (redefine && !cancel) expected << "Modify style";
    QCOMPARE(shown, expected);
    const bool underlinedStyle = stylerec::FontStyle(Rec(doc.StyleByName(name))) & fsUnderline;
    QCOMPARE(underlinedStyle, redefine && !cancel);
    QCOMPARE(win.Box()->GetTextAttributes()->DiffersFromStyle(name), cancel);
    QCOMPARE(win.CaretStyle(), name);
  }

  // Format > Font...: the dialog starts with the caret's format; OK gives the selection its values, the
  // size bounded to 1 .. 1638 points.
  void fontDialog() {
    Window win(book_);
    QTest::keyClick(win.Box(), Qt::Key_End, Qt::ShiftModifier);
    TKDXTextAttributes* ta = win.Box()->GetTextAttributes();
    const int32_t size = ta->GetSize();
    int met = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFontDialog*>(&dialog);
      QVERIFY(d);
      ++met;
      QCOMPARE(d->FontSize->value(), size);
      d->FontSize->setValue(0);
      QCOMPARE(d->FontSize->value(), 1);
      d->FontSize->setValue(99999);
      d->Italic->setChecked(!(ta->GetStyleBits() & fsItalic));
      d->accept();
    });
    const uint8_t bits = ta->GetStyleBits();
    win.w.Action(CommandId::FormatFont)->trigger();
    QCOMPARE(met, 1);
    QCOMPARE(ta->GetSize(), 1638);
    QCOMPARE(bool(ta->GetStyleBits() & fsItalic), !(bits & fsItalic));
  }

  // "Import styles..." in the style list: checked styles of another e-book come in, one equal to a style
  // already there is not copied, one whose name is taken gets a unique name; a damaged e-book is refused
  // with a message and lists nothing. The dialog's document list opens on the open e-book's folder. When
  // every style is equal to one already there (one differing only in its font name), nothing comes in and
  // the e-book is not marked modified.
  void importStyles_data() {
    QTest::addColumn<bool>("oneDiffers");
    QTest::newRow("one style differs") << true;
    QTest::newRow("every style equal") << false;
  }
  void importStyles() {
    QFETCH(bool, oneDiffers);
    const std::string other = home_.path().toStdString() + "/other.kdx";
    {
      TKDXset source;
      source.NewDocument();
      BuildSampleEbook(source);
      if (oneDiffers) stylerec::SetFontSize(source.StyleByName("Heading")->Record().Data(), 40);
      else source.StyleByName("Heading")->Record().SetStr(39, 32, "Verdana");
      source.MakeBackup = false;
      QVERIFY(source.SaveToFile(other, 2, 0));
    }
    const std::string damaged = home_.path().toStdString() + "/damaged.kdx";
    {
      QFile f(QString::fromStdString(damaged));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(700, 'x'));
    }
    Window win(book_);
    TKDXset& doc = win.w.Document();
    const int styles = doc.ObjectCount(stileParagrafo);
    ScriptedPrompts prompts;
    int rowsBefore = 0, rowsAfter = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* imp = qobject_cast<TFimpStili*>(&dialog)) {
        imp->EditFileAI->setText(QString::fromStdString(damaged));
        imp->ShowSource();
        QCOMPARE(imp->KDXListViewAI->count(), 0);
        QVERIFY(!imp->BOk->isEnabled());
        // The document list opens on the open e-book's folder; choosing an e-book there lists its styles.
        QTRY_VERIFY(imp->FileListAI->Loaded());
        QCOMPARE(QString::fromStdString(imp->FileListAI->Directory()), home_.path());
        const std::vector<std::string> listed = imp->FileListAI->Entries();
        QVERIFY(std::find(listed.begin(), listed.end(), other) != listed.end());
        QVERIFY(imp->FileListAI->SelectFile(other));
        QCOMPARE(imp->EditFileAI->text(), QString::fromStdString(other));
        QVERIFY(imp->KDXListViewAI->count() >= 4);
        imp->Btutti->click();
        QVERIFY(imp->BOk->isEnabled());
        imp->BOk->click();
        return;
      }
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      rowsBefore = d->KDXstili->count();
      d->BImport->click();
      rowsAfter = d->KDXstili->count();
      d->BCancel->click();
    });
    win.w.Action(CommandId::FormatStyles)->trigger();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].find("damaged.kdx") != std::string::npos);
    if (!oneDiffers) {
      QCOMPARE(doc.ObjectCount(stileParagrafo), styles);
      QCOMPARE(rowsAfter, rowsBefore);
      QVERIFY(!win.w.State().modified);
      QVERIFY(!doc.Modified);
      return;
    }
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles + 1);
    const TKDXoggetto* imported = doc.StyleByName("Heading 1");
    QVERIFY(imported);
    QCOMPARE(int(stylerec::FontSize(Rec(imported))), 40);
    QCOMPARE(rowsAfter, rowsBefore + 1);
    QVERIFY(win.w.State().modified);
  }

  // Every route that adds or changes a style is one undo step that Edit > Undo takes back: the
  // style list, the style box and the caret paragraph's look are as before, and so is the file saved
  // then. A route that changes nothing (every imported style equal to one there) leaves the e-book
  // unmodified with nothing to undo.
  void styleChangesAreUndone_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("steps");  // undo steps the route records
    QTest::newRow("Format > New style...") << "new style" << 1;
    QTest::newRow("style box, a new name and Enter") << "style box" << 1;
    QTest::newRow("Format > Styles... > Import styles, one differs") << "import" << 1;
    QTest::newRow("Format > Styles... > Import styles, all equal") << "import equal" << 0;
    QTest::newRow("Format > Styles..., Italic") << "styles" << 1;
    QTest::newRow("Format > Paragraph style..., Italic") << "paragraph style" << 1;
  }
  void styleChangesAreUndone() {
    QFETCH(QString, route);
    QFETCH(int, steps);
    const std::string source = home_.path().toStdString() + "/source.kdx";
    if (route.startsWith("import")) {
      TKDXset other;
      other.NewDocument();
      BuildSampleEbook(other);
      if (route == "import") stylerec::SetFontSize(other.StyleByName("Heading")->Record().Data(), 40);
      else other.StyleByName("Heading")->Record().SetStr(39, 32, "Verdana");
      other.MakeBackup = false;
      QVERIFY(other.SaveToFile(source, 2, 0));
    }
    const std::string copy = home_.path().toStdString() + "/undone.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    Window win(copy);
    TKDXset& doc = win.w.Document();
    const auto& undo = doc.UndoHistory().UndoSteps();
    const size_t stepsBefore = undo.size();
    QComboBox* combo = win.w.FormatBars()->ParStyle();
    // What the author sees of the styles: each live style's name and record, the style box's rows, the
    // caret paragraph's style and line heights.
    auto styles = [](const TKDXset& d) { return LiveStyles(d); };
    auto comboRows = [&] { return ComboRows(combo); };
    auto look = [&] {
      std::vector<int32_t> heights;
      for (const TKDXcharRec& r : win.Box()->Paragraph(0)->Records()) heights.push_back(r.height);
      return heights;
    };
    const auto stylesBefore = styles(doc);
    const QStringList rowsBefore = comboRows();
    const std::string caretBefore = win.CaretStyle();
    const std::vector<int32_t> lookBefore = look();
    QVERIFY(!WindowModified(win.w.Context()));

    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* imp = qobject_cast<TFimpStili*>(&dialog)) {
        imp->EditFileAI->setText(QString::fromStdString(source));
        imp->ShowSource();
        imp->Btutti->click();
        imp->BOk->click();
        return;
      }
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      if (route.startsWith("import")) {
        d->BImport->click();
        d->BCancel->click();
        return;
      }
      // A style made bold and large, or the caret's style made italic, so the paragraph looks otherwise.
      if (route == "new style" || route == "style box") {
        d->Bold->setChecked(true);
        d->FontSize->setValue(30);
      } else {
        d->Italic->click();
      }
      d->BOk->click();
    });
    if (route == "new style") {
      win.w.Action(CommandId::NewStyle)->trigger();
    } else if (route == "style box") {
      win.TypeIntoBox(combo, "Headline");
    } else if (route == "paragraph style") {
      win.w.Action(CommandId::ParagraphStyle)->trigger();
    } else {
      win.w.Action(CommandId::FormatStyles)->trigger();
    }
    QCOMPARE(undo.size(), stepsBefore + size_t(steps));
    win.w.RefreshCommandState();
    if (steps == 0) {
      QCOMPARE(styles(doc), stylesBefore);
      QCOMPARE(comboRows(), rowsBefore);
      QVERIFY(!WindowModified(win.w.Context()));
      QCOMPARE(win.w.Action(CommandId::EditUndo)->isEnabled(), stepsBefore > 0);
      return;
    }
    QVERIFY(styles(doc) != stylesBefore);
    // A style that came in is offered by the style box at once.
    QCOMPARE(comboRows().size(), rowsBefore.size() + (route.startsWith("styles") || route.startsWith("paragraph") ? 0 : 1));
    QVERIFY(WindowModified(win.w.Context()));
    QAction* undoItem = win.w.Action(CommandId::EditUndo);
    for (int i = 0; i < steps; ++i) {
      QVERIFY(undoItem->isEnabled());
      undoItem->trigger();
    }
    QCoreApplication::processEvents();
    QCOMPARE(styles(doc), stylesBefore);
    QCOMPARE(comboRows(), rowsBefore);
    QCOMPARE(win.CaretStyle(), caretBefore);
    QCOMPARE(look(), lookBefore);
    QVERIFY(WindowModified(win.w.Context()));

    win.w.Action(CommandId::FileSave)->trigger();
    TKDXset read;
    QVERIFY(read.LoadFromFile(copy));
    QCOMPARE(styles(read), stylesBefore);
  }

  // A style that came in with pasted text goes with the paste's own undo step: Edit > Undo leaves the
  // style list, the style box and the page as before the paste, and so does the file saved then. Pasted
  // and undone twice, the e-book holds at most one freed style slot more than before, not one a time.
  // An album picture that came in with a placed picture of the pasted text goes the same way.
  void stylesBroughtInGoWithTheirUndo_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("picture");
    QTest::newRow("Edit > Paste, text copied in another e-book") << "clip" << false;
    QTest::newRow("Edit > Paste, RTF of another program") << "rtf" << false;
    QTest::newRow("Edit > Paste page from..., a page of another e-book") << "other page" << false;
    QTest::newRow("Edit > Paste, text with a placed picture copied in another e-book") << "clip" << true;
    QTest::newRow("Edit > Paste page from..., a page with a placed picture") << "other page" << true;
  }
  void stylesBroughtInGoWithTheirUndo() {
    QFETCH(QString, route);
    QFETCH(bool, picture);
    // The album as its list shows it: each live picture's name, size and bytes.
    auto album = [](const TKDXset& d) {
      std::vector<std::string> out;
      for (int i = 0; i < d.ObjectCount(immagine); ++i)
        if (const TKDXoggetto* o = d.GetObject(immagine, i); o && !o->IsDeleted()) {
          const TMemoryStream* m = o->FirstMemoryStream();
          out.push_back(o->GetName() + "|" + std::to_string(o->Record().I16(85)) + "x" +
                        std::to_string(o->Record().I16(87)) + "|" + (m ? m->AsString() : std::string()));
        }
      return out;
    };
    // The other e-book: the sample whose Body is a large style named "Loud"; every other style is equal.
    const QString sub = home_.path() + "/others";
    QDir().mkpath(sub);
    const std::string source = (sub + "/loud.kdx").toStdString();
    {
      TKDXset other;
      other.NewDocument();
      BuildSampleEbook(other);
      TKDXoggetto* body = other.StyleByName("Body");
      QVERIFY(body);
      body->SetName("Loud");
      stylerec::SetFontSize(body->Record().Data(), 40);
      if (picture) {
        // A picture of a size this e-book's album does not hold, placed at the end of the page pasted.
        TKDXoggetto* placed = kdxtest::AddPicture(other, 37, 23);
        TKDXoggetto* page = other.GetObject(testoHtml, 1);
        QVERIFY(page);
        page->SetFirstStreamText(kdxtest::PageText(*page) + "<Z S0 >pictured <$" + kdxtest::Hex8(placed->Number()) + ">" +
                                 std::string(1, '\0'));
      }
      other.MakeBackup = false;
      QVERIFY(other.SaveToFile(source, 2, 0));
    }
    // Text of a style "Loud" in another e-book, copied there: the program's own clip and its RTF.
    QByteArray rtf;
    auto copyInAnotherEbook = [&] {
      // The placed picture's view finds the test's frame set above it (a superset of the program's rule).
      if (picture) kdxtest::FindFrameSetsAmongParents();
      kdxtest::Scene other([&](TKDXset& doc) {
        const int loud = kdxtest::AddStyle(doc, "Loud", "Arial", 40, 1, alLeft, 0x0000C0);
        const std::string placed =
            picture ? "<$" + kdxtest::Hex8(kdxtest::AddPicture(doc, 37, 23)->Number()) + ">" : std::string();
        return "<Z S" + std::to_string(loud) + " >loud words" + placed + std::string(1, '\0');
      });
      other.Box().SelectAll();
      other.Box().CopyToClipboard();
      QVERIFY(OvClipboard().HasFormat(kClipObjectsFormat));
      rtf = QGuiApplication::clipboard()->mimeData()->data(kRichTextFormat);
      QVERIFY(rtf.contains("Loud"));
      if (route == "rtf") {
        auto* data = new QMimeData;  // as another program leaves it: RTF and plain text only
        data->setData(kRichTextFormat, rtf);
        data->setText("loud words");
        QGuiApplication::clipboard()->setMimeData(data);
      }
    };

    const std::string copy = home_.path().toStdString() + "/pasted.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    Window win(copy);
    InstallLinkDialogs(win.w.Services());
    TKDXset& doc = win.w.Document();
    const auto& undo = doc.UndoHistory().UndoSteps();
    QComboBox* combo = win.w.FormatBars()->ParStyle();
    auto styles = [](const TKDXset& d) { return LiveStyles(d); };
    auto comboRows = [&] { return ComboRows(combo); };
    // The page as the author sees it: each paragraph's text and style, the first one's line heights.
    auto page = [&] {
      std::vector<std::string> out;
      TKDXbox* box = win.Box();
      for (int32_t p = 0; p < box->Count(); ++p)
        out.push_back(box->Paragraph(p)->Text() + "|" + std::to_string(box->Paragraph(p)->Format().Base().index));
      for (const TKDXcharRec& r : box->Paragraph(0)->Records()) out.push_back(std::to_string(r.height));
      return out;
    };
    const auto stylesBefore = styles(doc);
    const QStringList rowsBefore = comboRows();
    const auto pageBefore = page();
    const int slotsBefore = doc.ObjectCount(stileParagrafo);
    const auto albumBefore = album(doc);
    QVERIFY(!rowsBefore.contains("Loud"));

    for (int round = 0; round < 2; ++round) {
      const size_t stepsBefore = undo.size();
      win.Box()->setFocus();
      QTest::keyClick(win.Box(), Qt::Key_Home, Qt::ControlModifier);
      win.w.RefreshCommandState();
      if (route == "other page") {
        // The link editor runs its own loop: it is answered once it shows, and closed whatever happens.
        QTimer::singleShot(0, [&] {
          auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
          if (!d) return;
          d->ActivateTab(TFCollega::TSaltroIpertestoC);
          d->SetOtherFolder(sub.toStdString());
          if (d->SelectOtherFile("loud.kdx")) d->KDXListViewAI->SelectNumber(MakeObjectNumber(testoHtml, 1));
          if (d->OkEnabled()) d->BOk->click();
          else d->BAnnulla->click();
        });
        win.w.Action(CommandId::PastePageFrom)->trigger();
      } else {
        copyInAnotherEbook();
        win.w.Action(CommandId::EditPaste)->trigger();
      }
      QCoreApplication::processEvents();
      QCOMPARE(undo.size(), stepsBefore + 1);
      QVERIFY(doc.StyleNameExists("Loud"));
      QVERIFY(page() != pageBefore);
      // The style that came in is offered by the style box at once.
      QVERIFY(comboRows().contains("Loud"));
      if (picture) QCOMPARE(album(doc).size(), albumBefore.size() + 1);

      win.w.RefreshCommandState();
      QAction* undoItem = win.w.Action(CommandId::EditUndo);
      QVERIFY(undoItem->isEnabled());
      undoItem->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(undo.size(), stepsBefore);
      QCOMPARE(styles(doc), stylesBefore);
      QCOMPARE(comboRows(), rowsBefore);
      QCOMPARE(page(), pageBefore);
      QCOMPARE(album(doc), albumBefore);
    }
    // A style taken away leaves its slot free for the next style that comes in.
    QVERIFY2(doc.ObjectCount(stileParagrafo) <= slotsBefore + 1,
             QByteArray::number(doc.ObjectCount(stileParagrafo)) + " slots, " + QByteArray::number(slotsBefore) + " before");

    win.w.Action(CommandId::FileSave)->trigger();
    TKDXset read;
    QVERIFY(read.LoadFromFile(copy));
    QCOMPARE(styles(read), stylesBefore);
    QVERIFY(read.ObjectCount(stileParagrafo) <= slotsBefore + 1);
    QCOMPARE(album(read), albumBefore);
  }

  // Styles imported and taken back by Undo, then the e-book used on: imported again, a style applied and
  // changed before both undos, a new style made in the slot the undo freed. The styles the window lists
  // are those the saved e-book holds, and every paragraph of the saved pages names a live style.
  void importedStylesTakenBackAndUsedOn_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("import, undo, import again") << "again";
    QTest::newRow("import, the style applied from the style box, undo twice") << "apply";
    QTest::newRow("import, the style changed in the list, undo twice") << "change";
    QTest::newRow("import, undo, a new style from the style box") << "new";
  }
  void importedStylesTakenBackAndUsedOn() {
    QFETCH(QString, route);
    const std::string source = home_.path().toStdString() + "/loud-source.kdx";
    {
      TKDXset other;
      other.NewDocument();
      BuildSampleEbook(other);
      TKDXoggetto* body = other.StyleByName("Body");
      QVERIFY(body);
      body->SetName("Loud");
      stylerec::SetFontSize(body->Record().Data(), 40);
      other.MakeBackup = false;
      QVERIFY(other.SaveToFile(source, 2, 0));
    }
    const std::string copy = home_.path().toStdString() + "/imported.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    Window win(copy);
    TKDXset& doc = win.w.Document();
    const auto stylesBefore = LiveStyles(doc);
    const int slotsBefore = doc.ObjectCount(stileParagrafo);
    const std::string caretBefore = win.CaretStyle();
    bool importing = true;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* imp = qobject_cast<TFimpStili*>(&dialog)) {
        imp->EditFileAI->setText(QString::fromStdString(source));
        imp->ShowSource();
        imp->Btutti->click();
        imp->BOk->click();
        return;
      }
      auto* d = qobject_cast<TFstili*>(&dialog);
      QVERIFY(d);
      if (!importing) {  // the new style
        d->Bold->setChecked(true);
        d->BOk->click();
        return;
      }
      d->BImport->click();
      if (route != "change") {
        d->BCancel->click();
        return;
      }
      for (int r = 0; r < d->KDXstili->count(); ++r)
        if (d->KDXstili->item(r)->text() == "Loud") d->KDXstili->setCurrentRow(r);
      d->Italic->click();
      d->BOk->click();
    });
    win.w.Action(CommandId::FormatStyles)->trigger();
    QVERIFY(doc.StyleByName("Loud"));
    auto undo = [&] {
      win.w.RefreshCommandState();
      QVERIFY(win.w.Action(CommandId::EditUndo)->isEnabled());
      win.w.Action(CommandId::EditUndo)->trigger();
      QCoreApplication::processEvents();
    };
    auto expected = stylesBefore;
    if (route == "again") {
      undo();
      QVERIFY(!doc.StyleByName("Loud"));
      win.w.Action(CommandId::FormatStyles)->trigger();
      expected["Loud"] = LiveStyles(doc).at("Loud");
    } else if (route == "apply" || route == "change") {
      if (route == "apply") win.PickInCombo("Loud");
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), size_t(2));
      undo();
      undo();
      QCOMPARE(win.CaretStyle(), caretBefore);
    } else {
      undo();
      importing = false;
      win.TypeIntoBox(win.w.FormatBars()->ParStyle(), "Fresh");
      QCOMPARE(win.CaretStyle(), std::string("Fresh"));
      expected["Fresh"] = LiveStyles(doc).at("Fresh");
      QVERIFY(doc.ObjectCount(stileParagrafo) <= slotsBefore + 1);
    }
    QCOMPARE(LiveStyles(doc), expected);
    QCOMPARE(ComboRows(win.w.FormatBars()->ParStyle()).size(), int(expected.size()));

    win.w.Action(CommandId::FileSave)->trigger();
    TKDXset read;
    QVERIFY(read.LoadFromFile(copy));
    QCOMPARE(LiveStyles(read), expected);
    for (int i = 0; i < read.ObjectCount(testoHtml); ++i) {
      const TKDXoggetto* page = read.GetObject(testoHtml, i);
      if (!page || page->IsDeleted()) continue;
      const std::string text = kdxtest::PageText(*page);
      for (size_t at = text.find("<Z S"); at != std::string::npos; at = text.find("<Z S", at + 1)) {
        const int style = std::atoi(text.c_str() + at + 4);
        const TKDXoggetto* named = read.GetObject(stileParagrafo, style);
        QVERIFY2(named && !named->IsDeleted(), (page->GetName() + " names style " + std::to_string(style)).c_str());
      }
    }
  }

  // Mode 1 without a style refuses with its error box and stores nothing.
  void modifyWithoutStyleRefused() {
    Window win(book_);
    ScriptedPrompts prompts;
    TFstili d(win.w.Document(), prompts);
    d.Mode = 1;
    QVERIFY(!d.FormShow());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"StileDaMod must not be undef"});
    QVERIFY(!d.BOk->isEnabled());
  }
};

QTEST_MAIN(TstStyleDialogs)
#include "tst_styledialogs.moc"
