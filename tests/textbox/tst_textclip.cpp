// Copy and paste of a page's text box: text clips between documents (objects renumbered with their
// styles and pictures, the page saved and reloaded), inside a paragraph with one undo step, the order
// of preference of the clipboard's formats, damaged and foreign clips. With QT_QPA_PLATFORM=xcb under
// Xvfb the same cases go through the X clipboard.
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "document/undo/TKDXundoList.h"
#include "document/pagetext/TextClip.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "common/system/ProgramProfile.h"
#include "platform/OvClipbrd.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/PageScene.h"
#include "text/ParagraphMarkup.h"
#include "text/StyleRecord.h"
#include "textbox/FrameSetLink.h"
#include "textbox/clipboard/PlainTextConversion.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

using namespace vellum;
using kdxtest::FrameSet;
using kdxtest::Scene;

namespace {

// The cast matters for negative numbers: -1 prints as ffffffff. Eight digits and the closing zero
// fill the nine bytes exactly, so every number gives a marker of the same width.
std::string Hex8(int32_t n) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(n));
  return b;
}

// Name and size are set before Register, so the style is complete when it joins the document.
// Callers that need its place read Index() afterwards.
TKDXoggetto* AddStyle(TKDXset& doc, const std::string& name, int size) {
  TKDXoggetto* s = kdxtest::NewObject(doc, stileParagrafo);
  s->SetName(name);
  stylerec::SetFontSize(s->Record().Data(), size);
  s->Register(-1);
  return s;
}

// The bytes need not decode as an image. They only have to differ from picture to picture, so that
// SameContent can tell which one arrived in the target.
TKDXoggetto* AddPicture(TKDXset& doc, const std::string& bytes) {
  TKDXoggetto* p = kdxtest::AddObject(doc, immagine);
  p->SetFirstStreamText(bytes);
  return p;
}

// The source: styles and pictures at other places than the target has them; a paragraph in the "Quote"
// style with a web link, a placed picture whose first area leads to that link, and a table whose second
// cell has a picture as background.
struct SourceScene : Scene {
  // The lambda fills the document and returns the page's markup. "Quote" and the picture in use
  // each come after one that the page does not use, so the copy has something to leave behind and
  // the indexes are not simply the first ones.
  SourceScene()
      : Scene([](TKDXset& d) {
          AddStyle(d, "Body", 12);
          TKDXoggetto* quote = AddStyle(d, "Quote", 14);
          AddPicture(d, "GIF89a first picture");
          TKDXoggetto* picture = AddPicture(d, "GIF89a second picture");
          TKDXoggetto* link = kdxtest::AddObject(d, internetLink);
          link->SetName("https://example.org/");
          TKDXoggetto* placed = kdxtest::AddObject(d, immagineNew);
          // The placed picture names its image by index, not by object number. A paste therefore
          // has to rewrite this field when the image gets another place in the target document.
          placed->Record().SetI32(0, picture->Index());
          placed->Record().SetI32(5, -1);
          placed->Record().SetI32(9, -1);
          placed->Record().SetI16(15, 30);
          placed->Record().SetI16(17, 20);
          placed->Record().SetI32(kAreaReferences, link->Number());
          TKDXoggetto* table = kdxtest::AddObject(d, tabellaHtml);
          // The values 2 and 1 go with two cells, and the stream below carries one 4-byte entry
          // for each. The refused table further down has 1 and 1, and 4 bytes.
          table->Record().SetU8(93, 2);
          table->Record().SetU8(94, 1);
          TMemoryStream cells;
          cells.WriteI32(-1);
          // The entry joins a top byte of 3 to the picture's index in the lower bytes: index 1
          // gives 0x03000001. Only the lower part may change when the picture is renumbered. The
          // -1 before it leaves the first cell without a picture.
          cells.WriteI32(0x03000000 | picture->Index());
          table->SetFirstStreamText(cells.AsString());
          const std::string q = std::to_string(quote->Index());
          // The table's marker is followed by its cells, each closed by <T>, and then by the
          // paragraph "after". The closing zero is added as a one-character string, because a "\0"
          // literal would count as empty and add nothing.
          return "<Z S" + q + " >Quoted <$" + Hex8(link->Number()) + ">link<%> and <$" + Hex8(placed->Number()) +
                 "> end<Z S0 ><$" + Hex8(table->Number()) + "><Z S0 >cell one<T><Z S" + q +
                 " >cell two<T><Z S0 >after" + std::string(1, '\0');
        }) {}
  TKDXoggetto* Quote() { return doc.StyleByName("Quote"); }
  // The second picture, counted from 0. It is looked up on each call, so the scene keeps no
  // pointer of its own into the document.
  TKDXoggetto* Picture() { return doc.GetObject(immagine, 1); }
};

