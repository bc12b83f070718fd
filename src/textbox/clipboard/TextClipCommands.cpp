// The box's text clips: writing the selection with the objects it needs, and reading a clip at the caret
// with its objects merged into the box's document; plain text through the registered converter.
#include <algorithm>
#include <functional>

#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "document/pagetext/TextClip.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TogBackup.h"
#include "document/pagetext/TKDXtesto.h"
#include "text/ParagraphMarkup.h"
#include "text/ParagraphObjects.h"
#include "textbox/clipboard/PlainTextConversion.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/formats/TKDXTextAttributes.h"

namespace vellum {

namespace {

int32_t TextLength(const TKDXparag& p) { return static_cast<int32_t>(p.Text().size()); }

// Null is passed over, and a pointer already in the list keeps its first place, so the order of
// first meeting is the order in which the objects are later written.
template <typename T>
void AddOnce(std::vector<T*>& list, T* o) {
  if (o && std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
}

// Calls f for every paragraph in the cells of table ref (a table met inside itself is visited once).
template <typename F>
void ForCells(MarkupObjects* objects, int32_t ref, std::vector<int32_t>& open, F&& f) {
  // open is the stack of tables now being visited and must be the same vector through the whole
  // recursion. It stops a table that holds itself, and its size bounds the nesting depth.
  if (!objects || std::find(open.begin(), open.end(), ref) != open.end() || open.size() >= kMaxTableNesting) return;
  open.push_back(ref);
  const int32_t cells = objects->TableCellCount(ref);
  for (int32_t c = 0; c < cells; ++c) {
    ParagraphBox* box = nullptr;
    if (auto* paras = objects->TableCell(ref, c, box))
      for (const auto& cp : *paras) f(*cp);
  }
  // Only the tables around the current one stay on the stack, so the same table met again beside
  // itself is visited again.
  open.pop_back();
}

// What the first scan of the writer finds in the selected text.
struct ClipScan {
  const BoxText& box;
  const TKDXtesto& page;
  TKDXset* document;
  std::vector<ClipOut> inlines;
  std::vector<TKDXoggetto*> inlineObjects;
  std::vector<TKDXoggetto*> referenced;
  std::vector<TKDXoggetto*> links;
  std::vector<int32_t> open;

  // An index that is negative or leads to no object or a deleted one adds nothing, so a stale cell
  // background does not stop the copy.
  void Picture(int32_t index) {
    TKDXoggetto* o = document && index >= 0 ? document->GetObject(immagine, index) : nullptr;
    if (o && !o->IsDeleted()) AddOnce(referenced, o);
  }

  // Scans the characters from from up to but not including to; a negative to, or one past the
  // text, means the paragraph's end. Tables call it again for the paragraphs of their cells.
  void Scan(const TKDXparag& p, int32_t from, int32_t to) {
    const int32_t n = TextLength(p);
    if (to < 0 || to > n) to = n;
    for (int32_t i = std::max(from, 0); i < to; ++i) {
      const TKDXcharRec& r = p.Records()[static_cast<size_t>(i)];
      // The kind sits in the top byte of the link. The cast to unsigned keeps the shift from
      // dragging the sign along: a link of -1 gives 255, not -1.
      if ((static_cast<uint32_t>(r.link) >> 24) == kLocalReferenceKind) AddOnce(links, page.ObjectByReference(r.link));
      // A character holds an index into its paragraph's object list, and that list holds the
      // number of the view; both steps are needed to reach the object.
      if (r.object < 0 || r.object >= static_cast<int32_t>(p.Objects().size())) continue;
      const int32_t ref = p.Objects()[static_cast<size_t>(r.object)];
      TKDXoggetto* o = box.InlineModel(ref);
      if (!o) continue;
      // The object as its view shows it (a picture's areas deleted or moved since it was shown).
      if (auto* objects = dynamic_cast<PageMarkupObjects*>(box.Layout().objects))
        if (InlineObjectView* view = objects->View(ref)) view->StoreViewIntoObject();
      // A table is listed before the objects in its cells, because the recursion comes after this
      // line.
      inlines.push_back({o, ref});
      inlineObjects.push_back(o);
      if (o->Kind() != tabellaHtml) continue;
      // A table brings its background picture, those of its cells and the objects in its cells.
      AddOnce(referenced, o->GetPictureObject());
      if (const TMemoryStream* cells = o->FirstMemoryStream()) {
        // The record's two bytes give the cell count, but the stream may be shorter, so the
        // smaller number wins: 3 times 4 cells with 40 bytes of data reads 10 entries, not 12.
        const size_t count = std::min<size_t>(static_cast<size_t>(o->Record().U8(93)) * o->Record().U8(94),
                                              cells->Bytes().size() / 4);
        for (size_t c = 0; c < count; ++c) {
          const uint8_t* at = cells->Memory() + 4 * c;
          // Each entry is four bytes: a picture index in the first three, low byte first, used
          // only when the fourth is 3. Bytes 5, 1, 0, 3 name picture 261.
          if (at[3] == 3) Picture(static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16)));
        }
      }
      // Cells are scanned whole even when the selection covers part of the paragraph, since a
      // table is a single character of it.
      ForCells(p.Box() ? p.Box()->objects : nullptr, ref, open, [&](const TKDXparag& cp) { Scan(cp, 0, -1); });
    }
  }
};

// Each inline object keeps one character: a later character naming the same view (a damaged clip can
// say so) becomes a blank. Views made for the clip that no character names are freed.
void KeepOneCharacterPerView(BoxText& box, int32_t first, int32_t last, std::vector<int32_t> made) {
  // Both lists are shared by the whole walk, so a view named once in a cell and again in a later
  // paragraph still counts as a duplicate.
  std::vector<int32_t> seen, open;
  std::function<void(TKDXparag&)> walk = [&](TKDXparag& p) {
    std::vector<std::pair<int32_t, int32_t>> held;  // (character, object), read before any is changed
    p.Records().ForEachObject(0, static_cast<int32_t>(p.Records().size()),
                              [&](int32_t i, int32_t object) { held.emplace_back(i, object); });
    for (const auto& [i, object] : held) {
      if (object < 0 || object >= static_cast<int32_t>(p.Objects().size())) continue;
      const int32_t ref = p.Objects()[static_cast<size_t>(object)];
      if (ref < 0) continue;
      if (std::find(seen.begin(), seen.end(), ref) != seen.end()) {
        // Only the character's tie to the view is cut; the view itself belongs to the earlier
        // character and must not be freed here.
        p.Records().SetObject(i, -1);
        continue;
      }
      seen.push_back(ref);
      // The view now has an owner. What is left in made after the walk was named by no character
      // and is freed at the end.
      made.erase(std::remove(made.begin(), made.end(), ref), made.end());
      TKDXoggetto* o = box.InlineModel(ref);
      if (o && o->Kind() == tabellaHtml)
        ForCells(p.Box() ? p.Box()->objects : nullptr, ref, open, [&](const TKDXparag& cp) {
          walk(const_cast<TKDXparag&>(cp));
        });
    }
  };
  for (int32_t i = first; i <= last; ++i)
    if (TKDXparag* p = box.Paragraph(i)) walk(*p);
  for (const int32_t ref : made) box.FreeInlineObject(ref);
}

}  // namespace

