// The sample e-book installed beside the authoring program as es_kdx/index.kdx, made by our own code.
#include "authoring/SampleEbook.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <vector>

#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "text/StyleRecord.h"

namespace vellum {
namespace {

// Eight digits and the closing zero fill the nine bytes; 31 gives "0000001f".
std::string Hex8(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// Makes an object of the given kind with its defaults but does not register it, so callers can
// fill in its name and record before Register. Text pages need the TKDXtesto class; the other
// kinds used here share the base class.
TKDXoggetto* Add(TKDXset& doc, int kind) {
  TKDXoggetto* o = kind == testoHtml ? new TKDXtesto : new TKDXoggetto;
  o->SetOwner(&doc);
  o->SetKind(kind);
  o->ResetToDefaults();
  o->InitContent();
  return o;
}

TKDXoggetto* Register(TKDXoggetto* o) {
  o->Register(-1);
  return o;
}

struct StyleSpec {
  const char* name;
  const char* font;
  int16_t size;
  uint8_t fontStyle;  // bold 1, italic 2, underline 4
  // Blue is the high byte: 0x804000 is blue 0x80, green 0x40 and red 0, a dark blue.
  int32_t color;      // 0x00BBGGRR
  uint8_t alignment;
  int16_t above, below;
};

// The record is filled in before the style is registered. The returned index is what Para writes
// into page text; it is found by name, so each style in a document needs a name of its own.
int AddStyle(TKDXset& doc, const StyleSpec& s) {
  TKDXoggetto* o = Add(doc, stileParagrafo);
  o->SetStatus(kStyleStatusLive);
  o->SetName(s.name);
  uint8_t* r = o->Record().Data();
  stylerec::SetFontName(r, s.font);
  stylerec::SetFontSize(r, s.size);
  stylerec::SetFontStyle(r, s.fontStyle);
  stylerec::SetColor(r, s.color);
  stylerec::SetAlignment(r, s.alignment);
  stylerec::SetSpaceAbove(r, s.above);
  stylerec::SetSpaceBelow(r, s.below);
  Register(o);
  return doc.StyleIndexByName(s.name);
}

// A small picture drawn here: a book on a coloured ground.
std::string PictureBytes() {
  QImage image(160, 110, QImage::Format_RGB32);
  image.fill(QColor(225, 235, 245));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 70, 140));
  p.setPen(Qt::NoPen);
  // The cover spans 25 to 135 across. The two white pages, 35 to 77 and 83 to 125, leave a strip
  // of 6 between them as the spine.
  p.drawRoundedRect(25, 15, 110, 80, 6, 6);
  p.setBrush(QColor(250, 250, 240));
  p.drawRect(35, 22, 42, 66);
  p.drawRect(83, 22, 42, 66);
  p.setPen(QPen(QColor(150, 150, 150), 2));
  // Seven lines on each page, at y 32, 40 and so on to 80, each starting and ending 5 inside the
  // page's edges.
  for (int y = 32; y < 84; y += 8) {
    p.drawLine(40, y, 72, y);
    p.drawLine(88, y, 120, y);
  }
  // Painting has to be finished before the image is read for saving.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The PNG data contains zero bytes; toStdString copies by length and keeps them.
  return png.toStdString();
}

// Para(3, "Hi") gives "<Z S3 >Hi". There is no closing mark, so paragraphs are simply joined one
// after another. The text goes in unescaped, which is what lets LinkTo marks stand inside it.
std::string Para(int style, const std::string& text) { return "<Z S" + std::to_string(style) + " >" + text; }
// The target may be a page or a link object, since just its number is written: number 31 around
// "cover" gives "<$0000001f>cover<%>".
std::string LinkTo(const TKDXoggetto* link, const std::string& text) {
  return "<$" + Hex8(uint32_t(link->Number())) + ">" + text + "<%>";
}

// The page is registered while still without text. Pages refer to one another by number, so they
// must exist before any of their texts can be written.
TKDXoggetto* AddPage(TKDXset& doc, const std::string& title) {
  TKDXoggetto* page = Add(doc, testoHtml);
  page->SetName(title);
  HeaderFooter{HeaderFooter::None, HeaderFooter::None}.WriteTo(page->Record());  // no header or footer text
  return Register(page);
}

// The target address is kept as the object's name.
TKDXoggetto* AddLink(TKDXset& doc, const std::string& target) {
  TKDXoggetto* link = Add(doc, internetLink);
  link->SetName(target);
  return Register(link);
}

}  // namespace

