// Making objects of a document by kind, for tests, benchmarks and fuzz targets.
#pragma once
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

}  // namespace kdxtest
