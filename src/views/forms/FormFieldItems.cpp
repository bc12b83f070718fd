// The item stream of list and combo fields.
#include "views/forms/FormFieldItems.h"

#include "document/TKDXoggetto.h"
#include "platform/Streams.h"

namespace vellum {

// Cuts a field's item text into groups of three lines, or fetches one value line by its item
// index. ReadFieldItems ends lines at LF alone, while FieldItemValue also accepts a lone CR, so
// the two count lines differently in a text that has one.
std::vector<FieldItem> ReadFieldItems(std::string_view stream) {
  std::vector<FieldItem> items;
  std::string lines[3];
  int filled = 0;
  size_t at = 0;
  for (;;) {
    const size_t lf = stream.find('\n', at);
    if (lf == std::string_view::npos) break;  // a line without its LF ends the stream
    lines[filled++] = std::string(stream.substr(at, lf - at));
    at = lf + 1;
    if (filled == 3) {
      const std::string& flag = lines[2];
      items.push_back({lines[0], lines[1], !(flag.empty() || flag == "n" || flag == "N")});
      filled = 0;
    }
  }
  return items;
}

std::string FieldItemValue(std::string_view stream, int index) {
  if (index < 0) return std::string();
  const size_t wanted = 3 * static_cast<size_t>(index) + 1;
  size_t line = 0, at = 0;
  while (at < stream.size()) {
    size_t end = at;
    while (end < stream.size() && stream[end] != '\r' && stream[end] != '\n') ++end;
    if (line == wanted) return std::string(stream.substr(at, end - at));
    ++line;
    // CR is tried before LF, so CR LF ends one line, while LF CR ends two.
    if (end < stream.size() && stream[end] == '\r') ++end;
    if (end < stream.size() && stream[end] == '\n') ++end;
    at = end;
  }
  return std::string();
}

std::string FieldStreamText(const TKDXoggetto& field) {
  std::string text;
  if (const TMemoryStream* m = field.FirstMemoryStream()) {
    text = m->AsString();
  } else if (field.HasFirstStream()) {
    TMemoryStream copy;
    if (!field.CopyFirstStreamTo(copy)) return std::string();
    text = copy.AsString();
  }
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace vellum
