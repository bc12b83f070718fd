// The document container: object slots, styles, special objects, image cache, work folder and links.
#include "document/TKDXset.h"

#include "document/undo/TogBackup.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <random>
#include <utility>

#include "common/system/FileTree.h"
#include "document/storage/DocumentFileLock.h"
#include "common/HexText.h"
#include "common/NameText.h"
#include "common/OptionStore.h"
#include "common/system/TPathDialog.h"
#include "common/Messages.h"
#include "document/pagetext/PageTextServices.h"
#include "document/undo/TKDXundoList.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/ViewList.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

std::mt19937& Random() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

bool PathExists(const std::string& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

const char kCdKey[] = "\\SOFTWARE\\BR\\ZettarRD\\";

}  // namespace

TKDXset::TKDXset() : lists_(kKindListCount), freeSlots_(kKindListCount) {
  // A replaced picture can be taken back: the whole object is kept as an undo step before it changes.
  RecordObjectSnapshot = [](TKDXoggetto& object, const std::string& caption) { TogBackup::Record(object, caption); };
  NewDocument();
}

TKDXset::~TKDXset() {
  // Views that outlive the document let go of it first, while its objects are all still there. Letting
  // go may free views held by another one (a frame set inside a page), which leave the list themselves.
  while (!views_.empty()) {
    TKDXsetView* v = views_.front();
    views_.erase(views_.begin());
    v->DocumentGone();
  }
  try {
    ClearDocument();
  } catch (...) {
  }
  if (!workFolder_.empty()) DeleteFolderTree(workFolder_);
}

void TKDXset::SetKDXFileName(const std::string& name) {
  if (OnBeforeNew) OnBeforeNew();
  LoadFromFile(name);
}

void TKDXset::RegisterView(TKDXsetView* v) {
  if (v && std::find(views_.begin(), views_.end(), v) == views_.end()) views_.push_back(v);
}

void TKDXset::UnregisterView(TKDXsetView* v) { views_.erase(std::remove(views_.begin(), views_.end(), v), views_.end()); }

void TKDXset::DeleteObjects() {
  // Objects go by the hundred thousand, and what freeing each touches is seldom in the cache: it is
  // fetched a few objects ahead (the objects first, then the record blocks they point to).
  // Their memory goes back to the object pool a run at a time (one hold of its lock for many objects),
  // which every object comes from.
  static_assert(sizeof(TKDXtesto) <= ObjectPool::kLargest);
  constexpr size_t kObjectsAhead = 16, kRecordsAhead = 8, kRun = 64;
  void* freed[kRun];
  size_t nFreed = 0;
  for (auto& list : lists_) {
    // Pages are larger than other objects: their destructor touches every line of them.
    const size_t objectBytes = &list == &lists_[testoHtml] ? sizeof(TKDXtesto) : sizeof(TKDXoggetto);
    for (size_t i = 0; i < list.size(); ++i) {
      if (i + kObjectsAhead < list.size() && list[i + kObjectsAhead])
        ObjectPool::PrefetchForRelease(list[i + kObjectsAhead], objectBytes);
      if (i + kRecordsAhead < list.size() && list[i + kRecordsAhead])
        std::as_const(*list[i + kRecordsAhead]).Record().PrefetchForRelease();
      TKDXoggetto* o = list[i];
      if (!o) continue;
      o->MarkRegistered(false);
      o->SetOwner(nullptr);  // the cache is emptied below; nothing may reach back into this document
      o->~TKDXoggetto();
      freed[nFreed++] = o;
      if (nFreed == kRun) ObjectPool::ReleaseRun(freed, std::exchange(nFreed, 0));
    }
    list.clear();
  }
  ObjectPool::ReleaseRun(freed, nFreed);
  for (FreeSlotIndex& f : freeSlots_) f.Clear();
  ForgetPageCount();
}

void TKDXset::ClearDocument() {
  LeaveTempFrameSet();
  Modified = false;
  // Closing one view may free others (frame sets inside its pages): only views still registered close.
  ForEachStillListed(views_, [](TKDXsetView* v) { v->ClosePage(); });
  ClearImageCache();
  DeleteObjects();
  file_.reset();
  lock_.reset();
  fileInUse_ = false;
  fileSize_ = 0;
  fileName_.clear();
  noStyle_ = noStyleInTab_ = nullptr;
  ResetUndoHistory();
  oldNumbers_.clear();
  newNumbers_.clear();
  if (!workFolder_.empty()) DeleteFolderFiles(workFolder_);
}

