// Record layouts by kind: reset values, upgrades of short records and the per-kind accessors.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ByteFields.h"
#include "common/Messages.h"
#include "common/NameText.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXoggetto.h"
#include "document/pagetext/StreamText.h"
#include "document/TKDXset.h"

namespace vellum {

namespace {

int gUntitledCounter = 0;  // shared by every document of the process, never reset

// The text of an attribute stream after its header, at most max characters.
std::string AttributeText(const TMemoryStream* s, size_t max) {
  // The stream starts with a 32-bit length h, then h header bytes, then the text. In a stream of
  // 10 bytes with h = 2 the text is the 4 bytes from offset 6. A stream too short for the length
  // has no text.
  if (!s || s->Bytes().size() < 4) return std::string();
  const auto& b = s->Bytes();
  const int64_t h = bytefield::GetI32(b.data());
  // The length comes from the stream, so it is checked against what follows it before it moves the
  // start of the text. A header that fills the stream exactly passes and gives an empty text.
  if (h < 0 || h > static_cast<int64_t>(b.size()) - 4) return std::string();
  std::string t(b.begin() + 4 + h, b.end());
  // The text ends at its first zero byte, and only then is the limit of max applied.
  const size_t zero = t.find('\0');
  if (zero != std::string::npos) t.resize(zero);
  if (t.size() > max) t.resize(max);
  return t;
}

}  // namespace

std::string TextOfStream(const TMemoryStream* s) {
  if (!s) return std::string();
  std::string t = s->AsString();
  const size_t zero = t.find('\0');
  if (zero != std::string::npos) t.resize(zero);
  return t;
}

// One pass from left to right that never looks again at what it has written, so "&amp;lt;" gives
// "&lt;" and not "<". An ampersand that starts none of the three escapes is copied as it stands.
std::string DecodeMarkupEscapes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 5, "&amp;") == 0) { out += '&'; i += 5; }
    else if (s.compare(i, 4, "&lt;") == 0) { out += '<'; i += 4; }
    else if (s.compare(i, 4, "&gt;") == 0) { out += '>'; i += 4; }
    else out += s[i++];
  }
  return out;
}

