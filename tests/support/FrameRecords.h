// Frame records for tests that build frame layouts in code.
#pragma once
#include <cstdint>

#include <memory>
#include <vector>

#include "document/TFrameRecord.h"
#include "document/ObjectKinds.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "support/DocumentObjects.h"

namespace kdxtest {

// A frame without scroll bars: its own and parent ids, name, split kind, page and size.
inline vellum::TFrameRecord FrameRec(int32_t id, int32_t parent, const char* name, uint8_t split, int32_t page,
                                     uint8_t sizeKind, int32_t pct) {
  vellum::TFrameRecord r;
  r.SetOwnId(id);
  r.SetParentId(parent);
  r.SetName(name);
  r.SetSplitKind(split);
  r.SetPage(page);
  r.SetSizeKind(sizeKind);
  r.SetPercent(pct);
  r.SetScroll(false);
  return r;
}

// Divides page 0 of the document into a top row showing page topPage (topPercent high) over a row
// showing page mainPage (0: page 0's own text): a frame map object holding the three records, named by
// page 0.
inline void DividePageZeroIntoTwoRows(vellum::TKDXset& doc, int32_t topPercent, int32_t topPage = 1,
                                      int32_t mainPage = 2) {
  using namespace vellum;
  TKDXoggetto* map = AddObject(doc, mappaFrame);
  TMemoryStream recs;
  TFrameRecord root = FrameRec(7, -1, "Pag0", skColFirst, 0, szPercent, 100);
  root.SetDivided(true);
  for (const TFrameRecord& r : {root, FrameRec(8, 7, "Top", skRowFirst, topPage, szPercent, topPercent),
                                FrameRec(9, 7, "Main", skRowRest, mainPage, szRest, 100)})
    recs.WriteBuffer(r.Data(), kFrameRecordSize);
  map->SetFirstStream(std::make_unique<TMemoryStream>(recs.Bytes()));
  map->Record().SetI32(89, kFrameRecordSize);
  doc.GetObject(testoHtml, 0)->Record().SetI32(81, map->Index());
}

// The pages the frames of page 0's layout show, in the layout's order (a divided frame shows none).
inline std::vector<int32_t> CoverFramePages(const vellum::TKDXset& doc) {
  using namespace vellum;
  std::vector<int32_t> pages;
  const TKDXoggetto* map = doc.PageFrameMap(0);
  TMemoryStream records;
  if (!map || !map->CopyFirstStreamTo(records)) return pages;
  records.SetPosition(0);
  FrameRecordReader reader(records, kFrameRecordSize);
  for (TFrameRecord r; reader.ReadOver(r);)
    if (!r.Divided()) pages.push_back(r.Page());
  return pages;
}

}  // namespace kdxtest