// ---- slots

int TKDXset::ObjectCount(int kind) const {
  return kind >= 0 && kind <= none ? static_cast<int>(lists_[static_cast<size_t>(kind)].size()) : 0;
}

TKDXoggetto* TKDXset::GetObject(int kind, int64_t index) const {
  if (index < 0 || index > kMaxObjectIndex) return nullptr;
  if ((kind == zipLink || kind == mappaClic) && !oldNumbers_.empty()) {
    const ObjectNumber old = MakeObjectNumber(kind, static_cast<int32_t>(index));
    const auto it = std::find(oldNumbers_.begin(), oldNumbers_.end(), old);
    if (it != oldNumbers_.end()) {
      const ObjectNumber now = newNumbers_[static_cast<size_t>(it - oldNumbers_.begin())];
      kind = KindOfNumber(now);
      index = IndexOfNumber(now);
    }
  }
  if (kind < 0 || kind >= none) return nullptr;
  const auto& list = lists_[static_cast<size_t>(kind)];
  return index < static_cast<int64_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

TKDXoggetto* TKDXset::ObjectByNumber(ObjectNumber number) const {
  if (number < 0) return nullptr;
  return GetObject(KindOfNumber(number), IndexOfNumber(number));
}

int32_t TKDXset::PlaceObject(int kind, int32_t index, TKDXoggetto* object) {
  if (kind < 0 || kind >= kKindListCount || !object) return -1;
  auto& list = lists_[static_cast<size_t>(kind)];
  FreeSlotIndex& free = freeSlots_[static_cast<size_t>(kind)];
  int32_t at = -1;
  bool appendedForLackOfSpace = false;
  if (index < 0 || index > kMaxObjectIndex) {
    // The lowest marked slot that really is free; a marked slot found live is unmarked on the way, so
    // each mark is looked at once.
    for (size_t i = free.First(); i != FreeSlotIndex::npos; i = free.First()) {
      if (i < list.size() && (!list[i] || list[i]->IsDeleted())) {
        at = static_cast<int32_t>(i);
        break;
      }
      free.Unmark(i);
    }
    if (at < 0) appendedForLackOfSpace = true;
  } else if (index < static_cast<int32_t>(list.size())) {
    at = index;
  }
  if (at >= 0) {
    TKDXoggetto* old = list[static_cast<size_t>(at)];
    list[static_cast<size_t>(at)] = object;
    if (old && old != object) {
      old->ResetToDefaults();
      old->MarkRegistered(false);
      delete old;
    }
  } else {
    at = static_cast<int32_t>(list.size());
    list.push_back(object);
  }
  object->MarkRegistered(true);
  object->SetIndex(at);
  NoteSlotState(kind, static_cast<size_t>(at));
  if (!appendedForLackOfSpace) Modified = true;
  return at;
}

void TKDXset::NoteSlotState(int kind, size_t slot) {
  if (kind == testoHtml) NotePageSlot(slot);
  const auto& list = lists_[static_cast<size_t>(kind)];
  FreeSlotIndex& free = freeSlots_[static_cast<size_t>(kind)];
  if (slot >= list.size() || !list[slot] || list[slot]->IsDeleted()) free.Mark(slot);
  else free.Unmark(slot);
}

void TKDXset::NoteSlotChange(const TKDXoggetto* object) {
  if (!object) return;
  const int kind = object->Kind();
  const int32_t index = object->Index();
  if (kind < 0 || kind >= kKindListCount || index < 0) return;
  const auto& list = lists_[static_cast<size_t>(kind)];
  if (static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)] == object) {
    freeSlots_[static_cast<size_t>(kind)].Mark(static_cast<size_t>(index));
    if (kind == testoHtml) NotePageSlot(static_cast<size_t>(index));
  }
}

