/*
 * Translates between plain value structs and the stored form of objects placed in a page's text:
 * annotations, HTML, programs, window objects, media and floating frames. The Read functions fill
 * the values from record fields and streams, and the Write functions put them back. The
 * WriteChanges functions run the same writers on a throwaway copy to tell whether a write would
 * alter anything. A window object is the special case, since its values live in a separate special
 * link that is found through the page text or the document. The remaining functions answer
 * questions about window names, prototypes, file names and pages nested in themselves.
 */
#include "document/InlineObjectRecords.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "common/ByteFields.h"
#include "common/HtmlText.h"
#include "document/FormRecords.h"
#include "document/NewObject.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/FrameSetHtml.h"
#include "document/TNonVisCornice.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Streams.h"

namespace vellum {
namespace {

constexpr int kInHtml = 17;

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// Takes what stands before the first carriage return as the author, but only when that return lies
// within the first kAnnotationAuthorScan characters; a later one belongs to the text.
// "Ann\r\nHello" gives author "Ann" and text "Hello". Without a separator the author field is left
// as the caller had it.
void SplitAnnotation(const std::string& plain, AnnotationValues& values) {
  const size_t scan = std::min<size_t>(plain.size(), kAnnotationAuthorScan);
  const size_t cr = plain.find('\r');
  if (cr == std::string::npos || cr >= scan) {
    values.text = plain;
    return;
  }
  values.author = plain.substr(0, cr);
  size_t rest = cr + 1;
  if (rest < plain.size() && plain[rest] == '\n') ++rest;
  values.text = plain.substr(rest);
}

void ReadAnnotation(const TKDXoggetto& object, AnnotationValues& values) {
  values.inHtml = object.Record().U8(kInHtml) == 1;
  TMemoryStream s;
  if (!object.CopyFirstStreamTo(s)) return;
  // Unescaping comes before the split, mirroring WriteAnnotation, which escapes author and text
  // together.
  UnescapeHtmlStream(s);
  std::string plain = s.AsString();
  // Text after the first zero byte is dropped.
  if (const size_t zero = plain.find('\0'); zero != std::string::npos) plain.resize(zero);
  SplitAnnotation(plain, values);
}

void WriteAnnotation(TKDXoggetto& object, const AnnotationValues& values) {
  object.SetStatus(kAnnotationObject);
  std::string author = values.author.substr(0, kAnnotationAuthorMax);
  // A line break inside the author would be taken for the separator when the annotation is read
  // back.
  author.erase(std::remove_if(author.begin(), author.end(), [](char c) { return c == '\r' || c == '\n'; }), author.end());
  // The separator is written even for an empty author. The text "One\r\nTwo" is then stored with a
  // leading "\r\n" and reads back whole, instead of "One" becoming the author.
  const std::string plain = author + "\r\n" + values.text;
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(plain.data(), plain.size());
  EscapeHtmlStream(*s);
  s->SetPosition(0);
  object.SetFirstStream(std::move(s));
  object.Record().SetU8(kInHtml, values.inHtml ? 1 : 0);
}

namespace {

constexpr int kWindowLinkAt = 5;   // a window object's reference to its special link
constexpr int kCloseMainAt = 9;    // its link, closing: 1 = the main window too

std::string StreamText(const TMemoryStream* s) {
  if (!s) return {};
  return s->AsString();
}

}  // namespace

// Finds the special link behind a window object, or nullptr when the object is of another type,
// holds a negative reference or refers to something that is no special link. With a page text,
// only that text resolves the reference. Without one, references from kLocalReferenceBase up are
// refused, because the document cannot look them up by number. The caller does not own the result.
TKDXoggetto* WindowObjectLink(const TKDXoggetto& object, const TKDXtesto* pageText) {
  if (object.Kind() != shortObj || object.Status() != kWindowObject) return nullptr;
  const int32_t ref = object.Record().I32(kWindowLinkAt);
  if (ref < 0) return nullptr;
  TKDXoggetto* link = nullptr;
  if (pageText) link = pageText->ObjectByReference(ref);
  else if (TKDXset* doc = object.Owner(); doc && ref < kLocalReferenceBase) link = doc->ObjectByNumber(ref);
  return link && link->Kind() == speclink ? link : nullptr;
}

namespace {

// True for the links that carry a window description in their first stream; WriteWindowLink uses
// the same test to decide whether to store one.
bool OpensWindow(const SpecialLinkRecord& r) {
  return r.subType == SpecialLinkRecord::Jump &&
         (r.targetWindow == SpecialLinkRecord::IndependentWindow || r.targetWindow == SpecialLinkRecord::Popup);
}

}  // namespace

void ReadInsertObject(const TKDXoggetto& object, const TKDXtesto* pageText, InsertObjectValues& v) {
  v.subType = object.Status();
  switch (v.subType) {
    case kAnnotationObject: ReadAnnotation(object, v.annotation); break;
    case kHtmlObject: v.html = StreamText(object.SecondStream()); break;
    case kProgramObject: {
      TMemoryStream s;
      if (object.CopyFirstStreamTo(s)) v.program = s.AsString();
      break;
    }
    case kWindowObject: {
      const TKDXoggetto* link = WindowObjectLink(object, pageText);
      // Without a link the window values stay as the caller set them.
      if (!link) break;
      const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
      WindowObjectValues& w = v.window;
      w.appearAs = r.appearAs;
      w.name = r.windowName;
      w.close = r.subType == SpecialLinkRecord::CloseWindow;
      // The field at kCloseMainAt is read only for a closing link, matching WriteWindowLink, which
      // sets it only then.
      w.closeMain = w.close && link->Record().I32(kCloseMainAt) == 1;
      w.independent = r.targetWindow == SpecialLinkRecord::IndependentWindow || r.targetWindow == SpecialLinkRecord::Popup;
      w.page = r.target;
      if (w.independent) {
        TMemoryStream s;
        if (link->CopyFirstStreamTo(s)) w.description.ReadFrom(s);
      }
      break;
    }
    default: break;
  }
}

namespace {
// The special link of a window object as the values describe it.
void WriteWindowLink(TKDXoggetto& link, const WindowObjectValues& w) {
  // Starting from the stored record keeps the link's fields that the window values do not cover.
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link.Record());
  r.subType = w.close ? SpecialLinkRecord::CloseWindow : SpecialLinkRecord::Jump;
  r.targetWindow = w.independent ? SpecialLinkRecord::IndependentWindow : SpecialLinkRecord::NamedWindow;
  r.appearAs = w.appearAs;
  r.windowName = w.name.substr(0, kWindowNameMax);
  r.target = w.page;
  r.WriteTo(link.Record());
  // This comes after WriteTo, so that the record's own fields cannot overwrite it.
  if (w.close) link.Record().SetI32(kCloseMainAt, w.closeMain ? 1 : 0);
  // The old description goes first, so a link that no longer opens a window is left without one.
  link.SetFirstStream(nullptr);
  if (OpensWindow(r)) {
    auto s = std::make_unique<TMemoryStream>();
    w.description.WriteTo(*s);
    s->SetPosition(0);
    link.SetFirstStream(std::move(s));
  }
}

// Serialises the object, so that record and streams can be compared as one string.
std::string StoredForm(const TKDXoggetto& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.AsString();
}

// Whether write changes what the object stores: it writes into a copy, compared with the object.
template <class Write>
bool WriteChanges(const TKDXoggetto& object, Write write) {
  TKDXoggetto copy;
  copy.SetOwner(object.Owner());
  copy.SetKind(object.Kind());
  TMemoryStream s;
  object.SaveToStream(s);
  s.SetPosition(0);
  copy.LoadFromStream(s);
  // The state before is taken from the loaded copy, not from the object, so that a difference made
  // by saving and loading alone does not count as a change.
  const std::string before = StoredForm(copy);
  write(copy);
  return StoredForm(copy) != before;
}
}  // namespace

bool InsertObjectWriteChanges(const TKDXoggetto& object, const InsertObjectValues& v, const TKDXtesto* pageText) {
  if (v.subType != kWindowObject) {
    TKDXset* document = object.Owner();
    // The null page text does no harm here, since only the window branch of WriteInsertObject uses
    // it. An object without an owner has no document to pass on and is reported as changed.
    return !document || WriteChanges(object, [&](TKDXoggetto& copy) { WriteInsertObject(copy, v, *document, nullptr); });
  }
  // A window object stores its values in its special link; one without its link gets a new one.
  const TKDXoggetto* link = object.Status() == kWindowObject ? WindowObjectLink(object, pageText) : nullptr;
  return !link || WriteChanges(*link, [&](TKDXoggetto& copy) { WriteWindowLink(copy, v.window); });
}

bool MediaWriteChanges(const TKDXoggetto& object, const MediaValues& v) {
  return WriteChanges(object, [&](TKDXoggetto& copy) { WriteMedia(copy, v); });
}

// The host page is part of what WriteFloating stores, so a different host alone counts as a
// change.
bool FloatingWriteChanges(const TKDXoggetto& object, const FloatingValues& v, int32_t hostPage) {
  return WriteChanges(object, [&](TKDXoggetto& copy) { WriteFloating(copy, v, hostPage); });
}

// Stores the values under their sub-type. Annotation, HTML and program objects are finished inside
// the switch; only a window object goes on below it, to reuse or create its special link. An
// unknown sub-type leaves the object untouched.
void WriteInsertObject(TKDXoggetto& object, const InsertObjectValues& v, TKDXset& document, TKDXtesto* pageText) {
  switch (v.subType) {
    case kAnnotationObject: WriteAnnotation(object, v.annotation); return;
    case kHtmlObject: {
      object.SetStatus(kHtmlObject);
      object.SetFirstStream(nullptr);
      // When the HTML was not edited, the second stream keeps the bytes it has.
      if (v.htmlChanged) {
        auto s = std::make_unique<TMemoryStream>();
        s->WriteBuffer(v.html.data(), v.html.size());
        s->SetPosition(0);
        object.SetSecondStream(std::move(s));
      }
      return;
    }
    case kProgramObject: {
      object.SetStatus(kProgramObject);
      auto s = std::make_unique<TMemoryStream>();
      s->WriteBuffer(v.program.data(), v.program.size());
      s->SetPosition(0);
      object.SetFirstStream(std::move(s));
      return;
    }
    case kWindowObject: break;
    default: return;
  }
  // The status must be set before the lookup, because WindowObjectLink answers nullptr for any
  // other status.
  object.SetStatus(kWindowObject);
  TKDXoggetto* link = WindowObjectLink(object, pageText);
  std::unique_ptr<TKDXoggetto> made;
  if (!link) {
    made.reset(NewDocumentObject(&document, speclink));
    link = made.get();
  }
  WriteWindowLink(*link, v.window);
  if (made) {
    // The page's edit copy takes the new link as one of its own objects.
    const int32_t ref = pageText ? ReferenceFrom(*made, pageText) : -1;
    // Ownership passes on only when the page text gave a valid reference. Otherwise the unique_ptr
    // destroys the new link and the object stores -1, which WindowObjectLink reads as no link.
    if (ref >= 0) made.release();
    object.Record().SetI32(kWindowLinkAt, ref);
  }
}

// Collects the names given to independent and popup windows, first from the special links in the
// document's list and then through its window objects. The set removes duplicates, so the answer
// is sorted and holds a name once; unnamed windows are left out.
std::vector<std::string> OpenedWindowNames(const TKDXset& document) {
  std::set<std::string> names;
  for (int i = 0; i < document.ObjectCount(speclink); ++i) {
    const TKDXoggetto* link = document.GetObject(speclink, i);
    if (!link || link->IsDeleted()) continue;
    const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
    if (OpensWindow(r) && !r.windowName.empty()) names.insert(r.windowName);
  }
  for (int i = 0; i < document.ObjectCount(shortObj); ++i) {
    const TKDXoggetto* o = document.GetObject(shortObj, i);
    if (!o || o->IsDeleted() || o->Status() != kWindowObject) continue;
    if (const TKDXoggetto* link = WindowObjectLink(*o, nullptr)) {
      const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
      if (OpensWindow(r) && !r.windowName.empty()) names.insert(r.windowName);
    }
  }
  return {names.begin(), names.end()};
}

void ReadMedia(const TKDXoggetto& object, MediaValues& v) {
  const TKDXrecord& r = object.Record();
  const uint8_t sub = r.U8(4);
  // A kind of 0 stands for plain sound or video; WriteMedia chooses its branch by this value.
  v.kind = sub == kGenericObject || sub == kPrototypeInstance ? sub : 0;
  if (v.kind == kGenericObject) v.code = StreamText(object.SecondStream());
  if (v.kind == kPrototypeInstance) {
    TMemoryStream s;
    if (object.CopyFirstStreamTo(s)) v.properties = s.AsString();
  }
  // The source number fills both reference and mediaFile; WriteMedia stores the first for generic
  // objects and prototype instances and the second for sound and video.
  v.reference = r.I32(mediarec::Source);
  v.video = !(sub == 1 || sub == 2);
  v.loop = r.U8(mediarec::Action) != 0;
  v.loops = r.I16(mediarec::Repeats);
  v.infinite = v.loops == -1;
  v.width = r.I16(mediarec::Width);
  v.height = r.I16(mediarec::Height);
  v.percent = r.U8(mediarec::Percent) == 1;
  v.mediaFile = r.I32(mediarec::Source);
}

// Has two separate branches. Generic objects and prototype instances store size, reference and
// their code or properties, leaving the play settings alone. Sound and video store the play
// settings and lose their poster picture and second stream.
void WriteMedia(TKDXoggetto& object, const MediaValues& v) {
  TKDXrecord& r = object.Record();
  if (v.kind == kGenericObject || v.kind == kPrototypeInstance) {
    r.SetU8(4, v.kind);
    // Clamping before the cast keeps a large size from wrapping to a negative 16-bit number: 40000
    // is stored as 32767.
    r.SetI16(mediarec::Width, static_cast<int16_t>(std::clamp<int32_t>(v.width, 0, 32767)));
    r.SetI16(mediarec::Height, static_cast<int16_t>(std::clamp<int32_t>(v.height, 0, 32767)));
    r.SetU8(mediarec::Percent, v.percent ? 1 : 0);
    r.SetI32(mediarec::Source, v.reference);
    auto stream = [](const std::string& text) {
      auto s = std::make_unique<TMemoryStream>();
      s->WriteBuffer(text.data(), text.size());
      s->SetPosition(0);
      return s;
    };
    // Unedited code stays in its stream, while the properties below are written on each call for a
    // prototype instance.
    if (v.kind == kGenericObject && v.codeChanged) object.SetSecondStream(stream(v.code));
    if (v.kind == kPrototypeInstance) object.SetFirstStream(stream(v.properties));
    return;
  }
  r.SetU8(4, v.video ? 3 : 1);
  r.SetU8(mediarec::Action, v.loop ? 1 : 0);
  // -1 is stored for endless play and also when loop is off. Otherwise the count is limited to the
  // field: 3 stays 3, 40000 becomes 32767, and a negative count becomes 0.
  const int32_t loops = v.infinite || !v.loop ? -1 : std::clamp<int32_t>(v.loops, 0, 32767);
  r.SetI16(mediarec::Repeats, static_cast<int16_t>(loops));
  r.SetI16(mediarec::Width, static_cast<int16_t>(std::clamp<int32_t>(v.width, 0, 32767)));
  r.SetI16(mediarec::Height, static_cast<int16_t>(std::clamp<int32_t>(v.height, 0, 32767)));
  r.SetU8(mediarec::Percent, v.percent ? 1 : 0);
  // A mediaFile of -1 means no new choice, so the stored source number stays.
  if (v.mediaFile != -1) r.SetI32(mediarec::Source, v.mediaFile);
  r.SetI32(mediarec::Picture, -1);
  object.SetSecondStream(nullptr);
}

// Copies the part of the prototype's first stream that follows a 32-bit count and as many bytes as
// it says. In a 12-byte stream, a count of 3 skips 7 bytes and writes the last 5; a count of 8
// writes nothing but still succeeds; a count of 9 is refused.
bool PrototypeDefinitions(const TKDXoggetto& prototype, TStream& definitions) {
  TMemoryStream s;
  if (!prototype.CopyFirstStreamTo(s)) return false;
  const std::string bytes = s.AsString();
  if (bytes.size() < 4) return false;
  const int32_t count = bytefield::GetI32(reinterpret_cast<const uint8_t*>(bytes.data()));
  // The count of file numbers is the file's word: it must lie within what the stream holds.
  if (count < 0 || static_cast<uint64_t>(count) > bytes.size() - 4) return false;
  const size_t start = 4 + static_cast<size_t>(count);
  definitions.WriteBuffer(bytes.data() + start, bytes.size() - start);
  return true;
}

// Only names ending in .wav or .mid, in any letter case, count as sound; other names, even those
// without an extension, count as video. The length test keeps size() - 4 from wrapping on short
// names.
bool IsVideoFile(const std::string& name) {
  const std::string lower = Lower(name);
  auto ends = [&](const char* ext) { return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ext) == 0; };
  return !(ends(".wav") || ends(".mid"));
}

