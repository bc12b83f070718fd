// Reading and writing text clips, and merging the objects of a clip into a document.
#include "document/pagetext/TextClip.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "common/NameText.h"
#include "common/Messages.h"
#include "document/pictures/TKDXpicture.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"

namespace vellum {

// The marker's top byte FF is the inline kind and its low part 000001 is the number
// WritePictureClip gives its one inline object, so the two must change together.
const char kPictureClipMarkup[] = "<Z S0 ><$FF000001>";

namespace {

const char kDamagedClip[] = "Error reading data from a stream!";

// The fewest bytes an entry takes: kind, index, kind byte, record, three lengths and the reserved field.
constexpr int64_t kLeastEntry = 4 + 4 + 1 + kRecordBytes + 4 + 4 + 4 + 4;

// A small object is allowed among the links as well as among the inline objects; ReadList tells
// the two apart by status when it reads the link list.
bool IsLinkKind(int32_t k) { return k == internetLink || k == speclink || k == shortObj; }
bool IsReferencedKind(int32_t k) { return k == immagine || k == mappaClic || k == stileParagrafo; }
bool IsInlineKind(int32_t k) {
  return k == tabellaHtml || k == shortObj || k == dbloc || k == immagineNew || (k >= inputStat && k <= multiMedia);
}
bool IsLinkMarkerObject(const TKDXoggetto& o) { return o.Kind() == shortObj && o.Status() == 13; }

bool Live(const TKDXoggetto* o) { return o && !o->IsDeleted(); }

// Thrown for content that breaks the clip's rules. ReadTextClip catches it along with
// EStreamError, so a bad value and a short stream end the same way.
struct Damaged {};

// Appends the entries of one list to the output, and throws at the first bad one. Entries read
// before the throw stay in the list until ReadTextClip discards the whole clip.
void ReadList(TStream& s, TKDXset* owner, std::vector<ClipEntry>& list, bool withNumber, bool (*allowed)(int32_t),
              bool linkList) {
  const int32_t count = s.ReadI32();
  const int64_t least = kLeastEntry + (withNumber ? 4 : 0);
  // The count is checked against the bytes left before reserve, so a damaged count cannot ask for
  // huge memory. With room for two and a half least entries, the division gives 2: a count of 2
  // passes and 3 throws.
  if (count < 0 || count > s.Remaining() / least) throw Damaged{};
  list.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ClipEntry e;
    e.kind = s.ReadI32();
    if (!allowed(e.kind)) throw Damaged{};
    if (withNumber) e.oldNumber = s.ReadI32();
    e.object = std::make_unique<TKDXoggetto>();
    e.object->SetOwner(owner);
    e.object->SetKind(e.kind);
    e.object->LoadFromStream(s);
    // The entry's kind and its record's kind must agree; a link marker is the only small object of links.
    if (e.object->Kind() != e.kind) throw Damaged{};
    // An object that counts as deleted would free its slot for the next stored object while a view
    // still shows it: no clip carries one.
    if (e.object->IsDeleted()) throw Damaged{};
    if (linkList && e.kind == shortObj && !IsLinkMarkerObject(*e.object)) throw Damaged{};
    list.push_back(std::move(e));
  }
}

// References to page-local objects that the clip did not bring name nothing on the new page.
int32_t RemapReference(const ClipNumbers& numbers, int32_t r) {
  // An unchanged result can mean "not in the table" or "mapped to itself", so the old numbers are
  // searched before a local reference is dropped. For example 0x6F000002 becomes -1 when no entry
  // had that number, but stays when an entry maps it to itself. Numbers with another top byte pass
  // through unchanged.
  const int32_t n = numbers.RemapClipNumber(r);
  if (n == r && (static_cast<uint32_t>(r) >> 24) == kLocalReferenceKind) {
    const auto& old = numbers.Old();
    if (std::find(old.begin(), old.end(), r) == old.end()) return -1;
  }
  return n;
}

void RemapField(TKDXoggetto& o, const ClipNumbers& numbers, int off) {
  o.Record().SetI32(off, RemapReference(numbers, o.Record().I32(off)));
}

// For fields that hold a bare picture index rather than an object number. A negative value means
// no picture and is left as it is.
void RemapImageField(TKDXoggetto& o, const ClipNumbers& numbers, int off) {
  const int32_t v = o.Record().I32(off);
  if (v >= 0) o.Record().SetI32(off, numbers.RemapImageIndex(v));
}

// Record sizes are 16-bit signed, so a width of 40000 is stored as 32767 instead of wrapping to a
// negative number.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, 0, 0x7FFF)); }

// The picture file a pasted placed picture names, when it is a regular readable file of the work folder.
std::string ExternalPicture(const TKDXoggetto& o, const std::string& workFolder) {
  // Only the name that FileNameOfPath returns is looked up, directly in the work folder. An empty
  // result means no usable file; the error code form of the check keeps a file system failure from
  // throwing.
  std::string value;
  if (workFolder.empty() || !o.FindAttribute("externalfile", value)) return {};
  const std::string name = FileNameOfPath(value);
  if (name.empty() || name == "." || name == "..") return {};
  const std::string path = workFolder + "/" + name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), R_OK) != 0) return {};
  return path;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- writing

