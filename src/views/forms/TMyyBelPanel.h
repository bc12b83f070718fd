// The icon view of objects that show nothing of their own in a finished e-book: notes, anchors, link
// markers, hidden and server-filled fields, form starts.
#pragma once
#include <QPointer>
#include <string>

#include "views/objects/TMyyVisual.h"

namespace vellum {

class TKDXpage;

class TMyyBelPanel : public TMyyVisual {
  Q_OBJECT
 public:
  explicit TMyyBelPanel(QWidget* parent = nullptr);
  // Leaves the page's anchor and link-marker lists.
  ~TMyyBelPanel() override;

  // The icon, width and menu of the object's kind; anchors and link markers join their page's lists.
  void ObjectChanged() override;
  // The hint: the object's description (sub-type 28 asks the frame set for it).
  void UpdateView() override;
  // Hidden in reading mode and taking no room, except an anchor while anchors are previewed and the
  // objects of sub-type 15.
  bool HiddenInMode(bool readOnly) const override;
  void SetReadOnly(bool on) override;
  bool IsOpaque() const override { return false; }
  // An anchor clicked in reading mode activates itself.
  void Click() override;
  void DblClick() override;
  InlineSize ControlSize(int32_t availableWidth, bool readOnly) override;

  // The name of the shared icon shown ("" for none) and the hint as the model keeps it (1252 bytes).
  const std::string& IconName() const { return icon_; }
  const std::string& Hint() const { return hint_; }
  // Whether painting draws anything now.
  bool Drawn() const;
  // The label of the wide views (sub-types 27 and 28): the hint from after its first ": ".
  std::string Label() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool AnchorPreviewOn() const;
  bool IsAnchor() const;
  void LeavePage();

  std::string icon_;
  std::string hint_;
  int iconWidth_ = 18;
  QPointer<TKDXpage> anchorPage_, markerPage_;
};

// The view of a form start: an icon view under its own name.
class TMyyInizioForm : public TMyyBelPanel {
  Q_OBJECT
 public:
  using TMyyBelPanel::TMyyBelPanel;
};

// The icon, width and menu kind of an object's icon view, by kind and sub-type.
struct BelPanelLook {
  const char* icon = "";  // "" none
  int width = 18;
  bool ownMenu = false;  // the menu is also the view's own (fields and form starts)
};
BelPanelLook BelPanelLookOf(int kind, int subType);

}  // namespace vellum