void TKDXset::NotePageSlot(size_t slot) {
  if (!pageCountValid_) return;
  // Many changes at once (a save copying back every record): counting all pages again is as quick.
  if (pagesToRecheck_.size() >= std::max<size_t>(lists_[testoHtml].size(), 64)) ForgetPageCount();
  else pagesToRecheck_.push_back(static_cast<int32_t>(slot));
}

int TKDXset::LivePageCount() const {
  const auto& pages = lists_[testoHtml];
  auto live = [&pages](size_t i) -> uint8_t { return pages[i] && !pages[i]->IsDeleted() ? 1 : 0; };
  if (pageCountValid_ && pageLive_.size() <= pages.size()) {
    // Slots added at the end are looked at even when their adding was not noted.
    size_t i = pageLive_.size();
    pageLive_.resize(pages.size(), 0);
    for (; i < pages.size(); ++i) livePages_ += (pageLive_[i] = live(i));
    for (int32_t slot : pagesToRecheck_) {
      const size_t s = static_cast<size_t>(slot);
      if (s >= pages.size()) continue;
      const uint8_t now = live(s);
      livePages_ += now - pageLive_[s];
      pageLive_[s] = now;
    }
  } else {
    pageLive_.assign(pages.size(), 0);
    livePages_ = 0;
    for (size_t i = 0; i < pages.size(); ++i) livePages_ += (pageLive_[i] = live(i));
    pageCountValid_ = true;
  }
  pagesToRecheck_.clear();
  return livePages_;
}

void TKDXset::ClearSlot(int kind, int32_t index) {
  if (kind < 0 || kind >= kKindListCount) return;
  auto& list = lists_[static_cast<size_t>(kind)];
  if (index >= 0 && index < static_cast<int32_t>(list.size())) {
    list[static_cast<size_t>(index)] = nullptr;
    freeSlots_[static_cast<size_t>(kind)].Mark(static_cast<size_t>(index));
  }
}

// ---- header shortcuts and special objects

std::string TKDXset::GetEditPassword() const {
  if (header_.Version() > 1) return header_.ReadOnly() ? header_.Password() : std::string(".");
  return header_.ReadOnly() ? std::string() : std::string(".");
}

TKDXoggetto* TKDXset::SpecialShortObject(int32_t headerOffset, int kind, uint8_t subType) {
  const int32_t number = header_.I32(headerOffset);
  if (number > 0) {
    if (TKDXoggetto* o = ObjectByNumber(number)) return o;
  }
  // Made when first asked for: an empty holder (or one holding what can be derived again, such as the
  // default tree of contents) is no change of the user's, so the e-book stays as modified as it was.
  // Whoever stores the user's own content in it marks the change.
  const bool wasModified = Modified;
  auto* o = new TKDXoggetto;
  o->SetOwner(this);
  o->SetKind(kind);
  o->ResetToDefaults();
  o->InitContent();
  if (kind == shortObj) o->SetStatus(subType);
  else o->Record().SetU8(46, 1);
  PlaceObject(kind, ObjectCount(kind), o);
  header_.SetI32(headerOffset, o->Number());
  Modified = wasModified;
  return o;
}

TKDXoggetto* TKDXset::PageTreeObject() { return SpecialShortObject(1342, shortObj, 10); }
TKDXoggetto* TKDXset::CustomTreeObject() { return SpecialShortObject(1732, shortObj, 10); }
TKDXoggetto* TKDXset::ValuesObject() { return SpecialShortObject(1758, dbloc, 0); }

TKDXoggetto* TKDXset::PageFrameMap(int32_t page) const {
  const TKDXoggetto* p = GetObject(testoHtml, page);
  if (!p) return nullptr;
  const int32_t map = p->Record().I32(81);
  return map >= 0 && map <= kMaxObjectIndex ? GetObject(mappaFrame, map) : nullptr;
}

// ---- styles

void TKDXset::CreateNoStyleObjects() {
  for (int i = 0; i < 2; ++i) {
    auto* s = new TKDXoggetto;
    s->SetOwner(this);
    s->SetKind(stileParagrafo);
    s->ResetToDefaults();
    s->SetStatus(1);
    s->SetName(i == 0 ? "[no style]" : "[no style intab]");
    if (i == 1) {
      s->Record().SetI16(86, 0);
      s->Record().SetI16(88, 0);
    }
    PlaceObject(stileParagrafo, ObjectCount(stileParagrafo), s);
    (i == 0 ? noStyle_ : noStyleInTab_) = s;
  }
  Modified = false;
}

