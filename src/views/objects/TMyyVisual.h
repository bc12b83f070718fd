// The base of the views that show page objects placed in a page's text: selection, dragging the object
// through the text, keys, pop-up menus, click actions, and the icons the views share.
#pragma once
#include <QImage>
#include <QPointer>
#include <functional>
#include <string>

#include "document/pagetext/PageTextView.h"
#include "document/undo/UndoChain.h"
#include "textbox/BoxText.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/controls/TDragCustomControl.h"

class QMenu;

namespace vellum {

class TKDXbackup;
class TKDXbox;
class TKDXoggetto;
class TKDXtesto;

// Whether a mouse move of dx, dy pixels from the press starts dragging the object: both directions must
// move, one by more than 4 pixels and the other by more than 1 (a move along one axis never does).
bool DragThresholdReached(int dx, int dy);

// The left position of a view that waits to be placed by its box.
constexpr int kUnplacedLeft = -20000;

class TMyyVisual : public TDragCustomControl, public ModelView, public UndoChainLink, public InlineControl {
  Q_OBJECT
 public:
  explicit TMyyVisual(QWidget* parent = nullptr);
  ~TMyyVisual() override;

  // ---- the view's own operations; the base behaviour is what a view without a class of its own does
  // Binds the object shown. Without a frame set above the view: the box "Parent frame set?" and nothing.
  virtual void SetObject(TKDXoggetto* object);
  virtual std::string GetValue() const { return std::string(); }
  virtual std::string GetText() const { return std::string(); }
  virtual void SetValue(const std::string&) {}
  // Rebuilds the view after its object changed.
  virtual void ObjectChanged() {}
  // Records the undo step of the view under its undo label (nothing in the reading program).
  virtual TKDXbackup* CreateUndoEntry();
  // Writes state kept in the view back into its object.
  virtual void StoreIntoObject() {}
  // Lays the object's paragraph out again and takes the view off the page until the box places it
  // again; with focusAfter the view takes the focus once placed.
  virtual void RequestPlacement(bool focusAfter);
  // A non-zero width is kept; 0 takes the parent's client width (nothing without a parent).
  virtual void SetAvailableWidth(int32_t width);
  virtual void UpdateView() {}
  // What a left click does in reading mode.
  virtual void ClickAction() {}
  // A double click on an inner control counts as one on the view.
  virtual void DoDblClick();
  // How the view takes the focus it was promised at its placement.
  virtual void TakePlacementFocus();
  // Selects the object's character in its box and copies the box's selection.
  virtual void CopyToClipboard();
  virtual bool AcceptsClipboardFormat(int /*format*/) const { return false; }
  virtual void PasteFromClipboard() {}
  // True: in that mode the view is hidden and takes no room in its line.
  virtual bool HiddenInMode(bool /*readOnly*/) const { return false; }
  // Views with clickable areas: the id of the selected area (-1: none) and the area with an id.
  virtual int32_t SelectedAreaId() const { return -1; }
  virtual QObject* FindArea(int32_t /*id*/) { return nullptr; }

  // ---- overrides of the page-object base
  bool IsOpaque() const override { return true; }
  void SetReadOnly(bool on) override;
  void SetInactive(bool on) override;
  void MoveStart() override;
  void MoveStop() override;
  void DblClick() override;

  // ---- what the model, the box and undo see
  TKDXoggetto* ViewModel() const override { return model_; }
  void StoreViewIntoObject() override;
  InlineSize ControlSize(int32_t availableWidth, bool readOnly) override;
  void Placed() override;
  bool PlacementPending() const override { return placementPending_; }
  void FocusAfterPlacement() override;
  UndoRole UndoChainRole() const override { return UndoRole::ObjectView; }
  int32_t UndoChainIndex() const override { return RegistryIndex; }
  void SetRegistryIndex(int32_t index) override { RegistryIndex = index; }

  // The text box the view stands in, or nullptr.
  TKDXbox* ParentBox() const;
  TKDXoggetto* Model() const { return model_; }
  // The view's own pop-up menu (the class library's PopupMenu), and whether it pops up by itself.
  QPointer<QMenu> PopupMenu;
  bool MenuPopsUpByItself = false;
  // Shows the view's own menu at a screen point, naming the view as the control it was opened on.
  void PopUpOwnMenu(QPoint global);
  // Set by view classes with a menu of their own (form fields, buttons, media, icons).
  bool HasOwnPopup = false;
  QPointer<QMenu> OwnPopup;

  int32_t RegistryIndex = -1;
  std::string UndoLabel;
  int32_t AvailableWidth = 0;
  ParaChar MoveStartPosition{-1, 0};
  QPoint LastMouse{0, 0};
  bool FocusTakenByMouse() const { return focusTakenByMouse_; }
  bool Pressed() const { return pressed_; }
  bool DoubleClickSeen() const { return dblSeen_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

  TKDXoggetto* model_ = nullptr;

 private:
  bool focusTakenByMouse_ = false;
  bool dblSeen_ = false;
  bool pressed_ = false;
  QPoint press_{0, 0};
  bool placementPending_ = false;
  bool focusAfterPlacement_ = false;
};

// The object view behind a registry entry (an object's view record or the view itself); nullptr otherwise.
TMyyVisual* VisualOfEntry(QObject* entry);

// ModelOfRegisteredView (document/PageTextView.h) answers the model of any registered view: an object's
// view record, an object view or a table view.
// The page text (the edit copy) of the page view that owns the control; nullptr without one.
TKDXtesto* OwnerPageText(const QWidget* control);

// The 28 pictures the views share (icons of special objects, form starts, hidden fields, server-side
// fields, sounds and name/value blocks), by name; a null image for an unknown name. They are drawn once
// on first use and live as long as the program.
const QImage& SharedIcon(const std::string& name);
// Their names, in the order of the table of uses.
const std::vector<std::string>& SharedIconNames();

}  // namespace vellum
