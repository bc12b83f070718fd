// The export formats and the run of one export.
#include "authoring/exchange/ExportRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "common/Messages.h"
#include "common/NameText.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/rtf/TKDXtortf.h"
#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXoggetto.h"
#include "authoring/print/PageOrder.h"
#include "document/TKDXset.h"
#include "platform/SafeFile.h"
#include "platform/Streams.h"

namespace vellum {

namespace {

constexpr ExportFormatInfo kFormats[] = {
    {kExportSite, "Web site (HTML pages)", "*.htm;*.html;", true, "", ltHtml},
    {kExportHtmlHelp, "HTML Help project", "*.hhp;", false, ".chm", ltHtml},
    {kExportRtfOneFile, "RTF (Word, Word Perfect, Publisher, ...): one file only", "*.rtf;", false, ".rtf", ltOneFile},
    {kExportRtfPerPage, "RTF (Word, Word Perfect, Publisher, ...): a file per page", "*.rtf;", true, "", ltManyFiles},
    {kExportWinHelp, "WinHelp project (RTF topics)", "*.rtf;", false, ".rtf", ltOneFile},
    {kExportText, "ASCII (Notes,...)", "*.txt;*.asc;*.pas;*.c;*.cpp;*.ini;", false, ".txt", ltOneFile},
    {kExportDocOneFile, "DOC (Word): one file only", "*.doc;*.wri;*.rtf;", false, ".doc", ltOneFile},
    {kExportDocPerPage, "DOC (Word): a file per page", "*.doc;*.wri;*.rtf;", true, "", ltManyFiles},
};

// Thrown from the progress handler when the user stops the export. It is no std::exception, so the
// converters' own error handlers let it through to the run.
struct ExportCancelled {};

std::string LowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool MakeFolder(const std::string& folder) { return !folder.empty() && QDir().mkpath(Q(folder)); }

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Pages still in the old text form are put into paragraph markup before an RTF export.
void ConvertOldPageTexts(TKDXset& doc, const ExportProgressFn& progress) {
  const int count = doc.ObjectCount(testoHtml);
  for (int i = 0; i < count; ++i) {
    if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) p->ConvertOldText();
    if (progress && !progress(i, count, 0)) throw ExportCancelled{};
  }
}

class Run {
 public:
  Run(TKDXset& doc, TKDXtoHtml& html, const ExportSettings& s, const ExportProgressFn& progress, const RtfToDocFn& toDoc)
      : doc_(doc), html_(html), s_(s), progress_(progress), toDoc_(toDoc) {
    folder_ = s.folder;
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    mainName_ = BareExportName(s.mainFile);
    pages_ = s.pages;
  }

  ExportOutcome Go() {
    try {
      AskAboutProtectedPages();
      switch (s_.format) {
        case kExportRtfOneFile: RtfOneFile(); break;
        case kExportRtfPerPage: RtfPerPage(folder_); break;
        case kExportText: Text(); break;
        case kExportSite: Site(); break;
        case kExportHtmlHelp: HtmlHelp(); break;
        case kExportWinHelp: WinHelp(); break;
        case kExportDocOneFile: DocOneFile(); break;
        case kExportDocPerPage: DocPerPage(); break;
        default: Fail("Unknown export format."); break;
      }
    } catch (const ExportCancelled&) {
      out_.cancelled = true;
      out_.ok = false;
      // Every file is written whole, so a stopped export leaves complete files only.
      out_.message = "Export cancelled: the files written so far stay.";
    } catch (const std::exception& e) {
      Fail(std::string("Export failed: ") + e.what());
    }
    return out_;
  }

 private:
  void Fail(const std::string& m) {
    out_.ok = false;
    if (out_.message.empty()) out_.message = m;
  }
  void Told() { out_.ok = false; }  // the converter has shown its own error box

  void Attach(TKDXconv& conv) {
    conv.LinkedKDXset = &doc_;
    conv.OnExpProgress = [this](QObject*, int pag, int tot, int phase) { Step(pag, tot, phase); };
  }
  void Step(int pag, int tot, int phase) {
    if (progress_ && !progress_(pag, tot, phase)) throw ExportCancelled{};
  }
  bool NeedFolder(const std::string& folder) {
    if (MakeFolder(folder)) return true;
    Fail("Error creating directory: \"" + folder + "\" check the \"path\" tab.");
    return false;
  }
  bool NeedMainName() {
    if (!mainName_.empty()) return true;
    Fail("The main file name is missing.");
    return false;
  }

