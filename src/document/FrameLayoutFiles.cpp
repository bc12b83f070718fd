/*
 * Moves frame layouts between .frm files, the frame maps of a document and the pages that use
 * them, and compares layouts. A file or a loaded frame set is a header (magic and record size)
 * followed by records, while a frame map keeps the records in its first stream and their size in a
 * record field. FrameSetStreamOfMap joins the two into the file form. SetPageFrameLayout works on
 * maps and their slots, and the comparisons look at the records alone.
 */
#include "document/FrameLayoutFiles.h"

#include <map>

#include "common/ByteFields.h"

#include "document/FrameSetHtml.h"
#include "document/TFrameRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

namespace vellum {

namespace {
constexpr int kPageFrameMapField = 81;
}

bool ReadFrameLayoutFile(const std::string& path, TMemoryStream& out) {
  out.Clear();
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, bytes, kMaxFrameLayoutFileSize)) return false;
  // The check runs on a copy, so the bytes handed to the caller are exactly those of the file,
  // header included.
  TMemoryStream check(bytes);
  int32_t recordSize = 0;
  TFrameRecord first;
  if (!ReadFrameSetHeader(check, recordSize)) return false;
  FrameRecordReader reader(check, recordSize);
  if (!reader.ReadOver(first)) return false;
  out.Bytes() = std::move(bytes);
  out.SetPosition(0);
  return true;
}

bool WriteFrameLayoutFile(const std::string& path, const TMemoryStream& layout) {
  try {
    TSafeFile file(path);
    file.Stream().WriteBuffer(layout.Memory(), layout.Bytes().size());
    file.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool FrameSetStreamOfMap(const TKDXoggetto& map, TMemoryStream& out) {
  out.Clear();
  TMemoryStream records;
  if (!map.CopyFirstStreamTo(records) || records.Size() == 0) return false;
  out.WriteI32(kFrameSetMagic);
  // The record size travels in the header, since the records cannot be split without it.
  out.WriteI32(map.Record().I32(kFrameLayoutRecordSizeField));
  out.WriteBuffer(records.Memory(), records.Bytes().size());
  out.SetPosition(0);
  return true;
}

void SetPageFrameLayout(TKDXset& doc, int32_t page, std::unique_ptr<TKDXoggetto> layout) {
  TKDXoggetto* p = doc.GetObject(testoHtml, page);
  if (!p) return;
  TKDXoggetto* old = doc.PageFrameMap(page);
  if (old && layout) {
    TMemoryStream records;
    layout->CopyFirstStreamTo(records);
    records.SetPosition(0);
    // Size and records must change together, as readers of the map cut its stream by this field.
    old->Record().SetI32(kFrameLayoutRecordSizeField, layout->Record().I32(kFrameLayoutRecordSizeField));
    old->SetFirstStream(std::make_unique<TMemoryStream>(records.Bytes()));
  } else if (old) {
    old->ResetToDefaults();
    // The page must let go of the slot it has just freed, or it would still point at an emptied
    // map.
    p->Record().SetI32(kPageFrameMapField, -1);
  } else if (layout) {
    layout->SetOwner(&doc);
    TKDXoggetto* map = layout.release();
    // The map is registered at the end of the list and its index is stored in the page; after
    // release() the unique_ptr no longer owns it.
    p->Record().SetI32(kPageFrameMapField, map->Register(doc.ObjectCount(mappaFrame)));
  } else {
    p->Record().SetI32(kPageFrameMapField, -1);
  }
  p->SetVersion(doc.Header().DocVersion());
}

namespace {

// The records with each own and parent identity replaced by its order among the records.
std::vector<uint8_t> Renumbered(std::vector<uint8_t> bytes, int32_t size) {
  // The order is built in a pass of its own so that a parent stored after its child is still
  // found. Own and parent identities (70,-1), (75,70), (76,70) become (0,-1), (1,0), (2,0); a
  // parent that is no record's identity stays as it was. A repeated identity keeps its first
  // number.
  std::map<int32_t, int32_t> order;
  for (size_t at = 0; at + size_t(size) <= bytes.size(); at += size_t(size))
    order.emplace(bytefield::GetI32(&bytes[at]), int32_t(order.size()));
  for (size_t at = 0; at + size_t(size) <= bytes.size(); at += size_t(size)) {
    bytefield::SetI32(&bytes[at], order[bytefield::GetI32(&bytes[at])]);
    const auto parent = order.find(bytefield::GetI32(&bytes[at + 4]));
    if (parent != order.end()) bytefield::SetI32(&bytes[at + 4], parent->second);
  }
  return bytes;
}

std::vector<uint8_t> MapRecordBytes(const TKDXoggetto& map) {
  TMemoryStream s;
  map.CopyFirstStreamTo(s);
  return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

}  // namespace

bool SameFrameRecords(const TKDXoggetto& map, const std::vector<uint8_t>& records, int32_t recordSize) {
  // Renumbered reads two 32-bit identities at the start of a record, and a size of 0 would keep
  // its loops from ending.
  if (recordSize < 8 || map.Record().I32(kFrameLayoutRecordSizeField) != recordSize) return false;
  return Renumbered(MapRecordBytes(map), recordSize) == Renumbered(records, recordSize);
}

bool SameFrameLayout(const TKDXoggetto* a, const TKDXoggetto* b) {
  if (!a || !b) return a == b;
  return SameFrameRecords(*a, MapRecordBytes(*b), b->Record().I32(kFrameLayoutRecordSizeField));
}

}  // namespace vellum
