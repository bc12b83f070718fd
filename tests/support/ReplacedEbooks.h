// Two e-books for the windows that must forget the one shown once another is opened: "old", the sample
// with two pages more that hold the keyword "zyxoldkey" and the word "zyxoldword", and "other", the sample
// as it is, holding neither; and the rows such a window lists.
#pragma once
#include <QStringList>
#include <QTreeWidget>
#include <string>

#include "authoring/SampleEbook.h"
#include "document/PageKeywordSlots.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"

namespace kdxtest {

inline bool WriteOldAndOtherEbooks(const std::string& old, const std::string& other) {
  using namespace vellum;
  if (!WriteSampleEbook(old) || !WriteSampleEbook(other)) return false;
  TKDXset doc;
  if (!doc.LoadFromFile(old)) return false;
  TKDXoggetto* key = FindOrAddKeyword(doc, "zyxoldkey");
  if (!key) return false;
  for (const char* name : {"Zyx first", "Zyx second"}) {
    TKDXoggetto* page = AddObject(doc, testoHtml);
    page->SetName(name);
    page->SetFirstStreamText(std::string("<Z S0 >the zyxoldword is here") + '\0');
    AddKeywordToPage(*page, key->Index());
  }
  return doc.SaveToFile(old);
}

// The texts of a list's top-level rows.
inline QStringList TopLevelRows(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
  return out;
}

}  // namespace kdxtest
