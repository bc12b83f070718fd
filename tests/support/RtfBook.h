// A generated document with styles, runs, a table and a picture for the RTF tests, and a flat description
// of page markup (paragraphs, their style, alignment, character formats, tables and pictures) to compare
// a page before and after a trip through RTF.
#pragma once
#include <QImage>
#include <QBuffer>
#include <QPainter>
#include <string>
#include <vector>

#include "common/HexText.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "text/ParagraphMarkup.h"
#include "text/StyleRecord.h"

namespace kdxtest {

using namespace vellum;

inline std::string Hex8(int32_t n) { return IntToHexDigits(static_cast<uint32_t>(n), 8); }

inline int AddStyle(TKDXset& doc, const std::string& name, const std::string& font, int size, uint8_t bits,
                    uint8_t align = alLeft, int32_t color = 0) {
  TKDXoggetto* s = NewObject(doc, stileParagrafo);
  uint8_t* r = s->Record().Data();
  stylerec::InitNewStyle(r);
  stylerec::SetName(r, name);
  stylerec::SetFontName(r, font);
  stylerec::SetFontSize(r, static_cast<int16_t>(size));
  stylerec::SetFontStyle(r, bits);
  stylerec::SetAlignment(r, align);
  stylerec::SetColor(r, color);
  return s->Register(doc.ObjectCount(stileParagrafo));
}

// A small picture: a red block with a blue frame (PNG bytes).
inline std::string PictureBytes(int w = 48, int h = 32) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 30));
  QPainter p(&image);
  p.setPen(QColor(20, 40, 200));
  p.drawRect(0, 0, w - 1, h - 1);
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

inline TKDXoggetto* AddPicture(TKDXset& doc, int w = 48, int h = 32) {
  TKDXoggetto* image = NewObject(doc, immagine);
  image->SetName("Block");
  image->SetFileName("block.png");
  image->SetFirstStreamText(PictureBytes(w, h));
  image->Record().SetI16(85, static_cast<int16_t>(w));
  image->Record().SetI16(87, static_cast<int16_t>(h));
  image->Register(doc.ObjectCount(immagine));
  TKDXoggetto* placed = doc.AddImmagineNew(image);
  placed->Register(-1);
  return placed;
}

// A table of rows x columns of fixed widths (pixels).
inline TKDXoggetto* AddTable(TKDXset& doc, int rows, int columns, int width = 120) {
  TKDXoggetto* t = AddObject(doc, tabellaHtml);
  t->Record().SetU8(93, static_cast<uint8_t>(rows));
  t->Record().SetU8(94, static_cast<uint8_t>(columns));
  for (int c = 0; c < columns; ++c) {
    t->Record().SetU8(5 + c, 1);
    t->Record().SetI16(97 + 2 * c, static_cast<int16_t>(width));
  }
  return t;
}

inline TKDXtesto* AddPage(TKDXset& doc, const std::string& title, const std::string& markup) {
  auto* p = static_cast<TKDXtesto*>(AddObject(doc, testoHtml));
  p->SetName(title);
  p->Record().SetI32(231, -2);
  p->Record().SetI32(235, -2);
  p->SetFirstStreamText(markup + std::string(1, '\0'));
  return p;
}