// Plain text for the tests: the paragraphs' characters, and lines back as paragraphs in style 0.
void RegisterTestPlainText() {
  PlainTextConversion c;
  // Copies what stands outside < and > and stops at the zero byte. Nothing is put in for a
  // paragraph, a cell or an object, so neighbouring paragraphs run together in the expected texts.
  c.markupToText = [](TMemoryStream& markup, TKDXset*, TKDXtesto*, const std::function<TKDXoggetto*(int32_t)>&) {
    std::string out;
    bool inTag = false;
    for (uint8_t b : markup.Bytes()) {
      if (b == 0) break;
      if (b == '<') inTag = true;
      else if (b == '>') inTag = false;
      else if (!inTag) out += static_cast<char>(b);
    }
    return out;
  };
  // Writes the smallest text clip: a head with three empty object lists, a count of 1, the markup
  // and a zero byte. One paragraph tag with the given style goes in front of the whole text.
  c.textToClip = [](TStream& text, TStream& clip, TKDXset*, int32_t style, bool) {
    const std::string t = text.ReadBytes(static_cast<size_t>(text.Remaining()));
    WriteClipObjects(clip, kTextClipVersion, {}, {}, {});
    clip.WriteI32(1);
    clip.WriteBytes("<Z S" + std::to_string(style) + " >" + t);
    clip.WriteU8(0);
  };
  SetPlainTextConversion(c);
}

// Stream and text go on between one Open and one Close, so that both are on offer together, as the
// cases about preference need. An empty text leaves the text format out, while an empty stream is
// still put under its format.
void PutOnClipboard(const QString& format, const std::string& bytes, const std::string& text) {
  TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  TOvClipboard& board = OvClipboard();
  board.Open();
  board.PutStream(format, s);
  if (!text.empty()) board.PutText(text);
  board.Close();
}

std::string ClipboardBytes(const QString& format) {
  TMemoryStream s;
  OvClipboard().GetStream(format, s);
  return s.AsString();
}

}  // namespace

