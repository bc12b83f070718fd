// Page objects: edit copies with their local and inline objects, storing them back, protected texts.
#include "document/pagetext/TKDXtesto.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "common/HexText.h"
#include "common/Messages.h"
#include "common/system/ProgramProfile.h"
#include "document/protection/TCrypto.h"
#include "document/PageRecord.h"
#include "document/pagetext/PageTextView.h"
#include "document/TKDXset.h"
#include "document/protection/PagePasswords.h"
#include "document/protection/ProtectedContent.h"

namespace vellum {

const char kWrongPasswordText[] = "<Z S0 >Wrong pass...";

namespace {

constexpr size_t kMarkerLength = 10;  // "<$" and 8 digits

// The 8 digits behind "<$" at at (characters that are no hexadecimal digit count as 0).
uint32_t MarkerAt(std::string_view t, size_t at) { return ParseHex8(t.substr(at + 1)); }

void WriteMarker(std::string& t, size_t at, uint32_t number) {
  const std::string digits = IntToHexDigits(number, 8);
  t.replace(at + 2, 8, digits);
}

void WriteMarker(TMemoryStream& s, size_t at, uint32_t number) {
  auto& b = s.Bytes();
  if (at + kMarkerLength > b.size()) return;
  const std::string digits = IntToHexDigits(number, 8);
  std::copy(digits.begin(), digits.end(), b.begin() + static_cast<long>(at + 2));
}

bool IsLocalKind(int kind) { return kind == internetLink || kind == speclink; }

bool IsLinkMarker(const TKDXoggetto& o) { return o.Kind() == shortObj && o.Status() == 13; }

// Kinds whose markers in a stored page text name objects the page copies.
bool IsCopiedMarkerKind(int k) {
  return k == internetLink || k == tabellaHtml || k == speclink || k == shortObj || k == dbloc || k == immagineNew ||
         (k >= inputStat && k <= multiMedia);
}

// Record fields that hold object numbers an edit copy rewrites. A name/value block's special links are
// copied too: resetting the page's old block releases them.
std::vector<int> ReferenceFields(const TKDXoggetto& o) {
  std::vector<int> f;
  switch (o.Kind()) {
    case speclink: f.push_back(13); break;
    case shortObj:
      if (IsLinkMarker(o)) f.push_back(5);
      break;
    case dbloc: f = {51, 55, 59, 63}; break;
    case immagineNew:
      for (int i = 0; i < 30; ++i) f.push_back(73 + 16 * i);
      break;
    case bottoneCGI: f.push_back(181); break;
    default: break;
  }
  return f;
}

bool Live(const TKDXoggetto* o) { return o && !o->IsDeleted(); }

}  // namespace

// ---- making edit copies

class EditCopyBuilder {
 public:
  // The local reference of a document object in the main copy, copying it there the first time.
  static int32_t LocalFor(TKDXoggetto& source, TKDXtesto& main) {
    if (!source.Registered()) {
      const int32_t pos = source.LocalReference - kLocalReferenceBase;
      if (pos >= 0 && pos < static_cast<int32_t>(main.Edit().local.size()) && main.Edit().local[static_cast<size_t>(pos)] == &source)
        return source.LocalReference;
      return Append(main, &source);
    }
    const auto it = main.Edit().localOfSource.find(source.Number());
    if (it != main.Edit().localOfSource.end()) return it->second;
    auto* copy = new TKDXoggetto;
    copy->Assign(source);
    copy->Inactive = main.Edit().partFlag > 0;
    const int32_t ref = Append(main, copy);
    main.Edit().localOfSource[source.Number()] = ref;
    main.Edit().relinkQueue.push_back(copy);  // its own references are relinked by RelinkQueued
    return ref;
  }

  // Relinks the copies made meanwhile, and those their references make, without recursion: chains of
  // special links in a document can be as long as the document.
  static void RelinkQueued(TKDXtesto& main) {
    while (!main.Edit().relinkQueue.empty()) {
      TKDXoggetto* o = main.Edit().relinkQueue.back();
      main.Edit().relinkQueue.pop_back();
      RelinkForCopy(*o, main);
    }
  }