  // Text protected by a password would be readable by anyone who gets the files: the user chooses
  // whether those pages go out (No leaves them out, Cancel exports nothing).
  void AskAboutProtectedPages() {
    int protectedPages = 0;
    for (int32_t p : pages_)
      if (TKDXoggetto* page = doc_.GetObject(testoHtml, p); page && !page->IsDeleted() && TKDXtoHtml::IsProtectedPage(*page))
        ++protectedPages;
    // With no protected page chosen nothing is asked, and a protected page that a chosen page shows in
    // a frame or opens in a window stays out of the site with the rest: only a Yes exports its text.
    leaveOutProtected_ = true;
    if (protectedPages == 0) return;
    const int answer = AskYesNoCancel(std::to_string(protectedPages) + (protectedPages == 1 ? " page is" : " pages are") +
                                      " protected by a password: exported, its text can be read by anyone. Export "
                                      "protected pages too? (No leaves them out.)");
    if (answer == IDCANCEL) throw ExportCancelled{};
    leaveOutProtected_ = answer == IDNO;
    // The site's converter leaves them out itself, with the pages its frames and windows show.
    if (!leaveOutProtected_ || s_.format == kExportSite || s_.format == kExportHtmlHelp) return;
    std::erase_if(pages_, [&](int32_t p) {
      TKDXoggetto* page = doc_.GetObject(testoHtml, p);
      return page && !page->IsDeleted() && TKDXtoHtml::IsProtectedPage(*page);
    });
  }

  // A file of several pages holds them in the e-book's order, whatever order the export list shows.
  std::vector<int32_t> InPageOrder() const {
    std::vector<int32_t> pages = pages_;
    std::stable_sort(pages.begin(), pages.end());
    return pages;
  }

  bool OneFileRtf(TKDXtortf& rtf, const std::string& folder, const std::string& file, bool pageOrder = true) {
    ConvertOldPageTexts(doc_, progress_);
    if (!NeedFolder(folder)) return false;
    rtf.ExportPath = folder;
    rtf.ExportFileName = file;
    rtf.ExportPages(pageOrder ? InPageOrder() : pages_);
    if (!rtf.LastExportWritten) Told();
    return rtf.LastExportWritten;
  }

  void RtfOneFile() {
    if (!NeedMainName()) return;
    TKDXtortf rtf;
    Attach(rtf);
    const std::string file = Join(folder_, mainName_);
    if (!OneFileRtf(rtf, folder_, file)) return;
    Done(file);
    out_.ok = true;
  }

  // One RTF file per page into folder; the names written.
  std::vector<std::string> RtfPerPage(const std::string& folder) {
    std::vector<std::string> names;
    TKDXtortf rtf;
    Attach(rtf);
    ConvertOldPageTexts(doc_, progress_);
    if (!NeedFolder(folder)) return names;
    rtf.ExportPath = folder;
    const int total = static_cast<int>(pages_.size());
    for (int i = 0; i < total; ++i) {
      const int32_t page = pages_[static_cast<size_t>(i)];
      const std::string name = BareExportName(rtf.PageFileName(doc_.GetObject(testoHtml, page)));
      if (name.empty()) continue;
      rtf.ExportFileName = Join(folder, name);
      try {
        rtf.ExportPage(page);
      } catch (const std::exception& e) {
        Fail(WriteFailureText(rtf.ExportFileName, e));
        return names;
      }
      Step(i, total, 1);
      names.push_back(name);
      if (folder == folder_) Done(rtf.ExportFileName);
    }
    if (folder == folder_ && out_.message.empty()) out_.ok = true;
    return names;
  }

  void Text() {
    if (!NeedMainName() || !NeedFolder(folder_)) return;
    TKDXtoTxt txt;
    Attach(txt);
    txt.ExportPath = folder_;
    txt.ExportFileName = Join(folder_, mainName_);
    txt.ExportPages(InPageOrder());
    Done(txt.ExportFileName);
    out_.ok = true;
  }

  // The site into the export folder; false when it was not written completely.
  bool SiteFiles() {
    html_.LeaveOutProtected = leaveOutProtected_;
    if (!NeedFolder(folder_)) return false;
    html_.ExportPrefixText.clear();  // the document's own prefix
    Attach(html_);
    html_.ExportPath = folder_;
    struct Detach {
      TKDXtoHtml& h;
      ~Detach() { h.OnExpProgress = nullptr; }
    } detach{html_};
    try {
      html_.ExportPages(pages_);
    } catch (const EStreamError&) {
      Told();  // the converter said "Export failed: ..."
      return false;
    }
    const auto links = [](int n) { return std::to_string(n) + (n == 1 ? " link" : " links"); };
    if (html_.LinksToOtherBooks > 0)
      out_.notes.push_back(links(html_.LinksToOtherBooks) + " to pages of other e-books " +
                           (html_.LinksToOtherBooks == 1 ? "is" : "are") +
                           " written as plain text: those pages are not part of this site.");
    if (html_.LinksToLeftOutPages > 0)
      out_.notes.push_back(links(html_.LinksToLeftOutPages) + " to protected pages left out " +
                           (html_.LinksToLeftOutPages == 1 ? "is" : "are") + " written as plain text.");
    if (html_.LinksToPagesNotChosen > 0)
      out_.notes.push_back(links(html_.LinksToPagesNotChosen) + " to pages not chosen for the export " +
                           (html_.LinksToPagesNotChosen == 1 ? "is" : "are") + " written as plain text.");
    return true;
  }

