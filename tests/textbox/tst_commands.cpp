// Editing commands over a box's text: the markup each leaves, its undo steps, and undo byte for byte.
#include <QtTest>
#include <map>
#include <set>
#include <variant>

#include "BoxFixture.h"
#include "document/TKDXoggetto.h"
#include "platform/UserPrompts.h"
#include "text/ParagraphMarkup.h"
#include "textbox/undo/DeletionSnapshot.h"
#include "textbox/undo/ParagraphsSnapshot.h"
#include "textbox/formats/TKDXTextAttributes.h"

using namespace vellum;
using vellum::test::BoxFixture;
using vellum::test::Markup;
using vellum::test::ParaSpec;

namespace {

// Objects the box made views for live in the box; freed ones are no longer found.
struct LiveObjects : test::FakeObjects {
  // References the box has freed. CreateInlineView takes a number out again when the object comes
  // back under it, so a restored object is found as before.
  std::set<int32_t> dead;
  // A freed reference is refused before the base class is asked, so kind stays untouched in that
  // case.
  bool FindInline(int32_t ref, int32_t& kind) override {
    return !dead.count(ref) && test::FakeObjects::FindInline(ref, kind);
  }
};

// A box text that keeps its own undo history of snapshots.
struct CommandText : BoxText {
  // One of the two snapshots is set, picked by the step kind in RecordStep. Undo depends on that:
  // when paragraphs is null it uses deletion without a further check.
  struct Step {
    std::string caption;
    std::unique_ptr<ParagraphsSnapshot> paragraphs;
    std::unique_ptr<DeletionSnapshot> deletion;
  };
  std::vector<Step> steps;
  LiveObjects objects;
  // Owns the object models by reference number. InlineModel hands out plain pointers into this
  // map, and they dangle once FreeInlineObject has erased the entry.
  std::map<int32_t, std::unique_ptr<TKDXoggetto>> models;
  // The references in the order they were freed, repeats included: an object that is freed,
  // restored and freed again appears twice.
  std::vector<int32_t> freed;
  bool quotes = false;
  // Next number for a new object. The tests compare with 100 literally, so changing the start
  // breaks them.
  int32_t nextRef = 100;

  // The snapshot is built from the box at the moment of this call, so a command has to call it
  // before changing the text. Called later, undo would give back the edited text.
  void RecordStep(StepKind kind, const std::string& caption) override {
    Step s;
    s.caption = caption;
    if (kind == StepKind::Paragraphs) s.paragraphs = std::make_unique<ParagraphsSnapshot>(*this);
    else s.deletion = std::make_unique<DeletionSnapshot>(*this);
    steps.push_back(std::move(s));
  }
  // A selection is stored just with a newest step of the paragraphs kind. With an empty history,
  // or after a deletion step, the call does nothing.
  void SetStepSelection(ParaChar a, ParaChar b) override {
    if (!steps.empty() && steps.back().paragraphs) steps.back().paragraphs->SetSelection(a, b);
  }
  TKDXoggetto* InlineModel(int32_t ref) const override {
    auto it = models.find(ref);
    return it == models.end() ? nullptr : it->second.get();
  }
  // Destroys the model and marks the number as dead, so that neither InlineModel nor FindInline
  // knows it from here on.
  void FreeInlineObject(int32_t ref) override {
    freed.push_back(ref);
    models.erase(ref);
    objects.dead.insert(ref);
  }
  // A negative ref asks for a new number: the first gives 100, the next 101. With a ref of 0 or
  // more the object goes in under that number, which is how undo keeps the references in the text
  // valid.
  int32_t CreateInlineView(std::unique_ptr<TKDXoggetto> o, int32_t ref) override {
    if (ref < 0) ref = nextRef++;
    models[ref] = std::move(o);
    objects.dead.erase(ref);
    return ref;
  }
  bool AutoEngQuote() const override { return quotes; }

