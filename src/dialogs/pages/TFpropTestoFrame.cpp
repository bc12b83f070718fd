// The page properties' "Frame properties": the name, scrolling, resizing, border, size and page of the
// frame that shows the page, and the bar between it and its neighbours. Only a frame inside another
// frame has them; a page shown directly in the editor never shows or writes them.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/pages/TFpropTesto.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"

namespace vellum {

namespace {
// Builds, fills and stores the frame tab of the page properties. BuildFrameTab creates and wires
// the controls, ShowFrame copies the frame's record, its parent's bar width and the document's
// page list into them, and StoreFrame writes them back. The list keeps document indexes under
// kPageRole, because deleted pages get no row and so a row number can differ from a page index.
// ShowFrame also remembers which page the frame had, and StoreFrame compares against that to
// decide whether the frame must show another one.
constexpr int kFrameNameMax = 19;
constexpr int kPageRole = Qt::UserRole;
}  // namespace

QWidget* TFpropTesto::BuildFrameTab() {
  auto* tab = new QWidget;
  auto* columns = new QHBoxLayout(tab);
  auto* fields = new QFormLayout;
  EditTitCor = new QLineEdit(tab);
  EditTitCor->setMaxLength(kFrameNameMax);
  fields->addRow("Frame title:", EditTitCor);
  CBscroll = new QCheckBox("Allow scrolling", tab);
  CBsize = new QCheckBox("Allow frame resizing", tab);
  CBborder = new QCheckBox("Show rectangle border", tab);
  fields->addRow(CBscroll);
  fields->addRow(CBsize);
  fields->addRow(CBborder);
  auto* size = new QGroupBox("Size", tab);
  auto* sl = new QHBoxLayout(size);
  auto* dims = new QButtonGroup(size);
  // The texts follow the order of szPercent, szPixels and szRest, since those values index RGdim
  // when the size is shown and stored.
  const char* dimTexts[3] = {"percent", "fixed", "free"};
  for (int i = 0; i < 3; ++i) {
    RGdim[i] = new QRadioButton(dimTexts[i], size);
    dims->addButton(RGdim[i], i);
    sl->addWidget(RGdim[i]);
  }
  EditPerc = new QSpinBox(size);
  sl->addWidget(EditPerc);
  fields->addRow(size);
  EditSpaz = new QSpinBox(tab);
  // The bar width is stored as a uint8_t, so this range keeps the cast in StoreFrame from losing
  // anything.
  EditSpaz->setRange(0, 255);
  fields->addRow("Border between frames:", EditSpaz);
  columns->addLayout(fields);

  auto* pageBox = new QGroupBox("Page in frame:", tab);
  auto* pl = new QVBoxLayout(pageBox);
  auto* choices = new QButtonGroup(pageBox);
  // Same order as FramePage: the button ids are compared with FrameMaster and FrameNew below.
  const char* pageTexts[3] = {"choose existing one", "master", "new"};
  auto* choiceRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    RGnuova[i] = new QRadioButton(pageTexts[i], pageBox);
    choices->addButton(RGnuova[i], i);
    choiceRow->addWidget(RGnuova[i]);
  }
  pl->addLayout(choiceRow);
  KDXListViewPag = new QListWidget(pageBox);
  pl->addWidget(KDXListViewPag, 1);
  columns->addWidget(pageBox, 1);

  connect(dims, &QButtonGroup::idClicked, this, [this] { ShowFrameSize(); });
  // Runs on a user's click only, as setChecked does not emit idClicked; ShowFrame therefore sets
  // the list's enabled state itself. "master" also moves the list to the main page's row; if that
  // page is deleted it has no row and the current row stays.
  connect(choices, &QButtonGroup::idClicked, this, [this](int id) {
    KDXListViewPag->setEnabled(id != FrameNew);
    if (id == FrameMaster && EditedFrame && EditedFrame->FrameSet())
      for (int i = 0; i < KDXListViewPag->count(); ++i)
        if (KDXListViewPag->item(i)->data(kPageRole).toInt() == EditedFrame->FrameSet()->MainPageNumber())
          KDXListViewPag->setCurrentRow(i);
  });
  // A page picked in the list is the frame's page: "master" when it is the frame set's main page.
  connect(KDXListViewPag, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const bool master = EditedFrame && EditedFrame->FrameSet() &&
                        item->data(kPageRole).toInt() == EditedFrame->FrameSet()->MainPageNumber();
    RGnuova[master ? FrameMaster : FrameExisting]->setChecked(true);
  });
  return tab;
}

// A parent frame is required because the bar width is read from and written to the parent's
// record.
bool TFpropTesto::FrameEditable() const { return EditedFrame && EditedFrame->ParentFrame(); }

