// Making objects of a document by kind, for tests, benchmarks and fuzz targets.
#pragma once
#include <cstdio>
#include <string>

#include "document/FormRecords.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Streams.h"

namespace kdxtest {

// The bytes of an object's first content stream (a page's markup); empty for none or when unreadable.
inline std::string FirstContent(const vellum::TKDXoggetto* o) {
  vellum::TMemoryStream m;
  return o && o->CopyFirstStreamTo(m) ? m.AsString() : std::string();
}

// A live object of the kind owned by doc, not yet registered.
inline vellum::TKDXoggetto* NewObject(vellum::TKDXset& doc, int kind) {
  vellum::TKDXoggetto* o = kind == vellum::testoHtml ? new vellum::TKDXtesto : new vellum::TKDXoggetto;
  o->SetOwner(&doc);
  o->SetKind(kind);
  o->ResetToDefaults();
  o->InitContent();
  return o;
}

// The same, registered at the first free place of its kind.
inline vellum::TKDXoggetto* AddObject(vellum::TKDXset& doc, int kind) {
  vellum::TKDXoggetto* o = NewObject(doc, kind);
  o->Register(-1);
  return o;
}

// The marker that names an object in a page's text ("<$0000002a>").
inline std::string ObjectMarker(const vellum::TKDXoggetto* o) {
  char b[16];
  std::snprintf(b, sizeof b, "<$%08x>", static_cast<uint32_t>(o->Number()));
  return b;
}

// A registered independent frame of width x height pixels showing the page of that index, its fields
// written as the frame's dialog writes them.
inline vellum::TKDXoggetto* AddIndependentFrame(vellum::TKDXset& doc, int32_t page, int16_t width, int16_t height) {
  using namespace vellum;
  TKDXoggetto* frame = AddObject(doc, inputStat);
  FloatingValues values;
  values.page = page;
  values.percent = false;
  values.width = width;
  values.height = height;
  WriteFloating(*frame, values, -1);
  return frame;
}

// The markup of a page holding depth tables of one cell each, each in the cell of the one before, the
// innermost holding the word "deep"; every table's one column has the mode and size given (0 share,
// 1 fixed, 2 fit to content) and the tables are percentage wide (100 %) or fixed (fixedWidth > 0).
inline std::string NestedTablesMarkup(vellum::TKDXset& doc, int depth, uint8_t mode, int16_t size,
                                      int16_t fixedWidth = 0) {
  using namespace vellum;
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    TKDXoggetto* t = AddObject(doc, tabellaHtml);
    TKDXrecord& r = t->Record();
    r.SetU8(93, 1);  // rows
    r.SetU8(94, 1);  // columns
    r.SetU8(5, mode);
    r.SetI16(97, size);
    r.SetU8(55, fixedWidth > 0 ? 0 : 1);
    r.SetI16(56, fixedWidth);
    r.SetU8(89, 100);
    r.SetU8(90, 2);  // padding
    r.SetU8(91, 2);  // spacing
    r.SetU8(92, 1);  // border
    open += "<Z S0 >" + ObjectMarker(t);
    if (i > 0) close += "<T>";  // ends the cell of the table before
  }
  return open + "<Z S0 >deep<T>" + close + "<Z S0 >After the tables";
}

}  // namespace kdxtest
