// The HTML export driver: phases, file names, the style sheet, index pages, frames and the page's HEAD.
#include "convert/html/TKDXtoHtml.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/HexText.h"
#include "common/NameText.h"
#include "common/TextTables.h"
#include "common/UnitOfMeasure.h"
#include "common/Messages.h"
#include "convert/html/HtmlEscape.h"
#include "document/FrameSetHtml.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/SafeFile.h"
#include "platform/Win1252.h"
#include "text/StyleRecord.h"

namespace vellum {
namespace {

constexpr int kPageIndexNameField = 247;  // string[40] in the page record

// Looks up an object by kind and index and gives null for a missing document, a negative index or
// a deleted object, so callers need to test only the pointer.
TKDXoggetto* Live(TKDXset* doc, int kind, int64_t index) {
  if (!doc || index < 0) return nullptr;
  TKDXoggetto* o = doc->GetObject(kind, index);
  return o && !o->IsDeleted() ? o : nullptr;
}

// Six digits keep the generated names equally long: index 18 becomes "000012".
std::string Hex6(int32_t n) { return IntToHexDigits(static_cast<uint32_t>(n), 6); }

// The lower-case extension of a source file name, reduced to what a file name may hold.
std::string LowerExtension(const std::string& fileName) {
  const std::string ext = LowerCase1252(FileExtensionOf(BareFileName(fileName)));
  std::string safe = SafeExportName(ext);
  // The first character is set to a dot whatever the cleaning made of it, and a dot with nothing
  // after it counts as no extension.
  if (!safe.empty()) safe[0] = '.';
  return safe == "." ? std::string() : safe;
}

// The extension a picture's bytes call for when its file name has none.
std::string SniffedExtension(const TKDXoggetto& o) {
  // Only the first bytes matter, so at most 16 are taken when the content is in memory; otherwise
  // the stream is copied first. An unknown start or a failed copy gives an empty extension.
  TMemoryStream m;
  if (const TMemoryStream* s = o.FirstMemoryStream()) m.WriteBuffer(s->Bytes().data(), std::min<size_t>(s->Bytes().size(), 16));
  else if (!o.CopyFirstStreamTo(m)) return std::string();
  const auto& b = m.Bytes();
  auto starts = [&](std::string_view sig) {
    // The signature's characters are cast to unsigned before comparing, since values such as 0x89
    // or 0xFF would be negative where char is signed. Shorter content than the signature is no
    // match.
    return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin(), [](char c, uint8_t u) { return static_cast<uint8_t>(c) == u; });
  };
  if (starts("\x89PNG")) return ".png";
  if (starts("GIF8")) return ".gif";
  if (starts("\xFF\xD8")) return ".jpg";
  if (starts("BM")) return ".bmp";
  return std::string();
}

std::string SplitExtension(const std::string& name, std::string& ext) {
  const size_t dot = name.rfind('.');
  // Only the last dot counts, so "a.b.gif" splits into "a.b" and ".gif". A name whose only dot
  // comes first has no extension.
  if (dot == std::string::npos || dot == 0) {
    ext.clear();
    return name;
  }
  ext = name.substr(dot);
  return name.substr(0, dot);
}

}  // namespace

TKDXtoHtml::TKDXtoHtml(QObject* owner) : TKDXconv(owner) {}

void TKDXtoHtml::ExportTextToStream(TMemoryStream&, TStream&) {}
void TKDXtoHtml::ImportStream(TStream&, TStream&, int32_t, uint8_t) {}

// ---- names

std::string TKDXtoHtml::NamePrefix() const { return SafeExportName(LowerCase1252(GetExportPrefix())); }

void TKDXtoHtml::ResetNamesWhenSettingsChanged() {
  // The key joins the settings that shape a name: the document, the prefix, the extension type,
  // the picture folder and the choice of original names. While it stays the same the claims stay
  // too, so an object gets the same name at each call. A new setting that affects names belongs in
  // this key.
  const std::string key = std::to_string(reinterpret_cast<uintptr_t>(LinkedKDXset)) + "|" + NamePrefix() + "|" +
                          std::to_string(ExpTipoExt) + "|" + (ExpSepImage ? ExpImages : std::string()) + "|" +
                          (ExpOrigName ? "o" : "-");
  if (key == namingKey_) return;
  namingKey_ = key;
  names_.clear();
  claimed_.clear();
}

// Gives each owner one file name that no other owner holds. An owner is an object number with a
// slot: 0 for a page's own file, 1 for its frame version, 2 for a picture or linked file, 3 for
// its index page, and -1 with 4 for the style sheet.
std::string TKDXtoHtml::Claim(const NameOwner& owner, const std::string& name) {
  if (name.empty()) return name;
  auto known = names_.find(owner);
  // An owner that already has a name gets that one back, even when a different name is asked for
  // now. Links and files agree because of this.
  if (known != names_.end()) return known->second;
  std::string ext;
  const std::string stem = SplitExtension(name, ext);
  std::string candidate = name;
  for (int n = 2;; ++n) {
    // Names are compared in lower case, because on some file systems "Logo.gif" and "logo.gif" are
    // one file. If the first is taken by another owner, the second becomes "logo_2.gif", then
    // "logo_3.gif" and so on.
    const std::string key = LowerCase1252(candidate);
    auto it = claimed_.find(key);
    if (it == claimed_.end()) {
      claimed_.emplace(key, owner);
      break;
    }
    // Neither owner is less than the other, so they are the same and the name may be kept.
    if (!(it->second < owner) && !(owner < it->second)) break;
    candidate = stem + "_" + std::to_string(n) + ext;
  }
  names_.emplace(owner, candidate);
  return candidate;
}

std::string TKDXtoHtml::PageIndexName(const TKDXoggetto& page) const {
  // A length byte of 255 marks a page without an index name.
  if (page.Record().U8(kPageIndexNameField) == 255) return std::string();
  return SafeExportName(page.Record().Str(kPageIndexNameField, 40));
}