// The order matters: styles come first because the texts hold their indexes, then the pages,
// links, picture and table whose numbers the texts hold, and the texts themselves last.
void BuildSampleEbook(TKDXset& doc) {
  doc.Header().SetTitle("Welcome to Vellumark");
  const int title = AddStyle(doc, {"Title", "Arial", 28, 1, 0x804000, alCenter, 12, 12});
  const int heading = AddStyle(doc, {"Heading", "Arial", 18, 1, 0x800000, alLeft, 12, 6});
  const int body = AddStyle(doc, {"Body", "Times New Roman", 12, 0, 0x000000, alJustify, 0, 6});
  const int note = AddStyle(doc, {"Note", "Times New Roman", 11, 2, 0x404040, alLeft, 6, 6});

  TKDXoggetto* cover = AddPage(doc, "Cover");
  TKDXoggetto* writing = AddPage(doc, "Writing an ebook");
  TKDXoggetto* pictures = AddPage(doc, "Pictures and tables");

  // A link to a page of the same e-book names the page itself, so that it holds whatever name the
  // e-book is saved under.
  TKDXoggetto* toWriting = writing;
  TKDXoggetto* toPictures = pictures;
  TKDXoggetto* toCover = cover;
  TKDXoggetto* web = AddLink(doc, "https://www.example.org/");

  TKDXoggetto* image = Add(doc, immagine);
  image->SetName("Book");
  // The stream holds the picture's PNG bytes; the file name below is just a label, as no such file
  // is read here.
  image->SetFirstStreamText(PictureBytes());
  image->SetFileName("book.png");
  Register(image);
  TKDXoggetto* placed = Add(doc, immagineNew);
  placed->SetName("Book");
  // The placed picture refers to the stored image by index, so the image has to be registered
  // first.
  placed->Record().SetI32(0, image->Index());
  // Width and height must match the size drawn in PictureBytes, 160 by 110. The status panel reads
  // these two fields as well and adds them in brackets when the shown size differs.
  placed->Record().SetI16(15, 160);
  placed->Record().SetI16(17, 110);
  placed->Record().SetI16(19, 160);  // shown at its natural size
  placed->Record().SetI16(21, 110);
  Register(placed);

  TKDXoggetto* table = Add(doc, tabellaHtml);
  table->Record().SetU8(93, 3);  // rows
  table->Record().SetU8(94, 2);  // columns
  // Two columns sharing the page's width half and half (a new table's columns are fixed ones of no
  // width, as narrow as their longest word).
  for (int c = 0; c < 2; ++c) {
    table->Record().SetU8(5 + c, 0);
    // The widths are two bytes each, at 97 and 99. The two shares of 50 add up to 100, so another
    // column would need new shares as well as a new column count.
    table->Record().SetI16(97 + 2 * c, 50);
  }
  Register(table);

  // The closing zero byte is added as a one-character string, because appending the literal "\0"
  // would add nothing.
  cover->SetFirstStreamText(
      Para(title, "Welcome to Vellumark") +
      Para(body, "This ebook was written with Vellumark. Every page is a page of hypertext: words can lead to other pages, "
                 "to pictures and to the web.") +
      Para(heading, "Where to go from here") +
      Para(body, "Read about " + LinkTo(toWriting, "writing an ebook") + ", or see how " +
                     LinkTo(toPictures, "pictures and tables") + " sit in the text.") +
      Para(note, "Open this file from the Help menu at any time: Examples (in editor).") + std::string(1, '\0'));

  writing->SetFirstStreamText(
      Para(heading, "Writing an ebook") +
      Para(body, "Type on a page as in any word processor. Paragraph styles such as <Y y1 >Heading<Y > and Body give the "
                 "pages one look; change a style and every paragraph that uses it follows.") +
      Para(body, "Select words and make them a link to another page, to a file or to a web site such as " +
                     LinkTo(web, "example.org") + ".") +
      Para(note, "Back to the " + LinkTo(toCover, "cover") + ".") + std::string(1, '\0'));

  // The picture and the table are placed by a bare number mark, without the "<%>" that ends a
  // link's words. After the table's mark come its cells row by row, each ended by "<T>": six of
  // them, matching the 3 rows and 2 columns set in the record. The note that follows the sixth
  // stands below the table.
  pictures->SetFirstStreamText(
      Para(heading, "Pictures and tables") +
      Para(body, "A picture stands in the text like a large letter: <$" + Hex8(uint32_t(placed->Number())) + ">") +
      Para(body, "A table keeps facts in rows and columns:") +
      "<Z S" + std::to_string(body) + " ><$" + Hex8(uint32_t(table->Number())) + ">" +
      Para(body, "File") + "<T>" + Para(body, "Saved as") + "<T>" +
      Para(body, "Ebook") + "<T>" + Para(body, ".kdx") + "<T>" +
      Para(body, "Picture") + "<T>" + Para(body, "stored inside the ebook") + "<T>" +
      Para(note, "Back to the " + LinkTo(toCover, "cover") + ".") + std::string(1, '\0'));

  // The header takes the page's index, whereas the links in the text take its number.
  doc.Header().SetCoverPage(cover->Index());
}

