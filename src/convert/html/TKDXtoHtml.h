// The HTML converter: a list of pages exported as a folder of web pages with their pictures and files.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/html/THt2State.h"
#include "convert/TKDXconv.h"
#include "document/TNonVisCornice.h"
#include "platform/SafeFile.h"
#include "text/TMyFont.h"

namespace vellum {

enum TExpCSS : uint8_t { ecUseCSS = 0, ecEmulateFF = 1 };

// What one page's writing adds to: the files to copy, the pages shown in its frames (absent for
// linked pages, whose frames are not followed), the roll-over pictures to preload, and the mode
// (0 a page written for itself, 1 a linked page).
struct HtmlExportLists {
  std::vector<TKDXoggetto*>* files = nullptr;
  std::vector<TKDXoggetto*>* linked = nullptr;
  std::vector<TKDXoggetto*>* preload = nullptr;
  int mode = 0;
};

class TKDXtoHtml : public TKDXconv, public FrameHtmlTargets {
 public:
  explicit TKDXtoHtml(QObject* owner = nullptr);

  // ---- settings
  bool ImpPreview = false;    // an import stops after about 5000 characters of markup (a preview)
  bool ImpSkipTables = false; // table tags are ignored; their cells' text runs on
  // Files named by imported pages are read from the page's folder and below, or from this folder and
  // below when the user chose one that holds the page.
  std::string ImportRoot;
  // What damaged or refused input spoiled during the last import, file by file.
  std::vector<std::string> ImportProblems;
  bool ExpSepImage = false;   // pictures and stored files go into the folder ExpImages
  bool ExpOrigName = false;   // pictures and stored files keep their source file names
  bool ExpMetaTitle = true;
  int ExpTipoExt = 1;         // 0 ".htm", 1 ".html"
  TExpCSS ExpCSS = ecUseCSS;
  bool ExpMetaKey = true;
  // Pages protected by a password are left out of the site (the pages linked from frames and pop-ups too).
  bool LeaveOutProtected = false;
  // A page whose text is protected by a password.
  static bool IsProtectedPage(const TKDXoggetto& page);
  // Whether the export writes this page: not when it is protected and protected pages are left out.
  bool ExportsPage(const TKDXoggetto& page) const { return !(LeaveOutProtected && IsProtectedPage(page)); }
  // Whether the export writes this page as its own file: it is written at all, and a site export of
  // chosen pages (ExportPages) chose it.
  bool WritesOwnFile(const TKDXoggetto& page) const {
    return ExportsPage(page) && (chosen_.empty() || chosen_.count(&page) > 0);
  }
  // Where a link of a page's text leads when the site cannot hold its target: to a page of another
  // e-book, to a protected page the export leaves out, or to a page not chosen for the export. Such
  // links are written as their text alone.
  enum class LinkEnd { inSite, otherBook, leftOut, notChosen };
  LinkEnd LinkEndOf(TKDXoggetto& link);
  // Why the site holds no file of the page: leftOut (protected and left out), notChosen (not among the
  // pages chosen), or inSite.
  LinkEnd PageEnd(const TKDXoggetto& page) const;
  // Counts a link or frame whose page the site does not hold, by reason; false when it leads into the site.
  bool CountLinkOutOfSite(LinkEnd end);
  // Links written as their text alone since ExportPages or ExportPage began, by reason.
  int LinksToOtherBooks = 0;
  int LinksToLeftOutPages = 0;    // protected pages left out
  int LinksToPagesNotChosen = 0;  // pages not chosen for the export
  bool ExpCompatibleOB = false;  // character formats also as FONT attributes
  bool ExpAlt = false;           // clickable areas get ALT and TITLE from their links' names
  std::string ExpImages = "images";
  // After every export (an empty hook unless set).
  std::function<void()> OnExportDone;

