// The keywords window ("Keywords"): the document's global keywords and the twenty keyword slots of the
// page being edited. It changes the document while it is open, through the links its opener gives it.
#pragma once
#include <QListWidget>
#include <QWidget>
#include <functional>

#include "document/ObjectKinds.h"

class QCheckBox;

namespace vellum {

class TKDXListView;
class TKDXoggetto;
class TKDXset;
class TKDXtesto;

// What the window reaches of its opener.
struct KeywordsLinks {
  TKDXset* document = nullptr;
  std::function<TKDXtesto*()> shownPageText;  // the text object of the page in the editor's active view
  std::function<int32_t()> shownPageIndex;    // that page's number in the document (-1: a page not stored)
  std::function<void()> pageModified;         // the editor's page holds a change to store
  std::function<void()> documentModified;
  std::function<void(int)> showPage;
};

// The page's keywords: global keywords dragged from an object list are dropped onto it.
class KeywordDropList : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;
  std::function<void(ObjectNumber)> OnDropKeyword;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

class TFKeywords : public QWidget {
  Q_OBJECT
 public:
  explicit TFKeywords(KeywordsLinks links, QWidget* parent = nullptr);
  ~TFKeywords() override;
  void SetLinks(KeywordsLinks links);

  // Clear, the global list again, then the page shown in the editor.
  Q_INVOKABLE void Refresh();
  void SetPageText(TKDXtesto* page);
  void Clear();
  TKDXtesto* PageText() const { return page_; }
  int ChosenKeyword() const { return chosen_; }

  // ---- the buttons
  void CancellaParolaChiaveClick();  // "Delete selected keyword"
  void NuovaParolaGlobaleClick();    // "New global keyword"
  void AddKeyGloToPageClick();       // "Add keyword to page"
  void CancellaKeyGlobClick();       // "Delete global keyword"
  void CercaKeyClick();              // "Search"

  QListWidget* KeyList() const { return keyList_; }
  TKDXListView* GlobalList() const { return global_; }
  TKDXListView* PageList() const { return pages_; }
  QCheckBox* ListPages() const { return listPages_; }
  // Selects the global keyword of that index and runs its click.
  void ChooseGlobal(int32_t index);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  // Activated again: the pages' list loses the rows of pages deleted meanwhile.
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ShowPageKeywords();
  void GlobalClicked();
  void PageKeywordClicked();
  void MarkPageModified();
  // The pages holding the chosen keyword again (the page being edited as edited), when listed.
  void ReloadPages();
  // Once, at the first showing: the whole window on the screen of its opener.
  void PlaceOnScreen();

  KeywordsLinks links_;
  TKDXtesto* page_ = nullptr;
  int chosen_ = -2;
  KeywordDropList* keyList_ = nullptr;
  TKDXListView* global_ = nullptr;
  TKDXListView* pages_ = nullptr;
  QCheckBox* listPages_ = nullptr;
  bool placed_ = false;
};

}  // namespace vellum
