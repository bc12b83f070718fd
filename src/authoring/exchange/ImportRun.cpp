// The import formats and the run of one import.
#include "authoring/exchange/ImportRun.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <set>

#include "common/NameText.h"
#include "convert/ConversionProgress.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/rtf/TKDXtortf.h"
#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXset.h"

namespace vellum {

namespace {

constexpr ImportFormatInfo kFormats[] = {
    {kImportHtml, "HTML", "*.htm;*.html;", "*.htm;*.html;"},
    {kImportRtfPages, "RTF (Word, Word Perfect, Publisher, ...): more pages", "*.rtf;", "*.rtf;"},
    {kImportRtfPerFile, "RTF (Word, Word Perfect, Publisher, ...): a page per file", "*.rtf;", "*.rtf;"},
    {kImportText, "ASCII (Notepad,...)", "*.txt;*.asc;*.pas;*.c;*.cpp;*.ini;*.h;*.inc;*.dpr;",
     "*.txt;*.asc;*.pas;*.c;*.cpp;*.ini;*.h;*.inc;*.dpr;"},
    // The word processor reads today's documents (.docx, .odt) as well as the old ones.
    {kImportDocPages, "DOC (Word): more pages", "*.doc;*.docx;*.odt;*.wri;*.rtf;", "*.doc;*.docx;*.odt;*.wri;*.rtf;"},
    {kImportDocPerFile, "DOC (Word): a page per file", "*.doc;*.docx;*.odt;*.wri;*.rtf;", "*.doc;*.docx;*.odt;*.wri;*.rtf;"},
};

std::string LowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Key(const std::string& fileName) {
  const std::string ext = LowerAscii(FileExtensionOf(FileNameOfPath(fileName)));
  return ext.empty() ? std::string() : "*" + ext + ";";
}

}  // namespace

const ImportFormatInfo* ImportFormatOf(uint8_t id) {
  for (const ImportFormatInfo& f : kFormats)
    if (f.id == id) return &f;
  return nullptr;
}

std::vector<uint8_t> ListedImportFormats(bool docAvailable) {
  std::vector<uint8_t> ids{kImportHtml, kImportRtfPages, kImportRtfPerFile, kImportText};
  if (docAvailable) ids.insert(ids.end(), {kImportDocPages, kImportDocPerFile});
  return ids;
}

bool ImportFormatAccepts(uint8_t id, const std::string& fileName) {
  const ImportFormatInfo* f = ImportFormatOf(id);
  const std::string key = Key(fileName);
  return f && !key.empty() && std::string(f->pattern).find(key) != std::string::npos;
}

int ImportFormatForFile(const std::vector<uint8_t>& ids, const std::string& fileName) {
  for (uint8_t id : ids)
    if (ImportFormatAccepts(id, fileName)) return id;
  return -1;
}

std::string ImportProgressText(int pag, int tot, int phase) {
  const int percent = tot > 0 ? static_cast<int>(static_cast<int64_t>(pag) * 100 / tot) : 0;
  return "Importing, phase " + std::to_string(phase) + ": " + std::to_string(percent) + "%";
}

std::vector<std::string> TemporaryRtfNames(const std::string& folder, const std::vector<std::string>& files) {
  std::vector<std::string> names;
  std::set<std::string> used;
  for (const std::string& f : files) {
    std::string bare = BareFileName(f);
    if (bare.empty()) bare = "file";
    std::string name = ChangeFileExtension(bare, ".rtf");
    // Two files of one name in different folders get distinct temporary files.
    for (int n = 2; !used.insert(LowerAscii(name)).second; ++n)
      name = ChangeFileExtension(bare, "") + "_" + std::to_string(n) + ".rtf";
    names.push_back(folder + "/" + name);
  }
  return names;
}

ImportOutcome RunImport(TKDXset& doc, const ImportSettings& s, const ImportProgressFn& progress,
                        const DocToRtfFn& docToRtf) {
  ImportOutcome out;
  // The window with the Stop button, for as long as one converter runs.
  const std::string shownName = s.files.size() == 1 ? FileNameOfPath(s.files.front()) : std::string("the files");
  auto attach = [&](TKDXconv& conv) {
    conv.LinkedKDXset = &doc;
    conv.ImportBackgroundColor = s.backgroundColour;
    conv.ImportBackgroundImage = s.backgroundImage;
    conv.ImportFirstPageInto = s.firstPageInto;
    conv.OnExpProgress = [&](QObject*, int pag, int tot, int phase) {
      if (progress) progress(pag, tot, phase);
    };
  };
  auto rtfImport = [&](const std::vector<std::string>& files, uint8_t split) {
    TKDXtortf rtf;
    attach(rtf);
    ConversionProgress window(rtf, shownName);
    rtf.ImagesToGif = s.allToGif;
    rtf.SplitByHeadings = s.summary;
    rtf.CommonContents = s.commonSummary;
    rtf.HeadingLevel = s.headingLevel;
    rtf.ParagraphsPerPage = s.paragraphsPerPage;
    out.page = rtf.ImportFiles(files, split);
    out.problems = rtf.ImportProblems;
  };
  try {
    switch (s.format) {
      case kImportHtml: {
        TKDXtoHtml html;
        attach(html);
        ConversionProgress window(html, shownName);
        html.ImpPreview = false;
        html.ImpSkipTables = s.skipTables;
        html.ImportRoot = s.htmlRoot;
        out.page = html.ImportFiles(s.files, 1);
        out.problems = html.ImportProblems;
        doc.ResolvePlaceholderLinks();
        break;
      }
      case kImportRtfPages:
      case kImportRtfPerFile: rtfImport(s.files, s.format == kImportRtfPages ? 1 : 0); break;
      case kImportText: {
        TKDXtoTxt txt;
        attach(txt);
        out.page = txt.ImportFiles(s.files, 1);
        break;
      }
      case kImportDocPages:
      case kImportDocPerFile: {
        if (!docToRtf) {
          out.message = "DOC files need LibreOffice, which was not found.";
          return out;
        }
        const std::string temp = doc.GetWorkFolder() + "/rtftmpI";
        QDir().mkpath(QString::fromStdString(temp));
        const std::vector<std::string> names = TemporaryRtfNames(temp, s.files);
        std::string why;
        const bool converted = docToRtf(s.files, names, why);
        if (converted) {
          rtfImport(names, s.format == kImportDocPages ? 1 : 0);
          // What the import found is told of the author's file, never of its converted copy in the
          // program's temporary folder.
          for (std::string& problem : out.problems)
            for (size_t i = 0; i < names.size(); ++i)
              for (const auto& [copy, file] : {std::pair{names[i], s.files[i]},
                                               std::pair{FileNameOfPath(names[i]), FileNameOfPath(s.files[i])}})
                if (problem.rfind(copy + ": ", 0) == 0) problem = file + problem.substr(copy.size());
        }
        for (const std::string& n : names) {
          std::error_code ec;
          std::filesystem::remove(n, ec);
        }
        if (!converted) {
          out.message = why.empty() ? std::string("The conversion of the DOC files failed.") : why;
          return out;
        }
        break;
      }
      default: out.message = "Unknown import format."; return out;
    }
  } catch (const std::exception& e) {
    out.message = std::string("Import failed: ") + e.what();
    return out;
  }
  out.ok = out.page >= 0;
  if (!out.ok && out.message.empty() && out.problems.empty()) out.message = "Nothing was imported.";
  return out;
}

}  // namespace vellum
