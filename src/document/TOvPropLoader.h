// The property definitions and values of custom objects, read from their property stream.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace vellum {

// One property: its kind (0 none, 1 string ... 6 page, 7 image, 8 stored file, 9 outside file), name and
// value text.
struct TProp {
  int32_t Kind = 0;
  std::string Name;
  std::string Value;
};

// The text lines of a property stream read from the current position: an int32 line count, then lines
// ended by CR LF (LF alone is read too). At most the count and at most the lines present are taken;
// the count never makes the reader allocate more than the stream holds.
std::vector<std::string> ReadPropertyLines(TStream& stream);
// Writes count and lines (name, value, ...) as a property stream.
void WritePropertyLines(TStream& stream, const std::vector<std::string>& lines);

// Properties in definition order, found by name without regard to case.
class TOvPropLoader {
 public:
  // Needs more than 3 bytes left; replaces the list by the pairs name / kind number.
  void LoadDefinitions(TStream& stream);
  // Needs at least 4 bytes left; pairs name / value set the values of known properties.
  void LoadValues(TStream& stream);
  TProp* FindProp(const std::string& name);
  size_t Count() const { return props_.size(); }
  TProp& Prop(size_t i) { return *props_[i]; }
  // The values as a property stream (lower-case names), in list order.
  void SaveValues(TStream& stream) const;

 private:
  std::vector<std::unique_ptr<TProp>> props_;
};

}  // namespace vellum
