// What the WinHelp and HTML Help project writers share: the tree-of-contents lines, texts made safe for
// one project line, and writing a project file safely.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

class TKDXoggetto;
class TKDXset;

// The maker's web address, named in the project files' generator and notice lines.
inline constexpr std::string_view kMakerWebAddress = "https://vellum.example/";

// The text with every "=" and ">" removed (they separate a contents line's parts).
std::string StripContentsSeparators(std::string_view text);
// One line of the tree of contents: "a" + level + "," + number + "," + text. A line not starting with "a"
// leaves level and number as they were and gives the text "error decoding nodes"; a number that is not
// a decimal integer gives 1.
void DecodeTreeLine(std::string_view line, std::string& level, int32_t& number, std::string& text);
// Four blanks and two more per level (levels beyond kDeepestSitemapLevel indent as that level).
inline constexpr int kDeepestSitemapLevel = 64;
std::string SitemapIndent(int level);
// A document text on one line of a project file: line breaks, tabs and other control characters
// become blanks, so the text can neither end its line nor start another.
std::string ProjectLineText(std::string_view text);

// The document's tree of contents as lines (CR LF or LF ends a line); empty when the document has no
// tree object, or it has no text. The tree object is never made here.
std::vector<std::string> PageTreeLines(TKDXset& document);
// The live page of an index, or nullptr.
TKDXoggetto* LivePage(TKDXset* document, int32_t index);
// Lines joined with CR LF after each.
std::string JoinProjectLines(const std::vector<std::string>& lines);

// Writes a whole project file through a temporary file renamed over it. A failure is shown as
// "Error writing file " + the name and gives false; the file then stays as it was.
bool WriteProjectFile(const std::string& fileName, const std::string& text);

}  // namespace vellum
