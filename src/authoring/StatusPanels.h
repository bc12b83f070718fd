// What the status bar says about the control being edited: panel 0 (where the caret stands, or the
// object's size) and panel 3 (what the object is); in preview a text box gives the simple status text.
#pragma once
#include <QLabel>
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

// A status bar panel whose text changes with nearly every key (the caret's place, the modified marks).
// It keeps a fixed size, at least its minimum width and as wide as its text, changed only when a text
// needs another width: a new text in a panel of free size lays out the status bar, and with it the
// whole window, again.
class TStatusPanel : public QLabel {
 public:
  TStatusPanel(int minimumWidth, QWidget* parent);
  void SetPanelText(const QString& text);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QSize SizeFor(const QString& text) const;
  int minimumWidth_;
};

}  // namespace vellum
