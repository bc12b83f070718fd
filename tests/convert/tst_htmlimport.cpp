// The HTML import: text, formats and paragraphs, the HEAD, character sets, links and placeholder links,
// comments and scripts, style sheets and old markers, files outside the page's folder, damaged input,
// the listing of linked files, the round trip through the export and pages written by real peers.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

#include "convert/ConversionProgress.h"
#include "convert/html/HtmlReader.h"
#include "convert/html/PageMarkers.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/rtf/TKDXtortf.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/RtfBook.h"
#include "support/TestFiles.h"
#include "text/StyleRecord.h"

using namespace vellum;
using namespace kdxtest;

namespace {

// The format tag of plain text: black Times New Roman, size 12, no style bits, position 0. It is
// the same text that Y("Times New Roman", 12, 0) builds, so a change in the order or spacing of
// the tag's fields must be made in both.
const std::string kPlain = "<Y c000000 F\"Times New Roman\" s12 y0 p0 >";
// The style bits add up: 1 is bold, 2 italic, 4 underline and 8 strike-out, so 3 is bold italic
// and 12 both lines. Position 1 is a subscript and 2 a superscript. The colour is written red
// first, as in HTML, unlike the integers kept in the records.
std::string Y(const std::string& font, int size, int bits, int position = 0, const std::string& colour = "000000") {
  return "<Y c" + colour + " F\"" + font + "\" s" + std::to_string(size) + " y" + std::to_string(bits) + " p" + std::to_string(position) + " >";
}

// Succeeds only when the program started, ended within ms and returned 0. A program that can't
// start or runs too long fails in waitForFinished, and the exit status is tested before the exit
// code because the code means nothing after a crash. On failure out is left as it was and the
// program's error output goes to the test log.
bool Run(const QString& program, const QStringList& arguments, QByteArray& out, int ms = 180000) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning() << program << arguments << p.readAllStandardError();
    return false;
  }
  out = p.readAllStandardOutput();
  return true;
}

// The kinds of objects referred to by a page's markup, in order ("link", "place", "comment" ...).
std::vector<std::string> ReferredKinds(TKDXset& doc, const std::string& markup) {
  std::vector<std::string> out;
  // A reference is "<$" followed by eight hex digits of the object's number. The search goes on
  // two characters later, so references that stand directly one after another are all found.
  for (size_t at = markup.find("<$"); at != std::string::npos; at = markup.find("<$", at + 2)) {
    const TKDXoggetto* o = doc.ObjectByNumber(static_cast<ObjectNumber>(ParseHex8(markup.substr(at + 2, 8))));
    // A number without an object is listed as "none" rather than skipped, so that a dangling
    // reference changes the list and fails the comparison.
    if (!o) out.push_back("none");
    else if (o->Kind() == internetLink) out.push_back("link:" + o->GetName());
    else if (o->Kind() == speclink) out.push_back("place");
    else if (o->Kind() == testoHtml) out.push_back("page:" + std::to_string(o->Index()));
    else if (o->Kind() == shortObj) out.push_back("short" + std::to_string(o->Status()));
    else out.push_back("kind" + std::to_string(o->Kind()));
  }
  return out;
}

// The numbering of each paragraph tag of a markup (0 when the tag gives none).
// Each paragraph's numbering and the number it starts its list again with (0: it counts on).
std::vector<std::pair<int, int>> Numberings(const std::string& markup) {
  std::vector<std::pair<int, int>> out;
  for (size_t at = markup.find("<Z "); at != std::string::npos; at = markup.find("<Z ", at + 1)) {
    // Only the text up to the tag's own '>' is searched, so an N in the paragraph's words or in a
    // following format tag is not taken for a numbering.
    const std::string tag = markup.substr(at, markup.find('>', at) - at);
    // Case tells the two values apart: " N" is the kind of numbering and " n" the number to start
    // at. "<Z S0 A0 N6 l40 n3 >" gives {6, 3}, and "<Z S0 A0 l70 >" gives {0, 0}. atoi stops at
    // the blank after the digits.
    const size_t n = tag.find(" N"), start = tag.find(" n");
    out.emplace_back(n == std::string::npos ? 0 : std::atoi(tag.c_str() + n + 2),
                     start == std::string::npos ? 0 : std::atoi(tag.c_str() + start + 2));
  }
  return out;
}

// Reads the file name stored in the page's second stream: four bytes are passed over, the next
// four hold the length in the machine's byte order, and the name follows from offset 8. The stream
// must hold at least those 8 bytes, as nothing here checks it.
std::string PageImportNameOf(const TKDXoggetto& page) {
  const std::string s = page.SecondStream()->AsString();
  int32_t n = 0;
  std::memcpy(&n, s.data() + 4, 4);
  return s.substr(8, static_cast<size_t>(n));
}