// Writes the first and last paragraphs only as far as they are selected and those between them
// whole; an end of -1 means up to the paragraph's end.
void TKDXTextAttributes::WriteSelectionMarkup(TStream& out) const {
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  const TKDXparag* first = box_.Paragraph(s.paragraph);
  const TKDXparag* last = box_.Paragraph(e.paragraph);
  if (first && last) {
    if (s.paragraph == e.paragraph) {
      WriteParagraphMarkup(*first, out, mmSave, s.character, e.character);
    } else {
      WriteParagraphMarkup(*first, out, mmSave, s.character, -1);
      for (int32_t i = s.paragraph + 1; i < e.paragraph; ++i) WriteParagraph(*box_.Paragraph(i), out, mmSave);
      WriteParagraphMarkup(*last, out, mmSave, 0, e.character);
    }
  }
  // The closing 0 is written even when a paragraph is not found, so a reader of the markup still
  // meets its end.
  out.WriteU8(0);
}

// Scans the selection first and writes afterwards, because the objects precede the text in the
// clip. Mode 0 also takes along the styles and whatever the inline objects need, and answers the
// first picture found; other modes answer nullptr.
TKDXoggetto* TKDXTextAttributes::WriteTextClip(TStream& stream, uint8_t mode) {
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  TKDXtesto* page = box_.ClipPageText();
  if (s.paragraph < 0 || e.paragraph < 0 || !page || !box_.Paragraph(s.paragraph) || !box_.Paragraph(e.paragraph))
    return nullptr;
  ClipScan scan{box_, *page->MainCopy(), box_.ClipDocument(), {}, {}, {}, {}, {}};
  std::vector<int32_t> styles;
  for (int32_t i = s.paragraph; i <= e.paragraph; ++i) {
    const TKDXparag& p = *box_.Paragraph(i);
    scan.Scan(p, i == s.paragraph ? s.character : 0, i == e.paragraph ? e.character : -1);
    CollectParagraphStyles(p, styles);
  }
  TKDXoggetto* result = nullptr;
  if (mode == 0) {
    for (const int32_t style : styles) {
      TKDXoggetto* o = scan.document ? scan.document->GetObject(stileParagrafo, style) : nullptr;
      if (o && !o->IsDeleted()) AddOnce(scan.referenced, o);
    }
    ClipNeeds needs;
    // The links found in the text go in as the starting list, and the list that comes back
    // replaces them.
    needs.links = scan.links;
    CollectClipNeeds(scan.inlineObjects, *page->MainCopy(), needs);
    scan.links = needs.links;
    for (TKDXoggetto* o : needs.pictures) AddOnce(scan.referenced, o);
    result = needs.firstPicture;
  } else {
    // Within the same document a placed picture keeps a picture loaded from a file by naming the file.
    for (const ClipOut& i : scan.inlines) {
      if (i.object->Kind() != immagineNew || i.object->Record().I32(0) != -1) continue;
      const std::string file = box_.LoadedPictureFile(i.number);
      if (!file.empty()) i.object->SetAttribute("externalfile", file);
    }
  }
  std::vector<ClipOut> links;
  // Links are numbered by their own reference and inline objects by their view number, the same
  // numbers the markup carries, so that a reader can match them.
  for (TKDXoggetto* l : scan.links) links.push_back({l, l->LocalReference});
  WriteClipObjects(stream, kTextClipVersion, links, scan.referenced, scan.inlines);
  // Both end paragraphs count: a selection from paragraph 2 to paragraph 4 writes 3.
  stream.WriteI32(e.paragraph - s.paragraph + 1);
  WriteSelectionMarkup(stream);
  return result;
}