bool WriteSampleEbook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  doc.MakeBackup = false;  // the sample is written anew on every build
  return doc.SaveToFile(path, 2, 0);
}

void BuildDemoEbook(TKDXset& doc) {
  doc.Header().SetTitle("Vellumark in a minute");
  const int title = AddStyle(doc, {"Title", "Arial", 28, 1, 0x804000, alCenter, 24, 12});
  const int body = AddStyle(doc, {"Body", "Arial", 16, 0, 0x000000, alCenter, 6, 6});
  struct Slide {
    const char* heading;
    const char* text;
  };
  // The order here is the order in which the pages are shown. Each heading serves both as the
  // page's name and as its first paragraph.
  const Slide slides[] = {
      {"Vellumark in a minute", "Hypertext e-books, written and read on your desktop."},
      {"Pages and links", "Write pages, link words, pictures and areas to other pages or to the web."},
      {"Frames and windows", "Show pages side by side in frames, or in windows of their own."},
      {"Publish", "Pack your e-book with the reader into one file and give it away."},
  };
  // The pages are collected so that a second pass can chain them: a page needs the number of the
  // next one, which does not exist yet while the first pass runs. Four slides give three timed
  // changes.
  std::vector<TKDXoggetto*> pages;
  for (const Slide& s : slides) {
    TKDXoggetto* page = AddPage(doc, s.heading);
    page->SetFirstStreamText(Para(title, s.heading) + Para(body, s.text) + std::string(1, '\0'));
    pages.push_back(page);
  }
  // Each page moves on to the next by itself; the last one stays.
  for (size_t i = 0; i + 1 < pages.size(); ++i)
    TimedChange{kDemoPageSeconds, pages[i + 1]->Number()}.WriteTo(pages[i]->Record());
  // front() needs at least one slide in the table above.
  doc.Header().SetCoverPage(pages.front()->Index());
}

// Follows the same steps as WriteSampleEbook; the result is that of the save.
bool WriteDemoEbook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildDemoEbook(doc);
  doc.MakeBackup = false;
  return doc.SaveToFile(path, 2, 0);
}

}  // namespace vellum
