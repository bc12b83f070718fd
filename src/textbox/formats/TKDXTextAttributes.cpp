// The editing commands of a box over its paragraphs, their undo steps, and the typing format.
#include "textbox/formats/TKDXTextAttributes.h"

#include <algorithm>

#include "common/UnitOfMeasure.h"
#include "common/Messages.h"
#include "document/TKDXoggetto.h"
#include "document/undo/TKDXundoList.h"
#include "text/ParagraphMarkup.h"
#include "textbox/undo/KeyEditLog.h"

namespace vellum {

namespace {
// Edits a box's text: typing, splitting and joining paragraphs, deleting, replacing, and inserting
// objects or an index. A command settles its undo step, takes the update lock, reads the format at
// a position with FormatAt, changes text and records together, then lays out and places the caret.
// Successive keys share a step while their run lasts, tracked by two flags and the undo list's
// generation. working_ carries the format from FormatAt to the methods that measure or create
// text, so it must be loaded before they are called. Objects belong to list slots reached by
// index, which is why slots are emptied rather than removed.
int32_t TextLength(const TKDXparag& p) { return static_cast<int32_t>(p.Text().size()); }
// A record's -1, or an index past the list, counts as having no format of its own.
bool ValidFormat(const TKDXparag& p, int32_t f) { return f >= 0 && f < static_cast<int32_t>(p.Formats().size()); }
bool ValidObject(const TKDXparag& p, int32_t o) { return o >= 0 && o < static_cast<int32_t>(p.Objects().size()); }
// The paragraph shows spelling marks under some of its characters.
bool ShowsMarks(const TKDXparag& p) { return p.Marks.find('!') != std::string::npos; }

TKDXFontStyle StyleFrom(const TKDXparag& p, const TMyFont& f) {
  TKDXFontStyle s;
  s.SetBaseStyle(p.Format().Base());
  s.Assign(f);
  return s;
}
}  // namespace

// The flags tell a chosen value from none: a pending colour of 0 is applied, an unset one leaves f
// as it was.
void PendingFormat::ApplyTo(TMyFont& f) const {
  if (hasColor) f.Color = color;
  if (hasSize) f.Size = size;
  if (hasName) f.Name = name;
  if (hasStyle) f.Style = style;
  if (hasPosition) f.Position = position;
}

// For commands outside this class, such as the paragraph commands, that must not be merged into a
// typing step.
void TKDXTextAttributes::EndRuns() {
  BreakRuns();
  ClearPendingFormat();
}

void TKDXTextAttributes::MakeUndoStep(const std::string& caption) { box_.RecordStep(StepKind::Paragraphs, caption); }

// ---------------------------------------------------------------------------------------------- formats

TKDXparag* TKDXTextAttributes::FormatAt(TMyFont& working, int32_t& link, int32_t code) const {
  // Returns the paragraph, or nullptr for an unknown code or a missing paragraph, and then leaves
  // both outputs untouched; callers therefore set link to -1 beforehand.
  ParaChar at;
  switch (code) {
    // At a paragraph's start this gives -1, a position without a link.
    case fcBeforeCaret: at = box_.CaretParaChar(); --at.character; break;
    case fcAtCaret: at = box_.CaretParaChar(); break;
    case fcAfterCaret: at = box_.CaretParaChar(); ++at.character; break;
    case fcBeforeSelStart: at = box_.GetSelStart(); --at.character; break;
    case fcSelStart: at = box_.GetSelStart(); break;
    case fcSelEnd: at = box_.GetSelEnd(); break;
    case fcBeforeSelEnd: at = box_.GetSelEnd(); --at.character; break;
    default: return nullptr;
  }
  TKDXparag* p = box_.Paragraph(at.paragraph);
  if (!p) return nullptr;
  working = p->Format().AsMyFont();
  const auto& recs = p->Records();
  const int32_t n = static_cast<int32_t>(recs.size());
  // A link is read from the very record, whereas a format is inherited from earlier characters.
  link = at.character < 0 || at.character >= n ? -1 : recs[static_cast<size_t>(at.character)].link;
  // The last format a character at or before the position took, looked up run by run: a key in a
  // paragraph of millions of characters takes no walk back over them.
  const int32_t f = recs.LastFormatAtOrBefore(at.character, [&](int32_t v) { return ValidFormat(*p, v); });
  if (ValidFormat(*p, f)) working = p->Formats()[static_cast<size_t>(f)].AsMyFont();
  return p;
}

TKDXparag* TKDXTextAttributes::CurrentFormat(TMyFont& working, int32_t& link) const {
  // With a selection its first character speaks for the whole, even if later ones look different.
  if (box_.SelExists) return FormatAt(working, link, fcSelStart);
  return FormatAt(working, link, TypingCode());
}

// Where typed text takes its format from: the character before the caret, or, at a paragraph's start
// where there is none, the character the caret stands before (a formatted heading stays formatted).
int32_t TKDXTextAttributes::TypingCode() const { return box_.CaretParaChar().character > 0 ? fcBeforeCaret : fcAtCaret; }

std::string TKDXTextAttributes::GetSelText() const {
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  if (s.paragraph < 0 || e.paragraph < 0) return {};
  auto part = [&](int32_t i, int32_t from, int32_t to) -> std::string {
    const TKDXparag* p = box_.Paragraph(i);
    if (!p) return {};
    const int32_t n = TextLength(*p);
    from = std::clamp(from, 0, n);
    // A negative end means through the end of the paragraph; other ends are held between from and
    // the length.
    to = to < 0 ? n : std::clamp(to, from, n);
    return p->Text().substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  };
  if (s.paragraph == e.paragraph) return part(s.paragraph, s.character, e.character);
  std::string out = part(s.paragraph, s.character, -1);
  for (int32_t i = s.paragraph + 1; i < e.paragraph; ++i) out += part(i, 0, -1);
  return out + part(e.paragraph, 0, e.character);
}

// ---------------------------------------------------------------------------------------------- helpers

void TKDXTextAttributes::FreeChars(TKDXparag& p, int32_t from, int32_t to) {
  // Lets go of the inline objects in the range but leaves the characters, which the caller then
  // erases or overwrites.
  from = std::max(from, 0);
  to = std::min(to, TextLength(p));
  p.Records().ForEachObject(from, to, [&](int32_t, int32_t object) {
    if (!ValidObject(p, object)) return;
    int32_t& slot = p.Objects()[static_cast<size_t>(object)];
    // An emptied slot is skipped, so no view is freed twice. The slot stays in the list because
    // other records refer to later slots by index.
    if (slot >= 0) box_.FreeInlineObject(slot);
    slot = -1;
  });
  p.Records().SetObjects(from, to, -1);
}

// Called before an erase, with the look character i has at that moment. If b in "abc" is bold and
// c inherits it, erasing b would turn c plain; c gets its own bold format first. Without a
// character at i there is nothing to keep.
void TKDXTextAttributes::KeepLook(TKDXparag& p, int32_t i, const TMyFont& f) {
  if (i < 0 || i >= TextLength(p)) return;
  if (!ValidFormat(p, p.Records().Format(i))) p.Records().SetFormat(i, p.AddFormat(StyleFrom(p, f)));
}

// Fills in the size of a single new character so that the paragraph need not be read again. The
// font comes from working_, which has to hold the character's look already; without a measurer the
// record stays as it is.
void TKDXTextAttributes::MeasureRecord(TKDXparag& p, TKDXcharRec& rec, int32_t c, unsigned char ch,
                                       unsigned char prev) const {
  TextMeasurer* m = p.Box() ? p.Box()->measurer : nullptr;
  if (!m) return;
  TMyFont f = working_;
  // Linked text is measured as it is shown: the paragraph's link bits are added to the style, and
  // a link size above 0 replaces the font's.
  if (rec.link >= 0) {
    f.Style = static_cast<uint8_t>(f.Style | (p.Format().LinkStyle() & 0x0F));
    f.Color = p.Format().LinkColor();
    if (p.Format().LinkSize() > 0) f.Size = p.Format().LinkSize();
  }
  m->SetFont(f);
  const TextMetrics tm = m->Metrics();
  int32_t h = tm.height, a = tm.ascent;
  // Lowered text needs room below the line: a height of 20 becomes 30 and the ascent stays.
  if (f.Position == vpLowered) h += h / 2;
  else if (f.Position == vpRaised) a += h / 2;
  rec.height = h;
  rec.ascent = a;
  // Without an own format the pair with the previous character is measured, so kerning is kept.
  rec.width = rec.layoutWidth = (!ValidFormat(p, rec.format) && c > 0) ? m->CharWidth(prev, ch) : m->CharWidth(0, ch);
}

void TKDXTextAttributes::CaretBlinks() {
  // A selection has no blinking caret, so nothing happens while one exists.
  if (box_.CaretAllowed() && !box_.SelExists) {
    box_.SetCaretBlinking(true);
    box_.SetCaret(box_.CaretPos());
  }
}

// At the start of a paragraph or after a space a double quote becomes 147, and after a letter 148;
// single quotes become 145 and 146 likewise. With the option off the character passes unchanged.
unsigned char TKDXTextAttributes::TypographicQuote(const TKDXparag& p, int32_t c, unsigned char ch) const {
  if ((ch != '"' && ch != '\'') || !box_.AutoEngQuote()) return ch;
  const auto before = c > 0 ? static_cast<unsigned char>(p.Text()[static_cast<size_t>(c) - 1]) : 0;
  const bool opening = c == 0 || before == ' ' || before == 146 || before == 148;
  if (ch == '"') return opening ? 147 : 148;
  return opening ? 145 : 146;
}

// ---------------------------------------------------------------------------------------------- typing

bool TKDXTextAttributes::RunStepNewest() const { return runGeneration_ == TKDXundoList::Generation(); }

// Has to follow RecordStep directly, so that the generation noted is the one that step left
// behind.
void TKDXTextAttributes::RunStepRecorded() { runGeneration_ = TKDXundoList::Generation(); }

bool TKDXTextAttributes::InsertChar(unsigned char ch) {
  deletionRun_ = false;
  bool newStep = false;
  if (!TypingRun()) {
    // The deletion records a step of its own, so undo first takes back the typed text and then
    // restores the selection.
    if (box_.SelExists) DeleteSelection();
    newStep = true;
  }
  ParaChar pc = box_.CaretParaChar();
  if (box_.IsTableParagraph(pc.paragraph)) {
    // A table keeps its paragraph to itself: the character goes into a new paragraph beside it.
    const bool before = pc.character == 0;
    // Splitting at position 0 leaves an empty paragraph above the table, hence the move up;
    // otherwise the new paragraph below is the one to type in.
    InsertParagraph();
    if (before) box_.MoveCaretUp();
    pc = box_.CaretParaChar();
  }
  // Set this late because DeleteSelection and InsertParagraph both switch it off.
  typingRun_ = true;
  // The run's step keeps the keys typed, not the paragraph they go into; keys its log cannot hold start
  // a step of their own.
  const KeyEditLog* open = newStep ? nullptr : box_.OpenEditLog();
  if (newStep || (open && !open->Takes(pc.paragraph))) {
    box_.RecordStep(StepKind::Edits, "Text insertion");
    RunStepRecorded();
  }
  UpdateLock lock(box_);
  int32_t link = -1;
  TKDXparag* p = FormatAt(working_, link, TypingCode());
  if (!p) return true;
  const int32_t c = std::clamp(pc.character, 0, TextLength(*p));
  // Noted before the insertion, while the paragraph still has the text that position c refers to.
  if (KeyEditLog* log = box_.OpenEditLog()) log->NoteInsertion(*p, pc.paragraph, c);
  TKDXcharRec rec;
  // The format index of the record about to be pushed one place to the right.
  const int32_t format1 = p->Records().Format(c);
  // With bold pending in plain "abc" and the caret after b, the new character gets the bold format
  // and c a plain one, or c would inherit bold. Later keys find bold on the character before the
  // caret, so Pending can be cleared.
  if (Pending.Any()) {
    const TMyFont former = working_;
    Pending.ApplyTo(working_);
    rec.format = p->AddFormat(StyleFrom(*p, working_));
    if (!ValidFormat(*p, format1)) p->Records().SetFormat(c, p->AddFormat(StyleFrom(*p, former)));
    ClearPendingFormat();
  } else if (c == 0 && ValidFormat(*p, format1)) {
    // At the start, the new character takes over the format run of the one it now precedes.
    rec.format = format1;
    // The character pushed right gives up its index and inherits from the new one, so the two
    // remain one run.
    p->Records().SetFormat(c, -1);
  }
  // Text typed after a linked character continues the link; at position 0 the record found there
  // decides.
  rec.link = p->Records()[static_cast<size_t>(std::max(c - 1, 0))].link;
  rec.object = -1;
  ch = TypographicQuote(*p, c, ch);
  const unsigned char prev = c > 0 ? static_cast<unsigned char>(p->Text()[static_cast<size_t>(c) - 1]) : 0;
  MeasureRecord(*p, rec, c, ch, prev);
  // Asked before the insertion, which may change the marks, and handed to the layout with the
  // edit: nothing out, one in.
  const bool marked = ShowsMarks(*p);
  p->InsertChar(c, ch, rec);
  box_.RelayoutEditedParagraph(pc.paragraph, {c, 0, 1, marked});
  return true;
}

void TKDXTextAttributes::InsertParagraph() {
  if (box_.SelExists) DeleteSelection();
  MakeUndoStep("Paragraph insertion");
  typingRun_ = deletionRun_ = false;
  ClearPendingFormat();
  UpdateLock lock(box_);
  const ParaChar pc = box_.CaretParaChar();
  int32_t link = -1;
  // Reads the character before the caret; at a paragraph's start there is none, and the
  // paragraph's own format is taken.
  TKDXparag* old = FormatAt(working_, link, fcBeforeCaret);
  if (!old) return;
  const int32_t c = std::clamp(pc.character, 0, TextLength(*old));
  // The old top and the line below the old bottom are saved, since the split changes the paragraph
  // they come from.
  const int32_t oldTop = old->Top(), oldNext = old->Bottom() + 1;
  SplitParagraph(pc.paragraph, c);
  box_.LayoutParagraphRange({pc.paragraph, 0}, {pc.paragraph + 1, 0}, false, oldNext, oldTop);
  box_.SetSelectionPositions({pc.paragraph + 1, 0}, {pc.paragraph + 1, 0});
  CaretBlinks();
  // Tells the step where the caret stood and where it went, now that both positions are settled.
  box_.SetStepSelection({pc.paragraph, c}, {pc.paragraph + 1, 0});
}

// Puts the text from c on into a new paragraph after i. The new paragraph's format takes working_,
// so the caller must have loaded it.
void TKDXTextAttributes::SplitParagraph(int32_t i, int32_t c) {
  TKDXparag* old = box_.Paragraph(i);
  if (!old) return;
  c = std::clamp(c, 0, TextLength(*old));
  auto np = box_.NewParagraph();
  np->Format() = old->Format();
  np->Format().Assign(working_);
  np->Format().SetListStart(0);  // the item after one that starts its list again counts on from it
  np->Origin = old->Origin;
  // Both halves keep the whole format and object lists, so record indexes stay valid; object slots
  // that belong to the other half are emptied.
  auto& recs = old->Records();
  // The end record drops its format before the tail is copied, so the new paragraph's end record
  // starts without one.
  recs.SetFormat(static_cast<int32_t>(recs.size()) - 1, -1);
  np->AssignContent(old->Text().substr(static_cast<size_t>(c)), recs.Tail(c));
  // Added in the old order, which is what keeps the copied indexes right.
  for (const TKDXFontStyle& f : old->Formats()) np->AddFormat(f);
  np->Objects() = old->Objects();
  std::vector<bool> usedByNew(old->Objects().size(), false);
  np->Records().ForEachObject(0, static_cast<int32_t>(np->Records().size()), [&](int32_t, int32_t object) {
    if (ValidObject(*np, object)) usedByNew[static_cast<size_t>(object)] = true;
  });
  // Each object ends up in one half alone; otherwise deleting text in one could free a view the
  // other still shows.
  for (size_t k = 0; k < usedByNew.size(); ++k) {
    if (usedByNew[k]) old->Objects()[k] = -1;
    else np->Objects()[k] = -1;
  }
  // Cut last, once the tail has been copied out.
  old->TruncateAt(c);
  box_.InsertParagraphAt(i + 1, std::move(np));
}

// ---------------------------------------------------------------------------------------------- deleting

void TKDXTextAttributes::DeleteSelection(bool keyRun) {
  // keyRun marks a deletion that may join the step of the one before it; any other call ends the
  // run.
  typingRun_ = false;
  if (!keyRun) deletionRun_ = false;
  ClearPendingFormat();
  UpdateLock lock(box_);
  if (!box_.SelExists) {
    ShowError("SelectionMustExists");
    return;
  }
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  if (s == e) return;  // nothing selected: nothing changes, and no step says it did
  TKDXparag* first = box_.Paragraph(s.paragraph);
  TKDXparag* last = box_.Paragraph(e.paragraph);
  // Characters of one paragraph without inline objects: the step keeps them, not the paragraph.
  const bool edit = first && s.paragraph == e.paragraph && KeyEditLog::Erasable(*first, s.character, e.character);
  if (box_.CaretOnInlineObject()) {
    // Removing an object is a step of its own and ends the run, so later deletions cannot join it.
    box_.RecordStep(StepKind::Deletion, "Object deletion");
    deletionRun_ = false;
  } else if (const KeyEditLog* open = box_.OpenEditLog(); !DeletionRun() || (open && !(edit && open->Takes(s.paragraph)))) {
    // A deletion the run's log cannot hold starts a step of its own.
    box_.RecordStep(edit ? StepKind::Edits : StepKind::Deletion, "Selection deletion");
    // Noted after the step is recorded, so the next deletion can tell whether this step is still
    // the newest.
    RunStepRecorded();
    deletionRun_ = keyRun;
  }
  TMyFont scratch;
  int32_t link = -1;
  // The look of the first character kept after the selection, read while the run it may inherit
  // from still exists.
  FormatAt(scratch, link, fcSelEnd);
  if (!first || !last) return;
  if (s.paragraph == e.paragraph) {
    const int32_t end = std::min(e.character, TextLength(*first));
    // The log needs the characters themselves, so it is told before they go.
    if (KeyEditLog* log = box_.OpenEditLog()) log->NoteErasure(*first, s.paragraph, s.character, end);
    const bool marked = ShowsMarks(*first);
    // The order matters: objects are freed and the look is kept while the indexes still fit, then
    // the characters go. Erasing 2 to 5 is reported to the layout as start 2, three out, none in.
    FreeChars(*first, s.character, end);
    KeepLook(*first, end, scratch);
    first->EraseChars(s.character, end);
    box_.RelayoutEditedParagraph(s.paragraph, {s.character, end - s.character, 0, marked});
  } else {
    deletionRun_ = false;
    // Taken before the cuts, so the layout knows the space the paragraphs used to fill.
    const int32_t oldTop = first->Top();
    const int32_t oldNext = last->Bottom() + 1;
    FreeChars(*first, s.character, TextLength(*first));
    first->TruncateAt(s.character);
    const int32_t end = std::min(e.character, TextLength(*last));
    FreeChars(*last, 0, end);
    KeepLook(*last, end, scratch);
    last->EraseChars(0, end);
    // True when the selection ended just before a table, so nothing of the table was cut.
    const bool lastIsTable = end == 0 && box_.IsTableParagraph(e.paragraph);
    // The paragraphs in between go with their objects, and what is left of the last one moves up
    // to index s.paragraph + 1.
    if (e.paragraph - s.paragraph > 1) DeleteParagraphs(s.paragraph + 1, e.paragraph - 1, false);
    int32_t through = s.paragraph;
    if (lastIsTable && !first->Text().empty()) {
      through = s.paragraph + 1;  // a table keeps its own paragraph
    } else if (!first->Text().empty()) {
      JoinParagraphs(s.paragraph, s.paragraph + 1);
    } else {
      // With nothing left of the first paragraph it is dropped, and the last takes its place with
      // its own format.
      DeleteParagraphs(s.paragraph, s.paragraph, true);
    }
    box_.LayoutParagraphRange({s.paragraph, 0}, {through, 0}, false, oldNext, oldTop);
  }
  box_.SetSelectionPositions(s, s);
  CaretBlinks();
}

// Joins through markup: both paragraphs are written to one stream and read back as a single one,
// which replaces them at i.
TKDXparag* TKDXTextAttributes::JoinParagraphs(int32_t i, int32_t j) {
  TKDXparag* a = box_.Paragraph(i);
  TKDXparag* b = box_.Paragraph(j);
  if (!a || !b) return nullptr;
  TMemoryStream s;
  WriteParagraph(*a, s, mmInPlace);
  WriteParagraph(*b, s, mmJoin);
  s.WriteU8(0);
  // Saved now, because a is gone after DeleteParagraphs.
  const uint8_t origin = a->Origin;
  // keepObjects is true so the views survive for the joined paragraph, which takes over their
  // references.
  DeleteParagraphs(i, j, true);
  auto joined = box_.NewParagraph();
  s.SetPosition(0);
  joined->LoadFromStream(s, mmJoin);
  joined->Origin = origin;
  // Taken before the move leaves joined empty.
  TKDXparag* raw = joined.get();
  box_.InsertParagraphAt(i, std::move(joined));
  return raw;
}

void TKDXTextAttributes::DeleteParagraphs(int32_t first, int32_t last, bool keepObjects) {
  // Runs from the last to the first, so taking one out does not shift the indexes still to come.
  for (int32_t i = last; i >= first; --i) {
    try {
      TKDXparag* p = box_.Paragraph(i);
      if (!p) continue;
      // Emptying the list lets go of the references without freeing the views; FreeChars would
      // free them.
      if (keepObjects) p->Objects().clear();
      else FreeChars(*p, 0, TextLength(*p));
      box_.TakeParagraph(i);
    } catch (...) {
      // A paragraph that cannot be freed is skipped; the others still go.
    }
  }
}

void TKDXTextAttributes::ReplaceSelection(const std::string& text, bool recordStep) {
  UpdateLock lock(box_);
  typingRun_ = false;
  ClearPendingFormat();
  if (!box_.SelExists) return;
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  if (s.paragraph != e.paragraph) {
    ShowInfo("This function is not available for words that are not wholly within one paragraph.");
    box_.SetSelectionPositions(s, e);
    return;
  }
  // Both exits come before the undo step, so a call that changes nothing leaves no trace.
  TKDXparag* p = box_.Paragraph(s.paragraph);
  if (!p || s.character == e.character) return;  // nothing changes: no undo step
  // An empty text deletes the selection.
  if (recordStep) MakeUndoStep("Replace selection with: " + text);
  else box_.SetModified();
  const int32_t n = static_cast<int32_t>(text.size());
  const int32_t st = s.character;
  int32_t en = std::min(e.character, TextLength(*p));
  TMyFont scratch;
  int32_t endLink = -1, beforeEndLink = -1;
  // Both looks are read before any text changes: the one at the end protects what follows, the one
  // before it supplies the link for added characters.
  FormatAt(scratch, endLink, fcSelEnd);
  TMyFont beforeEnd;
  FormatAt(beforeEnd, beforeEndLink, fcBeforeSelEnd);
  // The replaced characters keep their records; one that held an inline object lets it go.
  const int32_t kept = std::min(n, en - st);
  FreeChars(*p, st, st + kept);
  for (int32_t k = 0; k < kept; ++k) p->SetCharAt(st + k, static_cast<unsigned char>(text[static_cast<size_t>(k)]));
  // Letters written over others leave the paragraph unchecked, as inserted or deleted ones do: the old
  // word's spelling marks go and the new text is checked again.
  if (kept > 0) p->Marks.clear();
  if (n < en - st) {
    FreeChars(*p, st + n, en);
    // Before the erase, as the following character may inherit from one that goes.
    KeepLook(*p, en, scratch);
    p->EraseChars(st + n, en);
    en = st + n;
  } else {
    for (int32_t k = en - st; k < n; ++k) {
      // Without a format of its own the added character inherits from the one before it; en moves
      // along, so the letters stay in order.
      TKDXcharRec rec;
      rec.link = beforeEndLink;
      p->InsertChar(en, static_cast<unsigned char>(text[static_cast<size_t>(k)]), rec);
      ++en;
    }
  }
  // The new characters are measured by reading the paragraph's markup once.
  TMemoryStream m;
  WriteParagraph(*p, m, mmInPlace);
  m.WriteU8(0);
  m.SetPosition(0);
  // A throwaway copy used for measuring: layout width, height and ascent are taken back record by
  // record, and nothing else from it is.
  TKDXparag measured(p->Box());
  measured.LoadFromStream(m, mmInPlace);
  for (int32_t k = st; k < en && k < static_cast<int32_t>(measured.Records().size()); ++k) {
    const TKDXcharRec src = measured.Records()[static_cast<size_t>(k)];
    p->Records().SetLayoutWidth(k, src.layoutWidth);
    p->Records().SetHeight(k, src.height);
    p->Records().SetAscent(k, src.ascent);
  }
  box_.RelayoutParagraphs(s.paragraph, s.paragraph);
  // Leaves the new text selected, with en at its actual end.
  box_.SetSelectionPositions(s, {s.paragraph, en});
}

// ---------------------------------------------------------------------------------------------- objects

bool TKDXTextAttributes::InsertObject(std::unique_ptr<TKDXoggetto> object, bool focus) {
  typingRun_ = deletionRun_ = false;
  ClearPendingFormat();
  if (!object) return true;
  if (box_.SelExists) DeleteSelection();
  // A table needs an empty paragraph. Splitting in mid-text brings the caret to a paragraph start;
  // if text still follows, a second split makes an empty paragraph above it and the caret moves
  // there.
  if (object->Kind() == tabellaHtml) {
    box_.SetModified();
    if (box_.CaretParaChar().character != 0) InsertParagraph();
    if (!box_.Paragraph(box_.CaretParaChar().paragraph)) {
      ShowError("err");
      return true;
    }
    if (!box_.Paragraph(box_.CaretParaChar().paragraph)->Text().empty()) {
      InsertParagraph();
      box_.MoveCaretUp();
    }
  }
  // The view comes first: an object that gets none changes nothing and records no step.
  const uint8_t align = object->GetAlign();
  const int32_t ref = box_.CreateInlineView(std::move(object));
  if (ref < 0) return true;
  MakeUndoStep("Object insertion");
  UpdateLock lock(box_);
  ParaChar pc = box_.CaretParaChar();
  if (box_.IsTableParagraph(pc.paragraph)) {
    const bool before = pc.character == 0;
    InsertParagraph();
    if (before) box_.MoveCaretUp();
    pc = box_.CaretParaChar();
  }
  TKDXparag* p = box_.Paragraph(pc.paragraph);
  if (!p) {
    // The view exists already but has found no place, so it is freed here.
    box_.FreeInlineObject(ref);
    return true;
  }
  const int32_t c = std::clamp(pc.character, 0, TextLength(*p));
  TKDXcharRec rec;
  rec.link = p->Records()[static_cast<size_t>(std::max(c - 1, 0))].link;
  InlineSize size;
  if (p->Box() && p->Box()->inlines) size = p->Box()->inlines->InlineObjectSize(ref, p->FirstLineWidth());
  rec.width = rec.layoutWidth = size.width;
  rec.height = size.height;
  // The ascent decides where the object sits: one 40 high has ascent 20 for middle and 40
  // otherwise, while a hanging one takes the ascent of the character before it.
  if (align == vaHangBelow) {
    rec.ascent = c > 0 ? p->Records()[static_cast<size_t>(c) - 1].ascent : 0;
  } else if (align == vaMiddle) {
    rec.ascent = size.height / 2;
  } else {
    rec.ascent = size.height;
  }
  p->Objects().push_back(ref);
  // The index of the slot just added; the space inserted below carries it and stands for the
  // object in the text.
  rec.object = static_cast<int32_t>(p->Objects().size()) - 1;
  p->InsertChar(c, ' ', rec);
  box_.RelayoutParagraphsAndCaret(pc.paragraph, pc.paragraph);
  // Comes after the layout, which gives the object its position.
  if (focus) box_.FocusInlineOnPlacement(ref);
  return true;
}

void TKDXTextAttributes::InsertPageIndex(const std::vector<PageIndexEntry>& entries, int32_t mode,
                                         const std::string& window) {
  // Gives the entries a paragraph boundary to go in at, under a step of its own before the one
  // recorded next.
  InsertParagraph();
  MakeUndoStep("Paragraph insertion");
  typingRun_ = deletionRun_ = false;
  ClearPendingFormat();
  UpdateLock lock(box_);
  const ParaChar pc = box_.CaretParaChar();
  int32_t link = -1;
  TKDXparag* caretPara = FormatAt(working_, link, fcBeforeCaret);
  if (!caretPara) return;
  const int32_t p = pc.paragraph;
  const int32_t oldTop = caretPara->Top(), oldNext = caretPara->Bottom() + 1;
  const int32_t count = static_cast<int32_t>(entries.size());
  for (int32_t k = 0; k < count; ++k) {
    const PageIndexEntry& entry = entries[static_cast<size_t>(k)];
    // "2.Title" gives level 2 and the text "Title". If no number can be read before the point the
    // level is 0, yet the part up to the point is still cut off.
    const size_t dot = entry.text.find('.');
    int32_t level = 0;
    std::string text = entry.text;
    if (dot != std::string::npos) {
      try {
        level = std::stoi(entry.text.substr(0, dot));
      } catch (...) {
        level = 0;
      }
      text = entry.text.substr(dot + 1);
    }
    // An entry with an object shows that object's name in place of its own text; the level read
    // above still counts.
    if (entry.object) text = entry.object->GetName();
    auto np = box_.NewParagraph();
    np->Format() = caretPara->Format();
    np->Format().Assign(working_);
    np->Format().SetListStart(0);
    np->Origin = caretPara->Origin;
    // Level 1 stays at the caret paragraph's margin, and each level beyond adds 10 mm: level 3
    // moves in by 20 mm.
    if (level >= 2) {
      const float tenMm = ConvertLength(umMillimetres, TUnitOfMeasure(np->Format().Unit()), 10.0f);
      np->Format().SetLeftMarginU(np->Format().LeftMarginU() + float(level - 1) * tenMm);
    }
    const int32_t id = entry.object ? box_.PageIndexLink(*entry.object, mode, window) : -1;
    TextMeasurer* m = np->Box() ? np->Box()->measurer : nullptr;
    TextMetrics fm;
    if (m) {
      m->SetFont(working_);
      fm = m->Metrics();
    }
    CharRecords recs;
    // Emptied first, so the records pushed below line up with the characters, followed by one end
    // record.
    recs.Reset(0);
    recs.Reserve(text.size() + 1);
    unsigned char prev = 0;
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      TKDXcharRec r;
      r.link = id;
      r.height = fm.height;
      r.ascent = fm.ascent;
      // Measured with its left neighbour for kerning; 0 stands for no neighbour at the start.
      r.width = r.layoutWidth = m ? m->CharWidth(prev, c) : 0;
      recs.PushBack(r);
      prev = c;
    }
    TKDXcharRec endRec;
    // The end record carries the link too, as it does for a link set across paragraphs.
    endRec.link = id;
    recs.PushBack(endRec);
    np->AssignContent(text, std::move(recs));
    // Each entry goes in after the previous one, which pushes the caret's old paragraph down to p
    // + count.
    box_.InsertParagraphAt(p + k, std::move(np));
  }
  // Includes the pushed-down paragraph at p + count, since it has moved as well.
  box_.LayoutParagraphRange({p, 0}, {p + count, 0}, false, oldNext, oldTop);
  box_.SetSelectionPositions({p, 0}, {p + count, 0});
  box_.SetStepSelection({p, 0}, {p + count, 0});
}

}  // namespace vellum