  void Site() {
    if (!SiteFiles()) return;
    for (int32_t p : pages_)
      if (TKDXoggetto* page = doc_.GetObject(testoHtml, p);
          page && !page->IsDeleted() && !(html_.LeaveOutProtected && TKDXtoHtml::IsProtectedPage(*page))) {
        Done(Join(folder_, html_.TargetFileName(*page, 0)));
        break;
      }
    out_.ok = true;
  }

  void HtmlHelp() {
    if (!NeedMainName()) return;
    TKDXoggetto* tree = ExistingPageTree(doc_);
    if (!tree || TKDXtoHtml::ReadObjectText(*tree).empty())
      ShowInfo("You should use \"Hypertext >Predefined page order - TOC\" to define the Table of contents!");
    if (!SiteFiles()) return;
    const std::string base = Join(folder_, mainName_);
    const std::string hhp = ChangeFileExtension(base, ".hhp");
    if (!html_.WriteHelpContents(ChangeFileExtension(base, ".hhc"), s_.pages) ||
        !html_.WriteHelpIndex(ChangeFileExtension(base, ".hhk"), s_.pages, s_.titlesAsKeywords) ||
        !html_.WriteHelpProject(hhp, s_.pages)) {
      Told();
      return;
    }
    RemoveFile(ChangeFileExtension(base, ".chw"));
    Done(hhp);
    out_.ok = true;
    if (!s_.runCompiler) return;
    const std::string compiler = HtmlHelpCompiler();
    if (compiler.empty()) {
      ShowInfo(HelpCompilerMissing(".HHP"));
      return;
    }
    std::string why;
    if (!RunTool(compiler, {FileNameOfPath(hhp)}, folder_, s_.compilerTimeoutMs, why))
      Fail("The help compiler failed: " + why);
    else
      Done(ChangeFileExtension(base, ".chm"));
  }

  void WinHelp() {
    if (!NeedMainName()) return;
    TKDXtortf rtf;
    Attach(rtf);
    rtf.TitlesAsKeywords = s_.titlesAsKeywords ? 1 : 0;
    rtf.ImagesInRtf = s_.imagesInRtf ? 1 : 0;
    const std::string file = Join(folder_, mainName_);
    rtf.HelpMode = 1;
    bool written = false;
    try {
      written = OneFileRtf(rtf, folder_, file, false);
    } catch (...) {
      rtf.HelpMode = 0;
      throw;
    }
    rtf.HelpMode = 0;
    if (!written) return;
    rtf.WriteWinHelpContents(ChangeFileExtension(file, ".CNT"), pages_);
    const std::string hpj = ChangeFileExtension(file, ".HPJ");
    rtf.WriteWinHelpProject(hpj, pages_);
    Done(file);
    out_.ok = true;
    if (!s_.runCompiler) return;
    RemoveFile(ChangeFileExtension(file, ".hlp"));
    if (s_.useRegisteredCompiler) {
      // No program here compiles WinHelp projects.
      ShowInfo(HelpCompilerMissing(".HPJ"));
      return;
    }
    if (!std::filesystem::is_regular_file(s_.compilerPath)) {
      ShowInfo("File not found: " + s_.compilerPath);
      return;
    }
    std::string why;
    if (!RunTool(s_.compilerPath, {"/C", FileNameOfPath(hpj)}, folder_, s_.compilerTimeoutMs, why))
      Fail("The help compiler failed: " + why);
  }

  std::string TempRtfFolder() { return Join(doc_.GetWorkFolder(), "rtftmp"); }

