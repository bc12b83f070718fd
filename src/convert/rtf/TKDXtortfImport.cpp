// The RTF import: files into new pages, pasted RTF into a text clip.
#include <QCursor>
#include <QGuiApplication>
#include <new>

#include "common/Messages.h"
#include "convert/rtf/RtfHeader.h"
#include "convert/rtf/TRtfPage.h"
#include "convert/rtf/TKDXtortf.h"
#include "convert/WaitCursor.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"

namespace vellum {

namespace {

// Reads RTF by two routes through the same readers: the header first, then the body piece by piece
// until the input ends or a step reads nothing. The file route makes pages in the linked document,
// one for each piece or one for the whole file. The clip route writes a single record of counts,
// inline objects and markup to a stream, and writes one of the same layout with no objects when
// the header is refused. Both routes share one import state per run, whose problem lines are
// copied out at the end.
void WriteEmptyClip(TStream& dest) {
  for (int32_t v : {1, 0, 0, 0, 1}) dest.WriteI32(v);
  dest.WriteBytes("<Z S0 >");
  dest.WriteU8(0);
}

}  // namespace

int32_t TKDXtortf::ImportFiles(const std::vector<std::string>& files, uint8_t split) {
  WaitCursor wait;
  ClipboardMode = 0;
  ImportProblems.clear();
  int32_t result = -1;
  StopRequested = false;  // a new run
  std::vector<std::string> failed;
  for (size_t i = 0; i < files.size() && !StopRequested; ++i) {
    Progress(static_cast<int>(i), static_cast<int>(files.size()), 2);
    ProcessPendingEvents();
    std::vector<uint8_t> bytes;
    try {
      bytes = ReadWholeFile(files[i]);
    } catch (const std::bad_alloc&) {
      ShowError("Out of memory reading file. To read file, try to divide text in 2 or 3 chapter, then save it separately.");
      continue;
    } catch (const std::exception&) {
      failed.push_back(files[i]);
      continue;
    }
    if (!ImportData(bytes, files[i], split, result)) return result;
  }
  if (!failed.empty() || !ImportProblems.empty()) {
    Progress(0, 0, kProgressEnded);
    std::string text;
    if (!failed.empty()) {
      text = "Problems reading files to import. Be sure they aren't in use by another application.\n";
      for (const std::string& f : failed) text += f + "\n";
    }
    // Damage in the data: what could be read was imported; the rest is listed.
    if (StopRequested) text += "The import was stopped; what was read until then was imported.\n";
    for (const std::string& p : ImportProblems) text += p + "\n";
    ShowWarning(text);
  }
  return result < 0 ? 0 : result;
}

bool TKDXtortf::ImportData(const std::vector<uint8_t>& bytes, const std::string& name, uint8_t split, int32_t& result) {
  TRtfImp imp(*this);
  TRtfHeader header(imp, LinkedKDXset);
  TRtfPage page(imp, 0);
  RtfInput in{bytes.data(), bytes.size(), 0};
  if (!header.ReadHeader(in)) return false;
  std::string accumulated;
  bool more = true;
  while (more) {
    SkipLineBreaks(in);
    ProcessPendingEvents();
    const size_t before = in.pos;
    more = page.ReadBody(in, 1);
    if (split == 1) {
      page.fileName = name;
      const int32_t made = page.FinishPage();
      if (result < 0) result = made;
    } else {
      // ReadBody returns at page and section breaks in this mode too, so the pieces are joined
      // here and the markup is emptied before the next one is added.
      accumulated += page.markup;
      page.markup.clear();
    }
    // A pass that read nothing would repeat for ever, so it ends the file.
    if (in.pos == before) break;
  }
  if (split != 1) {
    if (TKDXtesto* p = NewImportPage()) {
      // Page text has to open with a paragraph tag; a file whose text begins without one gets
      // style 0.
      if (accumulated.compare(0, 4, "<Z S") != 0) accumulated.insert(0, "<Z S0 >");
      accumulated += '\0';
      p->SetFirstStreamText(accumulated);
      // The page is named by the document's title, or by its first words.
      if (!header.documentTitle.empty()) p->SetName(header.documentTitle.substr(0, 71));
      else p->TitleFromText();
      CurrentPageText = p;
      if (result < 0) result = p->Index();
      // With a contents page, that is the page to show, even when an earlier file had already set
      // result.
      if (imp.contentsPage) result = imp.contentsPage->Index();
    }
  }
  for (const std::string& p : imp.problems) ImportProblems.push_back(name + ": " + p);
  return true;
}

void TKDXtortf::ImportStream(TStream& source, TStream& dest, int32_t, uint8_t) {
  ClipboardMode = 1;
  HelpMode = 0;
  ImportProblems.clear();
  const int64_t left = source.Size() - source.Position();
  const std::string data = left > 0 ? source.ReadBytes(static_cast<size_t>(left)) : std::string();
  TRtfImp imp(*this);
  TRtfHeader header(imp, LinkedKDXset);
  TRtfPage page(imp, 0);
  RtfInput in{reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0};
  if (!header.ReadHeader(in)) {
    WriteEmptyClip(dest);
    return;
  }
  int step = 0;
  while (!in.End()) {
    SkipLineBreaks(in);
    const size_t before = in.pos;
    page.ReadBody(in, 1);
    Progress(step, 100, 4);
    step = step >= 101 ? 0 : step + 1;
    ProcessPendingEvents();
    // Unlike the file route, nothing empties the markup between passes: the page keeps appending
    // to it, and the whole text is taken after the loop.
    if (in.pos == before) break;
  }
  page.CloseTable();
  ImportProblems = imp.problems;
  std::string markup = page.markup;
  if (markup.compare(0, 4, "<Z S") != 0) markup.insert(0, "<Z S0 >");
  dest.WriteI32(1);
  dest.WriteI32(0);
  dest.WriteI32(0);
  dest.WriteI32(static_cast<int32_t>(imp.inlineObjects.size()));
  for (size_t k = 0; k < imp.inlineObjects.size(); ++k) {
    dest.WriteI32(imp.inlineObjects[k]->Kind());
    // The place in the list is what the clip's markers refer to: the third object is written with
    // 2 and its marker begins "<$FF" and ends in that number.
    dest.WriteI32(static_cast<int32_t>(k));
    imp.inlineObjects[k]->SaveToStream(dest);
  }
  dest.WriteI32(std::max(page.clipParagraphs, 1));
  dest.WriteBytes(markup);
  dest.WriteU8(0);
}

}  // namespace vellum
