// The rich-text box of a page: its paragraphs between the shared texts, background, painting, caret,
// focus and the key and mouse handling that types, moves, selects and clicks into it.
#pragma once
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "document/undo/UndoChain.h"
#include "textbox/BoxText.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/controls/TDragCustomControl.h"
#include "textbox/TKDXcursor.h"

class QMimeData;

namespace vellum {

class TKDXpage;
class TKDXoggetto;
class TKDXset;
class TKDXtesto;
class TboBackup;
class KeyEditBackup;
class TMemoryStream;

class TKDXbox : public TDragCustomControl, public BoxText, public UndoChainLink, public PageTextView, public CaretHost {
 public:
  TKDXbox(PageViewSite& site, TKDXtesto* mainCopy, TKDXset* document, QWidget* parent = nullptr);
  // A table cell's box: it edits the cell's paragraphs and layout record in place (the table lays them
  // out) and leaves them to the cell when it goes.
  TKDXbox(PageViewSite& site, TKDXtesto* mainCopy, TKDXset* document, std::vector<std::unique_ptr<TKDXparag>>& paragraphs,
          ParagraphBox& layout, QWidget* parent);
  ~TKDXbox() override;

  // The box of a page's main edit copy, made on the page view the site belongs to (a TKDXpage when
  // there is one); the page text object makes its box through this.
  static PageTextView* Make(TKDXtesto& page, PageViewSite& site);

  void SetPage(TKDXpage* page) { page_ = page; }
  TKDXpage* Page() const { return page_; }
  PageViewSite& Site() const { return site_; }
  PageMarkupObjects& Objects() { return objects_; }
  TKDXset* GetDocument() const { return document_; }
  int32_t RegistryIndex = -1;
  int32_t UndoIndex();
  bool Loaded() const { return loaded_; }

  // ---- loading and saving
  // Reads the page's text between its leading and trailing shared texts, lays it out, caret to the start.
  void LoadPageText(TKDXtesto& page);
  void SaveBoxText(TKDXtesto& page) override;
  void WriteOwnParagraphs(TStream& stream) const;
  ModelView* RegisteredView(int32_t registryIndex) const override { return objects_.RegisteredView(registryIndex); }

  // ---- background
  void SetBackColor(int32_t colour);
  int32_t BackColor() const { return backColor_; }
  void SetBackPicture(TKDXoggetto* picture);
  TKDXoggetto* BackPicture() const;
  void SetTransparent(bool on);
  void SetFixedBackground(bool on);
  bool FixedBackground() const { return fixedBackground_; }
  void ReadBackground(TStream& stream);

  // ---- locks, activation and the carets
  void SetReadOnly(bool on) override;
  bool ReadOnly() const { return IsReadOnly(); }
  void SetInactive(bool on) override;
  bool Inactive() const { return IsInactive(); }
  void SetAnimated(bool on) override;
  void Activate() override;
  void Deactivate() override;
  bool IsOpaque() const override;
  TKDXcursor* Caret() const { return caret_; }
  TKDXcursor* DropCaret() const { return dropCaret_; }
  // Where a menu asked for from the keyboard opens, in the box's coordinates: at the caret when it is on
  // the screen, else near the top-left corner of the part of the box that is.
  QPoint KeyboardMenuAt() const;
  // The frame set's automatic typographic quotes.
  bool AutoEngQuoteOn = false;

  // The page calls it whenever its view changes size, with the view's whole width (no scroll bar shown,
  // at least 20) and its height now (the least height of the box); sizes the box to the text. The text
  // is laid out again only when the whole width changes or the text no longer suits the width it was
  // laid out at (see LayoutForPage): a scroll bar coming or going alone lays out nothing.
  void SetLayoutWidth(int32_t width, int32_t minHeight);
  // Lays the text out at the view's whole width, or at once at the width beside the page's vertical
  // scroll bar when at the whole width it would show that bar (taller than the view, or as tall as the
  // view and wider than it, where the bottom bar takes room). A text that fits the view beside the bar
  // keeps that width and shows no bar: laid out wider again, it would show the bar again, and the bars
  // would come and go for ever.
  void LayoutForPage();