  static int32_t Append(TKDXtesto& main, TKDXoggetto* o) {
    if (main.Edit().local.size() > static_cast<size_t>(kMaxObjectIndex)) {
      if (!o->Registered()) delete o;
      return -1;
    }
    const int32_t ref = kLocalReferenceBase + static_cast<int32_t>(main.Edit().local.size());
    main.Edit().local.push_back(o);
    o->LocalReference = ref;
    return ref;
  }

  // References to links, special links and link markers become local references of the main copy;
  // references to other live objects keep their numbers; references to nothing become -1.
  static void RelinkForCopy(TKDXoggetto& copy, TKDXtesto& main) {
    TKDXset* doc = copy.Owner();
    for (int off : ReferenceFields(copy)) {
      const int32_t r = copy.Record().I32(off);
      TKDXoggetto* target = doc && r >= 0 ? doc->ObjectByNumber(r) : nullptr;
      int32_t now = -1;
      if (Live(target)) {
        const int k = target->Kind();
        now = (k == internetLink || k == speclink || IsLinkMarker(*target)) ? LocalFor(*target, main) : r;
      }
      copy.Record().SetI32(off, now);
    }
  }

  // Gives out the references a copy of the same page gave out before it was stored, at their old places:
  // a copy of what each became in the document, or the object kept for it.
  static void GiveOutAsBefore(TKDXtesto& main, LocalReferenceLayout& layout) {
    TKDXset* doc = main.Owner();
    for (LocalReferenceLayout::Entry& e : layout.entries) {
      const int32_t ref = kLocalReferenceBase + static_cast<int32_t>(main.Edit().local.size());
      TKDXoggetto* o = nullptr;
      if (e.kept) {
        o = e.kept.release();
      } else if (TKDXoggetto* source = doc && e.stored >= 0 ? doc->ObjectByNumber(e.stored) : nullptr; Live(source)) {
        o = new TKDXoggetto;
        o->Assign(*source);
        o->Inactive = main.Edit().partFlag > 0;
        main.Edit().localOfSource.emplace(source->Number(), ref);  // (two old references may have become one)
        main.Edit().relinkQueue.push_back(o);
      }
      main.Edit().local.push_back(o);
      if (o) o->LocalReference = ref;
    }
    layout.entries.clear();
    RelinkQueued(main);
  }