void WriteClipObjects(TStream& s, int32_t version, const std::vector<ClipOut>& links,
                      const std::vector<TKDXoggetto*>& referenced, const std::vector<ClipOut>& inlines) {
  // The order here is the format ReadTextClip expects: version, links, referenced objects, inline
  // objects. Links and inlines carry a number for renumbering; referenced objects need none,
  // because MergeClipReferenced builds the old number from the entry's kind and the object's own
  // index.
  s.WriteI32(version);
  s.WriteI32(static_cast<int32_t>(links.size()));
  for (const ClipOut& l : links) {
    s.WriteI32(l.object->Kind());
    s.WriteI32(l.number);
    l.object->SaveToStream(s);
  }
  s.WriteI32(static_cast<int32_t>(referenced.size()));
  for (TKDXoggetto* o : referenced) {
    s.WriteI32(o->Kind());
    o->SaveToStream(s);
  }
  s.WriteI32(static_cast<int32_t>(inlines.size()));
  for (const ClipOut& i : inlines) {
    s.WriteI32(i.object->Kind());
    s.WriteI32(i.number);
    i.object->SaveToStream(s);
  }
}

void CollectClipNeeds(const std::vector<TKDXoggetto*>& inlines, const TKDXtesto& page, ClipNeeds& needs) {
  TKDXset* doc = page.Owner();
  auto addPicture = [&](int32_t index, bool first) {
    TKDXoggetto* o = doc && index >= 0 ? doc->GetObject(immagine, index) : nullptr;
    if (!Live(o)) return;
    if (std::find(needs.pictures.begin(), needs.pictures.end(), o) == needs.pictures.end()) needs.pictures.push_back(o);
    // The first picture is set once, and only by calls that pass true. The second and third
    // pictures of a placed picture pass false, so they are collected but never chosen.
    if (first && !needs.firstPicture) needs.firstPicture = o;
  };
  // Links reached from a reference, through chains of special links; each once, so cycles end.
  auto follow = [&](int32_t reference) {
    std::vector<int32_t> work{reference};
    while (!work.empty()) {
      const int32_t r = work.back();
      work.pop_back();
      TKDXoggetto* o = page.ObjectByReference(r);
      if (!o || (o->Kind() != internetLink && o->Kind() != speclink)) continue;
      if (std::find(needs.links.begin(), needs.links.end(), o) != needs.links.end()) continue;
      // The link is listed before its target is queued. With A pointing to B and B back to A, A is
      // listed, then B, then A is found in the list and the walk stops.
      needs.links.push_back(o);
      if (o->Kind() == speclink) work.push_back(SpecialLinkRecord::ReadFrom(o->Record()).target);
    }
  };
  // Links the caller already put in the list are skipped by follow itself, so their targets are
  // followed here. The loop goes by index because follow appends to this same vector, which would
  // invalidate iterators.
  for (size_t i = 0; i < needs.links.size(); ++i) {
    TKDXoggetto* l = needs.links[i];
    if (l->Kind() == speclink) follow(SpecialLinkRecord::ReadFrom(l->Record()).target);
  }
  for (TKDXoggetto* o : inlines) {
    const TKDXrecord& r = static_cast<const TKDXoggetto*>(o)->Record();
    switch (o->Kind()) {
      case shortObj:
        if (o->Status() == 13) follow(r.I32(5));
        break;
      case dbloc:
        for (int off : {51, 55, 59, 63}) follow(r.I32(off));
        addPicture(r.I32(47), true);
        break;
      case immagineNew:
        for (int a = 0; a < kAreaCount; ++a) follow(r.I32(kAreaReferences + 16 * a));
        addPicture(r.I32(0), true);
        addPicture(r.I32(5), false);
        addPicture(r.I32(9), false);
        break;
      case bottoneCGI:
        // The field holds a whole object number, so the mask leaves the index: 0x03000007 gives
        // picture 7. The sign is tested first, since masking -1 would give 0xFFFFFF.
        if (r.I32(177) >= 0) addPicture(r.I32(177) & 0xFFFFFF, true);
        follow(r.I32(181));
        break;
      default: break;
    }
  }
}