namespace {
// These positions match framerec in FormRecords.h where both name a field; the name at 17 and the
// host page at 104 are added here.
constexpr int kFloatName = 17, kFloatScroll = 97, kFloatMarginH = 98, kFloatMarginW = 99, kFloatMarginColour = 100,
              kFloatHost = 104, kFloatPage = 108, kFloatNested = 116, kFloatPercent = 178, kFloatHeight = 180,
              kFloatWidth = 182;
}  // namespace

void ReadFloating(const TKDXoggetto& object, FloatingValues& v) {
  const TKDXrecord& r = object.Record();
  v.name = r.Str(kFloatName, 79);
  v.scrolling = r.U8(kFloatScroll) != 0;
  v.marginHeight = r.U8(kFloatMarginH);
  v.marginWidth = r.U8(kFloatMarginW);
  // Only the low 24 bits are the colour; WriteFloating applies the same mask.
  v.marginColour = static_cast<uint32_t>(r.I32(kFloatMarginColour)) & 0xFFFFFF;
  v.page = r.I32(kFloatPage);
  v.showFrames = r.U8(kFloatNested) != 0;
  v.percent = r.U8(kFloatPercent) == 1;
  v.height = r.I16(kFloatHeight);
  v.width = r.I16(kFloatWidth);
}

