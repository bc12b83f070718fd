// Fuzz target: paragraph markup as outside bytes, read in every mode with objects and tables registered,
// then written back and read again.
#include <cstddef>
#include <cstdint>
#include <map>

#include "platform/UserPrompts.h"
#include "text/ParagraphMarkup.h"

using namespace vellum;

namespace {
using Paras = std::vector<std::unique_ptr<TKDXparag>>;

struct Styles : StyleSource {
  StyleRecord recs[3];
  // Null for any index outside 0 to 2, so markup that names another style is read without a
  // record.
  const uint8_t* StyleRecordBytes(int32_t i) const override { return i >= 0 && i < 3 ? recs[i].data() : nullptr; }
};

struct Objects : MarkupObjects {
  std::map<int32_t, std::vector<Paras>> tables;
  ParagraphBox* cellBox = nullptr;
  // Refs 0 to 3 are plain objects of kind 11 and a registered table's ref is a table; any other
  // ref is unknown, and kind is then left untouched.
  bool FindInline(int32_t ref, int32_t& kind) override {
    if (ref >= 0 && ref < 4) { kind = 11; return true; }
    if (tables.count(ref)) { kind = kTableObjectKind; return true; }
    return false;
  }
  // The size follows from the ref alone, so layouts repeat: ref 3 gives 3 * 7 % 50 = 21, then 12
  // and 3 + 0 = 3.
  InlineSize InlineObjectSize(int32_t ref, int32_t available) override { return {ref * 7 % 50, 12, 3 + ref % 3}; }
  int32_t TableCellCount(int32_t ref) override { return static_cast<int32_t>(tables[ref].size()); }
  Paras* TableCell(int32_t ref, int32_t cell, ParagraphBox*& box) override {
    box = cellBox;
    auto& t = tables[ref];
    return cell >= 0 && cell < static_cast<int32_t>(t.size()) ? &t[static_cast<size_t>(cell)] : nullptr;
  }
};

struct Silent : ScriptedPrompts {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Silent prompts;
  static Styles styles;
  static BoxTextMeasurer measurer;
  Objects objects;
  objects.tables[8].resize(2);
  objects.tables[9].resize(4);
  // Indexing alone registers table 10 with no cells: FindInline accepts it, yet TableCell returns
  // null for every cell.
  objects.tables[10];
  ParagraphBox box, cellBox;
  for (ParagraphBox* b : {&box, &cellBox}) {
    b->measurer = &measurer;
    b->styles = &styles;
    b->objects = &objects;
    b->inlines = &objects;
    b->width = 300;
    b->height = 200;
  }
  cellBox.tableCell = true;
  // TableCell hands this box out for every cell, so it must be set before the first read.
  objects.cellBox = &cellBox;

  for (int32_t mode = 0; mode < 4; ++mode) {
    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    Paras paras = ReadMarkupStream(&box, in, mode);
    int32_t y = 0;
    for (auto& p : paras) y = p->Layout(y);
    TMemoryStream out;
    // Mode 2 is written and read back as mode 1; the other modes keep their own number.
    WriteMarkupStream(paras, out, mode == 2 ? 1 : mode);
    out.SetPosition(0);
    Paras again = ReadMarkupStream(&box, out, mode == 2 ? 1 : mode);
    (void)again;
  }
  prompts.Clear();
  return 0;
}