  // Copies the objects the markers of the copy's text name: links become local references, inline
  // objects pending copies of this copy. The markers are rewritten in place (they keep their length):
  // a text without any keeps sharing the document's bytes.
  static void CopyMarkedObjects(TKDXtesto& copy) {
    TMemoryStream* s = copy.FirstMemoryStream();
    TKDXset* doc = copy.Owner();
    if (!s || !doc) return;
    const std::string_view t(reinterpret_cast<const char*>(std::as_const(*s).Memory()), s->Length());
    std::vector<std::pair<size_t, uint32_t>> rewrites;
    TKDXtesto& main = *copy.MainCopy();
    for (size_t at = t.find("<$"); at != std::string::npos && at + kMarkerLength <= t.size();
         at = t.find("<$", at + kMarkerLength)) {
      const uint32_t n = MarkerAt(t, at);
      const int kind = static_cast<int>(n >> 24);
      if (!IsCopiedMarkerKind(kind)) continue;
      TKDXoggetto* source = doc->GetObject(kind, n & 0xFFFFFF);
      if (!Live(source)) continue;
      if (IsLocalKind(kind)) {
        const int32_t ref = LocalFor(*source, main);
        RelinkQueued(main);
        if (ref >= 0) rewrites.emplace_back(at, static_cast<uint32_t>(ref));
        continue;
      }
      auto o = std::make_unique<TKDXoggetto>();
      o->Assign(*source);
      o->Inactive = copy.Edit().partFlag > 0;
      RelinkForCopy(*o, main);
      RelinkQueued(main);
      const uint32_t position = static_cast<uint32_t>(copy.Edit().pending.size());
      copy.Edit().pending.push_back({std::move(o), at});
      rewrites.emplace_back(at, (static_cast<uint32_t>(kInlineMarkerKind) << 24) | position);
    }
    for (const auto& [at, number] : rewrites) WriteMarker(*s, at, number);
  }
};

std::unique_ptr<TKDXtesto> MakeEditCopy(TKDXoggetto& page, int partFlag, TKDXtesto* mainCopy, QObject* frameSet,
                                        LocalReferenceLayout* layout) {
  auto copy = std::make_unique<TKDXtesto>();
  const bool readable = page.Kind() != testoHtml || DecodifIfNeeded(page);
  copy->Assign(page);
  copy->SetKind(testoHtml);
  copy->Edit().main = mainCopy;
  copy->Edit().frameSet = frameSet;
  copy->Edit().partFlag = partFlag;
  copy->Edit().unreadable = !readable;
  if (!copy->HasFirstStream()) copy->InitContent();
  if (TMemoryStream* s = copy->FirstMemoryStream()) {
    // Read without taking a copy of bytes shared with the document.
    const size_t length = s->Length();
    if (length == 0) copy->SetFirstStreamText(std::string("<Z S0 >", 7) + '\0');
    else if (length >= 2 && std::as_const(*s).Memory()[length - 1] != 0) s->Bytes().push_back(0);
  }
  if (layout && partFlag == 0 && !mainCopy) EditCopyBuilder::GiveOutAsBefore(*copy, *layout);
  EditCopyBuilder::CopyMarkedObjects(*copy);

  TKDXset* doc = page.Owner();
  if (partFlag == 0 && doc) {
    const HeaderFooter parts = HeaderFooter::ReadFrom(page.Record());
    auto part = [&](int32_t n, int32_t documentPage) -> std::unique_ptr<TKDXtesto> {
      if (n == HeaderFooter::DocumentPart) n = documentPage;
      if (n < 0) return nullptr;
      TKDXoggetto* p = doc->GetObject(testoHtml, n);
      if (!Live(p)) return nullptr;
      return MakeEditCopy(*p, 1, copy.get(), frameSet);
    };
    copy->Edit().header = part(parts.header, doc->Header().HeaderPage());
    copy->Edit().footer = part(parts.footer, doc->Header().FooterPage());
  }
  return copy;
}

int32_t ReferenceFrom(TKDXoggetto& object, TKDXtesto* mainCopy) {
  if (!mainCopy) {
    ShowError("Bug calling IsContainedIn :( !");
    return -1;
  }
  const int k = object.Kind();
  if (k == internetLink || k == speclink || IsLinkMarker(object)) {
    TKDXtesto& main = *mainCopy->MainCopy();
    const int32_t ref = EditCopyBuilder::LocalFor(object, main);
    EditCopyBuilder::RelinkQueued(main);
    return ref;
  }
  return object.Number();
}

// ---- the copy

TKDXtesto::~TKDXtesto() { FreeLocalObjects(); }

void TKDXtesto::FreeLocalObjects() {
  if (!edit_) return;
  for (TKDXoggetto* o : edit_->local) {
    if (!o) continue;
    if (!o->Registered()) delete o;
    else if (o->Kind() == speclink || o->Kind() == shortObj) o->ResetToDefaults();
  }
  edit_->local.clear();
  edit_->localOfSource.clear();
}

void TKDXtesto::ReleaseSharedTexts() {
  if (!edit_) return;
  edit_->header.reset();
  edit_->footer.reset();
}

TKDXtesto::CopyParts& TKDXtesto::Edit() {
  if (!edit_) edit_ = std::make_unique<CopyParts>();
  return *edit_;
}

const std::vector<TKDXoggetto*>& TKDXtesto::LocalObjects() const {
  static const std::vector<TKDXoggetto*> none;
  return edit_ ? edit_->local : none;
}

TKDXoggetto* TKDXtesto::ObjectByReference(int32_t reference) const {
  if (reference < 0) return nullptr;
  if (reference < 0x8000000) return Owner() ? Owner()->ObjectByNumber(reference) : nullptr;
  if ((static_cast<uint32_t>(reference) >> 24) == kLocalReferenceKind) {
    const size_t pos = static_cast<uint32_t>(reference) & 0xFFFFFF;
    const auto& list = (IsPart() ? edit_->main : this)->LocalObjects();
    return pos < list.size() ? list[pos] : nullptr;
  }
  return nullptr;
}

void TKDXtesto::RewriteInlineMarker(size_t i, int32_t index, int kind) {
  if (i >= PendingInlineCount() || !FirstMemoryStream()) return;
  WriteMarker(*FirstMemoryStream(), edit_->pending[i].marker,
              (static_cast<uint32_t>(kind & 0xFF) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFF));
}

std::unique_ptr<TKDXoggetto> TKDXtesto::TakePendingInline(size_t i) {
  return i < PendingInlineCount() ? std::move(edit_->pending[i].object) : nullptr;
}

PageTextView* TKDXtesto::View() const { return edit_ ? dynamic_cast<PageTextView*>(edit_->view.data()) : nullptr; }

PageTextView* TKDXtesto::CreateVisual(PageViewSite& site) {
  if (IsPart()) return nullptr;  // parts are shown inside their page's box
  delete Edit().view.data();
  const PageTextViewFactory factory = CurrentPageTextViewFactory();
  if (!factory) return nullptr;
  PageTextView* box = factory(*this, site);
  Edit().view = dynamic_cast<QObject*>(box);
  return box;
}

// ---- storing a copy back

class EditCopyStorer {
 public:
  // self: the number the copy is stored under. The old page in that slot has let go of its contents by
  // then, yet a reference to it names the page being stored (an area or button linked to its own page).
  EditCopyStorer(TKDXtesto& copy, ObjectNumber self, LocalReferenceLayout* layout = nullptr)
      : copy_(copy), doc_(copy.Owner()), self_(self), layout_(layout) {}