std::string TKDXtoHtml::FileTargetName(TKDXoggetto& o, const char* tag) {
  // The folder is used only when pictures are kept apart and its cleaned name is not empty. It is
  // added after the claim, so names are told apart without it.
  const std::string folder = ExpSepImage && !SafeExportName(ExpImages).empty() ? SafeExportName(ExpImages) + "/" : std::string();
  const std::string source = o.GetFileName();
  const std::string lowerExt = LowerCase1252(FileExtensionOf(BareFileName(source)));
  std::string name;
  // Original names are kept when that option is on, and also for linked files whose extension
  // contains ".cla" or ".mov".
  const bool keepName = ExpOrigName || (o.Kind() == genLink && (lowerExt.find(".cla") != std::string::npos ||
                                                                 lowerExt.find(".mov") != std::string::npos));
  if (keepName) name = SafeExportName(BareFileName(NativeStoredPath(source)));
  // Also reached when an original name has nothing left after cleaning. With the prefix "book",
  // the picture at index 18 with extension ".gif" becomes "book_i000012.gif".
  if (name.empty()) {
    std::string ext = LowerExtension(source);
    if (ext.empty() && o.Kind() == immagine) ext = SniffedExtension(o);
    name = NamePrefix() + tag + Hex6(o.Index()) + ext;
  }
  return folder + Claim({o.Number(), 2}, name);
}

// Turns a link's text into the address written in the page. A text without the document scheme, or
// one that cannot be parsed, comes back unchanged; a link into this document gives the page's file
// name, and one into another document a relative path to that document's exported page.
std::string TKDXtoHtml::LinkTargetName(TKDXoggetto& link) {
  const std::string text = link.GetName();
  TKDXset* doc = LinkedKDXset ? LinkedKDXset : link.Owner();
  if (!doc || text.rfind("zettar:", 0) != 0) return text;
  std::string file;
  bool same = false;
  int32_t page = 0;
  if (!doc->ParseDocumentLink(text, file, same, page)) return text;
  const std::string own = doc->KDXFileName();
  // A link may name this very document by its path. Comparing absolute paths finds that out, so
  // such a link gets the page's claimed name.
  if (!same && !own.empty() && !file.empty()) {
    const QString a = QFileInfo(QString::fromStdString(file)).absoluteFilePath();
    same = a == QFileInfo(QString::fromStdString(own)).absoluteFilePath();
  }
  // A document without a file name has no folder to build a relative path from, so its links are
  // taken as pointing into itself.
  if (same || own.empty()) {
    // Page -2 stands for the cover page. A missing or deleted page gives an empty address.
    const int32_t index = page == -2 ? doc->CoverPageNumber() : page;
    TKDXoggetto* target = Live(doc, testoHtml, index);
    return target ? TargetFileName(*target, 0) : std::string();
  }
  std::string name = LinkedDocPageFileName(file, page == -2 ? 0 : page, Extension());
  if (page == -2 && !name.empty()) {
    // The other document's cover page: its export names it prefix + "_index".
    const size_t cut = name.rfind('_');
    // Page 0 was used above only to obtain a name in the usual form. The part after the last
    // underscore is then replaced, so "book_000000.htm" turns into "book_index.htm".
    name = (cut == std::string::npos ? name : name.substr(0, cut)) + "_index" + Extension();
  }
  name = SafeExportName(LowerCase1252(name));
  if (name.empty()) return std::string();
  // The path runs from this document's folder to the other one's, so it holds when both exports
  // lie to each other as the documents do.
  const QDir here = QFileInfo(QString::fromStdString(own)).absoluteDir();
  QString folder = here.relativeFilePath(QFileInfo(QString::fromStdString(file)).absolutePath());
  // The slash at the end lets the loop below pick up the last folder as well: "../c/" splits into
  // ".." and "c".
  std::string rel = folder == "." ? std::string() : folder.toStdString() + "/";
  // Folder names become parts of an address: anything but safe characters is left out of it.
  std::string safeRel;
  for (const std::string& part : [&] {
         std::vector<std::string> parts;
         size_t s = 0;
         for (size_t e; (e = rel.find('/', s)) != std::string::npos; s = e + 1) parts.push_back(rel.substr(s, e - s));
         return parts;
       }())
    safeRel += (part == ".." ? part : SafeExportName(part)) + "/";
  return safeRel + name;
}

TKDXtoHtml::LinkEnd TKDXtoHtml::PageEnd(const TKDXoggetto& page) const {
  // A page the site leaves out is reported as such even when it was also not chosen, because this
  // test comes first.
  if (!ExportsPage(page)) return LinkEnd::leftOut;
  return WritesOwnFile(page) ? LinkEnd::inSite : LinkEnd::notChosen;
}

// Adds the link to the counter for its reason and answers true when it leads out of the site. The
// counters start from 0 at the beginning of each export.
bool TKDXtoHtml::CountLinkOutOfSite(LinkEnd end) {
  switch (end) {
    case LinkEnd::otherBook: ++LinksToOtherBooks; return true;
    case LinkEnd::leftOut: ++LinksToLeftOutPages; return true;
    case LinkEnd::notChosen: ++LinksToPagesNotChosen; return true;
    default: return false;
  }
}