int TKDXset::StyleIndexByName(const std::string& name) const {
  const auto& list = lists_[stileParagrafo];
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && !list[i]->IsDeleted() && SameText1252(list[i]->GetName(), name)) return static_cast<int>(i);
  return -1;
}

bool TKDXset::NameExistsInKind(const std::string& name, int kind) const {
  if (kind < 0 || kind >= kKindListCount) return false;
  for (const TKDXoggetto* o : lists_[static_cast<size_t>(kind)])
    if (o && !o->IsDeleted() && SameText1252(o->GetName(), name)) return true;
  return false;
}

std::string TKDXset::UniqueNameInKind(const std::string& name, int kind) const {
  if (!NameExistsInKind(name, kind)) return name;
  for (int n = 1;; ++n) {
    std::string candidate = name + " " + std::to_string(n);
    if (!NameExistsInKind(candidate, kind)) return candidate;
  }
}

void TKDXset::MakeStyleNamesUnique() {
  auto& list = lists_[stileParagrafo];
  for (size_t i = 0; i < list.size(); ++i) {
    TKDXoggetto* s = list[i];
    if (!s || s->IsDeleted()) continue;
    const std::string name = s->GetName();
    bool usedBelow = false;
    for (size_t j = 0; j < i && !usedBelow; ++j)
      usedBelow = list[j] && !list[j]->IsDeleted() && SameText1252(list[j]->GetName(), name);
    if (usedBelow) s->SetName(UniqueStyleName(name));
  }
}

const std::vector<std::string>& TKDXset::StyleNames() {
  styleNames_.clear();
  for (const TKDXoggetto* s : lists_[stileParagrafo])
    if (s && !s->IsDeleted()) styleNames_.push_back(s->GetName());
  // Sorted as users see lists sorted: without regard to case, signs before digits and letters.
  auto key = [](unsigned char c) {
    const unsigned char u = UpperChar1252(c);
    const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u >= 0xC0;
    return alnum ? 256 + u : static_cast<int>(u);
  };
  std::stable_sort(styleNames_.begin(), styleNames_.end(), [&key](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&key](char x, char y) {
      return key(static_cast<unsigned char>(x)) < key(static_cast<unsigned char>(y));
    });
  });
  return styleNames_;
}

TKDXoggetto* TKDXset::StyleByName(const std::string& name) const {
  const int i = StyleIndexByName(name);
  return i < 0 ? nullptr : lists_[stileParagrafo][static_cast<size_t>(i)];
}

int TKDXset::ReplaceStyle(int a, int b) {
  const int count = ObjectCount(stileParagrafo);
  if (a == b || a < 0 || b < 0 || a >= count || b >= count) return 0;
  TKDXoggetto* sa = lists_[stileParagrafo][static_cast<size_t>(a)];
  TKDXoggetto* sb = lists_[stileParagrafo][static_cast<size_t>(b)];
  if (!sa || !sb || sa->IsDeleted() || sb->IsDeleted()) return 0;
  int changed = 0;
  for (TKDXoggetto* p : lists_[testoHtml])
    if (p && !p->IsDeleted()) changed += RenumberStyle(*p, a, b) ? 1 : 0;
  sa->ResetToDefaults();
  return changed;
}

TKDXoggetto* TKDXset::FindEqualStyle(const TKDXoggetto& style) const {
  for (TKDXoggetto* s : lists_[stileParagrafo])
    if (s && s->SameStyle(style)) return s;
  return nullptr;
}

// ---- other lookups

TKDXoggetto* TKDXset::FindEqualObject(const TKDXoggetto& object) const {
  if (object.Kind() >= kKindListCount) return nullptr;
  for (TKDXoggetto* o : lists_[object.Kind()])
    if (o && o->SameContent(object)) return o;
  return nullptr;
}