  void Run() {
    TMemoryStream* s = copy_.FirstMemoryStream();
    if (!s || !doc_) return;
    std::string t = s->AsString();
    std::string remembered;
    bool haveRemembered = false;
    for (size_t i = t.find('<'); i != std::string::npos && i + 1 < t.size(); i = t.find('<', i + 1)) {
      const char c = t[i + 1];
      if (c == '$' && i + kMarkerLength <= t.size()) {
        const uint32_t n = MarkerAt(t, i);
        const uint32_t top = n >> 24;
        ObjectNumber stored = -1;
        if (top == kLocalReferenceKind) {
          stored = StoreLocal(static_cast<int32_t>(n));
        } else if (top == kInlineMarkerKind) {
          bool table = false;
          stored = StoreInline(static_cast<int32_t>(n & 0xFFFFFF), table);
          if (table) haveRemembered = false;
        }
        RelinkQueued();
        if (stored >= 0) WriteMarker(t, i, static_cast<uint32_t>(stored));
      } else if (c == 'Y') {
        const size_t end = t.find('>', i);
        if (end == std::string::npos) break;
        const std::string tag = t.substr(i, end - i + 1);
        if (haveRemembered && tag == remembered) std::fill(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(end) + 1, '\x03');
        remembered = tag;
        haveRemembered = true;
        i = end;
      } else if (c == 'Z' || c == 'D' || c == 'F' || c == 'R' || c == 'T') {
        haveRemembered = false;
      }
    }
    copy_.SetFirstStreamText(t);
    if (layout_) WriteLayout(*layout_);
    copy_.FreeLocalObjects();
  }

