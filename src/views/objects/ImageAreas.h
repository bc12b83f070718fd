// The arithmetic of placed pictures and their clickable areas: the area table of the record, its order,
// scaling with the picture, zoom, the place of a new area, the area clipboard block and the hint.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellum {

class TKDXrecord;

constexpr int kMaxAreas = 30;
constexpr int kAreaTableOffset = 73;  // 30 entries of 16 bytes in the placed picture's record
constexpr int kAreaEntryBytes = 16;
constexpr int kZoneBlockBytes = 20;   // int32 2, then one entry

// One entry of the area table, little-endian: link reference (-1 empty), reserved, left, top, width,
// height in pixels of the shown picture.
struct TZonaRecord {
  int32_t link = -1;
  int32_t reserved = 0;
  int16_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TZonaRecord&) const = default;
};

TZonaRecord ReadZonaRecord(const uint8_t* bytes);
void WriteZonaRecord(const TZonaRecord& z, uint8_t* bytes);

// An area as the picture lists it: the table entry it came from (its id) and its record.
struct AreaEntry {
  int32_t id = -1;
  TZonaRecord zone;
};

// The areas of a record in list order: entries 29 down to 0 whose link is not -1 (the last listed is the
// topmost: table entry 0).
std::vector<AreaEntry> ReadAreaTable(const TKDXrecord& record);
// Writes the list back: the last area into entry 0, the one before into entry 1, ...; every area's id
// becomes its entry number; entries after the last area are empty (-1 and 12 zero bytes). At most 30
// areas are written.
void WriteAreaTable(std::vector<AreaEntry>& areas, TKDXrecord& record);

// Scales the areas from the old shown size to the new size (factors in thousandths, integer division as
// the record stores them). An old size of 0 leaves that direction unscaled; results stay within int16.
void ScaleAreas(std::vector<TZonaRecord>& zones, int newWidth, int newHeight, int oldWidth, int oldHeight);
// percent of the natural size, within 1 .. 32767 (a natural size of 0 counts as 100).
int ZoomedSide(int natural, int percent);
// Where a new area goes for the last mouse position over a picture of that size: beyond the right or
// bottom edge 10 pixels inside it; without a mouse position (x below 0) the top-left corner.
void NewAreaPlace(int lastX, int lastY, int width, int height, int& x, int& y);

// The area clipboard block: int32 2 and the entry.
std::vector<uint8_t> ZoneBlock(const TZonaRecord& z);
// The entry of a block; nothing when the block is short or does not begin with 2.
std::optional<TZonaRecord> ReadZoneBlock(const uint8_t* data, size_t size);

// The picture's hint from its link's description ("caption|hint" or one part) and its name text: with a
// description the name is prefixed " - " and inserted before the first "|" when there is one, and it is
// always appended at the end.
std::string PictureHint(const std::string& description, const std::string& nameText);
// What the tooltip of a picture or clickable area shows of a "caption|hint" text: the hint; a text without
// "|" whole.
std::string ToolTipOfHint(const std::string& hint);

}  // namespace vellum
