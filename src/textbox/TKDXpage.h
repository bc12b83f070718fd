// The page view: the scrolling window that shows one page of a document, holds its edit copy and text
// box, stores the edited copy back, searches the page and drives its background spelling.
#pragma once
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "document/ModifiedMark.h"
#include "document/pagetext/PageTextView.h"
#include "document/undo/UndoChain.h"
#include "text/TextMeasurer.h"
#include "textbox/BoxText.h"
#include "textbox/TKDXpar.h"
#include "textbox/controls/TKDXsfondo.h"

namespace vellum {

class FrameSetSpeller;
class TKDXbox;
class TKDXoggetto;
class TOvSpellChecker;
class TOvSpellThread;
class TKDXset;
class TKDXtesto;
struct LocalReferenceLayout;

// Search options of the frame set.
enum : uint8_t { stWholeWord = 1, stMatchCase = 2 };

// The state of one background spelling run: where the walk is and which paragraph it checks.
struct TParInfoForThread {
  std::unique_ptr<TKDXpar> root;
  TKDXpar* current = nullptr;
  int32_t index = -1;
  TKDXparag* paragraph = nullptr;
  uint8_t mode = 0;  // 0: only paragraphs without marks; else all
  // The paragraphs handed to the spelling thread with the texts it checks; a report is taken only while
  // the paragraph still holds that text.
  std::vector<std::pair<TKDXparag*, std::string>> delivered;
  uint32_t generation = 0;
};

class TKDXpage : public QScrollArea, public UndoChainLink {
 public:
  // frameSet: the frame set the page belongs to (its undo chain and registry of page views), may be null.
  // measurer: what the text is measured with (nullptr: Qt's metrics of the fonts).
  TKDXpage(TKDXset* document, QObject* frameSet, QWidget* parent = nullptr, TextMeasurer* measurer = nullptr);
  ~TKDXpage() override;

  // ---- page life
  // Shows a copy of the document's page (nullptr: a new page); answers the object shown.
  TKDXtesto* LoadPage(TKDXtesto* page);
  // Whether some page view of the program is loading a page: a question asked in the middle of it (a page
  // password) runs an event loop, and what would take page views away waits until the load is over.
  static bool AnyLoading() { return loading_ > 0; }
  void StorePage();
  void DetachPage();
  void UnloadPage();
  void CreateBackground(TKDXoggetto* page);
  TKDXbox* Box() const { return box_.data(); }
  TKDXtesto* EditCopy() const { return editCopy_; }
  // The document's page shown: the one in its slot now, when another view of the same page (another
  // frame) stored it meanwhile and the object loaded here is gone.
  TKDXoggetto* SourcePage() const;
  // Gives the page back the name untitled when its first words renamed it from that at a store since it
  // was loaded and it still bears their name: in the edit copy and in the document, whose lists read it.
  // False when there was nothing to take back (a name the author gave stays).
  bool TakeBackWordGivenName(const std::string& untitled);
  PageViewSite& Site() { return *site_; }
  TKDXsfondo* Background() const { return background_.data(); }
  // The text box made for the edit copy takes its place on the page.
  void AttachBox(TKDXbox* box);
  // The size of the view with no scroll bar shown (as it is while the text fits it), whichever bars
  // show now.
  QSize WholeViewSize() const { return maximumViewportSize(); }
  // The width the box has beside the vertical scroll bar, when the bar shows only as needed; 0 when it
  // never shows or lies over the text. Shown or hidden now, the answer is the same.
  int32_t WidthBesideScrollBar() const;
  // The height the view keeps above the horizontal scroll bar, when that bar shows only as needed; the
  // whole height when it never shows, shows always or lies over the text.
  int32_t HeightAboveScrollBar() const;
  // Scrolls so that the rectangle of the box is visible, moving as little as needed.
  void ScrollBoxRectIntoView(const QRect& r);