// Works out where a link leads without writing anything or claiming a name. Whatever cannot be
// resolved, such as an unparsed address or a missing page, counts as inSite and so adds to no
// counter.
TKDXtoHtml::LinkEnd TKDXtoHtml::LinkEndOf(TKDXoggetto& link) {
  TKDXset* doc = LinkedKDXset ? LinkedKDXset : link.Owner();
  // A page the site leaves out, or one that was not chosen for it: no file of the site is that page.
  auto page = [&](TKDXoggetto* p) { return p && p->Kind() == testoHtml ? PageEnd(*p) : LinkEnd::inSite; };
  // The windows special links open are written with the site, chosen or not: only a page left out is none.
  auto window = [&](TKDXoggetto* p) { return p && p->Kind() == testoHtml && !ExportsPage(*p) ? LinkEnd::leftOut : LinkEnd::inSite; };
  switch (link.Kind()) {
    case testoHtml: return page(&link);
    case speclink: {
      const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link.Record());
      // Only jumps have a target page to judge; the other special links and a negative target stay
      // inSite.
      if (r.subType != SpecialLinkRecord::Jump || !doc || r.target < 0) return LinkEnd::inSite;
      TKDXoggetto* target = doc->ObjectByNumber(r.target);
      return target && !target->IsDeleted() ? window(target) : LinkEnd::inSite;
    }
    case internetLink: {
      const std::string text = link.GetName();
      if (!doc || text.rfind("zettar:", 0) != 0) return LinkEnd::inSite;
      std::string file;
      bool same = false;
      int32_t index = 0;
      if (!doc->ParseDocumentLink(text, file, same, index)) return LinkEnd::inSite;
      const std::string own = doc->KDXFileName();
      if (!same && !own.empty() && !file.empty())
        same = QFileInfo(QString::fromStdString(file)).absoluteFilePath() == QFileInfo(QString::fromStdString(own)).absoluteFilePath();
      // Must tell this document from others by the same rule as LinkTargetName, or the counters
      // would disagree with the addresses written.
      if (!same && !own.empty()) return LinkEnd::otherBook;
      return page(Live(doc, testoHtml, index == -2 ? doc->CoverPageNumber() : index));
    }
    default: return LinkEnd::inSite;
  }
}

// Gives the file name of an object, relative to the export folder, or an empty text for kinds that
// have no file. Mode 0 is a page's own file and mode 1 its frame version; with the prefix "book",
// page 18 gives "book_000012" and "book-000012", each with the extension added.
std::string TKDXtoHtml::TargetFileName(TKDXoggetto& o, int mode) {
  ResetNamesWhenSettingsChanged();
  const char* sep = mode == 0 ? "_" : mode == 1 ? "-" : "=";
  TKDXset* doc = LinkedKDXset ? LinkedKDXset : o.Owner();
  switch (o.Kind()) {
    case testoHtml: {
      const bool cover = doc && o.Index() == doc->CoverPageNumber();
      // The frame version has a slot of its own, since Claim would otherwise return the page's own
      // name for it.
      const int slot = mode == 1 ? 1 : 0;
      // With this option the cover's own file is named by the document's "index" value. When that
      // value is empty or has nothing left after cleaning, the usual index name below applies.
      if (cover && mode == 0 && CoverNameOption()) {
        TKDXoggetto* values = doc->ValuesObject();
        const std::string v = values ? SafeExportName(values->GetValue("index")) : std::string();
        if (!v.empty()) return Claim({o.Number(), slot}, v);
      }
      if (cover) return Claim({o.Number(), slot}, NamePrefix() + sep + "index" + Extension());
      return Claim({o.Number(), slot}, NamePrefix() + sep + Hex6(o.Index()) + Extension());
    }
    case internetLink: return LinkTargetName(o);
    case genLink: return FileTargetName(o, "_g");
    case immagine: return FileTargetName(o, "_i");
    case immagineNew: {
      TKDXoggetto* picture = o.GetPictureObject();
      // The name is that of the picture object this one refers to. The test against the object
      // itself prevents an endless recursion.
      return picture && picture != &o && !picture->IsDeleted() ? TargetFileName(*picture, mode) : std::string();
    }
    default: return std::string();
  }
}

// ---- files

void TKDXtoHtml::EnsureExportFolder() {
  // An empty path has to be refused here: WriteFileSafely puts a slash between path and name, so
  // the files would go to the root of the file system.
  if (ExportPath.empty()) throw EStreamError("Unable to create directory");
  if (!QDir().mkpath(QString::fromStdString(ExportPath))) throw EStreamError("Unable to create directory " + ExportPath);
}

// An export writes a folder of many files: each goes through its own temporary name and rename (never
// seen half written; a read-only file is not replaced, a link is written through), and the export's end
// brings them all to the disk with one sync instead of one per file.
class TKDXtoHtml::ExportingScope {
 public:
  // Inside another export sync_ is already set. The inner scope then does nothing, and the
  // outermost one does the single sync.
  explicit ExportingScope(TKDXtoHtml& conv) : conv_(conv), outer_(conv.sync_ != nullptr) {
    if (outer_) return;
    conv_.sync_ = &sync_;
    conv_.madeFolders_.clear();
    conv_.nextEvents_ = {};  // the first page lets events run
    conv_.writtenBase_ = {};
  }
  ~ExportingScope() {
    if (outer_) return;
    // The pointer leads to a member of this scope, so it must be cleared before the scope is gone.
    conv_.sync_ = nullptr;
    conv_.madeFolders_.clear();
    // An export cut off by an error still leaves what it wrote on the disk.
    if (!finished_) {
      // An error is swallowed because the destructor may be running for another exception, and a
      // second one leaving it would end the program.
      try {
        sync_.Sync();
      } catch (const EStreamError&) {
      }
    }
  }
  // The one sync of the export; throws EStreamError when it fails.
  void Finish() {
    if (outer_) return;
    // Set before the sync, so a sync that fails and throws is not tried again by the destructor.
    finished_ = true;
    sync_.Sync();
  }

 private:
  TKDXtoHtml& conv_;
  TDeferredSync sync_;
  bool outer_;
  bool finished_ = false;
};

void TKDXtoHtml::EventsBetweenPages() {
  // Often enough for a Stop to be seen at once and the progress to be shown, without looking for events
  // at each of many small pages.
  const auto now = std::chrono::steady_clock::now();
  // Returns without looking for events until 10 milliseconds have passed since the last time it
  // did.
  if (now < nextEvents_) return;
  nextEvents_ = now + std::chrono::milliseconds(10);
  ProcessPendingEvents();
}

