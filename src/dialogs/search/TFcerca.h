// The search window of both programs ("Search:"): pages for a keyword, a word in the page or in the
// following pages, every page meeting a criterion of up to four words, and replacing in the page or in
// the whole e-book. It works on its host's editor; the reading program never shows the replace tab.
#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "authoring/commands/DialogServices.h"
#include "textbox/BoxText.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vellum {

class ReplaceRunBackup;

class SearchHost;
class TKDXListView;
class TKDXbox;
class TKDXoggetto;

// The four terms of a word criterion: (first and second) or (third and fourth); an empty second word of
// a pair counts as met.
struct SearchTerms {
  std::string first, second, third, fourth;
};
// Whether the page's text meets the criterion (case is ignored unless matchCase).
bool PageMeetsCriterion(TKDXoggetto& page, const SearchTerms& terms, bool matchCase);

class TFcerca : public QWidget {
  Q_OBJECT
 public:
  explicit TFcerca(std::unique_ptr<SearchHost> host, QWidget* parent = nullptr);
  ~TFcerca() override;

  SearchHost& Host() { return *host_; }
  // Shows the window on the tab (the replace tab falls back to the word tab where it is hidden).
  void ShowOn(SearchTab tab);
  SearchTab ActiveTab() const;
  // The main window's F3 and F4: the page search or the search in the following pages on the word tab,
  // replace (F3) on the replace tab; F4 on the replace tab with a read-only editor goes to the word tab.
  void RepeatInPage();
  void RepeatInEbook();

  // ---- what the host calls
  // The editor moved to another page (the window's hooks call these by name).
  Q_INVOKABLE void EnablePageSearch();
  // The document changed: the keyword list again, no keyword chosen, no pages listed on either tab.
  Q_INVOKABLE void ClearResults();

  // ---- the buttons
  void BCercaClick();                    // keyword tab "Search"
  void BCNellaPaginaClick();             // "&Search in page  F3"
  void BContinuaNellIpertestoClick();    // "In the Ebook  F4"
  void SpeedButton1Click();              // "All pages that meet criteria"
  void BcancelClick();                   // "<": the four terms emptied
  void BsostClick();                     // "Search/&Replace  F3"
  void Bcerca2Click();                   // "&Search" (asks before each replacement)
  bool BsostTutteClick();                // "Replace &all in page"; false when cancelled
  void BSostTutteIpertestoClick();       // "All in &hypertext"

  // The option boxes become the editor's search options.
  void ApplySearchOptions();
  // The options under "finds": written on close, read on every show.
  void SaveSettings();
  void LoadSettings();

  int ChosenKeyword() const { return chosenKeyword_; }
  // The fields, for the host's tests and the keys.
  QLineEdit* Edit1() const { return edit1_; }
  QComboBox* Edit2() const { return edit2_; }
  QComboBox* Edit3() const { return edit3_; }
  QComboBox* Edit5() const { return edit5_; }
  QComboBox* Edit6() const { return edit6_; }
  QComboBox* EsostSrc() const { return esostSrc_; }
  QComboBox* EsostDest() const { return esostDest_; }
  QCheckBox* WholeWordBox(bool replaceTab) const { return replaceTab ? cbComp_ : cbComp1_; }
  QCheckBox* IgnoreCaseBox(bool replaceTab) const { return replaceTab ? cbCaps_ : cbCaps1_; }
  QCheckBox* ConfirmOne() const { return cbConferma_; }
  QCheckBox* ConfirmAll() const { return cbConfT_; }
  QRadioButton* StartFromPage0() const { return page0_; }
  QPushButton* PageSearchButton() const { return bcNellaPagina_; }
  TKDXListView* KeywordList() const { return keywords_; }
  TKDXListView* KeywordPages() const { return keywordPages_; }
  TKDXListView* CriterionPages() const { return criterionPages_; }
  QTabWidget* Tabs() const { return tabs_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void BuildKeywordTab();
  void BuildWordTab();
  void BuildReplaceTab();
  void KeywordChosen();
  void ShowPageOfList(TKDXListView* list, bool selectWord);
  void ShowReplaceTab(bool shown);
  bool ReadOnly() const;
  bool SearchFollowingPages();
  // Replaces the selection found by the last search; one undo step per box for a run (runStep).
  void ReplaceFound(bool runStep);
  // The editor's next find of word for a replace; when there is none the caret or selection stays where
  // it was, as nothing was replaced there.
  bool FindNextToReplace(const std::string& word);
  // Replace all in the shown page from the caret on: the number replaced, or -1 - that number when the
  // confirmation was cancelled. With a backup (a run through the whole e-book) the pages shown are kept
  // in it before their first replacement, and no step of their own is made.
  int ReplaceAllInShownPage(const std::string& word, ReplaceRunBackup* backup = nullptr);
  // "ask confirmation to replace all": the one question before a replace-all run; true to go on.
  bool ConfirmReplaceAll(const std::string& word, bool wholeEbook);
  void TextChanged();
  SearchTerms Terms() const;
  void MoveTermUp(QComboBox* from);
  void ResetPageButton();
  // What a search or replace in the shown page says; it is over when another page is shown.
  void ShowPageStatus(const std::string& text);
  void PlaceBesideOwner();

  std::unique_ptr<SearchHost> host_;
  std::string pageStatus_;  // the status shown last by ShowPageStatus, until the page changes
  int chosenKeyword_ = -2;
  // The page lists lose the rows of pages deleted since they were filled.
  void DropGonePages();
  TKDXbox* runBox_ = nullptr;  // the box of the current replace run that has its undo step
  // Where the caret stood when the run started: its undo puts it back there.
  TKDXbox* runStartBox_ = nullptr;
  ParaChar runStartFrom_, runStartTo_;
  QTabWidget* tabs_ = nullptr;
  QWidget *tsKey_ = nullptr, *tsParola_ = nullptr, *tsSost_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QLabel* label3_ = nullptr;
  TKDXListView *keywords_ = nullptr, *keywordPages_ = nullptr, *criterionPages_ = nullptr;
  QComboBox *edit2_ = nullptr, *edit3_ = nullptr, *edit5_ = nullptr, *edit6_ = nullptr;
  QComboBox *esostSrc_ = nullptr, *esostDest_ = nullptr;
  QCheckBox *cbComp1_ = nullptr, *cbCaps1_ = nullptr, *cbComp_ = nullptr, *cbCaps_ = nullptr;
  QCheckBox *cbConferma_ = nullptr, *cbConfT_ = nullptr;
  QRadioButton *page0_ = nullptr, *presentPage_ = nullptr;
  QPushButton *bcNellaPagina_ = nullptr, *bContinua_ = nullptr;
  bool moving_ = false;
  bool placed_ = false;  // placed beside the program's window once
};

}  // namespace vellum