TKDXoggetto* TKDXset::FindSameNamedObject(const TKDXoggetto& object) const {
  if (object.Kind() >= kKindListCount) return nullptr;
  const std::string name = object.GetName();
  for (TKDXoggetto* o : lists_[object.Kind()])
    if (o && !o->IsDeleted() && o->GetName() == name) return o;
  return nullptr;
}

TKDXoggetto* TKDXset::PageByImportName(const std::string& text) const {
  // Import names are compared in capitals.
  const std::string wanted = UpperCase1252(text);
  for (TKDXoggetto* p : lists_[testoHtml])
    if (p && !p->IsDeleted() && UpperCase1252(PageImportName(*p)) == wanted) return p;
  return nullptr;
}

void TKDXset::ResolvePlaceholderLinks() {
  for (TKDXoggetto* p : lists_[testoHtml])
    if (p && !p->IsDeleted()) ResolvePagePlaceholders(*p);
}

FontTextMetrics TKDXset::GetFontMetrics(const std::string& fontName) const { return MeasureFontTextMetrics(fontName); }

void TKDXset::CustomObjectsReferring(const TKDXoggetto& object, std::vector<TKDXoggetto*>& list) const {
  for (TKDXoggetto* c : lists_[custom])
    if (c && !c->IsDeleted() && c->RefersTo(object.Number()) != 0) list.push_back(c);
}

// ---- image cache

PictureRef TKDXset::CachedPicture(const TKDXoggetto* object) const {
  if (!object || (object->Kind() != immagine && object->Kind() != immagineNew)) return nullptr;
  for (const CacheEntry& e : cache_)
    if (e.object == object) return e.picture;
  return nullptr;
}

void TKDXset::CachePicture(TKDXoggetto* object, PictureRef picture) {
  if (!object || object->Kind() != immagine) {
    ShowError("What happens? Image cache bug?");
    return;
  }
  measured_.insert(object);
  for (const CacheEntry& e : cache_)
    if (e.object == object) return;
  cache_.push_back({object, std::move(picture)});
  // The picture just stored stays even with a limit below 1: it is the one its caller is about to show.
  while (static_cast<int>(cache_.size()) > std::max(MaxCacheImg, 1)) cache_.erase(cache_.begin());
}

void TKDXset::DropCachedImage(const TKDXoggetto* object) {
  if (!object || (object->Kind() != immagine && object->Kind() != immagineNew)) return;
  measured_.erase(object);
  cache_.erase(std::remove_if(cache_.begin(), cache_.end(), [object](const CacheEntry& e) { return e.object == object; }),
               cache_.end());
}

void TKDXset::ClearImageCache() {
  while (!cache_.empty()) cache_.pop_back();
  measured_.clear();
}

// ---- work folder and names

std::string TKDXset::GetWorkFolder() {
  if (workFolder_.empty()) workFolder_ = MakePrivateWorkFolder("kdx_");
  return workFolder_;
}

const std::string& TKDXset::PasswordListName() const {
  // Naming it makes the work folder: the document's own state, changed behind a const view.
  if (passwordListName_.empty()) passwordListName_ = const_cast<TKDXset*>(this)->UniqueWorkFileName("tmppass.vkp");
  return passwordListName_;
}

std::string TKDXset::UniqueWorkFileName(const std::string& fileName) {
  const std::string folder = GetWorkFolder();
  std::string name = FileNameOfPath(fileName);
  std::string candidate = folder + "/" + name;
  // "." and ".." name folders, never a file of the work folder: they always take a made-up name.
  bool taken = name.empty() || name == "." || name == ".." || PathExists(candidate);
  while (taken) {
    const std::string ext = (name.empty() || name == "." || name == "..") ? std::string() : FileExtensionOf(candidate);
    name = "re" + IntToHexDigits(NextNameRandom() % 4096, 3) + IntToHexDigits(NextNameRandom() % 4096, 3) + ext;
    candidate = folder + "/" + name;
    taken = PathExists(candidate);
  }
  return candidate;
}

std::string TKDXset::MadeUpEmbeddedFileName(const std::string& extension) {
  return "ed" + IntToHexDigits(Random()() % 0xFFFFFF, 6) + extension;
}

uint32_t TKDXset::NextNameRandom() const { return NameRandom ? NameRandom() : static_cast<uint32_t>(Random()()); }

