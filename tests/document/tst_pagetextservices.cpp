// Services on whole page texts: old texts, search, titles, style renumbering, placeholders, browse order.
#include <QtTest>
#include <random>

#include "common/HexText.h"
#include "document/KdxTestSupport.h"
#include "document/pagetext/OldPageText.h"
#include "document/pagetext/PageTextServices.h"
#include "platform/UserPrompts.h"

using namespace vellum;
using namespace kdxtest;

namespace {
// This tag spells out the whole font state, not only what changed, so the expected texts below
// repeat it in full wherever formatting falls back to the starting font.
const std::string kFont0 = "<Y c000000 F\"Times New Roman\" s12 y0 p0 >";
// The number keeps blue in its high byte while the header writes red first, so 0xFF0000 comes out
// as C0000FF. This opening header has no A field; the headers the converter writes later carry A0,
// A1 or A2.
const std::string kFirst = "<Z S0 C0000FF >";  // link colour blue (0x00FF0000)

// The text is stored exactly as given, so a caller that wants the closing 0 byte appends it.
// Version 1 marks the text as old tags, 2 as markup.
TKDXoggetto* Page(TKDXset& doc, const std::string& text, int version = 2) {
  TKDXoggetto* p = AddObject(doc, testoHtml);
  p->SetFirstStreamText(text);
  p->Record().SetU8(195, uint8_t(version));
  // These two values match the arguments oldTextConverts passes directly, so kFirst and kFont0
  // also fit texts converted on a page.
  p->Record().SetI32(89, 0);
  p->Record().SetI32(93, 0xFF0000);
  return p;
}

// A page without a first stream and one with an empty stream both give an empty string here.
std::string Text(const TKDXoggetto& p) { return p.FirstMemoryStream() ? p.FirstMemoryStream()->AsString() : std::string(); }
}  // namespace

