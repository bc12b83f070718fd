// Inline-object views of a page, markup's view of its objects and links, and what paragraphs name through them.
#include "textbox/controls/InlineObjectView.h"

#include <algorithm>

#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"

namespace vellum {

// ---- inline object views

namespace {
// Ties the characters of a page's text to the objects they stand for. A character record indexes
// its paragraph's object list, that entry is a registry index, and PageMarkupObjects turns it into
// a model or a view. A table's view hands out the paragraphs of its cells, which name objects the
// same way, so the collectors at the end recurse through them. The control factory is one pointer
// for the whole program, null until it is set.
InlineControlFactory gControlFactory = nullptr;
}

void SetInlineControlFactory(InlineControlFactory factory) { gControlFactory = factory; }
InlineControlFactory CurrentInlineControlFactory() { return gControlFactory; }

InlineObjectView::InlineObjectView(std::unique_ptr<TKDXoggetto> model, QObject* parent)
    : QObject(parent), model_(model.release()) {}

InlineObjectView::~InlineObjectView() {
  // The control reads the model and the cells: it goes first.
  delete control_.data();
  // A registered object outlives its view; only one that never got that far is freed here.
  if (model_ && !model_->Registered()) delete model_;
}

void InlineObjectView::SetControl(QWidget* control) {
  // Setting the same control again must not delete it. Passing nullptr frees the current one.
  if (control_ && control_ != control) delete control_.data();
  control_ = control;
}

void InlineObjectView::StoreViewIntoObject() {
  auto* shown = dynamic_cast<ModelView*>(control_.data());
  // Only a control that shows this very object may write into it.
  if (shown && shown != this && shown->ViewModel() == model_) shown->StoreViewIntoObject();
}

// A control on screen decides first; without one, a table takes the whole line and a picture its
// recorded size. Anything else keeps the default size.
InlineSize InlineObjectView::Size(int32_t availableWidth) const {
  InlineSize s;
  if (!model_) return s;
  if (auto* c = dynamic_cast<InlineControl*>(control_.data())) {
    s = c->ControlSize(availableWidth, modeReadOnly_);
    const uint8_t align = model_->GetAlign();
    // Just these two alignments override; with any other the size keeps the one it already has.
    if (align == vaHangBelow || align == vaMiddle) s.verticalAlign = align;
    return s;
  }
  if (model_->Kind() == tabellaHtml) {
    s.width = std::max(availableWidth, 0);  // a table takes its line's width
    return s;
  }
  if (model_->Kind() == immagineNew) {
    // A placed picture takes the room it is shown at (zoomed or resized); a side never set falls back to
    // the natural size.
    const TKDXrecord& r = model_->Record();
    // With 0 in field 19 and 120 in field 15 the width is 120; if neither is positive it is 0.
    s.width = std::max<int32_t>(r.I16(19) > 0 ? r.I16(19) : r.I16(15), 0);
    s.height = std::max<int32_t>(r.I16(21) > 0 ? r.I16(21) : r.I16(17), 0);
  }
  const uint8_t align = model_->GetAlign();
  if (align == vaHangBelow || align == vaMiddle) s.verticalAlign = align;
  return s;
}

// The destructor's body runs before the members are destroyed, so paragraphs and box still exist
// while the editor goes.
InlineObjectView::Cell::~Cell() { delete editor.data(); }

int32_t InlineObjectView::TableCellCount() const {
  if (!model_ || model_->Kind() != tabellaHtml) return 0;
  return static_cast<int32_t>(model_->Record().U8(93)) * static_cast<int32_t>(model_->Record().U8(94));
}

// Cells are made in order up to the one asked for: asking for cell 5 first makes 0 to 5. Cells
// that exist already ignore the given box. Each is held by its own pointer, so a returned cell
// stays put when the list grows.
InlineObjectView::Cell* InlineObjectView::TableCell(int32_t cell, const ParagraphBox& like) {
  if (cell < 0 || cell >= TableCellCount()) return nullptr;
  while (static_cast<int32_t>(cells_.size()) <= cell) cells_.push_back(NewCell(like));
  return cells_[static_cast<size_t>(cell)].get();
}

// The new cell has no paragraphs yet; the caller fills them.
std::unique_ptr<InlineObjectView::Cell> InlineObjectView::NewCell(const ParagraphBox& like) {
  auto c = std::make_unique<Cell>();
  c->box.measurer = like.measurer;
  c->box.inlines = like.inlines;
  c->box.styles = like.styles;
  c->box.objects = like.objects;
  c->box.readOnly = like.readOnly;
  c->box.tableCell = true;
  return c;
}

// ---- markup objects

ModelView* PageMarkupObjects::RegisteredView(int32_t registryIndex) const {
  return dynamic_cast<ModelView*>(registry_.GetControl(registryIndex));
}

// Gives nullptr for an entry that is no InlineObjectView, so callers test the result.
InlineObjectView* PageMarkupObjects::View(int32_t registryIndex) const {
  return dynamic_cast<InlineObjectView*>(registry_.GetControl(registryIndex));
}

// The kind is left untouched when nothing is found.
bool PageMarkupObjects::FindInline(int32_t registryIndex, int32_t& kind) {
  TKDXoggetto* o = InlineModel(registryIndex);
  if (!o) return false;
  kind = o->Kind();
  return true;
}

int32_t PageMarkupObjects::TableCellCount(int32_t registryIndex) {
  InlineObjectView* v = View(registryIndex);
  return v ? v->TableCellCount() : 0;
}

// CellTemplate must be set first, or no cell is given. The box is written only on success, and a
// cell not yet made is made here.
std::vector<std::unique_ptr<TKDXparag>>* PageMarkupObjects::TableCell(int32_t registryIndex, int32_t cell,
                                                                       ParagraphBox*& box) {
  InlineObjectView* v = View(registryIndex);
  if (!v || !CellTemplate) return nullptr;
  InlineObjectView::Cell* c = v->TableCell(cell, *CellTemplate);
  if (!c) return nullptr;
  box = &c->box;
  return &c->paragraphs;
}

InlineSize PageMarkupObjects::InlineObjectSize(int32_t reference, int32_t availableWidth) {
  InlineObjectView* v = View(reference);
  return v ? v->Size(availableWidth) : InlineSize{};
}

TKDXoggetto* PageMarkupObjects::LinkObject(int32_t linkId) const { return main_ ? main_->ObjectByReference(linkId) : nullptr; }

// ---- what paragraphs name

namespace {

// Null when the paragraph has no box or its box uses other markup objects; the collectors then add
// nothing.
PageMarkupObjects* ObjectsOf(const TKDXparag& p) {
  return p.Box() ? dynamic_cast<PageMarkupObjects*>(p.Box()->objects) : nullptr;
}

void AddOnce(std::vector<TKDXoggetto*>& list, TKDXoggetto* o) {
  if (o && std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
}

// Calls f for every paragraph of the cells of the table view (a table inside itself is visited once).
template <typename F>
void ForCells(PageMarkupObjects& objects, int32_t ref, std::vector<int32_t>& open, F&& f) {
  // The list holds the tables on the current path, not all those visited. If a cell of table 7
  // names table 7 again, the inner call returns at once, which ends the recursion; a table named
  // twice side by side is walked twice.
  if (std::find(open.begin(), open.end(), ref) != open.end()) return;
  open.push_back(ref);
  const int32_t cells = objects.TableCellCount(ref);
  for (int32_t c = 0; c < cells; ++c) {
    ParagraphBox* box = nullptr;
    if (auto* paras = objects.TableCell(ref, c, box))
      for (const auto& cp : *paras) f(*cp);
  }
  open.pop_back();
}

void ClipObjects(const TKDXparag& p, std::vector<TKDXoggetto*>& objects, std::vector<TKDXoggetto*>& pictures,
                 int32_t from, int32_t to, std::vector<TKDXoggetto*>& links, std::vector<int32_t>& open) {
  PageMarkupObjects* po = ObjectsOf(p);
  if (!po) return;
  const auto n = static_cast<int32_t>(p.Text().size());
  // A negative or too large end means the end of the text.
  if (to < 0 || to > n) to = n;
  for (int32_t i = std::max(from, 0); i < to; ++i) {
    const TKDXcharRec& r = p.Records()[static_cast<size_t>(i)];
    // The top byte of a link id is its kind. The cast to unsigned keeps the shift from spreading
    // the sign bit. Links are looked at before the object test, since plain characters carry them
    // too.
    if ((static_cast<uint32_t>(r.link) >> 24) == kLocalReferenceKind) AddOnce(links, po->LinkObject(r.link));
    if (r.object < 0 || r.object >= static_cast<int32_t>(p.Objects().size())) continue;
    const int32_t ref = p.Objects()[static_cast<size_t>(r.object)];
    TKDXoggetto* o = po->InlineModel(ref);
    if (!o) continue;
    // Not filtered for repeats, unlike pictures and links. A table comes before the objects of its
    // cells.
    objects.push_back(o);
    if (o->Kind() == tabellaHtml) {
      AddOnce(pictures, o->GetPictureObject());
      // Cells are taken whole, whatever range was asked of the outer paragraph.
      ForCells(*po, ref, open, [&](const TKDXparag& cp) { ClipObjects(cp, objects, pictures, 0, -1, links, open); });
    }
  }
}

// Walks like ClipObjects, but over the whole text. Only links are checked against linksSeen, so an
// object both placed inline and linked to is listed for each.
void ObjectNames(const TKDXparag& p, std::vector<std::pair<std::string, TKDXoggetto*>>& names,
                 std::vector<TKDXoggetto*>& linksSeen, std::vector<int32_t>& open) {
  PageMarkupObjects* po = ObjectsOf(p);
  if (!po) return;
  const auto n = static_cast<int32_t>(p.Text().size());
  for (int32_t i = 0; i < n; ++i) {
    const TKDXcharRec& r = p.Records()[static_cast<size_t>(i)];
    if ((static_cast<uint32_t>(r.link) >> 24) == kLocalReferenceKind) {
      TKDXoggetto* link = po->LinkObject(r.link);
      if (link && std::find(linksSeen.begin(), linksSeen.end(), link) == linksSeen.end()) {
        linksSeen.push_back(link);
        names.emplace_back(LowerCase1252(link->GetName()), link);
      }
    }
    if (r.object < 0 || r.object >= static_cast<int32_t>(p.Objects().size())) continue;
    const int32_t ref = p.Objects()[static_cast<size_t>(r.object)];
    TKDXoggetto* o = po->InlineModel(ref);
    if (!o) continue;
    names.emplace_back(LowerCase1252(o->GetName()), o);
    if (o->Kind() == tabellaHtml)
      ForCells(*po, ref, open, [&](const TKDXparag& cp) { ObjectNames(cp, names, linksSeen, open); });
  }
}

}  // namespace

// A table paragraph is known by its first character alone: a space whose record names a table
// object.
InlineObjectView* ParagraphTable(const TKDXparag& paragraph) {
  PageMarkupObjects* po = ObjectsOf(paragraph);
  if (!po || paragraph.Text().empty() || paragraph.Text()[0] != ' ') return nullptr;
  const int32_t o = paragraph.Records()[0].object;
  if (o < 0 || o >= static_cast<int32_t>(paragraph.Objects().size())) return nullptr;
  const int32_t ref = paragraph.Objects()[static_cast<size_t>(o)];
  TKDXoggetto* model = po->InlineModel(ref);
  return model && model->Kind() == tabellaHtml ? po->View(ref) : nullptr;
}

void CollectClipObjects(const TKDXparag& paragraph, std::vector<TKDXoggetto*>& objects,
                        std::vector<TKDXoggetto*>& pictures, int32_t from, int32_t to, std::vector<TKDXoggetto*>& links) {
  // The path starts empty for each call, while the lists are the caller's: passing the same ones
  // for several paragraphs keeps links and pictures unique across them.
  std::vector<int32_t> open;
  ClipObjects(paragraph, objects, pictures, from, to, links, open);
}

void CollectParagraphObjectNames(const TKDXparag& paragraph, std::vector<std::pair<std::string, TKDXoggetto*>>& names) {
  // Lives for one call, so a link object named in two paragraphs is added once for each.
  std::vector<TKDXoggetto*> seen;
  std::vector<int32_t> open;
  ObjectNames(paragraph, names, seen, open);
}

}  // namespace vellum