 private:
  // What each local reference became; an object that nothing stored named is kept as it is, for a copy
  // made again to give out under the same reference.
  void WriteLayout(LocalReferenceLayout& layout) {
    layout.entries.clear();
    layout.entries.resize(copy_.Edit().local.size());
    for (size_t pos = 0; pos < copy_.Edit().local.size(); ++pos) {
      LocalReferenceLayout::Entry& e = layout.entries[pos];
      if (const auto done = local_.find(kLocalReferenceBase + static_cast<int32_t>(pos)); done != local_.end()) {
        e.stored = done->second;
        continue;
      }
      TKDXoggetto* o = copy_.Edit().local[pos];
      if (!o || o->Registered() || o->IsDeleted()) continue;
      copy_.Edit().local[pos] = nullptr;
      e.kept.reset(o);
    }
  }

  // A local object (or the object it was stored as earlier); -1 when it names nothing.
  ObjectNumber StoreLocal(int32_t ref) {
    const auto done = local_.find(ref);
    if (done != local_.end()) return done->second;
    const size_t pos = static_cast<uint32_t>(ref) & 0xFFFFFF;
    if (pos >= copy_.Edit().local.size() || !copy_.Edit().local[pos]) return -1;
    TKDXoggetto* o = copy_.Edit().local[pos];
    // An object that counts as deleted is not stored: its slot would be free for the next object
    // stored, which would free it while this store still works on it.
    if (o->IsDeleted()) return -1;
    copy_.Edit().local[pos] = nullptr;
    if (o->Kind() == internetLink) {
      TKDXoggetto* equal = doc_->FindEqualObject(*o);
      if (equal && equal != o && equal->Registered()) {
        local_[ref] = equal->Number();
        if (!o->Registered()) delete o;
        return equal->Number();
      }
    }
    // Registered before its own references are stored, so references in a circle end here; they are
    // stored by RelinkQueued, without recursion.
    o->Register(-1);
    o->Inactive = false;
    local_[ref] = o->Number();
    queue_.push_back(o);
    return o->Number();
  }

  ObjectNumber StoreInline(int32_t index, bool& table) {
    const auto done = inline_.find(index);
    if (done != inline_.end()) return done->second;
    TKDXoggetto* o = nullptr;
    std::unique_ptr<TKDXoggetto>* owner = nullptr;
    ModelView* view = nullptr;
    if (PageTextView* box = copy_.View()) {
      view = box->RegisteredView(index);
      o = view ? view->ViewModel() : nullptr;
    } else if (index >= 0 && static_cast<size_t>(index) < copy_.Edit().pending.size()) {
      owner = &copy_.Edit().pending[static_cast<size_t>(index)].object;
      o = owner->get();
    }
    // An object that counts as deleted stays with its view (or the pending list), which frees it: in the
    // document its slot would count as free and the next object stored there would free it under its view.
    if (!o || o->Registered() || o->IsDeleted()) return -1;
    table = o->Kind() == tabellaHtml;
    if (view) view->StoreViewIntoObject();
    RelinkForStore(*o);
    o->Register(-1);
    o->Inactive = false;
    if (owner) (void)owner->release();  // the document owns it now
    inline_[index] = o->Number();
    return o->Number();
  }

  void RelinkQueued() {
    while (!queue_.empty()) {
      TKDXoggetto* o = queue_.back();
      queue_.pop_back();
      RelinkForStore(*o);
    }
  }

  void RelinkForStore(TKDXoggetto& o) {
    for (int off : ReferenceFields(o)) {
      const int32_t r = o.Record().I32(off);
      int32_t now = -1;
      if ((static_cast<uint32_t>(r) >> 24) == kLocalReferenceKind) now = StoreLocal(r);
      else if (r >= 0 && (r == self_ || Live(doc_->ObjectByNumber(r)))) now = r;
      o.Record().SetI32(off, now);
    }
  }