  bool NewPage = false;
  bool Stored = false;
  // The page holds edits not yet stored; its frame set hears each time the mark turns on or off.
  ModifiedMark Modified;
  // Set while the page just stored is loaded again to go on editing it: the new box takes the old box's
  // place in the registry, so the undo steps recorded on the old one act on it.
  bool ReloadingSamePage = false;
  // Only the page's frames show: no border, no vertical range, read-only.
  void SetShowFramesOnly(bool on);
  bool ShowFramesOnly() const { return showFramesOnly_; }
  // Whether the box draws its animated selection outline.
  void SetBoxOption(bool on);
  bool BoxOption() const { return boxOption_; }
  void SetReadOnly(bool on);
  bool ReadOnly() const { return readOnly_; }
  void SetScrollMode(int32_t mode);
  int32_t ScrollMode() const { return scrollMode_; }

  // ---- anchors and link markers on the page; the views belong to the page's text box
  void AddAnchor(ModelView* view);
  void RemoveAnchor(ModelView* view);
  void AddLinkMarker(ModelView* view);
  void RemoveLinkMarker(ModelView* view);
  const std::vector<ModelView*>& Anchors() const { return anchors_; }
  const std::vector<ModelView*>& LinkMarkers() const { return linkMarkers_; }
  bool HasAnchors() const { return !anchors_.empty(); }
  // One more than the highest anchor number on the page; 0 without anchors.
  int32_t NextAnchorNumber() const;
  // Puts the caret at the anchor with number n and scrolls to it; false when the page has none such
  // (a warning in edit mode).
  bool GoToAnchor(int32_t n);
  // Selects from..to in the box (the page's box or a table cell's, from == to for the caret alone) and
  // scrolls the view to it: near the top for a place without length, only as far as it must for a
  // selection. The place is gone to again while the view gets its size and its text is laid out, until
  // the reader acts in the page. A place at an anchor names it, and the anchor is looked for again then.
  void ShowPlace(TKDXbox& in, ParaChar from, ParaChar to, int32_t anchor = -1);
  // While the frame set previews links: asks it to activate the object of every link marker.
  void ActivateLinkMarkers();
  // The frame sets placed on the page (independent frames), each listed once; a freed one drops out.
  void AddFloatingFrame(QWidget* frameSet);
  void RemoveFloatingFrame(QWidget* frameSet);
  std::vector<QWidget*> FloatingFrames() const;
  // Repaints every frame set on the page.
  void RefreshFloatingFrames();
  // The first frame of that name among the frame sets on the page; nullptr when none.
  QWidget* FindFramePanel(const std::string& name) const;

  // ---- search
  uint8_t SearchOptions = 0;
  bool ResetSearch();
  // Continues a search inside the box from after the second position's character; a box of a table cell
  // (at any depth) is reached through the tables that hold it, and the walk goes on from there.
  void StartSearchAt(TKDXbox* box, ParaChar start, ParaChar second);
  bool FindNext(const std::string& text);
  // The box the last FindNext selected its find in (the page's box or a table cell's); nullptr when it
  // found nothing.
  TKDXbox* FoundBox() const { return foundBox_.data(); }
  // 1-based place of what in text from start on, 0 when not there.
  int32_t FindInText(const std::string& text, const std::string& what, int32_t start) const;
  // The walk: true while there was a paragraph; text is empty for shared text outside mode 5.
  bool NextParagraphText(int32_t mode, std::string& text);

  // ---- background spelling
  // Marking misspelt words in the background; on also when the frame set says so.
  bool AutoSpellCheck = false;
  // The checker of the page: the one set here, else the frame set's linked one.
  void SetSpeller(FrameSetSpeller* speller);
  FrameSetSpeller* Speller() const;
  void StartSpellTimer(int32_t mode);
  void StartSpellCheck() { StartSpellTimer(1); }
  void CancelSpelling();
  void StopSpelling();
  bool SpellTimerActive() const { return spellTimer_.isActive(); }
  int32_t SpellTag() const { return spellTag_; }
  // A run's steps on the main thread: the next paragraph's text, marking a misspelt word, a paragraph done.
  bool ThreadGetPar(TParInfoForThread& state, std::string& text);
  void ThreadMarkError(TParInfoForThread& state, int32_t offset, int32_t length);
  void ThreadParDone(TParInfoForThread& state);
  void ThreadDone();
  // Starts a background run at once (what the spelling timer does when it fires).
  void RunSpellThread(int32_t mode);
  TParInfoForThread* SpellRun() const { return spellRun_.get(); }
  // A background run is checking (its thread has not reported its end).
  bool SpellThreadRunning() const { return spellThread_ && !threadEnded_; }

