// The frame set: the one viewer and editor of a document, its pages, frame tree, links and history.
#pragma once
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ModifiedMark.h"
#include "document/TKDXsetView.h"
#include "document/undo/UndoChain.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "textbox/BoxText.h"
#include "textbox/FrameSetLink.h"
#include "views/frames/FrameSetHooks.h"
#include "views/frames/TKDXFrame.h"
#include "views/frames/TKDXFramePanel.h"

namespace vellum {

class FramePageView;
class TKDXbox;
class TKDXoggetto;
class TKDXpage;
class TKDXset;
class TKDXParaAttributes;
class TKDXTextAttributes;
class TPageSetupDialog;

using TKDXObjEvent = std::function<void(QObject* sender, QObject* obj)>;
// Sender, the control that fired the link, the link object.
using TILinkEvent = std::function<void(QObject* sender, QObject* source, TKDXoggetto* link)>;
// Sender, the object under the mouse, the hint to fill in.
using TIGetHintEvent = std::function<void(QObject* sender, TKDXoggetto* object, QString& hint)>;
// Sender, the dropped files, the box they were dropped on.
using TDropFileEvent = std::function<void(QObject* sender, const QStringList& files, QObject* caller)>;
// Sender, the control pasting, the picture object to fill in.
using TImageClipEvent = std::function<void(QObject* sender, QObject* control, TKDXoggetto*& object)>;

// The kind pop-up menus the frame set hands to the views of its pages.
enum class TKindPopup : uint8_t {
  Spell, SpecLink, GenLink, Inactive, Button, Multimedia, Input, Din, FormStart, Comment, Java, Image, MapZone,
  Table, TableChild, Floating, FrameChild, Frame
};
constexpr size_t kKindPopupCount = 18;

// One level of a saved caret position: a box's selection, or (kind 4) the name of the frame that shows
// the outermost box. A box that is a table cell carries its row and column in its table.
struct TPosListEl {
  ParaChar start, end;
  uint8_t kind = 0;  // 0: a position; 4: a frame name
  int32_t row = -1, column = -1;
  std::string frameName;
};
using TPosList = std::vector<TPosListEl>;

// One flag for the whole program: the slide show's pause button holds timed page changes back.
extern bool SlideShowPaused;

class TKDXCustomFrameSet : public TKDXFramePanel, public TKDXsetView, public FrameSetLink, public UndoChainLink {
 public:
  explicit TKDXCustomFrameSet(QWidget* parent = nullptr);
  ~TKDXCustomFrameSet() override;

  // ---- document and pages
  TKDXset* LinkedKDXset() const { return doc_; }
  // Leaves the old document's views, shows no page and joins the new document's views.
  void SetLinkedKDXset(TKDXset* doc);
  int MainPageNumber() const override { return mainPage_; }
  void SetMainPageNumber(int page) override;
  void ClosePage() override;
  // The linked document is being destroyed: the tree goes and the frame set is left unlinked.
  void DocumentGone() override;
  bool ShowPage(int page);
  // Shows the page at the anchor (-1: from its top); a page shown already goes to the anchor. Whoever
  // learns of the page change (OnPageChanged) finds the page at its anchor already.
  void ShowPageAt(int page, int32_t anchor);
  // The anchor the main page was last taken to since it was shown; -1 while none was.
  int32_t ShownAnchor() const { return shownAnchor_; }
  // A place of a history or an address: as ShowPageAt, and the page shown, taken to an anchor before,
  // goes back to its top for a place without one.
  void ShowPlace(int page, int32_t anchor);
  int ShowCoverPage();
  int ShowSummaryPage();
  bool HasFrames() const { return root_ && root_->IsDivided(); }
  TKDXFrame* RootFrame() const { return root_; }
  // The page views of the tree, depth first.
  std::vector<FramePageView*> FrameList() const;
  void ReplaceFramePage(int32_t oldPage, int32_t newPage);
  bool Blocked = false;
  // The frame set holds edits its document does not have yet.
  ModifiedMark Modified;
  // Called each time the frame set's mark or a mark of one of its page views turns on or off.
  void SetOnMarksChanged(std::function<void()> onChange) {
    marksChanged_ = std::move(onChange);
    Modified.SetOnChange(marksChanged_);
  }
  // Counts the changes its boxes marked (MarkModified): a command changed something when it moved.
  uint64_t ChangeMarks() const { return changeMarks_; }

