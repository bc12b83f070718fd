// The HTML reader's objects and tables: the table repair, files a page names, pictures, maps and areas,
// media, forms and fields, tables read from markup, pages from real peers and the round trip.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "common/ByteFields.h"
#include "convert/html/HtmlReader.h"
#include "convert/html/HtmlTableRepair.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/FormRecords.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/UserPrompts.h"
#include "support/BigPng.h"
#include "support/DocumentObjects.h"
#include "support/TestFiles.h"
#include "views/objects/ImageAreas.h"

using namespace vellum;
using kdxtest::AddObject;
namespace fs = std::filesystem;

namespace {

// Gives eight lowercase hex digits with leading zeros, so 26 becomes 0000001a. The cast to
// unsigned keeps a negative number at eight digits too (-1 gives ffffffff), and the ninth byte of
// the buffer is for the closing zero.
std::string Hex8(int32_t n) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(n));
  return b;
}
// Builds the reference by which markup names an object: 11 characters, with the object's number in
// hex. Referred reads the same eight digits back, so the two must change together.
std::string Ref(const TKDXoggetto* o) { return "<$" + Hex8(o->Number()) + ">"; }

// Adds a table object with nothing but its size: byte 93 holds the rows and byte 94 the columns.
// Both are single bytes, so a count above 255 would wrap. It writes no cell block and lets either
// count be 0, which the repair tests use as their starting point.
TKDXoggetto* AddTable(TKDXset& doc, int rows, int columns) {
  TKDXoggetto* t = AddObject(doc, tabellaHtml);
  t->SetStatus(2);
  t->Record().SetU8(93, static_cast<uint8_t>(rows));
  t->Record().SetU8(94, static_cast<uint8_t>(columns));
  return t;
}

// Reads the table's first stream as 32-bit numbers, one background for each cell, row after row. A
// table without the stream gives an empty list, and a tail shorter than four bytes is left out.
std::vector<int32_t> CellBlock(const TKDXoggetto& t) {
  std::vector<int32_t> v;
  if (const TMemoryStream* s = t.FirstMemoryStream())
    for (size_t k = 0; k + 4 <= s->Bytes().size(); k += 4) v.push_back(bytefield::GetI32(s->Bytes().data() + k));
  return v;
}

// Encodes a picture of one colour in memory. The buffer writes straight into the byte array, so
// the array must outlive it.
std::string PngBytes(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// 44 bytes of a placeable metafile declaring width x height pixels (one unit a pixel).
std::string PlaceableWmf(int width, int height) {
  // Starts from 44 zero bytes, so whatever is not written below stays 0. That includes the upper
  // left corner, which is why the values put at 10 and 12 are the width and height themselves.
  std::string b(44, '\0');
  // Stores the low byte first, as metafiles do: 6000 is 0x1770 and becomes 70 17.
  const auto put16 = [&](size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  b.replace(0, 4, "\xD7\xCD\xC6\x9A");
  put16(10, width);
  put16(12, height);
  put16(14, 96);
  put16(22, 1);
  put16(24, 9);
  return b;
}

// A PNG whose header claims a size far beyond what its data holds.
std::string HugePngHeader(uint32_t w, uint32_t h) {
  // The CRC-32 that PNG asks for, worked out bit by bit. When the lowest bit is set, 0u minus 1
  // gives a mask of all ones and the polynomial is mixed in; otherwise the mask is 0. The sums
  // must be right here: with a wrong one a decoder could refuse the header as damaged, and the
  // tests would never get to the size it claims.
  auto crc32 = [](const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  // PNG stores its numbers with the high byte first, the opposite of the metafile above.
  auto be = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // The length 5 is needed because the bytes contain zeros: without it the string would end after
  // the second byte. The chunk's type is part of the string since its check sum covers type and
  // data.
  const std::string ihdr = "IHDR" + be(w) + be(h) + std::string("\x08\x02\x00\x00\x00", 5);
  const std::string idat = "IDAT" + std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  // Each chunk is its length, type, data and check sum. The length counts the data alone: 13 is
  // the two 4-byte sizes and 5 more bytes, without the four letters of IHDR. The last chunk has no
  // data, so its sum covers just its type.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(crc32(ihdr)) + be(8) + idat + be(crc32(idat)) + be(0) + "IEND" +
         be(crc32("IEND"));
}


// An object without the stream and one with an empty stream both give an empty string, here and in
// Second, so a test that compares with an empty string accepts either.
std::string Content(const TKDXoggetto& o) { return o.FirstMemoryStream() ? o.FirstMemoryStream()->AsString() : std::string(); }
std::string Second(const TKDXoggetto& o) { return o.SecondStream() ? o.SecondStream()->AsString() : std::string(); }

// The page text up to its end byte.
std::string PageMarkup(const TKDXoggetto* page) {
  // A null page gives empty markup, so a lookup that found nothing can be passed in directly and
  // shows up as missing text instead of a crash.
  if (!page || !page->FirstMemoryStream()) return std::string();
  const std::string s = page->FirstMemoryStream()->AsString();
  // Without a zero byte find gives npos, and substr then takes the whole text.
  return s.substr(0, s.find('\0'));
}

// The text of markup without its tags.
std::string Plain(const std::string& m) {
  // Object references and cell ends are written like tags, so they vanish as well; PerCell and
  // Describe therefore deal with cell ends before they call this. A tag that is never closed ends
  // the text there.
  std::string out;
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i] == '<') {
      const size_t close = m.find('>', i);
      if (close == std::string::npos) break;
      // Stands on the closing bracket; the loop's own step then moves past it.
      i = close;
      continue;
    }
    out += m[i];
  }
  return out;
}

// The objects the markup refers to, in order.
std::vector<TKDXoggetto*> Referred(TKDXset& doc, const std::string& m, int kind = -1) {
  std::vector<TKDXoggetto*> out;
  for (size_t at = m.find("<$"); at != std::string::npos; at = m.find("<$", at + 2)) {
    // Takes the eight digits after the two opening characters as a hex number. A number the
    // document does not know is passed over in silence, so tests compare the size of the result to
    // notice a dangling reference. An object referred to twice is listed twice.
    TKDXoggetto* o = doc.ObjectByNumber(static_cast<ObjectNumber>(std::stoul(m.substr(at + 2, 8), nullptr, 16)));
    if (o && (kind < 0 || o->Kind() == kind)) out.push_back(o);
  }
  return out;
}

// Each cell of the first table of a markup without nested tables, read by f and joined by "|".
template <typename F>
std::string PerCell(TKDXset& doc, const std::string& m, F f) {
  // Splits the text after the table's reference at its cell ends. A 1 x 2 table whose cells hold a
  // and b gives "a|b" with Plain as f. A nested table's cell ends would be counted as the outer
  // table's, hence the restriction to flat tables.
  const std::vector<TKDXoggetto*> tables = Referred(doc, m, tabellaHtml);
  if (tables.empty()) return "no table";
  const std::string ref = Ref(tables[0]);
  size_t at = m.find(ref) + ref.size();
  // The table's record, not the markup, says how many cells to expect, so a record and a text that
  // disagree become visible.
  const int cells = tables[0]->Record().U8(93) * tables[0]->Record().U8(94);
  std::string out;
  for (int k = 0; k < cells; ++k) {
    const size_t end = m.find("<T>", at);
    // Returns what was found plus a marker, so a failed comparison shows at which cell the markup
    // ran out.
    if (end == std::string::npos) return out + "|<missing cells>";
    out += (k ? "|" : "") + f(m.substr(at, end - at));
    // Moves past the three characters of the cell end.
    at = end + 3;
  }
  return out;
}

// An empty cell shows as nothing between its bars: "a|b|c|" is a 2 x 2 table whose last cell is
// empty.
std::string CellTexts(TKDXset& doc, const std::string& m) { return PerCell(doc, m, Plain); }

// The number of paragraphs in each cell.
std::string ParagraphsPerCell(TKDXset& doc, const std::string& m) {
  // Counts the paragraph tags before each cell end. The paragraph that holds the table itself lies
  // before the reference and is not counted.
  return PerCell(doc, m, [](const std::string& cell) {
    int paragraphs = 0;
    for (size_t z = cell.find("<Z"); z != std::string::npos; z = cell.find("<Z", z + 2)) ++paragraphs;
    return std::to_string(paragraphs);
  });
}

