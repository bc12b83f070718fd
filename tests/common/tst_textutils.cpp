// HTML references and escaping, hexadecimal numbers and colours, safe names, paths and stream texts.
#include <QtTest>
#include <cstring>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "common/TextTables.h"

using namespace vellum;

namespace {
// Exercises the text helpers with tables and direct calls. A slot ending in _data fills rows of
// input and expected output, and the slot of the same name then runs once for each row, picking
// its values up by column name. Two of the tables also carry a routine name, which a chain of
// comparisons turns into the function to call. Inputs travel as QByteArray because they hold
// Windows-1252 bytes and zero bytes, and become std::string just before the call.
std::string S(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }
// Passing the size in both directions keeps zero bytes: the row "zero stays" compares a text of
// one zero byte, which a conversion from a plain char pointer would cut to nothing.
QByteArray B(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

class TstTextUtils : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The character is listed as an unsigned code from 0 to 255, and consumed is the position
  // reached when reading starts at 0, so it includes the ampersand and a semicolon that was taken.
  void decodeEntity_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("consumed");
    QTest::newRow("number with semicolon") << QByteArray("&#65;x") << 65 << 5;
    // Only three digits belong to the number: "&#" and "123" make 5 bytes, and "45" stays behind
    // as ordinary text.
    QTest::newRow("five digits: three taken") << QByteArray("&#12345") << 123 << 5;
    // A code above one byte wraps: 300 - 256 = 44.
    QTest::newRow("number modulo 256") << QByteArray("&#300;") << 44 << 6;
    // The letters are skipped up to and including the semicolon, so nothing of the bad reference
    // shows up in the text.
    QTest::newRow("no number gives A") << QByteArray("&#ab;") << 65 << 5;
    QTest::newRow("empty number gives A") << QByteArray("&#;") << 65 << 3;
    QTest::newRow("number at end of text") << QByteArray("&#9") << 9 << 3;
    // A name without a semicolon ends where the table's name ends: "&not" is taken and "in"
    // remains to be read as text.
    QTest::newRow("not then in") << QByteArray("&notin") << 172 << 4;
    QTest::newRow("name with semicolon") << QByteArray("&eacute;s") << 233 << 8;
    // The special names match in either case, while case tells the accented letters apart:
    // "eacute" is 233 and "Eacute" is 201.
    QTest::newRow("upper-case special") << QByteArray("&QUOT;") << 34 << 6;
    QTest::newRow("case counts") << QByteArray("&Eacute;") << 201 << 8;
    // Two names lead to 175. Writing uses "macr", as the charToHtml table shows, but both have to
    // be readable.
    QTest::newRow("175 is hibar") << QByteArray("&hibar;") << 175 << 7;
    QTest::newRow("macr read back too") << QByteArray("&macr;") << 175 << 6;
    // An unknown name gives a blank and uses up just the ampersand, so "zork;" is still there for
    // the caller to read.
    QTest::newRow("unknown name") << QByteArray("&zork;") << 32 << 1;
    QTest::newRow("lone ampersand") << QByteArray("&") << 32 << 1;
    // After two ampersands the next byte is taken too, and then a semicolon if one follows: "&&x;"
    // is 4 bytes and "y" remains.
    QTest::newRow("double ampersand takes three") << QByteArray("&&x;y") << 38 << 4;
    QTest::newRow("double ampersand at end") << QByteArray("&&") << 38 << 2;
  }
  // The position goes in at the ampersand and comes out behind the reference. Both codes pass
  // through unsigned char, since 233 would be negative where char is signed and would not equal
  // the int from the table.
  void decodeEntity() {
    QFETCH(QByteArray, text);
    QFETCH(int, character);
    QFETCH(int, consumed);
    size_t pos = 0;
    const std::string t = S(text);
    QCOMPARE(static_cast<unsigned char>(DecodeHtmlEntity(t, pos)), static_cast<unsigned char>(character));
    QCOMPARE(pos, static_cast<size_t>(consumed));
  }