  // ---- settings
  void SetReadOnly(bool on) override;
  bool ShowNested() const { return showNested_; }
  // Cell and table boundaries drawn on screen: sunken rings for bordered cells and, while editing, the
  // dotted outline of cells without a border. Changing it repaints the frame set.
  bool ShowBoundaries() const { return showBoundaries_; }
  void SetShowBoundaries(bool on);
  void SetShowNested(bool on);
  bool SaveOnExit() const { return saveOnExit_; }
  virtual void SetSaveOnExit(bool on);
  bool AutoJump() const { return autoJump_; }
  void SetAutoJump(bool on);
  bool ActivePreview = false;
  // Media on the shown pages are opened and played; previews in dialogs switch it off.
  bool PlaysMedia = true;
  bool AnchorPreview = false;
  // Marks a frame set editing an HTML wrapper: picture and area clipboard commands are refused.
  bool Wrapper = false;
  uint8_t SearchOptions = 0;  // stWholeWord, stMatchCase
  bool AutoSpellCheck = false;
  bool AutoEngQuote = false;

  // ---- kind pop-up menus
  // The menu is only referred to (a freed menu is forgotten). Menus of inactive objects, buttons,
  // multimedia, inputs, dynamic objects, form starts and independent frames show by themselves on a
  // right click of the view holding them; the views show the others after their own handling.
  void SetPopup(TKindPopup kind, QMenu* menu);
  QMenu* Popup(TKindPopup kind) const { return popups_[static_cast<size_t>(kind)].data(); }
  QMenu* PopupInactive() const override { return Popup(TKindPopup::Inactive); }
  static bool PopupShowsItself(TKindPopup kind);
  // "&Move", "&Copy", "-", "Cance&l": the box's drag and drop binds the first two after a right-button drop.
  QMenu* DropMenu() const { return dropMenu_; }
  QAction* DropMoveAction() const { return dropMove_; }
  QAction* DropCopyAction() const { return dropCopy_; }

  // ---- spelling
  FrameSetSpeller* LinkedSpellChecker() const override { return speller_.data(); }
  bool BackgroundSpelling() const override { return AutoSpellCheck && !ReadOnly(); }
  void SetLinkedSpellChecker(FrameSetSpeller* speller) { speller_ = speller; }

  // ---- temporary read-only view
  bool IsShowingTmpFrameSet() const { return tmpShowing_; }
  virtual void SetIsShowingTmpFrameSet(bool on);
  bool TmpFrameSetMode() const { return tmpMode_; }
  void SetTmpFrameSetMode(bool on);

  // ---- frame layout streams
  // int32 4660, int32 58, then the records; nothing for an undivided root.
  void SaveFramesToStream(TStream& stream, int pageMode);
  // forget 1: the pages named by the records are dropped (templates).
  void LoadFramesFromStream(TStream& stream, uint8_t forget);
  // A new, unregistered frame-layout object holding the tree's records; nullptr without frames.
  std::unique_ptr<TKDXoggetto> CreateFrameSetObject();

  // ---- active control and notifications
  QWidget* ActiveControl() const { return active_; }
  void SetActiveControl(QWidget* control) override;
  QWidget* LastFocusedBox() const { return lastFocused_; }
  void FocusActiveControl();
  void DefocusActiveControl();
  // The box commands act on: the active control or the box holding it, else the root frame's box, else
  // the box of the last page view that shows a page. nullptr while the tree is being rebuilt.
  TKDXbox* ActiveBox() const;
  // Whether the window's focus is in text this frame set shows but does not edit here: a box or table
  // cell that is inactive and not read-only (a shared header's table shown on another page). Keys typed
  // there change nothing; the commands that put text in or change it leave the page alone too. While a
  // menu, a tool bar or another field of the window holds the focus, the place the focus left the frame
  // set from counts: keys go back there.
  bool FocusInInactiveText() const;
  // A read-only box that took the selection; the previous box's selection goes.
  void SetSelectionBox(TKDXbox* box);
  // The focused widget of the window holding the frame set.
  QWidget* FormActiveControl() const;
  void ClickFrame(TKDXFrame* frame);
  TKDXFrame* ClickedFrame() const { return clicked_; }
  void FireFrameSetChanged(TKDXFrame* frame) {
    if (OnFrameSetChanged) OnFrameSetChanged(frame);
  }

