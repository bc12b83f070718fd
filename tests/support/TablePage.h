// For tests: the first table of a text box, a cell's text, and a window on the sample e-book's page
// with a picture and a table.
#pragma once
#include <QCoreApplication>
#include <memory>
#include <string>

#include "authoring/TMainForm.h"
#include "support/MainWindowProbes.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "views/objects/TMyyTable.h"

namespace vellum {

inline TMyyTable* FirstTable(TKDXbox& box) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (auto* t = dynamic_cast<TMyyTable*>(TableOfParagraph(box, i))) return t;
  return nullptr;
}

inline std::string CellText(TMyyTable& t, int r, int c) {
  std::string s;
  if (auto* cell = t.Cell(r, c))
    for (const auto& p : cell->paragraphs) s += p->Text();
  return s;
}

// A window on the sample e-book in book, showing its page "Pictures and tables" (a picture and a table
// of three rows and two columns); nullptr when the window did not open there.
inline std::unique_ptr<TMainForm> OpenOnTheTablePage(const std::string& book) {
  auto w = OpenWindowOnFile(book);
  const TKDXoggetto* page = w ? PageNamed(w->Document(), "Pictures and tables") : nullptr;
  if (!page || !w->Editor()->ShowPage(page->Index())) return nullptr;
  QCoreApplication::processEvents();
  return w;
}

}  // namespace vellum