SafeFileOptions TKDXtoHtml::ExportFileOptions() const {
  SafeFileOptions options;
  // Outside an ExportingScope sync_ is null, so the options then carry no deferred sync.
  options.sync = sync_;
  return options;
}

void TKDXtoHtml::EnsureFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  // Folders are remembered only while an export runs. Outside one the folder is made again at each
  // call, because it may have been removed in between.
  if (sync_ && madeFolders_.count(folder)) return;
  if (!QDir().mkpath(QString::fromStdString(folder))) throw EStreamError("Unable to create directory " + folder);
  if (sync_) madeFolders_.insert(folder);
}

// Writes the bytes under the export folder and returns the full path. The name may contain a
// folder, which is made first.
std::string TKDXtoHtml::WriteFileSafely(const std::string& relativeName, const std::string& bytes) {
  const std::string path = ExportPath + "/" + relativeName;
  EnsureFolderOf(path);
  TSafeFile file(path, ExportFileOptions());
  file.Write(bytes);
  file.Commit();
  // Noted only after the commit, so a file that failed to be written is not counted as written.
  NoteWritten(path);
  return path;
}

// Without a linked document the option is off.
bool TKDXtoHtml::CoverNameOption() const { return LinkedKDXset && LinkedKDXset->Header().U8(1762) != 0; }

void TKDXtoHtml::Fail(const std::string& what) { ShowError("Export failed: " + what); }

std::string TKDXtoHtml::CssLength(int32_t pixels, uint8_t unit) {
  // A unit beyond the table is taken as 5, pixels, which also keeps the index into LengthUnitNames
  // in range.
  const uint8_t u = unit > 5 ? 5 : unit;
  const float v = ConvertLength(umPixel, static_cast<TUnitOfMeasure>(u), static_cast<float>(pixels));
  // The value is rounded to a whole number of the unit, so 2.6 becomes 3 and a length below half a
  // unit becomes 0.
  return std::to_string(static_cast<long>(std::lround(v))) + LengthUnitNames[u];
}

// Writes two rules for each paragraph style that is not deleted: a DIV class for the text and an A
// class for its links. It can run on its own, so it checks the name settings and makes the folder
// itself.
void TKDXtoHtml::WriteStyleSheet() {
  ResetNamesWhenSettingsChanged();
  EnsureExportFolder();
  // WritePage claims under the same owner for its stylesheet link, so both get the same name.
  const std::string name = Claim({-1, 4}, StyleSheetName());
  std::string css = "/* Vellumark CSS */\r\n\r\n";
  TKDXset* doc = LinkedKDXset;
  const int count = doc ? doc->ObjectCount(stileParagrafo) : 0;
  for (int i = 0; i < count; ++i) {
    TKDXoggetto* s = Live(doc, stileParagrafo, i);
    // The class number is the style's index, so a deleted style leaves a gap and the later styles
    // keep their classes: after deleting style 1, style 2 is still "s2".
    if (!s) continue;
    const uint8_t* r = s->Record().Data();
    std::string styleName = stylerec::Name(r).substr(0, 32);
    // The two characters that end a CSS comment are parted by a space, or a style name containing
    // them would end the comment early. The replacement does not contain the pair, so the loop
    // ends.
    for (size_t at; (at = styleName.find("*/")) != std::string::npos;) styleName.replace(at, 2, "* /");
    css += "/* " + HtmlTextEscape(styleName) + " */\r\n";
    css += "DIV.s" + std::to_string(i) + " {\r\n";
    css += "\tfont-family:\"" + SafeFontName(stylerec::FontName(r)) + "\";\r\n";
    css += "\tfont-size:" + std::to_string(stylerec::FontSize(r)) + "pt;\r\n";
    css += "\tcolor:#" + ColorToHtml(static_cast<uint32_t>(stylerec::Color(r))) + ";\r\n";
    const uint8_t bits = stylerec::FontStyle(r);
    if (bits & fsItalic) css += "\tfont-style:italic;\r\n";
    if (bits & fsBold) css += "\tfont-weight:bold;\r\n";
    // Both bits go into one declaration, because a second text-decoration would override the
    // first.
    if (bits & (fsUnderline | fsStrikeOut)) css += "\ttext-decoration:" + TextDecoration(bits) + ";\r\n";
    const uint8_t unit = stylerec::Unit(r);
    // -32000 means no line height is set, so the browser's own applies.
    if (stylerec::LineHeight(r) != -32000) css += "\tline-height:" + CssLength(stylerec::LineHeight(r), unit) + ";\r\n";
    css += "\tmargin-left:" + CssLength(stylerec::LeftMargin(r), unit) + ";\r\n";
    css += "\tmargin-right:" + CssLength(stylerec::RightMargin(r), unit) + ";\r\n";
    css += "\tmargin-top:" + CssLength(stylerec::SpaceAbove(r), unit) + ";\r\n";
    css += "\tmargin-bottom:" + CssLength(stylerec::SpaceBelow(r), unit) + ";\r\n";
    css += "\ttext-indent:" + CssLength(stylerec::FirstIndent(r), unit) + ";\r\n";
    // The mask keeps the index within the four alignment names.
    css += std::string("\ttext-align:") + HtmlAlignNames[stylerec::Alignment(r) & 3] + ";\r\n";
    const uint8_t numbering = stylerec::Numbering(r);
    css += numbering == 6 ? "\tlist-style-type:decimal;" : numbering == 10 ? "\tlist-style-type:disc;" : "\tlist-style-type:none;";
    css += "\t}\r\n";
    css += "A.s" + std::to_string(i) + " {\r\n\tcolor:#" + ColorToHtml(static_cast<uint32_t>(stylerec::LinkColor(r))) + ";\r\n";
    // A link size of 0 or less, such as the default -1, writes nothing, so links keep the size of
    // the text around them.
    if (stylerec::LinkSize(r) > 0) css += "\tfont-size:" + std::to_string(stylerec::LinkSize(r)) + "pt;\r\n";
    const uint8_t link = stylerec::LinkStyle(r);
    if (link & fsItalic) css += "\tfont-style:italic;\r\n";
    if (link & fsBold) css += "\tfont-weight:bold;\r\n";
    // Browsers underline links by default, so only another decoration is written. That includes
    // "none", which takes the underline away.
    if (TextDecoration(link) != "underline") css += "\ttext-decoration:" + TextDecoration(link) + ";\r\n";
    css += "\t}\r\n";
  }
  WriteFileSafely(name, css);
}