  // ---- caret positions across a rebuild of the shown page
  // Replaces the list with one element per nesting level of the active control, innermost first: the
  // selection of the box worked in, or the character of the object view or table that has the focus,
  // then the table character of every table the box lies in; when the root frame is divided a last
  // element names the frame of the outermost box. Empty without an active control or a shown page.
  void SavePositions(TPosList& list);
  // Puts a saved position back, level by level from the outermost box down through the tables' cells;
  // the innermost box becomes the active control with its selection shown and the focus. A level that no
  // longer exists (no frame of that name, no table at the saved paragraph, no such cell) stops the
  // restore with the positions reached so far. The list is empty afterwards.
  void RestorePositions(TPosList& list);

  // ---- printing
  // The page set-up of the window holding the frame set (its printer, margins and profiles).
  TPageSetupDialog* PageSetupDialog = nullptr;
  // Prints the page of the active box, of source when it is a box, or of the box holding source when it
  // is an object view, as the box shows it now (edits not yet stored included), after the printer
  // dialog. The document gains no page and no undo step. True when something was printed.
  bool PrintPage(QWidget* source = nullptr);

  // ---- showing objects in frames
  // Shows the object in the frame (mode 0: the page at the anchor; 1: the page with its frame layout; a
  // non-page object through a placeholder page linking to it) in the temporary read-only view, entered
  // first. An anchor (mode 0) of the page shown whole in the root frame is gone to in place instead, with
  // no temporary view: the page shown stays and the histories take the jump as a step (GoToAnchor), and
  // the answer is whether the anchor was reached. False without a frame or when the frame is gone after
  // the view was rebuilt.
  bool ShowInFrame(TKDXFrame* frame, TKDXoggetto* object, int32_t anchor, uint8_t mode);
  // The same in the frame holding the page view.
  bool ShowInPageFrame(QWidget* pageView, TKDXoggetto* object, int32_t anchor, uint8_t mode);
  bool ShowInNamedFrame(const std::string& name, TKDXoggetto* object, int32_t anchor, uint8_t mode);
  // In frames-only display the frame found is marked clicked.
  bool SelectFrameByName(const std::string& name);
  // Takes the main page's view to the anchor (else the view of the box being edited); the main page
  // reached is told (OnPlaceShown).
  bool GoToAnchor(int32_t anchor);
  // Every frame's box, and every box of the independent frames on its pages, is laid out again from its
  // text / repainted.
  void RelayoutFrames();
  void InvalidateFrames();
  // The frame set whose page holds this one (an independent frame on a page); nullptr for a main one.
  TKDXCustomFrameSet* OuterFrameSet() const;
  // Whether the page is shown by this frame set's outer frame sets: an independent frame showing it
  // would build itself again without end, so such a page is not shown.
  bool PageOnOuterChain(int page) const;
  // Stores every page shown and goes on editing a fresh copy of what was stored (the view stays).
  void StoreShownPages();

  // ---- commands on the active control; cut and paste answer whether the page changed, and only a
  // change marks the frame set modified
  bool CutToClipboard();
  void CopyToClipboard();
  bool PasteFromClipboard();
  bool SelectAll();
  bool Deselect();
  // The active text box's character / paragraph commands; nullptr for another control or while the
  // tree is being rebuilt.
  TKDXTextAttributes* TextAttributes() const;
  TKDXParaAttributes* ParaAttributes() const;
  void CaretToTop();
  bool FindFirst(const std::string& text);
  bool FindFirstInMainPage(const std::string& text);
  bool FindNext(const std::string& text);
  void RecheckSpelling();
  void SpellCheckFromCaret();
  void SpellCheckBox(TKDXbox* box, const ParaChar& position) override;
  void SpellCheckDocument();

