// Reading and writing the property stream of custom objects.
#include "document/TOvPropLoader.h"

#include <charconv>

#include "platform/Win1252.h"

namespace vellum {

// Converts between property streams and lists of text lines, and builds custom object properties
// from them. Lines are used in pairs, a name followed by a kind number or a value. Definitions
// have to be loaded before values, because a value is kept only when its name matches a defined
// property.
std::vector<std::string> ReadPropertyLines(TStream& stream) {
  std::vector<std::string> lines;
  if (stream.Size() - stream.Position() < 4) return lines;
  const int32_t count = stream.ReadI32();
  const int64_t rest = stream.Size() - stream.Position();
  // Sized by the bytes that are left and not by the count, which is outside data. A negative count
  // gives no lines.
  std::string text(static_cast<size_t>(rest), '\0');
  if (rest > 0) stream.ReadBuffer(text.data(), text.size());
  size_t at = 0;
  while (at < text.size() && static_cast<int64_t>(lines.size()) < count) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    // CR LF is passed over as one line end: in "a\r\nb" the next line starts at 3. A lone CR also
    // ends a line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return lines;
}

// Lines must not contain line breaks, or the reader would split them and shift the pairs.
void WritePropertyLines(TStream& stream, const std::vector<std::string>& lines) {
  stream.WriteI32(static_cast<int32_t>(lines.size()));
  for (const std::string& l : lines) {
    stream.WriteBuffer(l.data(), l.size());
    stream.WriteBuffer("\r\n", 2);
  }
}

void TOvPropLoader::LoadDefinitions(TStream& stream) {
  if (stream.Size() - stream.Position() <= 3) return;
  const std::vector<std::string> lines = ReadPropertyLines(stream);
  props_.clear();
  // A last line without a partner is ignored: 5 lines give 2 properties.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    auto p = std::make_unique<TProp>();
    int32_t kind = 0;
    const std::string& k = lines[i + 1];
    const auto r = std::from_chars(k.data(), k.data() + k.size(), kind);
    // The whole line has to be a number: "7" gives 7, while "7x" or an empty line gives 0.
    p->Kind = (r.ec == std::errc() && r.ptr == k.data() + k.size()) ? kind : 0;
    p->Name = lines[i];
    props_.push_back(std::move(p));
  }
}

// Names without a definition are skipped, and properties the stream does not mention keep their
// value.
void TOvPropLoader::LoadValues(TStream& stream) {
  if (stream.Size() - stream.Position() < 4) return;
  const std::vector<std::string> lines = ReadPropertyLines(stream);
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    if (TProp* p = FindProp(lines[i])) p->Value = lines[i + 1];
}

// With duplicate names the first definition is found. The pointer stays valid until
// LoadDefinitions replaces the list.
TProp* TOvPropLoader::FindProp(const std::string& name) {
  const std::string key = LowerCase1252(name);
  for (auto& p : props_)
    if (LowerCase1252(p->Name) == key) return p.get();
  return nullptr;
}

void TOvPropLoader::SaveValues(TStream& stream) const {
  std::vector<std::string> lines;
  for (const auto& p : props_) {
    lines.push_back(LowerCase1252(p->Name));
    lines.push_back(p->Value);
  }
  WritePropertyLines(stream, lines);
}

}  // namespace vellum