  // The markup walks read "&amp;", "&lt;" and "&gt;" in place: on any text they agree with the full reading.
  void markupEntityAgreesWithFullReading() {
    // The list mixes complete, cut short, overlong and upper-case forms with references other than
    // the three markup ones, because the shortcut must give way to the full reading at the right
    // moment.
    const char* const refs[] = {"&amp;", "&amp", "&ampx;", "&am", "&a", "&amp;;", "&AMP;", "&lt;", "&lt", "&ltx", "&l",
                                "&l;", "&gt;", "&gt", "&g;", "&gt;;", "&LT;", "&quot;", "&#60;", "&&", "&", "&eacute;",
                                "&lt;&gt;", "&laquo;", "&gtx;"};
    for (const char* ref : refs) {
      // The three endings put the end of the text, a letter or a semicolon after the reference.
      // The last one completes "&amp" to "&amp;" and gives "&amp;" a second semicolon, which has
      // to stay.
      for (const std::string& after : {std::string(), std::string("x"), std::string(";tail")}) {
        const std::string text = std::string("ab") + ref + after;
        // Position 2 is the ampersand behind "ab", so a reading that counted from the start of the
        // text would be noticed.
        size_t full = 2, inPlace = 2;
        const char expected = DecodeHtmlEntity(text, full);
        QCOMPARE(DecodeMarkupEntity(text, inPlace), expected);
        QCOMPARE(inPlace, full);
      }
    }
  }

  // From entry 8 on, entry e names character 152 + e: "nbsp" at 8 is 160 and "yuml" at 103 is 255.
  // Inserting or removing a name would shift the characters behind it.
  void entityTable() {
    QCOMPARE(std::string(HtmlEntityNames[8]), std::string("nbsp"));
    QCOMPARE(std::string(HtmlEntityNames[103]), std::string("yuml"));
    for (int e = 0; e < 104; ++e) QVERIFY(std::strlen(HtmlEntityNames[e]) <= 6);  // 7-byte entries
    // Every name decodes to its own character (first match in table order).
    for (int e = 8; e < 104; ++e) {
      const std::string ref = std::string("&") + HtmlEntityNames[e] + ";";
      size_t pos = 0;
      // Comparing the position with the whole length also proves that no shorter name earlier in
      // the table catches the beginning of a longer one.
      QCOMPARE(static_cast<unsigned char>(DecodeHtmlEntity(ref, pos)), static_cast<unsigned char>(152 + e));
      QCOMPARE(pos, ref.size());
    }
  }

  // The rows sit on both sides of the limits: 251 is written as a name, but 252 stays a byte
  // although the table has a name for it at entry 100.
  void charToHtml_data() {
    QTest::addColumn<int>("c");
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("amp") << 38 << QByteArray("&amp;");
    QTest::newRow("lt") << 60 << QByteArray("&lt;");
    QTest::newRow("gt") << 62 << QByteArray("&gt;");
    QTest::newRow("quote stays") << 34 << QByteArray("\"");
    QTest::newRow("tab dropped") << 9 << QByteArray("");
    // The explicit length makes this a text of one zero byte. Without it the expected value would
    // be empty and could not tell a kept character from a dropped one.
    QTest::newRow("zero stays") << 0 << QByteArray("\0", 1);
    QTest::newRow("127 stays") << 127 << QByteArray("\x7f");
    QTest::newRow("150 stays") << 150 << QByteArray("\x96");
    QTest::newRow("160") << 160 << QByteArray("&nbsp;");
    QTest::newRow("175 as macr") << 175 << QByteArray("&macr;");
    QTest::newRow("251") << 251 << QByteArray("&ucirc;");
    QTest::newRow("252 stays") << 252 << QByteArray("\xfc");
  }
  void charToHtml() {
    QFETCH(int, c);
    QFETCH(QByteArray, html);
    QCOMPARE(B(CharToHtml(static_cast<unsigned char>(c))), html);
  }