void TKDXoggetto::ResetRecordOfKind() {
  TKDXrecord& r = record_;
  // Filled with 0xFF, a number field that the kind's case leaves alone reads as -1, which
  // GetPictureObject takes as no picture. Paragraph styles start from zeroes instead, so their
  // case has to write its -1 itself.
  r.Fill(kind_ == stileParagrafo ? 0 : 0xFF);
  const int32_t counter = DocumentCounter();
  switch (kind_) {
    case testoHtml: {
      r.SetU8(4, 3);
      // The counter is used before it is raised, so the first page made in the process is
      // "Untitled 0".
      r.SetStr(5, 71, "Untitled " + std::to_string(gUntitledCounter++));
      // A page takes its colours from the header of its document. Without an owner it gets the
      // values that SetStandardColours gives a new header.
      const DocumentHeader* h = owner_ ? &owner_->Header() : nullptr;
      PageColours colours = PageColours::ReadFrom(r);
      colours.backgroundPicture = h ? h->BackgroundImage() : -1;
      colours.text = h ? h->TextColour() : 0;
      colours.link = h ? h->LinkColour() : 0xFF0000;
      colours.visited = h ? h->VisitedColour() : 255;
      colours.background = h ? h->BackgroundColour() : 0xC0C0C0;
      colours.WriteTo(r);
      r.SetU8(189, 1);
      r.SetI16(191, 1033);
      r.SetU8(195, 2);
      r.SetI32(196, counter);
      r.SetStr(200, 20, "");
      break;
    }
    case internetLink: r.SetU8(4, 5); break;
    case zipLink:
    case genLink:
      r.SetU8(4, 5);
      r.SetI32(89, counter);
      break;
    case keyword: r.SetStr(0, 79, "-"); break;
    case immagine:
    case mappaClic:
      r.SetU8(4, 3);
      r.SetI32(77, counter);
      r.SetU8(666, 0);
      break;
    case programma: r.SetU8(4, 1); break;
    case tabellaHtml:
      r.SetU8(4, 0);
      // Bytes 5 to 54 are one byte for each of 50 columns; the widths of the same columns follow
      // from byte 97, two bytes each.
      for (int i = 5; i < 55; ++i) r.SetU8(i, 1);
      r.SetU8(55, 1);
      r.SetU8(88, 100);
      r.SetU8(89, 100);
      r.SetU8(90, 2);
      r.SetU8(91, 2);
      r.SetU8(92, 0);
      r.SetU8(93, 1);
      r.SetU8(94, 1);
      r.SetU8(95, 0);
      r.SetU8(96, 0);
      // Bytes 97 to 206 are cleared, but 207 to 210 keep their 0xFF. The picture number there thus
      // has 0xFF in its top byte, not the 3 that GetPictureObject asks for, and a new table has no
      // picture.
      for (int i = 97; i < 207; ++i) r.SetU8(i, 0);  // column widths and the three fields after them
      r.SetI32(211, static_cast<int32_t>(0x80000014u));
      r.SetI32(215, static_cast<int32_t>(0x80000010u));
      r.SetU8(219, 2);
      break;
    case mappaFrame:
      r.SetU8(4, 1);
      r.SetStr(5, 79, "Map");
      break;
    case speclink: {
      SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(r);
      link.subType = 0;
      link.windowName = "Ov";
      link.WriteTo(r);
      break;
    }
    case custom:
      r.SetU8(4, 0);
      r.SetStr(17, 40, "New prototype");
      break;
    case dbloc:
      r.SetU8(4, 0);
      r.SetStr(17, 15, "db");
      r.SetU8(46, 0);
      break;
    case stileParagrafo:
      r.SetStr(39, 32, "Times New Roman");
      r.SetI16(72, 12);
      r.SetI16(79, -1);
      r.SetI32(81, 0xFF0000);
      r.SetU8(85, 4);
      r.SetI16(86, 10);
      r.SetI16(88, 10);
      r.SetI16(94, -32000);
      r.SetU8(98, 1);
      break;
    default:
      // This test leans on the order of the kinds: one added between immagineNew and multiMedia
      // gets a zero in byte 4 too, unless it has a case of its own above.
      if (kind_ == shortObj || (kind_ >= immagineNew && kind_ <= multiMedia)) r.SetU8(4, 0);
      break;
  }
}

