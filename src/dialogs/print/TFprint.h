// The print dialog: prints a chosen list of pages, and edits the document's predefined page order (its
// tree of contents, which is also the order of "Print all").
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "authoring/commands/DialogServices.h"
#include "authoring/print/PageOrder.h"
#include "views/print/TKDXpageP.h"

class QAction;
class QCheckBox;
class QSpinBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace vellum {

class TKDXListView;

class ChosenPages;
class TInsiemeCornici;
class TKDXorderedTreeView;
class TKDXset;
class TPageSetupDialog;

struct PrintDialogValues {
  int orderOnly = 0;     // 1: only the page order, with "&Ok"
  int editorPage = -1;   // the page the editor (or viewer) shows
  TPageSetupDialog* setup = nullptr;  // the window's page set-up: printer and margins
  bool readingProgram = false;        // the reading program's form: no page order, no "Choose..."
  std::function<PageChoiceResult()> choosePages;  // the page chooser of "Choose..."
};

class TFprint : public QDialog {
 public:
  TFprint(TKDXset& doc, const PrintDialogValues& values, QWidget* parent = nullptr);
  ~TFprint() override;

  // ---- the print tab
  // Appends the page with that number unless it is negative, no live page, or listed already.
  void AddPageToList(ObjectNumber number);
  void AddPreviewPage();   // "Add page from right"
  void AddCurrentPage();   // "Current": the editor's page
  void AllDefaultOrder();  // "All, with default order"
  void AllByNumber();      // "All"
  void MoveSelected(int delta);
  void DeleteSelected();
  void SelectListRow(int row);
  std::vector<ObjectNumber> ListedPages() const;
  int PreviewPageIndex() const;
  TInsiemeCornici& PrintPreview() { return *preview_; }
  void SetAddBrowsed(bool on);
  void SetBackgrounds(bool pages, bool tables);

  // "&Print": an empty list prints the previewed page; the tree of contents is stored. True when the
  // pages were printed (the dialog then closes with OK); a failure is told and the dialog stays open.
  bool Print();
  const PrintOutcome& LastOutcome() const { return outcome_; }
  TPageSetupDialog* PageSetup() const { return values_.setup; }
  // The page order tab is there (not in the reading program's form).
  bool HasOrderTab() const;
  // The tree of contents went into the document (the opener marks it modified).
  bool TreeStored() const { return treeStored_; }

  // ---- the order tab
  TKDXorderedTreeView& OrderTree() { return *tree_; }
  void AddChapter(bool after);
  void AddOrderPage(bool after);  // the page shown in the order preview
  void ChooseIntoTree();          // "Choose...": the chooser's pages at the selected position
  void DeleteNode();
  void MoveNode(int delta);
  // "Delete and list all pages": asks first.
  void DeleteAndListAll();
  void UpdateTreeButtons();
  // "&Ok" of the order-only form.
  void OkOrder();
  TInsiemeCornici& OrderPreview() { return *previewOrd_; }

  // Cancel leaves the stored tree of contents as it was.
  void reject() override;

 private:
  std::string StoredTreeText() const;
  // The stored tree and the document's modified flag as they were when the dialog opened.
  void PutTreeBack();
  void BuildPrintTab();
  void BuildOrderTab();
  void BuildOptionsTab();
  void StoreTree();

  TKDXset& doc_;
  PrintDialogValues values_;
  PrintOutcome outcome_;
  bool treeStored_ = false;
  std::string treeShown_;  // the stored tree once the dialog had shown it
  bool hadTree_ = false;
  bool documentModified_ = false;
  std::string treeBefore_;

  QTabWidget* tabs_ = nullptr;
  ChosenPages* list_ = nullptr;
  TInsiemeCornici* preview_ = nullptr;
  TInsiemeCornici* previewOrd_ = nullptr;
  TKDXorderedTreeView* tree_ = nullptr;
  QCheckBox* prev_ = nullptr;
  QCheckBox* addBrowsed_ = nullptr;
  QCheckBox* ante_ = nullptr;
  QCheckBox* background_ = nullptr;
  QCheckBox* tableBackground_ = nullptr;
  QSpinBox* imageScale_ = nullptr;
  TKDXListView* pages_ = nullptr;  // the reading program's list of the e-book's pages
  QSpinBox* scale_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* printButton_ = nullptr;
  std::vector<QPushButton*> chapterCommands_, pageCommands_;
  std::vector<QAction*> chapterActions_, pageActions_;  // the tree's pop-up menu
};

}  // namespace vellum