// Splits the caret paragraph, inserts the clip's paragraphs between the halves, then joins the
// outer ones where tables allow it. In the Reading profile the selection is not deleted and the
// halves stay separate.
void TKDXTextAttributes::ReadTextClip(TStream& stream, const std::string& caption, bool takeStyle,
                                      bool dropCaretParagraph) {
  TKDXset* document = box_.ClipDocument();
  TKDXtesto* page = box_.ClipPageText();
  if (!document || !page) return;
  // The whole clip is read and checked before anything changes.
  TextClip clip;
  std::string message;
  switch (vellum::ReadTextClip(stream, document, clip, message)) {
    case ClipReadStatus::Ignored: return;
    case ClipReadStatus::Damaged: ShowError(message); return;
    case ClipReadStatus::Ok: break;
  }
  const bool reading = CurrentProgramProfile() == ProgramProfile::Reading;
  // The styles the clip brings in (or the conversion that made it) belong to the paste: its undo step
  // takes them away again with the text.
  const AddedStylesWatch ownWatch(stylesBeforeConversion_ ? nullptr : document);
  // When InsertConverted made the clip, its watch is used, as it began before the conversion and
  // so also sees the styles that the conversion added.
  const AddedStylesWatch& styles = stylesBeforeConversion_ ? *stylesBeforeConversion_ : ownWatch;
  if (!reading && box_.SelExists) DeleteSelection();
  TKDXbackup* step = nullptr;
  if (!caption.empty()) {
    const auto& steps = document->UndoHistory().UndoSteps();
    const TKDXbackup* newest = steps.empty() ? nullptr : steps.back().snapshot.get();
    MakeUndoStep(caption);
    // MakeUndoStep may add no step, so the newest one is compared before and after; otherwise the
    // styles would be tied to an older, unrelated step.
    if (!steps.empty() && steps.back().snapshot.get() != newest) step = steps.back().snapshot.get();
  }
  // The destructor does the joining so that it happens on every way out, including the early
  // return below when the caret has no usable paragraph.
  struct JoinStyles {
    const AddedStylesWatch& styles;
    TKDXbackup* step;
    ~JoinStyles() { styles.JoinTo(step); }
  } joinStyles{styles, step};
  typingRun_ = deletionRun_ = false;
  if (!reading) ClearPendingFormat();
  UpdateLock lock(box_);

  const ParaChar pc = box_.CaretParaChar();
  const int32_t p = pc.paragraph;
  int32_t link = -1;
  TKDXparag* target = FormatAt(working_, link, fcBeforeCaret);
  if (!target || box_.Paragraph(p) != target) return;
  const int32_t c = std::clamp(pc.character, 0, TextLength(*target));
  const bool emptyTarget = target->Text().empty();
  // Taken before the split moves anything; the layout at the end needs the old extent of the caret
  // paragraph.
  const int32_t oldTop = target->Top(), oldNext = target->Bottom() + 1;
  SplitParagraph(p, c);

  // The order matters: links and referenced objects get their new numbers first, because the
  // inline objects are renumbered by them.
  ClipNumbers numbers;
  MergeClipLinks(clip, *page, numbers);
  const bool stylesAdded = MergeClipReferenced(clip, *document, numbers);
  std::vector<int32_t> oldViews, newViews;
  for (ClipEntry& entry : clip.inlines) {
    RenumberClipInline(*entry.object, numbers, entry.object->Kind() == immagineNew ? document->GetWorkFolder() : "");
    const int32_t ref = box_.CreateInlineView(std::move(entry.object));
    // An object without a view enters neither list, which keeps the old and new numbers paired by
    // position.
    if (ref < 0) continue;
    oldViews.push_back(entry.oldNumber);
    newViews.push_back(ref);
  }

  MarkupRemap remap{&oldViews, &newViews, &numbers.Old(), &numbers.New()};
  remap.onlyListedObjects = true;
  TMemoryStream markup(std::vector<uint8_t>(clip.markup.begin(), clip.markup.end()));
  MarkupReadState state;
  int32_t n = 0, lastLength = 0;
  for (int32_t k = 0; k < clip.paragraphCount; ++k) {
    auto np = box_.NewParagraph();
    np->Origin = target->Origin;
    const bool end = ReadParagraphMarkup(*np, markup, mmSave, remap, &state);
    lastLength = TextLength(*np);
    box_.InsertParagraphAt(p + 1 + k, std::move(np));
    ++n;
    if (end) break;  // the markup holds no more paragraphs than this
  }
  KeepOneCharacterPerView(box_, p + 1, p + n, newViews);

  bool keepTargetFormat = false;
  TKDXparag* firstPasted = n > 0 ? box_.Paragraph(p + 1) : nullptr;
  if (firstPasted) {
    const int32_t firstStyle = firstPasted->Format().Base().index;
    if (takeStyle || (emptyTarget && firstStyle > 1)) {
      box_.Paragraph(p)->Format().SetBaseStyle(firstPasted->Format().Base());
    } else if (!emptyTarget) {
      keepTargetFormat = true;
    }
  }

  // q is where the second half of the caret paragraph stands, and b counts the paragraphs removed
  // before or into it, so it is found at q - b. With p = 2 and n = 3, q is 6; joining both ends
  // makes b 2, and the paste ends in paragraph 4.
  const int32_t q = p + 1 + n;
  int32_t b = 0;
  ParaChar start{p + 1, 0};  // where the pasted text begins
  if (n == 0) {
    JoinParagraphs(p, p + 1);  // nothing was pasted: the caret paragraph is whole again
    b = 1;
    start = {p, c};
  } else if (!reading) {
    if (dropCaretParagraph) {
      DeleteParagraphs(p, p, true);
      b = 1;
      start = {p, 0};
    } else if (box_.IsTableParagraph(p + 1)) {
      // Text is not joined to a table paragraph; an empty first half is removed instead, so no
      // blank line stays above the table.
      if (box_.Paragraph(p)->Text().empty()) {
        DeleteParagraphs(p, p, true);
        b = 1;
        start = {p, 0};
      }
    } else if (!box_.IsTableParagraph(p)) {
      // The second half still has the caret paragraph's format, so it serves as the source for the
      // first pasted paragraph before the join.
      if (keepTargetFormat) box_.Paragraph(p + 1)->Format() = box_.Paragraph(q)->Format();
      JoinParagraphs(p, p + 1);
      b = 1;
      start = {p, c};
    }
    // t is the second half and l the last pasted paragraph, which after a join with a single
    // pasted paragraph is the caret paragraph itself.
    const int32_t t = q - b, l = t - 1;
    if (l >= 0 && box_.Paragraph(t) && box_.Paragraph(l)) {
      if (box_.IsTableParagraph(t)) {
        if (box_.Paragraph(l)->Text().empty()) {
          DeleteParagraphs(l, l, true);
          ++b;
        }
      } else if (!box_.IsTableParagraph(l)) {
        JoinParagraphs(l, t);
        ++b;
      }
    }
  }
  const int32_t endParagraph = std::clamp(q - b, 0, box_.Count() - 1);
  // When the paste ends in the caret paragraph, the text before the caret counts too: 7 characters
  // pasted at character 5 end at 12.
  int32_t endCharacter = n == 0 ? c : lastLength + (endParagraph == p ? c : 0);
  if (const TKDXparag* last = box_.Paragraph(endParagraph)) endCharacter = std::min(endCharacter, TextLength(*last));
  const int32_t first = std::min(p, endParagraph);
  if (start.paragraph > endParagraph) start = {endParagraph, endCharacter};
  box_.LayoutParagraphRange({first, 0}, {endParagraph, endCharacter}, false, oldNext, oldTop);
  box_.SetSelectionPositions(start, {endParagraph, endCharacter});
  if (!caption.empty()) box_.SetStepSelection({first, 0}, {endParagraph, endCharacter});
  box_.SetModified();
  if (stylesAdded) box_.StylesAdded();
}