std::string TKDXtoHtml::PageMarker(const TKDXoggetto& page, bool leadingBreak) const {
  // The marker holds the page's index, a semicolon and the document's file name; without a linked
  // document the name is empty.
  const std::string file = LinkedKDXset ? LinkedKDXset->KDXFileName() : std::string();
  return std::string(leadingBreak ? "\r\n" : "") + "<!-- pagZettar=\"" + std::to_string(page.Index()) + ";" +
         HtmlCommentText(file) + "\" -->\r\n";
}

// Writes a small extra page that sends the browser on to the page's real file. It does so only for
// a page with an index name, or for the cover when its option is on; otherwise nothing is written
// and the result is empty.
std::string TKDXtoHtml::WriteIndexPage(TKDXoggetto& page, const std::string& pageFile) {
  TKDXset* doc = LinkedKDXset;
  std::string name = PageIndexName(page);
  const bool cover = doc && page.Index() == doc->CoverPageNumber();
  if (name.empty() && cover && CoverNameOption()) name = NamePrefix() + "_index" + Extension();
  if (name.empty()) return std::string();
  // The index page is a second file of the same page, so it claims under slot 3 and leaves the
  // page's own name alone.
  name = Claim({page.Number(), 3}, name);
  const std::string target = TargetFileName(page, 0);
  std::string html = "<HTML><HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n";
  const std::string title = StripBracePrefix(page.GetName());
  if (!title.empty()) html += "<TITLE>" + HtmlTextEscape(title) + "\r\n</TITLE>\r\n";
  html += PageMarker(page, false);
  html += "<META HTTP-EQUIV=\"refresh\" CONTENT=\"0;URL=" + HtmlAttrEscape(target) + "\">\r\n";
  html += "</HEAD>\r\n<BODY";
  const PageColours colours = PageColours::ReadFrom(page.Record());
  if (TKDXoggetto* bg = Live(doc, immagine, colours.backgroundPicture))
    html += " BACKGROUND=\"" + HtmlAttrEscape(TargetFileName(*bg, 2)) + "\"";
  html += " TEXT=#" + ColorToHtml(static_cast<uint32_t>(colours.text)) +
          " LINK=#" + ColorToHtml(static_cast<uint32_t>(colours.link)) +
          " VLINK=#" + ColorToHtml(static_cast<uint32_t>(colours.visited)) +
          " BGCOLOR=#" + ColorToHtml(static_cast<uint32_t>(colours.background)) + ">\r\n";
  // The link lets a reader go on when the browser does not follow the refresh.
  html += "<p><p><p><p><center><A HREF=\"" + HtmlAttrEscape(target) + "\">Loading...</A></center>\r\n</BODY></HTML>\r\n";
  // The index page goes into the folder of the page's file. WriteFileSafely puts the export path
  // in front again, so the name is first made relative to it.
  const std::string folder = QFileInfo(QString::fromStdString(pageFile)).absolutePath().toStdString();
  const std::string relative = folder == ExportPath ? name
                               : QDir(QString::fromStdString(ExportPath)).relativeFilePath(QString::fromStdString(folder + "/" + name)).toStdString();
  return WriteFileSafely(relative, html);
}

std::string TKDXtoHtml::ReadObjectText(const TKDXoggetto& o) {
  // Content already in memory is used directly; otherwise it is copied from the stream. A failed
  // copy gives an empty text.
  if (const TMemoryStream* m = o.FirstMemoryStream()) return m->AsString();
  TMemoryStream m;
  return o.CopyFirstStreamTo(m) ? m.AsString() : std::string();
}

// Writes the frame set into out; the returned text is empty on each path. An object of another
// kind, one without content or a layout that does not load leaves out untouched.
std::string TKDXtoHtml::WriteFrameSet(TKDXoggetto& frameMap, TStream& out, std::vector<TKDXoggetto*>* linked) {
  if (frameMap.Kind() != mappaFrame || !frameMap.HasFirstStream()) return std::string();
  TMemoryStream layout;
  if (const TMemoryStream* m = frameMap.FirstMemoryStream()) layout.WriteBuffer(m->Bytes().data(), m->Bytes().size());
  else if (!frameMap.CopyFirstStreamTo(layout)) return std::string();
  // Loading has to start at the first byte, not where the copying ended.
  layout.SetPosition(0);
  TNonVisCornice node;
  node.Document = frameMap.Owner();
  if (!node.LoadFromStream(layout, frameMap.Record().I32(kFrameLayoutRecordSizeField))) return std::string();
  int32_t count = 0;
  node.WriteHtml(out, this, count, linked);
  return std::string();
}

// ---- phases

// 0 and 255 mark a page without a password; any other value names the page's password (enciphered or not).
bool TKDXtoHtml::IsProtectedPage(const TKDXoggetto& page) {
  const uint8_t n = page.Record().U8(194);
  return page.Kind() == testoHtml && n != 0 && n != 255;
}

