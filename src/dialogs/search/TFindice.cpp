// The summary dialog: the outline of the tree of contents or a list of pages, and the click mode.
#include "dialogs/search/TFindice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "views/lists/TKDXListView.h"
#include "views/lists/TKDXorderedTreeView.h"

namespace vellum {

// Builds a dialog that offers a document's pages in two tabs, an ordered tree and a flat list,
// above a choice of what a click on an item will replace. The constructor fills both views from
// the same document and wires the buttons. Nothing is stored while the user chooses: BOkClick
// reads the widgets once, fills result_ from the tab in front and closes with 1, while the Cancel
// button closes with 2 and leaves result_ alone.
TFindice::TFindice(TKDXset* document, QWidget* parent) : QDialog(parent) {
  setObjectName("TFindice");
  setWindowTitle("Insert summary");
  tabs_ = new QTabWidget(this);

  // The tree of contents, read-only, its first node open and chosen.
  order_ = new QWidget;
  tree_ = new TKDXorderedTreeView(order_);
  tree_->setObjectName("KDXorderedTree1");
  tree_->SetEditable(false);
  tree_->SetLinkedKDXset(document);
  tree_->Reload();
  // Looked up only after Reload; an empty tree has no first node, so nothing is opened or chosen.
  if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
    first->setExpanded(true);
    tree_->setCurrentItem(first);
  }
  auto* ol = new QVBoxLayout(order_);
  ol->addWidget(tree_);
  tabs_->addTab(order_, QString(8, ' ') + "Predefined order");

  linear_ = new QWidget;
  pages_ = new TKDXListView(linear_);
  pages_->setObjectName("KDXListViewPag");
  pages_->Objects = testoHtml;
  pages_->LinkedKDXset = document;
  pages_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  pages_->Reload();
  cbSel_ = new QCheckBox("use selected page only", linear_);
  cbSel_->setObjectName("CBsel");
  auto* ll = new QVBoxLayout(linear_);
  ll->addWidget(pages_);
  ll->addWidget(cbSel_);
  tabs_->addTab(linear_, QString(8, ' ') + "Linear");
  // The captions carry eight leading spaces, which the tooltips drop.
  for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabToolTip(i, tabs_->tabText(i).trimmed());

  auto* group = new QGroupBox("A click on items will replace", this);
  group->setObjectName("RGcoll");
  auto* gl = new QVBoxLayout(group);
  const char* captions[] = {"the whole page", "the current frame", "the frame"};
  for (int i = 0; i < 3; ++i) {
    // Sharing one parent makes the buttons exclusive; the index in modes_ becomes clickMode.
    modes_[i] = new QRadioButton(captions[i], group);
    gl->addWidget(modes_[i]);
  }
  modes_[1]->setChecked(true);
  eframe_ = new QLineEdit(group);
  eframe_->setObjectName("Eframe");
  gl->addWidget(eframe_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFindice::BOkClick);
  // 2 is not QDialog::Rejected, which is 0, so callers must not compare with that.
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addWidget(group);
  layout->addWidget(buttons);
  resize(420, 480);
}

void TFindice::BOkClick() {
  // Starting afresh matters because the linear branch appends to entries.
  result_ = PageIndexChoice{};
  result_.ok = true;
  for (int i = 0; i < 3; ++i)
    if (modes_[i]->isChecked()) result_.clickMode = i;
  // The frame text is taken whichever mode is checked.
  result_.frame = FromUnicode(eframe_->text());
  if (tabs_->currentWidget() == order_) {
    tree_->Tree.GetOutline(result_.entries);
  } else {
    for (int i = 0; i < pages_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = pages_->topLevelItem(i);
      // With the box ticked and no row selected, the result is ok but has no entries.
      if (cbSel_->isChecked() && !item->isSelected()) continue;
      // The number is constant, not a counter: three pages give "1." three times. Rows without a
      // page are skipped.
      if (TKDXoggetto* page = pages_->ItemObject(item)) result_.entries.emplace_back("1.", page);
    }
  }
  done(1);
}

}  // namespace vellum
