// Frame layouts outside a page: .frm files (a frame-set stream of their own), the stream of a page's
// frame map, and putting a new layout into a page.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace vellum {

class TKDXset;
class TKDXoggetto;

// A layout file holds at most this many bytes: the header and as many records of the largest accepted
// size as a layout may have.
constexpr int64_t kMaxFrameLayoutFileSize = 8 + int64_t{128} * 4096;

// Reads a layout file someone else may have written into out (positioned at 0). False, with out empty,
// when it is no readable regular file, is too large, lacks the frame-set header, declares a record size
// the reader refuses or does not hold a whole first record.
bool ReadFrameLayoutFile(const std::string& path, TMemoryStream& out);
// Writes the frame-set stream to path through the safe-write routine; false (the old file untouched)
// when that failed.
bool WriteFrameLayoutFile(const std::string& path, const TMemoryStream& layout);
// The frame-set stream (header and records) of a page's frame map; false when the map holds no records.
bool FrameSetStreamOfMap(const TKDXoggetto& map, TMemoryStream& out);
// The page takes the layout: its frame map, when it has one, keeps its slot and takes the new records,
// or is freed when layout is nullptr (the page then has no frames); without one the layout is registered
// as a new frame map. The page is marked changed at the document's version.
void SetPageFrameLayout(TKDXset& doc, int32_t page, std::unique_ptr<TKDXoggetto> layout);
// Whether two frame maps (nullptr for none) hold the same frames. Frame identities are numbered by the
// frame set that wrote them: each record's own and parent identity count as their order among the records.
bool SameFrameLayout(const TKDXoggetto* a, const TKDXoggetto* b);
// The same for a map and the records of a frame-set's content (without the header) of that record size.
bool SameFrameRecords(const TKDXoggetto& map, const std::vector<uint8_t>& records, int32_t recordSize);

}  // namespace vellum
