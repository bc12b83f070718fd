// A page object: its text (paragraph markup) in stream 1; resetting it resets the objects its text owns.
// Pages are shown and edited through edit copies whose links and inline objects are private copies.
#pragma once
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/TKDXoggetto.h"

class QObject;

namespace vellum {

class PageTextView;
class PageViewSite;
struct LocalReferenceLayout;

// Top byte of a page-local reference and of an inline-object marker in an edit copy.
constexpr uint8_t kLocalReferenceKind = 0x6F;
constexpr uint8_t kInlineMarkerKind = 0xFF;
constexpr int32_t kLocalReferenceBase = 0x6F000000;

// The text a copy of a page gets when the page's protected text cannot be read.
extern const char kWrongPasswordText[];

class TKDXtesto : public TKDXoggetto {
 public:
  TKDXtesto() { SetKind(testoHtml); }
  // Frees the shared parts; frees the local objects that are not registered and resets the registered
  // special links and small objects among them; frees inline objects no view took.
  ~TKDXtesto() override;
  // A registered page with a text first resets the inline objects and special links its markers name.
  void ResetToDefaults() override;
  std::vector<TKDXoggetto*> ObjectsResetWith() const override;

  // ---- edit copies
  TKDXtesto* HeaderPart() const { return edit_ ? edit_->header.get() : nullptr; }
  TKDXtesto* FooterPart() const { return edit_ ? edit_->footer.get() : nullptr; }
  void ReleaseSharedTexts();
  // The copy whose local objects this part's references name (itself for the page's own copy).
  TKDXtesto* MainCopy() { return IsPart() ? edit_->main : this; }
  QObject* FrameSet() const { return edit_ ? edit_->frameSet : nullptr; }
  bool IsPart() const { return edit_ && edit_->main; }
  // Made from a page whose protected text could not be read: it shows a placeholder and is never stored.
  bool Unreadable() const { return edit_ && edit_->unreadable; }

  // Negative: nil; below 0x8000000: the document's object; 0x6F000000 + n: local object n; else nil.
  TKDXoggetto* ObjectByReference(int32_t reference) const;
  const std::vector<TKDXoggetto*>& LocalObjects() const;

  // Inline objects made for the markers of this copy's text, waiting for their views.
  size_t PendingInlineCount() const { return edit_ ? edit_->pending.size() : 0; }
  TKDXoggetto* PendingInline(size_t i) const { return i < PendingInlineCount() ? edit_->pending[i].object.get() : nullptr; }
  // Hands the object of pending entry i to the view made for it (the entry keeps its marker).
  std::unique_ptr<TKDXoggetto> TakePendingInline(size_t i);
  // Forgets the pending entries once every one has its view.
  void ClearPendingInlines() {
    if (edit_) edit_->pending.clear();
  }
  // Writes kind and index into the marker of pending entry i (nothing when there is no such entry).
  void RewriteInlineMarker(size_t i, int32_t index, int kind);

  // Makes the page's text box on the page view through the factory the text box layer registered: the
  // inline objects get their views (registered in the view's registry, markers rewritten with 0xFF and
  // the registry index), then the box reads the text with the header and footer texts around it. A box
  // made before is deleted. nullptr for a header or footer part, or when no factory is registered.
  PageTextView* CreateVisual(PageViewSite& site);
  PageTextView* View() const;


 private:
  friend std::unique_ptr<TKDXtesto> MakeEditCopy(TKDXoggetto& page, int partFlag, TKDXtesto* mainCopy,
                                                 QObject* frameSet, LocalReferenceLayout* layout);
  friend int32_t ReferenceFrom(TKDXoggetto& object, TKDXtesto* mainCopy);
  friend bool StorePageText(std::unique_ptr<TKDXtesto>& copy, int32_t slot, bool touchVersion,
                            LocalReferenceLayout* layout);
  friend class EditCopyBuilder;
  friend class EditCopyStorer;
  friend bool DecodifIfNeeded(TKDXoggetto& page);

