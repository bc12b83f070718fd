// One-line descriptions of document objects: every kind's caption and hint, the separator line of the
// second stream, descriptions that refer to other objects (and circles of them), and the reading program.
#include <QtTest>
#include <functional>

#include "common/system/ProgramProfile.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

using namespace vellum;
using kdxtest::AddObject;

namespace {

using Maker = std::function<TKDXoggetto*(TKDXset&)>;

// The title is what the description shows before the bar and again in the hint. Pages are numbered
// from 0 in the order they are added, so a case that expects a certain number must add its pages
// in that order.
TKDXoggetto* Page(TKDXset& d, const std::string& title) {
  TKDXoggetto* p = AddObject(d, testoHtml);
  p->SetName(title);
  return p;
}

// The text alone decides how the link is described: the makers below pass a web address, a mailto:
// address or a program call through the same field at offset 5.
TKDXoggetto* Link(TKDXset& d, const std::string& text) {
  TKDXoggetto* l = AddObject(d, internetLink);
  l->Record().SetStr(5, 127, text);
  return l;
}

// Builds a page jump (subtype 1). The window byte picks the wording of the hint, and -1 in the
// anchor or target field means there is none, which is what a null target is stored as. "Side" is
// written for every jump but shows up only in the texts for windows 1 and 4.
TKDXoggetto* Jump(TKDXset& d, uint8_t window, int32_t anchor, TKDXoggetto* target) {
  TKDXoggetto* s = AddObject(d, speclink);
  s->Record().SetU8(4, 1);
  s->Record().SetU8(18, window);
  s->Record().SetU8(17, 0);
  s->Record().SetI32(9, anchor);
  s->Record().SetI32(13, target ? target->Number() : -1);
  s->Record().SetStr(19, 19, "Side");
  return s;
}

// A secondStreamBytes of 0 leaves the field without a second stream. Any other value counts the
// four header bytes too and must be at least 4, because the unsigned subtraction below would wrap
// round: 10 gives four zero bytes and six x. The value "v" is always stored, with the byte at 180
// cleared, so a case that wants it shown for an edit or password box has to set that byte itself.
TKDXoggetto* Field(TKDXset& d, uint8_t sub, const std::string& name, size_t secondStreamBytes) {
  TKDXoggetto* f = AddObject(d, inputStat);
  f->Record().SetU8(4, sub);
  f->Record().SetStr(17, 79, name);
  f->Record().SetStr(97, 79, "v");
  f->Record().SetU8(180, 0);
  if (secondStreamBytes) {
    std::string bytes(4, '\0');  // header length 0, then the text
    bytes += std::string(secondStreamBytes - 4, 'x');
    f->SetSecondStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  }
  return f;
}

}  // namespace