// Writes a complete clip holding one placed picture and returns true, or writes nothing and
// returns false for another kind of object. A document picture is first wrapped in a temporary
// placed picture that names it.
bool WritePictureClip(TKDXoggetto& object, const TKDXtesto* page, TStream& s, const std::string& loadedFile) {
  TKDXset* doc = object.Owner();
  if (object.Kind() == immagine) {
    TKDXoggetto placed;
    placed.SetOwner(doc);
    placed.SetKind(immagineNew);
    // The defaults come before the status and the fields below, which would otherwise be at risk
    // of being overwritten.
    placed.ResetToDefaults();
    placed.SetStatus(1);
    TKDXrecord& r = placed.Record();
    r.SetI32(0, object.Index());
    r.SetStr(28, 32, doc && doc->AltFromName ? object.GetName() + "=" : std::string());
    const int16_t w = object.Record().I16(85), h = object.Record().I16(87);
    r.SetI16(15, w);
    r.SetI16(19, w);
    r.SetI16(17, h);
    r.SetI16(21, h);
    WriteClipObjects(s, kPictureClipVersion, {}, {&object}, {{&placed, 1}});
  } else if (object.Kind() == immagineNew) {
    ClipNeeds needs;
    // Local references can be resolved only through a page. Without one the links stay out of the
    // clip and the user is told, but the pictures are still written.
    if (page) {
      CollectClipNeeds({&object}, *page, needs);
    } else {
      ShowInfo("The registered objects may need to be saved.");
    }
    std::vector<ClipOut> links;
    // The local reference is the number the object's own reference fields use, which is what lets
    // RenumberClipInline match them to the links after a paste.
    for (TKDXoggetto* l : needs.links) links.push_back({l, l->LocalReference});
    std::vector<TKDXoggetto*> pictures;
    // The pictures are looked up from the record again rather than taken from the collected needs,
    // which are empty when there is no page. A picture named by several fields goes out once.
    for (int off : {0, 5, 9}) {
      const int32_t index = object.Record().I32(off);
      TKDXoggetto* o = doc && index >= 0 ? doc->GetObject(immagine, index) : nullptr;
      if (Live(o) && std::find(pictures.begin(), pictures.end(), o) == pictures.end()) pictures.push_back(o);
    }
    // A picture with no document picture travels as a file name, which RenumberClipInline reads
    // back through ExternalPicture. The attribute is set on the caller's object itself, not on a
    // copy.
    if (object.Record().I32(0) == -1 && !loadedFile.empty()) object.SetAttribute("externalfile", loadedFile);
    WriteClipObjects(s, kPictureClipVersion, links, pictures, {{&object, 1}});
  } else {
    return false;
  }
  // One paragraph, its markup, then the zero byte that ReadTextClip searches for as the end of the
  // text.
  s.WriteI32(1);
  s.WriteBytes(kPictureClipMarkup);
  s.WriteU8(0);
  return true;
}

// ---------------------------------------------------------------------------------------------- reading