// What a page's objects are, one line each in the order of the text, and the text with "|" for every
// cell end (blanks left out: the export ends paragraphs with a no-break space), for comparing a page
// with the page read back from its export.
std::string Describe(TKDXset& doc, const std::string& m) {
  // Names a picture by its size, kept at 85 and 87 of its record, and not by its index, since the
  // same picture may have another index in the document read back.
  auto picture = [&](int32_t index) {
    TKDXoggetto* p = index >= 0 ? doc.GetObject(immagine, index) : nullptr;
    return p ? "picture " + std::to_string(p->Record().I16(85)) + "x" + std::to_string(p->Record().I16(87)) : std::string("none");
  };
  // Values from 0x3000000 up to 0x3FFFFFF stand for a picture, whose index is the low 24 bits:
  // 0x3000002 is picture 2. Negative values mean no background and are all written as -1; the
  // others are colours and are written as plain numbers.
  auto background = [&](int32_t v) {
    return v >= 0x3000000 && v < 0x4000000 ? picture(v & 0xFFFFFF) : v < 0 ? std::string("-1") : std::to_string(v);
  };
  // Gives the link's name, its address, because object numbers need not agree between the two
  // documents.
  auto linkName = [&](int32_t number) {
    TKDXoggetto* l = doc.ObjectByNumber(number);
    return l ? l->GetName() : std::string("none");
  };
  std::string out;
  for (TKDXoggetto* o : Referred(doc, m)) {
    const TKDXrecord& r = o->Record();
    switch (o->Kind()) {
      case tabellaHtml: {
        // Byte 55 says which width counts: when set, the percentage in byte 89, otherwise the
        // 16-bit width at 56. Only the one in force is written, so a leftover in the other field
        // makes no difference.
        out += "table " + std::to_string(r.U8(93)) + "x" + std::to_string(r.U8(94)) + " width " +
               (r.U8(55) ? std::to_string(r.U8(89)) + "%" : std::to_string(r.I16(56))) + " border " + std::to_string(r.U8(92)) +
               " padding " + std::to_string(r.U8(90)) + " spacing " + std::to_string(r.U8(91)) + " background " +
               background(r.I32(207)) + " columns";
        // Each column has a unit in the byte at 5 + k and a 16-bit width at 97 + 2k, so column 1
        // reads bytes 6 and 99.
        for (int k = 0; k < r.U8(94); ++k) out += " " + std::to_string(r.U8(5 + k)) + ":" + std::to_string(r.I16(97 + 2 * k));
        out += " cells";
        // Cell backgrounds are listed only when the record says there are some. A block of nothing
        // but -1 and no block at all then read the same if the flag is 0.
        if (r.I32(81) != 0)
          for (int32_t v : CellBlock(*o)) out += " " + background(v);
        break;
      }
      case immagineNew: {
        out += picture(r.I32(0)) + " shown " + std::to_string(r.I16(19)) + "x" + std::to_string(r.I16(21)) + " alt " +
               r.Str(28, 32) + " align " + std::to_string(r.U8(13)) + " areas";
        // Goes through all slots instead of stopping at the first empty one; a slot without a link
        // has a negative number and is left out. Two documents are alike here if the linked areas
        // come in the same order.
        for (int k = 0; k < kMaxAreas; ++k) {
          const TZonaRecord z = ReadZonaRecord(r.Data() + kAreaTableOffset + kAreaEntryBytes * k);
          if (z.link >= 0)
            out += " " + std::to_string(z.left) + "," + std::to_string(z.top) + "," + std::to_string(z.width) + "," +
                   std::to_string(z.height) + " " + linkName(z.link);
        }
        break;
      }
      case inizioForm:
        out += "form " + std::to_string(r.U8(formstartrec::Method)) + " " + r.Str(formstartrec::Action, 59);
        break;
      case inputStat: {
        // Each sub-type with the values it writes.
        const uint8_t sub = o->Status();
        out += "field " + std::to_string(sub) + " " + r.Str(formrec::Name, 79);
        // Sub-types 4, 8 and 9 (text area, list and combo box) keep their data in the first
        // stream, so their value field is not compared; the stream is written further down.
        if (sub != 4 && sub != 8 && sub != 9) out += "=" + r.Str(formrec::Value, 79);
        if (sub <= 3 || sub == 8) out += " size " + std::to_string(r.U8(formrec::Size));
        if (sub == 6 || sub == 7) out += " checked " + std::to_string(r.U8(formrec::Checked));
        if (sub == 8) out += " multiple " + std::to_string(r.U8(formrec::Multiple));
        if (sub == 4) out += " rows " + std::to_string(r.U8(formrec::Rows)) + " columns " + std::to_string(r.U8(formrec::Columns));
        if (sub == 4 || sub == 8 || sub == 9) out += " content " + Content(*o);
        break;
      }
      case bottoneCGI:
        out += "button " + std::to_string(o->Status()) + " " + r.Str(buttonrec::Name, 79) + "=" + r.Str(buttonrec::Value, 79);
        break;
      // Continues the loop over the objects, not the switch, so an object of a kind not compared
      // here leaves no empty line.
      default: continue;
    }
    out += "\n";
  }
  std::string cells = m;
  // Cell ends must become bars before Plain runs, which would drop them like other tags. The bar
  // contains no cell end, so the search comes to an end.
  for (size_t at; (at = cells.find("<T>")) != std::string::npos;) cells.replace(at, 3, "|");
  for (char c : Plain(cells))
    if (c != ' ' && c != '\xA0') out += c;
  return out;
}
}  // namespace

// Tests that follow one pattern: write an HTML page, import it into an empty document, find the
// objects through the references in the page's markup and compare the bytes of their records. Many
// also pass the markup to RepairTableMarkup and expect it back unchanged, which proves that the
// import itself writes complete tables. Tests that expect a report read it from ScriptedPrompts.
// The folder dir_ is shared by all tests of a run, so files written by one are still there for the
// next.
class TestHtmlReadObjects : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Path(const std::string& name) { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // The markup of the page made from html, a file of the test's folder; empty when none was made.
  std::string Import(TKDXset& doc, const std::string& html, TKDXtoHtml* with = nullptr) {
    // A test that needs import options passes its own converter; otherwise one with the defaults
    // is used.
    TKDXtoHtml own;
    TKDXtoHtml& conv = with ? *with : own;
    // Each call overwrites the same page. Names in the page are looked up beside it, so a test
    // must write its pictures to Path before it imports.
    testfiles::WriteFile(Path("in.html"), html);
    // The converter needs its document before it imports; a document set earlier on the passed
    // converter is replaced.
    conv.LinkedKDXset = &doc;
    // The result is the index of the page made, negative when there is none.
    const int32_t made = conv.ImportFiles({Path("in.html")}, 0);
    return made < 0 ? std::string() : PageMarkup(doc.GetObject(testoHtml, made));
  }

 private Q_SLOTS:
  // ---- the table repair

