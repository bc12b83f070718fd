// The attribute text of an object's second stream and the form data written from it.
#include "common/ByteFields.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Where the attributes start: after the int32 header length and the header; -1 when the header does
// not fit the stream.
int64_t AttributeStart(const TMemoryStream& s) {
  const auto& b = s.Bytes();
  if (b.size() < 4) return -1;
  const int64_t h = bytefield::GetI32(b.data());
  if (h < 0 || h > static_cast<int64_t>(b.size()) - 4) return -1;
  return 4 + h;
}

// A value inside double quotes: the quote and "&" become references so that the value cannot close
// its pair; line breaks are kept as the bytes 2 and 3.
std::string QuoteValue(const std::string& value) {
  std::string out;
  out.reserve(value.size() + 2);
  for (char c : value) {
    if (c == '"') out += "&quot;";
    else if (c == '&') out += "&amp;";
    else if (c == '\r') out += '\x02';
    else if (c == '\n') out += '\x03';
    else out += c;
  }
  return out;
}

std::string UnquoteValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 6, "&quot;") == 0) { out += '"'; i += 5; }
    else if (value.compare(i, 5, "&amp;") == 0) { out += '&'; i += 4; }
    else out += value[i];
  }
  return out;
}

// Attribute names keep no character that could end or split a pair.
std::string CleanName(const std::string& name) {
  std::string out;
  for (char c : LowerCase1252(name)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u > 32 && c != '=' && c != '"' && c != '\'' && c != '<' && c != '>' && c != '&') out += c;
  }
  return out;
}

// The pair parser: lookup mode keeps the value of the last pair named key.
bool ParseAttributeList(std::string_view text, const std::string& key, std::string& value) {
  enum Quote { NoQuote, Double, Single } quote = NoQuote;
  std::string name, val;
  bool inValue = false, found = false;
  auto endPair = [&]() {
    if (inValue || !name.empty()) {
      if (LowerCase1252(name) == key) {
        value = val;
        found = true;
      }
    }
    name.clear();
    val.clear();
    inValue = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (quote == NoQuote) {
      if (c == '\0') break;
      if (c == ' ' || c == '\r' || c == '\n') { endPair(); continue; }
      if (u >= 9 && u <= 32) continue;
      if (c == '"' || c == '\'') {
        quote = c == '"' ? Double : Single;
        inValue = true;
        continue;
      }
      if (c == '=') { inValue = true; continue; }
    } else if ((quote == Double && c == '"') || (quote == Single && c == '\'')) {
      quote = NoQuote;
      endPair();
      continue;
    }
    // Line breaks of values are kept as the bytes 2 and 3; other control characters are dropped.
    if (u < 32 && u != 2 && u != 3) continue;
    (inValue ? val : name) += c;
  }
  if (inValue) endPair();
  return found;
}

}  // namespace

bool TKDXoggetto::SetAttribute(const std::string& name, const std::string& value) {
  if (kind_ == custom) return true;
  const std::string key = CleanName(name);
  const std::string pair = key + "=\"" + QuoteValue(value) + "\"";
  if (!stream2_) {
    auto s = std::make_unique<TMemoryStream>();
    s->WriteI32(0);
    s->WriteBuffer(pair.data(), pair.size());
    SetSecondStream(std::move(s));
    return true;
  }
  const int64_t start = AttributeStart(*stream2_);
  std::vector<uint8_t> b = stream2_->Bytes();
  if (start < 0) {  // a header that does not fit: the attributes start anew after an empty header
    b.assign(4, 0);
  } else {
    // A line holding the name alone is replaced by the pair; otherwise the pair is appended.
    const std::string attributes(b.begin() + start, b.end());
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < attributes.size()) {
      size_t end = attributes.find_first_of("\r\n", at);
      if (end == std::string::npos) end = attributes.size();
      lines.push_back(attributes.substr(at, end - at));
      if (end < attributes.size() && attributes[end] == '\r' && end + 1 < attributes.size() && attributes[end + 1] == '\n') ++end;
      at = end + 1;
    }
    bool replaced = false;
    for (std::string& l : lines)
      if (l == key) {
        l = pair;
        replaced = true;
      }
    if (replaced) {
      b.resize(static_cast<size_t>(start));
      for (const std::string& l : lines) {
        b.insert(b.end(), l.begin(), l.end());
        b.push_back('\r');
        b.push_back('\n');
      }
      SetSecondStream(std::make_unique<TMemoryStream>(std::move(b)));
      return true;
    }
    // A pair appended right after a value must not run into it.
    if (!b.empty() && b.size() > static_cast<size_t>(start) && b.back() != ' ' && b.back() != '\n') b.push_back(' ');
  }
  b.insert(b.end(), pair.begin(), pair.end());
  SetSecondStream(std::make_unique<TMemoryStream>(std::move(b)));
  return true;
}

bool TKDXoggetto::FindAttribute(const std::string& name, std::string& value) const {
  value.clear();
  if (kind_ == custom || !stream2_) return false;
  const int64_t start = AttributeStart(*stream2_);
  if (start < 0) return false;
  const auto& b = stream2_->Bytes();
  const std::string_view text(reinterpret_cast<const char*>(b.data()) + start, b.size() - static_cast<size_t>(start));
  if (LowerCase1252(name) == "allfields") {
    value.assign(text);
    return true;
  }
  return ParseAttributeList(text, LowerCase1252(name), value);
}

std::string TKDXoggetto::GetAttribute(const std::string& name) const {
  std::string value;
  FindAttribute(name, value);
  return LowerCase1252(name) == "allfields" ? value : UnquoteValue(value);
}

void TKDXoggetto::WriteFieldList(TStream& stream, int32_t viewIndex) {
  auto write = [&](const std::string& s) { stream.WriteBuffer(s.data(), s.size()); };
  if (kind_ == dbloc) {
    LoadValues();
    for (size_t i = 0; values_ && i + 1 < values_->size(); i += 2)
      write(CleanName((*values_)[i]) + "=\"" + QuoteValue((*values_)[i + 1]) + "\"\r\n");
    write("_idname=\"" + QuoteValue(GetFieldName(viewIndex)) + "\"\r\n");
  }
  if (stream2_) {
    const int64_t start = AttributeStart(*stream2_);
    if (start >= 0) stream.WriteBuffer(stream2_->Bytes().data() + start, stream2_->Bytes().size() - static_cast<size_t>(start));
  }
}

std::string TKDXoggetto::GetFieldName(int32_t viewIndex) const {
  switch (kind_) {
    case dbloc:
    case inputStat:
    case inputDin:
    case bottoneCGI: {
      const std::string n = LowerCase1252(GetName());
      return n.empty() ? "element" + std::to_string(viewIndex) : n;
    }
    case immagineNew: return GetAttribute("name");
    case inizioForm: {
      const std::string n = GetAttribute("name");
      return n.empty() ? "formstart" + std::to_string(viewIndex) : n;
    }
    default: return std::string();
  }
}

}  // namespace vellum
