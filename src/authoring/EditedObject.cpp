// Which kind of control the editor is editing.
#include "authoring/EditedObject.h"

#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "views/forms/TMyyButton.h"
#include "views/media/TMyyFloating.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

// The tests run from the particular to the general: TMyyVisual comes last, so a view that also
// matches an earlier test gets the more exact answer. A text box counts as a cell only when
// TableOfCell finds its table.
EditedObject EditedObjectOf(const QWidget* control) {
  if (!control) return EditedObject::None;
  if (auto* box = dynamic_cast<const TKDXbox*>(control)) return TableOfCell(*box) ? EditedObject::TableCell : EditedObject::Text;
  if (dynamic_cast<const TMyyImage*>(control) || dynamic_cast<const TMyyZona*>(control)) return EditedObject::Picture;
  if (dynamic_cast<const TMyyTable*>(control)) return EditedObject::Table;
  if (dynamic_cast<const TMyyFloating*>(control)) return EditedObject::FloatingFrame;
  if (dynamic_cast<const TMyyButton*>(control)) return EditedObject::Button;
  if (dynamic_cast<const TMyyVisual*>(control)) return EditedObject::OtherObject;
  return EditedObject::None;
}

// Defined by exclusion, so a value added to EditedObject counts as a page object until it is
// excluded here.
bool IsPageObject(EditedObject edited) {
  return edited != EditedObject::None && edited != EditedObject::Text && edited != EditedObject::TableCell;
}

}  // namespace vellum
