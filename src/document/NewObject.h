// Making a fresh object of a kind for a document: owned by it, with its kind's defaults and content.
#pragma once
#include "document/TKDXoggetto.h"

namespace vellum {

class TKDXset;

// The object is not added to the document; the caller adds it (or deletes it).
inline TKDXoggetto* NewDocumentObject(TKDXset* doc, int kind) {
  auto* o = new TKDXoggetto;
  o->SetOwner(doc);
  o->SetKind(kind);
  o->ResetToDefaults();
  o->InitContent();
  return o;
}

}  // namespace vellum