  // ---- the converter's operations
  void ExportTextToStream(TMemoryStream& source, TStream& dest) override;  // nothing
  // The site is written into a new folder that takes ExportPath's place once every file is in it (one
  // sync, one rename), so that a failed or cancelled export leaves the previous site whole; files in
  // ExportPath that the export does not rewrite stay. A write failure shows "Export failed: ..." and is
  // raised to the caller (EStreamError).
  void ExportPages(const std::vector<int32_t>& pages) override;
  // One page and the pages its frames show, with its files copied.
  void ExportPage(int32_t page) override;
  // One page and its linked pages; the caller copies the files of its list. written gets each page
  // written (as page objects' indexes), once.
  void ExportPage(std::vector<TKDXoggetto*>& files, std::vector<int32_t>& written, int32_t page);
  // Each existing file becomes one page; the index of the first page made, -1 when none was made.
  // Damage is listed once at the end (ImportProblems); what could be read is kept.
  int32_t ImportFiles(const std::vector<std::string>& files, uint8_t flag) override;
  // Fills result with the HTML and text files file links to, level by level (levels deep), each listed
  // once, file itself left out. Only files in file's folder and below are listed or read.
  void ListLinkedFiles(const std::string& file, std::vector<std::string>& result, int levels,
                       const std::function<void()>& step = {});
  void ImportStream(TStream& source, TStream& dest, int32_t styleNumber, uint8_t wrapper) override;  // nothing

  // ---- names
  // The exported name of a page (mode 0 written for itself, 1 shown in a frame, 2 file phase), picture,
  // placed picture, stored file or link, relative to the export folder. Names of files this export
  // writes are bare safe names (a folder only for the pictures folder), and two objects never share one.
  std::string TargetFileName(TKDXoggetto& object, int mode) override;
  std::string TargetFileName(TKDXoggetto* object, int mode) { return object ? TargetFileName(*object, mode) : std::string(); }
  // The index-file name the page record holds, reduced to a safe bare name; empty when none.
  std::string PageIndexName(const TKDXoggetto& page) const;
  // The prefix exported names begin with: the export prefix in lower case, reduced to a safe name.
  std::string NamePrefix() const;
  std::string StyleSheetName() const { return NamePrefix() + "_style.css"; }
  std::string Extension() const { return ExpTipoExt == 0 ? ".htm" : ".html"; }

  // ---- files
  void WriteStyleSheet();
  // Writes the page's index page beside the page's own file pageFile; its full path, or empty when the
  // page has none.
  std::string WriteIndexPage(TKDXoggetto& page, const std::string& pageFile);
  // The whole first content stream of an object as text.
  static std::string ReadObjectText(const TKDXoggetto& object);
  // The FRAMESET of a frame map into out; the frames' pages join linked.
  std::string WriteFrameSet(TKDXoggetto& frameMap, TStream& out, std::vector<TKDXoggetto*>* linked);

  // ---- one page
  // The whole HTML file of a page into out (mode 0 or 1).
  void WritePage(TKDXoggetto& page, TStream& out, int mode, std::vector<TKDXoggetto*>& files,
                 std::vector<TKDXoggetto*>* linked);
  // The page marker of a page: a comment naming the page and the document.
  std::string PageMarker(const TKDXoggetto& page, bool leadingBreak) const;

  // ---- HTML Help project (TKDXtoHtmlHelp.cpp), written after ExportPages from the same page list. They
  // name only files that this export wrote; each gives false when its file could not be written (the
  // user was told).
  // The contents file (".hhc"), a sitemap of the tree of contents; nothing (and true) without a tree.
  bool WriteHelpContents(const std::string& fileName, const std::vector<int32_t>& pages);
  // The index file (".hhk"): keywords with their pages, and with titlesAsKeywords every page's title.
  bool WriteHelpIndex(const std::string& fileName, const std::vector<int32_t>& pages, bool titlesAsKeywords);
  // The project file (".hhp"): options, the page files and their context numbers.
  bool WriteHelpProject(const std::string& fileName, const std::vector<int32_t>& pages);
  // Whether the current export wrote the file (a name relative to ExportPath, or a full path).
  bool Wrote(const std::string& name) const;