// Runs the whole export in a fixed order: style sheet, chosen pages, window pages, pages shown in
// frames, then pictures and other files. The earlier phases collect in linked, windowPages_ and
// files what the later ones write, so the order cannot be changed freely.
void TKDXtoHtml::ExportPages(const std::vector<int32_t>& pages) {
  ResetNamesWhenSettingsChanged();
  // The names are dropped even when the settings are the same, so numbers such as "_2" depend only
  // on this export and not on earlier ones.
  names_.clear();
  claimed_.clear();
  written_.clear();
  helpContents_.clear();
  helpIndex_.clear();
  windowPages_.clear();
  LinksToOtherBooks = LinksToLeftOutPages = LinksToPagesNotChosen = 0;
  try {
    // Each file goes into the user's folder through its own safe write; the folder itself (and whatever
    // else it holds, the e-book among it) stays as it is.
    ExportingScope exporting(*this);
    EnsureExportFolder();
    WriteStyleSheet();
    std::vector<TKDXoggetto*> linked, files;
    std::set<TKDXoggetto*> ownWritten;
    TKDXset* doc = LinkedKDXset;
    // The pages chosen are known before the first is written: a link to any other is no link of the site.
    struct ChosenScope {
      std::set<const TKDXoggetto*>& chosen;
      // The set is emptied by a destructor so that an export cut off by an exception leaves no
      // chosen pages behind.
      ~ChosenScope() { chosen.clear(); }
    } chosenScope{chosen_};
    for (const int32_t chosen : pages)
      if (TKDXoggetto* p = Live(doc, testoHtml, chosen)) chosen_.insert(p);
    const int total = static_cast<int>(pages.size());
    for (int i = 0; i < total; ++i) {
      TKDXoggetto* page = Live(doc, testoHtml, pages[static_cast<size_t>(i)]);
      if (!page || (LeaveOutProtected && IsProtectedPage(*page))) continue;
      Progress(i, total, 1);
      EventsBetweenPages();
      TMemoryStream html;
      // The page is built in memory first, so an error while building it leaves no file.
      WritePage(*page, html, 0, files, &linked);
      const std::string path = WriteFileSafely(TargetFileName(*page, 0), html.AsString());
      WriteIndexPage(*page, path);
      // Remembered so that WriteWindowPages does not write the same page file a second time.
      ownWritten.insert(page);
    }
    WriteWindowPages(ownWritten, files);
    // Each linked page is written once, however many frames show it.
    std::set<TKDXoggetto*> done;
    const int linkedTotal = static_cast<int>(linked.size());
    for (int i = 0; i < linkedTotal; ++i) {
      TKDXoggetto* page = linked[static_cast<size_t>(i)];
      if (!page || page->IsDeleted() || (LeaveOutProtected && IsProtectedPage(*page))) continue;
      Progress(i, linkedTotal, 2);
      EventsBetweenPages();
      if (page->Kind() != testoHtml || !done.insert(page).second) continue;
      TMemoryStream html;
      // Written in mode 1 and without a linked list, so a page inside a frame adds no further
      // frame pages to this loop.
      WritePage(*page, html, 1, files, nullptr);
      WriteFileSafely(TargetFileName(*page, 1), html.AsString());
    }
    const int fileTotal = static_cast<int>(files.size());
    for (int i = 0; i < fileTotal; ++i) {
      TKDXoggetto* o = files[static_cast<size_t>(i)];
      if (!o || o->IsDeleted()) continue;
      Progress(i, fileTotal, 3);
      // The same call gives the name used in addresses, and Claim returns the one already held, so
      // the file lands where the pages point.
      const std::string name = TargetFileName(*o, 2);
      if (name.empty()) continue;
      const std::string path = ExportPath + "/" + name;
      // Tested before anything is opened, so a read-only file stops the export with a message that
      // names it.
      if (IsReadOnlyFile(path)) throw EStreamError("Read-only file " + path);
      EnsureFolderOf(path);
      TSafeFile out(path, ExportFileOptions());
      // The content goes straight from the object into the file. When this throws, Commit has not
      // been reached.
      if (!o->CopyFirstStreamTo(out.Stream())) throw EStreamError("Cannot write " + path);
      out.Commit();
      NoteWritten(path);
    }
    // Stands inside the try block so that a failed sync is reported like any other write error.
    exporting.Finish();
  } catch (const EStreamError& e) {
    Fail(e.what());
    // The error is shown and then passed on, so the caller knows as well and OnExportDone does not
    // run.
    throw;
  }
  if (OnExportDone) OnExportDone();
}

// Writes one page with its window pages and frame pages, and adds their indexes to written. The
// pictures and other files are only collected in files; saving them is left to the caller. Names
// claimed earlier are kept while the settings stay the same, so exporting page after page gives
// stable names.
void TKDXtoHtml::ExportPage(std::vector<TKDXoggetto*>& files, std::vector<int32_t>& written, int32_t index) {
  ResetNamesWhenSettingsChanged();
  windowPages_.clear();
  LinksToOtherBooks = LinksToLeftOutPages = LinksToPagesNotChosen = 0;
  try {
    ExportingScope exporting(*this);
    WriteStyleSheet();
    std::vector<TKDXoggetto*> linked;
    EnsureExportFolder();
    TKDXoggetto* page = Live(LinkedKDXset, testoHtml, index);
    if (page) {
      Progress(1, 1, 1);
      EventsBetweenPages();
      TMemoryStream html;
      WritePage(*page, html, 0, files, &linked);
      WriteFileSafely(TargetFileName(*page, 0), html.AsString());
      written.push_back(page->Index());
      std::set<TKDXoggetto*> own{page};
      // Taken before WriteWindowPages, which may add further windows: only those the page itself
      // asked for are reported in written.
      const size_t before = windowPages_.size();
      WriteWindowPages(own, files);
      for (size_t k = 0; k < before; ++k)
        if (windowPages_[k] != page && !windowPages_[k]->IsDeleted()) written.push_back(windowPages_[k]->Index());
    }
    std::set<TKDXoggetto*> done;
    for (size_t i = 0; i < linked.size(); ++i) {
      TKDXoggetto* p = linked[i];
      if (!p || p->IsDeleted()) continue;
      Progress(static_cast<int>(i), static_cast<int>(linked.size()), 2);
      EventsBetweenPages();
      if (p->Kind() != testoHtml || !done.insert(p).second) continue;
      TMemoryStream html;
      WritePage(*p, html, 1, files, nullptr);
      WriteFileSafely(TargetFileName(*p, 1), html.AsString());
      // A page may already be listed as the page itself or as a window, so it is added only once.
      if (std::find(written.begin(), written.end(), p->Index()) == written.end()) written.push_back(p->Index());
    }
    exporting.Finish();
  } catch (const EStreamError& e) {
    Fail(e.what());
    throw;
  }
  if (OnExportDone) OnExportDone();
}