void WriteFloating(TKDXoggetto& object, const FloatingValues& v, int32_t hostPage) {
  TKDXrecord& r = object.Record();
  r.SetU8(4, kIndependentFrame);
  r.SetStr(kFloatName, 79, v.name.substr(0, 79));
  r.SetU8(kFloatScroll, v.scrolling ? 1 : 0);
  r.SetU8(kFloatMarginH, static_cast<uint8_t>(std::clamp(v.marginHeight, 0, 100)));
  r.SetU8(kFloatMarginW, static_cast<uint8_t>(std::clamp(v.marginWidth, 0, 100)));
  r.SetI32(kFloatMarginColour, static_cast<int32_t>(v.marginColour & 0xFFFFFF));
  r.SetI32(kFloatHost, hostPage);
  r.SetI32(kFloatPage, v.page);
  r.SetU8(kFloatNested, v.showFrames ? 1 : 0);
  // Clears the bytes between the nested flag and the percent flag, where other form fields keep
  // the rest of their value text. In framerec terms, NoExtra (117) and Target (177) become 0 with
  // each write.
  for (int i = 117; i <= 177; ++i) r.SetU8(i, 0);
  r.SetU8(kFloatPercent, v.percent ? 1 : 0);
  r.SetI16(kFloatHeight, static_cast<int16_t>(std::clamp(v.height, 0, 32767)));
  r.SetI16(kFloatWidth, static_cast<int16_t>(std::clamp(v.width, 0, 32767)));
}