inline std::string PageText(const TKDXoggetto& page) {
  const TMemoryStream* m = page.FirstMemoryStream();
  std::string s = m ? m->AsString() : std::string();
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// The styles "Heading 1", "Body" and "Note" (indexes answered in that order).
struct BookStyles {
  int heading, body, note;
};
inline BookStyles AddBookStyles(TKDXset& doc) {
  return {AddStyle(doc, "heading 1", "Arial", 18, fsBold, alLeft, 0x800000),
          AddStyle(doc, "Body", "Times New Roman", 12, 0, alJustify),
          AddStyle(doc, "Note", "Courier New", 10, fsItalic, alCenter, 0x404040)};
}

// Pages of the generated document: a heading, runs in bold and italic, a table and a picture.
inline std::vector<TKDXtesto*> BuildRtfBook(TKDXset& doc, int chapters = 2) {
  const BookStyles s = AddBookStyles(doc);
  auto Z = [](int style, const std::string& text) { return "<Z S" + std::to_string(style) + " >" + text; };
  std::vector<TKDXtesto*> pages;
  for (int c = 1; c <= chapters; ++c) {
    const std::string n = std::to_string(c);
    TKDXoggetto* table = AddTable(doc, 2, 2);
    TKDXoggetto* picture = AddPicture(doc);
    std::string m = Z(s.heading, "Chapter " + n) +
                    Z(s.body, "Plain words, <Y y1 >bold words<Y y0 > and <Y y2 >italic words<Y y0 > of page " + n + ".") +
                    Z(s.body, "<$" + Hex8(table->Number()) + ">") + Z(s.body, "cell a" + n) + "<T>" + Z(s.body, "cell b" + n) +
                    "<T>" + Z(s.body, "cell c" + n) + "<T>" + Z(s.body, "cell d" + n) + "<T>" +
                    Z(s.note, "A picture: <$" + Hex8(picture->Number()) + "> ends page " + n + ".");
    pages.push_back(AddPage(doc, "Chapter " + n, m));
  }
  return pages;
}

// Reads each paragraph ("<Z ...>" up to the next) of a page's markup as the editor does and hands it on.
template <typename Each>
void ForEachParagraph(TKDXset& doc, const std::string& markup, Each each) {
  ParagraphBox box;
  box.styles = &doc;
  for (size_t z = markup.find("<Z"); z != std::string::npos;) {
    const size_t next = markup.find("<Z", z + 2);
    TMemoryStream s;
    s.WriteBytes(markup.substr(z, next == std::string::npos ? std::string::npos : next - z));
    s.WriteU8(0);
    s.SetPosition(0);
    TKDXparag p(&box);
    ReadParagraphMarkup(p, s, mmSave);
    each(static_cast<const TKDXparag&>(p));
    z = next;
  }
}

// One line per paragraph: "style|alignment|" then runs as "[font size bits colour]text"; objects as
// "{table rows x columns}" (with columnWidths, each column's width in pixels after it: "{table 2x2 120 120}")
// and "{picture w x h}"; cells end with "<T>" on a line of their own.
inline std::vector<std::string> Flatten(TKDXset& doc, std::string markup, bool columnWidths = false) {
  // Object markers become texts the paragraph reader keeps; links vanish.
  std::string plain;
  for (size_t i = 0; i < markup.size();) {
    if (markup.compare(i, 2, "<$") == 0) {
      const size_t end = markup.find('>', i);
      const uint32_t number = ParseHex8(markup.substr(i + 2, 8));
      TKDXoggetto* o = doc.ObjectByNumber(static_cast<ObjectNumber>(number));
      if (o && o->Kind() == tabellaHtml) {
        plain += "{table " + std::to_string(o->Record().U8(93)) + "x" + std::to_string(o->Record().U8(94));
        for (int c = 0; columnWidths && c < o->Record().U8(94); ++c) plain += " " + std::to_string(o->Record().I16(97 + 2 * c));
        plain += "}";
      }
      else if (o && o->Kind() == immagineNew)
        plain += "{picture " + std::to_string(o->Record().I16(19)) + "x" + std::to_string(o->Record().I16(21)) + "}";
      i = end == std::string::npos ? markup.size() : end + 1;
    } else if (markup.compare(i, 3, "<%>") == 0) {
      i += 3;
    } else if (markup[i] == '\0') {
      break;
    } else {
      plain += markup[i++];
    }
  }
  std::vector<std::string> out;
  ParagraphBox box;
  box.styles = &doc;
  size_t at = 0;
  while (at < plain.size()) {
    const size_t z = plain.find("<Z", at), t = plain.find("<T>", at);
    if (t != std::string::npos && (z == std::string::npos || t < z)) {
      out.push_back("<T>");
      at = t + 3;
      continue;
    }
    if (z == std::string::npos) break;
    size_t next = plain.find("<Z", z + 2);
    const size_t cell = plain.find("<T>", z + 2);
    if (cell != std::string::npos && (next == std::string::npos || cell < next)) next = cell;
    if (next == std::string::npos) next = plain.size();
    TMemoryStream s;
    s.WriteBytes(plain.substr(z, next - z));
    s.WriteU8(0);
    s.SetPosition(0);
    TKDXparag p(&box);
    ReadParagraphMarkup(p, s, mmSave);
    const TKDXoggetto* style = doc.GetObject(stileParagrafo, p.Format().Base().index);
    std::string line = (style ? style->GetName() : std::string("?")) + "|" + std::to_string(p.Format().Alignment()) + "|";
    TMyFont last;
    bool any = false;
    TMyFont font = p.Format().AsMyFont();
    for (size_t k = 0; k < p.Text().size(); ++k) {
      const int32_t f = p.Records()[k].format;
      if (f >= 0 && f < static_cast<int32_t>(p.Formats().size())) font = p.Formats()[static_cast<size_t>(f)].AsMyFont();
      if (!any || !(font == last)) {
        line += "[" + font.Name + " " + std::to_string(font.Size) + " " + std::to_string(font.Style & 15) + " " +
                ColorToHtml(static_cast<uint32_t>(font.Color)) + " p" + std::to_string(font.Position) + "]";
        last = font;
        any = true;
      }
      line += p.Text()[k];
    }
    out.push_back(line);
    at = next;
  }
  return out;
}

}  // namespace kdxtest
