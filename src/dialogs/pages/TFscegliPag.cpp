// The page chooser.
#include "dialogs/pages/TFscegliPag.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "dialogs/pages/ChosenPages.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

// Lets the user collect pages of a document, pairing a page list with a read-only preview that can
// be browsed. Selecting a row moves the preview, and a page change in the preview selects its row;
// following_ keeps the second from setting off the first again. Pages enter chosen_ by the add
// button, a double click or, with the box ticked, by browsing. InstallPageChooser runs the dialog
// and returns that collection, not the selected row.
TFscegliPag::TFscegliPag(TKDXset& doc, int editorPage, QWidget* parent)
    : QDialog(parent), doc_(doc), editorPage_(editorPage) {
  setObjectName("FscegliPag");
  setWindowTitle("Browse pages");
  auto* top = new QVBoxLayout(this);
  auto* split = new QSplitter;
  top->addWidget(split, 1);

  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  auto* searchRow = new QHBoxLayout;
  search_ = new QLineEdit;
  search_->setObjectName("Edit1");
  auto* searchButton = new QPushButton("Search");
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(searchButton);
  l->addLayout(searchRow);
  pages_ = new TKDXListView;
  pages_->setObjectName("KDXListViewPag");
  // The document and the object kind are set before the first Reload at the end of the
  // constructor, which fills the list from them.
  pages_->LinkedKDXset = &doc_;
  pages_->Objects = testoHtml;
  // The pages in the e-book's page order, not by size.
  pages_->OnReload = [](TKDXListView& list) { list.SortByColumn(3); };
  l->addWidget(pages_, 1);
  count_ = new QLabel;
  count_->setObjectName("LabelNum");
  l->addWidget(count_);
  auto* addRow = new QHBoxLayout;
  auto* add = new QPushButton("Add current page");
  auto* del = new QPushButton("Delete selected");
  addRow->addWidget(add);
  addRow->addWidget(del);
  l->addLayout(addRow);
  l->addWidget(new QLabel("Selected pages:"));
  chosen_ = new ChosenPages("Name");
  chosen_->setObjectName("PagScelte");
  chosen_->Document = &doc_;
  l->addWidget(chosen_, 1);
  addBrowsed_ = new QCheckBox("Add all visually browsed pages in the list");
  addBrowsed_->setObjectName("CBsegna");
  l->addWidget(addBrowsed_);
  split->addWidget(left);

  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  auto* nav = new QHBoxLayout;
  auto* back = new QPushButton("Back");
  auto* cover = new QPushButton("Cover");
  auto* contents = new QPushButton("Contents");
  auto* current = new QPushButton("Current page");
  for (QPushButton* b : {back, cover, contents, current}) nav->addWidget(b);
  nav->addStretch(1);
  r->addLayout(nav);
  preview_ = new TInsiemeCornici;
  preview_->setObjectName("Preview");
  preview_->SetLinkedKDXset(&doc_);
  preview_->SetReadOnly(true);
  preview_->SetAutoJump(true);
  preview_->setMinimumSize(320, 300);
  r->addWidget(preview_, 1);
  split->addWidget(right);
  split->setStretchFactor(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("&Ok");
  auto* cancel = new QPushButton("&Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  connect(searchButton, &QPushButton::clicked, this, [this] { Search(search_->text()); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
  connect(pages_, &QTreeWidget::itemSelectionChanged, this, [this] { PreviewSelected(); });
  // AddCurrentPage reads the list's selection instead of the clicked item; the first press of the
  // double click has already selected it.
  connect(pages_, &QTreeWidget::itemDoubleClicked, this, [this] { AddCurrentPage(); });
  connect(add, &QPushButton::clicked, this, [this] { AddCurrentPage(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(back, &QPushButton::clicked, this, [this] { preview_->GoBack(); });
  connect(cover, &QPushButton::clicked, this, [this] { preview_->ShowCoverPage(); });
  connect(contents, &QPushButton::clicked, this, [this] { preview_->ShowSummaryPage(); });
  connect(current, &QPushButton::clicked, this, [this] { preview_->SetMainPageNumber(editorPage_); });
  // Connected before the editor's page is shown below, so a page change reported then already
  // selects the matching row.
  preview_->OnPageChanged = [this](QObject*) { PreviewMoved(); };
  connect(ok, &QPushButton::clicked, this, [this] {
    // Enter in the search field searches instead of closing.
    if (search_->hasFocus()) Search(search_->text());
    else accept();
  });
  // Push buttons in a QDialog are auto-default unless told otherwise; with this off, Enter pressed
  // elsewhere in the dialog does not pick Ok as its button.
  ok->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(820, 560);
  // The rows must exist before the preview moves to the editor's page, or PreviewMoved would have
  // no row to select.
  pages_->Reload();
  count_->setText(QString("%1 pages").arg(pages_->topLevelItemCount()));
  // -1 stands for no editor; the preview then gets no starting page.
  if (editorPage_ >= 0) preview_->SetMainPageNumber(editorPage_);
}

// Reloads at each showing, so the list and its count follow pages added or deleted since the
// dialog was built.
void TFscegliPag::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  pages_->Reload();
  count_->setText(QString("%1 pages").arg(pages_->topLevelItemCount()));
}

std::vector<ObjectNumber> TFscegliPag::PagScelte() const { return chosen_->Pages(); }

// Turns the selected object number into a page index. The sign is tested before the number is
// decoded, and both no selection and an object of another kind give -1.
int32_t TFscegliPag::SelectedPage() const {
  const ObjectNumber n = pages_->SelectedNumber();
  return n >= 0 && KindOfNumber(n) == testoHtml ? IndexOfNumber(n) : -1;
}

int32_t TFscegliPag::PreviewPage() const { return preview_->MainPageNumber(); }

void TFscegliPag::SelectPage(int32_t index) { pages_->SelectNumber(MakeObjectNumber(testoHtml, index)); }

// Without a selected page the preview stays where it is. While following_ is set the selection
// came from the preview itself, so sending the page back is skipped.
void TFscegliPag::PreviewSelected() {
  const int32_t page = SelectedPage();
  if (page >= 0 && !following_) preview_->SetMainPageNumber(page);
}

void TFscegliPag::PreviewMoved() {
  const int32_t page = preview_->MainPageNumber();
  if (page < 0) return;
  // The list emits itemSelectionChanged inside SelectPage, so the flag has to be set around that
  // call and cleared right after; left set, clicks in the list would no longer move the preview.
  following_ = true;
  SelectPage(page);
  following_ = false;
  // Page changes started from the list count as browsed too: with the box ticked, clicking the row
  // of page 4 moves the preview to 4, and its page change adds 4 here.
  if (addBrowsed_->isChecked()) chosen_->AddPage(MakeObjectNumber(testoHtml, page));
}

void TFscegliPag::AddCurrentPage() {
  // chosen_ takes object numbers, not page indexes, hence the conversion; with nothing selected
  // nothing is added.
  if (const int32_t page = SelectedPage(); page >= 0) chosen_->AddPage(MakeObjectNumber(testoHtml, page));
}

void TFscegliPag::DeleteSelected() { chosen_->DeleteSelected(); }
void TFscegliPag::SetAddBrowsed(bool on) { addBrowsed_->setChecked(on); }
void TFscegliPag::Search(const QString& text) {
  ListViewIncrementalFind(*pages_, text);
  // Called directly because a search that lands on the row already selected emits no selection
  // change, and the preview may have to return to that page.
  PreviewSelected();
}

void InstallPageChooser(DialogServices& services) {
  // The chooser lives only for this call, so the pages are copied into the result before it is
  // destroyed. On cancel, ok is false and pages stays empty.
  services.SetPageChooser([](CommandContext& c) {
    PageChoiceResult result;
    TFscegliPag chooser(c.document, c.editor ? c.editor->MainPageNumber() : -1, c.window.DialogParent());
    result.ok = chooser.exec() == QDialog::Accepted;
    if (result.ok) result.pages = chooser.PagScelte();
    return result;
  });
}

}  // namespace vellum