  // The region repainting asked for since the last call (for measuring what an edit repaints).
  QRegion TakeRequestedRepaint();

  // Paints the rectangle (box coordinates) onto a painter: background, paragraphs, caret.
  void PaintRect(QPainter& p, const QRect& r);

  // ---- inline objects; a view names the object it shows
  // Where the object's character is; paragraph -1 when the box does not hold it.
  ParaChar FindInlineObject(const ModelView* view, const TKDXoggetto* object) const;
  // Selects exactly the character of the view's object and takes the focus; false when not found.
  bool SelectInlineObject(const ModelView* view);
  // The object the link around the inline object leads to, or nullptr.
  TKDXoggetto* LinkOfInlineObject(const ModelView* view, const TKDXoggetto* object) const;

  // ---- clipboard
  // Copy puts the selection on the clipboard as a text clip (with the picture it needs) and as plain
  // text; only plain text in wrapper mode. Cut copies, then deletes the selection. Paste prefers the
  // text clip, then the picture clip, then plain text, then a picture the frame set makes an object of.
  // Cut and paste answer whether the text changed: cutting with nothing selected, or pasting what holds
  // nothing to insert, changes nothing and marks nothing modified.
  void CopyToClipboard();
  bool CutToClipboard();
  bool PasteFromClipboard();
  // Counts the changes marked on the box (SetModified): an edit changed something when it moved.
  uint64_t ChangeMarks() const { return changeMarks_; }

  // ---- what text clips ask of the box
  TKDXset* ClipDocument() const override { return document_; }
  TKDXtesto* ClipPageText() const override { return mainCopy_; }
  void StylesAdded() override;
  bool WrapperMode() const override;

  // ---- controls of inline objects
  // Gives an inline object's view its control (through the registered factory) as a child of this box.
  void AttachInlineControl(InlineObjectView* view);
  // Moves every control of an inline object of this box to where the last layout put its character and
  // shows it; a control whose object is not in the text is hidden.
  void PlaceInlineControls();
  // Where a press on the box or on one of its objects was, in screen coordinates (for dragging text).
  QPoint LastMousePoint;
  // Text drag and drop: a page object asks the box to drag the selection that holds it (immediately, or
  // once the mouse has moved far enough); ending it drops or not.
  virtual void StartTextDrag(bool immediate);
  virtual void EndTextDrag(bool drop);
  bool TextDragging() const { return textDragging_; }

  // ---- input: keys, mouse, menus, dragging text and dropped files (BoxInput.cpp)
  // Follows the link with that id of the page's text: the selection goes, the caret stops and the frame
  // set (when enabled) follows the link once this event is over.
  void FollowLink(int32_t id);
  // The same for a link object the box's text refers to (the one a link menu was opened on).
  void FollowLinkObject(TKDXoggetto* link);
  // The text dragged from the source box goes to the drop position (moved or copied).
  void DropMove();
  void DropCopy();
  // The remembered misspelt word is replaced with the suggestion.
  void ApplySuggestion(const std::string& word);
  // The spelling menu's items: 0 ignore all, 1 add to the user's dictionary, 3 the spelling dialog.
  void SpellMenuClick(int tag);
  // Text dragged from source over / dropped at point (box coordinates); DragOver answers whether the
  // drop would be taken. The drag-and-drop events of the widget come here.
  bool DragOver(TKDXbox* source, QPoint point);
  void DragDrop(TKDXbox* source, QPoint point);
  // Files dropped from the desktop at point (box coordinates).
  void DropFiles(const QStringList& files, QPoint point);
  // Whether something dropped at point (box coordinates) would go into this box's own text: not in a box
  // that takes no keys, and not over lines or cells of a shared header or footer the page shows.
  bool TakesDropAt(QPoint point) const;
  // The word under the last right click that carries a spelling mark (paragraph -1: none).
  struct MisspeltWord {
    int32_t paragraph = -1, first = -1, last = -1;  // characters first..last
  } Misspelt;
  std::string MisspeltText() const;
  // The keys held when the drag of this box's text began (Ctrl copies instead of moving).
  Qt::KeyboardModifiers DragModifiers;
  // The box's own context menu (the spelling and link menus come from the frame set).
  QPointer<QMenu> PopupMenu;
  // The text the next drag carries: the selection as a full text clip (styles and pictures travel) and
  // as plain text.
  QMimeData* SelectionMimeData();

