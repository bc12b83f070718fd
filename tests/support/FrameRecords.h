// Frame records for tests that build frame layouts in code.
#pragma once
#include <cstdint>

#include "document/TFrameRecord.h"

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

}  // namespace kdxtest