ClipReadStatus ReadTextClip(TStream& s, TKDXset* owner, TextClip& clip, std::string& message) {
  clip = TextClip{};
  message.clear();
  try {
    if (s.Remaining() < 4) return ClipReadStatus::Ignored;
    clip.version = s.ReadI32();
    // A short stream or another version is not an error: the message stays empty and the result
    // differs from that of a damaged clip.
    if (clip.version != kTextClipVersion && clip.version != kPictureClipVersion) return ClipReadStatus::Ignored;
    ReadList(s, owner, clip.links, true, IsLinkKind, true);
    ReadList(s, owner, clip.referenced, false, IsReferencedKind, false);
    ReadList(s, owner, clip.inlines, true, IsInlineKind, false);
    clip.paragraphCount = s.ReadI32();
    const int64_t start = s.Position();
    // Everything left is read to find the zero byte, and the stream is then set back to just
    // behind it. With the text starting at 100 and the zero at offset 20, the markup keeps 21
    // bytes including the zero, the position becomes 121, and at most 10 paragraphs are accepted.
    const std::string rest = s.ReadBytes(static_cast<size_t>(std::max<int64_t>(s.Remaining(), 0)));
    const size_t end = rest.find('\0');
    // Every paragraph starts with a tag of at least two bytes.
    if (end == std::string::npos || clip.paragraphCount < 0 || static_cast<size_t>(clip.paragraphCount) > end / 2)
      throw Damaged{};
    clip.markup = rest.substr(0, end + 1);
    s.SetPosition(start + static_cast<int64_t>(end) + 1);
    return ClipReadStatus::Ok;
  } catch (const Damaged&) {
  } catch (const EStreamError&) {
  }
  // Both kinds of failure arrive here. The partly read clip is emptied, so a caller never gets
  // some of its lists without the others.
  clip = TextClip{};
  message = kDamagedClip;
  return ClipReadStatus::Damaged;
}

// ---------------------------------------------------------------------------------------------- merging

void ClipNumbers::Add(int32_t oldNumber, int32_t newNumber) {
  old_.push_back(oldNumber);
  new_.push_back(newNumber);
}

// Returns the new number of the first matching entry, so an earlier entry wins over a later
// duplicate. An unknown number comes back unchanged; a caller that must tell the difference has to
// search Old, as RemapReference does.
int32_t ClipNumbers::RemapClipNumber(int32_t n) const {
  if (n < 0) return n;
  for (size_t k = 0; k < old_.size(); ++k)
    if (old_[k] == n) return new_[k];
  return n;
}

int32_t ClipNumbers::RemapImageIndex(int32_t index) const {
  if (index < 0) return index;
  // The table holds object numbers, so the index is turned into one and back. If picture 5 was
  // merged as picture 12 the result is 12; if it is not in the table the result is 5.
  return IndexOfNumber(RemapClipNumber(MakeObjectNumber(immagine, index)));
}

void MergeClipLinks(TextClip& clip, TKDXtesto& mainCopy, ClipNumbers& numbers) {
  TKDXtesto& main = *mainCopy.MainCopy();
  std::vector<TKDXoggetto*> arrived;
  for (ClipEntry& e : clip.links) {
    if (!e.object) continue;
    TKDXoggetto* o = e.object.release();
    o->SetOwner(main.Owner());
    // The reference is cleared before ReferenceFrom gives the link a number in this copy; the old
    // number remains available in the clip entry.
    o->LocalReference = -1;
    // The main copy owns the object from here (it frees it itself when it has no room).
    const int32_t ref = ReferenceFrom(*o, &main);
    if (ref < 0) continue;
    // Targets are renumbered only after this loop, because a link can point to one that comes
    // later in the list: while the first is being added, the second has no new number yet.
    numbers.Add(e.oldNumber, ref);
    arrived.push_back(o);
  }
  // Each arrived link is renumbered once, so chains of special links end whatever their shape.
  for (TKDXoggetto* o : arrived) {
    if (o->Kind() == speclink) {
      SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(o->Record());
      // A target that did not arrive with the clip, if it was a local reference, becomes -1, so it
      // cannot point at an unrelated link that has the same number here.
      link.target = RemapReference(numbers, link.target);
      link.WriteTo(o->Record());
    } else if (IsLinkMarkerObject(*o)) {
      RemapField(*o, numbers, 5);
    }
  }
}