void TKDXtoHtml::WriteWindowPages(const std::set<TKDXoggetto*>& writtenPages, std::vector<TKDXoggetto*>& files) {
  // The size is read again at each turn, so pages added while another is written are reached too.
  // An index stays valid when the vector grows, which an iterator would not.
  for (size_t i = 0; i < windowPages_.size(); ++i) {
    TKDXoggetto* page = windowPages_[i];
    if (!page || page->IsDeleted() || page->Kind() != testoHtml || writtenPages.count(page) ||
        (LeaveOutProtected && IsProtectedPage(*page)))
      continue;
    EventsBetweenPages();
    TMemoryStream html;
    // As a linked page is: its own windows open the pages' own files, which nothing else writes.
    WritePage(*page, html, 0, files, nullptr);
    WriteFileSafely(TargetFileName(*page, 0), html.AsString());
  }
}

void TKDXtoHtml::ExportPage(int32_t page) {
  std::vector<TKDXoggetto*> files;
  std::vector<int32_t> written;
  // The inner call has ended its ExportingScope when it returns, so the files saved below do not
  // take part in its sync.
  ExportPage(files, written, page);
  try {
    for (TKDXoggetto* o : files) {
      if (!o || o->IsDeleted()) continue;
      const std::string name = TargetFileName(*o, 2);
      if (name.empty()) continue;
      if (!o->SaveContentToFile(ExportPath + "/" + name)) throw EStreamError("Cannot write " + name);
      NoteWritten(ExportPath + "/" + name);
    }
  } catch (const EStreamError& e) {
    Fail(e.what());
    throw;
  }
}

// ---- the page file

