// The character-format half of a box's text attributes: colour, font, size, style bits and position of
// the selection, links, the getters the tool bars read, and styles compared with and filled from them.
#include <algorithm>

#include "common/ColorDisplayName.h"
#include "common/HexText.h"
#include "common/Messages.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "text/StyleRecord.h"
#include "textbox/formats/TKDXTextAttributes.h"

namespace vellum {

namespace {

// Changes one character attribute at a time, on the selection or, without one, in the pending
// typing values. Each setter hands ApplyValue a field and a small function that edits a TMyFont;
// ApplyValue records the step, rewrites the formats involved and chooses how much has to be laid
// out again. Records point into their paragraph's format list by index, and a character without a
// valid index shows the last format before it, so edits work on runs rather than on single
// characters. Links sit in the records, apart from the formats. The getters lay the pending values
// over the format found at the caret or selection start.
bool OwnFormat(const TKDXparag& p, const TKDXcharRec& r) {
  return r.format >= 0 && r.format < static_cast<int32_t>(p.Formats().size());
}

// One field copied from a font into a format through the format's setter, which keeps it as an override
// only when it differs from the base style.
template <typename Format, typename F>
void SetField(Format& f, F field, const TMyFont& v) {
  switch (field) {
    case F::Color: f.SetColor(v.Color); break;
    case F::Name: f.SetFontName(v.Name); break;
    case F::Size: f.SetSize(v.Size); break;
    case F::Style: f.SetStyle(v.Style); break;
    case F::Position: f.SetPosition(v.Position); break;
  }
}

// Compares the field in play and ignores the others, so a difference in size does not make a
// colour command split a run.
template <typename F>
bool SameField(F field, const TMyFont& a, const TMyFont& b) {
  switch (field) {
    case F::Color: return a.Color == b.Color;
    case F::Name: return a.Name == b.Name;
    case F::Size: return a.Size == b.Size;
    case F::Style: return a.Style == b.Style;
    case F::Position: return a.Position == b.Position;
  }
  // Reached for a value outside the enumeration; "same" means ApplyValue adds no format on its
  // account.
  return true;
}

// Works between plain fonts, unlike SetField. ApplyValue uses it to put one old value back into
// working_ while the other fields stay as the last changed run left them.
template <typename F>
void CopyField(F field, TMyFont& to, const TMyFont& from) {
  switch (field) {
    case F::Color: to.Color = from.Color; break;
    case F::Name: to.Name = from.Name; break;
    case F::Size: to.Size = from.Size; break;
    case F::Style: to.Style = from.Style; break;
    case F::Position: to.Position = from.Position; break;
  }
}

}  // namespace

// The one path for all character values. apply must give the same result when run twice on a font,
// because the start character can be changed by give and then once more by changeOwn.
template <typename Apply>
void TKDXTextAttributes::ApplyValue(Field field, const std::string& caption, bool alwaysStart, Apply apply) {
  typingRun_ = deletionRun_ = false;
  // Without a selection no text changes and no step is recorded: the value waits in Pending for
  // the next typed character. apply starts from the font with earlier pending values included, so
  // bold followed by italic leaves both bits set.
  if (!box_.SelExists) {
    TMyFont f = CurrentWithPending();
    apply(f);
    switch (field) {
      case Field::Color: Pending.hasColor = true, Pending.color = f.Color; break;
      case Field::Name: Pending.hasName = true, Pending.name = f.Name; break;
      case Field::Size: Pending.hasSize = true, Pending.size = f.Size; break;
      case Field::Style: Pending.hasStyle = true, Pending.style = f.Style; break;
      case Field::Position: Pending.hasPosition = true, Pending.position = f.Position; break;
    }
    return;
  }
  ClearPendingFormat();
  MakeUndoStep(caption);
  UpdateLock lock(box_);
  int32_t link = -1;
  TMyFont oldEnd;
  // Read before anything changes: the character after the selection may inherit its look from a
  // run that is about to be rewritten.
  FormatAt(oldEnd, link, fcSelEnd);
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  TKDXparag* ps = box_.Paragraph(s.paragraph);
  TKDXparag* pe = box_.Paragraph(e.paragraph);
  if (!ps || !pe) return;

  // A format's own value of the field changes; the others stay.
  auto change = [&](auto& format) {
    // Starting from the format's own look lets a relative change work run by run: adding one style
    // bit keeps whatever other bits each run has.
    TMyFont v = format.AsMyFont();
    apply(v);
    SetField(format, field, v);
  };
  // A character without an own format gets one equal to font; one with it takes font's value.
  auto give = [&](TKDXparag& p, int32_t i, const TMyFont& font) {
    auto& recs = p.Records();
    // A selection end past the last record has no character to protect, so it is passed over.
    if (i < 0 || i >= static_cast<int32_t>(recs.size())) return;
    const TKDXcharRec r = recs[static_cast<size_t>(i)];
    if (OwnFormat(p, r)) {
      SetField(p.Formats()[static_cast<size_t>(r.format)], field, font);
    } else {
      // The new format rests on the paragraph's base style, which is set before the font is
      // assigned over it.
      TKDXFontStyle n;
      n.SetBaseStyle(p.Format().Base());
      n.Assign(font);
      recs.SetFormat(i, p.AddFormat(n));
    }
  };
  // Every own format of p in [from, to) takes its new value; the last one is loaded into working.
  auto changeOwn = [&](TKDXparag& p, int32_t from, int32_t to) {
    const int32_t n = static_cast<int32_t>(p.Records().size());
    for (int32_t i = std::max(from, 0); i < std::min(to, n); ++i) {
      const TKDXcharRec& r = p.Records()[static_cast<size_t>(i)];
      // Characters that inherit need no edit, since they follow the run before them.
      if (!OwnFormat(p, r)) continue;
      TKDXFontStyle& f = p.Formats()[static_cast<size_t>(r.format)];
      change(f);
      working_ = f.AsMyFont();
    }
  };

  // The start character: the format it shows now, with the new value.
  const int32_t nStart = static_cast<int32_t>(ps->Records().size());
  // The start character's look is resolved as FormatAt does it: the paragraph's format first, then
  // the last own format at or before the position.
  working_ = ps->Format().AsMyFont();
  const auto own = [&](int32_t f) { return f >= 0 && f < static_cast<int32_t>(ps->Formats().size()); };
  const int32_t startFormat = ps->Records().LastFormatAtOrBefore(s.character, own);
  if (own(startFormat)) working_ = ps->Formats()[static_cast<size_t>(startFormat)].AsMyFont();
  const TMyFont oldStart = working_;
  apply(working_);
  // A start that already has the value gets no new format unless alwaysStart asks for one. In
  // plain "abcdef" with "bc" made red, b gets a red format here and c inherits it.
  if (alwaysStart || !SameField(field, oldStart, working_)) give(*ps, s.character, working_);

  if (s.paragraph == e.paragraph) {
    changeOwn(*ps, s.character, e.character);
  } else {
    // The first paragraph's own format stays as it is, because text before the selection may still
    // show it; the end record counts among the records changed.
    changeOwn(*ps, s.character, nStart);
    for (int32_t i = s.paragraph + 1; i < e.paragraph; ++i) {
      TKDXparag* p = box_.Paragraph(i);
      if (!p) continue;
      // Wholly selected paragraphs need no walk over their records: the paragraph format and each
      // format in the list change.
      change(p->Format());
      for (TKDXFontStyle& f : p->Formats()) change(f);
    }
    // Leading characters of the last paragraph without a format of their own show the paragraph's,
    // so that changes too. working_ is loaded afterwards, then replaced by the last own format in
    // the range if there is one.
    change(pe->Format());
    working_ = pe->Format().AsMyFont();
    changeOwn(*pe, 0, e.character);
  }
  // The text after the selection keeps its look.
  TMyFont changedEnd = oldEnd;
  // Asks whether the new value would alter the end character's old look. In the "abcdef" example d
  // was black and would now inherit red, so it gets a format with black put back.
  apply(changedEnd);
  CopyField(field, working_, oldEnd);
  if (!SameField(field, oldEnd, changedEnd)) give(*pe, e.character, working_);

  if (field == Field::Color && s.paragraph == e.paragraph) {
    // A colour moves nothing: the lines holding the range are painted again, the others keep their breaks.
    const int32_t length = std::max(e.character - s.character, 0);
    // Described as so many characters replaced by as many: a range from 3 to 8 is start 3, five
    // out, five in.
    box_.RelayoutEditedParagraph(s.paragraph, {s.character, length, length, false});
    return;
  }
  if (field != Field::Color) {
    // Read again, the paragraphs are laid out and painted where they stand: only the caret is put back.
    box_.ReloadParagraphs(s.paragraph, e.paragraph);
    box_.RefreshCaret();
    return;
  }
  box_.RelayoutParagraphsAndCaret(s.paragraph, e.paragraph);
}

void TKDXTextAttributes::ApplyColor(int32_t colour) {
  ApplyValue(Field::Color, "Apply color " + ColorDisplayName(static_cast<uint32_t>(colour)), false,
             [colour](TMyFont& f) { f.Color = colour; });
}

void TKDXTextAttributes::ApplyFontName(const std::string& name) {
  ApplyValue(Field::Name, "Apply font " + name, false, [&name](TMyFont& f) { f.Name = name; });
}

void TKDXTextAttributes::ApplyFontSize(int32_t size) {
  ApplyValue(Field::Size, "Apply font size " + std::to_string(size), false, [size](TMyFont& f) { f.Size = size; });
}

void TKDXTextAttributes::ApplyStyleBits(uint8_t bits) {
  ApplyValue(Field::Style, "Apply font style: " + FontStyleLabel(bits), false, [bits](TMyFont& f) { f.Style = bits; });
}

// Clearing wins where both masks name a bit: style 1 with set 2 and clear 1 gives (1 | 2) & ~1 =
// 2. Bits in neither mask keep each run's own value, unlike ApplyStyleBits, which replaces them
// all.
void TKDXTextAttributes::ApplyFontStyle(uint8_t set, uint8_t clear) {
  ApplyValue(Field::Style, "Apply font style: ", true,
             [set, clear](TMyFont& f) { f.Style = static_cast<uint8_t>((f.Style | set) & ~clear); });
}

void TKDXTextAttributes::ApplyPosition(uint8_t position) {
  static const char* names[] = {"Normal", "Subscript", "Superscript"};
  // Has to stay ahead of the lookup in names, which holds three entries.
  if (position > vpRaised) return;
  ApplyValue(Field::Position, std::string("Apply font ") + names[position], false,
             [position](TMyFont& f) { f.Position = position; });
}

// ---------------------------------------------------------------------------------------------- links

namespace {

// The records of paragraph i (of n records) a link on the selection s..e goes on: a selection inside
// one paragraph stops at its end; otherwise the paragraph-end record is linked too.
std::pair<int32_t, int32_t> LinkRange(const ParaChar& s, const ParaChar& e, int32_t i, int32_t n) {
  // With six records per paragraph, a selection from (2,3) to (4,2) gives records 3 to 6 in
  // paragraph 2, 0 to 6 in paragraph 3 and 0 to 2 in paragraph 4, upper bounds excluded. Limiting
  // the start to n - 1 keeps the end record in reach; without records the range is empty.
  const int32_t from = i == s.paragraph ? std::min(s.character, n - 1) : 0;
  const int32_t to = i == e.paragraph ? e.character : n;
  return {std::max(from, 0), std::min(to, n)};
}

}  // namespace

void TKDXTextAttributes::InsertLink(TKDXoggetto* object) {
  typingRun_ = deletionRun_ = false;
  if (!box_.SelExists) {
    ShowWarning("Selection must exists!");
    return;
  }
  ClearPendingFormat();
  MakeUndoStep("Insert link ");  // taking a link away is the same command given no link: one caption for both
  UpdateLock lock(box_);
  TKDXtesto* page = box_.ClipPageText();
  // With a page the records hold a reference obtained for it, without one the object's number; -1
  // takes the link away.
  const int32_t id = object ? (page ? ReferenceFrom(*object, page) : object->Number()) : -1;
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  for (int32_t i = s.paragraph; i <= e.paragraph; ++i) {
    TKDXparag* p = box_.Paragraph(i);
    if (!p) continue;
    auto& recs = p->Records();
    const auto [from, to] = LinkRange(s, e, i, static_cast<int32_t>(recs.size()));
    if (from < to) recs.SetLinks(from, to, id);
  }
  // A link can have its own size and style, so the text is read again and not just repainted.
  box_.ReloadParagraphs(s.paragraph, e.paragraph);
  box_.RefreshCaret();
}

// A null object asks the opposite question: whether the whole selection is free of links.
bool TKDXTextAttributes::SelectionIsLinkTo(const TKDXoggetto* object) const {
  if (!box_.SelExists) return false;
  const TKDXtesto* page = box_.ClipPageText();
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  for (int32_t i = s.paragraph; i <= e.paragraph; ++i) {
    const TKDXparag* p = box_.Paragraph(i);
    if (!p) continue;
    const CharRecords& recs = p->Records();
    const auto [from, to] = LinkRange(s, e, i, static_cast<int32_t>(recs.size()));
    for (int32_t c = from; c < to; ++c) {
      const int32_t ref = recs.Link(c);
      // For an object, a missing page, an unlinked record or another target ends the search; for
      // null, one linked record does.
      if (object ? !page || ref < 0 || page->ObjectByReference(ref) != object : ref >= 0) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------- getters

TMyFont TKDXTextAttributes::CurrentWithPending() const {
  TMyFont f;
  int32_t link = -1;
  CurrentFormat(f, link);
  // Laid on last, so a value chosen but not yet typed wins over the text's.
  Pending.ApplyTo(f);
  return f;
}

// Each getter looks the format up afresh, so a caller wanting several values pays less with
// AssignTo.
int32_t TKDXTextAttributes::GetColor() const { return CurrentWithPending().Color; }
std::string TKDXTextAttributes::GetFontName() const { return CurrentWithPending().Name; }
int32_t TKDXTextAttributes::GetSize() const { return CurrentWithPending().Size; }
uint8_t TKDXTextAttributes::GetStyleBits() const { return CurrentWithPending().Style; }
uint8_t TKDXTextAttributes::GetPosition() const { return CurrentWithPending().Position; }

TKDXoggetto* TKDXTextAttributes::GetLink() const {
  TMyFont f;
  int32_t link = -1;
  // The link is that of the selection's first character or, without a selection, of the character
  // typed text would follow. Pending values play no part.
  if (!CurrentFormat(f, link) || link < 0) return nullptr;
  TKDXtesto* page = box_.ClipPageText();
  return page ? page->ObjectByReference(link) : nullptr;
}

// ---------------------------------------------------------------------------------------------- styles

void TKDXTextAttributes::CopyFontToStyle(TKDXoggetto& style) const {
  const TMyFont f = CurrentWithPending();
  uint8_t* r = style.Record().Data();
  stylerec::SetFontName(r, f.Name);
  stylerec::SetFontSize(r, static_cast<int16_t>(f.Size));
  stylerec::SetColor(r, f.Color);
  stylerec::SetFontStyle(r, f.Style);
  // Position is not carried over: a style filled from superscript text is still written as normal.
  stylerec::SetPosition(r, vpNormal);
}

bool TKDXTextAttributes::DiffersFromStyle(const std::string& name) const {
  TMyFont f;
  int32_t link = -1;
  const TKDXparag* p = CurrentFormat(f, link);
  Pending.ApplyTo(f);
  TKDXset* doc = box_.ClipDocument();
  const TKDXoggetto* style = doc ? doc->StyleByName(name) : nullptr;
  // Without a caret paragraph or a style of that name there is nothing to match, which counts as
  // different.
  if (!p || !style) return true;
  const uint8_t* r = style->Record().Data();
  const auto& o = p->Format().Values();
  // An override set on the paragraph counts as a difference even when the visible character values
  // agree with the style.
  const bool overrides = o.color.set || o.name.set || o.size.set || o.style.set || o.position.set || o.reserved.set ||
                         o.alignment.set || o.numbering.set || o.unit.set || o.lineHeight.set || o.firstIndent.set ||
                         o.left.set || o.right.set || o.above.set || o.below.set || o.linkColor.set || o.linkSize.set ||
                         o.linkStyle.set;
  const bool same = stylerec::FontSize(r) == f.Size && stylerec::Color(r) == f.Color && stylerec::FontName(r) == f.Name &&
                    stylerec::FontStyle(r) == f.Style && stylerec::Position(r) == f.Position;
  return !same || overrides;
}

// ---------------------------------------------------------------------------------------------- assignments

void TKDXTextAttributes::Assign(const TMyFont& font, bool withPosition) {
  // With a selection each of these calls records its own undo step, so one Assign takes several
  // undos to reverse.
  ApplyColor(font.Color);
  ApplyFontName(font.Name);
  ApplyStyleBits(font.Style);
  ApplyFontSize(font.Size);
  if (withPosition) ApplyPosition(font.Position);
}

void TKDXTextAttributes::Assign(const TKDXTextAttributes& source) {
  TMyFont f;
  // Font and link are both read before the first setter runs, so changes made here cannot alter
  // what is copied.
  source.AssignTo(f);
  TKDXoggetto* link = source.GetLink();
  Assign(f, true);
  // A null link takes links off the selection; InsertLink needs a selection, whereas the font
  // values can also wait in Pending.
  InsertLink(link);
}

void TKDXTextAttributes::AssignTo(TMyFont& font) const { font = CurrentWithPending(); }

}  // namespace vellum
