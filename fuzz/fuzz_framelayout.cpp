// Fuzz target: a frame-set stream (or, without its header, a record size byte and records) as outside
// bytes, read into plain frame nodes and written as an HTML frameset with and without export names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/TNonVisCornice.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {
struct Names : FrameHtmlTargets {
  std::string TargetFileName(TKDXoggetto& o, int mode) override { return std::to_string(o.Index()) + ".htm"; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TKDXset* doc = [] {
    auto* d = new TKDXset;
    for (int i = 0; i < 4; ++i) kdxtest::AddObject(*d, testoHtml);
    return d;
  }();
  TMemoryStream s(std::vector<uint8_t>(data, data + size));
  int32_t recordSize = 0;
  if (!ReadFrameSetHeader(s, recordSize)) {
    if (size == 0) return 0;
    s.SetPosition(1);
    recordSize = 4 + data[0] % 80;
  }
  TNonVisCornice top;
  top.Document = doc;
  if (!top.LoadFromStream(s, recordSize)) return 0;
  Names names;
  std::vector<TKDXoggetto*> pages;
  for (FrameHtmlTargets* t : {static_cast<FrameHtmlTargets*>(nullptr), static_cast<FrameHtmlTargets*>(&names)}) {
    TMemoryStream out;
    int32_t count = 0;
    top.WriteHtml(out, t, count, &pages);
    if (count != out.Size()) __builtin_trap();
  }
  return 0;
}
