// Fuzz target: tables nested in each other's cells, their records as the input says (rows, columns,
// column modes and sizes, fixed or percentage widths, padding, spacing), laid out in a page view of the
// width the input gives, then laid out again at another width. The layout must end, and its work must
// stay within a bound linear in the cells and the depth: a layout that measured cells again at every
// width of the tables around them took a power of the depth.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/TKDXset.h"
#include "support/DocumentObjects.h"
#include "support/FuzzBoxApp.h"
#include "views/ObjectViewScene.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int16_t Short() {
    const uint8_t lo = Byte();
    return static_cast<int16_t>(lo | (Byte() << 8));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kdxtest::StartFuzzBoxApp("fuzz_tablelayout");
  // The scene shows its widgets: the platform's input devices then outlive the application that the
  // process's exit destroys first. The process ends without tearing them down (registered after the
  // application, this runs before its destructor).
  static const bool quickExit = (std::atexit([] { std::_Exit(0); }), true);
  (void)quickExit;
  Input in{data, size};
  const int depth = 1 + in.Byte() % 24;
  const int width = 60 + in.Byte() * 4;
  int cells = 0;
  const auto makeText = [&](TKDXset& doc) {
    // Each table's first cell holds the next table; its other cells hold a word of the input's length.
    std::string open, close;
    for (int level = 0; level < depth; ++level) {
      TKDXoggetto* t = kdxtest::AddObject(doc, tabellaHtml);
      TKDXrecord& r = t->Record();
      const int rows = 1 + in.Byte() % 3, cols = 1 + in.Byte() % 3;
      r.SetU8(93, uint8_t(rows));
      r.SetU8(94, uint8_t(cols));
      for (int c = 0; c < cols; ++c) {
        r.SetU8(5 + c, uint8_t(in.Byte() % 3));
        r.SetI16(97 + 2 * c, in.Short());
      }
      const uint8_t flags = in.Byte();
      r.SetU8(55, flags & 1);
      r.SetI16(56, in.Short());
      r.SetU8(89, in.Byte());
      r.SetU8(90, flags >> 4);
      r.SetU8(91, (flags >> 1) & 7);
      r.SetU8(92, 1);
      open += "<Z S0 >" + kdxtest::ObjectMarker(t);
      std::string rest;
      for (int k = 1; k < rows * cols; ++k) rest += "<Z S0 >" + std::string(1 + in.Byte() % 40, 'w') + "<T>";
      close = rest + close;
      if (level > 0) close = "<T>" + close;
      cells += rows * cols;
    }
    return open + "<Z S0 >deep<T>" + close + "<Z S0 >after";
  };
  const int64_t before = TableCellLayoutCount();
  viewtest::Scene scene(makeText, QSize(width, 400));
  scene.Settle();
  scene.frame.resize(width / 2 + 40, 300);
  scene.view->setGeometry(QRect(0, 0, width / 2 + 40, 300));
  scene.Settle();
  const int64_t layouts = TableCellLayoutCount() - before;
  if (layouts > int64_t(64) * cells * (depth + 1)) __builtin_trap();
  return 0;
}
