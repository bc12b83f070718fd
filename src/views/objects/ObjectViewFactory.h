// Which view shows a page object of a kind and sub-type, how views of each class are made, and what the
// line layout and undo ask of an object's view.
#pragma once
#include <cstdint>

#include "text/TKDXparag.h"

class QWidget;

namespace vellum {

class InlineObjectView;
class TKDXbox;
class TMyyVisual;

enum class ObjectViewClass {
  None, Table, BelPanel, Multimedia, Image, Edit, Memo, RadioButton, CheckBox, ListBox, ComboBox, Floating,
  Button, InizioForm
};

// The class of the view of an object of kind (sub-type: its status byte); None for kinds without one.
ObjectViewClass ViewClassOf(int kind, int subType);
// The class's name, as the views call themselves ("TMyyTable").
const char* ViewClassName(ObjectViewClass c);

// The printable counterpart of an object of kind and sub-type: a table, a placed picture, or a
// placeholder that prints nothing (form fields, buttons, media, small objects); None takes no room.
enum class PrintualClass { None, Table, Image, Rectangle };
PrintualClass PrintualClassOf(int kind, int subType);

// Makes an unbound view of a class as a child of the box. The layers that build view classes register
// their makers at start-up; a class without a maker is shown by the base view.
using ObjectViewMaker = TMyyVisual* (*)(TKDXbox& box);
void RegisterObjectViewMaker(ObjectViewClass c, ObjectViewMaker maker);
ObjectViewMaker ObjectViewMakerOf(ObjectViewClass c);

// Makes the view of the object a view record holds, in the box: registered under the record's index,
// bound to the object, with the box's read-only and animation states and the object's inactive flag,
// hidden until the box places it. nullptr for objects without a view (a page: an error box).
QWidget* CreateVisual(InlineObjectView& record, TKDXbox& box);

// The registry index undo names an object's view by: tables, small objects, name/value blocks, placed
// pictures and kinds 20 to 24 the view's index; -1 without a view or for other kinds.
int32_t UndoIndex(const InlineObjectView* record);
// The room the object's view takes in its line in a box of the given mode; (0, 0) without a view.
InlineSize ViewSize(const InlineObjectView* record, bool readOnly);

// Registers CreateVisual with the text box layer (the views layer's start-up calls it).
void RegisterObjectViewFactory();

}  // namespace vellum
