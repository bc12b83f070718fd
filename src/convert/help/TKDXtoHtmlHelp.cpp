// The HTML Help contents, index and project files written beside a web-site export of the same pages.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <string_view>

#include "common/HexText.h"
#include "common/NameText.h"
#include "convert/help/HelpProjectText.h"
#include "convert/html/HtmlEscape.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Builds the three text files of an HTML Help project: contents from the document's page tree, an
// index from keywords and page titles, and the project file that ties both to the exported pages.
// NoteWritten records full paths and Wrote looks names up among them, so page entries name only
// files noted as written. The contents and index writers keep their file's path once it is saved,
// and the project writer lists those paths, so it has to run after them and after the page export.
constexpr int32_t kLinkedPageContext = 16777216;  // linked-page files get context numbers above every page

std::string FullPath(const std::string& path) {
  // Makes the path absolute and resolves "." and ".." by text, so that one file gets one spelling.
  // The lookup in written_ compares strings and depends on that.
  return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

std::string Attr(const std::string& text) { return HtmlAttrEscape(text); }

// The site properties object is left open: the caller adds its own parameters, then closes it with
// "</OBJECT>" before the list starts.
std::vector<std::string> SitemapHeader() {
  return {"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">",
          "<HTML>",
          "  <HEAD>",
          "    <META NAME=\"generator\" CONTENT=\"" + Attr(std::string(kMakerWebAddress)) + " Vellumark\">",
          "    <!-- Sitemap 1.0 -->",
          "  </HEAD>",
          "<BODY>",
          "  <OBJECT type=\"text/site properties\">",
          "    <param name=\"FrameName\" value=\"right\">"};
}

bool InList(const std::vector<int32_t>& pages, int32_t n) { return std::find(pages.begin(), pages.end(), n) != pages.end(); }

// Objects sorted by their texts without regard to case (the locale's order); of equal texts the higher
// index first.
struct NamedObject {
  std::string text;
  QString key;
  TKDXoggetto* object;
};
void SortByText(std::vector<NamedObject>& list) {
  // The folded keys are made once here, since the sort compares each text several times.
  for (NamedObject& n : list) n.key = ToUnicode(n.text).toCaseFolded();
  std::stable_sort(list.begin(), list.end(), [](const NamedObject& a, const NamedObject& b) {
    const int c = QString::localeAwareCompare(a.key, b.key);
    return c != 0 ? c < 0 : a.object->Index() > b.object->Index();
  });
}

std::string WithoutExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/page" stays whole, while "a.b/page.htm"
  // gives "a.b/page".
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
}

