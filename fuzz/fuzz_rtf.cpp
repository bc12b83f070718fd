// Fuzz target: outside bytes as an RTF file (one page per file, pages per break, split by headings or by
// paragraph count, a help topic file) and as RTF pasted from the clipboard; then the pages made are
// written back as RTF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/rtf/TKDXtortf.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/FuzzBoxApp.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kdxtest::FuzzBoxApp app = kdxtest::StartFuzzBoxApp("fuzz_rtf");
  app.prompts.Clear();
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::vector<uint8_t> bytes(data + 1, data + size);
  TKDXset doc;
  doc.NewDocument();
  TKDXtortf conv;
  conv.LinkedKDXset = &doc;
  conv.SplitByHeadings = mode & 1;
  conv.HelpMode = (mode >> 1) & 1;
  conv.ParagraphsPerPage = 6 + (mode >> 4);
  conv.HeadingLevel = 1 + (mode >> 5);
  int32_t result = -1;
  conv.ImportData(bytes, "fuzz.rtf", (mode >> 2) & 1, result);
  TMemoryStream in(bytes), clip;
  TKDXtortf paste;
  paste.LinkedKDXset = &doc;
  paste.ImportStream(in, clip, 0, 0);
  // What was read is written again: page texts made by the reader go through the writer.
  TKDXtortf out;
  out.LinkedKDXset = &doc;
  for (int i = 0; i < doc.ObjectCount(testoHtml) && i < 50; ++i) {
    TKDXoggetto* page = doc.GetObject(testoHtml, i);
    if (!page || page->IsDeleted() || !page->FirstMemoryStream()) continue;
    out.CurrentPageText = dynamic_cast<TKDXtesto*>(page);
    out.WriteText(page->FirstMemoryStream()->AsString(), 0);
  }
  out.WriteHeader();
  return 0;
}