// Tells whether showing page inside hostPage would lead back to hostPage, directly or through
// further pages. It walks from page over the pages shown by layout frames and by floating frames
// in the text, using a list of pages still to visit instead of recursion. If page 3 shows page 5
// and page 5 shows page 2, asking for page 3 in host 2 answers true. A page asked about inside
// itself is true at once.
bool PageWouldHoldItself(const TKDXset& doc, int32_t page, int32_t hostPage) {
  std::set<int32_t> seen;
  std::vector<int32_t> todo{page};
  while (!todo.empty()) {
    const int32_t p = todo.back();
    todo.pop_back();
    if (p < 0) continue;
    if (p == hostPage) return true;
    // Pages already visited are not expanded again; without this, two pages that show each other
    // but never the host would keep the loop running forever.
    if (!seen.insert(p).second) continue;
    TKDXoggetto* text = doc.GetObject(testoHtml, p);
    if (!text || text->IsDeleted()) continue;
    // The pages the frames of its layout show.
    if (const TKDXoggetto* map = doc.PageFrameMap(p)) {
      TMemoryStream layout;
      TNonVisCornice top;
      if (map->CopyFirstStreamTo(layout)) {
        layout.SetPosition(0);
        // A layout that cannot be loaded adds no pages, but the floating frames in the page's text
        // are still followed.
        if (top.LoadFromStream(layout, map->Record().I32(kFrameLayoutRecordSizeField))) {
          std::vector<const TNonVisCornice*> nodes{&top};
          while (!nodes.empty()) {
            const TNonVisCornice* n = nodes.back();
            nodes.pop_back();
            // Only frames without children show a page; the others just divide the space among
            // their children.
            if (n->Children().empty()) {
              const int32_t shown = n->Record.Page();
              // Negative numbers mean no page, and a page index fits in 24 bits, so larger values
              // are not followed.
              if (shown >= 0 && shown < 0x1000000) todo.push_back(shown);
            }
            for (const auto& child : n->Children()) nodes.push_back(child.get());
          }
        }
      }
    }
    // Floating frames are found through the object markers in the text; a marker whose object is
    // gone or of another type is passed over.
    for (ObjectNumber m : PageTextMarkers(text->MarkupTextForQuery())) {
      const TKDXoggetto* o = doc.ObjectByNumber(m);
      if (o && o->Kind() == inputStat && o->Status() == kIndependentFrame) {
        const int32_t shown = o->Record().I32(kFloatPage);
        if (shown >= 0 && shown < 0x1000000) todo.push_back(shown);
      }
    }
  }
  return false;
}

}  // namespace vellum