  void ToDoc(const std::string& temp, const std::vector<std::string>& names) {
    if (!toDoc_) {
      Fail("DOC files need LibreOffice, which was not found.");
      return;
    }
    if (!NeedFolder(folder_)) return;
    Step(0, static_cast<int>(names.size()), 3);
    std::string why;
    const bool ok = toDoc_(temp, folder_, names, why);
    for (const std::string& n : names) {
      RemoveFile(Join(temp, n));
      if (ok) Done(Join(folder_, ChangeFileExtension(n, ".doc")));
    }
    if (!ok) Fail(why.empty() ? std::string("The conversion to DOC failed.") : why);
    else out_.ok = true;
  }

  void DocOneFile() {
    if (!NeedMainName()) return;
    TKDXtortf rtf;
    Attach(rtf);
    const std::string temp = TempRtfFolder();
    const std::string name = ChangeFileExtension(mainName_, ".rtf");
    if (!OneFileRtf(rtf, temp, Join(temp, name))) {
      RemoveFile(Join(temp, name));
      return;
    }
    ToDoc(temp, {name});
  }

  void DocPerPage() {
    const std::string temp = TempRtfFolder();
    const std::vector<std::string> names = RtfPerPage(temp);
    if (!out_.message.empty()) {
      for (const std::string& n : names) RemoveFile(Join(temp, n));
      return;
    }
    ToDoc(temp, names);
  }

  void Done(const std::string& file) { out_.written.push_back(file); }

  TKDXset& doc_;
  TKDXtoHtml& html_;
  const ExportSettings& s_;
  const ExportProgressFn& progress_;
  const RtfToDocFn& toDoc_;
  std::string folder_, mainName_;
  std::vector<int32_t> pages_;  // the pages to write: the list, without protected pages the user left out
  bool leaveOutProtected_ = false;
  ExportOutcome out_;
};

}  // namespace

const ExportFormatInfo* ExportFormatOf(uint8_t id) {
  for (const ExportFormatInfo& f : kFormats)
    if (f.id == id) return &f;
  return nullptr;
}

std::vector<uint8_t> ListedExportFormats(bool docAvailable) {
  std::vector<uint8_t> ids{kExportRtfOneFile, kExportRtfPerPage, kExportText};
  if (docAvailable) ids.push_back(kExportDocOneFile);
  ids.insert(ids.end(), {kExportSite, kExportHtmlHelp, kExportWinHelp});
  if (docAvailable) ids.push_back(kExportDocPerPage);
  return ids;
}

int ExportFormatForFile(const std::vector<uint8_t>& ids, const std::string& fileName) {
  const std::string ext = LowerAscii(FileExtensionOf(FileNameOfPath(fileName)));
  if (ext.empty()) return -1;
  const std::string key = "*" + ext + ";";
  for (uint8_t id : ids)
    if (const ExportFormatInfo* f = ExportFormatOf(id); f && std::string(f->pattern).find(key) != std::string::npos)
      return id;
  return -1;
}

int ProgressPercent(int pag, int tot) {
  if (tot <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(pag) * 100 / tot);
}

std::string ExportProgressText(int pag, int tot, int phase) {
  return "Exporting, phase " + std::to_string(phase) + ": " + std::to_string(ProgressPercent(pag, tot)) + "%";
}

std::string BareExportName(const std::string& name) {
  std::string s = name;
  const size_t cut = s.find_last_of("/\\");
  if (cut != std::string::npos) s = s.substr(cut + 1);
  if (s.size() >= 2 && s[1] == ':') s = s.substr(2);
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 32 || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) ch = '_';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty() || s == "." || s == "..") return {};
  return s;
}

ExportOutcome RunExport(TKDXset& doc, TKDXtoHtml& html, const ExportSettings& settings,
                        const ExportProgressFn& progress, const RtfToDocFn& rtfToDoc) {
  return Run(doc, html, settings, progress, rtfToDoc).Go();
}

std::string HtmlHelpCompiler() { return QStandardPaths::findExecutable("chmcmd").toStdString(); }

bool RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
             int timeoutMs, std::string& message) {
  QProcess p;
  p.setWorkingDirectory(Q(folder));
  p.setProcessChannelMode(QProcess::MergedChannels);
  QStringList args;
  for (const std::string& a : arguments) args << Q(a);
  p.start(Q(program), args);
  if (!p.waitForStarted(10000)) {
    message = "cannot start " + program;
    return false;
  }
  // Events go on while the tool works, so the windows repaint.
  QElapsedTimer clock;
  clock.start();
  while (p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    p.waitForFinished(50);
  }
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
    message = program + " did not end within " + std::to_string(timeoutMs / 1000) + " seconds";
    return false;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (out.size() > 400) out = out.right(400);
    message = program + " ended with code " + std::to_string(p.exitCode()) + (out.isEmpty() ? "" : ": " + out.toStdString());
    return false;
  }
  return true;
}

}  // namespace vellum