void TKDXtoHtml::WritePage(TKDXoggetto& page, TStream& out, int mode, std::vector<TKDXoggetto*>& files,
                           std::vector<TKDXoggetto*>* linked) {
  // Head, scripts, body and tail are built as separate texts, because only the finished body tells
  // which scripts and preloaded pictures the page needs. Header and footer pages are written into
  // the same body.
  TKDXset* doc = LinkedKDXset;
  std::vector<TKDXoggetto*> preload;
  HtmlExportLists lists{&files, linked, &preload, mode};
  const TKDXrecord& r = page.Record();
  const std::string title = StripBracePrefix(page.GetName());
  std::string head = "<HTML><HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n";
  if (!title.empty()) head += "<TITLE>" + HtmlTextEscape(title) + "\r\n</TITLE>\r\n";
  if (ExpMetaKey) {
    std::string keys;
    // A negative index is an empty keyword slot. Each keyword is followed by a comma, so two of
    // them give "a,b,".
    for (const int32_t index : PageKeywords::ReadFrom(r).slot) {
      TKDXoggetto* key = index >= 0 && doc ? doc->GetObject(keyword, index) : nullptr;
      if (key && !key->IsDeleted()) keys += key->GetName() + ",";
    }
    if (!keys.empty()) head += "<META NAME=\"keywords\" CONTENT=\"" + HtmlAttrEscape(keys) + "\">\r\n";
  }
  // A time below 0 ends the chain: the page stays, as in the programs.
  if (const TimedChange change = TimedChange::ReadFrom(r); change.Set() && change.seconds >= 0 && doc) {
    // A target page that gets no file of its own is passed over, or the browser would be sent to
    // an address that does not exist.
    if (TKDXoggetto* target = doc->ObjectByNumber(change.target);
        target && !target->IsDeleted() && !(target->Kind() == testoHtml && !WritesOwnFile(*target)))
      head += "<META HTTP-EQUIV=\"refresh\" CONTENT=\"" + std::to_string(change.seconds) + ";URL=" +
              HtmlAttrEscape(TargetFileName(*target, 0)) + "\">\r\n";
  }
  uint8_t features = 0;
  head += ExpandReferenceMarkers(page, features, lists);
  if (ExpMetaTitle && !title.empty()) head += "<META NAME=\"title\" CONTENT=\"" + HtmlAttrEscape(title) + "\">\r\n";
  // The converter keeps the lower-case prefix from here on; the page list's Reload sets the same
  // field.
  ExportPrefixText = LowerCase1252(GetExportPrefix());
  head += PageMarker(page, true) + "<!-- ver" + HtmlCommentText(ProgramVersionText) + " -->\r\n";
  if (doc && !doc->Header().Authors().empty())
    head += "<META NAME=\"author\" CONTENT=\"" + HtmlAttrEscape(doc->Header().Authors()) + "\">\r\n";
  if (doc && !doc->Header().Copyright().empty())
    head += "<META NAME=\"copyright\" CONTENT=\"" + HtmlAttrEscape(doc->Header().Copyright()) + "\">\r\n";
  head += "<META NAME=\"generator\" CONTENT=\"Vellumark " + HtmlAttrEscape(ProgramVersionText) + "\">\r\n";
  head += "<LINK REL=STYLESHEET HREF=\"" + HtmlAttrEscape(Claim({-1, 4}, StyleSheetName())) + "\" TYPE=\"text/css\">\r\n";
  // Links leave the frames unless they name a target of their own.
  head += "<BASE TARGET=\"_top\">\r\n";

  std::string body;
  bool frameset = false;
  // Only the page's own file carries the frame set. The frame version, mode 1, is shown inside one
  // and must not open it again.
  if (mode == 0 && doc) {
    if (TKDXoggetto* map = doc->PageFrameMap(page.Index())) {
      TMemoryStream frames;
      WriteFrameSet(*map, frames, linked);
      std::string set = frames.AsString();
      // The page for browsers without frames stands inside the outermost frame set, its BODY inside
      // NOFRAMES.
      static const std::string kClose = "</FRAMESET>\r\n";
      // The closing tag is cut off so that the page for browsers without frames fits inside the
      // outer frame set; the tail adds it again. When the text does not end with that tag, the
      // page is written without frames.
      if (set.size() > kClose.size() && set.compare(set.size() - kClose.size(), kClose.size(), kClose) == 0) {
        set.resize(set.size() - kClose.size());
        body += set + "<NOFRAMES>\r\n";
        frameset = true;
      }
    }
  }
  // Cleared after the head, so only the body decides which scripts are written.
  features = 0;
  auto part = [&](int32_t own, int32_t fallback) -> TKDXoggetto* {
    // DocumentPart means the page uses the document's own header or footer. Any other negative
    // number means it has none.
    const int32_t n = own == HeaderFooter::DocumentPart ? fallback : own;
    return n < 0 ? nullptr : Live(doc, testoHtml, n);
  };
  const HeaderFooter parts = HeaderFooter::ReadFrom(r);
  TKDXoggetto* header = part(parts.header, doc ? doc->Header().HeaderPage() : -1);
  TKDXoggetto* footer = part(parts.footer, doc ? doc->Header().FooterPage() : -1);
  // A page that serves as the header or footer is shown without itself, or it would be put inside
  // its own text.
  if (header == &page) header = nullptr;
  if (footer == &page) footer = nullptr;
  // The page stays in this set while its body, header and footer are written, and leaves it after
  // the last of them.
  expanding_.insert(&page);
  if (header) {
    // With a header the page is written in two calls, with the header's body between them.
    WriteBody(body, 6, true, features, lists, &page);
    WriteBody(body, 0, false, features, lists, header);
    WriteBody(body, 0, true, features, lists, &page);
  } else {
    WriteBody(body, 1, true, features, lists, &page);
  }
  if (footer) WriteBody(body, 2, false, features, lists, footer);
  expanding_.erase(&page);

  std::string scripts;
  if (features != 0) {
    if (features & 32) scripts = "<SCRIPT SRC=\"" + HtmlAttrEscape(NamePrefix() + "_js.js") + "\"></SCRIPT>\r\n";
    // Bit 32 stands for the external script file and the others for functions written into the
    // page. A value of 34 gives both, while 32 alone needs no inline block.
    if (features != 32) {
      scripts += "<SCRIPT language=javascript>\r\n<!--//\r\n";
      // Sets the browser version that the block for bit 2 reads, so it has to come before it.
      if (features & 1)
        scripts += "\r\nZettarC_bname = navigator.appName;\r\nZettarC_bver = parseFloat(navigator.appVersion);\r\n";
      if (features & 2)
        scripts += "\r\nZettarC_SensOk ='false';\r\nif (ZettarC_bver >= 3.0) { ZettarC_SensOk = 'true' } \r\n\r\nfunction "
                   "ZettarF_over(img,ref)\r\n{\r\n  if (ZettarC_SensOk=='true') { document.images[img].src = ref }\r\n}\r\n";
      if (features & 8)
        scripts += "\r\nfunction ZettarF_open(newURL, newName, newFeatures, orgName) \r\n{\r\n  var remote = open(newURL, "
                   "newName, newFeatures);\r\n  if (remote.opener == null) remote.opener = window;\r\n  remote.opener.name = "
                   "orgName;\r\n}\r\n";
      if (features & 16) scripts += "\r\nfunction ZettarF_openB(newURL) \r\n{\r\n  var remote = open(newURL);\r\n}\r\n";
      // Opening an empty address under an existing window's name returns that window, which is
      // then closed.
      if (features & 4)
        scripts += "\r\nfunction ZettarF_close(finName)\r\n{\r\n  ZettarC_tmp=open('', finName);\r\n  ZettarC_tmp.close( );\r\n}\r\n";
      scripts += "\r\n//-->\r\n</SCRIPT>\r\n";
    }
  }
  std::string tail;
  if (!preload.empty()) {
    // The pictures are loaded ahead at the end of the body, and only if the rollover script has
    // found the browser able. Two pictures become ZettarP_0 and ZettarP_1.
    tail = "\r\n<SCRIPT language=javascript>\r\n<!--//\r\n  if (ZettarC_SensOk == 'true')\r\n  {";
    for (size_t i = 0; i < preload.size(); ++i) {
      const std::string n = std::to_string(i);
      tail += "\r\n  ZettarP_" + n + "= new Image();\r\n  ZettarP_" + n + ".src=\"" +
              ScriptStringText(TargetFileName(*preload[i], mode)) + "\";";
    }
    tail += "\r\n  }\r\n//-->\r\n</SCRIPT>\r\n";
  }
  tail += "\r\n</BODY>";
  // Closes what the frame part left open, in reverse order: NOFRAMES first, then the outer frame
  // set.
  if (frameset) tail += "\r\n</NOFRAMES>\r\n</FRAMESET>";
  tail += "</HTML>\r\n";
  // Nothing is written to out before this point, so the four texts go out in page order although
  // they were finished in another.
  out.WriteBytes(head);
  out.WriteBytes(scripts + "</HEAD>\r\n");
  out.WriteBytes(body);
  out.WriteBytes(tail);
}

}  // namespace vellum