  // ---- the spelling dialog's walk over the page (handlers of the checker's events)
  void HookSpellChecker(TOvSpellChecker& checker);
  void SpellGetPar(std::string& text, int32_t& start);
  void SpellMisspelling(int32_t status, int32_t length, int32_t position);
  void SpellChangeText(int32_t position, int32_t kind, const std::string& newText, int32_t oldLength);
  void SpellEnd();

  // ---- undo chain
  UndoRole UndoChainRole() const override { return UndoRole::PageView; }
  int32_t UndoChainIndex() const override { return pageNumber_; }
  void MarkModifiedForUndo() override { Modified = true; }
  TKDXundoIndiciList* UndoChildRegistry() override;

 protected:
  // The box is told the view's size each time it changes, also when scroll bars come or go.
  bool viewportEvent(QEvent* e) override;
  // A fixed background stays put on the screen: the moved pixels of the box would carry it along.
  void scrollContentsBy(int dx, int dy) override;

 private:
  static inline int loading_ = 0;
  // The views of the objects the last box showed: they go with it (their objects may belong to the
  // document by then, which frees them when the page is stored again).
  void DropInlineViews();
  // After the page shown was read again: its inline objects take back the registry indexes they had
  // (before, in text order), and their tables' cells those written in cells by WriteCellIndexes before,
  // so that the undo steps recorded on the page still find them.
  void KeepInlineIndexes(const std::vector<int32_t>& before, TMemoryStream& cells);
  void SpellTimerFired();
  // The walk's iterator over the box's paragraphs, positioned through the tables that hold a cell box;
  // nullptr for a box this page does not hold.
  TKDXpar* IteratorOfBox(TKDXbox* box, int depth);

  TKDXset* document_;
  QPointer<QObject> frameSet_;
  QtTextMeasurer measurer_;
  PageViewSite* site_;  // child of the page
  QPointer<TKDXbox> box_;
  TKDXoggetto* source_ = nullptr;
  int32_t sourceIndex_ = -1;
  TKDXtesto* editCopy_ = nullptr;
  std::unique_ptr<TKDXtesto> ownedCopy_;  // the edit copy while it is not in the document
  // What the local references of the copy last stored became, for the page read again at once.
  std::unique_ptr<LocalReferenceLayout> storedLocals_;
  const TKDXtesto* storedCopy_ = nullptr;
  // The name the page's first words gave it when it was last stored, and the program's name they replaced.
  std::string wordGivenName_, replacedName_;
  QPointer<TKDXsfondo> background_;
  int32_t pageNumber_ = -1;
  bool readOnly_ = false;
  bool editable_ = false;  // the page shown was writable at some time: it may have recorded undo steps
  int32_t scrollMode_ = 3;
  bool showFramesOnly_ = false;
  bool boxOption_ = false;
  std::vector<ModelView*> anchors_;
  std::vector<ModelView*> linkMarkers_;
  std::vector<QPointer<QWidget>> floatingFrames_;

  std::unique_ptr<TKDXpar> root_;
  TKDXpar* current_ = nullptr;
  int32_t lastDelivered_ = -1;
  TKDXpar::List* lastList_ = nullptr;
  bool startInside_ = false;
  ParaChar startPos_, secondPos_;

  QTimer spellTimer_;
  int32_t spellTag_ = -1;
  std::unique_ptr<TParInfoForThread> spellRun_;
  std::unique_ptr<TOvSpellThread> spellThread_;
  bool threadEnded_ = false;
  uint32_t spellGeneration_ = 0;
  QPointer<FrameSetSpeller> speller_;
  // The dialog's paragraph and the boxes that showed and changed its words.
  QPointer<TKDXbox> spellBox_, shownBox_, changedBox_, foundBox_;
  int32_t spellParagraph_ = -1;
};

}  // namespace vellum