  // Caret, anchor and end to the start of the own text; when the text starts with a table, the caret
  // goes on to the start of its first cell.
  void MoveCaretToStart();
  // Every paragraph read again from its markup, the cells of its tables too, and laid out again.
  void RebuildAllParagraphs();

  // ---- focus
  // Takes the focus when it can and puts the caret at the start of the own text; the caret runs only
  // when this call gave the box the focus.
  void FocusAtStart();
  // The caret arrives from a neighbouring cell: codes 1 and 3 put it at the end of the own text, 2 and
  // 4 at its start. Nothing for a null box.
  static void CaretToEdge(TKDXbox* box, uint8_t code);

  // ---- what BoxText asks of the widget
  bool CaretAllowed() const override;
  void InvalidateBand(const QRect& r, bool throughParents) override;
  void RangeInvalidated() override;
  QRect VisibleArea() const override;
  void CaretChanged(bool scrollIntoView) override;
  void CaretKeepInView() override;
  void RangesChanged() override;
  void UpdateStarted() override;
  void UpdateEnded() override;
  void RecordStep(StepKind kind, const std::string& caption) override;
  void SetStepSelection(ParaChar first, ParaChar last) override;
  void SetStepRestoredSelection(ParaChar start, ParaChar end) override;
  KeyEditLog* OpenEditLog() override;
  TKDXoggetto* InlineModel(int32_t ref) const override;
  void FreeInlineObject(int32_t ref) override;
  int32_t CreateInlineView(std::unique_ptr<TKDXoggetto> object, int32_t ref) override;
  void FocusInlineOnPlacement(int32_t ref) override;
  // Whether this box is the text of a table cell.
  bool IsTableCell() const;
  bool CutsHandles() const override { return IsTableCell(); }
  // How far the page is scrolled to the right (0 for a cell, which scrolls with the page's text).
  int32_t HorzScrollPos() const;
  bool AutoEngQuote() const override { return AutoEngQuoteOn; }
  void SetModified() override;
  void ParagraphFormatApplied() override;

  // ---- undo chain
  UndoRole UndoChainRole() const override { return UndoRole::TextBox; }
  int32_t UndoChainIndex() const override { return RegistryIndex; }
  void MarkModifiedForUndo() override { SetModified(); }
  void UndoClearSelection() override { ClearSelection(); }

  // ---- what the caret asks of its box
  TKDXparag* CaretFirstParagraph() override { return Paragraph(0); }
  void ScrollBoxRectIntoView(const QRect& r) override;
  int32_t PageClientHeight() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // The box's own menus open at the right button's mouse up; where the box has none to offer, the
  // request goes on to the frame that holds it. Asked for from the keyboard (the menu key, Shift+F10),
  // the same menu opens at the caret.
  void contextMenuEvent(QContextMenuEvent* e) override;
  // The caret's bar for the input method and the window system's keyboard menu request.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // A page box takes the focus in its own mouse handling.
  bool FocusOnClick() const override { return false; }

 private:
  void PaintBackground(QPainter& p, const QRect& r);
  void LockSharedTables();
  void Repaint(const QRect& r);
  // ---- input steps (BoxInput.cpp)
  void KeyDownReadOnly(QKeyEvent* e);
  void KeyDownEditable(QKeyEvent* e);
  void TypeText(QKeyEvent* e);
  void AfterNavigation(const TKDXtextPos& p, TKDXtextPos q, int key, bool shift);
  void DeleteForward();
  void FollowLinkAtCaret();
  // After a movement that could not stay inside the box: the table next to the caret is entered, or a
  // cell is left for its neighbour or for the text around its table. False when nothing was done.
  bool FollowTableExit();
  // The character under point in the paragraph of hit, or -1 when the point lies beside the text.
  int32_t CharUnderPoint(const TKDXtextPos& hit, QPoint point) const;
  int32_t LinkUnderPoint(const TKDXtextPos& hit, QPoint point) const;
  void DoubleClickAt(QPoint point);
  void ShowBoxPopup(QPoint point, int kind);
  // Whether a right click at point opens a menu of the box or follows a link; without links, whether a
  // menu of the box itself (its own, the one of text shown but not edited, the spelling menu) opens there.
  bool BoxAnswersRightClick(QPoint point, bool links = true);
  void BuildSpellPopup(QMenu& menu);
  void HoverAt(const TKDXtextPos& b, QPoint point);
  void AutoScrollWhileDragging(QPoint point);
  void BeginTextDrag();
  // Inserts clip at the caret of target and gives the target the focus.
  void InsertDroppedClip(TKDXbox& target, TMemoryStream& clip);

