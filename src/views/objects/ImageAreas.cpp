// The arithmetic of placed pictures and their clickable areas.
#include "views/objects/ImageAreas.h"

#include <algorithm>
#include <cstring>

#include "common/ByteFields.h"
#include "document/storage/TKDXrecord.h"

namespace vellum {

namespace {
// Converts clickable areas between 16-byte table entries and structs, and does the integer
// arithmetic of scaling, zooming and placing them. The list runs opposite to the table: reading
// walks down to entry 0 and writing puts the last item there, so a read followed by a write keeps
// the stacking order and closes gaps. The clipboard block reuses the same entry layout.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
}  // namespace

TZonaRecord ReadZonaRecord(const uint8_t* b) {
  TZonaRecord z;
  z.link = bytefield::GetI32(b);
  z.reserved = 0;  // not read
  z.left = bytefield::GetI16(b + 8);
  z.top = bytefield::GetI16(b + 10);
  z.width = bytefield::GetI16(b + 12);
  z.height = bytefield::GetI16(b + 14);
  return z;
}

void WriteZonaRecord(const TZonaRecord& z, uint8_t* b) {
  bytefield::SetI32(b, z.link);
  bytefield::SetI32(b + 4, 0);
  bytefield::SetI16(b + 8, z.left);
  bytefield::SetI16(b + 10, z.top);
  bytefield::SetI16(b + 12, z.width);
  bytefield::SetI16(b + 14, z.height);
}

std::vector<AreaEntry> ReadAreaTable(const TKDXrecord& record) {
  std::vector<AreaEntry> areas;
  for (int i = kMaxAreas - 1; i >= 0; --i) {
    const TZonaRecord z = ReadZonaRecord(record.Data() + kAreaTableOffset + i * kAreaEntryBytes);
    if (z.link != -1) areas.push_back({i, z});
  }
  return areas;
}

void WriteAreaTable(std::vector<AreaEntry>& areas, TKDXrecord& record) {
  const int n = std::min<int>(static_cast<int>(areas.size()), kMaxAreas);
  for (int entry = 0; entry < kMaxAreas; ++entry) {
    uint8_t* at = record.Data() + kAreaTableOffset + entry * kAreaEntryBytes;
    if (entry < n) {
      // Counting starts at the end of the list, so a surplus is dropped from its front: with 32
      // areas, entry 29 takes index 2, and indexes 0 and 1 are neither written nor renumbered.
      AreaEntry& a = areas[areas.size() - 1 - static_cast<size_t>(entry)];
      a.id = entry;
      WriteZonaRecord(a.zone, at);
    } else {
      bytefield::SetI32(at, -1);
      std::memset(at + 4, 0, 12);
    }
  }
}

void ScaleAreas(std::vector<TZonaRecord>& zones, int newWidth, int newHeight, int oldWidth, int oldHeight) {
  // Both divisions round towards zero: from 300 to 200 wide the factor is 666, and a left of 150
  // becomes 99, not 100.
  const int64_t fx = oldWidth != 0 ? int64_t(newWidth) * 1000 / oldWidth : 1000;
  const int64_t fy = oldHeight != 0 ? int64_t(newHeight) * 1000 / oldHeight : 1000;
  for (TZonaRecord& z : zones) {
    z.left = Clamp16(z.left * fx / 1000);
    z.width = Clamp16(z.width * fx / 1000);
    z.top = Clamp16(z.top * fy / 1000);
    z.height = Clamp16(z.height * fy / 1000);
  }
}

int ZoomedSide(int natural, int percent) {
  // The lower limit matters for tiny pictures: 50 percent of 1 pixel divides to 0 and is raised to
  // 1.
  const int64_t side = int64_t(natural > 0 ? natural : 100) * percent / 100;
  return static_cast<int>(std::clamp<int64_t>(side, 1, INT16_MAX));
}

void NewAreaPlace(int lastX, int lastY, int width, int height, int& x, int& y) {
  if (lastX < 0) {
    x = y = 0;
    return;
  }
  x = lastX > width ? width - 10 : lastX;
  y = lastY > height ? height - 10 : lastY;
}

std::vector<uint8_t> ZoneBlock(const TZonaRecord& z) {
  std::vector<uint8_t> block(kZoneBlockBytes);
  bytefield::SetI32(block.data(), 2);
  WriteZonaRecord(z, block.data() + 4);
  return block;
}

std::optional<TZonaRecord> ReadZoneBlock(const uint8_t* data, size_t size) {
  // The size is tested before the leading number is read, so a short block is not read past its
  // end.
  if (!data || size < size_t(kZoneBlockBytes) || bytefield::GetI32(data) != 2) return std::nullopt;
  return ReadZonaRecord(data + 4);
}

std::string PictureHint(const std::string& description, const std::string& nameText) {
  if (description.empty()) return nameText;
  const std::string name = " - " + nameText;
  std::string hint = description;
  const size_t bar = hint.find('|');
  // "a|b" with the name "N" becomes "a - N|b - N", so the caption and the part ToolTipOfHint
  // returns both carry the name.
  if (bar != std::string::npos) hint.insert(bar, name);
  return hint + name;
}

std::string ToolTipOfHint(const std::string& hint) {
  const size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

}  // namespace vellum