// storedSize is the length the record had when stored. A record too short for the later fields of
// its kind gets values for them here; some of these differ from what ResetRecordOfKind gives a new
// one, such as 1 and not 2 in byte 195 of a page.
void TKDXoggetto::UpgradeRecord(int storedSize) {
  TKDXrecord& r = record_;
  auto uniqueName = [this](const std::string& name) {
    return owner_ ? owner_->UniqueEmbeddedFileName(name) : FileNameOfPath(name);
  };
  switch (kind_) {
    case testoHtml:
      if (storedSize <= 242) {
        r.SetI16(191, 1033);
        r.SetU8(195, 1);
        // An upgraded record gets the number just below the document's counter, where a new one
        // gets the counter itself.
        r.SetI32(196, WrapAdd(DocumentCounter(), -1));
        r.SetStr(200, 20, "");
        TimedChange{5, TimedChange::None}.WriteTo(r);
        r.SetI32(223, -1);
        HeaderFooter{HeaderFooter::DocumentPart, HeaderFooter::DocumentPart}.WriteTo(r);
        r.SetU8(194, 0);
      }
      break;
    case internetLink: {
      const uint8_t s = r.U8(4);
      // Values 5 to 8 are kept. Any other is worked out from the start of the address, and stays
      // as it is when no prefix fits.
      if (s < 5 || s > 8) {
        // Looked at in place: every link of a document being loaded passes here.
        const int len = std::min<int>(r.U8(5), 127);
        // The text starts at byte 6, after its length byte. "mailto:a" has 8 characters, enough
        // for the 7 of the prefix, and sets the type to 8.
        auto startsWith = [&](std::string_view prefix) {
          if (len < int(prefix.size())) return false;
          for (size_t i = 0; i < prefix.size(); ++i)
            if (r.U8(6 + int(i)) != uint8_t(prefix[i])) return false;
          return true;
        };
        if (startsWith("zettar:")) r.SetU8(4, 6);
        else if (startsWith("http:")) r.SetU8(4, 7);
        else if (startsWith("mailto:")) r.SetU8(4, 8);
      }
      break;
    }
    case zipLink:
    case genLink:
      // The number at 89 takes bytes 89 to 92, so a record needs 93 bytes to hold it whole.
      if (storedSize <= 92) {
        r.SetI32(89, WrapAdd(DocumentCounter(), -1));
        r.SetStr(5, 79, uniqueName(r.Str(5, 79)));
      }
      break;
    case immagine:
    case mappaClic:
      // Click maps get their file name made unique at every size, plain pictures only when the
      // record ends before byte 666.
      if (storedSize <= 666 || kind_ == mappaClic) r.SetStr(94, 75, uniqueName(r.Str(94, 75)));
      if (storedSize <= 666) {
        r.SetI32(662, -1);
        r.SetU8(666, 0);
        r.SetI32(77, WrapAdd(DocumentCounter(), -1));
      }
      break;
    case tabellaHtml:
      if (storedSize <= 219) {
        uint8_t old[50];
        // The old widths are one byte each and the new ones two, over the same place. They are
        // copied out first because writing the first new width at 97 and 98 already covers the
        // second old one.
        std::copy_n(r.Data() + 97, 50, old);
        r.SetU8(219, 1);
        r.SetI16(56, 300);
        for (int i = 0; i < 50; ++i) {
          r.SetU8(5 + i, 0);
          r.SetI16(97 + 2 * i, old[i]);
        }
        r.SetU8(55, 1);
      }
      break;
    case bottoneCGI:
      if (storedSize < 195) r.SetI16(186, -1);
      break;
    case multiMedia: {
      const uint8_t sub = r.U8(4);
      // Puts 3, the kind of a picture, in the top byte: a bare index 5 becomes 0x3000005, the full
      // object number that GetPictureObject looks up. The -1 that means no source has to stay -1.
      if (sub != 5 && sub != 6 && r.I32(17) != -1) r.SetI32(17, r.I32(17) | 0x3000000);
      break;
    }
    default: break;
  }
}