// A name below a folder that FullPath keeps as it is: no empty, "." or ".." part.
bool IsPlainRelativeName(std::string_view name) {
  // Checks the parts between slashes one by one. "pics/a.gif" passes; "pics//a.gif", "../a.gif", a
  // trailing slash and the empty name fail.
  for (size_t start = 0;;) {
    const size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

void TKDXtoHtml::NoteWritten(const std::string& path) {
  // While an export runs, its files are noted under the export folder's full path, worked out once.
  const size_t folder = ExportPath.size();
  // The short way is taken only for a path whose rest FullPath would leave unchanged. Both ways
  // must give the same spelling, or Wrote would not find the file.
  if (sync_ && folder > 0 && path.size() > folder + 1 && path.compare(0, folder, ExportPath) == 0 && path[folder] == '/' &&
      IsPlainRelativeName(std::string_view(path).substr(folder + 1))) {
    // The folder is kept beside its full path, so a changed ExportPath is noticed and worked out
    // again.
    if (writtenBase_.first != ExportPath) writtenBase_ = {ExportPath, FullPath(ExportPath)};
    const std::string& base = writtenBase_.second;
    // A base that already ends in a slash, such as the root folder, gets no second one.
    written_.insert(base + (base.empty() || base.back() != '/' ? "/" : "") + path.substr(folder + 1));
    return;
  }
  written_.insert(FullPath(path));
}

bool TKDXtoHtml::Wrote(const std::string& name) const {
  // Callers pass an empty name for "no such page" and rely on the answer false.
  if (name.empty()) return false;
  const bool absolute = name.front() == '/';
  return written_.count(FullPath(absolute ? name : ExportPath + "/" + name)) != 0;
}

// The cover page comes first, even when it is not among the given pages, provided its file was
// written. Otherwise the first page in the order of the list with a written file is taken, and the
// result is empty when there is none.
std::string TKDXtoHtml::HelpDefaultTopic(const std::vector<int32_t>& pages) {
  TKDXset* doc = LinkedKDXset;
  if (TKDXoggetto* cover = LivePage(doc, doc ? doc->CoverPageNumber() : -1)) {
    const std::string name = TargetFileName(*cover, 0);
    if (Wrote(name)) return name;
  }
  for (int32_t n : pages)
    if (TKDXoggetto* page = LivePage(doc, n)) {
      const std::string name = TargetFileName(*page, 0);
      if (Wrote(name)) return name;
    }
  return std::string();
}

bool TKDXtoHtml::WriteHelpContents(const std::string& fileName, const std::vector<int32_t>& pages) {
  TKDXset* doc = LinkedKDXset;
  const std::vector<std::string> tree = doc ? PageTreeLines(*doc) : std::vector<std::string>();
  // A document without a tree is no failure: no file is written and helpContents_ keeps its value.
  if (tree.empty()) return true;
  std::vector<std::string> lines = SitemapHeader();
  lines.push_back("    <param name=\"Window Styles\" value=\"0x800025\">");
  lines.push_back("    <param name=\"comment\" value=\"title:" + Attr(StripContentsSeparators(doc->Header().Title())) + "\">");
  lines.push_back("    <param name=\"comment\" value=\"base:" + Attr(HelpDefaultTopic(pages)) + "\">");
  lines.push_back("  </OBJECT>");
  lines.push_back("  <UL>");
  lines.emplace_back();

  // Lists open and close one per level, so a jump of several levels still leaves them balanced; the
  // first list of a step goes at the previous node's indentation. Levels are kept within 1 and the
  // deepest indented level.
  int previous = 1;
  std::string indent;
  // These live outside the loop because DecodeTreeLine leaves level and number alone on a line
  // that does not start with "a"; such a line takes over those of the line before. The starting
  // number -1 matches no case below, so a first line of that kind makes no entry.
  std::string level = "1", text;
  int32_t number = -1;
  for (const std::string& line : tree) {
    DecodeTreeLine(line, level, number, text);
    // Skipped before the level is looked at, so such a line neither opens nor closes a list.
    if (number == -2) continue;
    int v = 1;
    // At most three digits reach stoi, so it cannot overflow. An empty level, "-1" or "1000"
    // counts as 1.
    if (!level.empty() && level.find_first_not_of("0123456789") == std::string::npos && level.size() < 4) v = std::stoi(level);
    v = std::clamp(v, 1, kDeepestSitemapLevel);
    // From level 1 to 3 this opens two lists, the first at the old node's indent and the second at
    // that of level 2. It must run before indent is set to the new level.
    for (int open = previous; open < v; ++open) lines.push_back((open == previous ? indent : SitemapIndent(open)) + "<UL>");
    indent = SitemapIndent(v);
    // From level 3 back to 1 this closes two lists, at the indents of levels 2 and 1. An unchanged
    // level runs neither loop.
    for (int close = previous - 1; close >= v; --close) lines.push_back(SitemapIndent(close) + "</UL>");
    if (number == -3) {
      // A heading: it shows the tree line's own text and has no "Local" file to open.
      lines.push_back(indent + "<LI><OBJECT type=\"text/sitemap\">");
      lines.push_back(indent + "      <param name=\"Name\" value=\"" + Attr(text) + "\">");
      lines.push_back(indent + "    </OBJECT>");
    } else if (number >= 0 && InList(pages, number)) {
      if (TKDXoggetto* page = LivePage(doc, number)) {
        lines.push_back(indent + "<LI><OBJECT type=\"text/sitemap\">");
        // The name comes from the page itself, not from the tree line, whose text is not used
        // here.
        lines.push_back(indent + "      <param name=\"Name\" value=\"" + Attr(page->GetName()) + "\">");
        // One entry can name two files, the page's own and its linked-page file, each only if it
        // was written.
        for (int mode : {0, 1}) {
          const std::string name = TargetFileName(*page, mode);
          if (Wrote(name)) lines.push_back(indent + "      <param name=\"Local\" value=\"" + Attr(name) + "\">");
        }
        lines.push_back(indent + "    </OBJECT>");
        lines.emplace_back();
      }
    }
    // Set even when the node made no entry, because its lists have already been opened or closed
    // above.
    previous = v;
  }
  // Closes what the last node left open: after level 3 that is two lists. The outermost list is
  // closed by the line that follows.
  for (int close = previous - 1; close >= 1; --close) lines.push_back(SitemapIndent(close) + "</UL>");
  lines.push_back("  </UL></BODY>");
  lines.push_back("</HTML>");
  lines.emplace_back();
  if (!WriteProjectFile(fileName, JoinProjectLines(lines))) return false;
  // Kept only after a successful write, for the "Contents file" line of the project.
  helpContents_ = FullPath(fileName);
  return true;
}

bool TKDXtoHtml::WriteHelpIndex(const std::string& fileName, const std::vector<int32_t>& pages, bool titlesAsKeywords) {
  TKDXset* doc = LinkedKDXset;
  std::vector<std::string> lines = SitemapHeader();
  lines.emplace_back();
  lines.push_back("  </OBJECT>");
  lines.push_back("  <UL>");
  lines.emplace_back();
  const int pageCount = doc ? doc->ObjectCount(testoHtml) : 0;
  std::vector<NamedObject> keys;
  // Copies the names of the live keywords with their objects; the object is needed later for its
  // index, both in the sort and in the page test.
  for (int i = 0; doc && i < doc->ObjectCount(keyword); ++i)
    if (TKDXoggetto* k = doc->GetObject(keyword, i); k && !k->IsDeleted()) keys.push_back({k->GetName(), {}, k});
  SortByText(keys);
  for (const NamedObject& key : keys) {
    lines.push_back("\t<LI> <OBJECT type=\"text/sitemap\">");
    lines.push_back("\t\t<param name=\"Name\" value=\"" + Attr(key.text) + "\">");
    // Each keyword goes through the pages in index order, whatever the order of the list. A
    // keyword that no written page holds still gets its entry, with the name alone.
    for (int j = 0; j < pageCount; ++j) {
      TKDXoggetto* page = InList(pages, j) ? LivePage(doc, j) : nullptr;
      if (!page) continue;
      const bool holds = PageKeywords::ReadFrom(page->Record()).Holds(key.object->Index());
      // A page without the keyword gets an empty name, which Wrote turns down, so one test covers
      // both cases.
      const std::string name = holds ? TargetFileName(*page, 0) : std::string();
      if (!Wrote(name)) continue;
      lines.push_back("\t\t<param name=\"Name\" value=\"" + Attr(page->GetName()) + "\">");
      lines.push_back("\t\t<param name=\"Local\" value=\"" + Attr(name) + "\">");
    }
    lines.push_back("\t</OBJECT>");
    lines.emplace_back();
  }
  if (titlesAsKeywords) {
    // Pages whose file this export did not write get no entry: it would point at nothing.
    std::vector<NamedObject> titles;
    // This loop goes through the whole document and does not ask for the given list; the written
    // file alone decides.
    for (int j = 0; j < pageCount; ++j)
      if (TKDXoggetto* page = LivePage(doc, j); page && Wrote(TargetFileName(*page, 0))) titles.push_back({page->GetName(), {}, page});
    SortByText(titles);
    for (const NamedObject& t : titles) {
      lines.push_back("\t<LI> <OBJECT type=\"text/sitemap\">");
      lines.push_back("\t\t<param name=\"Name\" value=\"" + Attr(t.text) + "\">");
      // The first "Name" is the keyword and the second the title of the topic in the file below;
      // here both are the page's name.
      lines.push_back("\t\t<param name=\"Name\" value=\"" + Attr(t.text) + "\">");
      lines.push_back("\t\t<param name=\"Local\" value=\"" + Attr(TargetFileName(*t.object, 0)) + "\">");
      lines.push_back("\t</OBJECT>");
    }
  }
  lines.push_back("  </UL></BODY>");
  lines.push_back("</HTML>");
  lines.emplace_back();
  if (!WriteProjectFile(fileName, JoinProjectLines(lines))) return false;
  helpIndex_ = FullPath(fileName);
  return true;
}

bool TKDXtoHtml::WriteHelpProject(const std::string& fileName, const std::vector<int32_t>& pages) {
  TKDXset* doc = LinkedKDXset;
  const std::string n = FileNameOfPath(fileName);
  // The path is made absolute first, so the relative names do not depend on how the caller wrote
  // fileName.
  const QDir folder = QFileInfo(QString::fromStdString(FullPath(fileName))).absoluteDir();
  // Names in the project are relative to its folder.
  auto relative = [&](const std::string& fullPath) { return folder.relativeFilePath(QString::fromStdString(fullPath)).toStdString(); };
  // Gives an empty string for a page that is gone or whose file was not written, so the sections
  // below need only test for that. With the export in "/out/site" and the project in "/out",
  // "p1.htm" becomes "site/p1.htm".
  auto pageFile = [&](int32_t index, int mode) {
    TKDXoggetto* page = LivePage(doc, index);
    const std::string name = page ? TargetFileName(*page, mode) : std::string();
    return Wrote(name) ? relative(FullPath(ExportPath + "/" + name)) : std::string();
  };
  const std::string topic = HelpDefaultTopic(pages);
  const uint16_t language = doc ? doc->Header().Language() : 0;
  std::vector<std::string> lines{"; This help file was created with Vellumark",
                                 "; Vellumark writes e-books, web sites and help files",
                                 "; " + std::string(kMakerWebAddress),
                                 "",
                                 "[OPTIONS]",
                                 "Auto Index=Yes",
                                 "Compatibility=1.0",
                                 "Compiled file=" + ProjectLineText(ChangeFileExtension(n, ".chm"))};
  // The path is set only by a successful write, and the file must still exist when the project is
  // made.
  if (!helpContents_.empty() && QFileInfo::exists(QString::fromStdString(helpContents_)))
    lines.push_back("Contents file=" + ProjectLineText(relative(helpContents_)));
  // An empty topic must not reach FullPath, which would turn it into the export folder itself.
  lines.push_back("Default topic=" + (topic.empty() ? std::string() : relative(FullPath(ExportPath + "/" + topic))));
  lines.push_back("Display compile progress=No");
  lines.push_back("Error log file=" + ProjectLineText(ChangeFileExtension(n, "LOGFILE.txt")));
  lines.push_back("Full-text search=Yes");
  if (!helpIndex_.empty() && QFileInfo::exists(QString::fromStdString(helpIndex_)))
    lines.push_back("Index file=" + ProjectLineText(relative(helpIndex_)));
  lines.push_back("Language=0x" + UpperCase1252(IntToHexDigits(language, 4)));
  lines.push_back("Title=" + ProjectLineText(doc ? doc->Header().Title() : std::string()));
  lines.push_back("Binary TOC=No");
  lines.push_back("Binary Index=Yes");
  lines.push_back("Default Font=");
  lines.push_back("Create CHI file=No");
  lines.emplace_back();
  lines.push_back("[FILES]");
  // Here a page's two files stand together; the two sections below list all the pages' own files
  // first, then the linked-page files.
  for (int32_t index : pages)
    for (int mode : {0, 1})
      if (const std::string name = pageFile(index, mode); !name.empty()) lines.push_back(ProjectLineText(name));
  // Every mapped context names its file through an alias: compilers refuse a context without one.
  lines.emplace_back();
  lines.push_back("[ALIAS]");
  // Uses the same loops and the same name without extension as the map below, so that each alias
  // matches a defined context.
  for (int mode : {0, 1})
    for (int32_t index : pages)
      if (const std::string name = pageFile(index, mode); !name.empty())
        lines.push_back(ProjectLineText(WithoutExtension(name)) + "=" + ProjectLineText(name));
  lines.emplace_back();
  lines.emplace_back();
  lines.push_back(";use the Context Identifiers below (the numbers) to call");
  lines.push_back(";a page for Context-Sensitive Help");
  lines.push_back("[MAP]");
  // Page 5 gets context 5 for its own file and 16777221 for its linked-page file. The sum is made
  // in 64 bits, so a large index cannot overflow it.
  for (int mode : {0, 1})
    for (int32_t index : pages)
      if (const std::string name = pageFile(index, mode); !name.empty())
        lines.push_back("#define " + ProjectLineText(WithoutExtension(name)) + " " +
                        std::to_string(static_cast<int64_t>(index) + (mode == 1 ? kLinkedPageContext : 0)));
  return WriteProjectFile(fileName, JoinProjectLines(lines));
}

}  // namespace vellum
