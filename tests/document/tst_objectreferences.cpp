// References between objects (asking, collecting, dropping), name/value lists, attributes and form data.
#include <QtTest>
#include <cctype>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "common/HexText.h"
#include "document/KdxTestSupport.h"
#include "document/pagetext/PageTextServices.h"
#include "document/TOvPropLoader.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;

namespace {
// Eight digits, the width the markers in page text and attributes use. The cast to unsigned makes
// -1 come out as ffffffff, which is what a dropped marker holds.
std::string Hex(ObjectNumber n) { return IntToHexDigits(uint32_t(n), 8); }
// An object without a first stream reads as empty text, so a comparison fails instead of following
// a null pointer.
std::string Text(const TKDXoggetto& p) { return p.FirstMemoryStream() ? p.FirstMemoryStream()->AsString() : std::string(); }

// Builds a page that refers to nothing, so that a test sees only the reference it then sets
// itself. Byte 195 is 2 here; queriesLeaveOldPages sets it to 1 to get an old page.
TKDXoggetto* Page(TKDXset& doc, const std::string& text = "<Z S0 >") {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetFirstStreamText(text);
  p->Record().SetU8(195, 2);
  // These fields must hold -1 and not 0, because object indexes start at 0 and a zero in the
  // background field at 85 would name the first picture.
  for (int off : {85, 227, 231, 235}) p->Record().SetI32(off, -1);
  // Twenty keyword slots of four bytes, at 105, 109 and so on up to 181, each emptied with -1 for
  // the same reason.
  for (int k = 0; k < 20; ++k) p->Record().SetI32(105 + 4 * k, -1);
  return p;
}

TKDXoggetto* Live(TKDXset& doc, int kind, int status) {
  TKDXoggetto* o = AddObject(doc, kind);
  o->SetStatus(uint8_t(status));
  return o;
}

// Whether one reading of o for every number of its e-book's objects (and the extra ones) answers each
// number as RefersTo does; why names the first that differs.
bool AnswersAsOneByOne(const TKDXoggetto& o, std::unordered_set<ObjectNumber> asked, std::string& why) {
  // The object must belong to a document, since the numbers to ask about are taken from its owner.
  const TKDXset& doc = *o.Owner();
  // Adds the number of every object in the document, o itself included, so a wrong extra answer is
  // noticed as well as a missing one. The set is passed by value, so the caller's copy does not
  // grow.
  for (int kind = 0; kind < kKindListCount; ++kind)
    for (int32_t i = 0; i < doc.ObjectCount(kind); ++i) asked.insert(MakeObjectNumber(kind, i));
  const std::unordered_map<ObjectNumber, uint8_t> codes = o.ReferenceCodes(asked);
  for (ObjectNumber n : asked) {
    const auto it = codes.find(n);
    // A number missing from the map counts as 0, the answer RefersTo gives for no reference.
    const int together = it == codes.end() ? 0 : it->second;
    // An entry holding 0 fails too: a number without a reference has to be left out of the map,
    // not listed with code 0.
    if (together != o.RefersTo(n) || (it != codes.end() && it->second == 0)) {
      why = Hex(n) + ": " + std::to_string(together) + " instead of " + std::to_string(o.RefersTo(n));
      return false;
    }
  }
  return true;
}

// Builds the stream of name/value lines that a custom object or its instance keeps. With
// fileListBytes at 0 or more, a byte count and that many zero bytes come first: 4 writes the
// number 4, one zero number, then the lines. Pass a multiple of 4, or the count will not match
// what is written. The default of -1 leaves the list out, as the instance's stream needs.
std::unique_ptr<TMemoryStream> PropertyStream(const std::vector<std::string>& lines, int32_t fileListBytes = -1) {
  auto s = std::make_unique<TMemoryStream>();
  if (fileListBytes >= 0) {
    s->WriteI32(fileListBytes);
    for (int i = 0; i < fileListBytes / 4; ++i) s->WriteI32(0);
  }
  WritePropertyLines(*s, lines);
  return s;
}
}  // namespace