  PageViewSite& site_;
  TKDXtesto* mainCopy_;
  TKDXset* document_;
  PageMarkupObjects objects_;
  ParagraphBox cellTemplate_;
  // The text as laid out now, in the page's view with no scroll bar: it fits; it would show the side
  // bar (or a text ending at `end`, wider than the view or not, would).
  bool FitsView() const;
  bool ShowsSideBar() const;
  bool ShowsSideBar(int32_t end, bool wider) const;
  // The text is laid out as LayoutForPage would lay it out in the view now. Known for certain while the
  // text has not been laid out again since LayoutForPage, else false for a text beside the bar.
  bool LaidOutForView() const;
  // The same, or the text was edited beside the bar and still needs the bar there or was kept there.
  bool SuitsView() const;
  TKDXpage* page_ = nullptr;
  QSize view_;              // the page's view with no scroll bar shown, as last told (invalid: never told)
  bool keptBesideBar_ = false;  // laid out beside the vertical bar though the text then fits the view
  bool layingOut_ = false;      // in LayoutForPage
  // What the text showed at the view's whole width when LayoutForPage laid it out beside the bar: where it
  // ended (or a height it went past, when not complete) and whether it was wider than the view; it holds
  // while the layout count (runs) and the view's width are those it was measured at.
  struct WholeWidthLayout {
    uint64_t runs = UINT64_MAX;
    int32_t width = -1;
    int32_t end = 0;
    bool complete = false;
    bool wider = false;
  } wholeWidth_;
  TboBackup* lastStep_ = nullptr;
  // The step of kind Edits last recorded, and the history's generation once it was: it is the newest
  // step, and alive, while the generation stays.
  KeyEditBackup* editStep_ = nullptr;
  uint64_t editStepGeneration_ = 0;
  uint64_t changeMarks_ = 0;
  int32_t undoIndex_ = -1;
  bool loaded_ = false;
  TKDXcursor* caret_;      // child of the box
  TKDXcursor* dropCaret_;  // shows the drop point while this box's text is dragged over it
  int32_t backColor_ = 0xC0C0C0;
  // A picture of the album is looked up by its place at each use (undoing a change of the picture puts
  // another object in that place); another is held as it is.
  TKDXoggetto* backPicture_ = nullptr;
  int32_t backPictureIndex_ = -1;
  bool transparent_ = false;
  bool fixedBackground_ = false;
  TKDXtextPos selectionAnchor_;  // the fixed end while Shift or the mouse extends a selection
  bool mouseSelecting_ = false;
  bool textDragging_ = false;
  // ---- input state
  QPoint pressPoint_;
  TKDXtextPos pressPos_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  Qt::MouseButton dragButton_ = Qt::LeftButton;  // of the last press inside the own selection
  bool doubleClick_ = false;
  bool noPressYet_ = true;
  int32_t selectionMode_ = hmOwnText;             // hit-test mode of the gesture under way
  int32_t hintLink_ = -1;
  TKDXtextPos dropPos_;
  QPointer<TKDXbox> dropSource_;
  bool inDragOver_ = false;
  QRegion requested_;
};

// The 100-byte selection snapshot of a box, and reading one into another box.
void WriteBoxSelection(const TKDXbox& box, TStream& stream);
void ReadBoxSelection(TKDXbox& box, TStream& stream);
// The box background record: the colour, then the background picture's object record when there is one.
void WriteBoxBackground(const TKDXbox& box, TStream& stream);

}  // namespace vellum