void TFpropTesto::ShowFrame() {
  const bool editable = FrameEditable();
  PageControl1->setTabVisible(TabFrame, editable);
  if (!editable) return;
  const TFrameRecord& r = EditedFrame->Record();
  EditTitCor->setText(ToUnicode(r.Name()));
  CBscroll->setChecked(r.Scroll());
  CBsize->setChecked(r.Resizable());
  CBborder->setChecked(r.Border());
  EditSpaz->setValue(EditedFrame->ParentFrame()->Record().BarWidth());
  // A stored kind above szRest is shown as free, which also keeps the index inside the three
  // buttons.
  RGdim[std::min<int>(r.SizeKind(), szRest)]->setChecked(true);
  ShowFrameSize();

  KDXListViewPag->clear();
  // With pages 0, 1 and 2 and page 1 deleted, rows 0 and 1 carry the indexes 0 and 2.
  for (int i = 0; i < doc_.ObjectCount(testoHtml); ++i) {
    const TKDXoggetto* p = doc_.GetObject(testoHtml, i);
    if (!p || p->IsDeleted()) continue;
    auto* item = new QListWidgetItem(ToUnicode(p->GetName()), KDXListViewPag);
    item->setData(kPageRole, i);
  }
  const TKDXoggetto* shown = EditedFrame->PageObject();
  // A frame with no page, or with one not registered in the document, counts as showing a new
  // page. Its index is then -1, which matches no row.
  frameShowedNew_ = !shown || !shown->Registered();
  framePageAtOpen_ = frameShowedNew_ ? -1 : static_cast<int32_t>(shown->Index());
  const int32_t master = EditedFrame->FrameSet() ? EditedFrame->FrameSet()->MainPageNumber() : -1;
  // The new case is tested first: without a frame set, master is -1 too, and an unregistered page
  // would otherwise pass for the master page.
  const int choice = frameShowedNew_ ? FrameNew : framePageAtOpen_ == master ? FrameMaster : FrameExisting;
  RGnuova[choice]->setChecked(true);
  KDXListViewPag->setEnabled(choice != FrameNew);
  for (int i = 0; i < KDXListViewPag->count(); ++i)
    if (KDXListViewPag->item(i)->data(kPageRole).toInt() == framePageAtOpen_) KDXListViewPag->setCurrentRow(i);
}

// Percent (at most 100) or pixels (at most 10000) of the frame; a free frame takes the rest.
void TFpropTesto::ShowFrameSize() {
  // Refills the number from the record each time the kind changes, so a value typed before
  // switching from percent to fixed and back is replaced by the stored one. A free frame keeps the
  // last number, disabled.
  if (!EditedFrame) return;
  const TFrameRecord& r = EditedFrame->Record();
  if (RGdim[szPercent]->isChecked()) {
    EditPerc->setRange(0, 100);
    EditPerc->setValue(r.Percent());
  } else if (RGdim[szPixels]->isChecked()) {
    // The range comes before the value because a spin box clamps: with the percent range still
    // set, 640 pixels would become 100.
    EditPerc->setRange(0, 10000);
    EditPerc->setValue(r.Pixels());
  }
  EditPerc->setEnabled(!RGdim[szRest]->isChecked());
}

void TFpropTesto::StoreFrame() {
  if (!frameShown_ || !FrameEditable()) return;
  TKDXFrame* frame = EditedFrame;
  TFrameRecord& r = frame->Record();
  // A copy, not a reference: r is changed in place below, and the last line compares the result
  // with this state.
  const TFrameRecord was = r;
  const uint8_t barWas = frame->ParentFrame()->Record().BarWidth();
  r.SetBorder(CBborder->isChecked());
  frame->ParentFrame()->Record().SetBarWidth(static_cast<uint8_t>(EditSpaz->value()));
  frame->ParentFrame()->ApplySettings();
  r.SetScroll(CBscroll->isChecked());
  r.SetResizable(CBsize->isChecked());
  // The field limits the typed characters; this cut limits the converted text as well.
  r.SetName(FromUnicode(EditTitCor->text()).substr(0, kFrameNameMax));
  // Showing another page replaces the page view (and the page this dialog edited): nothing of the
  // page is touched after this.
  if (RGnuova[FrameNew]->isChecked()) {
    // A frame that already showed a new page keeps it, so choosing "new" again does not replace it
    // with another.
    if (!frameShowedNew_) {
      frameChanged_ = true;
      frame->ShowPageObject(nullptr);
    }
  } else {
    const QListWidgetItem* item = KDXListViewPag->currentItem();
    const int32_t master = frame->FrameSet() ? frame->FrameSet()->MainPageNumber() : -1;
    // The master index comes from the frame set, not from the list row. No frame set, or no
    // current row for an existing page, gives -1; page is then null and the frame keeps its page.
    const int32_t index = RGnuova[FrameMaster]->isChecked() ? master : item ? item->data(kPageRole).toInt() : -1;
    TKDXoggetto* page = index >= 0 ? doc_.GetObject(testoHtml, index) : nullptr;
    if (page && !page->IsDeleted()) {
      r.SetPage(index);
      // Opened on page 3 and stored with page 3, the frame is not shown again; with page 5, or
      // coming from a new page, it is.
      if (frameShowedNew_ || index != framePageAtOpen_) {
        frameChanged_ = true;
        frame->ShowPageObject(page);
      }
    }
  }
  frame->ApplySettings();
  for (uint8_t kind : {szPercent, szPixels, szRest})
    if (RGdim[kind]->isChecked()) r.SetSizeKind(kind);
  // The number means percent or pixels according to the checked button; a free frame has none to
  // store.
  if (!RGdim[szRest]->isChecked()) frame->SetFrameSize(EditPerc->value());
  // Keeps a true set by a page change above and adds any difference in the frame's record or in
  // the bar width, which belongs to the parent's record and so needs its own comparison.
  frameChanged_ = frameChanged_ || !(frame->Record() == was) || frame->ParentFrame()->Record().BarWidth() != barWas;
}

}  // namespace vellum