// The cases build their own scenes but share one clipboard, so each case that pastes from it first
// puts its own content there. The order of the cases then does not matter.
class TstTextClip : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this once before the cases. The plain text conversion is set for the whole
  // program, so the texts expected below follow from the two small functions above.
  void initTestCase() {
    RegisterTextBoxLayer();
    RegisterTestPlainText();
    kdxtest::FindFrameSetsAmongParents();
  }

  // Follows one clip all the way: copy, paste into a document with other numbering, store, save
  // and load. After each stage the references are followed to their objects, since equal text
  // alone would not show a link or picture that leads to the wrong object.
  void objectsArriveRenumberedAndThePageSavesAndReloads() {
    SourceScene source;
    source.Box().SelectAll();
    source.Box().CopyToClipboard();
    QVERIFY(OvClipboard().HasFormat(kClipObjectsFormat));
    std::string copied;
    QVERIFY(OvClipboard().GetText(copied));
    // The two spaces before "end" are those on either side of the placed picture, whose marker
    // gives no text.
    QCOMPARE(copied, std::string("Quoted link and  endcell onecell twoafter"));

    // The target already has a picture at the source picture's index, and three styles of its own.
    // An index carried over unchanged would find the wrong object instead of none, and the checks
    // below would notice it.
    Scene target([](TKDXset& d) {
      for (const char* name : {"One", "Two", "Three"}) AddStyle(d, name, 10);
      AddPicture(d, "GIF89a a picture of the target");
      AddPicture(d, "GIF89a another picture of the target");
      return std::string("<Z S0 >target text") + '\0';
    });
    TKDXset& doc = target.doc;
    const int styles = doc.ObjectCount(stileParagrafo), pictures = doc.ObjectCount(immagine);
    // Position 7 lies just after "target ", so the paste has to split the paragraph into that head
    // and the tail "text".
    target.Box().SelectRange({0, 7}, {0, 7});
    target.Box().PasteFromClipboard();

    // The style and the picture are appended, once each, and fire the style event once.
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles + 1);
    // The placed picture and the cell background both use this picture, yet it comes over once.
    // The source's first picture is not used on the page and stays behind, like the "Body" style.
    QCOMPARE(doc.ObjectCount(immagine), pictures + 1);
    QCOMPARE(target.frame.stylesAdded, 1);
    TKDXoggetto* newStyle = doc.StyleByName("Quote");
    TKDXoggetto* newPicture = doc.GetObject(immagine, pictures);
    QVERIFY(newStyle && newStyle->Index() != source.Quote()->Index());
    QVERIFY(newPicture->Index() != source.Picture()->Index());
    QVERIFY(newPicture->SameContent(*source.Picture()));

    // Head of the target, the pasted text, then the table in its own paragraph, then the tail.
    TKDXbox& box = target.Box();
    QCOMPARE(box.Paragraph(0)->Text().substr(0, 14), std::string("target Quoted "));
    QVERIFY(box.IsTableParagraph(1));
    QCOMPARE(box.Paragraph(2)->Text(), std::string("aftertext"));
    QCOMPARE(doc.UndoHistory().UndoSteps().back().caption, std::string("Clipboard insertion"));

    TKDXoggetto* placed = target.InlineOfKind(immagineNew);
    TKDXoggetto* table = target.InlineOfKind(tabellaHtml);
    QVERIFY(placed && table);
    QCOMPARE(placed->Record().I32(0), newPicture->Index());
    TMemoryStream& cells = *table->FirstMemoryStream();
    // Skips the first cell's 4-byte entry to reach the second, which must keep its top byte and
    // carry the new index.
    cells.SetPosition(4);
    QCOMPARE(cells.ReadI32(), 0x03000000 | newPicture->Index());
    // The link is an object of the target page: the text and the picture's area lead to it.
    const int32_t linkId = box.Paragraph(0)->Records()[14].link;
    // The top byte of a reference tells its kind. The shift is done unsigned, since a negative
    // number would otherwise fill with ones from the left and never equal the kind.
    QCOMPARE(static_cast<uint32_t>(linkId) >> 24, uint32_t(kLocalReferenceKind));
    TKDXoggetto* link = box.ClipPageText()->ObjectByReference(linkId);
    QVERIFY(link && link->Kind() == internetLink);
    QCOMPARE(link->GetName(), std::string("https://example.org/"));
    QCOMPARE(placed->Record().I32(kAreaReferences), linkId);

    // Stored, saved and loaded again, the page shows the same text with the same objects (saving loads
    // the document again: only numbers are kept from before).
    const int32_t newStyleIndex = newStyle->Index(), newPictureIndex = newPicture->Index();
    // Saves a picture of the page to the path in VELLUM_SHOT, for a look by eye. No check depends
    // on it.
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) target.view->grab().toImage().save(qEnvironmentVariable("VELLUM_SHOT"));
    std::vector<std::string> pasted;
    // The texts are copied as strings because the view is deleted before they are compared.
    for (int32_t i = 0; i < box.Count(); ++i) pasted.push_back(box.Paragraph(i)->Text());
    // Writes the edited page back into the document. It has to come before the view is deleted and
    // the file saved, or the file would lack the pasted text.
    target.view->StorePage();
    delete target.view;  // saving loads the document again: no view may hold its objects then
    target.view = nullptr;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/target.kdx";
    QVERIFY(doc.SaveToFile(path));
    // QVERIFY leaves the function it stands in with a plain return, which a lambda returning a
    // string does not allow. The result is carried out in this variable and checked afterwards.
    bool loaded = false;
    Scene reloaded([&](TKDXset& d) {
      loaded = d.LoadFromFile(path);
      return std::string();
    });
    QVERIFY(loaded);
    QCOMPARE(reloaded.Box().Count(), 3);
    for (int32_t i = 0; i < 3; ++i) QCOMPARE(reloaded.Box().Paragraph(i)->Text(), pasted[static_cast<size_t>(i)]);
    // The reference is read afresh from the reloaded text rather than compared with the old
    // number, so the check is about the object it leads to.
    const int32_t linkBackId = reloaded.Box().Paragraph(0)->Records()[14].link;
    QCOMPARE(reloaded.Box().ClipPageText()->ObjectByReference(linkBackId)->GetName(), std::string("https://example.org/"));
    TKDXoggetto* placedBack = reloaded.InlineOfKind(immagineNew);
    QVERIFY(placedBack);
    QCOMPARE(placedBack->Record().I32(0), newPictureIndex);
    TKDXoggetto* linkBack = reloaded.Box().ClipPageText()->ObjectByReference(placedBack->Record().I32(kAreaReferences));
    QVERIFY(linkBack && linkBack->GetName() == "https://example.org/");
    QCOMPARE(reloaded.doc.StyleByName("Quote")->Index(), newStyleIndex);
    QVERIFY(reloaded.InlineOfKind(tabellaHtml));
  }

  void pasteInsideAParagraphIsOneUndoStep() {
    Scene source([](TKDXset&) { return std::string("<Z S0 >abcdef") + '\0'; });
    // Positions lie between characters, so 1 to 4 takes "bcd".
    source.Box().SelectRange({0, 1}, {0, 4});
    source.Box().CopyToClipboard();
    Scene target([](TKDXset&) { return std::string("<Z S0 >0123<Z S0 >second") + '\0'; });
    const std::string before = target.OwnMarkup();
    const size_t steps = target.doc.UndoHistory().UndoSteps().size();
    target.Box().SelectRange({0, 2}, {0, 2});
    target.Box().PasteFromClipboard();
    // A clip of part of one paragraph joins the paragraph at the caret: "01" + "bcd" + "23". The
    // count stays 2, and the selection from 2 to 5 then covers just the pasted characters.
    QCOMPARE(target.Box().Count(), 2);
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("01bcd23"));
    QCOMPARE(target.Box().GetSelStart(), (ParaChar{0, 2}));
    QCOMPARE(target.Box().GetSelEnd(), (ParaChar{0, 5}));
    QCOMPARE(target.doc.UndoHistory().UndoSteps().size(), steps + 1);
    QCOMPARE(target.doc.UndoHistory().UndoSteps().back().caption, std::string("Clipboard insertion"));
    // A single undo must bring back the whole markup, not only the text.
    target.doc.UndoHistory().PopUndo();
    QCOMPARE(target.OwnMarkup(), before);

    // Over a selection: its deletion is a step of its own.
    target.Box().SelectRange({0, 1}, {0, 3});
    target.Box().PasteFromClipboard();
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("0bcd3"));
    const auto& undo = target.doc.UndoHistory().UndoSteps();
    // The insertion is the last step and the deletion the one before it. Removing "12" leaves
    // "03", and the paste between them gives "0bcd3".
    QCOMPARE(undo[undo.size() - 2].caption, std::string("Selection deletion"));
  }

  void theReadingProgramKeepsThePastedParagraphsApart() {
    Scene source([](TKDXset&) { return std::string("<Z S0 >abcdef") + '\0'; });
    source.Box().SelectRange({0, 1}, {0, 4});
    TMemoryStream clip;
    source.Box().TextAttributes().WriteTextClip(clip, 0);
    Scene target([](TKDXset&) { return std::string("<Z S0 >0123") + '\0'; });
    SetProgramProfile(ProgramProfile::Reading);
    target.Box().SelectRange({0, 1}, {0, 3});  // not deleted first
    // The selection is not deleted, so the split falls at the caret, whichever end that is: at 3
    // the outcome is "012", "bcd", "3". All four old characters remain.
    const size_t c = static_cast<size_t>(target.Box().CaretParaChar().character);
    // Writing left the position at the end of the stream, and reading has to start at the head.
    clip.SetPosition(0);
    target.Box().TextAttributes().ReadTextClip(clip, "", false, false);
    // The profile holds for the whole program. It is set back before the first check, because a
    // failing QCOMPARE returns at once and would leave the later cases in the reading profile.
    SetProgramProfile(ProgramProfile::Authoring);
    QCOMPARE(target.Box().Count(), 3);
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("0123").substr(0, c));
    QCOMPARE(target.Box().Paragraph(1)->Text(), std::string("bcd"));
    QCOMPARE(target.Box().Paragraph(2)->Text(), std::string("0123").substr(c));
  }

  void formatsArePreferredInOrder() {
    Scene target([](TKDXset&) { return std::string("<Z S0 >ab") + '\0'; });
    TKDXbox& box = target.Box();
    TMemoryStream clip;
    WriteClipObjects(clip, kTextClipVersion, {}, {}, {});
    clip.WriteI32(1);
    clip.WriteBytes("<Z S0 >CLIP");
    clip.WriteU8(0);
    struct Case {
      const char* name;
      QString format;
      std::string bytes, text, expected;
    };
    std::string version2 = clip.AsString();
    // The clip opens with its version number, and this changes the first byte of it. Unlike an
    // empty clip, one of another version does not give way to the text beside it, so the expected
    // result is plain "ab".
    version2[0] = 2;
    const std::vector<Case> cases = {
        {"clip before text", kClipObjectsFormat, clip.AsString(), "text", "aCLIPb"},
        {"picture clip before text", kClipPictureFormat, clip.AsString(), "text", "aCLIPb"},
        {"empty clip counts as absent", kClipObjectsFormat, "", "text", "atextb"},
        {"another version pastes nothing", kClipObjectsFormat, version2, "text", "ab"},
    };
    for (const Case& c : cases) {
      box.SelectRange({0, 1}, {0, 1});
      PutOnClipboard(c.format, c.bytes, c.text);
      box.PasteFromClipboard();
      QVERIFY2(box.Paragraph(0)->Text() == c.expected, c.name);
      while (!target.doc.UndoHistory().UndoSteps().empty()) target.doc.UndoHistory().PopUndo();
      // With all steps undone the page is back at "ab", so each row starts from the same text.
      QCOMPARE(box.Paragraph(0)->Text(), std::string("ab"));
    }
  }

  void damagedClipShowsAMessageAndChangesNothing() {
    Scene target([](TKDXset&) { return std::string("<Z S0 >ab") + '\0'; });
    TMemoryStream clip;
    clip.WriteI32(kTextClipVersion);
    clip.WriteI32(0x7FFFFFFF);  // far more links than bytes
    PutOnClipboard(kClipObjectsFormat, clip.AsString(), "text");
    const std::string before = target.OwnMarkup();
    // Set up before the paste, so that the message lands in its list, where the test reads it.
    ScriptedPrompts prompts;
    // The "b" is selected on purpose. Pasting over a selection normally deletes it first as an
    // undo step, so unchanged markup and an empty history show that the clip was refused before
    // the page was touched.
    target.Box().SelectRange({0, 1}, {0, 2});
    target.Box().PasteFromClipboard();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error reading data from a stream!"});
    QCOMPARE(target.OwnMarkup(), before);
    QVERIFY(target.doc.UndoHistory().UndoSteps().empty());
  }

  // Clipboard data from another program may carry objects that count as deleted (a table whose status
  // byte is 0): such a clip is refused as damaged, so no deleted object ever gets a view.
  void aClipWithAnObjectThatCountsAsDeletedIsRefused() {
    Scene target([](TKDXset&) { return std::string("<Z S0 >ab") + '\0'; });
    // This table is never registered in the document. It exists only to be written into the clip,
    // and its status is set to 0 last, once the rest is filled in.
    TKDXoggetto table;
    table.SetOwner(&target.doc);
    table.SetKind(tabellaHtml);
    table.ResetToDefaults();
    table.Record().SetU8(93, 1);
    table.Record().SetU8(94, 1);
    table.SetFirstStreamText(std::string(4, '\xff'));
    table.SetStatus(0);
    QVERIFY(table.IsDeleted());
    TMemoryStream clip;
    WriteClipObjects(clip, kTextClipVersion, {}, {}, {{&table, 1}});
    clip.WriteI32(1);
    // The marker ends in 1, the number paired with the table in the list above, so the text really
    // does refer to the refused object.
    clip.WriteBytes("<Z S0 >x<$FF000001>y");
    clip.WriteU8(0);
    PutOnClipboard(kClipObjectsFormat, clip.AsString(), "text");
    const std::string before = target.OwnMarkup();
    ScriptedPrompts prompts;
    target.Box().SelectRange({0, 1}, {0, 1});
    target.Box().PasteFromClipboard();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error reading data from a stream!"});
    QCOMPARE(target.OwnMarkup(), before);
    QVERIFY(target.InlineObjects().empty());
  }

  // Objects shown on a page that count as deleted when the page is stored (status byte 0) are not
  // stored: the document would count their slots free, place the next one there and free the first
  // while its view still shows it. Every object the stored text names is a distinct live object.
  void storingAPageNeverFreesAnObjectItsViewsHold() {
    Scene scene([](TKDXset& d) {
      TKDXoggetto* first = kdxtest::AddObject(d, immagineNew);
      TKDXoggetto* second = kdxtest::AddObject(d, immagineNew);
      for (TKDXoggetto* p : {first, second}) {
        p->Record().SetI16(15, 30);
        p->Record().SetI16(17, 20);
      }
      return "<Z S0 >a<$" + Hex8(first->Number()) + ">b<$" + Hex8(second->Number()) + ">c" + std::string(1, '\0');
    });
    // Taken before storing, so that these pointers can later be searched for in the document's own
    // list.
    const std::vector<TKDXoggetto*> shown = scene.InlineObjects();
    QCOMPARE(shown.size(), size_t(2));
    for (TKDXoggetto* o : shown) o->SetStatus(0);
    const int32_t slot = scene.page->Index();
    scene.view->StorePage();
    TKDXoggetto* stored = scene.doc.GetObject(testoHtml, slot);
    QVERIFY(stored && stored->FirstMemoryStream());
    std::vector<ObjectNumber> seen;
    for (ObjectNumber n : PageTextMarkers(stored->FirstMemoryStream()->AsString())) {
      if (KindOfNumber(n) != immagineNew) continue;
      // Two markers with the same number would mean that the second picture took the slot of the
      // first.
      QVERIFY(std::find(seen.begin(), seen.end(), n) == seen.end());
      seen.push_back(n);
      TKDXoggetto* o = scene.doc.ObjectByNumber(n);
      QVERIFY(o && !o->IsDeleted());
    }
    // No object the views show went into the document's lists.
    for (int i = 0; i < scene.doc.ObjectCount(immagineNew); ++i)
      QVERIFY(std::find(shown.begin(), shown.end(), scene.doc.GetObject(immagineNew, i)) == shown.end());
    delete scene.view;
    scene.view = nullptr;
  }

  // Wrapper mode is checked in both directions. Copying puts only text on the clipboard, and
  // pasting puts the plain text at the caret.
  void wrapperModeCopiesAndPastesTextOnly() {
    Scene source([](TKDXset&) { return std::string("<Z S0 >words") + '\0'; });
    source.frame.wrapper = true;
    source.Box().SelectAll();
    source.Box().CopyToClipboard();
    QVERIFY(!OvClipboard().HasFormat(kClipObjectsFormat));
    std::string text;
    QVERIFY(OvClipboard().GetText(text));
    QCOMPARE(text, std::string("words"));

    Scene target([](TKDXset&) { return std::string("<Z S0 >ab") + '\0'; });
    target.frame.wrapper = true;
    PutOnClipboard(kClipObjectsFormat, ClipboardBytes(kClipObjectsFormat), "plain");
    target.Box().SelectRange({0, 1}, {0, 1});
    target.Box().PasteFromClipboard();
    QCOMPARE(target.Box().Paragraph(0)->Text(), std::string("aplainb"));
  }

  void aPictureAloneBecomesAnObjectWhenTheApplicationMakesOne() {
    Scene target([](TKDXset&) { return std::string("<Z S0 >ab") + '\0'; });
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    OvClipboard().PutPicture(image);
    target.Box().SelectRange({0, 1}, {0, 1});
    target.Box().PasteFromClipboard();  // the application makes nothing: nothing changes
    QVERIFY(target.InlineObjects().empty());
    int asked = 0;
    // NewObject leaves the picture unregistered, and the unique_ptr hands it over to the paste.
    // The image's width goes into the record at 15, so the 8 checked at the end has come through
    // the clipboard.
    target.frame.imageFromClip = [&]() {
      ++asked;
      QImage got;
      OvClipboard().GetAnyPicture(got);
      auto o = std::unique_ptr<TKDXoggetto>(kdxtest::NewObject(target.doc, immagineNew));
      o->Record().SetI16(15, static_cast<int16_t>(got.width()));
      return o;
    };
    // The caret is still between "a" and "b", as the first paste changed nothing. The counter
    // shows that the application is asked once per paste.
    target.Box().PasteFromClipboard();
    QCOMPARE(asked, 1);
    QCOMPARE(target.InlineObjects().size(), size_t(1));
    QCOMPARE(target.InlineObjects()[0]->Record().I16(15), int16_t(8));
  }
};

// The scenes have real views, so the main function made here must set up a widget application. The
// moc file is included because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TstTextClip)
#include "tst_textclip.moc"