  // ---- links and history
  // Posts MSG_KDX_LINK: the link is followed after the source has finished its own event.
  void PostLinkActivation(QObject* source, TKDXoggetto* link);
  // What a page's controls ask through their frame-set link: the frame set stands as the source.
  void PostLinkActivation(TKDXoggetto* link) override { PostLinkActivation(static_cast<QObject*>(this), link); }
  void ActivateLink(ObjectNumber number);
  // A page and the anchor it was shown at (-1: its top). The back lists of the frame set and of the
  // windows that keep their own hold these, and show them again by ShowPageAt.
  struct Place {
    int page;
    int32_t anchor;
  };
  // The page as it was left: at the anchor it was taken to last when the last page change left it.
  Place PlaceLeft(int page) const { return {page, placeLeft_.page == page ? placeLeft_.anchor : -1}; }
  // The pages left, the newest last, each shown again at the anchor it was shown at.
  int ShowLastVisitedPage();
  int GoBack();
  std::vector<int> History() const;
  // A page the frame set was moved away from by its owner (not by a link it followed) goes into the
  // back history, as a link followed would put it.
  void RecordPageLeft(int page) {
    if (page >= 0) history_.push_back({page, -1});
  }
  bool AutoLinkPending = false;
  QTimer& NextLinkTimer() { return nextLinkTimer_; }
  int DelayUnit = 1000;  // milliseconds per second of a page's delay

  // ---- events
  TKDXObjEvent OnSelectionChange;
  TILinkEvent OnDoLink;
  std::function<void(QObject*)> OnClickFrame;
  std::function<void(QObject*)> OnPageChanged;
  // The main page, staying shown, was taken to another place: to an anchor, or back to its top from
  // one. ShownAnchor() tells the place; the windows' histories take it as a step.
  std::function<void(QObject*)> OnPlaceShown;
  std::function<void(QObject*)> OnFrameSetChanged;
  TKDXObjEvent OnRulerPosChanged;
  TKDXObjEvent OnEditStart;
  TKDXObjEvent OnEditStop;
  TKDXObjEvent OnProperties;
  std::function<void(QObject*)> OnAddStyle;
  TIGetHintEvent OnGetHint;
  TDropFileEvent OnDropFile;
  TImageClipEvent OnImageFromClip;
  void DoDropFile(const QStringList& files, QObject* box);
  // The handler of OnImageFromClip makes a new object for the picture on the clipboard (not in wrapper
  // mode); the box that pastes it owns it then.
  void DoImageFromClip(QObject* control, TKDXoggetto*& object);
  std::unique_ptr<TKDXoggetto> DoImageFromClip(QWidget* control) override;
  void DoAddStyle(QWidget* control) override;
  void DoRulerPosChanged(QObject* object);
  void DoProperties(QObject* object);
  void DoAddStyle();
  QString DoGetHint(TKDXoggetto* object);

  // ---- what the boxes of its pages tell it
  void DoEditStart(QWidget* control) override;
  void DoEditStop(QWidget* control) override;
  void DoLinkClick(QWidget* control, TKDXoggetto* link) override;
  bool WrapperMode() const override { return Wrapper; }
  void SelectionTaken(QWidget* box) override;
  void FocusActive() override { FocusActiveControl(); }
  QMenu* SpellPopup() const override { return Popup(TKindPopup::Spell); }
  QMenu* SpecLinkPopup() const override { return Popup(TKindPopup::SpecLink); }
  QMenu* GenLinkPopup() const override { return Popup(TKindPopup::GenLink); }
  void SetClickedLink(TKDXoggetto* link) override { ClickedLink = link; }
  void MarkModified() override {
    Modified = true;
    ++changeMarks_;
  }
  void PageMarkChanged() override {
    if (marksChanged_) marksChanged_();
  }
  QMenu* DropPopup() const override { return dropMenu_; }
  void DropFiles(const QStringList& files, QWidget* box) override { DoDropFile(files, box); }
  void RulerPosChanged(QObject* object) override { DoRulerPosChanged(object); }
  bool LinksEnabled() const override { return isEnabled(); }
  QWidget* FrameNamed(const std::string& name) const override;
  // Set by the independent frame holding the frame set: the name its root frame takes before a search
  // by name, so that the frame is found by its object's name.
  std::function<std::string()> RootNameFromOwner;
  // The link a box's link menu was last opened on (valid while the page that holds it is shown).
  TKDXoggetto* ClickedLink = nullptr;

