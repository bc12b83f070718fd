// What page objects ask of the frame set that shows them, and how they find it.
#pragma once
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "document/TKDXoggetto.h"

class QMenu;
class QObject;
class QWidget;

namespace vellum {

class FrameSetSpeller;
class TKDXbox;
class TKDXoggetto;
struct ParaChar;

// Implemented by the frame set: it learns which object is being edited.
class FrameSetLink {
 public:
  virtual ~FrameSetLink() = default;
  virtual void DoEditStart(QWidget* control) = 0;
  virtual void DoEditStop(QWidget* control) = 0;
  // The control the frame set's commands go to.
  virtual void SetActiveControl(QWidget* /*control*/) {}
  // Whether links are previewed, and asking for a link's object to be activated once events run.
  virtual bool ActivePreview() const { return false; }
  virtual void PostLinkActivation(TKDXoggetto* /*object*/) {}
  // The menu of objects that cannot be edited here (shared texts, other frames); nullptr when none.
  virtual QMenu* PopupInactive() const { return nullptr; }
  // A text box of the frame set was changed: the frame set holds edits its document does not have yet.
  virtual void MarkModified() {}
  // A page view of the frame set turned its mark of edits not yet stored on or off.
  virtual void PageMarkChanged() {}
  // A link of the control's page was clicked to be followed (read-only, or with Ctrl while editing).
  // A frame set that follows no links ignores it.
  virtual void DoLinkClick(QWidget* control, TKDXoggetto* link) {
    (void)control;
    (void)link;
  }
  // The frame set shows text only: copy and paste use plain text alone.
  virtual bool WrapperMode() const { return false; }
  // A picture on the clipboard made into a new object of the document for the control; nullptr when
  // the application makes none.
  virtual std::unique_ptr<TKDXoggetto> DoImageFromClip(QWidget* /*control*/) { return nullptr; }
  // Paragraph styles were added to the document through the control.
  virtual void DoAddStyle(QWidget* /*control*/) {}
  // The spell checker the frame set is linked to; nullptr when none.
  virtual FrameSetSpeller* LinkedSpellChecker() const { return nullptr; }
  // Whether the page views mark misspelt words in the background (the frame set's automatic checking is
  // on and it is not read-only).
  virtual bool BackgroundSpelling() const { return false; }
  // The interactive check of the box's page from a position on (the spelling menu's "&Spell check").
  virtual void SpellCheckBox(TKDXbox* /*box*/, const ParaChar& /*position*/) {}

  // ---- what a text box's keys, mouse and menus ask of it
  // A box took the selection (a read-only box keeps it; the previous box's selection goes).
  virtual void SelectionTaken(QWidget* /*box*/) {}
  // The control being edited gets the focus back (after a menu, a dialog or a drop).
  virtual void FocusActive() {}
  // The menus a box pops up: spelling, special links, stored-file links; nullptr when none.
  virtual QMenu* SpellPopup() const { return nullptr; }
  virtual QMenu* SpecLinkPopup() const { return nullptr; }
  virtual QMenu* GenLinkPopup() const { return nullptr; }
  // The link a menu was opened on, for the menu's commands.
  virtual void SetClickedLink(TKDXoggetto* /*link*/) {}
  // "&Move", "&Copy", "-", "Cance&l" after a drop with the right button; nullptr when none.
  virtual QMenu* DropPopup() const { return nullptr; }
  // Files dropped from the desktop; box is the editable box they were dropped on, or nullptr.
  virtual void DropFiles(const QStringList& /*files*/, QWidget* /*box*/) {}
  // The caret's paragraph changed what the ruler shows.
  virtual void RulerPosChanged(QObject* /*object*/) {}
  // Links are followed only while the frame set is enabled.
  virtual bool LinksEnabled() const { return true; }
  // The frame of that name (ignoring case) in the frame set's tree, frames inside the frame sets on its
  // pages included; nullptr when none.
  virtual QWidget* FrameNamed(const std::string& /*name*/) const { return nullptr; }
};

// The frame set that shows a page view (or a control given its own frame set); nullptr when none.
// The frame set layer registers the lookup at start-up; until then, and for anything that is not a page
// view, there is none.
using FrameSetResolver = std::function<FrameSetLink*(QWidget* control)>;
void SetFrameSetResolver(FrameSetResolver resolver);
FrameSetLink* FrameSetOfControl(QWidget* control);

}  // namespace vellum