  struct Pending {
    std::unique_ptr<TKDXoggetto> object;
    size_t marker = 0;  // byte offset of the "<$" in this copy's text
  };
  // What an edit copy holds beyond its page: its parts, local objects, pending inline objects and text
  // box. A document's own pages (by the hundred thousand in a large e-book) have none of it.
  struct CopyParts {
    std::unique_ptr<TKDXtesto> header, footer;
    TKDXtesto* main = nullptr;
    QObject* frameSet = nullptr;
    int partFlag = 0;
    bool unreadable = false;  // made from a page whose protected text could not be read
    std::vector<TKDXoggetto*> local;              // owned while unregistered
    std::map<ObjectNumber, int32_t> localOfSource;  // document object -> its local reference
    std::vector<Pending> pending;
    std::vector<TKDXoggetto*> relinkQueue;  // local copies whose references wait to be relinked
    QPointer<QObject> view;  // the text box, a PageTextView
  };
  void FreeLocalObjects();
  // The edit copy's parts, made when first needed.
  CopyParts& Edit();

  std::unique_ptr<CopyParts> edit_;
  size_t failedPassword_ = 0;  // hash of the password that last failed, so a page complains once per password
};

// The object numbers of the "<$" markers of a page text, in text order.
std::vector<ObjectNumber> PageTextMarkers(const std::string& text);

// The local references an edit copy gave out, as its page was stored: what each became in the document,
// or, for one that nothing stored named (a link of deleted text that an undo step still holds), the
// object itself. A copy made again of the page just stored from this (the page stored without leaving
// it) gives out the same references, so that the undo steps recorded before the store, which name links
// by them, find the same links.
struct LocalReferenceLayout {
  struct Entry {
    ObjectNumber stored = -1;
    std::unique_ptr<TKDXoggetto> kept;
  };
  std::vector<Entry> entries;
};

// The edit copy of a page (part flag 0) or of a header or footer page (part flag 1, with the main copy):
// links (kinds 1 and 10) become page-local references of the main copy, inline objects private copies
// named by 0xFF and their place in the pending list; the page itself gets its header and footer parts.
// With a layout (a page's own copy only), the copy first gives out the references the layout holds, at
// their old places, and takes the objects kept in it.
std::unique_ptr<TKDXtesto> MakeEditCopy(TKDXoggetto& page, int partFlag, TKDXtesto* mainCopy, QObject* frameSet,
                                        LocalReferenceLayout* layout);
inline std::unique_ptr<TKDXtesto> MakeEditCopy(TKDXoggetto& page, int partFlag, TKDXtesto* mainCopy, QObject* frameSet) {
  return MakeEditCopy(page, partFlag, mainCopy, frameSet, nullptr);
}

// How the main copy refers to a document object: links, special links and link markers by a local
// reference (copied into the main copy the first time), every other object by its object number.
// Without a copy: an error and -1.
int32_t ReferenceFrom(TKDXoggetto& object, TKDXtesto* mainCopy);

// Stores an edit copy back into the page slot: the box's text, the objects its markers name (links
// reused when the document has an equal one), and the copy itself in the slot. The document then owns
// the copy (copy is released). A registered copy is left alone (false). With a layout, what each local
// reference of the copy became is written into it (see LocalReferenceLayout).
bool StorePageText(std::unique_ptr<TKDXtesto>& copy, int32_t slot, bool touchVersion, LocalReferenceLayout* layout);
inline bool StorePageText(std::unique_ptr<TKDXtesto>& copy, int32_t slot, bool touchVersion) {
  return StorePageText(copy, slot, touchVersion, nullptr);
}

// Whether the page's text may be used, decrypting a protected text in memory on first need. A text
// whose password is missing or wrong stays as it is stored, with its password byte, and answers false.
bool DecodifIfNeeded(TKDXoggetto& page);
// A protected text that stays unreadable after the attempt to decode it (its password not given, or
// wrong): the page's text is not there to show or to search.
bool PageTextStillProtected(const TKDXoggetto& page);
// Whether a copy made from a page whose protected text could not be read (its password question
// cancelled, its answer wrong) may now be made again with the text: the page is read again, and the
// reading program asks its password again. A view showing that copy builds its page anew on true.
bool LockedCopyOpensNow(const TKDXtesto& copy, TKDXoggetto* page);

// The password list file of a document's pages.
std::string PagePasswordListOf(const TKDXset& document);

// The password number protecting a page: 0 none; -1 when its text is still enciphered in memory (it
// could not be read), so its password cannot be changed.
int PagePasswordOf(const TKDXoggetto& page);
// Gives a page whose text is in clear password number (0: none); the text is enciphered with it when
// the document is saved. A page whose text is still enciphered is left as it is (false).
bool SetPagePassword(TKDXoggetto& page, int number);
// Every live page whose protected text is still enciphered is decoded with its password; false when
// any could not be.
bool DecodeAllPages(TKDXset& document);

}  // namespace vellum
