// Fuzz target: outside bytes as an old page text, a page's attribute stream, a custom object's property
// stream and a stored tree of contents, run through conversion, search, titles, references and reading.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/pagetext/PageTextServices.h"
#include "document/TKDXorderedTree.h"
#include "document/TOvPropLoader.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

using namespace vellum;
using kdxtest::AddObject;

namespace {
struct Silent : ScriptedPrompts {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Silent prompts;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TKDXset doc;
  TKDXoggetto* table = AddObject(doc, tabellaHtml);
  // Bytes 93 and 94 hold the rows and columns: a table of 2 by 2 cells.
  table->Record().SetU8(93, 2);
  table->Record().SetU8(94, 2);
  AddObject(doc, immagine)->SetFirstStreamText("GIF89a");
  AddObject(doc, inputStat)->SetStatus(12);
  TKDXoggetto* proto = AddObject(doc, custom);
  TKDXoggetto* instance = AddObject(doc, multiMedia);
  instance->SetStatus(6);
  // The instance's record names proto by number, so proto has to be added first.
  instance->Record().SetI32(17, proto->Number());

  TKDXoggetto* page = AddObject(doc, testoHtml);
  page->SetFirstStreamText(bytes);
  page->Record().SetU8(195, 1);
  // The same bytes serve as text, attributes and properties, but each object owns its stream, so
  // each gets its own copy.
  page->SetSecondStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  proto->SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  instance->SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end())));

  (void)page->RefersTo(table->Number());
  std::vector<ObjectNumber> list;
  // References are collected before ConvertOldText, while the page still holds the input's text as
  // it came.
  page->CollectReferences(list);
  (void)page->MatchesSearch("a", "", 0, "", "b");
  page->ConvertOldText();
  page->TitleFromText();
  (void)page->GetAttribute("name");
  // At most 40 bytes become the value; a shorter input is used whole, and an empty one gives an
  // empty value, since substr accepts position 0.
  page->SetAttribute("name", bytes.substr(0, 40));
  RenumberStyle(*page, 0, 1);
  ResolvePagePlaceholders(*page);
  (void)instance->RefersTo(table->Number());
  instance->DropReferencesTo(table->Number());
  // No genLink object was added, so this drops a reference by a number that has no object behind
  // it.
  proto->DropReferencesTo(MakeObjectNumber(genLink, 0));
  page->DropReferencesTo(MakeObjectNumber(immagine, 0));

  TMemoryStream props(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  TOvPropLoader loader;
  loader.LoadDefinitions(props);

  TKDXorderedTree tree;
  // The tree borrows the document, which is declared earlier and so outlives it; the link is set
  // before the nodes are read.
  tree.LinkedKDXset = &doc;
  tree.ReadNodes(bytes);
  (void)tree.WriteNodes();
  // The prompts are static and live across inputs, so what this input recorded is dropped here.
  prompts.Clear();
  return 0;
}
