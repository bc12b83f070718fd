// What the WinHelp and HTML Help project writers share: tree lines, one-line texts, safe writing.
#include "convert/help/HelpProjectText.h"

#include <charconv>

#include "common/Messages.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "platform/SafeFile.h"

namespace vellum {

// Takes the stored tree of contents apart, fits texts to one line and puts finished project files
// on the disk. PageTreeLines splits the tree's text, and DecodeTreeLine separates each line into
// its parts. The lines a writer has collected become one text in JoinProjectLines, which
// WriteProjectFile then saves. The functions keep no state between calls.
std::string StripContentsSeparators(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '=' && c != '>') out += c;
  return out;
}

// Only the first two commas separate, so the text may hold more: "a2,15,Salt, sugar" gives level
// "2", number 15 and text "Salt, sugar". With one comma, "a2,Intro" gives number 1 and text
// "Intro"; with none, the level is empty.
void DecodeTreeLine(std::string_view line, std::string& level, int32_t& number, std::string& text) {
  if (line.empty() || line.front() != 'a') {
    text = "error decoding nodes";
    return;
  }
  std::string_view rest = line.substr(1);
  size_t comma = rest.find(',');
  level = std::string(rest.substr(0, comma == std::string_view::npos ? 0 : comma));
  rest = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
  comma = rest.find(',');
  const std::string_view digits = rest.substr(0, comma == std::string_view::npos ? 0 : comma);
  text = std::string(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole part must be a number that fits: "-3" is taken as it stands, while "15x", an empty
  // part or an overflow gives 1.
  number = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() ? value : 1;
}

std::string SitemapIndent(int level) {
  const int l = level < 0 ? 0 : level > kDeepestSitemapLevel ? kDeepestSitemapLevel : level;
  // Level 0 gives 4 blanks, level 3 gives 10, and 64 or more gives 132.
  return std::string(4 + 2 * static_cast<size_t>(l), ' ');
}

std::string ProjectLineText(std::string_view text) {
  std::string out(text);
  // The cast matters where char is signed: bytes from 128 up would be negative there and be
  // blanked as control characters.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return out;
}

std::vector<std::string> PageTreeLines(TKDXset& document) {
  const int32_t number = document.Header().PageTree();
  TKDXoggetto* tree = number > 0 ? document.ObjectByNumber(number) : nullptr;
  if (!tree || tree->IsDeleted() || !tree->HasFirstStream()) return {};
  std::string text = TKDXtoHtml::ReadObjectText(*tree);
  text = text.substr(0, text.find('\0'));  // a stored text may end with its 0 byte
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Steps over the line feed. Empty lines in between stay as empty strings, but a final line
    // feed adds none.
    start = end + 1;
  }
  return lines;
}

TKDXoggetto* LivePage(TKDXset* document, int32_t index) {
  if (!document || index < 0) return nullptr;
  TKDXoggetto* page = document->GetObject(testoHtml, index);
  return page && !page->IsDeleted() ? page : nullptr;
}

std::string JoinProjectLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

bool WriteProjectFile(const std::string& fileName, const std::string& text) {
  try {
    TSafeFile file(fileName);
    file.Stream().WriteBytes(text);
    file.Commit();
    return true;
  } catch (const std::exception& e) {
    ShowError(WriteFailureText(fileName, e));
    return false;
  }
}

}  // namespace vellum