// Every case builds its objects in a fresh TKDXset and compares the whole string, so double
// spaces, trailing spaces and the \r\n breaks are part of what is checked.
class TstObjectDescriptions : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The rows store makers, not objects: nothing is built until describesEveryKind runs a row's
  // maker on its own document, so numbers start again at 0 in each row.
  void describesEveryKind_data() {
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QString>("expected");
    // "Other" is added first only to take number 0, so that the expected (1) proves the page's own
    // number is shown.
    QTest::newRow("page") << Maker([](TKDXset& d) { Page(d, "Other"); return Page(d, "Intro"); })
                          << "Intro|Link to: Intro (1)";
    QTest::newRow("web link") << Maker([](TKDXset& d) { return Link(d, "http://example.org/"); })
                              << "http://example.org/|Link to: http://example.org/";
    QTest::newRow("mail") << Maker([](TKDXset& d) { return Link(d, "mailto:ann@example.org"); })
                          << "ann@example.org|Link to e-mail: ann@example.org";
    // With nothing after the prefix the caption is empty, yet the bar and the hint's opening words
    // stay.
    QTest::newRow("bare mailto") << Maker([](TKDXset& d) { return Link(d, "mailto:"); }) << "|Link to e-mail: ";
    QTest::newRow("program link") << Maker([](TKDXset& d) { return Link(d, "prog:calc"); }) << "prog:calc";
    // Only the last part of the stored path is shown; the folders are dropped.
    QTest::newRow("stored file") << Maker([](TKDXset& d) {
      TKDXoggetto* f = AddObject(d, genLink);
      f->Record().SetStr(5, 79, "old/folder/notes.txt");
      return f;
    }) << "notes.txt|Link to file: notes.txt";
    // Without a target page there is no caption and no bar, just the one sentence.
    QTest::newRow("jump to anchor in this page")
        << Maker([](TKDXset& d) { return Jump(d, 6, 3, nullptr); }) << "Here we jump in current page, to anchor:  #a3";
    QTest::newRow("jump replacing the window") << Maker([](TKDXset& d) { return Jump(d, 0, -1, Page(d, "Intro")); })
                                               << "Intro|Here we replace current window with the page: Intro @0";
    // Anchor and page number both appear here, anchor first; the rows with anchor -1 leave out the
    // #a part.
    QTest::newRow("jump into a frame") << Maker([](TKDXset& d) { return Jump(d, 1, 2, Page(d, "Intro")); })
                                       << "Intro|Here we replace frame \"Side\" with the page: Intro #a2 @0";
    QTest::newRow("jump to a popup") << Maker([](TKDXset& d) { return Jump(d, 4, -1, Page(d, "Intro")); })
                                     << "Intro|Here we create in popup \"Side\"  the page: Intro @0";
    QTest::newRow("previous page") << Maker([](TKDXset& d) {
      TKDXoggetto* s = AddObject(d, speclink);
      s->Record().SetU8(4, 4);
      return s;
    }) << "previous page|Link to: previous page";
    QTest::newRow("custom object") << Maker([](TKDXset& d) {
      TKDXoggetto* c = AddObject(d, custom);
      c->SetName("Clock");
      return c;
    }) << "Clock|Custom  Clock";
    QTest::newRow("anchor") << Maker([](TKDXset& d) {
      TKDXoggetto* s = AddObject(d, shortObj);
      s->Record().SetU8(4, 14);
      s->Record().SetI32(5, 7);
      return s;
    }) << "Anchor: a7";
    // The marker (subtype 13) keeps the number of its link at offset 5, where the anchor above
    // (subtype 14) keeps its own number, and it takes over the link's description whole.
    QTest::newRow("link marker names its link") << Maker([](TKDXset& d) {
      TKDXoggetto* l = Link(d, "http://x.org/");
      TKDXoggetto* s = AddObject(d, shortObj);
      s->Record().SetU8(4, 13);
      s->Record().SetI32(5, l->Number());
      return s;
    }) << "http://x.org/|Link to: http://x.org/";
    // Five bytes are the header and a single x, which is too little to be shown: no separator line
    // appears.
    QTest::newRow("field, short second stream")
        << Maker([](TKDXset& d) { return Field(d, 1, "who", 5); }) << "Edit box: who";
    QTest::newRow("field, second stream shown")
        << Maker([](TKDXset& d) { return Field(d, 4, "notes", 10); }) << "Text box: notes\r\n----------\r\nxxxxxx";
    QTest::newRow("field with its value") << Maker([](TKDXset& d) {
      TKDXoggetto* f = Field(d, 2, "pw", 0);
      f->Record().SetU8(180, 1);
      return f;
    }) << "Password box: pw\r\n(v)";
    // The byte at 180 is still 0 here, so a radio button shows its value without it, unlike the
    // password box above.
    QTest::newRow("radio button") << Maker([](TKDXset& d) { return Field(d, 6, "r", 0); }) << "Radio button: r\r\n(v)";
    // The button holds its link's number at offset 181; the link's full description comes first
    // and the button's own text is added to the end of the hint.
    QTest::newRow("submit button with its link") << Maker([](TKDXset& d) {
      TKDXoggetto* l = Link(d, "http://x.org/");
      TKDXoggetto* b = AddObject(d, bottoneCGI);
      b->Record().SetU8(4, 1);
      b->Record().SetI32(181, l->Number());
      b->Record().SetStr(17, 79, "Go");
      return b;
    }) << "http://x.org/|Link to: http://x.org/ for submit: Go";
    // With no link (-1) and an empty text, the colon goes as well.
    QTest::newRow("plain button") << Maker([](TKDXset& d) {
      TKDXoggetto* b = AddObject(d, bottoneCGI);
      b->Record().SetU8(4, 2);
      b->Record().SetI32(181, -1);
      b->Record().SetStr(17, 79, "");
      return b;
    }) << "Button";
    // The sound is given no name, hence the gap after the colon; the file name comes from the
    // stored file whose number is at offset 17.
    QTest::newRow("sound") << Maker([](TKDXset& d) {
      TKDXoggetto* f = AddObject(d, genLink);
      f->Record().SetStr(5, 79, "tune.wav");
      TKDXoggetto* m = AddObject(d, multiMedia);
      m->Record().SetU8(4, 1);
      m->Record().SetI32(17, f->Number());
      return m;
    }) << "Sound: \r\n(tune.wav)";
    QTest::newRow("free slot") << Maker([](TKDXset& d) {
      TKDXoggetto* s = AddObject(d, speclink);
      s->Record().SetU8(4, 0);
      return s;
    }) << "Undefined.";
    QTest::newRow("table") << Maker([](TKDXset& d) { return AddObject(d, tabellaHtml); }) << "";
  }
  void describesEveryKind() {
    QFETCH(Maker, make);
    QFETCH(QString, expected);
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* o = make(doc);
    QCOMPARE(QString::fromStdString(o->GetDescription()), expected);
  }

  // Link markers and jumps that lead round in a circle end with an empty text instead of recursing.
  void circlesOfReferencesEnd() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* a = AddObject(doc, shortObj);
    TKDXoggetto* b = AddObject(doc, shortObj);
    // Each marker is pointed at the other, so following a leads to b and back to a.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      from->Record().SetU8(4, 13);
      from->Record().SetI32(5, to->Number());
    }
    QCOMPARE(a->GetDescription(), std::string());
    // The shortest circle: a marker that names itself.
    TKDXoggetto* self = AddObject(doc, shortObj);
    self->Record().SetU8(4, 13);
    self->Record().SetI32(5, self->Number());
    QCOMPARE(self->GetDescription(), std::string());
  }

  // The reading program shows shorter texts and nothing for form objects and small objects.
  void readingProgramDescriptions() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* page = Page(doc, "Intro");
    TKDXoggetto* jump = Jump(doc, 0, -1, page);
    TKDXoggetto* field = Field(doc, 1, "who", 0);
    TKDXoggetto* prog = Link(doc, "run:calc");
    // The profile belongs to the whole program, not to the document, so the same objects change
    // their texts without being rebuilt.
    SetProgramProfile(ProgramProfile::Reading);
    const std::string p = page->GetDescription(), j = jump->GetDescription(), f = field->GetDescription(),
                      r = prog->GetDescription();
    // Put back before the first comparison, since a failing QCOMPARE leaves the function at once
    // and later tests would then run under the reading profile.
    SetProgramProfile(ProgramProfile::Authoring);
    // The page number is gone here, and the jump reads just like the page it leads to, without its
    // window wording.
    QCOMPARE(p, std::string("Intro|Link to: Intro"));
    QCOMPARE(j, std::string("Intro|Link to: Intro"));
    QCOMPARE(f, std::string());
    QCOMPARE(r, std::string());
  }
};

// The tests run under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstObjectDescriptions)
#include "tst_objectdescriptions.moc"
