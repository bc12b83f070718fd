// Fuzz target: a stored page text as outside bytes, shown through an edit copy with links, special links,
// a placed picture and tables of the document, then stored back and shown again.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/FuzzBoxApp.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using kdxtest::AddObject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text boxes are widgets: they need an application, on the offscreen platform.
  const kdxtest::FuzzBoxApp app = kdxtest::StartFuzzBoxApp("fuzz_pagetext");
  TKDXset doc;
  TKDXoggetto* link = AddObject(doc, internetLink);
  link->SetName("http://example.org/");
  AddObject(doc, internetLink)->SetName("http://example.org/");
  AddObject(doc, speclink)->Record().SetI32(13, link->Number());
  AddObject(doc, speclink)->Record().SetI32(13, MakeObjectNumber(speclink, 0));
  TKDXoggetto* picture = AddObject(doc, immagineNew);
  picture->Record().SetI16(15, 30);
  picture->Record().SetI16(17, 20);
  picture->Record().SetI32(73, MakeObjectNumber(speclink, 1));
  for (int cells : {2, 1}) {
    TKDXoggetto* t = AddObject(doc, tabellaHtml);
    t->Record().SetU8(93, 1);
    t->Record().SetU8(94, static_cast<uint8_t>(cells));
  }
  AddObject(doc, dbloc)->Record().SetI32(51, MakeObjectNumber(speclink, 1));
  TKDXoggetto* page = AddObject(doc, testoHtml);
  page->Record().SetI32(231, -2);
  page->Record().SetI32(235, -2);
  page->SetFirstStreamText(std::string(reinterpret_cast<const char*>(data), size));

  for (int round = 0; round < 2; ++round) {
    PageViewSite site(&app.measurer);
    std::unique_ptr<TKDXtesto> copy = MakeEditCopy(*doc.GetObject(testoHtml, 0), 0, nullptr, nullptr);
    PageTextView* box = copy->CreateVisual(site);
    if (!box) __builtin_trap();
    if (!StorePageText(copy, 0, true)) __builtin_trap();
  }
  return 0;
}