  // ---- parts shared with the tests
  // Text of the FONT/paragraph state machine for one page body (kinds: 0 text only, 1 BODY tag and text,
  // 6 BODY tag only). Nothing for a missing or deleted page.
  void WriteBody(std::string& out, int kind, bool ownText, uint8_t& features, const HtmlExportLists& lists,
                 TKDXoggetto* page);
  // The second stream's text of object after its header, with "!Ref" markers replaced.
  std::string ExpandReferenceMarkers(TKDXoggetto& object, uint8_t& features, const HtmlExportLists& lists);
  // ",''" or the window features of a window description stream.
  static std::string WindowFeatures(TStream* description);
  // The CSS length of v pixels in a unit (rounded, with the unit's name).
  static std::string CssLength(int32_t pixels, uint8_t unit);

 private:
  friend class HtmlBodyWriter;
  friend class HtmlReader;
  struct NameOwner {
    ObjectNumber number;
    int slot;  // 0 page, 1 page in a frame, 2 file, 3 index page, 4 fixed name
    bool operator<(const NameOwner& o) const { return number != o.number ? number < o.number : slot < o.slot; }
  };
  // A name claimed for its owner: the first owner keeps it, later ones get "_2", "_3"... before the
  // extension. Names compare without case, so a case-insensitive file system cannot merge them either.
  std::string Claim(const NameOwner& owner, const std::string& name);
  void ResetNamesWhenSettingsChanged();
  std::string FileTargetName(TKDXoggetto& object, const char* tag);
  std::string LinkTargetName(TKDXoggetto& link);
  // Writes a file of the export through a temporary name and a rename; while an export runs
  // (ExportingScope) none is synced on its own: the export's end syncs them all at once.
  std::string WriteFileSafely(const std::string& relativeName, const std::string& bytes);
  // The folder of a file of the export made (once per export while one runs).
  void EnsureFolderOf(const std::string& path);
  SafeFileOptions ExportFileOptions() const;
  // Lets the application's events run between pages, at most about every hundredth of a second.
  void EventsBetweenPages();
  std::chrono::steady_clock::time_point nextEvents_{};
  void EnsureExportFolder();
  class ExportingScope;
  void Fail(const std::string& what);
  // The document's option CBindex: the cover page is exported under the values object's "index" name.
  bool CoverNameOption() const;

  void NoteWritten(const std::string& path);
  // The file of the current export's default topic: the cover page's, else the first listed page's.
  std::string HelpDefaultTopic(const std::vector<int32_t>& pages);

  // Full paths of the files the current export wrote (reset by ExportPages), and of its help files.
  std::set<std::string> written_;
  // While an export runs: its folder as given and as a full path.
  std::pair<std::string, std::string> writtenBase_;
  // While an export runs: the one sync its files wait for, and the folders it has made.
  TDeferredSync* sync_ = nullptr;
  std::set<std::string> madeFolders_;
  std::string helpContents_, helpIndex_;
  std::map<NameOwner, std::string> names_;
  std::map<std::string, NameOwner> claimed_;
  std::string namingKey_;
  // Pages whose text is being written through "!RefP:" markers: a page is never written inside itself.
  std::set<TKDXoggetto*> expanding_;
  // Pages without frames that pop-ups and other windows open: they show the page's own file, which is
  // written once (also when the export's list leaves the page out).
  std::vector<TKDXoggetto*> windowPages_;
  // The pages ExportPages was asked for, while it writes them (empty otherwise).
  std::set<const TKDXoggetto*> chosen_;
  // Writes the window pages that the pages written so far did not include, each as itself.
  void WriteWindowPages(const std::set<TKDXoggetto*>& writtenPages, std::vector<TKDXoggetto*>& files);
  // Files stored by the current import (full path -> object number): a file linked twice is stored once.
  std::map<std::string, ObjectNumber> importedFiles_;
};

}  // namespace vellum