  // ---- undo chain: the top of the chain of the steps its pages record
  UndoRole UndoChainRole() const override { return UndoRole::FrameSet; }
  int32_t UndoChainIndex() const override { return registration_; }
  UndoDocument* UndoLinkedDocument() const override;
  TKDXundoIndiciList* UndoChildRegistry() override { return pageViews_.get(); }

 protected:
  std::vector<TKDXFrame*> TreeBelow() const override;
  void BeforeSearchByName() const override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Page Up/Down, arrows: scroll the page view of the last focused box.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TKDXFrame* NewRootFrame();
  void BuildSingleFrame(TKDXoggetto* page);
  bool BuildFromFrameMap(TKDXoggetto* map);
  int32_t StoreLayoutOfPage();
  // Lets go of the pages shown without storing them; a frames page keeps its layout and the pages its
  // frames show.
  void DropShownPages();
  void RemoveTree();
  void StartNextLinkTimer(TKDXoggetto* page);
  // The shown page's timed change starts unless it runs already (a switch to reading, the page shown again).
  void StartTimedChangeOfShownPage();
  void NextLinkTick();
  // Set inside a frame set whose page is being edited (a floating frame's): its page's timed change
  // waits, as the edited page's own does.
  bool WithinEditedSet() const;
  void FollowLink(TKDXoggetto* link, QObject* source);
  bool LinkStillThere(TKDXoggetto* link, ObjectNumber number) const;
  void ShowFromHistory(int page);
  bool FindIn(TKDXbox* box, const std::string& text);
  // Makes the box of a find the active control; answers found.
  bool FoundIn(TKDXpage& page, bool found);
  TKDXpage* PageOfBox(TKDXbox* box) const;

  TKDXset* doc_ = nullptr;
  int32_t registration_ = -1;
  TKDXFrame* root_ = nullptr;
  std::unique_ptr<TKDXundoIndiciList> pageViews_;
  TKDXoggetto* frameMap_ = nullptr;
  int mainPage_ = -2;
  QMetaObject::Connection focusWatch_;  // the application's focus changes, heard while the frame set lives
  bool showNested_ = true;
  bool showBoundaries_ = true;
  bool saveOnExit_ = false;
  bool autoJump_ = true;
  bool switching_ = false;
  bool shownNested_ = false;
  bool goingBack_ = false;
  bool tmpShowing_ = false, tmpMode_ = false;
  bool savedReadOnly_ = false, savedSaveOnExit_ = false;
  int savedPage_ = -1;
  QPointer<QWidget> active_, lastFocused_;
  uint64_t changeMarks_ = 0;
  std::function<void()> marksChanged_;
  bool forwardingMenuRequest_ = false;  // a keyboard menu request is on its way to a box
  // The inactive text the focus was last in inside the frame set (none once it went to another control
  // of the frame set, a control was made the active one, or the page changed).
  QPointer<QWidget> inactiveFocus_;
  QWidget* InactiveFocus() const;
  void FocusMoved(QWidget* now);
  QPointer<TKDXFrame> clicked_;
  void RecordShownPlace() { history_.push_back({mainPage_, shownAnchor_}); }
  // The view of the main page, nullptr without one.
  FramePageView* MainPageView() const;
  // GoToAnchor untold: mainView says whether the main page's view was taken there.
  bool ReachAnchor(int32_t anchor, bool& mainView);
  // The main page shown at an anchor goes back to its top (and is told); shown at none, it stays.
  void LeaveAnchor();
  std::vector<Place> history_;
  int32_t shownAnchor_ = -1;
  Place placeLeft_{-1, -1};
  int32_t anchorToShow_ = -1;  // the anchor the page being shown goes to before its change is told
  QTimer nextLinkTimer_;
  ObjectNumber nextLink_ = -1;
  std::array<QPointer<QMenu>, kKindPopupCount> popups_;
  QMenu* dropMenu_ = nullptr;
  QAction *dropMove_ = nullptr, *dropCopy_ = nullptr;
  QPointer<FrameSetSpeller> speller_;
};

// The frame set as components and dialogs use it.
class TInsiemeCornici : public TKDXCustomFrameSet {
 public:
  using TKDXCustomFrameSet::TKDXCustomFrameSet;
};
class TKDXframeSet : public TInsiemeCornici {
 public:
  using TInsiemeCornici::TInsiemeCornici;
};

}  // namespace vellum
