// Fuzz target: a text clip or picture clip as outside bytes (clipboard data), pasted into a page's text
// box of a document with its own styles, pictures and links; then the whole text is copied as a full
// clip and pasted again, the placed pictures copied as picture clips, and the page stored back.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/SpecialLinkRecord.h"
#include "document/pagetext/TextClip.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/FuzzBoxApp.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"

using namespace vellum;
using kdxtest::AddObject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text boxes are widgets: they need an application, on the offscreen platform.
  const kdxtest::FuzzBoxApp app = kdxtest::StartFuzzBoxApp("fuzz_textclip");
  ScriptedPrompts& prompts = app.prompts;

  TKDXset doc;
  AddObject(doc, stileParagrafo);
  TKDXoggetto* picture = AddObject(doc, immagine);
  picture->SetFirstStreamText("GIF89a target picture");
  TKDXoggetto* link = AddObject(doc, internetLink);
  link->SetName("http://example.org/");
  AddObject(doc, speclink)->Record().SetI32(SpecialLinkRecord::TargetAt, link->Number());
  TKDXoggetto* page = AddObject(doc, testoHtml);
  page->Record().SetI32(231, -2);
  page->Record().SetI32(235, -2);
  page->SetFirstStreamText(std::string("<Z S0 >target <$01000000>text<%><Z S2 >second") + '\0');

  PageViewSite site(&app.measurer);
  std::unique_ptr<TKDXtesto> copy = MakeEditCopy(*page, 0, nullptr, nullptr);
  auto* box = dynamic_cast<TKDXbox*>(copy->CreateVisual(site));
  if (!box) __builtin_trap();
  TKDXTextAttributes& commands = box->TextAttributes();

  // Pasted at a caret inside a paragraph, then with the style taken over a dropped caret paragraph.
  for (int round = 0; round < 2; ++round) {
    const int32_t last = box->Count() - 1;
    box->SelectRange({round == 0 ? 0 : last, round == 0 ? 3 : 0}, {round == 0 ? 0 : last, round == 0 ? 3 : 0});
    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    commands.ReadTextClip(in, round == 0 ? "Clipboard insertion" : "", round == 1, round == 1);
    prompts.Clear();
  }

  // What arrived goes out again as a full clip and comes back in at the end.
  box->SelectAll();
  TMemoryStream clip;
  commands.WriteTextClip(clip, 0);
  {
    // A clip the box wrote always reads back whole.
    clip.SetPosition(0);
    TextClip read;
    std::string message;
    if (ReadTextClip(clip, &doc, read, message) != ClipReadStatus::Ok) __builtin_trap();
  }
  for (int32_t i = 0; i < box->Count(); ++i)
    for (int32_t c = 0; c < static_cast<int32_t>(box->Paragraph(i)->Text().size()); ++c)
      if (TKDXoggetto* o = box->InlineModel(box->InlineObjectAt(i, c)); o && o->Kind() == immagineNew) {
        TMemoryStream pictureClip;
        WritePictureClip(*o, copy.get(), pictureClip);
        pictureClip.SetPosition(0);
        TextClip read;
        std::string message;
        if (ReadTextClip(pictureClip, &doc, read, message) != ClipReadStatus::Ok) __builtin_trap();
      }
  const int32_t end = box->Count() - 1;
  const int32_t endChar = static_cast<int32_t>(box->Paragraph(end)->Text().size());
  box->SelectRange({end, endChar}, {end, endChar});
  clip.SetPosition(0);
  commands.ReadTextClip(clip, "Clipboard insertion", false, false);
  prompts.Clear();
  if (!StorePageText(copy, 0, true)) __builtin_trap();
  return 0;
}
