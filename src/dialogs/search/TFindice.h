// The summary dialog ("Insert summary"): the pages a summary of links lists, from the tree of contents
// or in a plain list, and what a click on an entry replaces. The opener inserts the entries at the caret.
#pragma once
#include <QDialog>

#include "authoring/commands/DialogServices.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace vellum {

class TKDXListView;
class TKDXorderedTreeView;
class TKDXset;

class TFindice : public QDialog {
  Q_OBJECT
 public:
  explicit TFindice(TKDXset* document, QWidget* parent = nullptr);

  // OK: the result from the tab shown; the dialog closes with 1.
  void BOkClick();
  // The result after OK (entries, click mode, frame name); ok false before.
  const PageIndexChoice& Result() const { return result_; }

  QTabWidget* Tabs() const { return tabs_; }
  TKDXorderedTreeView* OrderTree() const { return tree_; }
  TKDXListView* PageList() const { return pages_; }
  QCheckBox* SelectedOnly() const { return cbSel_; }
  QRadioButton* ClickMode(int i) const { return modes_[i]; }
  QLineEdit* Frame() const { return eframe_; }

 private:
  PageIndexChoice result_;
  QTabWidget* tabs_ = nullptr;
  QWidget *order_ = nullptr, *linear_ = nullptr;
  TKDXorderedTreeView* tree_ = nullptr;
  TKDXListView* pages_ = nullptr;
  QCheckBox* cbSel_ = nullptr;
  QRadioButton* modes_[3] = {};
  QLineEdit* eframe_ = nullptr;
};

}  // namespace vellum
