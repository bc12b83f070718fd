// What page objects ask of the frame set that shows them, and how they find it.
#pragma once
#include <functional>
#include <memory>

#include "document/uKDXoggetto.h"

class QMenu;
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
};

// The frame set that shows a page view (or a control given its own frame set); nullptr when none.
// The frame set layer registers the lookup at start-up; until then, and for anything that is not a page
// view, there is none.
using FrameSetResolver = std::function<FrameSetLink*(QWidget* control)>;
void SetFrameSetResolver(FrameSetResolver resolver);
FrameSetLink* FrameSetOfControl(QWidget* control);

}  // namespace vellum