// Flattened paragraphs with each format given before the first character other than a blank that has
// it: the export moves a format change past the blank before it, so a blank's format is not kept.
std::vector<std::string> FormatsOfCharacters(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // The text starts after the second '|'; what stands before it is copied unchanged. A line with
    // no bar at all also ends up as npos, because npos + 1 wraps to 0 and the second search finds
    // nothing either.
    const size_t head = line.find('|', line.find('|') + 1);
    if (head == std::string::npos) {
      out.push_back(line);
      continue;
    }
    std::string s = line.substr(0, head + 1), current, shown;
    // A format in brackets is only remembered here and written out later, before the next
    // character that is not a blank. So "[A]a[B] b[A]" becomes "[A]a [B]b": the change moves past
    // the blank, and the last format, which no character has, disappears. Each '[' is taken as the
    // start of a format.
    for (size_t i = head + 1; i < line.size(); ++i) {
      if (line[i] == '[') {
        const size_t close = line.find(']', i);
        current = line.substr(i, close + 1 - i);
        i = close;
      } else if (line[i] == ' ') {
        s += ' ';
      } else {
        // Comparing with the format last written also drops a repeated one, so two runs of the
        // same format read the same as one run.
        if (current != shown) s += current;
        shown = current;
        s += line[i];
      }
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace

// Qt Test runs the private slots one by one and feeds a slot from its "_data" companion where
// there is one. Each test makes its own document and converter, but dir_ is shared by the whole
// run: files written by one test are still there in the next, and a test that uses a name again
// replaces the file.
class TstHtmlImport : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const std::string& name) { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // Imports html as one file of the folder; the page made, or nullptr.
  TKDXoggetto* Import(TKDXset& doc, TKDXtoHtml& conv, const std::string& html, const std::string& name = "in.html") {
    testfiles::WriteFile(Path(name), html);
    // The converter works on the document this pointer names, so it must be set before
    // ImportFiles. The tests declare the document before the converter, which makes the converter
    // go first when both are destroyed.
    conv.LinkedKDXset = &doc;
    const int32_t made = conv.ImportFiles({Path(name)}, 0);
    return made < 0 ? nullptr : doc.GetObject(testoHtml, made);
  }
  // Builds a fresh document for each call, so style and object numbers in the result do not depend
  // on earlier rows. If no page is made, the returned text differs from any markup and the
  // comparison shows it.
  std::string ImportMarkup(const std::string& html) {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    TKDXoggetto* p = Import(doc, conv, html);
    return p ? PageText(*p) : std::string("(no page)");
  }

 private Q_SLOTS:
  // Each row gives the whole markup expected, not a part of it, so an extra paragraph or a
  // repeated format tag fails as surely as wrong text does. Every paragraph tag is followed by the
  // full format, which is why z and kPlain come in pairs.
  void textAndFormats_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("markup");
    const std::string z = "<Z S0 A0 >";
    // Goes through std::string and QByteArray so that the bytes above 127 in the expected
    // Windows-1252 text arrive unchanged. A QString would decode them first.
    auto row = [](const char* name, const std::string& html, const std::string& markup) {
      QTest::newRow(name) << QByteArray::fromStdString(html) << QByteArray::fromStdString(markup);
    };
    // A closing </P> starts a new paragraph at once, so markup that ends with one has an empty
    // paragraph at its end. The opening <P> adds nothing here because no text came before it.
    row("paragraph and reference", "<P>Hello &amp; world</P>", z + kPlain + "Hello &amp; world" + z + kPlain);
    row("blanks collapse, none leads", "<P>\n   a  \n\n b</P>", z + kPlain + "a b" + z + kPlain);
    // The closing tag and the next opening tag give one paragraph each, so an empty one stands
    // between a and b. The line feed between the tags is blank space at the start of a paragraph
    // and leaves no trace.
    row("empty paragraph between paragraphs", "<P>a</P>\n<P>b</P>", z + kPlain + "a" + z + kPlain + z + kPlain + "b" + z + kPlain);
    // With text in front of it, a lone <P> has the effect of both tags: it ends the paragraph of a
    // and leaves an empty one before b.
    row("paragraph with text ends one", "a<P>b", z + kPlain + "a" + z + kPlain + z + kPlain + "b");
    // The bits run 1, 3, 1, 0. </B> comes while <I> is innermost, so it takes off the italic and "
    // italic" is left bold; </I> then closes the <B>. The tag's name does not decide which of the
    // two is closed.
    row("closing tag closes the innermost character element", "<B>bold <I>both</B> italic</I> plain",
        z + Y("Times New Roman", 12, 1) + "bold " + Y("Times New Roman", 12, 3) + "both" + Y("Times New Roman", 12, 1) +
            " italic" + kPlain + " plain");
    row("em is italic, strong bold", "<EM>e</EM><STRONG>s</STRONG>",
        z + Y("Times New Roman", 12, 2) + "e" + kPlain + Y("Times New Roman", 12, 1) + "s" + kPlain);
    // Elements that each draw a line add their lines up, in whichever order they nest.
    row("strike around underline", "<STRIKE><U>both</U></STRIKE> plain",
        z + Y("Times New Roman", 12, 12) + "both" + Y("Times New Roman", 12, 8) + kPlain + " plain");
    row("underline around s", "<u>u <s>both</s></u>",
        z + Y("Times New Roman", 12, 4) + "u " + Y("Times New Roman", 12, 12) + "both" + Y("Times New Roman", 12, 4) + kPlain);
    row("del in bold", "<b><del>gone</del></b>",
        z + Y("Times New Roman", 12, 9) + "gone" + Y("Times New Roman", 12, 1) + kPlain);
    // Items leave their number or bullet room in the margin (30 pixels a level), so that it is drawn whole.
    row("bullet item", "<UL><LI>one</UL>", z + kPlain + "<Z S0 A0 N10 l40 >" + kPlain + "one" + z + kPlain);
    // An item's paragraph ends the item, not the list: no paragraph comes between items, or between an item
    // and the list inside it, and one ends the list.
    row("numbered items", "<ol><li>one</li><li><p>two</p></li></ol>x",
        z + kPlain + "<Z S0 A0 N6 l40 >" + kPlain + "one" + "<Z S0 A0 N6 l40 >" + kPlain + "two" + z + kPlain + "x");
    row("nested list", "<ol><li>one<ol><li>inner</ol></ol>",
        z + kPlain + "<Z S0 A0 N6 l40 >" + kPlain + "one" + "<Z S0 A0 N6 l70 >" + kPlain + "inner" + z + kPlain);
    row("items of a paragraph each", "<ol><li><p>one</p><li><p>two</p><li><p>three</p></ol>x",
        z + kPlain + "<Z S0 A0 N6 l40 >" + kPlain + "one" + "<Z S0 A0 N6 l40 >" + kPlain + "two" + "<Z S0 A0 N6 l40 >" + kPlain +
            "three" + z + kPlain + "x");
    // The number a list shows where the editor's count would differ: a list that starts elsewhere than 1,
    // an item's own value (the items after it count on), the outer list after lettered items.
    row("list started at 3", "<p>x</p><ol start=\"3\"><li><p>c</p><li><p>d</p></ol>",
        z + kPlain + "x" + z + kPlain + z + kPlain + "<Z S0 A0 N6 l40 n3 >" + kPlain + "c" + "<Z S0 A0 N6 l40 >" + kPlain + "d" + z + kPlain);
    // The item with value 7 gets n7 and the next one none, so h is counted as 8.
    row("item with its own value", "<ol><li>a<li value=\"7\">g<li>h</ol>",
        z + kPlain + "<Z S0 A0 N6 l40 >" + kPlain + "a" + "<Z S0 A0 N6 l40 n7 >" + kPlain + "g" + "<Z S0 A0 N6 l40 >" + kPlain + "h" +
            z + kPlain);
    // Lettered items have no N: their letter is written into the text as "a. " and "b. ". They
    // interrupt the run of numbered paragraphs, so the outer list has to say n2 when it goes on,
    // or its second item would be counted wrongly.
    row("lettered list inside a numbered one", "<ol><li><p>one</p><ol type=\"a\"><li><p>x</p><li><p>y</p></ol><li><p>two</p></ol>",
        z + kPlain + "<Z S0 A0 N6 l40 >" + kPlain + "one" + "<Z S0 A0 l70 >" + kPlain + "a. x" + "<Z S0 A0 l70 >" + kPlain + "b. y" +
            "<Z S0 A0 N6 l40 n2 >" + kPlain + "two" + z + kPlain);
    // Roman numbers are put into the text too, worked out from the start value: 4 gives "IV. " and
    // the next item "V. ".
    row("Roman numbers", "<ol type=\"I\" start=\"4\"><li>d<li>e</ol>",
        z + kPlain + "<Z S0 A0 l40 >" + kPlain + "IV. d" + "<Z S0 A0 l40 >" + kPlain + "V. e" + z + kPlain);
    row("item outside a list", "<LI>one", "<Z S0 A0 N10 l40 >" + kPlain + "one");
    // A first-level heading takes size 27 and bold. The paragraph begins with the plain format and
    // the heading's own format follows it, as with any other element that changes the characters.
    row("heading", "<H1 ALIGN=center>Title</H1>text",
        "<Z S0 A2 >" + kPlain + Y("Times New Roman", 27, 1) + "Title" + kPlain + "<Z S0 A2 >" + kPlain + "text");
    // Of the list of faces the first is taken, and SIZE=+1 raises 12 to 14.
    row("font", "<FONT COLOR=\"#FF0000\" FACE=\"Arial, Helvetica\" SIZE=+1>x</FONT>y",
        z + Y("Arial", 14, 0, 0, "FF0000") + "x" + kPlain + "y");
    // The quote and the angle brackets are taken out of the face, which turns A"><Z S9 into AZ S9.
    // Left in, the quote would end the F value early and the rest would be read as a paragraph tag
    // of its own.
    row("font quote cannot break the markup", "<FONT FACE='A\"><Z S9'>x</FONT>",
        z + Y("AZ S9", 12, 0) + "x" + kPlain);
    row("subscript", "H<SUB>2</SUB>O", z + kPlain + "H" + Y("Times New Roman", 10, 0, 1) + "2" + kPlain + "O");
    row("span style", "<SPAN STYLE=\"font-weight:bold; color:#00FF00\">g</SPAN>",
        z + Y("Times New Roman", 12, 1, 0, "00FF00") + "g" + kPlain);
    // Inside <PRE> the two blanks stay two, and the line feed starts a paragraph directly, without
    // an empty one between. The new paragraph repeats the Courier format, because each paragraph
    // states its format in full.
    row("preformatted", "<PRE>a  b\nc</PRE>",
        z + kPlain + Y("Courier New", 10, 0) + "a  b" + z + Y("Courier New", 10, 0) + "c" + kPlain + z + kPlain);
    // Named, decimal and hexadecimal forms of the same letter give the same byte. A character that
    // Windows-1252 lacks becomes one '?', and an ampersand that begins no known reference is kept
    // as text and escaped.
    row("entities", "&eacute;&#233;&#xE9;&mdash;&#8364;&#26085; AT&T &unknown;",
        z + kPlain + "\xE9\xE9\xE9\x97\x80? AT&amp;T &amp;unknown;");
    // &NotEqualTilde; stands for two code points and still gives a single '?'. The wide blank of
    // &ensp; becomes an ordinary blank.
    row("references of today's pages", "&OpenCurlyDoubleQuote;q&CloseCurlyDoubleQuote; &hellip;&lsquo;&Eacute;&NotEqualTilde;&ensp;&star;",
        z + kPlain + "\x93q\x94 \x85\x91\xC9?" " ?");
    // The old name eacute is recognised without its semicolon, while the long name is not and
    // stays as text with its ampersand escaped.
    row("a name of the table needs its semicolon", "&OpenCurlyDoubleQuote x &eacute x", z + kPlain + "&amp;OpenCurlyDoubleQuote x \xE9 x");
    // Of two no-break spaces in a row the first becomes an ordinary blank and the second stays
    // one. The literal is split because b is a hex digit and would otherwise be read as part of
    // the \xA0 escape.
    row("no-break spaces", "a&nbsp;&nbsp;b", z + kPlain + "a \xA0" "b");
    row("less-than that begins no tag", "1 < 2 > 0", z + kPlain + "1 &lt; 2 0");
    // The number between the two lisnum marks is dropped together with them, so the text "2. "
    // does not reach the page.
    row("doctype, list numbers of the export", "<!DOCTYPE html><!lisnum>2. <!/lisnum>x", z + kPlain + "x");
    row("style content is no text", "<style>p { color: red }</style>x", z + kPlain + "x");
    row("title in the body", "<title>T</title>x", z + kPlain + "x");
  }
  void textAndFormats() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, markup);
    QCOMPARE(QByteArray::fromStdString(ImportMarkup(html.toStdString())), markup);
  }

  void longTextIsSplit() {
    // A run without a blank offers no natural place to break, so this shows that the text is split
    // by length alone. No character may get lost at the joints.
    const std::string m = ImportMarkup(std::string(4000, 'x'));
    QCOMPARE(std::count(m.begin(), m.end(), 'x'), 4000L);
    size_t longest = 0;
    // Walks from one paragraph tag to the next; searching from at + 1 passes the tag that the
    // current part begins with. Counting x is enough to measure the text, because neither the
    // paragraph tag nor the plain format contains that letter.
    for (size_t at = 0; at < m.size();) {
      const size_t z = m.find("<Z", at + 1);
      const std::string part = m.substr(at, z == std::string::npos ? std::string::npos : z - at);
      longest = std::max<size_t>(longest, static_cast<size_t>(std::count(part.begin(), part.end(), 'x')));
      at = z == std::string::npos ? m.size() : z;
    }
    QVERIFY(longest <= 1801);
    // The first paragraph tag, "<Z S0 A0 >", is 10 characters long, so a search from 10 finds only
    // a second paragraph.
    QVERIFY(m.find("<Z", 10) != std::string::npos);
  }

  void headAndPageValues() {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    TKDXoggetto* page = Import(doc, conv,
                               "<HTML><HEAD><meta charset=\"windows-1252\"><TITLE>Caf&eacute;\n &amp; more</TITLE>\r\n"
                               "<META NAME=keywords CONTENT=\"a, b;c\"><META NAME=generator CONTENT=x>"
                               "<META NAME=author CONTENT=me><!-- kept --><!-- pagZettar=\"3;x.kdx\" -->"
                               "<SCRIPT>if (a<b) x();</SCRIPT></HEAD>"
                               "<BODY BGCOLOR=#102030 TEXT=red LINK=#0000FF>text</BODY></HTML>");
    QVERIFY(page);
    // The title is decoded like the text of the page: the reference becomes a Windows-1252 byte,
    // and the line feed with the blank after it becomes one blank.
    QCOMPARE(page->GetName(), std::string("Caf\xE9 & more"));
    QCOMPARE(PageText(*page), "<Z S0 A0 >" + kPlain + "text");
    std::vector<std::string> keys;
    // The record has 20 keyword places of four bytes from offset 105. A place that names no
    // keyword object gives a null pointer and is passed over.
    for (int k = 0; k < 20; ++k)
      if (TKDXoggetto* key = doc.GetObject(keyword, page->Record().I32(105 + 4 * k))) keys.push_back(key->GetName());
    QCOMPARE(keys, (std::vector<std::string>{"a", "b", "c"}));
    // The head keeps scripts, comments and META lines but the keywords, the generator and the
    // character set (the page is Windows-1252 from now on).
    const std::string head = page->SecondStream()->AsString().substr(8);
    QVERIFY2(head.find("<META NAME=author CONTENT=me>") != std::string::npos, head.c_str());
    QVERIFY(head.find("<!-- kept -->") != std::string::npos);
    QVERIFY(head.find("<SCRIPT>if (a<b) x();</SCRIPT>") != std::string::npos);
    // The comment that holds pagZettar goes while the ordinary comment beside it is kept: it is a
    // mark for the import, not a part of the page's head.
    for (const char* gone : {"keywords", "generator", "charset", "pagZettar"}) QVERIFY2(head.find(gone) == std::string::npos, gone);
    // Colours are kept with red in the lowest byte, so #102030 becomes 0x302010 and the #0000FF of
    // LINK becomes 0xFF0000.
    QCOMPARE(page->Record().I32(101), 0x302010);
    QCOMPARE(page->Record().I32(89), 0);  // not a colour: the default
    QCOMPARE(page->Record().I32(93), 0xFF0000);
    QCOMPARE(page->Record().I32(97), 255);  // VLINK not given: the new page's own value
    // The same keyword in another page is the same object.
    TKDXoggetto* second = Import(doc, conv, "<HEAD><META NAME=KEYWORDS CONTENT=\"b\"></HEAD>x", "second.html");
    // The second page's first place holds the same number as the first page's second place, which
    // is the keyword b. NAME is written in capitals here and is recognised all the same.
    QCOMPARE(second->Record().I32(105), page->Record().I32(109));
  }

  void characterSets_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    // Three of the four characters have a Windows-1252 byte: E9, 80 and 97. The fourth has none
    // and is expected as '?', and the expected text is the same for each encoding that is decoded.
    const QByteArray utf8 = QString::fromUtf8("é€—日").toUtf8();
    QTest::newRow("utf-8 declared") << "<meta charset=\"utf-8\">" + utf8 << QByteArray("\xE9\x80\x97?");
    QTest::newRow("utf-8 http-equiv") << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">" + utf8
                                      << QByteArray("\xE9\x80\x97?");
    QTest::newRow("utf-8 BOM") << "\xEF\xBB\xBF" + utf8 << QByteArray("\xE9\x80\x97?");
    QByteArray utf16("\xFF\xFE", 2);
    // Copies the two bytes of each QChar as they lie in memory. That matches the FF FE mark, which
    // announces the low byte first, on a little-endian machine.
    for (QChar c : QString::fromUtf8("é€—日")) utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    QTest::newRow("utf-16 BOM") << utf16 << QByteArray("\xE9\x80\x97?");
    QTest::newRow("windows-1252 as it is") << QByteArray("\xE9\x80\x97") << QByteArray("\xE9\x80\x97");
  }
  void characterSets() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    const std::string m = ImportMarkup(bytes.toStdString());
    // The rows contain no closing tag, so no further paragraph follows the text, and all that
    // stands after the last '>' is the decoded text.
    QCOMPARE(QByteArray::fromStdString(m.substr(m.rfind('>') + 1)), text);
  }

  void links() {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    TKDXoggetto* page = Import(doc, conv,
                               "<A HREF=\"http://example.org/a?b=1&amp;c=2\">web</A> <A HREF='http://example.org/a?b=1&c=2'>again</A> "
                               "<a href=\"mailto:me@example.org\">mail</a> "
                               "<A HREF=\"javascript:alert(1)\">script</A> <A HREF=\"file:///etc/passwd\">file</A> "
                               "<A HREF=\" java\tscript:x\">tab</A> <A HREF=\"C:\\prog.exe\">prog</A> <A NAME=x>anchor</A> "
                               "<A HREF=\"page2.htm#top\">next</A>");
    QVERIFY(page);
    const std::string m = PageText(*page);
    // The two web addresses are the same once &amp; is decoded. The address of a page next to this
    // one is not a web link but a placeholder.
    QCOMPARE(ReferredKinds(doc, m), (std::vector<std::string>{"link:http://example.org/a?b=1&c=2", "link:http://example.org/a?b=1&c=2",
                                                               "link:mailto:me@example.org", "place"}));
    // Refused addresses leave their text and no link.
    for (const char* t : {"> script ", " file ", " tab ", " prog ", " anchor "}) QVERIFY2(m.find(t) != std::string::npos, t);
    // Each link ends with "<%>", and no other '%' occurs in this markup, so the count is that of
    // the links: two to the web, one mail address and the placeholder.
    QCOMPARE(std::count(m.begin(), m.end(), '%'), 4L);
    // Three links share two objects, since the second web address finds the object that the first
    // one made.
    QCOMPARE(doc.ObjectCount(internetLink), 2);
    const size_t at = m.rfind("<$");
    TKDXoggetto* placeholder = doc.ObjectByNumber(static_cast<ObjectNumber>(ParseHex8(m.substr(at + 2, 8))));
    // Status 6 marks a placeholder, and its first stream holds the full path of the file it waits
    // for. The "#top" of the address is not part of that path.
    QCOMPARE(placeholder->Status(), uint8_t(6));
    // page2.htm does not exist at this point, and canonical would fail on it; weakly_canonical
    // resolves the part of the path that exists and adds the rest.
    const std::string target = std::filesystem::weakly_canonical(Path("page2.htm")).string();
    QCOMPARE(placeholder->FirstMemoryStream()->AsString(), target);
    // Once the page of that file is imported, the placeholder stands for it.
    testfiles::WriteFile(Path("page2.htm"), "<P>second page");
    const int32_t second = conv.ImportFiles({Path("page2.htm")}, 0);
    QVERIFY(second > page->Index());
    // The import of the second page alone is not what this test relies on: the call goes through
    // the placeholders and puts the page in their place. It has to come after the import, when
    // there is a page to find.
    doc.ResolvePlaceholderLinks();
    const std::string resolved = PageText(*doc.GetObject(testoHtml, page->Index()));
    QCOMPARE(ReferredKinds(doc, resolved).back(), "page:" + std::to_string(second));
  }

  void commentsScriptsAndInstructions() {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    TKDXoggetto* page = Import(doc, conv, "a<!-- a note -->b<?tool ORDER=3 other?>c<script type=x>if (1<2) f('</b>');</script>d");
    const std::string m = PageText(*page);
    // Status 10 is a comment, 15 a processing instruction and 11 a script.
    QCOMPARE(ReferredKinds(doc, m), (std::vector<std::string>{"short10", "short15", "short11"}));
    std::vector<TKDXoggetto*> objects;
    for (size_t at = m.find("<$"); at != std::string::npos; at = m.find("<$", at + 2))
      objects.push_back(doc.ObjectByNumber(static_cast<ObjectNumber>(ParseHex8(m.substr(at + 2, 8)))));
    // The comment's text follows a first line "n.n.", so the blanks around " a note " are kept
    // after the line end.
    QCOMPARE(objects[0]->FirstMemoryStream()->AsString(), std::string("n.n.\r\n a note "));
    QCOMPARE(objects[0]->Record().I32(5), 1);
    // The number at offset 5 comes from ORDER=3 inside the instruction; the comment above, which
    // gives none, has 1.
    QCOMPARE(objects[1]->Record().I32(5), 3);
    // After four bytes the script is stored word for word with its tags. The '</b>' in its string
    // must not be taken for markup or end the script.
    QCOMPARE(objects[2]->SecondStream()->AsString().substr(4), std::string("<script type=x>if (1<2) f('</b>');</script>"));
    QVERIFY(m.find("d") != std::string::npos && m.find("f(") == std::string::npos);
  }

  void styleSheetOfAnExport() {
    TKDXset doc;
    doc.NewDocument();
    const int own = doc.ObjectCount(stileParagrafo);
    testfiles::WriteFile(Path("s.css"), "/* Vellumark CSS */\r\n\r\n/* Red one */\r\nDIV.s1 {\r\n\tfont-family:\"Times New Roman\";\r\n"
                                        "\tfont-size:14pt;\r\n\tCOLOR:#FF0000;\r\n\tfont-weight:Bold;\r\n\ttext-align:center;\r\n}\r\n"
                                        "A.s1:link {color:#00FF00;}\r\n");
    TKDXtoHtml conv;
    TKDXoggetto* page = Import(doc, conv, "<HEAD><LINK REL=stylesheet HREF=\"s.css\"></HEAD><DIV class=s1 style='margin-left:2mm'>x</DIV>");
    QCOMPARE(doc.ObjectCount(stileParagrafo), own + 1);
    // The style takes its name from the comment in front of the rule, not from the class name s1,
    // which only ties the rule to the DIV.
    TKDXoggetto* style = doc.StyleByName("Red one");
    QVERIFY(style);
    const uint8_t* r = style->Record().Data();
    QCOMPARE(stylerec::FontName(r), std::string("Times New Roman"));  // a font name keeps its case
    QCOMPARE(int(stylerec::FontSize(r)), 14);
    // #FF0000 is kept as 0x0000FF, with red in the low byte. COLOR and Bold are written in mixed
    // case in the sheet and are read all the same.
    QCOMPARE(stylerec::Color(r), 0x0000FF);
    QCOMPARE(int(stylerec::FontStyle(r)), 1);
    QCOMPARE(int(stylerec::Alignment(r)), 2);
    QCOMPARE(stylerec::LinkColor(r), 0x00FF00);
    // The margin of 2 mm is 2 / 25.4 * 96 = 7.6 pixels, rounded to 8. No format tag follows the
    // paragraph tag, as the style gives the format. The cut at 20 characters is longer than the
    // expected text, so anything after the x would fail as well.
    QCOMPARE(PageText(*page).substr(0, 20), "<Z S" + std::to_string(style->Index()) + " l8 >x");
    // The same sheet read again finds its style.
    Import(doc, conv, "<LINK REL=STYLESHEET HREF=\"s.css\"><DIV class=s1>y</DIV>", "again.html");
    QCOMPARE(doc.ObjectCount(stileParagrafo), own + 1);
  }

  void oldMarkedExportKeepsTheDocumentsStyles() {
    TKDXset doc;
    doc.NewDocument();
    // Copied into a string, since a pointer into the record would show any later change on both
    // sides of the comparison.
    const std::string before(reinterpret_cast<const char*>(doc.GetObject(stileParagrafo, 0)->Record().Data()), kStyleRecordSize);
    const int count = doc.ObjectCount(stileParagrafo);
    TKDXtoHtml conv;
    // A value the page does not use: its zt_l mark sets 1040 during the import, and the last check
    // sees whether 7 is back afterwards.
    conv.Language = 7;
    TKDXoggetto* page = Import(doc, conv,
                               "<!ZETTAR><!zt_z\nOld heading\nc0000FF F\"Arial\" s20 y1 p0 A2 \n><!zt_l1040>"
                               "<!zt_s0>Heading<!zt_c a <note> >");
    QVERIFY(page);
    QCOMPARE(std::string(reinterpret_cast<const char*>(doc.GetObject(stileParagrafo, 0)->Record().Data()), kStyleRecordSize), before);
    QCOMPARE(doc.ObjectCount(stileParagrafo), count + 1);
    TKDXoggetto* old = doc.StyleByName("Old heading");
    QVERIFY(old);
    QCOMPARE(int(stylerec::FontSize(old->Record().Data())), 20);
    const std::string m = PageText(*page);
    // The page's zt_s0 means the file's own style 0, "Old heading", which was added under a new
    // number. The paragraph must therefore name that number and not the document's style 0.
    QVERIFY2(m.rfind("<Z S" + std::to_string(old->Index()) + " >Heading<$", 0) == 0, m.c_str());
    // The note contains a bracketed word of its own, and its '>' must not end the mark: the whole
    // of it gives one comment object.
    QCOMPARE(ReferredKinds(doc, m), std::vector<std::string>{"short10"});
    QCOMPARE(conv.Language, uint16_t(7));  // the import's language is given back
  }

  void filesOutsideThePagesFolderAreNotRead() {
    QTemporaryDir outside;
    // A whole 1 x 1 picture (a GIF without an image is refused on import).
    static const unsigned char kGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
                                         ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};
    const std::string gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
    testfiles::WriteFile(outside.filePath("p.gif").toStdString(), gif);
    testfiles::WriteFile(outside.filePath("s.css").toStdString(), "x\r\nDIV.s1 {\r\n\tfont-size:30pt;\r\n}\r\n");
    std::filesystem::create_directories(Path("sub/pics"));
    testfiles::WriteFile(Path("sub/pics/in.gif"), gif);
    // The link's name lies in the page's folder but the picture it leads to does not, so a
    // comparison of names alone would not be enough.
    std::filesystem::create_symlink(outside.filePath("p.gif").toStdString(), Path("sub/link.gif"));
    const std::string rel = std::filesystem::relative(outside.filePath("p.gif").toStdString(), Path("sub")).string();
    struct Case {
      std::string name;
      bool read;
    };
    // What counts is where a name leads in the end: "../sub/pics/in.gif" goes out of the folder
    // and back in and is read. "%2e%2e" is an encoded "..", refused like the plain form.
    for (const Case& c : std::vector<Case>{{"pics/in.gif", true}, {"pics/../pics/in.gif", true}, {rel, false},
                                           {outside.filePath("p.gif").toStdString(), false}, {"file://" + outside.filePath("p.gif").toStdString(), false},
                                           {"link.gif", false}, {"../sub/pics/in.gif", true}, {"pics/%2e%2e/%2e%2e/" + rel, false}}) {
      TKDXset doc;
      doc.NewDocument();
      TKDXtoHtml conv;
      TKDXoggetto* page = Import(doc, conv, "<BODY BACKGROUND=\"" + c.name + "\">x", "sub/page.html");
      QVERIFY(page);
      // Offset 85 of the page's record refers to the background picture and is negative when there
      // is none. The page itself is made in either case.
      QVERIFY2((page->Record().I32(85) >= 0) == c.read, c.name.c_str());
    }
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    const int styles = doc.ObjectCount(stileParagrafo);
    Import(doc, conv, "<LINK REL=STYLESHEET HREF=\"" + std::filesystem::relative(outside.filePath("s.css").toStdString(), Path("sub")).string() + "\">",
           "sub/css.html");
    // The refused sheet holds a rule for a style, so an unchanged count shows that it was not
    // read.
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles);
    // A folder the user chose that holds the page lets its names reach further up.
    TKDXset doc2;
    doc2.NewDocument();
    TKDXtoHtml chosen;
    chosen.ImportRoot = dir_.path().toStdString();
    testfiles::WriteFile(Path("top.gif"), gif);
    QVERIFY(Import(doc2, chosen, "<BODY BACKGROUND=\"../top.gif\">", "sub/up.html")->Record().I32(85) >= 0);
  }

  void damagedInputEndsWithAMessage_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QByteArray>("problem");
    // The length is given because the constructor would otherwise stop at the NUL: 6 + 1 + 5 = 12
    // bytes. The NUL is at offset 6, which the message must name.
    QTest::newRow("NUL byte") << QByteArray("before\0after", 12) << QByteArray("before") << QByteArray("NUL byte at offset 6");
    QTest::newRow("tag without end") << QByteArray("before<p class='x") << QByteArray("before") << QByteArray("damaged tag at offset 6");
    QTest::newRow("comment without end") << QByteArray("before<!-- x") << QByteArray("before") << QByteArray("damaged tag");
    QTest::newRow("script without end") << QByteArray("before<script>x") << QByteArray("before") << QByteArray("<script> without its end tag");
  }
  void damagedInputEndsWithAMessage() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, problem);
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    // Must exist before the import starts, as it collects the messages that would otherwise be
    // shown to a user.
    ScriptedPrompts prompts;
    TKDXoggetto* page = Import(doc, conv, html.toStdString());
    QVERIFY(page);
    QVERIFY(PageText(*page).find(kept.toStdString()) != std::string::npos);
    QVERIFY(PageText(*page).find("after") == std::string::npos);
    // Exactly one message for one problem, and the page with the text read before it is still
    // made.
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].find(problem.toStdString()) != std::string::npos, prompts.Texts()[0].c_str());
  }

  // A large import shows its progress in a window whose Stop button ends it: what was read until
  // then becomes the page, and the closing message says the import was stopped.
  void stopEndsALargeImport_data() {
    QTest::addColumn<bool>("rtf");
    QTest::newRow("HTML table") << false;
    QTest::newRow("RTF table") << true;
  }
  void stopEndsALargeImport() {
    QFETCH(bool, rtf);
    std::string file = rtf ? "{\\rtf1\\ansi " : "<html><body><table>";
    // Adds rows until the file passes 1 MiB, so that its size and not a number of rows decides
    // when it is large enough. Each row has its own number, which lets the checks below look for
    // one of the first.
    for (int row = 0; file.size() < (1u << 20); ++row)
      file += rtf ? "\\trowd\\cellx1000\\cellx2000\\intbl r" + std::to_string(row) + "\\cell x\\cell\\row\n"
                  : "<tr><td>r" + std::to_string(row) + "</td><td>x</td></tr>\n";
    file += rtf ? "\\pard LAST\\par}" : "</table><p>LAST</p></body></html>";
    const std::string name = Path(rtf ? "big.rtf" : "big.html");
    testfiles::WriteFile(name, file);
    TKDXset doc;
    doc.NewDocument();
    ScriptedPrompts prompts;
    TKDXtoHtml html;
    TKDXtortf rtfConv;
    TKDXconv& conv = rtf ? static_cast<TKDXconv&>(rtfConv) : static_cast<TKDXconv&>(html);
    conv.LinkedKDXset = &doc;
    // The test presses Stop in the progress window at the first report of reading.
    bool stopPressed = false, windowShown = false;
    int readReports = 0;
    // Runs inside the import, each time the converter reports progress. Phase 5 is the reading of
    // a file; other phases are left out of the count.
    conv.OnExpProgress = [&](QObject*, int pag, int tot, int phase) {
      if (phase != 5) return;
      ++readReports;
      // In a lambda these macros return only from the lambda. A failure is recorded, but the
      // import goes on until it ends by itself.
      QVERIFY(tot > 0 && pag <= tot);
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QProgressDialog*>(w);
        // stopPressed keeps the button from being clicked a second time if further reports arrive.
        if (!window || stopPressed) continue;
        windowShown = window->isVisible();
        QPushButton* stop = window->findChild<QPushButton*>();
        QVERIFY(stop);
        QCOMPARE(stop->text(), QString("Stop"));
        // With this environment variable set to a file name, the window's picture is saved there
        // before the click closes it.
        if (qEnvironmentVariableIsSet("VELLUM_SHOT")) window->grab().save(qEnvironmentVariable("VELLUM_SHOT"));
        stop->click();
        stopPressed = true;
      }
    };
    // A static value shared by all progress windows. 0 makes the window appear at once, before the
    // first report, and the value is set back to 500 below for the tests that follow.
    ConversionProgress::ShowAfterMs = 0;
    int32_t made = -1;
    {
      // The block ends the window's life right after the import, so the last check can demand that
      // no progress window is left.
      ConversionProgress window(conv, "big");
      made = rtf ? rtfConv.ImportFiles({name}, 0) : html.ImportFiles({name}, 0);
    }
    ConversionProgress::ShowAfterMs = 500;
    QVERIFY(stopPressed);
    QVERIFY(windowShown);
    // A single report means that reading ended after the one in which Stop was pressed.
    QCOMPARE(readReports, 1);
    QVERIFY(doc.GetObject(testoHtml, made));
    std::string text;
    for (int32_t i = 0; i < doc.ObjectCount(testoHtml); ++i) text += PageText(*doc.GetObject(testoHtml, i));
    // The brackets on both sides make sure that it is the whole cell r1 and not the beginning of
    // r10.
    QVERIFY(text.find(">r1<") != std::string::npos);  // the rows read before Stop are there
    QVERIFY(text.find("LAST") == std::string::npos);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].find("The import was stopped") != std::string::npos, prompts.Texts()[0].c_str());
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<QProgressDialog*>(w));
  }

  void deepNestingIsBounded() {
    std::string html;
    // 60000 elements are opened and none is closed. The text inside must still arrive, with one
    // message in place of one for each element beyond the limit.
    for (int i = 0; i < 20000; ++i) html += "<b><div><sub>";
    html += "deep";
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    ScriptedPrompts prompts;
    TKDXoggetto* page = Import(doc, conv, html);
    QVERIFY(PageText(*page).find("deep") != std::string::npos);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].find("nested deeper than") != std::string::npos);
  }

  void importResults() {
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    // Nothing made is told apart from page 0.
    QCOMPARE(conv.ImportFiles({Path("missing.html")}, 0), -1);
    testfiles::WriteFile(Path("a.html"), "a");
    testfiles::WriteFile(Path("b.html"), "b");
    std::vector<std::array<int, 3>> progress;
    conv.OnExpProgress = [&](QObject*, int pag, int tot, int phase) { progress.push_back({pag, tot, phase}); };
    const int pages = doc.ObjectCount(testoHtml);
    const int32_t first = conv.ImportFiles({Path("a.html"), Path("missing.html"), Path("b.html")}, 0);
    // The new page's index equals the number of pages there were before, as pages are added at the
    // end.
    QCOMPARE(first, pages);
    QCOMPARE(doc.ObjectCount(testoHtml), pages + 2);
    // Files are counted from 0 in phase 1. The missing file in the middle reports nothing but
    // still counts, so b.html is 2 of 3.
    QCOMPARE(progress, (std::vector<std::array<int, 3>>{{0, 3, 1}, {2, 3, 1}}));
    // The page remembers the file it came from.
    QCOMPARE(PageImportNameOf(*doc.GetObject(testoHtml, first)), Path("a.html"));
    // A preview stops after about 5000 characters of markup.
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += "<P>paragraph " + std::to_string(i) + "</P>";
    // Set last, because it would cut off each later import with this converter. The limit is
    // reached within a paragraph, which is why the size is tested as a range.
    conv.ImpPreview = true;
    TKDXoggetto* preview = Import(doc, conv, longText, "long.html");
    QVERIFY(PageText(*preview).size() < 5200);
    QVERIFY(PageText(*preview).size() >= 5000);
  }

  void listLinkedFiles() {
    std::filesystem::create_directories(Path("ll/sub"));
    // Of these links the picture, the file above the folder and the web address are not listed,
    // and "#x" is cut from the name of e.html. c.txt is listed although it was never written, so a
    // file need not exist.
    testfiles::WriteFile(Path("ll/a.htm"), "<A HREF=\"b.htm\">b</A><A HREF=\"c.txt\">c</A><IMG SRC=\"d.gif\"><A HREF=\"../out.htm\">o</A>"
                                           "<A HREF=\"sub/e.html#x\">e</A><A HREF=\"http://example.org/w.htm\">w</A>");
    // The base moves f.htm into sub, so it is listed as sub/f.htm.
    testfiles::WriteFile(Path("ll/b.htm"), "<BASE HREF=\"sub/\"><A HREF=\"f.htm\">f</A>");
    // Leads back to b.htm, which must not be listed twice or followed for ever.
    testfiles::WriteFile(Path("ll/sub/e.html"), "<A HREF=\"../b.htm\">b</A>");
    TKDXtoHtml conv;
    auto list = [&](int levels) {
      std::vector<std::string> result;
      int steps = 0;
      conv.ListLinkedFiles(Path("ll/a.htm"), result, levels, [&] { ++steps; });
      for (std::string& f : result) f = std::filesystem::relative(f, Path("ll")).string();
      return std::make_pair(result, steps);
    };
    // The files of the last level are listed without being read.
    QCOMPARE(list(1).first, (std::vector<std::string>{"b.htm", "c.txt", "sub/e.html"}));
    QCOMPARE(list(1).second, 1);
    QCOMPARE(list(2).first, (std::vector<std::string>{"b.htm", "c.txt", "sub/e.html", "sub/f.htm"}));
    // Four steps: a.htm and the three files it leads to. The file found at the second level is not
    // read and takes no step.
    QCOMPARE(list(2).second, 4);
  }

  // Our export read back by our import gives the same paragraphs, formats and links.
  void roundTrip_data() {
    QTest::addColumn<QString>("markup");
    QTest::newRow("styles and alignment") << "<Z S{h} >Chapter<Z S{b} A2 >centred words<Z S{n} >a note";
    QTest::newRow("bold and italic runs") << "<Z S{b} >plain <Y y1 >bold<Y y0 > and <Y y2 >italic<Y y3 >both<Y y0 > end";
    QTest::newRow("font, size and colour") << "<Z S{b} >x <Y cFF0000 F\"Arial\" s16 >big red<Y c000000 F\"Times New Roman\" s12 > y";
    QTest::newRow("sub and superscript") << "<Z S{b} >H<Y p1 >2<Y p0 >O and x<Y p2 >2<Y p0 >";
    QTest::newRow("escaped text") << "<Z S{b} >a &lt;b&gt; &amp; c \xE9";
    QTest::newRow("web link") << "<Z S{b} >see {web}the site<%> now";
    QTest::newRow("page link") << "<Z S{b} >go {page}to page two<%>";
    QTest::newRow("numbered and bulleted") << "<Z S{b} N6 >one<Z S{b} N6 >two<Z S{b} N10 >dot";
    QTest::newRow("lists begun again and going on")
        << "<Z S{b} N6 >one<Z S{b} N6 >two<Z S{b} N6 n1 >again<Z S{b} >between<Z S{b} N6 n3 >three<Z S{b} N6 >four";
  }
  void roundTrip() {
    QFETCH(QString, markup);
    QTemporaryDir tmp;
    TKDXset doc;
    doc.NewDocument();
    doc.SetExpPrefix("Book");
    const BookStyles s = AddBookStyles(doc);
    TKDXoggetto* web = AddObject(doc, internetLink);
    web->SetName("https://example.org/x?a=1&b=2");
    web->SetStatus(4);
    std::string m = markup.toStdString();
    auto replace = [&m](const std::string& key, const std::string& by) {
      // Searches from the beginning after each replacement, so the new text must not contain the
      // key or the loop would not end.
      for (size_t at; (at = m.find(key)) != std::string::npos;) m.replace(at, key.size(), by);
    };
    replace("{h}", std::to_string(s.heading));
    replace("{b}", std::to_string(s.body));
    replace("{n}", std::to_string(s.note));
    replace("{web}", "<$" + Hex8(web->Number()) + ">");
    TKDXtesto* first = AddPage(doc, "One", "");
    TKDXtesto* second = AddPage(doc, "Two", "<Z S" + std::to_string(s.body) + " >second");
    // The page link can be filled in only now, because it needs the number of the second page.
    // That is why the first page is made empty and gets its text afterwards.
    replace("{page}", "<$" + Hex8(second->Number()) + ">");
    // The stream's text ends with a zero byte, which has to be added by hand.
    first->SetFirstStreamText(m + std::string(1, '\0'));
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    conv.ExportPath = tmp.path().toStdString();
    conv.ExportPages({first->Index(), second->Index()});
    const std::string a = tmp.filePath(QString::fromStdString(conv.TargetFileName(*first, 0))).toStdString();
    const std::string b = tmp.filePath(QString::fromStdString(conv.TargetFileName(*second, 0))).toStdString();
    const int styles = doc.ObjectCount(stileParagrafo);
    // Both files go into one call, first page first, so the imported pages are made and made + 1.
    const int32_t made = conv.ImportFiles({a, b}, 0);
    QVERIFY(made >= 0);
    doc.ResolvePlaceholderLinks();
    QCOMPARE(doc.ObjectCount(stileParagrafo), styles);  // the style sheet finds the document's own styles
    const std::string back = PageText(*doc.GetObject(testoHtml, made));
    // Both sides are flattened, since the markup back from the import writes formats out in full
    // where the original names only what changes.
    QCOMPARE(FormatsOfCharacters(Flatten(doc, back)), FormatsOfCharacters(Flatten(doc, m)));
    QCOMPARE(Numberings(back), Numberings(m));
    // Links come back as the same kind of target.
    std::vector<std::string> before = ReferredKinds(doc, m), after = ReferredKinds(doc, back);
    // The original links to the exported second page, the copy to the imported one. The expected
    // entry is moved to the new index before the lists are compared.
    for (std::string& k : before)
      if (k == "page:" + std::to_string(second->Index())) k = "page:" + std::to_string(made + 1);
    QCOMPARE(after, before);
    QCOMPARE(doc.GetObject(testoHtml, made)->GetName(), std::string("One"));
    // The exported page names the page it came from.
    const PageMarkerInfo marker = ReadPageMarker(a);
    QVERIFY(marker.Found);
    QCOMPARE(marker.Page, first->Index());
  }

  // HTML written by pandoc from Markdown: headings, bold, italic, lists and links.
  void pandocPage() {
    if (QStandardPaths::findExecutable("pandoc").isEmpty()) QSKIP("pandoc is not installed");
    testfiles::WriteFile(Path("p.md"), "# First heading\n\nPlain, **bold words** and *italic words*.\n\n"
                                       "- one item\n- two item\n\n1. first\n2. second\n\n"
                                       "A [web link](https://example.org/page) and [mail](mailto:me@example.org).\n\n"
                                       "## Second heading\n\nCaf\xC3\xA9 \xE2\x80\x94 the end.\n");
    QByteArray out;
    // "-s" makes pandoc write a whole page with a HEAD, which is where the title checked below
    // comes from.
    QVERIFY(Run("pandoc", {"-s", "-t", "html", "-o", QString::fromStdString(Path("p.html")), "--metadata", "title=Peer page",
                           QString::fromStdString(Path("p.md"))},
                out));
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    const int32_t made = conv.ImportFiles({Path("p.html")}, 0);
    QVERIFY(made >= 0);
    TKDXoggetto* page = doc.GetObject(testoHtml, made);
    QCOMPARE(page->GetName(), std::string("Peer page"));
    const std::string m = PageText(*page);
    const std::vector<std::string> lines = Flatten(doc, m);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    auto has = [&](const std::string& part) { return all.find(part) != std::string::npos; };
    QVERIFY2(has("[Times New Roman 27 1 000000 p0]First heading"), all.c_str());
    QVERIFY2(has("[Times New Roman 19 1 000000 p0]Second heading"), all.c_str());
    QVERIFY2(has("[Times New Roman 12 1 000000 p0]bold words"), all.c_str());
    QVERIFY2(has("[Times New Roman 12 2 000000 p0]italic words"), all.c_str());
    QVERIFY2(has("Caf\xE9 \x97 the end."), all.c_str());
    QVERIFY2(m.find(" N10 ") != std::string::npos && m.find(" N6 ") != std::string::npos, m.c_str());
    QVERIFY(has("one item") && has("second"));
    QCOMPARE(ReferredKinds(doc, m), (std::vector<std::string>{"link:https://example.org/page", "link:mailto:me@example.org"}));
    QVERIFY(m.find(">web link<%>") != std::string::npos);
  }

  // HTML written by LibreOffice from a text document: headings, bold, italic and a list.
  void libreOfficePage() {
    if (QStandardPaths::findExecutable("soffice").isEmpty()) QSKIP("LibreOffice is not installed");
    testfiles::WriteFile(Path("o.fodt"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
        "<office:automatic-styles>\n"
        "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>\n"
        "<style:style style:name=\"I\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>\n"
        "</office:automatic-styles>\n"
        "<office:body><office:text>\n"
        "<text:h text:outline-level=\"1\">Office heading</text:h>\n"
        "<text:p>Plain and <text:span text:style-name=\"B\">bold words</text:span> and <text:span text:style-name=\"I\">italic words</text:span> and <text:a xlink:type=\"simple\" xlink:href=\"https://example.org/lo\">a link</text:a>.</text:p>\n"
        "<text:list><text:list-item><text:p>listed one</text:p></text:list-item><text:list-item><text:p>listed two</text:p></text:list-item></text:list>\n"
        "<text:p>Caf&#233; end.</text:p>\n"
        "</office:text></office:body></office:document>\n");
    QByteArray out;
    // A profile of its own keeps this run apart from a LibreOffice that is already open and from
    // the user's settings.
    QVERIFY(Run("soffice", {"-env:UserInstallation=file://" + dir_.filePath("profile"), "--headless", "--convert-to", "html", "--outdir",
                            dir_.filePath("lo"), QString::fromStdString(Path("o.fodt"))},
                out));
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    const int32_t made = conv.ImportFiles({Path("lo/o.html")}, 0);
    QVERIFY(made >= 0);
    const std::string m = PageText(*doc.GetObject(testoHtml, made));
    std::string all;
    for (const std::string& l : Flatten(doc, m)) all += l + "\n";
    auto has = [&](const std::string& part) { return all.find(part) != std::string::npos; };
    QVERIFY2(has("Office heading"), all.c_str());
    // The heading is larger and bold, whatever font LibreOffice names.
    const size_t h = all.find("Office heading");
    // The nearest '[' before the heading begins the format that the heading has.
    const size_t open = all.rfind('[', h);
    QVERIFY2(all.substr(open, h - open).find(" 1 ") != std::string::npos, all.c_str());
    // The style bits are counted from the end of the format, because a font name can contain
    // blanks. "Times New Roman 12 1 000000 p0" has six parts, and the third from the end is the 1.
    auto bitsBefore = [&](const std::string& text) {
      const size_t at = all.find(text);
      const size_t open = all.rfind('[', at);
      const size_t close = all.find(']', open);
      const std::string fmt = all.substr(open + 1, close - open - 1);  // font size bits colour position
      std::vector<std::string> parts;
      for (size_t a = 0; a <= fmt.size();) {
        size_t b = fmt.find(' ', a);
        if (b == std::string::npos) b = fmt.size();
        parts.push_back(fmt.substr(a, b - a));
        a = b + 1;
      }
      return parts.size() >= 4 ? std::stoi(parts[parts.size() - 3]) : -1;
    };
    // Only the one bit is tested, so other bits that the converted file may set do not matter.
    QCOMPARE(bitsBefore("bold words") & 1, 1);
    QCOMPARE(bitsBefore("italic words") & 2, 2);
    QVERIFY2(has("listed one") && has("listed two") && has("Caf\xE9 end."), all.c_str());
    QVERIFY2(m.find(" N10 ") != std::string::npos, m.c_str());
    QCOMPARE(ReferredKinds(doc, m), std::vector<std::string>{"link:https://example.org/lo"});
  }
};

// Makes the application object before the tests run; the progress window needs one. The moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TstHtmlImport)
#include "tst_htmlimport.moc"