// Qt Test runs each slot that has a _data partner once per row of that partner. Documents are
// locals of the slots, so no test depends on what another left behind.
class TstPageTextServices : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void oldTextConverts_data() {
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("markup");
    const QString f0 = QString::fromStdString(kFont0);
    const QString first = QString::fromStdString(kFirst);
    // Text in the starting font gets the opening header alone; a font tag appears only once
    // something has changed the font or started a new paragraph.
    QTest::newRow("plain") << "abc" << first + "abc";
    QTest::newRow("bold word") << "<B>bold</B> plain"
                               << first + "<Y c000000 F\"Times New Roman\" s12 y1 p0 >bold" + f0 + " plain";
    QTest::newRow("line break is a paragraph") << "a<BR>b" << first + "a<Z S0 A0 C0000FF >" + f0 + "b";
    // The indent is added to the centring and taken off again: A2, then A2 l40, then A2. A
    // paragraph change is written at once, even with no text before or after it.
    QTest::newRow("centre and indent") << "<CENTER>x<UL>y</UL>"
                                       << first + "<Z S0 A2 C0000FF >" + f0 + "x<Z S0 A2 l40 C0000FF >" + f0 +
                                              "y<Z S0 A2 C0000FF >" + f0;
    QTest::newRow("right division") << "<DIV ALIGN=RIGHT>r" << first + "<Z S0 A1 C0000FF >" + f0 + "r";
    // Font changes wait for text, so two FONT tags in a row give a single Y tag holding both the
    // colour and the size, with size 5 written as s19.
    QTest::newRow("colour and size, changes only pending")
        << "<FONT COLOR=#102030><FONT SIZE=5>w"
        << first + "<Y c102030 F\"Times New Roman\" s19 y0 p0 >w";
    QTest::newRow("typewriter font") << "<TT>t</TT>u"
                                     << first + "<Y c000000 F\"Courier New\" s12 y0 p0 >t" + f0 + "u";
    QTest::newRow("references and kept tags") << "a&amp;b<%><HR>\tc" << first + "a&amp;b<%><HR>\tc";
    // A "<" that finds no ">" is copied as it stands, up to the end of the text.
    QTest::newRow("unclosed tag kept") << "a<B" << first + "a<B";
  }
  // No row contains a <$...> marker, so the conversion gets by without a marker handler.
  void oldTextConverts() {
    QFETCH(QString, old);
    QFETCH(QString, markup);
    QCOMPARE(QString::fromStdString(ConvertOldPageText(old.toStdString(), 0, 0xFF0000, {})), markup);
  }

  // A 2 x 2 table: cell headers in style 1 until the last cell closes, then style 0 again.
  void oldTableCells() {
    // The handler hands the number back unchanged, which is why <$08000003> reappears as it was in
    // the expected text.
    auto handler = [](uint32_t n) { return OldTextMarker{n, tabellaHtml, 2, 4}; };
    // TF closes one cell and opens the next, and TE closes the last: three TF and one TE give the
    // four <T> below.
    const std::string out = ConvertOldPageText("x<$08000003>a<TF>b<TF>c<TF>d<TE>after", 0, 0xFF0000, handler);
    const std::string cell = "<Z S1 A2 C0000FF >" + kFont0;
    const std::string expected = kFirst + "x<Z S0 A0 C0000FF >" + kFont0 + "<$08000003>" + cell + "a<T>" + cell +
                                 "b<T>" + cell + "c<T>" + cell + "d<T><Z S0 A0 C0000FF >" + kFont0 + "after";
    QCOMPARE(QString::fromStdString(out), QString::fromStdString(expected));
  }

  // On a page: pictures become placed pictures, small form fields small objects; the page is stored as
  // version 2 and reads back converted.
  void oldPageConvertsAndSaves() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const std::string path = dir.filePath("old.kdx").toStdString();
    {
      // The inner block destroys this document before the file is read, so the checks after it see
      // only what was saved.
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* picture = AddObject(doc, immagine);
      picture->SetFirstStreamText("GIF89a");
      TKDXoggetto* field = AddObject(doc, inputStat);
      field->SetStatus(12);
      field->Record().SetStr(17, 79, "fld");
      // Markers name objects by their number in 8 hex digits. The bold ends before the first
      // marker, so the font tag is expected ahead of both.
      const std::string old = "<B>t</B><$" + IntToHexDigits(uint32_t(picture->Number()), 8) + "><$" +
                              IntToHexDigits(uint32_t(field->Number()), 8) + ">" + '\0';
      TKDXoggetto* page = Page(doc, old, 1);
      page->ConvertOldText();
      QCOMPARE(int(page->Record().U8(195)), 2);
      TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
      // The last small object is taken rather than a fixed index, so the test does not rely on how
      // many a new document already holds.
      TKDXoggetto* small = doc.GetObject(shortObj, doc.ObjectCount(shortObj) - 1);
      QVERIFY(placed && !placed->IsDeleted());
      // The placed picture's record refers to the picture by index, whereas markers in the text
      // use numbers; the two must not be mixed up.
      QCOMPARE(placed->Record().I32(0), picture->Index());
      QCOMPARE(small->Record().Str(17, 79), std::string("fld"));
      // The field may go because its data, such as the string at 17, was carried over. The picture
      // is still needed, since the placed one points to it.
      QVERIFY(field->IsDeleted());
      const std::string expected = kFirst + "<Y c000000 F\"Times New Roman\" s12 y1 p0 >t" + kFont0 + "<$" +
                                   IntToHexDigits(uint32_t(placed->Number()), 8) + "><$" +
                                   IntToHexDigits(uint32_t(small->Number()), 8) + ">" + '\0';
      QCOMPARE(Text(*page), expected);
      // A second page still of version 1 is converted while saving.
      Page(doc, std::string("<I>i") + '\0', 1);
      QVERIFY(doc.SaveToFile(path));
    }
    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    // The page converted during saving was added last, so it is the last of its kind in the file
    // too.
    TKDXoggetto* second = back.GetObject(testoHtml, back.ObjectCount(testoHtml) - 1);
    QCOMPARE(int(second->Record().U8(195)), 2);
    QCOMPARE(Text(*second), kFirst + "<Y c000000 F\"Times New Roman\" s12 y2 p0 >i" + '\0');
  }

  // The B words come second word first, as in the call. The answer is the word as it was asked
  // for, not as the page spells it, and an empty answer means no match.
  void search_data() {
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("a2");
    QTest::addColumn<QString>("b2");
    QTest::addColumn<QString>("b1");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found");
    QTest::newRow("ignoring case") << "alpha" << "beta" << "" << "" << 0 << "alpha";
    QTest::newRow("with case") << "alpha" << "beta" << "" << "" << 2 << "";
    QTest::newRow("capitals with case") << "Alpha" << "" << "" << "" << 2 << "Alpha";
    // Both words of a pair have to be on the page: "alpha" is there, but "gamma" is not, so the
    // pair fails.
    QTest::newRow("second word missing") << "alpha" << "gamma" << "" << "" << 0 << "";
    QTest::newRow("B pair when A fails") << "gamma" << "" << "" << "beta" << 0 << "beta";
    QTest::newRow("B pair takes A's place") << "" << "" << "" << "beta" << 0 << "beta";
    QTest::newRow("only A2") << "" << "beta" << "" << "" << 0 << "beta";
    QTest::newRow("only B2") << "" << "" << "beta" << "" << 0 << "beta";
    // The A pair fails on "gamma", and the lone second B word then moves up and is the one
    // answered.
    QTest::newRow("only B2 becomes B1") << "gamma" << "" << "beta" << "" << 0 << "beta";
    QTest::newRow("data blocks are not text") << "hidden" << "" << "" << "" << 0 << "";
    QTest::newRow("tags are not text") << "times" << "" << "" << "" << 0 << "";
    QTest::newRow("paragraphs split words") << "betadelta" << "" << "" << "" << 0 << "";
    // With no words at all the page does not count as a match.
    QTest::newRow("nothing asked") << "" << "" << "" << "" << 0 << "";
  }
  void search() {
    QFETCH(QString, a1);
    QFETCH(QString, a2);
    QFETCH(QString, b2);
    QFETCH(QString, b1);
    QFETCH(int, options);
    QFETCH(QString, found);
    TKDXset doc;
    TKDXoggetto* page = Page(doc, kFirst + kFont0 + "Alpha <D x>hidden<d> Beta<Z S0 >delta" + '\0');
    QCOMPARE(QString::fromStdString(page->MatchesSearch(a1.toStdString(), a2.toStdString(), options,
                                                        b2.toStdString(), b1.toStdString())),
             found);
  }

  void searchOldText() {
    TKDXset doc;
    TKDXoggetto* page = Page(doc, std::string("<B>Old</B> words") + '\0', 1);
    QCOMPARE(page->MatchesSearch("old", "", 0, "", ""), std::string("old"));
    QCOMPARE(page->MatchesSearch("b", "", 2, "", ""), std::string());
    // Byte 195 has to go on saying 1 while the stored text is still in the old form, because it
    // tells the two forms apart.
    QCOMPARE(int(page->Record().U8(195)), 1);  // searching changes nothing
  }

  // With case, the words are searched in the markup where it stands: a word is found across format
  // tags and paragraph breaks as the plain text has it, and never in a tag, a data block or after the
  // text's 0 byte.
  void searchWithCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("found");
    const QString y = QString::fromStdString(kFont0);
    QTest::newRow("across a format tag") << "<Z S0 >Ze" + y + "bra" << "Zebra" << true;
    QTest::newRow("across several short pieces") << "<Z S0 >Z" + y + "e" + y + "b" + y + "ra" << "Zebra" << true;
    QTest::newRow("across a data block") << "<Z S0 >Ze<D x>hidden<d>bra" << "Zebra" << true;
    QTest::newRow("across a paragraph") << "<Z S0 >end<Z S0 >next" << "end\r\nnext" << true;
    QTest::newRow("paragraph break alone") << "<Z S0 >a<Z S0 >b" << "\r\n" << true;
    // Even the header that opens the text counts as a line break, so "\r\na" matches right at the
    // start.
    QTest::newRow("line break before the first paragraph") << "<Z S0 >a" << "\r\na" << true;
    QTest::newRow("only inside a tag") << "<Z S0 >" + y + "Roman" << "Times" << false;
    QTest::newRow("in a tag and in the text") << "<Z S0 >" + y + "Times" << "Times" << true;
    // The word inside the font name must be passed over without ending the search, as the real
    // match "Ti" + "mes" comes later.
    QTest::newRow("in a tag, then across one") << "<Z S0 >" + y + "Ti" + y + "mes" << "Times" << true;
    QTest::newRow("spanning text and tag") << "<Z S0 >Zeb<Y ra >" << "Zebra" << false;
    QTest::newRow("only in a data block") << "<Z S0 >a<F Zebra<f>b" << "Zebra" << false;
    QTest::newRow("case differs") << "<Z S0 >zebra" << "Zebra" << false;
    QTest::newRow("one letter") << "<Z S0 >" + y + "q" << "q" << true;
    // The 0 is added as a QChar because a string literal would end at it. The stored text is "a",
    // a 0 byte, then "Zebra".
    QTest::newRow("after the end") << QString("<Z S0 >a") + QChar(0) + "Zebra" << "Zebra" << false;
    QTest::newRow("last characters") << "<Z S0 >xZebra" << "Zebra" << true;
    // A tag without its ">" hides the rest of the text, unlike in old texts, where it is kept as
    // text.
    QTest::newRow("unclosed tag") << "<Z S0 >ab<Y Zebra" << "Zebra" << false;
    // The match begun at the first "Ze" breaks off at the second, and the search has to start
    // again there to find "Ze" + "bra".
    QTest::newRow("prefix repeated before a tag") << "<Z S0 >ZeZe" + y + "bra" << "Zebra" << true;
  }
  void searchWithCase() {
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(bool, found);
    TKDXset doc;
    // Latin-1 gives one byte per character and keeps an embedded 0 byte.
    TKDXoggetto* page = Page(doc, text.toLatin1().toStdString() + '\0');
    const std::string w = word.toLatin1().toStdString();
    QCOMPARE(page->MatchesSearch(w, "", 2, "", ""), found ? w : std::string());
  }

  // A text without its closing 0 byte is searched to its last byte, with case and without.
  void searchTextWithoutItsZeroByte() {
    TKDXset doc;
    TKDXoggetto* page = Page(doc, "<Z S0 >Ze" + kFont0 + "bra");
    QCOMPARE(page->MatchesSearch("Zebra", "", 2, "", ""), std::string("Zebra"));
    QCOMPARE(page->MatchesSearch("zebra", "", 0, "", ""), std::string("zebra"));
    // The page's text ends one letter before the word does, so the comparison must stop at the
    // last byte.
    QCOMPARE(page->MatchesSearch("Zebras", "", 2, "", ""), std::string());
  }

  // Texts made of short pieces, tags and paragraphs at random, searched with case for short words:
  // the answer is the one the plain text gives.
  void searchWithCaseAgreesWithPlainText() {
    // The fixed seed yields the same texts on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    // Several tags and the data block contain "ab" themselves, so a search that looked inside them
    // would give a wrong answer. The 10 in the loop below is the length of this list and must
    // change with it.
    const char* pieces[] = {"ab", "a", "b", "ba", "aab", " ", "<Y s1 ab>", "<Z S0 >", "<D ab<d>", "<Y F\"ab\">"};
    const char* words[] = {"ab", "aba", "bab", "a\r\nb", "b\r\n", "abab", "aab", "bb", "b b"};
    TKDXset doc;
    for (int round = 0; round < 400; ++round) {
      std::string text;
      // k runs from at most 11 down to 0, which makes 1 to 12 pieces.
      for (int k = int(gen() % 12); k >= 0; --k) text += pieces[gen() % 10];
      std::string plain;  // tags out, a paragraph header a line break
      for (size_t i = 0; i < text.size();) {
        if (text[i] != '<') {
          plain += text[i++];
        } else if (text.compare(i, 2, "<D") == 0) {
          // The whole block is skipped up to and including its "<d>", so "<D ab<d>" adds nothing
          // to the plain text.
          i = text.find("<d>", i) + 3;
        } else {
          if (text[i + 1] == 'Z') plain += "\r\n";
          i = text.find('>', i) + 1;
        }
      }
      TKDXoggetto* page = Page(doc, text + '\0');
      for (const char* w : words) {
        const bool expected = plain.find(w) != std::string::npos;
        // An empty answer means not found, so emptiness and the expected result must differ.
        QVERIFY2(page->MatchesSearch(w, "", 2, "", "").empty() != expected, (text + " / " + w).c_str());
      }
    }
  }

  void titles_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString h = QString::fromStdString("<Z S0 >" + kFont0);
    const QString sixty(60, QChar('x'));
    // A first paragraph over 35 characters is the title by itself: "more" is not joined on, and
    // all 60 characters stay, being under the cut at 71.
    QTest::newRow("first piece over 35") << "Untitled 4" << h + sixty + "<Z S0 >more" << sixty;
    // Short paragraphs are joined with blanks until there is enough: "Ab cd" with 5 characters
    // takes another, while "Ab cd efghij" with 12 leaves "no" out.
    QTest::newRow("short paragraphs joined") << "Untitled 4" << h + "Ab" + h + "cd" + h + "efghij" + h + "no"
                                             << "Ab cd efghij";
    QTest::newRow("leading blanks, three blanks cut") << "Untitled" << h + "  Go   away" << "Go";
    // The literal is split after \x94 because the following "c" would otherwise be read as another
    // hex digit of the escape.
    QTest::newRow("references made safe") << "Untitled" << h + "a &lt;b&gt; &amp; \"c\"" << QString::fromLatin1("a [b] + \x94" "c\x94");
    QTest::newRow("titled page keeps its title") << "Mine" << h + "words here" << "Mine";
    QTest::newRow("empty text keeps the title") << "Untitled 9" << h << "Untitled 9";
    QTest::newRow("cut to 71") << "Untitled" << h + QString(80, QChar('y')) << QString(71, QChar('y'));
  }
  void titles() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TKDXset doc;
    TKDXoggetto* page = Page(doc, text.toLatin1().toStdString() + '\0');
    // The name must be set before the call, since the present title decides whether the text may
    // replace it.
    page->SetName(title.toLatin1().toStdString());
    page->TitleFromText();
    QCOMPARE(QString::fromLatin1(page->GetName().c_str()), expected);
  }

  // The group is at 77 and the number at 79. Pages are created in the order 5, 1, 2, so following
  // the index instead of the number would fail. At either end of a group a page answers its own
  // index.
  void browseOrder() {
    TKDXset doc;
    auto page = [&](int group, int number) {
      TKDXoggetto* p = Page(doc, "");
      p->Record().SetI16(77, int16_t(group));
      p->Record().SetI16(79, int16_t(number));
      return p;
    };
    TKDXoggetto* p5 = page(1, 5);
    TKDXoggetto* p1 = page(1, 1);
    TKDXoggetto* p2 = page(1, 2);
    TKDXoggetto* other = page(2, 3);
    TKDXoggetto* unnumbered = page(1, -1);
    // Number 4 would come between 2 and 5, so the step from 2 to 5 shows that a deleted page is
    // passed over.
    TKDXoggetto* deleted = page(1, 4);
    deleted->ResetToDefaults();
    QCOMPARE(p2->NextSlide(), p5->Index());
    QCOMPARE(p5->PreviousSlide(), p2->Index());
    QCOMPARE(p2->PreviousSlide(), p1->Index());
    QCOMPARE(p1->PreviousSlide(), p1->Index());
    QCOMPARE(p5->NextSlide(), p5->Index());
    QCOMPARE(other->NextSlide(), other->Index());
    QCOMPARE(unnumbered->NextSlide(), unnumbered->Index());
  }

  void renumberStyle() {
    ScriptedPrompts prompts;
    TKDXset doc;
    doc.NewDocument();
    // S31 begins with the digit searched for, so the whole number must be compared, not just its
    // start.
    TKDXoggetto* page = Page(doc, "<Z S3 A0 >a<Z S31 >b<Z S3 >c");
    // Starting from version 0 makes it visible that renumbering stamps the page with the
    // document's version.
    page->SetVersion(0);
    QVERIFY(RenumberStyle(*page, 3, 7));
    QCOMPARE(Text(*page), std::string("<Z S7 A0 >a<Z S31 >b<Z S7 >c"));
    QCOMPARE(page->GetVersion(), doc.Header().DocVersion());
    // A header whose number runs on without a blank is left and the call fails.
    TKDXoggetto* bad = Page(doc, "<Z S3 >a<Z S1234567890123456>b");
    QVERIFY(!RenumberStyle(*bad, 3, 4));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Truncated line! (page \"" + bad->GetName() + "\")"});
    // A false result does not mean the page is untouched: the header before the bad one has
    // already become S4.
    QCOMPARE(Text(*bad), std::string("<Z S4 >a<Z S1234567890123456>b"));
  }

  void placeholders() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* target = Page(doc, "");
    auto name = std::make_unique<TMemoryStream>();
    name->WriteI32(0);
    name->WriteI32(4);
    // The length 4 written before it cuts "Intro" to "Intr", which the holder's "INTR" matches
    // regardless of case.
    name->WriteBuffer("Intro", 4);  // import name "Intr"
    target->SetSecondStream(std::move(name));
    TKDXoggetto* holder = AddObject(doc, speclink);
    holder->SetStatus(6);
    holder->SetFirstStreamText("INTR");
    TKDXoggetto* missing = AddObject(doc, speclink);
    missing->SetStatus(6);
    missing->SetFirstStreamText("nowhere");
    QCOMPARE(holder->PlaceholderTarget(), target);
    // A placeholder whose name is not found answers itself, so callers tell failure by comparing
    // with the object they asked.
    QCOMPARE(missing->PlaceholderTarget(), missing);
    TKDXoggetto* marker = AddObject(doc, shortObj);
    marker->SetStatus(13);
    // Here the placeholder is named in the marker's record, not in the page text. Resolving
    // therefore changes the record and leaves the marker's own number in the text.
    marker->Record().SetI32(5, holder->Number());
    TKDXoggetto* jump = AddObject(doc, speclink);
    jump->SetStatus(1);
    jump->Record().SetI32(13, 0x00FFFFF0);  // names nothing
    auto hex = [](const TKDXoggetto* o) { return IntToHexDigits(uint32_t(o->Number()), 8); };
    TKDXoggetto* page = Page(doc, "<Z S0 >x<$" + hex(holder) + ">y<$" + hex(marker) + "><$" + hex(jump) + "><$" +
                                      hex(missing) + ">");
    ResolvePagePlaceholders(*page);
    QCOMPARE(Text(*page), "<Z S0 >x<$" + hex(target) + ">y<$" + hex(marker) + "><$" + hex(jump) + "><$" +
                              hex(missing) + ">");
    QCOMPARE(marker->Record().I32(5), target->Number());
    // A jump to a number that names nothing is set to -1, while its marker stays in the page.
    QCOMPARE(jump->Record().I32(13), -1);
    TKDXoggetto* empty = AddObject(doc, testoHtml);
    empty->SetFirstStream(nullptr);
    ResolvePagePlaceholders(*empty);
    // A page without any text stream ends up with a minimal text, one paragraph header and the
    // closing 0 byte.
    QCOMPARE(Text(*empty), std::string("<Z S0 >") + '\0');
  }
};

// The guiless main creates a QCoreApplication, so the tests run without a window system. The moc
// file is included after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TstPageTextServices)
#include "tst_pagetextservices.moc"