  TKDXtesto& copy_;
  TKDXset* doc_;
  ObjectNumber self_;
  LocalReferenceLayout* layout_;
  std::map<int32_t, ObjectNumber> local_, inline_;
  std::vector<TKDXoggetto*> queue_;
};

bool StorePageText(std::unique_ptr<TKDXtesto>& copy, int32_t slot, bool touchVersion, LocalReferenceLayout* layout) {
  if (!copy || copy->Registered() || !copy->Owner()) return false;
  // The copy of a page whose protected text could not be read holds a placeholder: the page keeps
  // its stored text.
  if (copy->Unreadable()) return false;
  // The old page lets go of its objects first, so the stored ones take their slots, and replacing the
  // page below cannot reset an object just stored in a slot its old text named.
  TKDXoggetto* old = copy->Owner()->GetObject(testoHtml, slot);
  if (old && old != copy.get() && old->Registered()) old->ResetToDefaults();
  PageTextView* box = copy->View();
  if (box) {
    box->SaveBoxText(*copy);
  } else {
    ShowError(
        "Internal error!\rIt may be possible to use \"Save as...\" to save your work. You should save and exit "
        "from the program.\r"
        "Please report this error to the program's maker.");
  }
  EditCopyStorer(*copy, MakeObjectNumber(testoHtml, slot), layout).Run();
  copy->Record().SetU8(195, 2);
  copy->TitleFromText();
  if (touchVersion) {
    const int32_t counter = copy->Owner()->Header().DocVersion();
    if (copy->Record().I32(196) < counter) copy->Record().SetI32(196, counter);
  }
  copy->Register(slot);
  (void)copy.release();  // the document owns it now
  return true;
}

// ---- protected texts

std::string PagePasswordListOf(const TKDXset& document) {
  return PasswordListFile(document.ListName(), document.DocumentFileName());
}

namespace {
constexpr int kPagePasswordAt = 194;
}

int PagePasswordOf(const TKDXoggetto& page) {
  const uint8_t b = page.Record().U8(kPagePasswordAt);
  if (b == 0) return 0;
  if (b == 255) return page.TextDecrypted() ? 127 : 0;  // password 127 in clear, or none
  if (b > 128) return b - 128;
  return page.FirstMemoryStream() ? -1 : 0;  // enciphered still (a page without text has nothing to hide)
}

bool SetPagePassword(TKDXoggetto& page, int number) {
  if (PagePasswordOf(page) < 0) return false;
  page.Record().SetU8(kPagePasswordAt, number == 0 ? 0 : static_cast<uint8_t>(number | 0x80));
  page.MarkTextDecrypted(number != 0);
  return true;
}

bool DecodeAllPages(TKDXset& document) {
  bool all = true;
  for (int i = 0; i < document.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = document.GetObject(testoHtml, i); p && !p->IsDeleted() && !DecodifIfNeeded(*p)) all = false;
  return all;
}

bool PageTextStillProtected(const TKDXoggetto& page) {
  const uint8_t n = page.Record().U8(194);
  return n != 0 && n < 129;
}

bool DecodifIfNeeded(TKDXoggetto& page) {
  const uint8_t n = page.Record().U8(194);
  if (n == 0 || n >= 129) return true;
  TMemoryStream* s = page.FirstMemoryStream();
  if (!s) {
    if (page.HasFirstStream()) ShowError("Illegal call in DecodifIfNeeded");
    return true;
  }
  std::string password = page.Owner() ? ReadPagePassword(n, *page.Owner()) : std::string();
  if (!password.empty()) {
    auto* text = dynamic_cast<TKDXtesto*>(&page);
    const bool reading = CurrentProgramProfile() == ProgramProfile::Reading;
    for (;;) {
      // An answer typed anew counts as a new try even when its text is the same as before.
      const size_t tried = std::hash<std::string>{}(password) ^ (reading ? PagePasswordAnswerSerial() * 0x9E3779B9u : 0u);
      bool tooLarge = false;
      int64_t declared = 0;
      const size_t stored = size_t(s->Size());
      const bool decoded =
          !(text && text->failedPassword_ == tried) && DecodeProtectedStream(*s, password, &tooLarge, &declared);
      SecureZero(password.data(), password.size());
      if (page.Owner()) PagePasswordTried(n, *page.Owner(), decoded || tooLarge);
      if (decoded) break;
      if (tooLarge) {
        // The password was right, but the text declares more than a page of its stored size may take: the
        // page stays stored as it is and is not shown.
        if (text) text->failedPassword_ = tried;
        ShowError("The protected page \"" + page.GetName() + "\" (number " + std::to_string(page.Index()) +
                  ") is not shown: its text would expand to " + std::to_string(declared) + " bytes, more than the " +
                  std::to_string(ProtectedTextBound(stored)) + " its " + std::to_string(stored) +
                  " stored bytes may take.");
        return false;
      }
      // The stored bytes, the password byte and the list entry stay: the page is written back as it was.
      if (!text || text->failedPassword_ == tried) return false;
      text->failedPassword_ = tried;
      if (!reading) {
        ShowError("Password KO. Please exit from the application without saving, correct the problem, then restart it.");
        return false;
      }
      // The reader has nothing to save: a new try at once, and the page asks again at the next visit.
      if (!page.Owner() || !OfferPagePasswordRetry(n, *page.Owner())) return false;
      password = ReadPagePassword(n, *page.Owner());
      if (password.empty()) return false;
    }
    page.Record().SetU8(194, static_cast<uint8_t>(n + 128));
    page.MarkTextDecrypted(true);
    if (text) text->failedPassword_ = 0;
  }
  const auto& b = s->Bytes();
  return b.size() < 4 || std::string(b.begin(), b.begin() + 4) == "<Z S";
}

bool LockedCopyOpensNow(const TKDXtesto& copy, TKDXoggetto* page) {
  return copy.Unreadable() && page && !page->IsDeleted() && page->Kind() == testoHtml && DecodifIfNeeded(*page);
}

// ---- markers and resetting

std::vector<ObjectNumber> PageTextMarkers(const std::string& text) {
  std::vector<ObjectNumber> out;
  for (size_t at = text.find("<$"); at != std::string::npos && at + kMarkerLength <= text.size(); at = text.find("<$", at + 2))
    out.push_back(static_cast<ObjectNumber>(MarkerAt(text, at)));
  return out;
}

namespace {
// The objects a page's text names that belong to the page alone: its inline objects and special links.
bool PageOwns(ObjectNumber n) {
  const int k = KindOfNumber(n);
  return k == tabellaHtml || k == speclink || k == shortObj || k == dbloc ||
         (k >= immagineNew && k <= multiMedia && k != stileParagrafo && k != fontFace && k != formato);
}
}  // namespace

void TKDXtesto::ResetToDefaults() {
  if (Registered() && Owner() && FirstMemoryStream()) {
    for (ObjectNumber n : PageTextMarkers(FirstMemoryStream()->AsString())) {
      if (!PageOwns(n)) continue;
      TKDXoggetto* o = Owner()->ObjectByNumber(n);
      if (o && o != this) o->ResetToDefaults();
    }
  }
  TKDXoggetto::ResetToDefaults();
}

std::vector<TKDXoggetto*> TKDXtesto::ObjectsResetWith() const {
  std::vector<TKDXoggetto*> out = TKDXoggetto::ObjectsResetWith();
  auto add = [&out, this](TKDXoggetto* o) {
    if (o && o != this && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  };
  if (Registered() && Owner() && FirstMemoryStream())
    for (ObjectNumber n : PageTextMarkers(FirstMemoryStream()->AsString())) {
      if (!PageOwns(n)) continue;
      TKDXoggetto* o = Owner()->ObjectByNumber(n);
      if (!o || o == this) continue;
      add(o);
      for (TKDXoggetto* with : o->ObjectsResetWith()) add(with);
    }
  return out;
}

}  // namespace vellum