// Checks the answers of RefersTo, ReferenceCodes, CollectReferences and DropReferencesTo, then the
// attribute and form field methods. References are planted by writing record fields at fixed
// offsets or marker text into streams, so the offsets here must follow the record layouts. The
// class has no fields and each test makes its own document, so tests do not depend on one
// another's order. Within a test the order of creation matters, because it decides the objects'
// indexes and numbers.
class TstObjectReferences : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each way of referring is answered with its code; dropping the referred object removes the reference.
  void refersToAndDrop() {
    struct Case {
      const char* name;
      // The answer expected from RefersTo before the drop. It tells which way of referring was
      // found, so two cases may share a code.
      int code;
      // The answer expected after DropReferencesTo; 0 means the reference is gone.
      int codeAfterDrop;
      // Builds the referring object and answers it with the number it refers to.
      std::function<TKDXoggetto*(TKDXset&, ObjectNumber&)> build;
      // Further checks on what the drop left behind. It may be empty, so it is tested before the
      // call.
      std::function<void(TKDXoggetto*, ObjectNumber)> afterDrop;
    };
    const std::vector<Case> cases = {
        {"keyword slot", 1, 1,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, keyword, 0)->Number();
           TKDXoggetto* p = Page(d);
           // Slot 7 lies at 105 + 4 * 7 = 133 and holds the keyword's index, not its full number.
           // This reference survives the drop, which is why the code afterwards is still 1.
           p->Record().SetI32(105 + 4 * 7, IndexOfNumber(n));
           return p;
         }, {}},
        {"page background", 2, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, immagine, 0)->Number();
           TKDXoggetto* p = Page(d);
           // The background is stored as an index as well, while the header page and timed change
           // fields below hold whole object numbers.
           p->Record().SetI32(85, IndexOfNumber(n));
           return p;
         },
         [](TKDXoggetto* o, ObjectNumber) { QCOMPARE(o->Record().I32(85), -1); }},
        {"table cell background", 3, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, immagine, 0)->Number();
           TKDXoggetto* t = Live(d, tabellaHtml, 2);
           t->Record().SetU8(93, 1);
           t->Record().SetU8(94, 2);
           Bytes cells(8, 0);
           cells.i32(0, 7);
           // The second of two four-byte cell entries carries the picture as 0x3000000 plus its
           // index, so index 0 is stored as 0x3000000. The first entry is a plain 7, so the search
           // has to go past it to find the picture.
           cells.i32(4, 0x3000000 + IndexOfNumber(n));
           t->SetFirstStream(std::make_unique<TMemoryStream>(cells.b));
           return t;
         }, {}},
        {"header page", 4, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* p = Page(d);
           p->Record().SetI32(231, n);
           return p;
         }, {}},
        {"timed change", 5, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* p = Page(d);
           p->Record().SetI32(227, n);
           return p;
         }, {}},
        {"reference marker", 6, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* l = Live(d, internetLink, 7);
           // Four zero bytes stand before the attribute text in the second stream. The drop keeps
           // the attribute and only overwrites the number in its marker with ffffffff.
           const std::string attrs = std::string(4, '\0') + "href=\"!RefP:" + Hex(n) + "\"";
           l->SetSecondStream(Mem(attrs));
           return l;
         },
         [](TKDXoggetto* o, ObjectNumber) { QVERIFY(Second(*o).find("!RefP:ffffffff") != std::string::npos); }},
        {"media picture", 7, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, immagine, 0)->Number();
           TKDXoggetto* m = Live(d, multiMedia, 1);
           m->Record().SetI32(21, n);
           return m;
         }, {}},
        {"floating frame page", 8, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* f = Live(d, inputStat, 18);
           f->Record().SetI32(108, n);
           // The neighbouring field is emptied so that only the one at 108 can give the answer.
           f->Record().SetI32(112, -1);
           return f;
         }, {}},
        {"button link through a jump", 9, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* jump = Live(d, speclink, 1);
           jump->Record().SetI32(13, n);
           TKDXoggetto* b = Live(d, bottoneCGI, 1);
           // The button holds the number of a jump and the jump holds the page, so RefersTo has to
           // follow one object further. It answers 9 here, not the 10 that the jump gives when
           // asked itself.
           b->Record().SetI32(181, jump->Number());
           b->Record().SetI32(177, -1);
           return b;
         },
         // The button keeps its jump; the jump loses its target.
         [](TKDXoggetto* o, ObjectNumber) {
           TKDXoggetto* jump = o->Owner()->ObjectByNumber(o->Record().I32(181));
           QVERIFY(jump);
           QCOMPARE(jump->Record().I32(13), -1);
         }},
        {"jump", 10, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* jump = Live(d, speclink, 1);
           jump->Record().SetI32(13, n);
           return jump;
         }, {}},
        {"picture area", 11, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, internetLink, 7)->Number();
           TKDXoggetto* p = Live(d, immagineNew, 1);
           // Areas are 16 bytes apart from offset 73, so area 29 has its link at 73 + 464 = 537.
           p->Record().SetI32(73 + 16 * 29, n);
           return p;
         }, {}},
        {"link marker", 12, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, internetLink, 7)->Number();
           TKDXoggetto* m = Live(d, shortObj, 13);
           m->Record().SetI32(5, n);
           return m;
         }, {}},
        {"custom object file", 13, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, genLink, 4)->Number();
           TKDXoggetto* c = Live(d, custom, 1);
           Bytes list(12, 0);
           // The list starts with its length in bytes: 8 stands for the two numbers that follow.
           // The wanted file is the second one, so looking at the first alone would miss it.
           list.i32(0, 8);
           list.i32(4, 0x03000077);
           list.i32(8, n);
           c->SetFirstStream(std::make_unique<TMemoryStream>(list.b));
           return c;
         }, {}},
        {"media source", 14, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, genLink, 4)->Number();
           TKDXoggetto* m = Live(d, multiMedia, 2);
           m->Record().SetI32(17, n);
           // Offset 21 is the picture field of the media picture case; emptied, it leaves the
           // source at 17 as the only reference.
           m->Record().SetI32(21, -1);
           return m;
         }, {}},
        {"custom instance page property", 15, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* proto = Live(d, custom, 1);
           // The prototype declares the properties and their types, the instance only gives
           // values. The instance finds the prototype through its field at 17, and the names match
           // although one says Target and the other target.
           proto->SetFirstStream(PropertyStream({"Title", "1", "Target", "6"}, 4));
           TKDXoggetto* m = Live(d, multiMedia, 6);
           m->Record().SetI32(17, proto->Number());
           // The page number is written as decimal text here, not in the eight hex digits of a
           // marker. After the drop the line stays and its value becomes -1.
           m->SetFirstStream(PropertyStream({"title", "x", "target", std::to_string(n)}));
           return m;
         },
         [](TKDXoggetto* o, ObjectNumber) {
           TMemoryStream values(o->FirstMemoryStream()->Bytes());
           // Kept in a variable because the preprocessor would split a braced list at its commas
           // and hand QCOMPARE too many arguments.
           const std::vector<std::string> expected = {"title", "x", "target", "-1"};
           QCOMPARE(ReadPropertyLines(values), expected);
         }},
        {"name/value block", 16, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* b = Live(d, dbloc, 7);
           // Of the five fields from 47 to 63 only the last holds a number, so the search has to
           // reach the end of the row.
           for (int off : {47, 51, 55, 59}) b->Record().SetI32(off, -1);
           b->Record().SetI32(63, n);
           return b;
         }, {}},
        {"page text marker", 1, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, internetLink, 7)->Number();
           // The same link is marked twice, and the drop has to overwrite both markers.
           return Page(d, "<Z S0 >a<$" + Hex(n) + ">b<$" + Hex(n) + ">");
         },
         [](TKDXoggetto* o, ObjectNumber) { QCOMPARE(Text(*o), std::string("<Z S0 >a<$ffffffff>b<$ffffffff>")); }},
        {"picture only through a placed picture", 1, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Live(d, immagine, 0)->Number();
           TKDXoggetto* placed = Live(d, immagineNew, 1);
           // The page text names the placed picture, which in turn holds the index of the real
           // one. Dropping the real picture blanks the marker and also deletes the placed picture,
           // which would have nothing left to show.
           placed->Record().SetI32(0, IndexOfNumber(n));
           return Page(d, "<Z S0 >x<$" + Hex(placed->Number()) + ">");
         },
         [](TKDXoggetto* o, ObjectNumber) {
           QCOMPARE(Text(*o), std::string("<Z S0 >x<$ffffffff>"));
           QVERIFY(o->Owner()->GetObject(immagineNew, 0)->IsDeleted());
         }},
        {"jump in a page to a deleted page", 10, 0,
         [](TKDXset& d, ObjectNumber& n) {
           n = Page(d)->Number();
           TKDXoggetto* jump = Live(d, speclink, 1);
           jump->Record().SetI32(13, n);
           // The marker names the jump, not the page, so the answer is the jump's code 10. The
           // drop leaves the marker in the text and clears only the jump's target.
           return Page(d, "<Z S0 ><$" + Hex(jump->Number()) + ">");
         },
         [](TKDXoggetto* o, ObjectNumber) {
           QCOMPARE(Text(*o), "<Z S0 ><$" + Hex(MakeObjectNumber(speclink, 0)) + ">");
           QCOMPARE(o->Owner()->GetObject(speclink, 0)->Record().I32(13), -1);
         }},
    };
    for (const Case& c : cases) {
      ScriptedPrompts prompts;
      // A new document for each case keeps the indexes starting at 0, which the checks that fetch
      // object 0 of a kind rely on.
      TKDXset doc;
      ObjectNumber n = -1;
      TKDXoggetto* o = c.build(doc, n);
      QVERIFY2(int(o->RefersTo(n)) == c.code, c.name);
      QVERIFY2(o->RefersTo(n ^ 0x10) == 0, c.name);  // another object of the kind
      std::string why;
      // The altered number belongs to no object of this small document, so it has to be handed
      // over as an extra one.
      QVERIFY2(AnswersAsOneByOne(*o, {n ^ 0x10}, why), (std::string(c.name) + ": " + why).c_str());
      o->DropReferencesTo(n);
      QVERIFY2(int(o->RefersTo(n)) == c.codeAfterDrop, c.name);
      QVERIFY2(AnswersAsOneByOne(*o, {n ^ 0x10}, why), (std::string(c.name) + " after the drop: " + why).c_str());
      if (c.afterDrop) c.afterDrop(o, n);
    }
  }

  // One page naming many objects in several ways at once, some twice: one reading answers every number
  // of the e-book as asking each on its own does (the first way RefersTo finds wins, a marker does not
  // stand for a keyword, reference markers are matched as written).
  void oneReadingForManyNumbers() {
    TKDXset doc;
    TKDXoggetto* headerPage = Page(doc);
    TKDXoggetto* markedPage = Page(doc);
    TKDXoggetto* jumpedTo = Page(doc);
    std::vector<TKDXoggetto*> links;
    for (int i = 0; i < 12; ++i) links.push_back(Live(doc, internetLink, 7));  // the 11th's number has a letter
    TKDXoggetto* held = Live(doc, keyword, 0);
    held->SetName("held");
    TKDXoggetto* marked = Live(doc, keyword, 0);
    marked->SetName("marked");
    TKDXoggetto* backdrop = Live(doc, immagine, 0);
    TKDXoggetto* shown = Live(doc, immagine, 0);
    TKDXoggetto* placedBackdrop = Live(doc, immagineNew, 1);
    // This placed picture shows the page's own background, so that picture is reached in two ways.
    // The expected answer is 2, for the background, not 1, for the marker.
    placedBackdrop->Record().SetI32(0, backdrop->Index());
    TKDXoggetto* placedShown = Live(doc, immagineNew, 1);
    placedShown->Record().SetI32(0, shown->Index());
    // Area 3 lies at 73 + 48 = 121. The page reaches this link only through the placed picture,
    // which gives code 11.
    placedShown->Record().SetI32(73 + 16 * 3, links[1]->Number());
    TKDXoggetto* jump = Live(doc, speclink, 1);
    jump->Record().SetI32(13, jumpedTo->Number());
    // The number of the link at index 10 is written with capital letters in its marker. Since
    // markers are matched as written, that link must not be found. The check that follows makes
    // sure the two spellings differ at all.
    std::string upper = Hex(links[10]->Number());
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    QVERIFY(upper != Hex(links[10]->Number()));
    TKDXoggetto* page = Page(doc, "<Z S0 >" + std::string("<$") + Hex(placedBackdrop->Number()) + "><$" +
                                      Hex(placedShown->Number()) + "><$" + Hex(marked->Number()) + "><$" +
                                      Hex(jump->Number()) + "><$" + Hex(jump->Number()) + "><$" + Hex(links[0]->Number()) + ">");
    page->SetSecondStream(Mem(std::string(4, '\0') + "a=\"!RefL:" + upper + "\" b=\"!RefP:" + Hex(markedPage->Number()) + "\""));
    page->Record().SetI32(105 + 4 * 3, held->Index());
    page->Record().SetI32(85, backdrop->Index());
    page->Record().SetI32(231, headerPage->Number());
    // The same page is both header page and timed change; the expected code is 5, so the timed
    // change is found first.
    page->Record().SetI32(227, headerPage->Number());
    // Ten numbers are asked and eight expected back. The keyword named only by a text marker and
    // the link with the capital letters must be absent.
    const std::unordered_map<ObjectNumber, uint8_t> codes = page->ReferenceCodes(
        {held->Number(), marked->Number(), backdrop->Number(), shown->Number(), headerPage->Number(), markedPage->Number(),
         jumpedTo->Number(), links[0]->Number(), links[1]->Number(), links[10]->Number()});
    const std::unordered_map<ObjectNumber, uint8_t> expected = {
        {held->Number(), 1},       {backdrop->Number(), 2},   {shown->Number(), 1},     {headerPage->Number(), 5},
        {markedPage->Number(), 6}, {jumpedTo->Number(), 10}, {links[0]->Number(), 1}, {links[1]->Number(), 11}};
    for (const auto& [n, code] : expected)
      QVERIFY2(codes.count(n) && codes.at(n) == code, (Hex(n) + " answers " + std::to_string(codes.count(n) ? codes.at(n) : 0)).c_str());
    // The loop above only finds missing or wrong codes; comparing the sizes catches entries that
    // should not be there.
    QCOMPARE(codes.size(), expected.size());
    for (TKDXoggetto* o : {page, placedShown, jump, links[0]}) {
      std::string why;
      QVERIFY2(AnswersAsOneByOne(*o, {}, why), why.c_str());
    }
  }

  // An old page is asked through a converted copy: it answers, and stays as it is.
  void queriesLeaveOldPages() {
    TKDXset doc;
    TKDXoggetto* link = Live(doc, internetLink, 7);
    const std::string old = "<B>x</B><$" + Hex(link->Number()) + ">";
    TKDXoggetto* page = Page(doc, old);
    // Turns the page into an old one. Both this byte and the text are compared after the queries,
    // so a conversion done in place would show.
    page->Record().SetU8(195, 1);
    QCOMPARE(int(page->RefersTo(link->Number())), 1);
    std::vector<ObjectNumber> list;
    page->CollectReferences(list);
    QCOMPARE(list, std::vector<ObjectNumber>{link->Number()});
    QCOMPARE(int(page->Record().U8(195)), 1);
    QCOMPARE(Text(*page), old);
  }

  // Collects what a page finally leads to. The jump is replaced by its target and the shortObj
  // marker by its file, and the picture is not listed. The link stands twice in the text and the
  // file is reached both by the marker and by an attribute, yet each appears once. The order of
  // the list is compared as well.
  void collectReferences() {
    TKDXset doc;
    TKDXoggetto* target = Page(doc);
    TKDXoggetto* header = Page(doc);
    TKDXoggetto* link = Live(doc, internetLink, 7);
    TKDXoggetto* file = Live(doc, genLink, 4);
    TKDXoggetto* picture = Live(doc, immagine, 0);
    TKDXoggetto* jump = Live(doc, speclink, 1);
    jump->Record().SetI32(13, target->Number());
    TKDXoggetto* marker = Live(doc, shortObj, 13);
    marker->Record().SetI32(5, file->Number());
    TKDXoggetto* page = Page(doc, "<Z S0 ><$" + Hex(link->Number()) + "><$" + Hex(picture->Number()) + "><$" +
                                      Hex(jump->Number()) + "><$" + Hex(marker->Number()) + "><$" +
                                      Hex(link->Number()) + ">");
    page->Record().SetI32(231, header->Number());
    page->SetSecondStream(Mem(std::string(4, '\0') + "a=\"!RefF:" + Hex(file->Number()) + "\""));
    std::vector<ObjectNumber> list;
    page->CollectReferences(list);
    const std::vector<ObjectNumber> expected = {file->Number(), link->Number(), target->Number(), header->Number()};
    QCOMPARE(list, expected);
  }

  // A length larger than the stream must not lead to reading past its end. The number that is
  // really there is still found with code 13. The drop then reports the error to the user, clears
  // that number and keeps the stream at 8 bytes.
  void customObjectListTooLong() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* file = Live(doc, genLink, 4);
    TKDXoggetto* c = Live(doc, custom, 1);
    Bytes list(8, 0);
    list.i32(0, 4000);  // claims far more numbers than the stream holds
    list.i32(4, file->Number());
    c->SetFirstStream(std::make_unique<TMemoryStream>(list.b));
    QCOMPARE(int(c->RefersTo(file->Number())), 13);
    c->DropReferencesTo(file->Number());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Error in custom comp."});
    QCOMPARE(c->FirstMemoryStream()->Size(), int64_t(8));
    QCOMPARE(int(c->RefersTo(file->Number())), 0);
  }

  void headerReferencesDropped() {
    TKDXset doc;
    doc.NewDocument();
    TKDXoggetto* page = Page(doc);
    doc.Header().SetSummaryPage(page->Number());
    doc.Header().SetHeaderPage(page->Number());
    // The drop is called on another page that refers to nothing, yet the document header is
    // cleared too. The two fields have different empty values: 0 for the summary page and -1 for
    // the header page.
    Page(doc)->DropReferencesTo(page->Number());
    QCOMPARE(doc.Header().SummaryPage(), 0);
    QCOMPARE(doc.Header().HeaderPage(), -1);
  }

  void attributesRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "x";
    // Written out unescaped, this value would end at its first quote and add an onclick attribute.
    // The test therefore also asks for onclick and expects nothing.
    QTest::newRow("quote cannot start an attribute") << "a\" onclick=\"evil()";
    QTest::newRow("equals sign") << "k=v=w";
    // The value already contains an entity, which must come back as the same text and not turned
    // into a quote.
    QTest::newRow("single quotes and references") << "it's &quot; & <b>";
    QTest::newRow("empty") << "";
  }
  void attributesRoundTrip() {
    QFETCH(QString, value);
    TKDXset doc;
    for (int kind : {internetLink, inputStat, testoHtml}) {
      TKDXoggetto* o = Live(doc, kind, kind == testoHtml ? 0 : 1);
      // The header starts with 6, the bytes that follow it: a four-byte name length of 2 and the
      // name ab. The size 10 is given because the zero bytes would otherwise end the string early.
      // Setting attributes must leave this name readable, which is checked last in the loop.
      if (kind == testoHtml) o->SetSecondStream(Mem(std::string("\x06\0\0\0\x02\0\0\0ab", 10)));  // a header
      QVERIFY(o->SetAttribute("Title", "first"));
      // The names are written in one case and read in another, and setting the second attribute
      // must not disturb the first.
      QVERIFY(o->SetAttribute("NAME", value.toStdString()));
      QCOMPARE(QString::fromStdString(o->GetAttribute("name")), value);
      QCOMPARE(o->GetAttribute("title"), std::string("first"));
      QCOMPARE(o->GetAttribute("onclick"), std::string());
      if (kind == testoHtml) QCOMPARE(PageImportName(*o), std::string("ab"));
    }
  }

  void attributeRules() {
    TKDXset doc;
    TKDXoggetto* o = Live(doc, bottoneCGI, 1);
    o->SetAttribute("name", "one");
    // For this kind a second value is added behind the first, not put in its place: reading gives
    // the last one, while allfields shows both pairs.
    o->SetAttribute("name", "two");
    QCOMPARE(o->GetAttribute("name"), std::string("two"));
    QCOMPARE(o->GetAttribute("allfields"), std::string("name=\"one\" name=\"two\""));
    // A line break is kept as the bytes 2 and 3 and is also read back that way, so the stored text
    // still has one pair per line.
    o->SetAttribute("text", "l1\r\nl2");
    QCOMPARE(o->GetAttribute("text"), std::string("l1\x02\x03l2"));
    // Pairs written by hand: single quotes, bare values, a line holding a name alone is replaced.
    o->SetSecondStream(Mem(std::string(4, '\0') + "a='x y' b=z\r\nchecked\r\n"));
    QCOMPARE(o->GetAttribute("a"), std::string("x y"));
    QCOMPARE(o->GetAttribute("B"), std::string("z"));
    o->SetAttribute("checked", "yes");
    QCOMPARE(o->GetAttribute("allfields"), std::string("a='x y' b=z\r\nchecked=\"yes\"\r\n"));
    TKDXoggetto* c = Live(doc, custom, 1);
    // A custom object accepts the call and answers true, but reading the attribute afterwards
    // gives an empty string.
    QVERIFY(c->SetAttribute("a", "b"));
    QCOMPARE(c->GetAttribute("a"), std::string());
  }

  void formData() {
    TKDXset doc;
    TKDXoggetto* block = Live(doc, dbloc, 7);
    block->SetName("Cart");
    block->SetValue("item", "say \"hi\"");
    block->SetValue("n", "2");
    block->SetAttribute("extra", "1");
    TMemoryStream out;
    block->WriteFieldList(out);
    // The values come first in the order they were set, then the name in lower case, then the
    // attributes. Quotes inside a value become entities, and no line break follows the last pair.
    QCOMPARE(out.AsString(), std::string("item=\"say &quot;hi&quot;\"\r\nn=\"2\"\r\n_idname=\"cart\"\r\nextra=\"1\""));
    TKDXoggetto* start = Live(doc, inizioForm, 1);
    // Without a name attribute the field name is made from a prefix and the index, which is -1
    // when none is given. Once the attribute is set, it is used alone.
    QCOMPARE(start->GetFieldName(), std::string("formstart-1"));
    QCOMPARE(start->GetFieldName(12), std::string("formstart12"));
    start->SetAttribute("name", "order");
    QCOMPARE(start->GetFieldName(), std::string("order"));
    QCOMPARE(Live(doc, keyword, 0)->GetFieldName(), std::string());
    // A block without a name is sent under its view's registry index.
    TKDXoggetto* unnamed = Live(doc, dbloc, 2);
    unnamed->SetName("");
    TMemoryStream shown;
    // The same index, 5, must give the same name in the written list and in GetFieldName.
    unnamed->WriteFieldList(shown, 5);
    QCOMPARE(unnamed->GetFieldName(5), std::string("element5"));
    QVERIFY(shown.AsString().find("_idname=\"element5\"\r\n") != std::string::npos);
    TKDXoggetto* field = Live(doc, inputStat, 3);
    field->SetName("");
    QCOMPARE(field->GetFieldName(), std::string("element-1"));
  }
};

// Runs the tests with a core application only, so no display is needed. The moc file has to be
// included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TstObjectReferences)
#include "tst_objectreferences.moc"
