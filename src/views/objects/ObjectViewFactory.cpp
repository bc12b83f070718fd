// The object view factory: kind and sub-type to view class, the makers of the classes, and the view sizes.
#include "views/objects/ObjectViewFactory.h"

#include <array>

#include "common/Messages.h"
#include "document/TKDXoggetto.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/TKDXbox.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {
// Maps an object's kind and sub-type to a view class, and turns that class into a widget through a
// shared table of maker functions. CreateVisual joins the steps: it takes the record's model,
// picks class and maker, builds the view, sets its state and binds the object. A maker has to be
// registered before the views that need it are created, since the table is consulted at each
// creation. Separate functions choose the printable counterpart and answer questions about size
// and undo.
constexpr size_t kClassCount = static_cast<size_t>(ObjectViewClass::InizioForm) + 1;
// Indexed by the enum value. The size follows from InizioForm being the last enumerator, so a
// class added after it needs a new kClassCount. The empty braces make every slot null, meaning no
// maker yet.
std::array<ObjectViewMaker, kClassCount> gMakers{};

TMyyVisual* MakeBaseView(TKDXbox& box) { return new TMyyVisual(&box); }
TMyyVisual* MakeTable(TKDXbox& box) { return new TMyyTable(&box); }
}  // namespace

ObjectViewClass ViewClassOf(int kind, int sub) {
  using C = ObjectViewClass;
  switch (kind) {
    case tabellaHtml: return C::Table;
    case shortObj: return (sub == 5 || (sub >= 10 && sub <= 15) || (sub >= 21 && sub <= 28)) ? C::BelPanel : C::None;
    case dbloc: return C::Multimedia;
    case immagineNew: return C::Image;
    case inputStat:
      switch (sub) {
        case 1: case 2: case 3: return C::Edit;
        case 4: return C::Memo;
        case 5: return C::BelPanel;
        case 6: return C::RadioButton;
        case 7: return C::CheckBox;
        case 8: return C::ListBox;
        case 9: return C::ComboBox;
        case 18: return C::Floating;
        default: return C::None;
      }
    case inputDin:
      switch (sub) {
        case 2: return C::Memo;
        case 6: return C::ListBox;
        case 7: return C::ComboBox;
        case 11: case 12: return C::BelPanel;
        default: return C::None;
      }
    case bottoneCGI: return C::Button;
    case inizioForm: return C::InizioForm;
    case multiMedia: return C::Multimedia;
    default: return C::None;
  }
}

PrintualClass PrintualClassOf(int kind, int sub) {
  using P = PrintualClass;
  switch (kind) {
    case tabellaHtml: return P::Table;
    case immagineNew: return P::Image;
    // Sub-types 21 to 28 are narrower here than on screen: 22 gets a BelPanel view from
    // ViewClassOf but takes no room in print.
    case shortObj: return (sub == 5 || (sub >= 10 && sub <= 15)) ? P::Rectangle : P::None;
    case inputStat: return ((sub >= 1 && sub <= 4) || (sub >= 6 && sub <= 9) || sub == 18) ? P::Rectangle : P::None;
    case inputDin: return (sub == 2 || sub == 6 || sub == 7 || sub == 11 || sub == 12) ? P::Rectangle : P::None;
    case bottoneCGI: case inizioForm: case multiMedia: return P::Rectangle;
    default: return P::None;  // pages print through their own box
  }
}

const char* ViewClassName(ObjectViewClass c) {
  // The order must match ObjectViewClass, because the enum value is the index; None gives the
  // empty string.
  static const char* const names[kClassCount] = {
      "",          "TMyyTable",     "TMyyBelPanel", "TMyyMultimedia", "TMyyImage",    "TMyyEdit",   "TMyyMemo",
      "TMyyRadioButton", "TMyyCheckBox", "TMyyListBox", "TMyyComboBox", "TMyyFloating", "TMyyButton",
      "TMyyInizioForm"};
  return names[static_cast<size_t>(c)];
}

void RegisterObjectViewMaker(ObjectViewClass c, ObjectViewMaker maker) {
  // A later registration for the same class replaces the earlier one, and None is ignored.
  if (c != ObjectViewClass::None) gMakers[static_cast<size_t>(c)] = maker;
}

ObjectViewMaker ObjectViewMakerOf(ObjectViewClass c) {
  if (c == ObjectViewClass::None) return nullptr;
  if (ObjectViewMaker m = gMakers[static_cast<size_t>(c)]) return m;
  // Table has its own default maker, so only None yields a null maker.
  return c == ObjectViewClass::Table ? &MakeTable : &MakeBaseView;
}

QWidget* CreateVisual(InlineObjectView& record, TKDXbox& box) {
  TKDXoggetto* model = record.ViewModel();
  if (!model) return nullptr;
  // Tested before the class lookup, which would also end in nullptr for this kind but without the
  // message.
  if (model->Kind() == testoHtml) {
    ShowError("This object cannot be shown here!");  // pages make their own text boxes
    return nullptr;
  }
  ObjectViewMaker make = ObjectViewMakerOf(ViewClassOf(model->Kind(), model->Status()));
  if (!make) return nullptr;
  TMyyVisual* view = make(box);
  if (!view) return nullptr;
  view->hide();  // the box shows it where its character is
  view->RegistryIndex = record.RegistryIndex;
  view->SetReadOnly(box.IsReadOnly());
  view->SetAnimated(box.IsAnimated());
  view->SetInactive(model->Inactive);
  // Bound last, so the index, read-only, animation and inactive states are already in place when
  // SetObject runs.
  view->SetObject(model);
  return view;
}

int32_t UndoIndex(const InlineObjectView* record) {
  const TKDXoggetto* model = record ? record->ViewModel() : nullptr;
  if (!model || !record->Control()) return -1;
  const int k = model->Kind();
  // The range test relies on the numeric order of the kinds from inputStat to multiMedia; a kind
  // inserted between them would be included.
  if (k == tabellaHtml || k == shortObj || k == dbloc || k == immagineNew || (k >= inputStat && k <= multiMedia))
    return record->RegistryIndex;
  return -1;
}

InlineSize ViewSize(const InlineObjectView* record, bool readOnly) {
  auto* control = record ? dynamic_cast<InlineControl*>(record->Control()) : nullptr;
  if (!control) return InlineSize{};
  // A control can implement InlineControl without being a TMyyVisual; it is then asked for its
  // size with an available width of 0.
  auto* visual = qobject_cast<TMyyVisual*>(record->Control());
  return control->ControlSize(visual ? visual->AvailableWidth : 0, readOnly);
}

void RegisterObjectViewFactory() { SetInlineControlFactory(&CreateVisual); }

}  // namespace vellum
