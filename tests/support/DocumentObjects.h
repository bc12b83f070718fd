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

}  // namespace kdxtest
