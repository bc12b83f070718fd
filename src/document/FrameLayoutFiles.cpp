#include "document/FrameLayoutFiles.h"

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
    old->Record().SetI32(kFrameLayoutRecordSizeField, layout->Record().I32(kFrameLayoutRecordSizeField));
    old->SetFirstStream(std::make_unique<TMemoryStream>(records.Bytes()));
  } else if (old) {
    old->ResetToDefaults();
    p->Record().SetI32(kPageFrameMapField, -1);
  } else if (layout) {
    layout->SetOwner(&doc);
    TKDXoggetto* map = layout.release();
    p->Record().SetI32(kPageFrameMapField, map->Register(doc.ObjectCount(mappaFrame)));
  } else {
    p->Record().SetI32(kPageFrameMapField, -1);
  }
  p->SetVersion(doc.Header().DocVersion());
}

}  // namespace vellum