// Maps each referenced object to an equal live one in the document, or registers it as a new one.
// Returns true only when a paragraph style was newly registered, not when an equal one was reused.
bool MergeClipReferenced(TextClip& clip, TKDXset& document, ClipNumbers& numbers) {
  bool stylesAdded = false;
  for (ClipEntry& e : clip.referenced) {
    if (!e.object) continue;
    TKDXoggetto& o = *e.object;
    o.SetOwner(&document);
    // Taken before Register, while the object still has the index it had in its source document.
    const int32_t oldNumber = MakeObjectNumber(e.kind, o.Index());
    TKDXoggetto* equal = nullptr;
    for (int i = 0, n = document.ObjectCount(e.kind); i < n && !equal; ++i) {
      TKDXoggetto* d = document.GetObject(e.kind, i);
      if (Live(d) && d->SameContent(o)) equal = d;
    }
    // The duplicate is not released, so the clip still owns it and frees it.
    if (equal) {
      numbers.Add(oldNumber, equal->Number());
      continue;
    }
    TKDXoggetto* raw = e.object.release();
    raw->MarkRegistered(false);
    raw->Register(-1);
    numbers.Add(oldNumber, raw->Number());
    if (e.kind == stileParagrafo) stylesAdded = true;
  }
  return stylesAdded;
}

// Run this after both merges, since it needs the new numbers of links and pictures alike, and once
// per object: a second pass would treat new numbers as old ones.
void RenumberClipInline(TKDXoggetto& o, const ClipNumbers& numbers, const std::string& workFolder) {
  TKDXrecord& r = o.Record();
  switch (o.Kind()) {
    case tabellaHtml: {
      // One int32 per cell; only the cells the byte fields count and the stream holds are looked at.
      TMemoryStream* cells = o.FirstMemoryStream();
      if (!cells) break;
      // The smaller of the two counts keeps the loop inside the stream. A table of 3 by 4 with
      // only 40 bytes of cells has 10 cells looked at, not 12.
      const size_t count = std::min<size_t>(static_cast<size_t>(r.U8(93)) * r.U8(94), cells->Bytes().size() / 4);
      for (size_t c = 0; c < count; ++c) {
        uint8_t* at = cells->Memory() + 4 * c;
        const uint32_t v = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
        // Only cells with top byte 3 name a picture. If picture 5 became 12, 0x03000005 turns into
        // 0x0300000C and is written back low byte first, as 0C 00 00 03.
        if ((v >> 24) != 3) continue;
        const uint32_t now = 0x03000000u | static_cast<uint32_t>(numbers.RemapImageIndex(static_cast<int32_t>(v & 0xFFFFFF)));
        for (int b = 0; b < 4; ++b) at[b] = static_cast<uint8_t>(now >> (8 * b));
      }
      break;
    }
    case shortObj:
      if (o.Status() == 13) RemapField(o, numbers, 5);
      break;
    case dbloc:
      for (int off : {51, 55, 59, 63}) RemapField(o, numbers, off);
      RemapImageField(o, numbers, 47);
      break;
    case immagineNew: {
      for (int a = 0; a < kAreaCount; ++a) RemapField(o, numbers, kAreaReferences + 16 * a);
      // Here -1 means the object names no document picture, so there is no index to renumber and
      // the file it may name is tried instead.
      if (r.I32(0) == -1) {
        // The named file, loaded, becomes the object's own picture at its natural size.
        const std::string path = ExternalPicture(o, workFolder);
        auto picture = path.empty() ? nullptr : std::make_shared<TKDXpicture>();
        if (picture) picture->SetImageNameL(path);
        // When the file is missing or gives no graphic, the object keeps its -1 and the sizes it
        // came with.
        if (picture && picture->HasGraphic()) {
          o.SetPath(path);
          o.SetOwnPicture(picture);
          r.SetI16(15, Clamp16(picture->Width()));
          r.SetI16(19, Clamp16(picture->Width()));
          r.SetI16(17, Clamp16(picture->Height()));
          r.SetI16(21, Clamp16(picture->Height()));
        }
      } else {
        RemapImageField(o, numbers, 0);
      }
      RemapImageField(o, numbers, 5);
      RemapImageField(o, numbers, 9);
      break;
    }
    case bottoneCGI: {
      const int32_t picture = r.I32(177);
      // Unlike the other picture fields this one stores a full object number, so the remapped
      // number is written without reducing it to an index.
      if (picture >= 0) r.SetI32(177, numbers.RemapClipNumber(MakeObjectNumber(immagine, picture & 0xFFFFFF)));
      RemapField(o, numbers, 181);
      break;
    }
    default: break;
  }
}

}  // namespace vellum