// ---------------------------------------------------------------------------------------------- plain text

void TKDXTextAttributes::SaveSelectionConverted(TStream& out, const PlainTextConversion::MarkupConverter& convert) {
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  if (!convert || s.paragraph < 0 || e.paragraph < 0) return;
  TMemoryStream markup;
  WriteSelectionMarkup(markup);
  // Writing left the position at the end; the converter has to read from the start.
  markup.SetPosition(0);
  out.WriteBytes(convert(markup, box_.ClipDocument(), box_.ClipPageText(),
                         [this](int32_t ref) { return box_.InlineModel(ref); }));
}

void TKDXTextAttributes::SaveSelectionAsText(TStream& out) { SaveSelectionConverted(out, PlainTextConverter().markupToText); }

void TKDXTextAttributes::SaveSelectionAsRtf(TStream& out) { SaveSelectionConverted(out, PlainTextConverter().markupToRtf); }

void TKDXTextAttributes::InsertConverted(bool converterPresent,
                                         const std::function<void(TMemoryStream& clip, TKDXset* document, int32_t style)>& convert,
                                         const std::string& caption) {
  TKDXset* document = box_.ClipDocument();
  const ParaChar s = box_.GetSelStart(), e = box_.GetSelEnd();
  if (!converterPresent || !document || s.paragraph < 0 || e.paragraph < 0) return;
  // Must be made before convert runs, since the conversion may itself add styles to the document.
  const AddedStylesWatch before(document);
  const TKDXparag* p = box_.Paragraph(s.paragraph);
  // The converted text takes the style of the paragraph where the selection starts; a missing
  // paragraph or a negative index gives style 0.
  const int32_t style = p ? std::max(p->Format().Base().index, 0) : 0;
  TMemoryStream clip;
  convert(clip, document, style);
  clip.SetPosition(0);
  stylesBeforeConversion_ = &before;
  // The member points at a local of this call, so it is cleared on every way out, an exception
  // included.
  struct Reset {
    const AddedStylesWatch*& watch;
    ~Reset() { watch = nullptr; }
  } reset{stylesBeforeConversion_};
  InsertTextClip(clip, caption, false);
  if (!before.Added().empty()) box_.StylesAdded();
}

void TKDXTextAttributes::InsertRtf(TStream& in) {
  const auto& convert = PlainTextConverter().rtfToClip;
  // The presence of the converter is passed separately and checked before the lambda is called, so
  // an empty function is not invoked and in stays unread.
  InsertConverted(static_cast<bool>(convert),
                  [&](TMemoryStream& clip, TKDXset* document, int32_t style) { convert(in, clip, document, style); });
}

void TKDXTextAttributes::InsertPlainText(TStream& in, const std::string& caption) {
  const auto& convert = PlainTextConverter().textToClip;
  const bool wrapper = box_.WrapperMode();
  InsertConverted(
      static_cast<bool>(convert),
      [&](TMemoryStream& clip, TKDXset* document, int32_t style) { convert(in, clip, document, style, wrapper); }, caption);
}

}  // namespace vellum