  void escaping_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // A tab becomes a run of blanks here, while CharToHtml drops it, and the byte e9 passes
    // through without a name.
    QTest::newRow("TextToHtml") << "TextToHtml" << QByteArray("a<b>&\tc\xe9") << QByteArray("a&lt;b&gt;&amp;        c\xe9");
    // "&copy" has no semicolon, so the blank after it is not part of the reference and remains in
    // the result.
    QTest::newRow("HtmlUnescape") << "HtmlUnescape" << QByteArray("x &lt;&amp;&gt; &#66;&copy y") << QByteArray("x <&> B\xa9 y");
    QTest::newRow("HtmlToSafeText") << "HtmlToSafeText" << QByteArray("a&amp;b&lt;c&gt;d&&e&eacute;") << QByteArray("a+b[c]d+\xe9");
    QTest::newRow("DoubleQuotes") << "DoubleQuotes" << QByteArray("say \"hi\"") << QByteArray("say \"\"hi\"\"");
    QTest::newRow("EscapeFormValue") << "EscapeFormValue" << QByteArray("a=1&b\r\nc") << QByteArray("a%3d1%26b%0d%0ac");
    // The length of 5 carries the bytes behind the zero into the call, so the row shows that the
    // routine stops there and not that the input was already cut.
    QTest::newRow("EscapeFormValue stops at 0") << "EscapeFormValue" << QByteArray("ab\0=c", 5) << QByteArray("ab");
    QTest::newRow("UrlEscape") << "UrlEscape" << QByteArray("a b&c") << QByteArray("a+b%26c");
    // The tilde and the slash are escaped along with the accented byte, in lower-case hexadecimal,
    // while the other marks pass.
    QTest::newRow("UrlEscape kept marks") << "UrlEscape" << QByteArray("!$'()*-.@_~/\xe9") << QByteArray("!$'()*-.@_%7e%2f%e9");
  }
  // A routine name that matches no branch leaves the result empty. That fails the comparison,
  // because every row of this table expects some text.
  void escaping() {
    QFETCH(QString, routine);
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    const std::string s = S(in);
    std::string got;
    if (routine == "TextToHtml") got = TextToHtml(s);
    else if (routine == "HtmlUnescape") got = HtmlUnescape(s);
    else if (routine == "HtmlToSafeText") got = HtmlToSafeText(s);
    else if (routine == "DoubleQuotes") got = DoubleQuotes(s);
    else if (routine == "EscapeFormValue") got = EscapeFormValue(s);
    else if (routine == "UrlEscape") got = UrlEscape(s);
    QCOMPARE(B(got), out);
  }

  void htmlStreams() {
    TMemoryStream m;
    m.WriteBytes("a<b>&c");
    EscapeHtmlStream(m);
    // Writing left the position at the end, so a position of 0 shows that the rewritten stream is
    // handed back ready to read from its start.
    QCOMPARE(m.Position(), 0);
    QCOMPARE(m.AsString(), std::string("a&lt;b&gt;&amp;c"));
    UnescapeHtmlStream(m);
    QCOMPARE(m.Position(), 0);
    QCOMPARE(m.AsString(), std::string("a<b>&c"));

    // Paragraph markup: the short forms are taken by their first letter, the text ends at the 0 byte.
    TMemoryStream markup;
    markup.WriteBytes(std::string("x&gt;y&LT;z&AMP;w&eacute;\0tail", 30));
    // Position 7 lies inside "&LT;". The expected text still begins with "x", so decoding starts
    // at the beginning of the stream wherever the position stands.
    markup.SetPosition(7);
    QCOMPARE(DecodeHtmlStreamText(markup), std::string("x>y<z&w\xe9"));
  }

  void hexNumbers() {
    uint8_t kind = 0;
    uint32_t index = 0;
    QCOMPARE(ParseHex8("$0100000A"), 0x0100000Au);
    // The top byte is the kind and the lower three bytes are the index: 0100000a splits into kind
    // 1 and index 10.
    QCOMPARE(HexToObjectNumber("$0100000a", kind, index), 0x0100000Au);
    QCOMPARE(int(kind), 1);
    QCOMPARE(index, 10u);
    QCOMPARE(ParseHex8("0000zz0F"), 0x0000000Fu);  // non-digits count as 0
    // Digits fill the number from the top, so a short text yields a large number: "12" followed by
    // six missing digits is 12000000.
    QCOMPARE(ParseHex8("$12"), 0x12000000u);       // past the end counts as 0
    QCOMPARE(ParseHex8("FFFFFFFF1"), 0xFFFFFFFFu);
    QCOMPARE(ParseHex8(""), 0u);   // no digits at all
    QCOMPARE(ParseHex8("$"), 0u);

    std::string buffer = "$........>";
    // The eight digits replace the dots between the marks. Only the low 24 bits of the index fit
    // next to the kind, so ABCDEF12 is written as cdef12.
    WriteHex8(buffer, 0x11, 0xABCDEF12);
    QCOMPARE(buffer, std::string("$11cdef12>"));
    std::string bare;
    WriteHex8(bare, 2, 5);
    QCOMPARE(bare, std::string("02000005"));

    // The lowest digits are kept when fewer than eight are asked for.
    QCOMPARE(IntToHexDigits(0x1234ABCD, 3), std::string("bcd"));
    QCOMPARE(IntToHexDigits(0x1234ABCD, 8), std::string("1234abcd"));
    QCOMPARE(HexDigitValue('f'), 15);
    QCOMPARE(HexDigitValue('G'), 0);
    // This one gives upper-case letters, unlike IntToHexDigits. A value of 16 has no digit and
    // gives '0'.
    QCOMPARE(NibbleToHexChar(11), 'B');
    QCOMPARE(NibbleToHexChar(16), '0');
  }

  // HTML writes red first, but the colour number keeps red in its lowest byte: "#102030" becomes
  // 302010. Texts with too few digits give 0, which is black.
  void colours() {
    QCOMPARE(HtmlColorToColor("#ff0000"), 255u);
    QCOMPARE(HtmlColorToColor("#102030"), 0x302010u);
    QCOMPARE(HtmlColorToColor("#ff00"), 0u);
    // The first six characters count and the rest is ignored: 0000FF is pure blue, the highest of
    // the three colour bytes.
    QCOMPARE(HexColorToColor("0000FFxyz"), 0xFF0000u);
    QCOMPARE(HexColorToColor("0000F"), 0u);
    QCOMPARE(ColorToHtml(255), std::string("FF0000"));
    QCOMPARE(ColorToHtml(0x00C0B0A0), std::string("A0B0C0"));
  }

  void fontStyles() {
    // Styles occupy the low four bits. Merging takes those from the first value and the high four
    // from the second: 03 and AC give A3. The difference is an exclusive or of the low bits: 3 and
    // 6 give 5.
    QCOMPARE(int(FontStylesToBits(0xF5)), 0x05);
    QCOMPARE(int(MergeFontStyleBits(0x03, 0xAC)), 0xA3);
    QCOMPARE(int(FontStylesDiff(0x13, 0x06)), 0x05);
    // The label has its own fixed order, with a blank after each word, and underline adds nothing
    // to it.
    QCOMPARE(FontStyleLabel(fsBold | fsItalic), std::string("Italic Bold "));
    QCOMPARE(FontStyleLabel(fsUnderline), std::string());
  }

  // The default of -7 marks the rows where no number could be read. The last column is a separate
  // question about the characters alone, so the two can disagree.
  void numbers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("digitsToInt");  // default -7
    QTest::addColumn<bool>("notInteger");
    QTest::newRow("plain") << QByteArray("123") << 123 << false;
    QTest::newRow("letters dropped") << QByteArray("a1b2 c3") << 123 << true;
    QTest::newRow("negative") << QByteArray("-45px") << -45 << true;
    QTest::newRow("empty") << QByteArray("") << -7 << true;
    // A dash is an allowed character, so the text is not reported as a non-integer, yet without
    // digits the default is returned.
    QTest::newRow("dash only") << QByteArray("-") << -7 << false;
    QTest::newRow("two signs") << QByteArray("1-2") << -7 << false;
    QTest::newRow("overflow") << QByteArray("99999999999") << -7 << false;
  }
  void numbers() {
    QFETCH(QByteArray, text);
    QFETCH(int, digitsToInt);
    QFETCH(bool, notInteger);
    QCOMPARE(DigitsToInt(S(text), -7), digitsToInt);
    QCOMPARE(IsNotInteger(S(text)), notInteger);
  }

  void smallParsers() {
    QCOMPARE(ParseDecimalN("1234", 2), 12);
    // The count includes the sign: three characters of "-123" are "-12".
    QCOMPARE(ParseDecimalN("-123", 3), -12);
    QCOMPARE(ParseDecimalN("-5", 1), 0);  // nothing after the sign
    // Traced: 1 * 10 + 10 = 20.
    QCOMPARE(ParseDecimalN("1:", 2), 20);  // ':' counts as 10, unchecked
    QCOMPARE(ParseDecimalN("12", 9), 12);  // never past the text
    QVERIFY(!IsNotHex("x"));
    QVERIFY(!IsNotHex("$0aF"));
    QVERIFY(IsNotHex("$0g"));
    const unsigned char a[] = {1, 200, 3}, b[] = {1, 20, 9};
    // Bytes compare as unsigned and the first difference decides. 200 beats 20, although as a
    // signed char it would be -56, and the later pair 3 and 9 no longer matters.
    QCOMPARE(CompareBytes(a, b, 3), 1);
    QCOMPARE(CompareBytes(b, a, 3), -1);
    QCOMPARE(CompareBytes(a, b, 1), 0);
    QCOMPARE(CompareBytes(a, b, 0), 0);
  }

  void names_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // Outer blanks go, inner runs shrink to one, and each forbidden mark becomes an underscore.
    QTest::newRow("NormalizeName") << "NormalizeName" << QByteArray("  a   b&c<d=e>f?  ") << QByteArray("a b_c_d_e_f_");
    // Each forbidden byte gives its own underscore without merging: the four after "1" come from
    // ">", "=", 7f and the tab. The accented byte and the dot are kept.
    QTest::newRow("ToSafeName") << "ToSafeName" << QByteArray("my book?<1>=\x7f\t\xe9.") << QByteArray("my_book__1____\xe9.");
    // Both double quotes become the closing form 94, whichever side of the word they stand on.
    QTest::newRow("ToSafeQuotedText") << "ToSafeQuotedText" << QByteArray("\"it's\" #1 $2 %3 &<>\n\x7f") << QByteArray("\x94it\x92s\x94  1  2  3      ");
    QTest::newRow("AlphanumericOnly") << "AlphanumericOnly" << QByteArray("a-b_9\xe9") << QByteArray("a b 9 ");
    QTest::newRow("StripControlChars") << "StripControlChars" << QByteArray("a\tb\r\nc\x7f") << QByteArray("abc\x7f");
    QTest::newRow("UnderscoresToBlanks") << "UnderscoresToBlanks" << QByteArray("My_Book_") << QByteArray("My Book ");
    // Ten characters exceed the limit of 8: the first three and the last four remain around the
    // dots.
    QTest::newRow("ShortenText a-j to 8") << "ShortenText8" << QByteArray("abcdefghij") << QByteArray("abc...ghij");
    QTest::newRow("ShortenText short") << "ShortenText8" << QByteArray("abcdefgh") << QByteArray("abcdefgh");
    // The path is cut behind the fourth separator from the end. With five separators that is the
    // second one; with three there is nothing to cut.
    QTest::newRow("PathHead4 five") << "PathHead4" << QByteArray("c:\\a\\b\\c\\d\\e") << QByteArray("c:\\a\\");
    QTest::newRow("PathHead4 three") << "PathHead4" << QByteArray("a\\b\\c\\d") << QByteArray("a\\b\\c\\d");
    QTest::newRow("PathHead4 native") << "PathHead4" << QByteArray("/opt/v/bin/x/y") << QByteArray("/opt/");
    QTest::newRow("AddTrailingBackslash") << "AddTrailingBackslash" << QByteArray("a\\b") << QByteArray("a\\b\\");
    QTest::newRow("AddTrailingBackslash kept") << "AddTrailingBackslash" << QByteArray("a\\") << QByteArray("a\\");
    QTest::newRow("FileNameOfPath mixed") << "FileNameOfPath" << QByteArray("c:\\a/b\\c.kdx") << QByteArray("c.kdx");
    QTest::newRow("FileNameOfPath bare") << "FileNameOfPath" << QByteArray("c.kdx") << QByteArray("c.kdx");
    QTest::newRow("FileNameOfPath folder") << "FileNameOfPath" << QByteArray("/a/b/") << QByteArray("");
    // The last dot counts, and only behind the last separator, so the folder "a.b" does not
    // matter.
    QTest::newRow("FileExtensionOf") << "FileExtensionOf" << QByteArray("c:\\a.b\\pic.x.GIF") << QByteArray(".GIF");
    QTest::newRow("FileExtensionOf dot in folder") << "FileExtensionOf" << QByteArray("/a.b/pic") << QByteArray("");
    QTest::newRow("PlainFileExtension") << "PlainFileExtension" << QByteArray("../../escape.wav") << QByteArray(".wav");
    // Nine letters are too many: an overlong extension is dropped whole, not shortened.
    QTest::newRow("PlainFileExtension too long") << "PlainFileExtension" << QByteArray("a.abcdefghi") << QByteArray("");
    QTest::newRow("PlainFileExtension not plain") << "PlainFileExtension" << QByteArray("a.w v") << QByteArray("");
    QTest::newRow("PlainFileExtension bare dot") << "PlainFileExtension" << QByteArray("a.") << QByteArray("");
    QTest::newRow("ChangeFileExtension") << "ChangeFileExtVkp" << QByteArray("/d/my.book.kdx") << QByteArray("/d/my.book.vkp");
    QTest::newRow("ChangeFileExtension none") << "ChangeFileExtVkp" << QByteArray("/d/book") << QByteArray("/d/book.vkp");
    // The dot belongs to the folder, so the new extension is appended and "v.1" is left alone.
    QTest::newRow("ChangeFileExtension dot in folder") << "ChangeFileExtVkp" << QByteArray("c:\\v.1\\book") << QByteArray("c:\\v.1\\book.vkp");
    QTest::newRow("ChangeFileExtension to none") << "ChangeFileExtNone" << QByteArray("/d/a.b.htm") << QByteArray("/d/a.b");
    QTest::newRow("BackslashesToSlashes") << "BackslashesToSlashes" << QByteArray("a\\b/c") << QByteArray("a/b/c");
    QTest::newRow("SlashesToBackslashes") << "SlashesToBackslashes" << QByteArray("a\\b/c") << QByteArray("a\\b\\c");
    // The prefix ends at the first closing brace, so the one at the end of the text stays.
    QTest::newRow("StripBracePrefix") << "StripBracePrefix" << QByteArray("{x}rest}") << QByteArray("rest}");
    QTest::newRow("StripBracePrefix open") << "StripBracePrefix" << QByteArray("{xrest") << QByteArray("{xrest");
    QTest::newRow("StripBracePrefix none") << "StripBracePrefix" << QByteArray("a{x}b") << QByteArray("a{x}b");
  }
  // An unknown routine name fails outright here, because several rows expect an empty text and
  // would otherwise pass without calling anything.
  void names() {
    QFETCH(QString, routine);
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    const std::string s = S(in);
    std::string got;
    if (routine == "NormalizeName") got = NormalizeName(s);
    else if (routine == "ToSafeName") got = ToSafeName(s);
    else if (routine == "ToSafeQuotedText") got = ToSafeQuotedText(s);
    else if (routine == "AlphanumericOnly") got = AlphanumericOnly(s);
    else if (routine == "StripControlChars") got = StripControlChars(s);
    else if (routine == "UnderscoresToBlanks") got = UnderscoresToBlanks(s);
    else if (routine == "ShortenText8") got = ShortenText(s, 8);
    else if (routine == "PathHead4") got = PathHead4(s);
    else if (routine == "AddTrailingBackslash") got = AddTrailingBackslash(s);
    else if (routine == "FileNameOfPath") got = FileNameOfPath(s);
    else if (routine == "FileExtensionOf") got = FileExtensionOf(s);
    else if (routine == "PlainFileExtension") got = PlainFileExtension(s);
    else if (routine == "ChangeFileExtVkp") got = ChangeFileExtension(s, ".vkp");
    else if (routine == "ChangeFileExtNone") got = ChangeFileExtension(s, "");
    else if (routine == "BackslashesToSlashes") got = BackslashesToSlashes(s);
    else if (routine == "SlashesToBackslashes") got = SlashesToBackslashes(s);
    else if (routine == "StripBracePrefix") got = StripBracePrefix(s);
    else QFAIL("unknown routine");
    QCOMPARE(B(got), out);
  }

  void predicates() {
    // The empty text is not reported as bad.
    QVERIFY(!IsBadIdentifier(""));
    QVERIFY(!IsBadIdentifier("_a9"));
    QVERIFY(IsBadIdentifier("9a"));
    QVERIFY(IsBadIdentifier("a-b"));
    QVERIFY(IsBadIdentifier("caf\xe9"));
    // Seven characters is the shortest address accepted here.
    QVERIFY(IsEmailAddress("ab@c.de"));
    QVERIFY(!IsEmailAddress("@bc.def"));   // at sign first
    QVERIFY(!IsEmailAddress("a@b.cd"));    // six characters
    QVERIFY(!IsEmailAddress("abc@defg"));  // no dot
    // Results 0 to 3 are positions in the list and 4 means no match, as for the folder name that
    // contains ".wav". Case is ignored, as "Mid" shows.
    QCOMPARE(ExtensionIndex("clip.mov", MediaExtensions), 3);
    QCOMPARE(ExtensionIndex("dir.wav/clip", MediaExtensions), 4);
    QCOMPARE(ExtensionIndex("song.Mid", MediaExtensions), 1);
    QCOMPARE(ExtensionIndex("x.???", MediaExtensions), 4);  // only the first four count
  }

  void pcharSearches() {
    const char text[] = "abc=def";
    QCOMPARE(PCharScan(text, '='), text + 3);
    QCOMPARE(PCharScan(text, 'x'), nullptr);
    QCOMPARE(PCharScan(nullptr, 'a'), nullptr);
    // A count of 3 covers indexes 0 to 2, and the equals sign is at 3.
    QCOMPARE(PCharScanN(text, '=', 3), nullptr);
    QCOMPARE(PCharScanN(text, '=', 4), text + 3);
    QCOMPARE(PCharScanN(text, 'a', 0), nullptr);
    // "de" covers indexes 4 and 5, yet a count of 5 finds it: only its first character must lie
    // inside the count.
    QCOMPARE(PCharPosN(text, "de", 5), text + 4);
    QCOMPARE(PCharPosN(text, "de", 4), nullptr);
    QCOMPARE(PCharPosN(text, "de", 0), text);
    QCOMPARE(PCharPosN(text, "efx", 100), nullptr);  // stops at the terminating zero
  }

  void streamTexts() {
    QCOMPARE(StreamToString(nullptr), std::string());
    QCOMPARE(StreamTextPreview(nullptr), std::string());
    TMemoryStream m;
    m.WriteI32(3);
    m.WriteBytes("hdr");
    m.WriteBytes(std::string(500, 'x'));
    // The stream holds a 4-byte header length, the 3-byte header and 500 bytes of text, 507 in
    // all. The preview skips the first two parts and stops at 400 characters.
    QCOMPARE(StreamToString(&m).size(), size_t(507));
    QCOMPARE(StreamTextPreview(&m), std::string(400, 'x'));

    // Header lengths from outside bytes never reach past the stream.
    for (int32_t bad : {-1, 504, 0x7FFFFFFF}) {
      // 504 is the size of the whole stream, so a header of that length after the 4 length bytes
      // would end beyond it. 7FFFFFFF plus 4 would overflow 32 bits.
      TMemoryStream b;
      b.WriteI32(bad);
      b.WriteBytes(std::string(500, 'y'));
      QCOMPARE(StreamTextPreview(&b), std::string());
    }
    TMemoryStream tiny;
    // Two bytes cannot hold the header length itself.
    tiny.WriteBytes("ab");
    QCOMPARE(StreamTextPreview(&tiny), std::string());
  }

  void versionText() {
    // This must come before SetProgramVersion, which changes the shared text and number.
    QCOMPARE(ProgramVersionText, std::string("3.0"));
    SetProgramVersion(3, 1, 2, 45);
    QCOMPARE(ProgramVersionText, std::string("3.1.2.45"));
    // Each part takes one byte, highest first: 3, 1, 2 and 45, which is 2D.
    QCOMPARE(ProgramVersionNumber, 0x0301022Du);
  }
};

QTEST_GUILESS_MAIN(TstTextUtils)
#include "tst_textutils.moc"
