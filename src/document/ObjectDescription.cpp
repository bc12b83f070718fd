// One-line descriptions of document objects ("caption|hint") for the object lists and hints.
#include <string>

#include "common/NameText.h"
#include "common/system/ProgramProfile.h"
#include "document/SpecialLinkRecord.h"
#include "document/pagetext/StreamText.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"

namespace vellum {

namespace {

// Descriptions that name other objects (jumps, link markers, buttons) follow at most this many steps,
// so objects that name each other in a circle end with an empty text instead of recursing.
constexpr int kMaxDescriptionDepth = 8;

// Keeps what follows the last slash or backslash, so both path styles work: "pics/old\a.gif" gives
// "a.gif". A path without either comes back whole, and one that ends in a separator gives an empty
// string.
std::string FileNameOnly(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Takes the caption half of a "caption|hint" text; a text without a bar counts as all caption.
std::string UpToBar(const std::string& s) {
  const size_t bar = s.find('|');
  return bar == std::string::npos ? s : s.substr(0, bar);
}

// Holds the context of one GetDescription call: the page copy, the owner, the reading mode and the
// view flag stay fixed while Describe recurses, and only depth changes. Describe calls itself
// directly for buttons and reading-mode jumps, and through DescribeSpecialLink and
// DescribeSmallObject for jump targets and window objects. Each of these steps must pass depth +
// 1, or a circle of objects would recurse without end.
class Describer {
 public:
  Describer(const TKDXtesto* pageCopy, bool reading) : page_(pageCopy), reading_(reading) {}

  std::string Describe(const TKDXoggetto& o, int depth) {
    // The first object has depth 0, so a chain yields text for depths 0 to 8 and an empty string
    // after that. The comparisons with &o elsewhere stop only an object that names itself
    // directly; longer circles end here.
    if (depth > kMaxDescriptionDepth) return std::string();
    if (o.IsDeleted()) return "Undefined.";
    const TKDXrecord& r = o.Record();
    const std::string n = o.GetName();
    switch (o.Kind()) {
      case testoHtml:
        if (reading_) return n + "|Link to: " + n;
        return n + "|Link to: " + n + " (" + std::to_string(o.Index()) + ")";
      case internetLink: return DescribeLink(o, n);
      case zipLink:
      case genLink: {
        const std::string f = FileNameOnly(o.GetFileName());
        return f + "|Link to file: " + f;
      }
      case immagine:
      case mappaClic: return n;
      case speclink: {
        const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(r);
        // When reading, a jump is described as the page it leads to, without the wording about
        // windows and frames. A jump inside the current page, or one whose target isn't found,
        // gives an empty text.
        if (reading_ && link.subType == SpecialLinkRecord::Jump) {
          const TKDXoggetto* page = link.targetWindow == SpecialLinkRecord::AnchorInPage ? nullptr : Named(link.target);
          return page && page != &o ? Describe(*page, depth + 1) : std::string();
        }
        return DescribeSpecialLink(o, depth) + Preview(o);
      }
      case shortObj: return reading_ ? std::string() : DescribeSmallObject(o, depth);
      case custom: return n + "|Custom  " + n;
      case inputStat: {
        if (reading_) return std::string();
        static const char* const kNames[] = {"", "Edit box: ", "Password box: ", "File box: ", "Text box: ",
                                             "Invisible: ", "Radio button: ", "Check box: ", "List: ", "Combo list: "};
        const uint8_t sub = r.U8(4);
        // Keeps the index inside kNames, whose entry 0 is only a filler. Other sub-types, such as
        // 18 for an independent frame, have no description.
        if (sub < 1 || sub > 9) return std::string();
        std::string d = std::string(kNames[sub]) + n;
        if ((sub <= 3 && r.U8(180) != 0) || sub == 5 || sub == 6) d += "\r\n(" + r.Str(97, 79) + ")";
        return d + Preview(o);
      }
      case inputDin: {
        if (reading_) return std::string();
        switch (r.U8(4)) {
          case 1: return "Dyn edit box: " + n + Preview(o);
          case 11: return "Live list, server side" + Preview(o);
          case 12: return "HTML, server side" + Preview(o);
          default: return std::string();
        }
      }
      case bottoneCGI: {
        if (reading_) return std::string();
        std::string d = "Button";
        // The linked object's whole description replaces the word "Button", hint included. Without
        // a link, a button of sub-type 1 named "ok" reads "Button for submit: ok".
        if (const TKDXoggetto* link = Named(r.I32(181)); link && link != &o) d = Describe(*link, depth + 1);
        if (r.U8(4) == 1) d += " for submit";
        else if (r.U8(4) == 3) d += " for reset";
        if (!n.empty()) d += ": " + n;
        return d + Preview(o);
      }
      case inizioForm: return reading_ ? std::string() : "Form start: " + n + Preview(o);
      case multiMedia: return reading_ ? std::string() : DescribeMedia(o);
      default: return std::string();
    }
  }

 private:
  // An object a field names: a page-local reference through the page copy, else a document number.
  const TKDXoggetto* Named(int32_t number) const {
    // -1 means no object and must be caught before the lookups, since its top byte is 0xFF and it
    // would otherwise be taken as a document number.
    if (number == -1) return nullptr;
    // A top byte of 0x6F marks a page-local reference, for example 0x6F000002. It has meaning only
    // together with the page copy, so without one it resolves to nothing rather than being tried
    // as a document number.
    if ((static_cast<uint32_t>(number) >> 24) == 0x6F) return page_ ? page_->ObjectByReference(number) : nullptr;
    return Document() ? Document()->ObjectByNumber(number) : nullptr;
  }
  // The page copy's owner takes precedence; owner_ serves only when there is no page copy.
  TKDXset* Document() const { return page_ ? page_->Owner() : owner_; }

  // "\r\n----------\r\n" and the preview of the second stream, when that stream holds more than 5 bytes.
  static std::string Preview(const TKDXoggetto& o) {
    TMemoryStream* s = o.SecondStream();
    if (!s || s->Size() <= 5) return std::string();
    return "\r\n----------\r\n" + StreamTextPreview(s);
  }

  // Tries the text as a link to another document first, and only then by its prefix. For page 2
  // without a title in a file "b.x", the result is "b.x Pag.:2|Link to hypertext: b.x Pag.:2", or
  // "Link to: b.x (2)" when reading.
  std::string DescribeLink(const TKDXoggetto& o, const std::string& text) {
    std::string file;
    bool same = false;
    int32_t page = 0;  // not -2: a description never asks for a folder
    if (o.Owner() && o.Owner()->ParseDocumentLink(text, file, same, page)) {
      const std::string f = FileNameOnly(file);
      // A negative page number is looked up as page 0, because an object number needs a real
      // index; the fallback text still shows the number as parsed.
      const std::string title = LinkedDocPageTitle(file, MakeObjectNumber(testoHtml, page < 0 ? 0 : page));
      const std::string t = title.empty() ? std::to_string(page) : title;
      if (reading_) return "Link to: " + (title.empty() ? f + " (" + std::to_string(page) + ")" : title);
      return f + " Pag.:" + t + "|Link to hypertext: " + f + " Pag.:" + t;
    }
    if (text.rfind("mailto:", 0) == 0) {
      const std::string a = text.substr(7);
      return a + "|Link to e-mail: " + a;
    }
    if (text.rfind("prog:", 0) == 0 || text.rfind("run:", 0) == 0) return reading_ ? std::string() : text;
    return text + "|Link to: " + text;
  }

  std::string DescribeSpecialLink(const TKDXoggetto& o, int depth) {
    const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(o.Record());
    const std::string& window = link.windowName;
    switch (link.subType) {
      case SpecialLinkRecord::Jump: {
        const uint8_t target = link.targetWindow;
        const int32_t anchor = link.anchor;
        const TKDXoggetto* page = Named(link.target);
        std::string d;
        // Only the caption is taken, because d appears both before the bar and at the end of the
        // hint, and a second bar would break the "caption|hint" form. A jump in the current window
        // to page "Home" with index 3 gives "Home|Here we jump to the page: Home @3"; with anchor
        // 5 the end becomes "#a5 @3".
        if (target != SpecialLinkRecord::AnchorInPage && page && page != &o) d = UpToBar(Describe(*page, depth + 1));
        std::string text;
        if (target == SpecialLinkRecord::AnchorInPage) {
          text = "Here we jump in current page, to anchor: ";
        } else {
          text = d + "|Here we ";
          switch (target) {
            case SpecialLinkRecord::ReplaceCurrent: text += "replace current window with"; break;
            case SpecialLinkRecord::NamedWindow: text += "replace frame \"" + window + "\" with"; break;
            case SpecialLinkRecord::IndependentWindow: text += "create in independent window \"" + window + "\" "; break;
            case SpecialLinkRecord::NewBrowserWindow: text += "create new browser \"" + window + "\" "; break;
            case SpecialLinkRecord::Popup: text += "create in popup \"" + window + "\" "; break;
            case SpecialLinkRecord::CurrentWindow: text += "jump to"; break;
            default: break;
          }
          text += std::string(" ") + (link.appearAs == 1 ? "the frame set" : "the page") + ": " + d;
        }
        if (anchor != -1) text += " #a" + std::to_string(anchor);
        if (page) text += " @" + std::to_string(page->Index());
        return text;
      }
      case SpecialLinkRecord::CloseWindow: return "Close window: " + window + "|Close window: " + window;
      case SpecialLinkRecord::KeywordWindow: return "Keywords|Link to: keywords window";
      case SpecialLinkRecord::PreviousPage: return "previous page|Link to: previous page";
      case SpecialLinkRecord::NextPage: return "next page|Link to: next page";
      case SpecialLinkRecord::AutoImport: {
        if (!o.HasFirstStream()) return "Auto import";
        const std::string s = TextOfStream(o.FirstMemoryStream());
        return s + "|Auto import:" + s;
      }
      case SpecialLinkRecord::CartItem: {
        if (!o.HasFirstStream()) return std::string();
        const std::string x = "Add in shopping cart: " + TextOfStream(o.FirstMemoryStream());
        return x + "|" + x;
      }
      default: return std::string();
    }
  }

  std::string DescribeSmallObject(const TKDXoggetto& o, int depth) {
    const TKDXrecord& r = o.Record();
    // The meaning of offset 5 depends on the sub-type: an object reference for 13, a plain number
    // in the text for 14 and 15, and an object number for 21 to 24.
    const int32_t arg = r.I32(5);
    switch (r.U8(4)) {
      // Annotations are stored HTML-escaped, so they are decoded for display. An author line, when
      // stored, stays at the front of the text.
      case 10: return DecodeMarkupEscapes(TextOfStream(o.FirstMemoryStream()));
      case 11:
      case 12: return StreamTextPreview(o.SecondStream());
      case 13: {
        const TKDXoggetto* named = Named(arg);
        return named && named != &o ? Describe(*named, depth + 1) : std::string();
      }
      case 14: return "Anchor: a" + std::to_string(arg);
      case 15: return "Link" + std::to_string(arg);
      case 21:
      case 22:
      case 23:
      case 24: {
        static const char* const kLabels[] = {"Image reference:", "Page or link reference:",
                                              "Put here the text of page #:", "Master object reference:"};
        // The case labels limit the sub-type to 21 to 24, which gives indexes 0 to 3. A new label
        // here needs its own entry in kLabels.
        std::string d = kLabels[r.U8(4) - 21];
        if (HasView) {
          // These numbers are looked up in the owner's WrapperSet, not through Named, so neither
          // the page copy nor the object's own document is searched.
          const TKDXset* doc = o.Owner() ? o.Owner()->WrapperSet : nullptr;
          const TKDXoggetto* named = doc ? doc->ObjectByNumber(arg) : nullptr;
          d += " " + (named ? named->GetName() : std::string());
        }
        return d;
      }
      case 25: return "X size";
      case 26: return "Y size";
      case 27:
      case 28:
        // The first stream's text wins; without that stream the number stands in, as in
        // "Parameter: #12".
        return std::string(r.U8(4) == 27 ? "Parameter: " : "File: ") +
               (o.HasFirstStream() ? TextOfStream(o.FirstMemoryStream()) : "#" + std::to_string(arg));
      default: return std::string();
    }
  }

  std::string DescribeMedia(const TKDXoggetto& o) {
    const TKDXrecord& r = o.Record();
    const uint8_t sub = r.U8(4);
    const TKDXset* doc = o.Owner();
    // Offset 17 holds the number of the stored media file, -1 for none. Only sub-types 1 to 4 use
    // this result.
    const TKDXoggetto* source = doc && r.I32(17) != -1 ? doc->ObjectByNumber(r.I32(17)) : nullptr;
    switch (sub) {
      case 1:
      case 2:
      case 3:
      case 4: {
        std::string d = sub <= 2 ? "Sound: " : "Video: ";
        if (source) d += "\r\n(" + FileNameOnly(source->GetFileName()) + ")";
        return d;
      }
      case 5: return "Java / ActiveX / Embed: \r\n" + StreamTextPreview(o.SecondStream());
      case 6: {
        // For a prototype instance the same field holds the prototype's number. It is reduced to
        // an index and looked up among the custom objects, and a deleted prototype is left
        // unnamed.
        const TKDXoggetto* c = doc ? doc->GetObject(custom, IndexOfNumber(r.I32(17))) : nullptr;
        std::string d = "Custom ";
        if (c && !c->IsDeleted()) d += "\r\n(" + c->GetName() + ")";
        return d;
      }
      default: return std::string();
    }
  }

 public:
  // Set by GetDescription before Describe runs. Left null and without a page copy, Named finds no
  // document object.
  TKDXset* owner_ = nullptr;
  bool HasView = false;

 private:
  const TKDXtesto* page_;
  bool reading_;
};

}  // namespace

// The program profile is read anew on each call, so a description follows the profile in force at
// that moment. A null pageCopy is allowed: document numbers then resolve through owner_, while
// page-local references stay unresolved.
std::string TKDXoggetto::GetDescription(const TKDXtesto* pageCopy, bool hasView) const {
  Describer d(pageCopy, CurrentProgramProfile() == ProgramProfile::Reading);
  d.owner_ = owner_;
  d.HasView = hasView;
  return d.Describe(*this, 0);
}

}  // namespace vellum
