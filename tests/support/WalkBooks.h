// For the walks: an e-book whose pages go deep where the others stay flat. Besides the sample's pages it
// holds a page shown on top of others as their header and one as their footer, a page long enough to
// scroll, a page of tables each nested in the cell of the one before, and a page protected by a password.
// The authoring program's list beside the book holds that password (the author's own); the reading
// program's does not, so the reader is asked for it each time the page is shown.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "authoring/SampleEbook.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/protection/ProtectedContent.h"
#include "platform/Streams.h"
#include "support/DocumentObjects.h"

namespace crawl {

inline constexpr const char* kDeepBookPassword = "walk";

inline bool WriteDeepBook(const std::string& path) {
  using namespace vellum;
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  auto page = [&](const std::string& title, const std::string& markup) {
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    p->SetName(title);
    p->SetFirstStreamText(markup + '\0');
    return p;
  };
  auto link = [](const TKDXoggetto* to, const std::string& text) {
    return kdxtest::ObjectMarker(to) + text + "<%>";
  };
  auto para = [](const std::string& text) { return "<Z S0 >" + text; };

  TKDXoggetto* header = page("Header", para("The walk's own header, back to the ") + link(doc.GetObject(testoHtml, 0), "cover"));
  TKDXoggetto* footer = page("Footer", para("A footer line under the page"));
  doc.Header().SetHeaderPage(header->Index());
  doc.Header().SetFooterPage(footer->Index());

  TKDXoggetto* tables = page("Tables in tables", para("Three tables, one in the cell of the other:") +
                                                     kdxtest::NestedTablesMarkup(doc, 3, 0, 100));
  // A table of two cells whose second cell holds a table of its own.
  {
    // Columns sharing the table's width, the table as wide as its place (a new table's columns are fixed
    // ones of no width).
    auto table = [&](uint8_t rows, uint8_t columns) {
      TKDXoggetto* t = kdxtest::AddObject(doc, tabellaHtml);
      t->Record().SetU8(93, rows);
      t->Record().SetU8(94, columns);
      for (int c = 0; c < columns; ++c) {
        t->Record().SetU8(5 + c, 0);
        t->Record().SetI16(97 + 2 * c, int16_t(100 / columns));
      }
      t->Record().SetU8(55, 1);
      t->Record().SetU8(89, 100);
      t->Record().SetU8(92, 1);  // border
      return t;
    };
    TKDXoggetto* outer = table(1, 2);
    TKDXoggetto* inner = table(2, 1);
    std::string text = kdxtest::FirstContent(tables);
    text.pop_back();
    text += para(kdxtest::ObjectMarker(outer)) + para("left") + "<T>" + para(kdxtest::ObjectMarker(inner)) + para("up") +
            "<T>" + para("down") + "<T>" + "<T>" + para("Under the tables");
    tables->SetFirstStreamText(text + '\0');
  }

  TKDXoggetto* secret = page("Secret", para("Words only the password shows, and a way to the ") +
                                           link(tables, "tables"));
  {
    const std::string plain = kdxtest::FirstContent(secret);
    TMemoryStream s(std::vector<uint8_t>(plain.begin(), plain.end()));
    if (!EncodeProtectedStream(s, kDeepBookPassword)) return false;
    secret->SetFirstStreamText(s.AsString());
    secret->Record().SetU8(194, 3);  // password 3
  }

  std::string longText = para("A long page: ") + link(tables, "the tables") + ", " + link(secret, "the secret page");
  for (int i = 1; i <= 90; ++i) {
    longText += para("Line " + std::to_string(i) + " of a page that scrolls, with words enough to fill a line");
    if (i % 30 == 0) longText += para("Here the way goes to " + link(secret, "the secret") + " or " + link(tables, "the tables"));
  }
  TKDXoggetto* longPage = page("Long page", longText + para("The end of the long page, back to the ") +
                                                link(doc.GetObject(testoHtml, 0), "cover"));

  // The sample's pages show the header and the footer; the cover leads to the new pages.
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) {
    TKDXoggetto* p = doc.GetObject(testoHtml, i);
    if (p == header || p == footer) {
      HeaderFooter{HeaderFooter::None, HeaderFooter::None}.WriteTo(p->Record());
      continue;
    }
    HeaderFooter{HeaderFooter::DocumentPart, i == 2 ? HeaderFooter::None : HeaderFooter::DocumentPart}.WriteTo(p->Record());
  }
  TKDXoggetto* cover = doc.GetObject(testoHtml, 0);
  std::string coverText = kdxtest::FirstContent(cover);
  coverText.pop_back();
  cover->SetFirstStreamText(coverText + para("Further: a " + link(longPage, "long page") + ", " + link(tables, "tables in tables") +
                                             " and a " + link(secret, "secret page") + ".") + '\0');
  doc.MakeBackup = false;
  if (!doc.SaveToFile(path)) return false;
  // The author's list holds the password; the reader's list is left empty.
  const std::string stem = path.substr(0, path.rfind('.'));
  std::ofstream(stem + ".vkp", std::ios::binary | std::ios::trunc) << "[globalpasswords]\r\npass3=" << kDeepBookPassword << "\r\n";
  return true;
}

}  // namespace crawl
