// The WinHelp project and contents files written beside a topic file that the RTF export made in HelpMode.
#include <algorithm>

#include "common/NameText.h"
#include "convert/help/HelpProjectText.h"
#include "convert/rtf/TKDXtortf.h"
#include "document/TKDXset.h"

namespace vellum {

// Writes the two text files that go with a help topic file: the project, and the contents tree.
// Both methods build a vector of lines from the linked document and hand the joined lines to
// WriteProjectFile, whose result they return. Titles, window names and file names pass through
// ProjectLineText first. A page is named by HelpContextName in the CONTENTS entry, the MAP section
// and the contents tree alike, so these names agree. The project method reads LastExportWritten
// and ExportFileName, so it has to run after the topic export.
bool TKDXtortf::WriteWinHelpProject(const std::string& fileName, const std::vector<int32_t>& pages) {
  TKDXset* doc = LinkedKDXset;
  std::vector<std::string> lines{"[OPTIONS]", "TITLE=" + ProjectLineText(doc ? doc->Header().Title() : std::string())};
  if (TKDXoggetto* cover = LivePage(doc, doc ? doc->CoverPageNumber() : -1)) {
    lines.push_back("CONTENTS=" + HelpContextName(cover->GetName(), cover->Index()));
    lines.push_back("CITATION=Built with Brisolde Zettar " + std::string(kMakerWebAddress));
    lines.emplace_back();
  }
  lines.emplace_back("[WINDOWS]");
  for (const std::string& window : WindowNames) lines.push_back(ProjectLineText(window) + "=\"\",(0,0,512,512),,,,2");
  lines.emplace_back("[MAP]");
  for (int32_t n : pages)
    if (TKDXoggetto* page = LivePage(doc, n)) lines.push_back(HelpContextName(page->GetName(), n) + " " + std::to_string(n));
  lines.emplace_back();
  lines.emplace_back("[FILES]");
  // Only a topic file that the export before has written.
  if (LastExportWritten) lines.push_back(ProjectLineText(FileNameOfPath(ExportFileName)));
  lines.emplace_back("[CONFIG]");
  lines.emplace_back("BROWSEBUTTONS()");
  return WriteProjectFile(fileName, JoinProjectLines(lines));
}

bool TKDXtortf::WriteWinHelpContents(const std::string& fileName, const std::vector<int32_t>& pages) {
  TKDXset* doc = LinkedKDXset;
  const std::vector<std::string> tree = doc ? PageTreeLines(*doc) : std::vector<std::string>();
  // A document without a tree, or no document, writes no file and still counts as success. This
  // return also guards the use of doc further down.
  if (tree.empty()) return true;
  std::vector<std::string> lines{
      ":Base " + ProjectLineText(StripContentsSeparators(ChangeFileExtension(FileNameOfPath(fileName), ".hlp"))),
      ":Title " + ProjectLineText(StripContentsSeparators(doc->Header().Title()))};
  // Before the first line that can be decoded there is no node to repeat: nothing is written for it.
  std::string level = "1", text;
  // Matches neither branch below, so lines before the first decoded one add nothing.
  int32_t number = -1;
  for (const std::string& line : tree) {
    DecodeTreeLine(line, level, number, text);
    const std::string l = ProjectLineText(level);
    // A line with the number -3 is a heading: it gets a level and text but no topic. A page number
    // must also be among the exported pages, or its entry would name a topic that the export was
    // not asked for.
    if (number == -3) {
      lines.push_back(l + " " + ProjectLineText(StripContentsSeparators(text)));
    } else if (number >= 0 && std::find(pages.begin(), pages.end(), number) != pages.end()) {
      if (TKDXoggetto* page = LivePage(doc, number))
        lines.push_back(l + " " + ProjectLineText(StripContentsSeparators(page->GetName())) + "=" +
                        HelpContextName(page->GetName(), number));
    }
  }
  return WriteProjectFile(fileName, JoinProjectLines(lines));
}

}  // namespace vellum