std::string TKDXoggetto::GetName() const {
  const TKDXrecord& r = record_;
  // Names that name other objects (link markers, jumps) follow at most a few steps: objects naming each
  // other in a circle give an empty name instead of recursing without end.
  static thread_local int depth = 0;
  // A target that is missing, is this object or lies too deep gives an empty name, so a reference
  // then shows only its own prefix, such as "Image reference: ".
  auto nameOf = [this](ObjectNumber n) -> std::string {
    const TKDXoggetto* o = owner_ ? owner_->ObjectByNumber(n) : nullptr;
    if (!o || o == this || depth >= 8) return std::string();
    ++depth;
    std::string name = o->GetName();
    --depth;
    return name;
  };
  // Each kind keeps its name at its own offset and with its own limit, and SetName has to use the
  // same pair. The field is a length byte and then the text: 71 characters at 5 end at byte 76,
  // right before the number at 77.
  switch (kind_) {
    case testoHtml:
    case immagine:
    case mappaClic: return r.Str(5, 71);
    case internetLink: return r.Str(5, 127);
    case zipLink:
    case genLink:
    case mappaFrame: return r.Str(5, 79);
    case programma: return r.Str(5, 75);
    case stileParagrafo:
    case fontFace: return r.Str(5, 32);
    case keyword: return r.Str(0, 79);
    case custom: return r.Str(17, 40);
    case dbloc: return r.Str(17, 15);
    case inputStat:
    case inputDin:
    case bottoneCGI: return r.Str(17, 79);
    case inizioForm: return r.Str(17, 255);
    case immagineNew: return r.Str(28, 32);
    case speclink: {
      const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(r);
      switch (link.subType) {
        case SpecialLinkRecord::Jump:
          return link.targetWindow == SpecialLinkRecord::AnchorInPage ? std::string("--") : nameOf(link.target);
        case SpecialLinkRecord::CloseWindow: return "Close window: " + link.windowName;
        case SpecialLinkRecord::KeywordWindow: return "keywords window";
        case SpecialLinkRecord::PreviousPage: return "previous page";
        case SpecialLinkRecord::NextPage: return "next page";
        case SpecialLinkRecord::AutoImport: return "Auto import";
        case SpecialLinkRecord::CartItem: return "Add in shopping cart: ";
        default: return std::string();
      }
    }
    case shortObj: {
      const uint8_t sub = r.U8(4);
      const int32_t arg = r.I32(5);
      switch (sub) {
        case 10: return DecodeMarkupEscapes(TextOfStream(stream1_.get()));
        case 11:
        case 12: return AttributeText(stream2_.get(), 400);
        case 13: return nameOf(arg);
        case 14: return "Anchor: a" + std::to_string(arg);
        case 21: return "Image reference: " + nameOf(arg);
        case 22: return "Page or link reference: " + nameOf(arg);
        case 23: return "Put here the text of page #: " + nameOf(arg);
        case 24: return "Master object reference: " + nameOf(arg);
        case 25: return "X size";
        case 26: return "Y size";
        case 27:
        // The text of the first stream wins; the number stands in only when there is no such
        // stream.
        case 28: return stream1_ ? TextOfStream(stream1_.get()) : "File #" + std::to_string(arg);
        default: return std::string();
      }
    }
    default: return std::string();
  }
}

// Longer names are held to the room of the kind's field. Kinds whose name GetName makes up from
// other data, such as speclink and shortObj, have no field to write, and the call changes nothing.
void TKDXoggetto::SetName(const std::string& name) {
  TKDXrecord& r = Record();  // a keyword named "-" is a free slot
  switch (kind_) {
    case testoHtml:
    case immagine:
    case mappaClic: r.SetStr(5, 71, name); break;
    case internetLink: r.SetStr(5, 127, name); break;
    case zipLink:
    case genLink:
    case mappaFrame: r.SetStr(5, 79, name); break;
    case programma: r.SetStr(5, 75, name); break;
    case keyword: r.SetStr(0, 79, name); break;
    case custom: r.SetStr(17, 40, name); break;
    case dbloc: r.SetStr(17, 15, name); break;
    case inputStat:
    case inputDin:
    case bottoneCGI: r.SetStr(17, 79, name); break;
    case inizioForm: r.SetStr(17, 255, name); break;
    case immagineNew: r.SetStr(28, 32, name); break;
    case stileParagrafo:
    case fontFace: r.SetStr(5, 32, name); break;
    default: break;
  }
}

std::string TKDXoggetto::GetFileName() const {
  switch (kind_) {
    case zipLink:
    // For these two kinds the file name and the name that GetName returns are the same bytes, so
    // SetName changes the file name too, without making it unique.
    case genLink: return record_.Str(5, 79);
    case immagine:
    case mappaClic: return record_.Str(94, 75);
    case programma: return record_.Str(81, 127);
    default: return std::string();
  }
}

void TKDXoggetto::SetFileName(const std::string& path) {
  // This list has to match the cases of the switch below, whose default writes the field of
  // programma and relies on no other kind getting that far.
  if (kind_ != zipLink && kind_ != genLink && kind_ != immagine && kind_ != mappaClic && kind_ != programma) return;
  std::string name;
  // The owner picks a name that is unique in the document. Without one the path is cut to its bare
  // name, and a name is made up when nothing is left of it.
  if (owner_) {
    name = owner_->UniqueEmbeddedFileName(path);
  } else {
    name = BareFileName(path);
    if (name.empty()) name = TKDXset::MadeUpEmbeddedFileName(std::string());
  }
  switch (kind_) {
    case zipLink:
    case genLink: record_.SetStr(5, 79, name); break;
    case immagine:
    case mappaClic: record_.SetStr(94, 75, name); break;
    default: record_.SetStr(81, 127, name); break;
  }
}

