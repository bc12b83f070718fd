// The e-book templates installed beside the authoring program in HypTemplates, made by our own code.
#include "authoring/HypTemplates.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "text/StyleRecord.h"

namespace vellum {
namespace {

// The new object belongs to doc but is not registered yet: the callers name it and fill its record
// first and then call Register(-1) themselves.
TKDXoggetto* Add(TKDXset& doc, int kind) {
  TKDXoggetto* o = kind == testoHtml ? new TKDXtesto : new TKDXoggetto;
  o->SetOwner(&doc);
  o->SetKind(kind);
  o->ResetToDefaults();
  o->InitContent();
  return o;
}

// Returns the index that Para writes into a paragraph's mark. It is looked up by name after the
// style is registered, so the style names of one document have to differ.
int AddStyle(TKDXset& doc, const char* name, const char* font, int16_t size, uint8_t fontStyle, int32_t color,
             uint8_t alignment, int16_t above, int16_t below) {
  TKDXoggetto* o = Add(doc, stileParagrafo);
  o->SetStatus(kStyleStatusLive);
  o->SetName(name);
  // The setters write straight into the object's own record, so the style is complete before it is
  // registered.
  uint8_t* r = o->Record().Data();
  stylerec::SetFontName(r, font);
  stylerec::SetFontSize(r, size);
  stylerec::SetFontStyle(r, fontStyle);
  stylerec::SetColor(r, color);
  stylerec::SetAlignment(r, alignment);
  stylerec::SetSpaceAbove(r, above);
  stylerec::SetSpaceBelow(r, below);
  o->Register(-1);
  return doc.StyleIndexByName(name);
}

// The page is registered while it still has no text, so that other pages can link to it before its
// own text is written.
TKDXoggetto* AddPage(TKDXset& doc, const std::string& title) {
  TKDXoggetto* page = Add(doc, testoHtml);
  page->SetName(title);
  HeaderFooter{HeaderFooter::None, HeaderFooter::None}.WriteTo(page->Record());
  page->Register(-1);
  return page;
}

// Style indexes of one document; they mean nothing in another.
struct Styles {
  int title, heading, body, note;
};

// The braces evaluate from left to right, so the styles are registered in the order of the members
// of Styles. The accent colours only the title and the headings, and font reaches only the body
// and the notes.
Styles AddStyles(TKDXset& doc, const char* font, int32_t accent) {
  return {AddStyle(doc, "Title", "Arial", 28, 1, accent, alCenter, 18, 12),
          AddStyle(doc, "Heading", "Arial", 18, 1, accent, alLeft, 12, 6),
          AddStyle(doc, "Body", font, 12, 0, 0x000000, alJustify, 0, 6),
          AddStyle(doc, "Note", font, 11, 2, 0x505050, alLeft, 6, 6)};
}

// Style 2 and the text "Hi" give "<Z S2 >Hi". There is no closing mark: the next paragraph's mark
// follows directly. The text goes in as it stands, which lets the marks from LinkTo work inside
// it.
std::string Para(int style, const std::string& text) { return "<Z S" + std::to_string(style) + " >" + text; }
// A link to a page names the page object itself, so it leads to the page in any copy of the template.
std::string LinkTo(const TKDXoggetto* link, const std::string& text) {
  // Eight hexadecimal digits and the closing zero.
  char number[9];
  // Number 26 becomes "<$0000001a>". The cast to unsigned keeps the width at eight digits for a
  // negative number too.
  std::snprintf(number, sizeof number, "%08x", uint32_t(link->Number()));
  return "<$" + std::string(number) + ">" + text + "<%>";
}
// One zero byte, which closes each page's text. It is built by count because a string made from
// the literal "\0" would be empty.
const std::string End(1, '\0');

// A cover with a list of contents and chapters that lead back to it.
void BuildChapters(TKDXset& doc, const Styles& s, const std::string& title,
                   const std::string& intro, const std::vector<std::pair<std::string, std::string>>& chapters) {
  doc.Header().SetTitle(title);
  TKDXoggetto* cover = AddPage(doc, "Cover");
  std::string contents;
  std::vector<TKDXoggetto*> pages;
  // All the pages exist before any text is written, because the cover links to the chapters and
  // each chapter links back to the cover.
  for (const auto& [heading, text] : chapters) pages.push_back(AddPage(doc, heading));
  for (size_t i = 0; i < pages.size(); ++i) {
    contents += Para(s.body, LinkTo(pages[i], chapters[i].first));
    pages[i]->SetFirstStreamText(Para(s.heading, chapters[i].first) + Para(s.body, chapters[i].second) +
                                 Para(s.note, "Back to the " + LinkTo(cover, "contents") + ".") + End);
  }
  // The cover's text comes last: its list of contents is complete only after the loop.
  cover->SetFirstStreamText(Para(s.title, title) + Para(s.body, intro) + Para(s.heading, "Contents") + contents + End);
  // The header takes the page's index, whereas the links in the text carry its number.
  doc.Header().SetCoverPage(cover->Index());
}

void BuildBook(TKDXset& doc) {
  const Styles s = AddStyles(doc, "Times New Roman", 0x400080);
  BuildChapters(doc, s, "Title of the book",
                "Write a few words about the book here: what it tells and for whom it is written.",
                {{"Chapter one", "The first chapter starts here. Replace this text with your own."},
                 {"Chapter two", "The second chapter. Select words and make them a link to another page."},
                 {"Chapter three", "The last chapter. Add pages from the Insert menu as the book grows."}});
}

void BuildManual(TKDXset& doc) {
  const Styles s = AddStyles(doc, "Arial", 0x804000);
  BuildChapters(doc, s, "Product manual",
                "This manual describes the product: start with the first steps, then look things up in the reference.",
                {{"First steps", "What to do first: unpack, connect, switch on."},
                 {"Reference", "Every function, one paragraph each."},
                 {"Questions and answers", "The questions readers ask most, with their answers."}});
}

// Has no contents page; the slides are chained to their neighbours instead, and the first one
// serves as the cover.
void BuildPresentation(TKDXset& doc) {
  const Styles s = AddStyles(doc, "Arial", 0x008000);
  doc.Header().SetTitle("Presentation");
  const char* titles[] = {"Presentation", "First point", "Second point", "Summary"};
  std::vector<TKDXoggetto*> slides;
  for (const char* t : titles) slides.push_back(AddPage(doc, t));
  for (size_t i = 0; i < slides.size(); ++i) {
    std::string text = Para(s.title, titles[i]) + Para(s.body, "Write the slide's text here.");
    std::string nav;
    if (i > 0) nav += LinkTo(slides[i - 1], "Previous");
    // Of the four slides the first gets only "Next", the two in the middle "Previous - Next" and
    // the last only "Previous". The dash is left out when nothing stands before it.
    if (i + 1 < slides.size()) nav += std::string(nav.empty() ? "" : " - ") + LinkTo(slides[i + 1], "Next");
    slides[i]->SetFirstStreamText(text + Para(s.note, nav) + End);
  }
  doc.Header().SetCoverPage(slides[0]->Index());
}

struct Template {
  const char* file;
  void (*build)(TKDXset&);
};
// Both the list of names and the writing run through this table, so a template added here appears
// in both.
const Template kTemplates[] = {{"Book.kdx", BuildBook}, {"Manual.kdx", BuildManual}, {"Presentation.kdx", BuildPresentation}};

}  // namespace

std::vector<std::string> HypTemplateNames() {
  std::vector<std::string> names;
  for (const Template& t : kTemplates) names.push_back(t.file);
  return names;
}

bool WriteHypTemplates(const std::string& folder) {
  std::error_code ec;
  // The error code keeps this from throwing. Its value is not looked at: a folder that could not
  // be made shows when the saves into it fail.
  std::filesystem::create_directories(folder, ec);
  bool all = true;
  for (const Template& t : kTemplates) {
    // A fresh document for each template, so no styles or pages carry over from the one before.
    TKDXset doc;
    doc.NewDocument();
    t.build(doc);
    doc.MakeBackup = false;  // written anew on every build
    // The save stands before the &&, so the remaining templates are still written after one has
    // failed, while the result stays false.
    all = doc.SaveToFile(folder + "/" + t.file, 2, 0) && all;
  }
  return all;
}

}  // namespace vellum