bool TKDXset::EmbeddedFileNameUsed(const std::string& name) const {
  if (loading_) {
    if (!loadingFileNames_) {
      loadingFileNames_ = std::make_unique<std::unordered_set<std::string>>();
      for (int k : {genLink, zipLink, immagine, mappaClic})
        for (const TKDXoggetto* o : lists_[static_cast<size_t>(k)])
          if (o) loadingFileNames_->insert(LowerCase1252(o->GetFileName()));
    }
    return loadingFileNames_->count(LowerCase1252(name)) != 0;
  }
  for (int k : {genLink, zipLink, immagine, mappaClic})
    for (const TKDXoggetto* o : lists_[static_cast<size_t>(k)])
      if (o && SameText1252(o->GetFileName(), name)) return true;
  return false;
}

std::string TKDXset::UniqueEmbeddedFileName(const std::string& fileName) const {
  // Never a folder: a path keeps its last component, and "." or ".." (or nothing) takes a made-up name.
  const std::string base = BareFileName(fileName);
  const std::string ext = FileExtensionOf(base);
  std::string name = base;
  // Random names first; should they keep clashing, the first free one in order, so the search ends.
  auto taken = [this](const std::string& n) { return n.empty() || EmbeddedFileNameUsed(n); };
  for (int tries = 0; taken(name) && tries < 256; ++tries)
    name = "ed" + IntToHexDigits(NextNameRandom() % 0xFFFFFF, 6) + ext;
  for (uint32_t n = 0; taken(name) && n < 0xFFFFFF; ++n) name = "ed" + IntToHexDigits(n, 6) + ext;
  return name;
}

// ---- links into other documents

bool TKDXset::ParseDocumentLink(const std::string& link, std::string& fileName, bool& sameDocument, int32_t& page) {
  fileName.clear();
  sameDocument = false;
  const bool mayAsk = page == -2;
  if (link.rfind("zettar:", 0) != 0) return false;
  const size_t start = link.rfind("zettar://", 0) == 0 ? 9 : 7;
  const size_t bar = link.find('|', start);
  std::string name = link.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
  // Stored links may be written with "\" and a drive; from here on the name is a native path.
  if (LowerCase1252(name).rfind("cddrive:", 0) == 0) name = ExpandCdDrivePath(name, mayAsk);
  else name = NativeStoredPath(name);
  // Only a full name can be the open document: the names are compared before a relative one is resolved.
  sameDocument = name == fileName_;
  if (!sameDocument && (name.empty() || name[0] != '/') && !fileName_.empty()) {
    const size_t cut = fileName_.rfind('/');
    if (cut != std::string::npos) name = fileName_.substr(0, cut + 1) + name;
  }
  fileName = name;
  page = -2;  // no "|": the target's cover page
  if (bar != std::string::npos && bar + 1 < link.size()) {
    const std::string text = link.substr(bar + 1, 12);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    page = (ec == std::errc() && end == text.data() + text.size() && value > 0) ? value : 0;
  }
  return true;
}

std::string TKDXset::ExpandCdDrivePath(const std::string& path, bool mayAsk) {
  // What follows "cddrive:" always lies under the CD folder, whichever separators it was written with.
  std::string rest = NativeStoredPath(path.size() > 8 ? path.substr(8) : std::string());
  const size_t start = rest.find_first_not_of('/');
  rest.erase(0, start == std::string::npos ? rest.size() : start);
  std::string folder = ReadRegistryValue(kCdKey, "cddrive");
  // A key that cannot be opened reads as "notfound", which is no folder.
  if (folder == "notfound") folder.clear();
  if (folder.empty() && mayAsk) {
    TPathDialog dialog;
    dialog.StatusText = "Select CD path:";
    if (dialog.Execute()) {
      folder = dialog.Directory;
      WriteRegistryValue(kCdKey, "cddrive", folder);
    }
  }
  // The folder is a native path (chosen in the folder dialog); without one the link names a path
  // from the root, and a relative folder counts from the current folder.
  if (!folder.empty() && folder[0] != '/') {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    if (!ec) folder = absolute.string();
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/" + rest;
}

}  // namespace vellum