  // Needs at least one step, as back() on an empty vector is undefined. The step is moved out and
  // popped before the restore, so the history is already one shorter while Restore works on the
  // box.
  void Undo() {
    Step s = std::move(steps.back());
    steps.pop_back();
    if (s.paragraphs) s.paragraphs->Restore(*this);
    else s.deletion->Restore(*this);
  }
  QStringList Captions() const {
    QStringList l;
    for (const Step& s : steps) l << QString::fromStdString(s.caption);
    return l;
  }
  // An inline object or a table reads as one blank here, so a paragraph given as "#" shows up as "
  // " in the expected lists.
  QStringList Texts() const {
    QStringList l;
    for (int32_t i = 0; i < Count(); ++i) l << QString::fromLatin1(Paragraph(i)->Text().c_str());
    return l;
  }
  // Anchor and End are pulled to the new caret as well, so no end of an old selection is left
  // behind. EndRuns makes the next typing open an undo step of its own.
  void Caret(int32_t p, int32_t c) {
    ClearSelection();
    SetCaret(MeasurePos(ParaChar{p, c}));
    Anchor = End = CaretPos();
    TextAttributes().EndRuns();
  }
  // InsertChar works at the caret, and the caret is moved on here after each character; without
  // that "xyz" would not come out in order. The cast keeps codes above 127 from turning negative.
  void Type(const std::string& s) {
    for (const char ch : s) {
      GetTextAttributes()->InsertChar(static_cast<unsigned char>(ch));
      MoveCaretRight();
    }
  }
};

// The layout gets raw pointers to t.objects, so a Scene must stay where it was built. The fixture
// is declared before the text and therefore outlives it.
struct Scene {
  BoxFixture f;
  CommandText t;
  explicit Scene(const std::vector<ParaSpec>& specs) {
    f.Fill(t, specs);
    // Both lookups go to the same LiveObjects, so a freed reference disappears for the two of them
    // at once.
    t.Layout().objects = &t.objects;
    t.Layout().inlines = &t.objects;
    // Table paragraphs of the fixture name object 7: give it a model so it counts as live.
    t.models[test::FakeObjects::kTable] = std::make_unique<TKDXoggetto>();
    t.models[test::FakeObjects::kTable]->SetKind(tabellaHtml);
  }
};

}  // namespace

