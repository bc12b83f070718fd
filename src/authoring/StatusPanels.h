// What the status bar says about the control being edited: panel 0 (where the caret stands, or the
// object's size) and panel 3 (what the object is); in preview a text box gives the simple status text.
#pragma once
#include <QString>

class QWidget;

namespace vellum {

class TKDXset;

struct StatusPanels {
  QString position;     // panel 0
  QString description;  // panel 3
  QString simpleText;   // preview: the status bar's one text (empty: leave it)
  bool known = false;   // the control is one the panels describe
};

StatusPanels DescribeEditedControl(const QWidget* control, const TKDXset& document, bool editMode);

}  // namespace vellum