  void repairKeepsCompleteTablesAndFillsWhatIsMissing_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");
    // T is a 2 x 2 table, U a 1 x 1 table, E a table without columns; L a link.
    QTest::newRow("no paragraph tag") << "abc"
                                      << "<Z S0 >abc";
    QTest::newRow("complete table") << "<Z S0 >T<Z S1 >a<T><Z S1 >b<T><Z S1 >c<T><Z S1 >d<T><Z S0 >after"
                                    << "<Z S0 >T<Z S1 >a<T><Z S1 >b<T><Z S1 >c<T><Z S1 >d<T><Z S0 >after";
    // T asks for 2 x 2 = 4 cells and has one, so three empty cells are added, each with its own
    // paragraph tag. One more paragraph tag follows the last cell, so that text after the table
    // has a paragraph to stand in.
    QTest::newRow("cells missing at the end") << "<Z S0 >T<Z S1 >a<T>"
                                              << "<Z S0 >T<Z S1 >a<T><Z S1 ><T><Z S1 ><T><Z S1 ><T><Z S1 >";
    QTest::newRow("cell without paragraph tag") << "<Z S0 >U<Z S1 >a<T>b"
                                                << "<Z S0 >U<Z S1 >a<T><Z S1 >b";
    // The text before the reference is the reason for the added paragraph: a table has to open its
    // own.
    QTest::newRow("table inside a paragraph") << "<Z S0 >text U<Z S1 >x<T><Z S0 >y"
                                              << "<Z S0 >text <Z S1 >U<Z S1 >x<T><Z S0 >y";
    // Format tags are no text, so the table already begins its paragraph and nothing is put before
    // it. The row above differs just in the text.
    QTest::newRow("format tags before the table") << "<Z S0 ><Y c000000 s12 >U<Z S1 >x<T>"
                                                  << "<Z S0 ><Y c000000 s12 >U<Z S1 >x<T><Z S1 >";
    // The cell's paragraph tag goes right behind the reference, before the line break, which so
    // becomes part of the cell.
    QTest::newRow("nothing after the reference") << "<Z S0 >U\r\nx<T>"
                                                 << "<Z S0 >U<Z S1 >\r\nx<T><Z S1 >";
    // U has one cell, so the first cell end closes U and the second closes the first cell of T.
    // The repair has to return to the outer table's count: b, c and d are cells 2 to 4.
    QTest::newRow("nested table ends with its cell") << "<Z S0 >T<Z S1 >U<Z S1 >in<T><T><Z S1 >b<T><Z S1 >c<T><Z S1 >d<T>"
                                                     << "<Z S0 >T<Z S1 >U<Z S1 >in<T><T><Z S1 >b<T><Z S1 >c<T><Z S1 >d<T><Z S1 >";
    // A cell end outside a table is replaced by three tabs, as many characters as it had. The
    // second one after U is stray too, as U's single cell is already closed.
    QTest::newRow("stray cell ends become tabs") << "<Z S0 >a<T>b<Z S0 >U<Z S1 >x<T><T>"
                                                 << "<Z S0 >a\t\t\tb<Z S0 >U<Z S1 >x<T>\t\t\t";
    // A table without columns cannot hold cells. Its reference of 11 characters becomes 11 tabs,
    // so here too the text keeps its length.
    QTest::newRow("table without columns") << "<Z S0 >E<Z S0 >after"
                                           << "<Z S0 >\t\t\t\t\t\t\t\t\t\t\t<Z S0 >after";
    QTest::newRow("other references stay") << "<Z S0 >L<Z S0 >x<%>"
                                           << "<Z S0 >L<Z S0 >x<%>";
    // The cell end inside the block is not counted or replaced, although no table is open.
    QTest::newRow("blocks are passed over") << "<Z S0 ><D<T>x<d>y"
                                            << "<Z S0 ><D<T>x<d>y";
    // What lies behind the zero byte is not part of the text: the stray cell end there is dropped
    // and not turned into tabs.
    QTest::newRow("text ends at a zero byte") << QString("<Z S0 >a") + QChar(0) + "<T>"
                                              << "<Z S0 >a";
  }
  // Turns the short notation of the rows into real markup and compares the repaired text as a
  // whole. The references need real objects, since the repair reads each table's rows and columns
  // from the document.
  void repairKeepsCompleteTablesAndFillsWhatIsMissing() {
    QFETCH(QString, markup);
    QFETCH(QString, expected);
    TKDXset doc;
    TKDXoggetto* t = AddTable(doc, 2, 2);
    TKDXoggetto* u = AddTable(doc, 1, 1);
    TKDXoggetto* e = AddTable(doc, 1, 0);
    TKDXoggetto* l = AddObject(doc, internetLink);
    // Capital letters outside tags stand for the objects; the tags' own letters are kept.
    const std::map<QChar, TKDXoggetto*> objects{{'T', t}, {'U', u}, {'E', e}, {'L', l}};
    // Copies each tag whole, from bracket to bracket, so that the T of a cell end is not taken for
    // table T; a letter of the map outside a tag becomes the object's reference.
    auto expandCase = [&](const QString& s) {
      std::string out;
      for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
          const qsizetype close = s.indexOf('>', i);
          out += s.mid(i, close - i + 1).toStdString();
          i = close;
        } else if (objects.count(s[i])) {
          out += Ref(objects.at(s[i]));
        } else {
          out += static_cast<char>(s[i].unicode());
        }
      }
      return out;
    };
    std::string in = expandCase(markup);
    if (markup.contains(QChar(0))) in = std::string("<Z S0 >a") + '\0' + "<T>";
    QCOMPARE(RepairTableMarkup(in, &doc), expandCase(expected));
  }

  void repairGivesTablesRowsAndCellBlocks() {
    TKDXset doc;
    // Begins with no rows, three columns and a block of just one background. The repair must make
    // it one row, bring the block to 1 x 3 entries with -1 for the new ones, and set the flag at
    // 81 because one cell does have a background.
    TKDXoggetto* t = AddTable(doc, 0, 3);
    std::string block(4, '\0');
    bytefield::SetI32(reinterpret_cast<uint8_t*>(block.data()), 0x00FF00);
    t->SetFirstStreamText(block);
    const std::string out = RepairTableMarkup("<Z S0 >" + Ref(t) + "<Z S1 >a<T>", &doc);
    QCOMPARE(int(t->Record().U8(93)), 1);
    QCOMPARE(CellBlock(*t), (std::vector<int32_t>{0x00FF00, -1, -1}));
    QCOMPARE(t->Record().I32(81), 1);
    // Counting the letter T counts the cell ends: references are written in lowercase hex and the
    // test's text has no other T. One cell was there and two are added.
    QCOMPARE(int(std::count(out.begin(), out.end(), 'T')), 3);
    // A block longer than the table's cells is cut to them; a table without backgrounds says so.
    TKDXoggetto* u = AddTable(doc, 1, 1);
    // Twelve bytes of 0xFF are three entries of -1. A 1 x 1 table keeps one of them, and as that
    // one is no background the flag at 81 must be 0.
    u->SetFirstStreamText(std::string(12, '\xFF'));
    RepairTableMarkup("<Z S0 >" + Ref(u) + "<Z S1 ><T>", &doc);
    QCOMPARE(CellBlock(*u), (std::vector<int32_t>{-1}));
    QCOMPARE(u->Record().I32(81), 0);
  }

  // ---- tables read from a page

  void tablesFromPages_data() {
    // The column cells gives the expected texts row by row with a bar between cells, the form
    // CellTexts returns, so the number of bars is rows times columns less one.
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("cells");
    QTest::newRow("plain") << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>" << 2 << 2 << "a|b|c|d";
    QTest::newRow("end tags left out") << "<TABLE><TR><TD>a<TD>b<TR><TD>c<TD>d</TABLE>" << 2 << 2 << "a|b|c|d";
    QTest::newRow("last row end left out") << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></table>" << 2 << 2
                                           << "a|b|c|d";
    QTest::newRow("header cells and sections")
        << "<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table>" << 2 << 2
        << "A|B|1|2";
    // The second row has one cell of two; the last bar with nothing behind it is the empty cell
    // added to complete the row.
    QTest::newRow("short row") << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>" << 2 << 2 << "a|b|c|";
    // The table keeps the two columns of its first row. The third cell of the second row gets no
    // column of its own; its text joins the last cell, d and e giving "de".
    QTest::newRow("long row runs on in its last cell")
        << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>" << 2 << 2 << "a|b|c|de";
    // A spanning cell is not stored as such: a takes the first place and an empty cell the second,
    // so b and c still start a new row.
    QTest::newRow("column span") << "<table><tr><td colspan=2>a</td></tr><tr><td>b</td><td>c</td></tr></table>" << 2 << 2
                                 << "a||b|c";
    // The place below a is filled with an empty cell, which keeps c in the second column instead
    // of letting it slide into the first.
    QTest::newRow("row span") << "<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>" << 2 << 2
                              << "a|b||c";
    // Spans are limited before cells are made: 99999 columns become 50, and a negative row span
    // counts as one row. The result is a followed by 49 empty cells.
    QTest::newRow("huge spans") << "<table><tr><td colspan=99999 rowspan=-4>a</td></tr></table>" << 1 << 50
                                << "a" + QString("|").repeated(49);
    // A table without rows still gets one cell, because a table of zero cells could not be kept in
    // the markup.
    QTest::newRow("empty table") << "<table></table>" << 1 << 1 << "";
    // Text between the table tag and the first cell is not lost; it goes to the front of the first
    // cell.
    QTest::newRow("text before the first cell") << "<table>x<tr><td>a</td></tr></table>" << 1 << 1 << "xa";
    QTest::newRow("stray row ends") << "<table><tr><td>a</td></tr></tr></tr></table>" << 1 << 1 << "a";
    QString wide = "<table><tr>";
    QString wideCells;
    for (int k = 0; k < 60; ++k) {
      wide += QString("<td>%1</td>").arg(k);
      // The first 50 numbers get a cell each. From 50 on no bar is added, as those cells run on in
      // the last column: the expected text ends in "|495051" and so on up to 59.
      if (k < 50) wideCells += (k ? "|" : "") + QString::number(k);
      else wideCells += QString::number(k);
    }
    QTest::newRow("60 columns keep 50") << wide + "</tr></table>" << 1 << 50 << wideCells;
  }
  void tablesFromPages() {
    QFETCH(QString, body);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, cells);
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::string m = Import(doc, "<html><body><p>before</p>" + body.toStdString() + "<p>after</p></body></html>");
    const std::vector<TKDXoggetto*> tables = Referred(doc, m, tabellaHtml);
    QCOMPARE(int(tables.size()), 1);
    QCOMPARE(int(tables[0]->Record().U8(93)), rows);
    QCOMPARE(int(tables[0]->Record().U8(94)), columns);
    QCOMPARE(QString::fromStdString(CellTexts(doc, m)), cells);
    // The import writes a full block even for a table without colours, one entry for each cell.
    QCOMPARE(CellBlock(*tables[0]).size(), size_t(rows * columns));
    // The table stands between the paragraphs around it, and the page needs no repair.
    QVERIFY(Plain(m).find("before") < m.size());
    QVERIFY(m.find("after") > m.find(Ref(tables[0])));
    QCOMPARE(RepairTableMarkup(m, &doc), m);
  }

  void cellsKeepTheirOwnParagraphs_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("paragraphs");
    QTest::newRow("blocks, as the export writes them") << "<td><div>a</div></td><td><div>b</div></td>" << "1|1";
    // Paragraph elements are set apart by an empty paragraph, as in the page; none follows the last.
    QTest::newRow("paragraph elements") << "<td><p>a</p></td><td><p>b</p><p>c</p></td>" << "1|3";
    QTest::newRow("bare text") << "<td>a</td><td>b</td>" << "1|1";
    // An empty cell still needs its one paragraph tag, with or without a paragraph element in the
    // page; the repair would otherwise add it and the comparison below would fail.
    QTest::newRow("empty cells") << "<td></td><td><p></p></td>" << "1|1";
  }
  // Only the tags between the table's reference and its last cell end are counted, so the
  // paragraphs before and after the table do not affect the numbers.
  void cellsKeepTheirOwnParagraphs() {
    QFETCH(QString, row);
    QFETCH(QString, paragraphs);
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::string m = Import(doc, "<html><body><p>before</p><table><tr>" + row.toStdString() + "</tr></table><p>after</p></body></html>");
    QCOMPARE(QString::fromStdString(ParagraphsPerCell(doc, m)), paragraphs);
    QCOMPARE(RepairTableMarkup(m, &doc), m);
  }

  void tableAttributes() {
    ScriptedPrompts prompts;
    TKDXset doc;
    // The picture must be in the folder before the import, which reads it when it meets the
    // background attribute.
    testfiles::WriteFile(Path("bg.png"), PngBytes(2, 2, qRgb(1, 2, 3)));
    const std::string m = Import(doc,
        "<table width=\"50%\" border=3 cellpadding=4 cellspacing=25 bgcolor=\"#FF0000\">"
        "<tr><td width=\"30%\" bgcolor=#00FF00>a</td><td width=120>b</td><td width=\"*\">c</td></tr>"
        "<tr bgcolor=#0000FF><td>d</td><td background=\"bg.png\">e</td><td>f</td></tr></table>"
        "<table width=400 border><tr><td>x</td></tr></table><table border=99><tr><td>y</td></tr></table>");
    const std::vector<TKDXoggetto*> t = Referred(doc, m, tabellaHtml);
    QCOMPARE(int(t.size()), 3);
    const TKDXrecord& r = t[0]->Record();
    QCOMPARE(int(r.U8(55)), 1);
    QCOMPARE(int(r.U8(89)), 50);
    QCOMPARE(int(r.U8(92)), 3);
    QCOMPARE(int(r.U8(90)), 4);
    QCOMPARE(int(r.U8(91)), 2);  // 25 is beyond what a table takes
    // Colours are stored with red in the lowest byte, so the page's FF0000 is 0x0000FF here and
    // its 0000FF becomes 0xFF0000 in the cell block below.
    QCOMPARE(r.I32(207), 0x0000FF);
    // The unit bytes as the three widths give them: 0 for a percentage (30%), 1 for a fixed width
    // (120) and 2 for the star, which is stored with the width 100.
    QCOMPARE((std::vector<int>{r.U8(5), r.U8(6), r.U8(7)}), (std::vector<int>{0, 1, 2}));
    QCOMPARE((std::vector<int>{r.I16(97), r.I16(99), r.I16(101)}), (std::vector<int>{30, 120, 100}));
    TKDXoggetto* bg = doc.GetObject(immagine, 0);
    QVERIFY(bg);
    // Row after row: a has its own colour, b and c have none. In the second row d and f take the
    // row's colour, while the picture of e wins over it.
    QCOMPARE(CellBlock(*t[0]), (std::vector<int32_t>{0x00FF00, -1, -1, 0xFF0000, 0x3000000 + bg->Index(), 0xFF0000}));
    QCOMPARE(r.I32(81), 1);
    // A width without a percent sign clears byte 55 and goes to the 16-bit field at 56. A border
    // attribute without a value counts as 1, and in the third table 99 is limited to 20.
    QCOMPARE(int(t[1]->Record().U8(55)), 0);
    QCOMPARE(int(t[1]->Record().I16(56)), 400);
    QCOMPARE(int(t[1]->Record().U8(92)), 1);
    QCOMPARE(t[1]->Record().I32(81), 0);
    QCOMPARE(int(t[2]->Record().U8(92)), 20);
  }

  void nestedTablesAndSkippedTables() {
    ScriptedPrompts prompts;
    {
      TKDXset doc;
      const std::string m = Import(doc, "<table><tr><td>a<table><tr><td>in</td></tr></table></td><td>b</td></tr></table>after");
      const std::vector<TKDXoggetto*> t = Referred(doc, m, tabellaHtml);
      QCOMPARE(int(t.size()), 2);
      QCOMPARE(int(t[0]->Record().U8(94)), 2);
      QCOMPARE(int(t[1]->Record().U8(94)), 1);
      // The inner table lies in the outer one's first cell: its cell ends right before the outer one's.
      const size_t inner = m.find(Ref(t[1]));
      QVERIFY(inner > m.find("a") && inner < m.find("in"));
      // The first cell end after the inner text closes the inner table's only cell, and it has to
      // come before the outer table's second cell.
      QVERIFY(m.find("<T>", m.find("in")) < m.find("b"));
      QCOMPARE(Plain(m.substr(m.find("b"))).substr(0, 1), std::string("b"));
      QCOMPARE(RepairTableMarkup(m, &doc), m);
      QVERIFY(Plain(m).find("after") != std::string::npos);
    }
    {
      TKDXset doc;
      TKDXtoHtml conv;
      // With tables skipped no table object is made and no cell end may be left in the markup, but
      // the text of the cells must still be read.
      conv.ImpSkipTables = true;
      const std::string m = Import(doc, "<table><tr><td>a</td><td>b</td></tr></table>", &conv);
      QCOMPARE(doc.ObjectCount(tabellaHtml), 0);
      QVERIFY(m.find("<T>") == std::string::npos);
      QVERIFY(Plain(m).find("a") != std::string::npos && Plain(m).find("b") != std::string::npos);
    }
  }

  void tablesOfOldMarkedExports() {
    ScriptedPrompts prompts;
    TKDXset doc;
    // The marker makes the table with its size and columns; the TABLE tag gives its width, and each
    // cell end counts a cell; a cell left out is added empty.
    const std::string m = Import(doc,
        "<!ZETTAR><!zt_t R=2 C=2 W0=40 P0=1><TABLE WIDTH=50% CELLPADDING=5><TR><TD>a</TD><TD>b</TD></TR>"
        "<TR><TD>c</TD></TR></TABLE>after");
    const std::vector<TKDXoggetto*> t = Referred(doc, m, tabellaHtml);
    QCOMPARE(int(t.size()), 1);
    const TKDXrecord& r = t[0]->Record();
    // Reads rows, columns, then unit and width for each column. The marker describes column 0
    // (P0=1 is its unit, W0=40 its width); column 1 is not mentioned and gets unit 0 and width 30.
    QCOMPARE((std::vector<int>{r.U8(93), r.U8(94), r.U8(5), r.I16(97), r.U8(6), r.I16(99)}), (std::vector<int>{2, 2, 1, 40, 0, 30}));
    // The table tag gives the width of 50%, which sets byte 55, and the padding of 5. The border
    // of 1 is given by neither the marker nor the tag.
    QCOMPARE((std::vector<int>{r.U8(55), r.U8(89), r.U8(90), r.U8(92)}), (std::vector<int>{1, 50, 5, 1}));
    QCOMPARE(QString::fromStdString(CellTexts(doc, m)), QString("a|b|c|"));
    QCOMPARE(RepairTableMarkup(m, &doc), m);
  }

  // Checks three limits one after the other: how deep tables nest, how many cells one table holds
  // and how many cells one page holds. Each time the text must be kept, the markup must need no
  // repair and the user must be told once.
  void tablesAreBounded() {
    ScriptedPrompts prompts;
    TKDXset doc;
    // Tables nested 40 deep: 16 are made, the rest are read as text.
    std::string deep;
    for (int k = 0; k < 40; ++k) deep += "<table><tr><td>" + std::to_string(k);
    for (int k = 0; k < 40; ++k) deep += "</td></tr></table>";
    // 300 rows of 60 columns: at most 50 columns, and as many rows as a table's record holds (the import
    // says where it cut the table); the e-book saves.
    std::string big = "<table>";
    for (int r = 0; r < 300; ++r) {
      big += "<tr>";
      for (int c = 0; c < 60; ++c) big += "<td>x</td>";
      big += "</tr>";
    }
    big += "</table>";
    const std::string m = Import(doc, deep + big);
    // 16 of the nested tables and the big one. The big table comes last in the page, so it is the
    // last one referred to.
    QCOMPARE(doc.ObjectCount(tabellaHtml), 17);
    const std::vector<TKDXoggetto*> t = Referred(doc, m, tabellaHtml);
    // A whole number of rows: with 50 columns the limit allows 163, the number the report names
    // too.
    QCOMPARE(int(t.back()->Record().U8(93)), kMaxTableCells / 50);
    QCOMPARE(int(t.back()->Record().U8(94)), 50);
    QCOMPARE(RepairTableMarkup(m, &doc), m);
    // 39 is the text of the innermost table, far below the depth at which tables are still made,
    // so text from there must not be lost.
    QVERIFY(Plain(m).find("39") != std::string::npos);
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].find("A table of 50 columns holds at most 163 rows: it was cut after row 163") != std::string::npos,
             prompts.Texts()[0].c_str());
    prompts.Clear();
    {
      QTemporaryDir saved;
      doc.NewDocument();
      Import(doc, big);
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY(prompts.Texts()[0].find("it was cut after row 163") != std::string::npos);
      // A table cut to the limit must fit its record when the file is written; the count of
      // messages below shows that saving adds no report of its own.
      QVERIFY2(doc.SaveToFile(saved.filePath("t.kdx").toStdString()), doc.WriteErrors.empty() ? "" : doc.WriteErrors[0].c_str());
      QCOMPARE(prompts.Texts().size(), size_t(1));
      prompts.Clear();
    }
    // Cells of a page beyond what it may hold are read as text, and the import says so once: 26 tables of
    // 160 rows of 50 columns, each within its record, ask for more cells than a page holds.
    std::string fits = "<table>";
    // 160 rows are below the 163 a table of 50 columns may have, so the limit for one table does
    // not come into play. Each table has 8,000 cells: 25 of them make 200,000 and still fit, the
    // 26th would make 208,000.
    for (int r = 0; r < 160; ++r) {
      fits += "<tr>";
      for (int c = 0; c < 50; ++c) fits += "<td>x</td>";
      fits += "</tr>";
    }
    fits += "</table>";
    TKDXset other;
    std::string many;
    for (int k = 0; k < 26; ++k) many += fits;
    const std::string n = Import(other, many);
    QCOMPARE(RepairTableMarkup(n, &other), n);
    // Guards against markup that grows out of proportion to the page: 20u shifted by 20 is
    // 20,971,520 bytes.
    QVERIFY(n.size() < 20u << 20);
    // The 25 tables that fit are whole; the one past the limit keeps the single cell a table needs.
    std::string dims;
    for (TKDXoggetto* o : Referred(other, n, tabellaHtml)) dims += std::to_string(o->Record().U8(93)) + "x" + std::to_string(o->Record().U8(94)) + " ";
    std::string expected;
    for (int k = 0; k < 25; ++k) expected += "160x50 ";
    QCOMPARE(QString::fromStdString(dims), QString::fromStdString(expected + "1x1 "));
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(int(texts.size()), 1);
    const size_t said = texts[0].find("table cells in one page");
    QVERIFY2(said != std::string::npos, texts[0].c_str());
    // Searches again behind the first hit: thousands of cells are refused, but the report may
    // mention it once only.
    QVERIFY(texts[0].find("table cells in one page", said + 1) == std::string::npos);
    QVERIFY(texts[0].find("cut after row") == std::string::npos);
  }

  // ---- pictures

  // A picture left out for what it is (not for where it lies) is named in the import's report: a kind
  // an e-book does not hold, bytes of another kind than the name says, a frame of too many pixels
  // (measured as its decoder would make it: an icon's directory says 256 x 256 of a 5000 x 5000 PNG).
  void picturesOnlyFromThePagesFolder_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("said");  // what the report says of it; empty: nothing is checked
    QTest::newRow("beside") << "a.png" << true << "";
    // The escape is decoded to a dot and the query after the question mark is dropped, so the file
    // read is sub/b.png.
    QTest::newRow("below, escaped") << "sub/b%2Epng?v=2" << true << "";
    QTest::newRow("backslash") << "sub\\b.png" << true << "";
    // Going up is allowed as long as the name still ends inside the page's folder.
    QTest::newRow("up and back") << "sub/../a.png" << true << "";
    QTest::newRow("up and out") << "../out.png" << false << "";
    // The test puts the path of its temporary folder in place of the at sign, which gives the full
    // name of an existing picture outside the page's folder.
    QTest::newRow("absolute") << "@/out.png" << false << "";
    // The name lies in the page's folder, but the link leads to out.png above it. It must be
    // judged by where it leads.
    QTest::newRow("link out") << "link.png" << false << "";
    QTest::newRow("web") << "http://example.com/a.png" << false << "";
    QTest::newRow("missing") << "none.png" << false << "\"none.png\" was left out: its file cannot be read.";
    QTest::newRow("not a picture") << "text.png" << false << "\"text.png\" was left out: its bytes are no png picture.";
    QTest::newRow("too many pixels") << "huge.png" << false
                                     << "\"huge.png\" was left out: it is too large: 100000 x 100000 pixels";
    // Metafiles are measured by the size they declare: 6000 x 6000 is 36,000,000 pixels and is
    // taken, 8191 x 8191 is 67,092,481 and is refused. Both files are just 44 bytes long.
    QTest::newRow("metafile") << "small.wmf" << true << "";
    QTest::newRow("metafile declaring too many pixels") << "huge.wmf" << false << "\"huge.wmf\" was left out: it is too large";
    QTest::newRow("bitmap") << "c.bmp" << true << "";
    QTest::newRow("icon") << "i.ico" << false
                          << "\"i.ico\" was left out: an e-book holds JPEG, GIF, PNG, BMP and metafile pictures, and this is none (.ico).";
    // The name promises a PNG, but the bytes are an icon. The bytes decide, and the report says
    // what they are.
    QTest::newRow("icon named as a PNG") << "iconic.png" << false
                                         << "\"iconic.png\" was left out: its bytes are no png picture (they hold an icon).";
  }
  void picturesOnlyFromThePagesFolder() {
    QFETCH(QString, src);
    QFETCH(bool, taken);
    QFETCH(QString, said);
    ScriptedPrompts prompts;
    QTemporaryDir root;
    // The folder's name with links resolved. The current folder is compared with it after the
    // import, and the system reports that one in its resolved form.
    const std::string r = fs::canonical(root.path().toStdString()).string();
    fs::create_directories(r + "/page/sub");
    testfiles::WriteFile(r + "/page/a.png", PngBytes(3, 2, qRgb(0, 0, 255)));
    testfiles::WriteFile(r + "/page/sub/b.png", PngBytes(4, 4, qRgb(0, 255, 0)));
    testfiles::WriteFile(r + "/page/text.png", "no picture");
    testfiles::WriteFile(r + "/page/huge.png", HugePngHeader(100000, 100000));
    testfiles::WriteFile(r + "/page/small.wmf", PlaceableWmf(6000, 6000));
    testfiles::WriteFile(r + "/page/huge.wmf", PlaceableWmf(8191, 8191));
    testfiles::WriteFile(r + "/out.png", PngBytes(5, 5, qRgb(255, 0, 0)));
    {
      QImage bitmap(6, 5, QImage::Format_RGB32);
      bitmap.fill(qRgb(10, 200, 30));
      QVERIFY(bitmap.save(QString::fromStdString(r + "/page/c.bmp"), "BMP"));
    }
    testfiles::WriteFile(r + "/page/i.ico", bigpng::IconHolding(PngBytes(16, 16, qRgb(1, 2, 3)), 16));
    // Static, so the picture of 5000 x 5000 pixels is encoded once and not again for each row of
    // data.
    static const std::string iconic = bigpng::IconHolding(bigpng::Png(5000, 5000, 9, 9, 9));
    testfiles::WriteFile(r + "/page/iconic.png", iconic);
    // The link's target is relative to the folder that holds the link, so it leads from page up to
    // out.png.
    fs::create_symlink("../out.png", r + "/page/link.png");
    // Relative names never depend on the current folder, which the import leaves as it is.
    const QString before = QDir::currentPath();
    // Makes the folder above the page current. If the import looked names up from the current
    // folder, a.png would not be found and out.png would be.
    QDir::setCurrent(QString::fromStdString(r));
    TKDXset doc;
    const std::string name = r + "/page/in.html";
    testfiles::WriteFile(name, "<p>x<img src=\"" + src.replace("@", QString::fromStdString(r)).toStdString() + "\">y</p>");
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    const int32_t made = conv.ImportFiles({name}, 0);
    QCOMPARE(QDir::currentPath(), QString::fromStdString(r));
    QDir::setCurrent(before);
    const std::string m = PageMarkup(doc.GetObject(testoHtml, made));
    QCOMPARE(int(Referred(doc, m, immagineNew).size()), taken ? 1 : 0);
    // A picture left out leaves the mark [i] in the text where it stood, while one that is taken
    // must leave none, so the two conditions have to be opposite.
    QCOMPARE(Plain(m).find("x[i] y") != std::string::npos, !taken);
    // A refused picture must not leave an unused picture object behind either.
    QCOMPARE(doc.ObjectCount(immagine), taken ? 1 : 0);
    if (!said.isEmpty()) {
      std::string all;
      for (const std::string& t : prompts.Texts()) all += t + "\n";
      QVERIFY2(all.find(said.toStdString()) != std::string::npos, all.c_str());
    }
    if (taken) {
      TKDXoggetto* picture = doc.GetObject(immagine, 0);
      QVERIFY(picture && picture->GetPicture() && !picture->GetPicture()->Image().isNull());
    }
  }

  void picturesInTheirAddresses_data() {
    QTest::addColumn<QString>("src");
    // An invalid size serves as the answer no, so the rows need no further column to say whether
    // the picture is taken.
    QTest::addColumn<QSize>("size");  // invalid: no picture is taken
    auto base64 = [](const std::string& bytes) { return QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64()); };
    QByteArray jpeg;
    {
      QImage image(5, 4, QImage::Format_RGB32);
      image.fill(qRgb(9, 9, 9));
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "JPEG");
    }
    const QString png = base64(PngBytes(3, 2, qRgb(0, 0, 255)));
    QTest::newRow("PNG") << "data:image/png;base64," + png << QSize(3, 2);
    QTest::newRow("JPEG") << "data:image/jpeg;base64," + QString::fromLatin1(jpeg.toBase64()) << QSize(5, 4);
    QTest::newRow("GIF") << "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7" << QSize(1, 1);
    // The address says GIF, has blanks around it and begins in capitals, yet the bytes are the PNG
    // of 3 x 2. The size shows that the bytes were read for what they are.
    QTest::newRow("the bytes tell the kind") << " DATA:image/gif;base64," + png + " " << QSize(3, 2);
    QTest::newRow("not a picture") << "data:text/plain;base64,aGVsbG8=" << QSize();
    QTest::newRow("picture type of other bytes") << "data:image/png;base64,aGVsbG8=" << QSize();
    QTest::newRow("not base64") << "data:image/svg+xml,<svg/>" << QSize();
    QTest::newRow("too many pixels") << "data:image/png;base64," + base64(HugePngHeader(100000, 100000)) << QSize();
  }
  void picturesInTheirAddresses() {
    QFETCH(QString, src);
    QFETCH(QSize, size);
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::string m = Import(doc, "<p>x<img src=\"" + src.toStdString() + "\">y</p>");
    const std::vector<TKDXoggetto*> placed = Referred(doc, m, immagineNew);
    QCOMPARE(int(placed.size()), size.isValid() ? 1 : 0);
    QCOMPARE(doc.ObjectCount(immagine), size.isValid() ? 1 : 0);
    // A picture of a kind the e-book does not take, or of too many pixels, is named in the report.
    const std::string tag = QTest::currentDataTag();
    // Two rows expect a report. For all others, including the refused ones "not a picture" and
    // "not base64", the report must be empty.
    const std::string said = tag == "picture type of other bytes" ? "an e-book takes only JPEG, GIF and PNG pictures given so"
                             : tag == "too many pixels"            ? "it is too large: 100000 x 100000 pixels"
                                                                   : "";
    std::string all;
    for (const std::string& t : prompts.Texts()) all += t + "\n";
    QVERIFY2(said.empty() ? all.empty() : all.find("A picture given in its address") != std::string::npos &&
                                              all.find(said) != std::string::npos,
             all.c_str());
    // Nothing was placed in this case, so placed[0] below would not exist.
    if (!size.isValid()) return;
    TKDXoggetto* picture = doc.GetObject(immagine, placed[0]->Record().I32(0));
    QVERIFY(picture);
    // The size is checked twice: as the record states it, and below as the decoded picture has it.
    QCOMPARE(QSize(picture->Record().I16(85), picture->Record().I16(87)), size);
    PictureRef shown = picture->GetPicture();
    QVERIFY(shown);
    QCOMPARE(shown->Image().size(), size);
  }

  void pictureAttributes() {
    ScriptedPrompts prompts;
    TKDXset doc;
    testfiles::WriteFile(Path("a.png"), PngBytes(3, 2, qRgb(0, 0, 255)));
    testfiles::WriteFile(Path("low.png"), PngBytes(4, 4, qRgb(0, 255, 0)));
    const std::string m = Import(doc,
        "<img src=a.png width=30 height=abc alt=\"a &amp; b and a text longer than thirty-two\" align=MIDDLE lowsrc=low.png>"
        "<img src=a.png width=99999><img alt=nothing>");
    const std::vector<TKDXoggetto*> p = Referred(doc, m, immagineNew);
    QCOMPARE(int(p.size()), 2);
    const TKDXrecord& r = p[0]->Record();
    // Bytes 15 to 18 hold the picture's own size and 19 to 22 the size it is shown at. The width
    // 30 is taken; abc is no number, and the height becomes 100.
    QCOMPARE((std::vector<int>{r.I16(15), r.I16(17), r.I16(19), r.I16(21)}), (std::vector<int>{3, 2, 30, 100}));
    // The entity is decoded first and the text then cut to 32 characters, so the sign counts as
    // one character and not as five.
    QCOMPARE(r.Str(28, 32), std::string("a & b and a text longer than thi"));
    QCOMPARE(int(r.U8(13)), 4);
    TKDXoggetto* low = doc.GetObject(immagine, r.I32(5));
    QVERIFY(low);
    QCOMPARE(int(low->Record().I16(85)), 4);
    // 99999 does not fit the 16-bit field and is limited to its largest value instead of wrapping.
    // The third tag has no source and places nothing, hence the two pictures above.
    QCOMPARE(int(p[1]->Record().I16(19)), 32767);
    QCOMPARE(p[1]->Record().I32(0), r.I32(0));  // the same picture object
  }

  // ---- maps and areas

  void mapsGiveThePicturesAfterThemTheirAreas() {
    ScriptedPrompts prompts;
    TKDXset doc;
    testfiles::WriteFile(Path("a.png"), PngBytes(50, 50, qRgb(0, 0, 255)));
    std::string many = "<map name=many>";
    // One area more than a map holds. The left edge and the address carry the number k, so the
    // checks at the end can tell which areas were kept.
    for (int k = 0; k < 31; ++k) many += "<area coords=\"" + std::to_string(k) + ",0,40,40\" href=\"http://x.org/" + std::to_string(k) + "\">";
    many += "</map>";
    const std::string m = Import(doc,
        "<img src=a.png usemap=#M>"
        "<MAP NAME=\"M\"><area shape=rect coords=\"1,2,31,42\" href=\"http://x.org/\">\r\n"
        "<area coords=\"5,5\" href=\"javascript:alert(1)\"><area shape=circle coords=\"9,9,9\" href=\"mailto:a@b.c\"></MAP>"
        "<p>text<img src=a.png usemap=\"#m\">" + many + "<img src=a.png usemap=#many>");
    const std::vector<TKDXoggetto*> p = Referred(doc, m, immagineNew);
    QCOMPARE(int(p.size()), 3);
    // A picture's areas lie one after the other in its record, each kAreaEntryBytes long.
    auto zone = [&](TKDXoggetto* o, int slot) {
      return ReadZonaRecord(o->Record().Data() + kAreaTableOffset + kAreaEntryBytes * slot);
    };
    auto linkText = [&](const TZonaRecord& z) {
      TKDXoggetto* l = doc.ObjectByNumber(z.link);
      return l ? l->GetName() : std::string("none");
    };
    // A map read after the picture gives it nothing.
    for (int k = 0; k < kMaxAreas; ++k) QCOMPARE(zone(p[0], k).link, -1);
    const TZonaRecord a = zone(p[1], 0), b = zone(p[1], 1), c = zone(p[1], 2);
    // The page gives two corners, the record a corner and a size: 31 - 1 = 30 wide and 42 - 2 = 40
    // high. The picture asks for the map in a small letter and gets the one named with a capital,
    // so case does not matter.
    QCOMPARE((std::vector<int>{a.left, a.top, a.width, a.height}), (std::vector<int>{1, 2, 30, 40}));
    QCOMPARE(linkText(a), std::string("http://x.org/"));
    // Parts left out keep the starting place; a script address gives no link.
    QCOMPARE((std::vector<int>{b.left, b.top, b.width, b.height}), (std::vector<int>{5, 5, 25, 15}));
    // The refused area still uses up its slot, so the mail address that follows is found in slot
    // 2.
    QCOMPARE(b.link, -1);
    // The circle's three numbers are not used as a rectangle: it stays at its starting place but
    // keeps its link.
    QCOMPARE((std::vector<int>{c.left, c.top, c.width, c.height}), (std::vector<int>{20, 0, 20, 20}));
    QCOMPARE(linkText(c), std::string("mailto:a@b.c"));
    QCOMPARE(zone(p[1], 3).link, -1);
    // The area tags are no text, and a map holds 30 areas.
    QVERIFY(Plain(m).find("text") != std::string::npos);
    // Slot 29 is the last of 30 and holds area 29; the 31st area of the map was dropped.
    QCOMPARE(linkText(zone(p[2], 29)), std::string("http://x.org/29"));
    QCOMPARE(int(zone(p[2], 29).left), 29);
  }

  // ---- media, forms and fields

  void embedsKeepTheirText() {
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::string m = Import(doc, "<p>a<embed src=x.swf>inner <b>text</b></embed>b<embed src=y.swf>c</p>");
    const std::vector<TKDXoggetto*> e = Referred(doc, m, multiMedia);
    QCOMPARE(int(e.size()), 2);
    QCOMPARE(int(e[0]->Status()), 5);
    // The second stream begins with four zero bytes, then comes the text between the tags with its
    // markup removed. This text belongs to the object.
    QCOMPARE(Second(*e[0]), std::string(4, '\0') + "inner text");
    // An EMBED without its end tag holds nothing and takes no text.
    QCOMPARE(Second(*e[1]), std::string(4, '\0'));
    // Without an end tag the c stays in the page. Plain removes the reference between the two
    // letters, so they stand together.
    QVERIFY(Plain(m).find("bc") != std::string::npos);
  }

  // Each row gives one field and the object it should make. Kind -1 means that no object is made,
  // and size -1 goes with buttons, for which no size is checked.
  void formsAndFields_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("checked");
    QTest::newRow("text") << "<input name=n value=\"a &amp; b\" size=30>" << int(inputStat) << 1 << "n" << "a & b" << 30 << false;
    // A field without a type is a text field, and 20 is the size for any field that gives none.
    QTest::newRow("no type, no size") << "<input name=n>" << int(inputStat) << 1 << "n" << "" << 20 << false;
    QTest::newRow("edit") << "<input type=EDIT name=e>" << int(inputStat) << 1 << "e" << "" << 20 << false;
    // The size is kept in one byte, so 999 is limited to 255.
    QTest::newRow("password") << "<input type=password name=p size=999>" << int(inputStat) << 2 << "p" << "" << 255 << false;
    QTest::newRow("file") << "<input type=file name=f>" << int(inputStat) << 3 << "f" << "" << 20 << false;
    QTest::newRow("hidden") << "<input type=hidden name=h value=v>" << int(inputStat) << 5 << "h" << "v" << 20 << false;
    QTest::newRow("radio") << "<input type=radio name=r value=1 checked>" << int(inputStat) << 6 << "r" << "1" << 20 << true;
    QTest::newRow("check box") << "<input type=checkbox name=c value=1>" << int(inputStat) << 7 << "c" << "1" << 20 << false;
    // A submit button without a value gets the caption Submit.
    QTest::newRow("submit") << "<input type=submit name=s>" << int(bottoneCGI) << 1 << "s" << "Submit" << -1 << false;
    QTest::newRow("reset") << "<input type=reset value=Again>" << int(bottoneCGI) << 3 << "" << "Again" << -1 << false;
    QTest::newRow("image button") << "<input type=image name=i src=a.png width=40 height=x>" << int(bottoneCGI) << 2 << "i" << ""
                                  << -1 << false;
    QTest::newRow("other type") << "<input type=button name=b>" << -1 << 0 << "" << "" << 0 << false;
  }
  void formsAndFields() {
    QFETCH(QString, html);
    QFETCH(int, kind);
    QFETCH(int, sub);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, size);
    QFETCH(bool, checked);
    ScriptedPrompts prompts;
    TKDXset doc;
    testfiles::WriteFile(Path("a.png"), PngBytes(3, 2, qRgb(0, 0, 255)));
    // The form start is referred to first and the field second, so o[0] is the form in each row.
    const std::string m = Import(doc, "<form><p>x " + html.toStdString() + " y</form>");
    const std::vector<TKDXoggetto*> o = Referred(doc, m);
    QCOMPARE(int(o.size()), kind < 0 ? 1 : 2);
    QCOMPARE(int(o[0]->Kind()), int(inizioForm));
    // For an unsupported type the form is the only object, and o[1] would not exist.
    if (kind < 0) return;
    const TKDXrecord& r = o[1]->Record();
    QCOMPARE(int(o[1]->Kind()), kind);
    QCOMPARE(int(o[1]->Status()), sub);
    // Read by plain offsets because fields and buttons keep their name at 17 and their value at 97
    // alike, so one check serves both kinds.
    QCOMPARE(QString::fromStdString(r.Str(17, 79)), name);
    QCOMPARE(QString::fromStdString(r.Str(97, 79)), value);
    if (kind == inputStat) {
      QCOMPARE(int(r.U8(formrec::Size)), size);
      QCOMPARE(r.U8(formrec::Checked) == 1, checked);
    } else if (sub == 2) {
      // A button refers to its picture by object number, whereas a placed picture holds an index.
      // The wrong lookup would find another object or none. The height x is no number and becomes
      // 100.
      TKDXoggetto* picture = doc.ObjectByNumber(r.I32(buttonrec::Picture));
      QVERIFY(picture && picture->Kind() == immagine);
      QCOMPARE((std::vector<int>{r.I16(buttonrec::Width), r.I16(buttonrec::Height)}), (std::vector<int>{40, 100}));
    } else {
      QCOMPARE(r.I32(buttonrec::Picture), -1);
    }
  }

  void formStarts_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("enctype");
    QTest::newRow("get") << "<form method=GET action=\"http://x.org/q?a=1&amp;b=2\">" << 1 << "http://x.org/q?a=1&b=2" << "";
    QTest::newRow("post") << "<form method=post action=/cgi enctype=\"multipart/form-data\">" << 2 << "/cgi" << "multipart/form-data";
    // A missing or unknown method is stored as 2, the same as post, and not as get, which HTML
    // itself would assume.
    QTest::newRow("no method") << "<form action=x>" << 2 << "x" << "";
    QTest::newRow("other method") << "<form method=put action=x>" << 2 << "x" << "";
    // An address for mail gets a method of its own, 4, whatever the tag says. The scheme is taken
    // off the address, and the encoding given in the tag is not stored.
    QTest::newRow("mail") << "<form method=post action=\"MAILTO:me@x.org\" enctype=text/plain>" << 4 << "me@x.org" << "";
  }
  void formStarts() {
    QFETCH(QString, tag);
    QFETCH(int, method);
    QFETCH(QString, action);
    QFETCH(QString, enctype);
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::vector<TKDXoggetto*> o = Referred(doc, Import(doc, tag.toStdString() + "x</form>"), inizioForm);
    QCOMPARE(int(o.size()), 1);
    const TKDXrecord& r = o[0]->Record();
    QCOMPARE(int(r.U8(formstartrec::Method)), method);
    QCOMPARE(QString::fromStdString(r.Str(formstartrec::Action, 59)), action);
    // The flag tells a form that named an encoding from one that did not, so it must be set
    // exactly when the text is not empty.
    QCOMPARE(r.U8(formstartrec::EnctypeGiven) == 1, !enctype.isEmpty());
    QCOMPARE(QString::fromStdString(r.Str(formstartrec::Enctype, 20)), enctype);
  }

  void listsAndTextAreas() {
    ScriptedPrompts prompts;
    TKDXset doc;
    const std::string m = Import(doc,
        "<SELECT NAME=c><OPTION VALUE=1 SELECTED>One<OPTION VALUE=2>Two</SELECT>"
        "<select name=l size=3 multiple><optgroup label=g><option value='say \"hi\"'> A &lt;b&gt; \r\n</option></optgroup></select>"
        "<textarea name=t rows=3 cols=500>\nline1\n<b>x</b> &lt;y&gt;\n</textarea>after"
        "<textarea name=u>never ended");
    const std::vector<TKDXoggetto*> o = Referred(doc, m, inputStat);
    QCOMPARE(int(o.size()), 4);
    // A selection without size or multiple becomes sub-type 9, a combo box; with them it becomes
    // 8, a list.
    QCOMPARE(int(o[0]->Status()), 9);
    // Each option takes three lines: its text, its value, and X if it is selected or an empty line
    // if not. The lines are read by position, so the empty one must not be left out.
    QCOMPARE(Content(*o[0]), std::string("One\n1\nX\nTwo\n2\n\n"));
    QCOMPARE(int(o[1]->Status()), 8);
    QCOMPARE(int(o[1]->Record().U8(formrec::Size)), 3);
    QCOMPARE(int(o[1]->Record().U8(formrec::Multiple)), 1);
    // Texts and values are made safe for the scripts that show them.
    QCOMPARE(Content(*o[1]), std::string("A  b\nsay \x94hi\x94\n\n"));
    QCOMPARE(int(o[2]->Status()), 4);
    QCOMPARE(o[2]->GetName(), std::string("t"));
    QCOMPARE((std::vector<int>{o[2]->Record().U8(formrec::Rows), o[2]->Record().U8(formrec::Columns)}), (std::vector<int>{3, 255}));
    // The line break right after the start tag and the one before the end tag are dropped, tags
    // are removed and entities decoded. The brackets stay here, unlike in an option.
    QCOMPARE(Content(*o[2]), std::string("line1\nx <y>"));
    QVERIFY(Plain(m).find("after") != std::string::npos);
    // A text area without its end tag is empty, and the text after it stays text.
    QCOMPARE(Content(*o[3]), std::string());
    // 8 rows and 40 columns are what an area gets that gives neither. The 500 columns above were
    // limited to 255, as the count is one byte.
    QCOMPARE((std::vector<int>{o[3]->Record().U8(formrec::Rows), o[3]->Record().U8(formrec::Columns)}), (std::vector<int>{8, 40}));
    QVERIFY(Plain(m).find("never ended") != std::string::npos);
  }

  // ---- the round trip: our export read back gives the same objects

  void exportedObjectsComeBack_data() {
    QTest::addColumn<QString>("snippet");
    for (const char* s : {"table", "table with a background picture", "nested tables", "picture with areas", "form and fields"})
      QTest::newRow(s) << QString(s);
  }
  // Builds a page from objects, exports it, imports the file into a second document and compares
  // the two by Describe. The values chosen below are meant to be recognisable, so that a lost
  // attribute shows up in the text.
  void exportedObjectsComeBack() {
    QFETCH(QString, snippet);
    ScriptedPrompts prompts;
    TKDXset doc;
    doc.NewDocument();
    testfiles::WriteFile(Path("photo.png"), PngBytes(8, 6, qRgb(200, 100, 0)));
    TKDXoggetto* picture = doc.AddImageFile(Path("photo.png"));
    QVERIFY(picture);
    auto table = [&](int rows, int columns) {
      TKDXoggetto* t = AddTable(doc, rows, columns);
      TKDXrecord& r = t->Record();
      r.SetU8(92, 2);
      r.SetU8(90, 3);
      r.SetU8(91, 4);
      r.SetU8(89, 80);
      r.SetI32(207, 0x00FFFF);
      for (int k = 0; k < columns; ++k) {
        // Alternates between the two units: even columns are 40 percent, odd ones a fixed width of
        // 150.
        r.SetU8(5 + k, k % 2);
        r.SetI16(97 + 2 * k, static_cast<int16_t>(k % 2 ? 150 : 40));
      }
      return t;
    };
    auto cell = [](const std::string& text) { return "<Z S1 >" + text + "<T>"; };
    std::string m;
    if (snippet == "table" || snippet == "table with a background picture") {
      TKDXoggetto* t = table(2, 2);
      std::string block;
      // Two cells have no background. The last one is a colour in the plain snippet and the
      // picture in the other, so both forms of the value go through the export.
      for (int32_t v : {0x00FF00, -1, -1, snippet == "table" ? 0xFF0000 : 0x3000000 + picture->Index()}) {
        uint8_t b[4];
        bytefield::SetI32(b, v);
        block.append(reinterpret_cast<char*>(b), 4);
      }
      t->SetFirstStreamText(block);
      // Without this flag Describe would not list the cell backgrounds and a loss would go
      // unnoticed.
      t->Record().SetI32(81, 1);
      if (snippet != "table") t->Record().SetI32(207, 0x3000000 + picture->Index());
      m = "<Z S0 >before<Z S0 >" + Ref(t) + cell("a") + cell("b b") + cell("c") + cell("d") + "<Z S0 >after";
    } else if (snippet == "nested tables") {
      TKDXoggetto* outer = table(1, 2);
      TKDXoggetto* inner = table(2, 1);
      // The single cell end after the inner table's two cells closes the outer table's first cell;
      // y is then the second.
      m = "<Z S0 >" + Ref(outer) + "<Z S1 >x<Z S1 >" + Ref(inner) + cell("in1") + cell("in2") + "<T>" + cell("y") + "<Z S0 >after";
    } else if (snippet == "picture with areas") {
      TKDXoggetto* placed = doc.AddImmagineNew(picture);
      placed->Register(-1);
      TKDXrecord& r = placed->Record();
      r.SetI16(19, 30);
      r.SetI16(21, 20);
      r.SetStr(28, 32, "A photo");
      r.SetU8(13, 1);
      TKDXoggetto* web = AddObject(doc, internetLink);
      web->SetName("http://x.org/");
      TKDXoggetto* mail = AddObject(doc, internetLink);
      mail->SetName("mailto:me@x.org");
      // An area stores the number of its link object, so the links have to be added to the
      // document first.
      WriteZonaRecord({web->Number(), 0, 1, 2, 10, 12}, r.Data() + kAreaTableOffset);
      WriteZonaRecord({mail->Number(), 0, 15, 5, 8, 8}, r.Data() + kAreaTableOffset + kAreaEntryBytes);
      m = "<Z S0 >see " + Ref(placed) + " here";
    } else {
      TKDXoggetto* form = AddObject(doc, inizioForm);
      form->Record().SetU8(formstartrec::Method, 1);
      form->Record().SetStr(formstartrec::Action, 59, "http://x.org/q");
      auto field = [&](uint8_t sub, const std::string& name, const std::string& value) {
        TKDXoggetto* f = AddObject(doc, inputStat);
        f->SetStatus(sub);
        f->Record().SetStr(formrec::Name, 79, name);
        f->Record().SetStr(formrec::Value, 79, value);
        f->Record().SetU8(formrec::Size, 25);
        // Marks the value as given. It is set for each field here, including those with an empty
        // value.
        f->Record().SetU8(formrec::ValueGiven, 1);
        return f;
      };
      TKDXoggetto* text = field(1, "n", "v & w");
      TKDXoggetto* check = field(7, "c", "1");
      check->Record().SetU8(formrec::Checked, 1);
      TKDXoggetto* combo = field(9, "s", "");
      combo->Record().SetU8(formrec::Size, 1);
      // The same three lines for each option that listsAndTextAreas expects from the import: text,
      // value and the mark for selected.
      combo->SetFirstStreamText("One\n1\nX\nTwo\n2\n\n");
      TKDXoggetto* list = field(8, "l", "");
      list->Record().SetU8(formrec::Size, 4);
      list->Record().SetU8(formrec::Multiple, 1);
      list->SetFirstStreamText("A\na\n\nB\nb\nX\n");
      TKDXoggetto* area = field(4, "t", "");
      area->Record().SetU8(formrec::Rows, 4);
      area->Record().SetU8(formrec::Columns, 30);
      area->SetFirstStreamText("hello there");
      TKDXoggetto* submit = AddObject(doc, bottoneCGI);
      submit->SetStatus(1);
      submit->Record().SetStr(buttonrec::Name, 79, "go");
      submit->Record().SetStr(buttonrec::Value, 79, "Send");
      // -1 stands for none, as formsAndFields expects for buttons without a picture.
      submit->Record().SetI32(buttonrec::Picture, -1);
      submit->Record().SetI32(buttonrec::Link, -1);
      m = "<Z S0 >" + Ref(form) + "Name " + Ref(text) + Ref(check) + Ref(combo) + Ref(list) + Ref(area) + Ref(submit);
    }
    TKDXoggetto* page = AddObject(doc, testoHtml);
    page->SetStatus(0);
    page->SetName("Snippet");
    page->Record().SetI32(231, -2);
    page->Record().SetI32(235, -2);
    // The stored text needs its zero byte at the end: that is where PageMarkup and the repair stop
    // reading.
    page->SetFirstStreamText(m + std::string(1, '\0'));
    // Taken before the export, so the comparison is with what was built here.
    const std::string before = Describe(doc, m);

    QTemporaryDir out;
    TKDXtoHtml exporter;
    exporter.LinkedKDXset = &doc;
    // Document and target folder must be set before the pages are exported. The converter is then
    // asked for the file name it chose, so the test does not depend on how names are made.
    exporter.ExportPath = out.path().toStdString();
    exporter.ExportPages({page->Index()});
    const std::string file = out.path().toStdString() + "/" + exporter.TargetFileName(*page, 0);

    // A fresh document, in which indexes and numbers are given out anew. This is why Describe
    // writes sizes and names in their place.
    TKDXset back;
    TKDXtoHtml importer;
    importer.LinkedKDXset = &back;
    const int32_t made = importer.ImportFiles({file}, 0);
    QVERIFY(made >= 0);
    const std::string got = PageMarkup(back.GetObject(testoHtml, made));
    QCOMPARE(QString::fromStdString(Describe(back, got)), QString::fromStdString(before));
    // Describe leaves paragraph tags out, so they are compared here. Nested tables are excluded
    // because PerCell cannot tell their cells apart, and the other snippets have no table.
    if (snippet.startsWith("table")) QCOMPARE(ParagraphsPerCell(back, got), ParagraphsPerCell(doc, m));
  }

  // ---- pages written by real peers

  void peersPagesGiveTheTableAndThePicture_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("embedded");
    QTest::newRow("pandoc") << "pandoc" << false;
    QTest::newRow("LibreOffice") << "soffice" << false;
    QTest::newRow("pandoc, self-contained") << "pandoc" << true;
    QTest::newRow("LibreOffice, embedded pictures") << "soffice" << true;
  }
  // Lets the installed programs write a page from one Markdown source and checks that the table,
  // the picture and the text arrive. The tests above use hand-written pages; this one shows that
  // the markup such programs really write is read as well.
  void peersPagesGiveTheTableAndThePicture() {
    QFETCH(QString, peer);
    QFETCH(bool, embedded);
    // Pandoc is needed for each row, since the document that LibreOffice converts is made by
    // pandoc as well.
    if (QStandardPaths::findExecutable("pandoc").isEmpty() || QStandardPaths::findExecutable(peer).isEmpty())
      QSKIP("pandoc and LibreOffice are installed by scripts/setup");
    ScriptedPrompts prompts;
    QTemporaryDir work;
    auto run = [&](const QString& program, const QStringList& arguments) {
      QProcess p;
      p.setWorkingDirectory(work.path());
      p.start(program, arguments);
      // Waits up to 240,000 ms, four minutes, for each program. One that cannot be started,
      // crashes or returns an error code counts as failed, and its error output is shown.
      const bool ok = p.waitForFinished(240000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
      if (!ok) qWarning() << program << arguments << p.readAllStandardError();
      return ok;
    };
    const std::string folder = work.path().toStdString();
    testfiles::WriteFile(folder + "/pic.png", PngBytes(8, 6, qRgb(255, 0, 0)));
    testfiles::WriteFile(folder + "/doc.md",
                         "# Heading\n\nSome **bold** and *italic* text.\n\n| A | B |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n"
                         "![A picture](pic.png)\n\nThe end.\n");
    std::string page;
    if (peer == "pandoc") {
      QStringList arguments{"-s", "-t", "html", "--metadata", "title=Doc", "doc.md", "-o", "doc.html"};
      if (embedded) arguments << "--self-contained";
      QVERIFY(run("pandoc", arguments));
      page = folder + "/doc.html";
    } else {
      QVERIFY(run("pandoc", {"doc.md", "-o", "doc.docx"}));
      // A profile inside the temporary folder keeps the run apart from the user's own settings and
      // from a LibreOffice that is already open.
      QVERIFY(run("soffice", {"-env:UserInstallation=file://" + work.filePath("profile"), "--headless", "--convert-to",
                              embedded ? "html:HTML (StarWriter):EmbedImages" : "html", "--outdir", work.filePath("office"), "doc.docx"}));
      page = folder + "/office/doc.html";
    }
    if (embedded) {
      // The page holds its picture in its address: no picture file is left to read.
      QVERIFY(testfiles::ReadFile(page).find("data:image/") != std::string::npos);
      // The picture files are deleted before the import, so a picture found afterwards can only
      // have come from the page's own address.
      QDir(work.path()).remove("pic.png");
      QDir office(work.filePath("office"));
      for (const QString& f : office.entryList({"*.png", "*.jpg", "*.gif"}, QDir::Files)) office.remove(f);
    }
    TKDXset doc;
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    const int32_t made = conv.ImportFiles({page}, 0);
    QVERIFY(made >= 0);
    const std::string m = PageMarkup(doc.GetObject(testoHtml, made));
    const std::vector<TKDXoggetto*> tables = Referred(doc, m, tabellaHtml);
    QCOMPARE(int(tables.size()), 1);
    // The heading row and two rows of data; the line of dashes in the source is no row.
    QCOMPARE(int(tables[0]->Record().U8(93)), 3);
    QCOMPARE(int(tables[0]->Record().U8(94)), 2);
    std::string cells;
    // The programs lay out their cells with differing blanks and line ends, so blanks, no-break
    // spaces and tabs are dropped before the comparison.
    for (char c : CellTexts(doc, m))
      if (c != ' ' && c != '\xA0' && c != '\t') cells += c;
    QCOMPARE(cells, std::string("A|B|1|2|3|4"));
    const std::vector<TKDXoggetto*> pictures = Referred(doc, m, immagineNew);
    QCOMPARE(int(pictures.size()), 1);
    TKDXoggetto* picture = doc.GetObject(immagine, pictures[0]->Record().I32(0));
    QVERIFY(picture);
    QCOMPARE((std::vector<int>{picture->Record().I16(85), picture->Record().I16(87)}), (std::vector<int>{8, 6}));
    QVERIFY(Plain(m).find("The end.") != std::string::npos);
    QCOMPARE(RepairTableMarkup(m, &doc), m);
  }
};

// Supplies the main function that runs the slots. The moc file has to be included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestHtmlReadObjects)
#include "tst_htmlreadobjects.moc"