// Test slots build their own Scene, so no undo history, freed list or pending format passes from
// one to the next. For undo, Markup taken before the command is compared with Markup after it.
class TstCommands : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void typingRunIsOneStep() {
    Scene s({{"abcd"}, {"efgh"}});
    const std::string before = Markup(s.t);
    s.t.Caret(0, 2);
    s.t.Type("xyz");
    QCOMPARE(s.t.Texts(), (QStringList{"abxyzcd", "efgh"}));
    // The caret went in at 2 and moved on by three characters.
    QCOMPARE(s.t.CaretParaChar(), (ParaChar{0, 5}));
    QCOMPARE(s.t.Captions(), (QStringList{"Text insertion"}));
    const std::string afterFirstRun = Markup(s.t);
    s.t.Caret(1, 0);  // moving the caret ends the run
    s.t.Type("q");
    QCOMPARE(s.t.Captions(), (QStringList{"Text insertion", "Text insertion"}));
    // This takes back just the "q" of the second run; the "xyz" of the first has to survive until
    // the next Undo.
    s.t.Undo();
    QCOMPARE(Markup(s.t), afterFirstRun);
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);
    // Paragraphs are stacked without a gap, and a restore has to leave their positions right as
    // well as their text.
    QCOMPARE(s.t.Paragraph(1)->Top(), s.t.Paragraph(0)->Bottom() + 1);
  }

  // A plain character here is 10 wide and 12 high with an ascent of 10. As a subscript its height
  // becomes 12 * 3 / 2 = 18 and the ascent stays; as a superscript the height stays and the ascent
  // becomes 10 + 12 / 2 = 16.
  void typedCharacterIsMeasured_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("ascent");
    QTest::newRow("normal") << 0 << 12 << 10;
    QTest::newRow("subscript one and a half times as high") << 1 << 18 << 10;
    QTest::newRow("superscript ascent grows by half the height") << 2 << 12 << 16;
  }
  void typedCharacterIsMeasured() {
    QFETCH(int, position);
    Scene s({{"ab"}});
    // With the pair b, c drawn 3 closer, an unformatted "c" after "b" measures 10 - 3 = 7. With a
    // position it has its own format and keeps the full 10.
    s.f.measurer.SetKerning('b', 'c', -3);
    s.t.Caret(0, 2);
    auto& ta = s.t.TextAttributes();
    // Position 0 leaves the pending format empty, so that row tests a character without a format
    // of its own.
    if (position) {
      ta.Pending.hasPosition = true;
      ta.Pending.position = static_cast<uint8_t>(position);
    }
    s.t.Type("c");
    const TKDXcharRec& r = s.t.Paragraph(0)->Records()[2];
    QTEST(r.height, "height");
    QTEST(r.ascent, "ascent");
    // A character without its own format is measured as a pair with the one before it.
    QCOMPARE(r.width, position ? 10 : 7);
    // The typed character uses up the pending format; left in place, it would count again for the
    // next one.
    QVERIFY(!ta.Pending.Any());
  }

  void pendingFormatKeepsTheTextAfter() {
    Scene s({{"abcd"}});
    s.t.Caret(0, 2);
    s.t.TextAttributes().Pending.hasStyle = true;
    s.t.TextAttributes().Pending.style = fsBold;
    s.t.Type("X");
    const TKDXparag& p = *s.t.Paragraph(0);
    // A record's format is an index into the paragraph's Formats(), and a negative one means no
    // format of its own. Record 2 is the new "X"; record 3 is the old "c", which is checked for a
    // negative index before the cast.
    QCOMPARE(p.Formats()[static_cast<size_t>(p.Records()[2].format)].Style(), uint8_t(fsBold));
    // The character after the caret got the look it had before, so it does not turn bold.
    QVERIFY(p.Records()[3].format >= 0);
    QCOMPARE(p.Formats()[static_cast<size_t>(p.Records()[3].format)].Style(), uint8_t(0));
  }

  // 34 and 39 are the plain double quote and apostrophe; 147, 148, 145 and 146 are the opening and
  // closing forms as in Windows-1252. The character before the caret decides which form is stored.
  void typographicQuotes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("double quote at the start opens") << "ab" << 0 << 34 << 147;
    QTest::newRow("double quote after a letter closes") << "ab" << 1 << 34 << 148;
    QTest::newRow("apostrophe after a blank opens") << "a b" << 2 << 39 << 145;
    QTest::newRow("apostrophe after a letter closes") << "ab" << 1 << 39 << 146;
  }
  void typographicQuotes() {
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, typed);
    Scene s({{text.toStdString()}});
    s.t.quotes = true;
    s.t.Caret(0, at);
    s.t.Type(std::string(1, static_cast<char>(typed)));
    QTEST(int(static_cast<unsigned char>(s.t.Paragraph(0)->Text()[static_cast<size_t>(at)])), "stored");
    // With the option off the same key goes in at the same place and pushes the typographic quote
    // to the right, so index "at" now holds the plain code.
    s.t.quotes = false;
    s.t.Caret(0, at);
    s.t.Type(std::string(1, static_cast<char>(typed)));
    QCOMPARE(int(static_cast<unsigned char>(s.t.Paragraph(0)->Text()[static_cast<size_t>(at)])), typed);
  }

  void typingBeforeATableMakesAParagraph() {
    // A table paragraph takes no typed text, so a paragraph for "x" is made in front of it and the
    // table moves from index 1 to 2. That costs two steps, one for the paragraph and one for the
    // typing.
    Scene s({{"ab"}, {"#"}});
    s.t.Caret(1, 0);
    s.t.Type("x");
    QCOMPARE(s.t.Texts(), (QStringList{"ab", "x", " "}));
    QVERIFY(s.t.IsTableParagraph(2));
    QCOMPARE(s.t.Captions(), (QStringList{"Paragraph insertion", "Text insertion"}));
  }

  void deleteAcrossParagraphs() {
    Scene s({{"abcd"}, {"efgh"}, {"ijkl"}});
    const std::string before = Markup(s.t);
    // The end of a selection is exclusive: "cd", "efgh" and "i" go, and the rests "ab" and "jkl"
    // join into one paragraph.
    s.t.SelectRange({0, 2}, {2, 1});
    s.t.GetTextAttributes()->DeleteSelection();
    QCOMPARE(s.t.Texts(), (QStringList{"abjkl"}));
    QVERIFY(!s.t.SelExists);
    QCOMPARE(s.t.CaretParaChar(), (ParaChar{0, 2}));
    QCOMPARE(s.t.Captions(), (QStringList{"Selection deletion"}));
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);
    QVERIFY(s.t.SelExists);
    QCOMPARE(s.t.GetSelStart(), (ParaChar{0, 2}));
    QCOMPARE(s.t.GetSelEnd(), (ParaChar{2, 1}));
  }

  void deleteFromAParagraphStartKeepsTheLastParagraph() {
    Scene s({{"abcd"}, {"efgh"}, {"ijkl"}});
    // Just the last paragraph is aligned right, so finding that alignment after the deletion shows
    // whose format survived. With the selection starting at character 0 nothing is left of the
    // first paragraph.
    s.t.Paragraph(2)->Format().SetAlignment(alRight);
    const std::string before = Markup(s.t);
    s.t.SelectRange({0, 0}, {2, 2});
    s.t.GetTextAttributes()->DeleteSelection();
    QCOMPARE(s.t.Texts(), (QStringList{"kl"}));
    QCOMPARE(s.t.Paragraph(0)->Format().Alignment(), uint8_t(alRight));
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);
  }

  void deleteUpToATableDoesNotJoin() {
    Scene s({{"abcd"}, {"ef"}, {"#"}, {"gh"}});
    const std::string before = Markup(s.t);
    // The selection ends at the very start of the table, so "cd" and the whole paragraph "ef" go.
    // The table cannot be joined to "ab" and stays a paragraph of its own, one index higher up.
    s.t.SelectRange({0, 2}, {2, 0});
    s.t.GetTextAttributes()->DeleteSelection();
    QCOMPARE(s.t.Texts(), (QStringList{"ab", " ", "gh"}));
    QVERIFY(s.t.IsTableParagraph(1));
    QCOMPARE(s.t.Paragraph(1)->Top(), s.t.Paragraph(0)->Bottom() + 1);
    s.t.Undo();
    QCOMPARE(s.t.Texts(), (QStringList{"abcd", "ef", " ", "gh"}));
    QCOMPARE(Markup(s.t), before);
  }

  void deletionRuns() {
    Scene s({{"abcdefgh"}});
    // Deletions by the keys (one character each) run on in one step.
    s.t.SelectRange({0, 1}, {0, 2});
    s.t.GetTextAttributes()->DeleteSelection(true);
    // After the first deletion the text is "acdefgh", where 3 to 5 is "ef"; that leaves "acdgh".
    s.t.SelectRange({0, 3}, {0, 5});
    s.t.GetTextAttributes()->DeleteSelection(true);
    QCOMPARE(s.t.Texts(), (QStringList{"acdgh"}));
    QCOMPARE(s.t.Captions(), (QStringList{"Selection deletion"}));
    // Undoing the run's one step gives back the text before both deletions.
    s.t.Undo();
    QCOMPARE(s.t.Texts(), (QStringList{"abcdefgh"}));

    // A selected inline object always makes its own step, and undo brings it back under its index.
    s.t.Caret(0, 2);
    auto picture = std::make_unique<TKDXoggetto>();
    picture->SetKind(immagineNew);
    picture->SetName("pic");
    s.t.GetTextAttributes()->InsertObject(std::move(picture), false);
    QCOMPARE(s.t.InlineObjectAt(0, 2), 100);
    const std::string withObject = Markup(s.t);
    s.t.SelectRange({0, 2}, {0, 3});
    s.t.GetTextAttributes()->DeleteSelection();
    s.t.SelectRange({0, 0}, {0, 1});
    s.t.GetTextAttributes()->DeleteSelection();
    QCOMPARE(s.t.Captions(), (QStringList{"Object insertion", "Object deletion", "Selection deletion"}));
    // The object was freed once, by its deletion. The later deletion of "a" frees nothing.
    QCOMPARE(s.t.freed, (std::vector<int32_t>{100}));
    // The first Undo brings back "a", the second the picture with its model.
    s.t.Undo();
    s.t.Undo();
    QCOMPARE(Markup(s.t), withObject);
    QVERIFY(s.t.InlineModel(100));
    QCOMPARE(s.t.InlineModel(100)->GetName(), std::string("pic"));
    // Undoing the insertion takes the restored picture out again, so 100 is freed a second time.
    s.t.Undo();
    QCOMPARE(s.t.Texts(), (QStringList{"abcdefgh"}));
    QCOMPARE(s.t.freed, (std::vector<int32_t>{100, 100}));
  }

  void deleteWithoutSelection() {
    Scene s({{"abc"}});
    // The prompts object is not passed to the box; it collects the messages by being alive while
    // the command runs.
    ScriptedPrompts prompts;
    s.t.Caret(0, 1);
    s.t.GetTextAttributes()->DeleteSelection();
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"SelectionMustExists"}));
    QVERIFY(s.t.Captions().isEmpty());
    // The refused command must not leave an update open.
    QCOMPARE(s.t.UpdateCount(), 0);
  }

  // Wherever the text is split, the caret ends at the start of the second part, {1, 0}, also when
  // one of the parts is empty.
  void insertParagraph_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("middle") << 2 << QStringList{"ab", "cd", "z"};
    QTest::newRow("start leaves an empty paragraph before") << 0 << QStringList{"", "abcd", "z"};
    QTest::newRow("end") << 4 << QStringList{"abcd", "", "z"};
  }
  void insertParagraph() {
    QFETCH(int, at);
    Scene s({{"abcd"}, {"z"}});
    // The alignment is set before the split, and both parts must carry it afterwards.
    s.t.Paragraph(0)->Format().SetAlignment(alCenter);
    const std::string before = Markup(s.t);
    s.t.Caret(0, at);
    s.t.GetTextAttributes()->InsertParagraph();
    QTEST(s.t.Texts(), "texts");
    QCOMPARE(s.t.CaretParaChar(), (ParaChar{1, 0}));
    QCOMPARE(s.t.Paragraph(0)->Format().Alignment(), uint8_t(alCenter));
    QCOMPARE(s.t.Paragraph(1)->Format().Alignment(), uint8_t(alCenter));
    QCOMPARE(s.t.Paragraph(2)->Top(), s.t.Paragraph(1)->Bottom() + 1);
    QCOMPARE(s.t.Captions(), (QStringList{"Paragraph insertion"}));
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);
    QCOMPARE(s.t.Count(), 2);
  }

  void joinKeepsTheFirstParagraphFormat() {
    Scene s({{"ab"}, {"cd"}});
    s.t.Paragraph(0)->Format().SetAlignment(alRight);
    s.t.Caret(1, 0);
    s.t.TextAttributes().Pending.hasStyle = true;
    s.t.TextAttributes().Pending.style = fsItalic;
    s.t.Type("X");
    TKDXparag* j = s.t.TextAttributes().JoinParagraphs(0, 1);
    QVERIFY(j);
    QCOMPARE(s.t.Texts(), (QStringList{"abXcd"}));
    QCOMPARE(j->Format().Alignment(), uint8_t(alRight));
    TMyFont f;
    int32_t link = -1;
    // After the join "X" is character 2, so a caret at 3 has it just before. Its italic look has
    // to come along from the second paragraph's format list into the first's.
    s.t.Caret(0, 3);
    s.t.TextAttributes().FormatAt(f, link, fcBeforeCaret);
    QCOMPARE(f.Style, uint8_t(fsItalic));
  }

  void replaceSelection() {
    Scene s({{"abcdefg"}});
    TKDXparag& p = *s.t.Paragraph(0);
    // Characters 1 and 2 carry their own looks; the link runs over the whole selection.
    TKDXFontStyle bold;
    bold.SetBaseStyle(p.Format().Base());
    bold.SetStyle(fsBold);
    TKDXFontStyle under = bold;
    under.SetStyle(fsUnderline);
    // AddFormat returns the index of the format in this paragraph's list, and the record stores
    // that index. An index from another paragraph would name a different look.
    p.Records().SetFormat(1, p.AddFormat(bold));
    p.Records().SetFormat(2, p.AddFormat(under));
    for (int k = 1; k < 6; ++k) p.Records().SetLink(k, 42);
    // Taken after the formats and links are set, so undo has to bring those back too and not just
    // the letters.
    const std::string before = Markup(s.t);

    s.t.SelectRange({0, 1}, {0, 6});
    // The new characters take over the looks of the old ones by position: "X" gets the bold of
    // "b", "Y" the underline of "c". The other three selected characters go, and the selection
    // shrinks to 1 to 3.
    s.t.GetTextAttributes()->ReplaceSelection("XY");
    QCOMPARE(s.t.Texts(), (QStringList{"aXYg"}));
    QCOMPARE(s.t.GetSelStart(), (ParaChar{0, 1}));
    QCOMPARE(s.t.GetSelEnd(), (ParaChar{0, 3}));
    TMyFont f;
    int32_t link = -1;
    s.t.Caret(0, 2);
    s.t.TextAttributes().FormatAt(f, link, fcBeforeCaret);
    QCOMPARE(f.Style, uint8_t(fsBold));
    s.t.TextAttributes().FormatAt(f, link, fcAtCaret);
    QCOMPARE(f.Style, uint8_t(fsUnderline));
    // The character after the selection keeps the look it had (the underline ran into it).
    s.t.TextAttributes().FormatAt(f, link, fcAfterCaret);
    QCOMPARE(f.Style, uint8_t(fsUnderline));
    QCOMPARE(s.t.Captions(), (QStringList{"Replace selection with: XY"}));
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);

    s.t.SelectRange({0, 1}, {0, 6});
    // Seven characters replace five, so two have no old character at their position. Record 7, the
    // last of them, must still carry link 42, and the selection ends at 1 + 7 = 8.
    s.t.GetTextAttributes()->ReplaceSelection("1234567");
    QCOMPARE(s.t.Texts(), (QStringList{"a1234567g"}));
    QCOMPARE(s.t.Paragraph(0)->Records()[7].link, 42);
    QCOMPARE(s.t.Paragraph(0)->Records()[6].width, 10);
    QCOMPARE(s.t.GetSelEnd(), (ParaChar{0, 8}));
  }

  // An empty replacement deletes the selection in one step; a selection over two paragraphs is refused.
  void replaceThatChangesNothingRecordsNothing() {
    Scene s({{"abc"}, {"def"}});
    ScriptedPrompts prompts;
    // Start and end are the same, so nothing is selected and no step may be recorded.
    s.t.SelectRange({0, 1}, {0, 1});
    s.t.GetTextAttributes()->ReplaceSelection("x");
    QVERIFY(s.t.Captions().isEmpty());
    s.t.SelectRange({0, 1}, {0, 2});
    s.t.GetTextAttributes()->ReplaceSelection("");
    QCOMPARE(s.t.Texts(), (QStringList{"ac", "def"}));
    QCOMPARE(s.t.Captions(), (QStringList{"Replace selection with: "}));
    s.t.Undo();
    QCOMPARE(s.t.Texts(), (QStringList{"abc", "def"}));
    // Counted after the undo, so the refused call below is measured against the history as it
    // stands now.
    const int steps = s.t.Captions().size();
    s.t.SelectRange({0, 1}, {1, 1});
    s.t.GetTextAttributes()->ReplaceSelection("x");
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"This function is not available for words that are not wholly within one paragraph."});
    QCOMPARE(s.t.Captions().size(), steps);
    QCOMPARE(s.t.Texts(), (QStringList{"abc", "def"}));
    QCOMPARE(s.t.GetSelEnd(), (ParaChar{1, 1}));
  }

  void insertObject() {
    Scene s({{"abcd"}, {"z"}});
    const std::string before = Markup(s.t);
    s.t.Caret(0, 2);
    auto picture = std::make_unique<TKDXoggetto>();
    picture->SetKind(immagineNew);
    // The object takes one character of the text, a blank at index 2 whose record is 20 wide where
    // a plain letter has 10.
    QVERIFY(s.t.GetTextAttributes()->InsertObject(std::move(picture), true));
    QCOMPARE(s.t.Texts(), (QStringList{"ab cd", "z"}));
    const TKDXcharRec& r = s.t.Paragraph(0)->Records()[2];
    QCOMPARE(r.width, 20);
    QCOMPARE(s.t.InlineObjectAt(0, 2), 100);
    QCOMPARE(s.t.Captions(), (QStringList{"Object insertion"}));
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);
    QCOMPARE(s.t.freed, (std::vector<int32_t>{100}));
  }

  void insertPageIndex() {
    Scene s({{"abcd"}});
    const std::string before = Markup(s.t);
    TKDXoggetto page;
    page.SetKind(testoHtml);
    page.SetName("Second page");
    s.t.Caret(0, 2);
    // The part up to the dot does not appear in the text. The first entry has no object, so it
    // shows its own "First" without a link; the second shows the page's name instead of "x" and
    // links to the page's number.
    s.t.GetTextAttributes()->InsertPageIndex({{"1.First", nullptr}, {"2.x", &page}}, 0, "");
    QCOMPARE(s.t.Texts(), (QStringList{"ab", "First", "Second page", "cd"}));
    const int32_t m1 = s.t.Paragraph(1)->Format().LeftMargin();
    QCOMPARE(s.t.Paragraph(2)->Format().LeftMargin() - m1, 38);  // 10 mm at 96 pixels an inch
    QCOMPARE(s.t.Paragraph(1)->Records()[0].link, -1);
    QCOMPARE(s.t.Paragraph(2)->Records()[0].link, page.Number());
    QCOMPARE(s.t.Paragraph(2)->Records().back().link, page.Number());
    QCOMPARE(s.t.GetSelStart(), (ParaChar{1, 0}));
    // The selection ends at the start of "cd" and so covers both index paragraphs completely.
    QCOMPARE(s.t.GetSelEnd(), (ParaChar{3, 0}));
    QCOMPARE(s.t.Captions(), (QStringList{"Paragraph insertion", "Paragraph insertion"}));
    s.t.Undo();
    s.t.Undo();
    QCOMPARE(Markup(s.t), before);
  }

  void selectedText() {
    Scene s({{"abcd"}, {"efgh"}, {"ijkl"}});
    s.t.SelectRange({0, 2}, {2, 1});
    // The paragraphs are put together without a separator: "cd", "efgh" and "i" give "cdefghi".
    QCOMPARE(s.t.TextAttributes().GetSelText(), std::string("cdefghi"));
    s.t.SelectRange({1, 1}, {1, 3});
    QCOMPARE(s.t.TextAttributes().GetSelText(), std::string("fg"));
  }
};

// Runs on a QCoreApplication, so nothing in these tests may create widgets or anything else that
// needs a GUI application.
QTEST_GUILESS_MAIN(TstCommands)
#include "tst_commands.moc"