void TKDXoggetto::KeepBareFileName() {
  int at = 0, room = 0;  // where GetFileName reads the name
  switch (kind_) {
    case zipLink:
    case genLink: at = 5, room = 79; break;
    case immagine:
    case mappaClic: at = 94, room = 75; break;
    default: return;
  }
  if (IsDeleted()) return;
  // The name differs from its bare form exactly when it holds a separator or is "." or "..". It is
  // looked at in place: every stored file and picture of a document being loaded passes here.
  const int len = std::min<int>(record_.U8(at), room);
  uint8_t copy[kRecordBytes];
  // Asks for the bytes up to the end of the name; when the record can't give them in place, they
  // are copied out instead.
  const uint8_t* bytes = record_.Held(at + 1 + len);
  if (!bytes) {
    record_.CopyTo(copy, at + 1 + len);
    bytes = copy;
  }
  const uint8_t* name = bytes + at + 1;
  const bool bare = !std::memchr(name, '/', size_t(len)) && !std::memchr(name, '\\', size_t(len)) &&
                    !(len == 1 && name[0] == '.') && !(len == 2 && name[0] == '.' && name[1] == '.');
  // A name such as "docs\a.png" goes through SetFileName, so with an owner it also becomes unique
  // in the document. A bare name is left untouched.
  if (!bare) SetFileName(GetFileName());
}

uint8_t TKDXoggetto::GetAlign() const { return kind_ == immagineNew ? record_.U8(13) : 4; }

// References come in two forms: a bare index, looked up with a kind fixed here, and a full object
// number with the kind in its top byte. Mixing them up would find the wrong object or none.
TKDXoggetto* TKDXoggetto::GetPictureObject() const {
  if (!owner_) return nullptr;
  const TKDXrecord& r = record_;
  switch (kind_) {
    case testoHtml: {
      const int32_t picture = PageColours::ReadFrom(r).backgroundPicture;
      return picture != -1 ? owner_->GetObject(immagine, picture) : nullptr;
    }
    case tabellaHtml:
      // The cast to unsigned keeps the shift from spreading the sign: -1 gives 0xFF, not -1. Only
      // a number whose top byte is 3, such as 0x3000005, leads to a picture.
      return (static_cast<uint32_t>(r.I32(207)) >> 24) == 3 ? owner_->GetObject(immagine, IndexOfNumber(r.I32(207)))
                                                            : nullptr;
    case immagineNew: return r.I32(0) != -1 ? owner_->GetObject(immagine, r.I32(0)) : nullptr;
    case inputStat: {
      const int32_t page = r.I32(108);
      // The object returned here is a page, not a picture, and only in status 18. The range check
      // admits an index alone, with nothing in the top byte.
      return Status() == 18 && page >= 0 && page < 0x1000000 ? owner_->GetObject(testoHtml, page) : nullptr;
    }
    case bottoneCGI: return owner_->ObjectByNumber(r.I32(177));
    case multiMedia: {
      const int32_t source = r.I32(17);
      // A number from 0 to 0xFFFFFF has no kind in its top byte. It is reported, and the lookup
      // still goes on with it.
      if (source >= 0 && source < 0x1000000) ShowInfo("bug in aux");
      return owner_->ObjectByNumber(source);
    }
    default: return nullptr;
  }
}

uint8_t TKDXoggetto::TableAlignment() const {
  if (kind_ != tabellaHtml) return 2;
  const uint8_t a = record_.U8(95);
  // Values other than 0, 1 and 3 come back as 2, which is also the answer for objects that are not
  // tables. A new table has 0 here.
  return (a == 0 || a == 1 || a == 3) ? a : 2;
}

}  // namespace vellum
