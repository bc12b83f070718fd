// Making objects of a document by kind, for tests, benchmarks and fuzz targets.
#pragma once
#include <cstdio>
#include <string>

#include "document/FormRecords.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"

namespace kdxtest {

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

// A registered independent frame of width x height pixels showing the page of that index.
inline vellum::TKDXoggetto* AddIndependentFrame(vellum::TKDXset& doc, int32_t page, int16_t width, int16_t height) {
  using namespace vellum;
  TKDXoggetto* frame = AddObject(doc, inputStat);
  frame->SetStatus(18);
  frame->Record().SetI32(framerec::Page, page);
  frame->Record().SetU8(framerec::SizeUnit, 0);
  frame->Record().SetI16(framerec::Width, width);
  frame->Record().SetI16(framerec::Height, height);
  return frame;
}

}  // namespace kdxtest
