/*
 * Edits how a page is divided into frames, on a working document of the dialog's own, and hands
 * the result back as a new layout object. The current layout, a template file or another page's
 * layout all enter through LoadLayout, which rebuilds the layout editor. Clicking a frame there
 * runs SelectFrame, which fills the property controls from the frame's record, and the Apply
 * methods write the controls back. The loading_ flag holds those methods off while controls are
 * being filled. OkClick builds the result, and TakeLayout must fetch it while the dialog still
 * exists.
 */
#include "dialogs/frames/TFpropCorn.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"
#include "dialogs/files/FileListViews.h"
#include "dialogs/files/TOvFileComboBox.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/FrameLayoutFiles.h"
#include "document/TFrameRecord.h"
#include "document/TKDXoggetto.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

namespace {

constexpr const char* kFileFormatError = "File format error!";

TOvSpinEdit* Spin(int min, int max) {
  auto* e = new TOvSpinEdit;
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->setMaximumWidth(90);
  return e;
}

// Buttons get the ids 0, 1, 2 in caption order. Other methods test and store these ids, so moving
// or inserting a caption changes what a choice means.
QButtonGroup* Radios(QWidget* owner, QGroupBox* box, std::initializer_list<const char*> captions) {
  auto* group = new QButtonGroup(owner);
  auto* l = new QVBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* r = new QRadioButton(caption, box);
    group->addButton(r, id++);
    l->addWidget(r);
  }
  return group;
}

// A read-only frame set showing frames only: the template preview.
TInsiemeCornici* FramesOnlyView(TKDXset* doc, bool readOnly) {
  // The layout editor passes readOnly as false so that frames can be made by dragging; the
  // template preview passes true.
  auto* v = new TInsiemeCornici;
  v->SetLinkedKDXset(doc);
  v->SetShowNested(true);
  v->SetShowFramesOnly(true);
  v->SetReadOnly(readOnly);
  v->PlaysMedia = false;
  return v;
}

// Unlike FramesOnlyView this shows the pages' contents, and it is read-only in both of its uses.
TInsiemeCornici* PagePreview(TKDXset* doc) {
  auto* v = new TInsiemeCornici;
  v->SetLinkedKDXset(doc);
  v->SetReadOnly(true);
  v->SetShowNested(true);
  v->PlaysMedia = false;
  return v;
}

// Every frame of the layout shows its name (frames made by a drag have none shown yet).
void ShowFrameNames(TKDXFrame* f) {
  if (!f) return;
  // Only undivided frames get their settings applied; a divided one is just walked through to
  // reach its children.
  if (!f->IsDivided()) f->ApplySettings();
  for (TKDXFrame* c : f->Children()) ShowFrameNames(c);
}

// Gives -1 for no selection and for an object that is not a page, so callers need a single test
// for page >= 0.
int32_t PageIndexOf(ObjectNumber n) { return n >= 0 && KindOfNumber(n) == testoHtml ? IndexOfNumber(n) : -1; }

}  // namespace

// The document and the frame editor are held by reference and must outlive the dialog.
TFpropCorn::TFpropCorn(TKDXset& doc, TKDXCustomFrameSet& editor, const std::string& templates, QWidget* parent)
    : QDialog(parent), doc_(doc), editor_(editor), templates_(templates) {
  setObjectName("FpropCorn");
  setWindowTitle("Frame set properties");
  PageControl = new QTabWidget(this);
  // This tab has to stay first: loading a template or copying a layout returns to it by index 0.
  PageControl->addTab(BuildFramesTab(), "Advanced frame management");
  PageControl->addTab(BuildTemplatesTab(), "Load from template");
  PageControl->addTab(BuildCopyTab(), "Copy from other page");
  BOk = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BOk);
  buttons->addWidget(cancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(PageControl, 1);
  all->addLayout(buttons);
  MakeOkTheDefault(*this, *BOk);
  resize(980, 640);

  connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected only after the tabs are added, because adding the first tab to an empty QTabWidget
  // already emits currentChanged.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { TabChanged(i); });

  // The page shown in the editor, with its frames as they are now (its stored layout when the editor
  // shows it without frames).
  ResumeLast();
}

// Child widgets are deleted by the base class after this class's members, so the views would
// otherwise still point at working documents that no longer exist.
TFpropCorn::~TFpropCorn() {
  // The previews and the layout editor leave their documents before those go.
  for (TInsiemeCornici* v : {InsiemeCorniciFrame, InsiemeCorniciMod, InsiemeCornici1, Preview})
    if (v) v->SetLinkedKDXset(nullptr);
}

QWidget* TFpropCorn::BuildFramesTab() {
  TScornici = new QWidget;
  auto* row = new QHBoxLayout(TScornici);

  auto* pages = new QWidget;
  auto* pl = new QVBoxLayout(pages);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* searchLabel = new QLabel("Search by title:");
  Edit1 = new QLineEdit;
  Edit1->setObjectName("Edit1");
  KDXListViewPag = new TKDXListView;
  KDXListViewPag->setObjectName("KDXListViewPag");
  KDXListViewPag->LinkedKDXset = &doc_;
  KDXListViewPag->Objects = testoHtml;
  pl->addWidget(searchLabel);
  pl->addWidget(Edit1);
  pl->addWidget(KDXListViewPag, 1);
  // The columns keep their width while their controls hide, so the layout editor does not jump.
  pages->setFixedWidth(220);

  auto* props = new QGroupBox("Selected frame properties:");
  auto* g = new QGridLayout(props);
  EnomeCor = new QLineEdit;
  EnomeCor->setObjectName("EnomeCor");
  // ApplyName cuts the converted name to the same 19.
  EnomeCor->setMaxLength(19);
  auto* nuovaBox = new QGroupBox("Page in frame:");
  // Id 0 takes the page selected in the list, 1 the edited page itself and 2 no page, which is
  // stored as -1.
  RGnuova = Radios(this, nuovaBox, {"choose from existing ones", "master", "new"});
  auto* dimBox = new QGroupBox("Size");
  // These ids are written straight into the frame record as its size kind, so their order must
  // match the record's values.
  RGdim = Radios(this, dimBox, {"percent", "fixed", "free"});
  EditPerc = Spin(0, 10000);
  EditPerc->setObjectName("EditPerc");
  CBscroll = new QCheckBox("Scrolling");
  CBborder = new QCheckBox("Border");
  CBsize = new QCheckBox("Allow frame resizing");
  EditSpaz = Spin(0, 100);
  EditSpaz->setObjectName("EditSpaz");
  nameLabel_ = new QLabel("Name:");
  g->addWidget(nameLabel_, 0, 0);
  g->addWidget(EnomeCor, 0, 1);
  g->addWidget(nuovaBox, 1, 0, 1, 2);
  g->addWidget(dimBox, 2, 0);
  g->addWidget(EditPerc, 2, 1, Qt::AlignTop);
  g->addWidget(CBscroll, 3, 0, 1, 2);
  g->addWidget(CBborder, 4, 0, 1, 2);
  g->addWidget(CBsize, 5, 0, 1, 2);
  g->addWidget(new QLabel("Border between frames:"), 6, 0);
  g->addWidget(EditSpaz, 6, 1);
  g->setRowStretch(7, 1);
  props->setFixedWidth(300);
  // Hidden with the page list for frames that show no page of their own.
  pageWidgets_ = {searchLabel, Edit1, KDXListViewPag, nuovaBox};
  sizeWidgets_ = {dimBox, EditPerc, nameLabel_, EnomeCor};

  auto* right = new QWidget;
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(new QLabel("Select a frame (or drag&drop borders to create new):"));
  auto* split = new QSplitter(Qt::Vertical);
  // The editor works on layoutDoc_, not on the e-book, so dividing or resizing frames here leaves
  // the stored pages alone until the caller uses the result.
  InsiemeCorniciFrame = FramesOnlyView(&layoutDoc_, false);
  InsiemeCorniciFrame->setObjectName("InsiemeCorniciFrame");
  InsiemeCorniciFrame->SetHintMoveToCreate("Drag to create new frames");
  InsiemeCorniciFrame->setMinimumSize(300, 220);
  InsiemeCornici1 = PagePreview(&doc_);
  InsiemeCornici1->setObjectName("InsiemeCornici1");
  InsiemeCornici1->setMinimumHeight(64);
  split->addWidget(InsiemeCorniciFrame);
  split->addWidget(InsiemeCornici1);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  rl->addWidget(split, 1);
  auto* layoutButtons = new QHBoxLayout;
  BSalva = new QPushButton("&Save...");
  BriprisOrig = new QPushButton("Resume last");
  layoutButtons->addWidget(BSalva);
  layoutButtons->addWidget(BriprisOrig);
  layoutButtons->addStretch(1);
  rl->addLayout(layoutButtons);

  row->addWidget(pages);
  row->addWidget(props);
  row->addWidget(right, 1);

  // Anything that is not a frame casts to null, which clears the selection.
  InsiemeCorniciFrame->OnClickFrame = [this](QObject* f) { SelectFrame(dynamic_cast<TKDXFrame*>(f)); };
  // The clicked, idClicked and textEdited signals come from the user and not from setChecked or
  // setText, so filling these controls in SelectFrame does not write back to the frame.
  for (QCheckBox* b : {CBscroll, CBborder, CBsize}) connect(b, &QCheckBox::clicked, this, [this] { ApplyProperties(); });
  for (TOvSpinEdit* e : {EditSpaz, EditPerc}) {
    connect(e, &TOvSpinEdit::Return, this, [this] { ApplyProperties(); });
    connect(e, &TOvSpinEdit::BtnClick, this, [this] { ApplyProperties(); });
  }
  connect(RGdim, &QButtonGroup::idClicked, this, [this] { ApplySizeKind(); });
  connect(RGnuova, &QButtonGroup::idClicked, this, [this] { ApplyPageChoice(); });
  connect(EnomeCor, &QLineEdit::textEdited, this, [this] { ApplyName(); });
  connect(KDXListViewPag, &QTreeWidget::itemClicked, this, [this] { PageListClicked(); });
  // Enter in the search field acts like a click on the page found: the page goes into the selected
  // frame.
  connect(Edit1, &QLineEdit::returnPressed, this, [this] {
    ListViewIncrementalFind(*KDXListViewPag, Edit1->text());
    PageListClicked();
  });
  connect(BSalva, &QPushButton::clicked, this, [this] { SaveLayout(); });
  connect(BriprisOrig, &QPushButton::clicked, this, [this] { ResumeLast(); });
  // The list is filled now because the constructor ends by loading a layout, and selecting a frame
  // looks its page up here. The list of the copy tab waits until that tab is opened.
  KDXListViewPag->Reload();
  return TScornici;
}

QWidget* TFpropCorn::BuildTemplatesTab() {
  TSmodello = new QWidget;
  auto* row = new QHBoxLayout(TSmodello);
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  l->setContentsMargins(0, 0, 0, 0);
  auto* nav = new QHBoxLayout;
  auto* up = new QPushButton("Previous directory");
  BdirModelli = new QPushButton("Templates");
  nav->addWidget(up);
  nav->addWidget(BdirModelli);
  nav->addStretch(1);
  OvFileListViewMod = new TOvFileListView;
  OvFileListViewMod->setObjectName("OvFileListViewMod");
  OvFileListViewMod->SetMask("*.frm;");
  ViewsMod = new FileListViews(OvFileListViewMod, "Mod", left);
  nav->addWidget(ViewsMod->Buttons());
  OvFileComboBoxMod = new TOvFileComboBox;
  OvFileComboBoxMod->setObjectName("OvFileComboBoxMod");
  OvFileComboBoxMod->SetLinkedFileList(OvFileListViewMod);
  l->addWidget(OvFileComboBoxMod);
  l->addLayout(nav);
  l->addWidget(OvFileListViewMod, 1);
  l->addWidget(ViewsMod->IconView(), 1);
  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  r->setContentsMargins(0, 0, 0, 0);
  InsiemeCorniciMod = FramesOnlyView(&templateDoc_, true);
  InsiemeCorniciMod->setObjectName("InsiemeCorniciMod");
  InsiemeCorniciMod->setMinimumSize(300, 220);
  SpeedButton4 = new QPushButton("Copy layout");
  SpeedButton4->setToolTip("Copy frame layout from selected Template.");
  r->addWidget(InsiemeCorniciMod, 1);
  r->addWidget(SpeedButton4, 0, Qt::AlignLeft);
  row->addWidget(left, 1);
  row->addWidget(right, 1);

  connect(up, &QPushButton::clicked, this, [this] { OvFileListViewMod->GoUp(); });
  connect(BdirModelli, &QPushButton::clicked, this, [this] { ShowTemplateFolder(); });
  connect(OvFileListViewMod, &TOvFileListView::SelectionChanged, this, [this] { PreviewTemplate(); });
  // A click on the entry that is already current (the list makes its first entry current) changes nothing.
  connect(OvFileListViewMod, &QAbstractItemView::clicked, this, [this] { PreviewTemplate(); });
  connect(ViewsMod->IconView(), &QAbstractItemView::clicked, this, [this] { PreviewTemplate(); });
  connect(SpeedButton4, &QPushButton::clicked, this, [this] {
    const std::string file = OvFileListViewMod->SelectedFileName();
    // The tab changes only after the file was read; a folder, an empty choice or a bad file leaves
    // the user among the templates.
    if (!file.empty() && !OvFileListViewMod->SelectedIsFolder() && LoadTemplate(file)) PageControl->setCurrentIndex(0);
  });
  return TSmodello;
}

QWidget* TFpropCorn::BuildCopyTab() {
  TScopia = new QWidget;
  auto* row = new QHBoxLayout(TScopia);
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  l->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel("Available pages:"));
  LabelCount = new QLabel;
  head->addWidget(LabelCount);
  head->addStretch(1);
  KDXListViewPa = new TKDXListView;
  KDXListViewPa->setObjectName("KDXListViewPa");
  KDXListViewPa->LinkedKDXset = &doc_;
  KDXListViewPa->Objects = testoHtml;
  EditPa = new QLineEdit;
  EditPa->setObjectName("EditPa");
  l->addLayout(head);
  l->addWidget(KDXListViewPa, 1);
  l->addWidget(new QLabel("Search for page by title:"));
  l->addWidget(EditPa);
  left->setMaximumWidth(280);
  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  r->setContentsMargins(0, 0, 0, 0);
  auto* back = new QPushButton("Back");
  Preview = PagePreview(&doc_);
  Preview->setObjectName("Preview");
  // Links are followed in this preview, so the page shown can differ from the one selected in the
  // list.
  Preview->SetAutoJump(true);
  Preview->setMinimumSize(300, 220);
  BCopia1 = new QPushButton("Copy layout");
  BCopia1->setToolTip("Copy frame layout from selected page.");
  BcopiaAncheInt = new QPushButton("Copy also non master frames");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BCopia1);
  buttons->addWidget(BcopiaAncheInt);
  buttons->addStretch(1);
  r->addWidget(back, 0, Qt::AlignLeft);
  r->addWidget(Preview, 1);
  r->addLayout(buttons);
  row->addWidget(left);
  row->addWidget(right, 1);

  // An empty selection leaves the preview alone. That matters when CopyTabOpened clears the list,
  // which can trigger this handler.
  auto showSelected = [this] {
    if (const int32_t page = PageIndexOf(KDXListViewPa->SelectedNumber()); page >= 0) Preview->SetMainPageNumber(page);
  };
  connect(KDXListViewPa, &QTreeWidget::itemSelectionChanged, this, showSelected);
  connect(EditPa, &QLineEdit::textEdited, this, [this, showSelected](const QString& text) {
    ListViewIncrementalFind(*KDXListViewPa, text);
    showSelected();
  });
  connect(back, &QPushButton::clicked, this, [this] { Preview->GoBack(); });
  // Both copy buttons take the page shown in the preview, which may have been reached by a link,
  // and do nothing while it shows none.
  connect(BCopia1, &QPushButton::clicked, this, [this] {
    if (Preview->MainPageNumber() >= 0) CopyFromPage(Preview->MainPageNumber(), false);
  });
  connect(BcopiaAncheInt, &QPushButton::clicked, this, [this] {
    if (Preview->MainPageNumber() >= 0) CopyFromPage(Preview->MainPageNumber(), true);
  });
  return TScopia;
}

int32_t TFpropCorn::EditedPage() const { return editor_.MainPageNumber(); }

TKDXFrame* TFpropCorn::LayoutRoot() const { return InsiemeCorniciFrame->RootFrame(); }
TKDXFrame* TFpropCorn::SelectedFrame() const { return selected_.data(); }

// The folder is set explicitly because no tab change is signalled when the templates tab is
// already current. If the signal does come, the second call finds the folder in place and does
// nothing.
void TFpropCorn::ShowTemplatesTab() {
  PageControl->setCurrentWidget(TSmodello);
  ShowTemplateFolder();
}

// ---- the layout editor

void TFpropCorn::LoadLayout(TMemoryStream& layout, bool forgetPages) {
  TInsiemeCornici& e = *InsiemeCorniciFrame;
  // The selection goes first, so that neither selected_ nor the controls refer to frames that are
  // about to be replaced.
  SelectFrame(nullptr);
  // One undivided frame (on the hidden document's blank page) standing for the edited page.
  e.ClosePage();
  e.SetMainPageNumber(0);
  // The working document has its own page 0 on screen, but the root records the edited page, so
  // its frame counts as the "master" one.
  if (TKDXFrame* root = e.RootFrame()) root->Record().SetPage(EditedPage());
  // An empty stream is a valid input: it leaves the single undivided frame made above.
  if (layout.Size() > 0) {
    e.SetFrameMargin(false);
    e.LoadFramesFromStream(layout, forgetPages ? 1 : 0);
    e.SetFrameMargin(true);
  } else {
    e.SetFrameMargin(true);
  }
  // An undivided root offers both borders for dividing it.
  if (TKDXFrame* root = e.RootFrame(); root && !root->IsDivided()) root->SetSplitMode(smBothBars);
  ShowFrameNames(e.RootFrame());
}

// The frames live in the editor win over the stored layout. With neither, the stream stays empty
// and LoadLayout shows one undivided frame.
void TFpropCorn::ResumeLast() {
  TMemoryStream layout;
  const int32_t page = EditedPage();
  if (editor_.HasFrames()) {
    editor_.SaveFramesToStream(layout, 0);
  } else if (TKDXoggetto* map = doc_.PageFrameMap(page)) {
    // Shown without its frames ("Show frames" off): the page's stored layout, not a single frame.
    FrameSetStreamOfMap(*map, layout);
  }
  // Writing leaves the position at the end, and the loader has to read from the start.
  layout.SetPosition(0);
  LoadLayout(layout, false);
}

// The file is read completely before LoadLayout runs, so a bad file gives an error message and
// leaves the current layout as it was.
bool TFpropCorn::LoadTemplate(const std::string& path) {
  TMemoryStream layout;
  if (!ReadFrameLayoutFile(path, layout)) {
    ShowError(kFileFormatError);
    return false;
  }
  // Page numbers in a template belong to no particular e-book, so they are dropped.
  LoadLayout(layout, true);
  return true;
}

// A page without a frame map gives an empty stream, so copying from it resets the layout to one
// undivided frame.
void TFpropCorn::CopyFromPage(int32_t page, bool keepPages) {
  TMemoryStream layout;
  if (TKDXoggetto* map = doc_.PageFrameMap(page)) FrameSetStreamOfMap(*map, layout);
  LoadLayout(layout, !keepPages);
  // The source page's own frame must now show the edited page. Copying from page 7 to page 3 turns
  // frames showing 7 into frames showing 3, while a frame showing 9 keeps 9.
  if (keepPages) InsiemeCorniciFrame->ReplaceFramePage(page, EditedPage());
  PageControl->setCurrentIndex(0);
}

void TFpropCorn::SaveLayout() {
  TKDXFrame* root = LayoutRoot();
  if (!root) return;
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.filter = "Frame sets (*.frm)|*.frm";
  q.defaultExtension = "frm";
  q.initialFolder = templates_;
  // An empty file name counts as cancelled.
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return;
  TMemoryStream layout;
  // The header has to precede the records; the stream is built in memory first and written to the
  // file in one step.
  WriteFrameSetHeader(layout);
  root->WriteRecords(layout, 0);
  if (!WriteFrameLayoutFile(q.fileName, layout)) ShowError("Cannot write the file " + q.fileName);
}

// ---- the selected frame

void TFpropCorn::SelectFrame(TKDXFrame* frame) {
  // Each selection refreshes the names, so frames created by a drag since the last one get theirs
  // now.
  ShowFrameNames(LayoutRoot());
  selected_ = frame;
  // While this is set the Apply methods return at once. Both ways out of this method must clear
  // it, or later edits would be ignored.
  loading_ = true;
  // The cases follow from parent and division. With a root split in two, the root is divided
  // without a parent, so it has border and bar width but no name or size; each half is a leaf with
  // a parent and has them all. An unsplit root has none.
  TKDXFrame* parent = frame ? frame->ParentFrame() : nullptr;
  const bool divided = frame && frame->IsDivided();
  const bool leaf = frame && !divided;
  const bool undividedRoot = leaf && !parent;
  // What applies: border, scrolling and bars to any frame but an undivided root; name, size and
  // resizing to frames with a parent; the page to frames showing one.
  const bool any = frame && !undividedRoot;
  for (QWidget* w : {static_cast<QWidget*>(CBborder), static_cast<QWidget*>(CBscroll),
                     static_cast<QWidget*>(EditSpaz)})
    w->setEnabled(any);
  // Scrolling is narrower than the other two: a divided frame shows no page of its own to scroll.
  CBscroll->setEnabled(any && !divided);
  for (QWidget* w : sizeWidgets_) w->setVisible(parent != nullptr);
  CBsize->setEnabled(parent != nullptr);
  for (QAbstractButton* b : RGdim->buttons()) b->setEnabled(parent != nullptr);
  EditPerc->setEnabled(parent != nullptr);
  EnomeCor->setEnabled(parent != nullptr);
  for (QWidget* w : pageWidgets_) w->setVisible(leaf && parent);
  // Past this test frame is known to be non-null, which the record reference below relies on.
  if (!any) {
    InsiemeCornici1->ClosePage();
    loading_ = false;
    return;
  }
  const TFrameRecord& r = frame->Record();
  CBborder->setChecked(r.Border());
  CBscroll->setChecked(r.Scroll());
  // The bar between frames belongs to the frame whose children it separates.
  EditSpaz->SetValue(parent ? parent->Record().BarWidth() : r.BarWidth());
  if (parent) {
    CBsize->setChecked(r.Resizable());
    // There are only three buttons, so a size kind above 2 is shown as the last one, "free".
    RGdim->button(std::min<int>(r.SizeKind(), 2))->setChecked(true);
    // The bound is set before the value, because a percent frame selected earlier leaves it at
    // 100, too low for a size such as 640 pixels.
    EditPerc->SetMaxValue(r.SizeKind() == szPixels ? 10000 : 100);
    EditPerc->SetValue(r.SizeKind() == szPixels ? r.Pixels() : r.Percent());
    EnomeCor->setText(ToUnicode(r.Name()));
  }
  if (divided) {
    InsiemeCornici1->ClosePage();
  } else {
    const int32_t page = r.Page();
    if (page >= 0) KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, page));
    else KDXListViewPag->clearSelection();
    // With page 3 being edited, a frame without a page selects "new", one showing 3 selects
    // "master" and one showing 9 selects the existing-page choice.
    RGnuova->button(page < 0 ? 2 : page == EditedPage() ? 1 : 0)->setChecked(true);
    InsiemeCornici1->SetMainPageNumber(page >= 0 ? page : -1);
  }
  loading_ = false;
}

// Writes the border, bar width, scrolling, resizing and size of the selected frame from the
// controls. The name and the page have their own methods.
void TFpropCorn::ApplyProperties() {
  TKDXFrame* f = selected_;
  if (loading_ || !f) return;
  TFrameRecord& r = f->Record();
  r.SetBorder(CBborder->isChecked());
  // The bar width is stored in the frame whose children the bar separates, so changing it on one
  // child changes it for its siblings too. A divided root is its own owner.
  TKDXFrame* barOwner = f->ParentFrame() ? f->ParentFrame() : (f->IsDivided() ? f : nullptr);
  if (barOwner) {
    // The field's range of 0 to 100 fits the byte.
    barOwner->Record().SetBarWidth(static_cast<uint8_t>(EditSpaz->Value()));
    barOwner->ApplySettings();
  }
  if (!f->IsDivided()) r.SetScroll(CBscroll->isChecked());
  if (f->ParentFrame()) r.SetResizable(CBsize->isChecked());
  f->ApplySettings();
  if (f->ParentFrame() && RGdim->checkedId() >= 0) {
    // The kind is stored before the size, as SetFrameSize receives a bare number whose unit is the
    // kind. A free frame has no number of its own, so its parent arranges all the children again.
    r.SetSizeKind(static_cast<uint8_t>(RGdim->checkedId()));
    if (r.SizeKind() != szRest) f->SetFrameSize(EditPerc->Value());
    else f->ParentFrame()->ArrangeChildren();
  }
}

// Converts the displayed size before storing the new kind. For a frame of 320 pixels that takes 40
// percent, switching to percent puts 40 in the field; otherwise ApplyProperties would store 320 as
// a percentage.
void TFpropCorn::ApplySizeKind() {
  TKDXFrame* f = selected_;
  if (loading_ || !f || !f->ParentFrame()) return;
  // The new kind shows the frame's size in its unit first.
  const bool pixels = RGdim->checkedId() == szPixels;
  loading_ = true;
  EditPerc->SetMaxValue(pixels ? 10000 : 100);
  EditPerc->SetValue(pixels ? f->Record().Pixels() : f->Record().Percent());
  loading_ = false;
  ApplyProperties();
}

// Runs on each edit of the field, and returns early if the converted and shortened name equals the
// stored one.
void TFpropCorn::ApplyName() {
  TKDXFrame* f = selected_;
  if (loading_ || !f || !f->ParentFrame()) return;
  const std::string name = FromUnicode(EnomeCor->text()).substr(0, 19);
  if (name == f->Record().Name()) return;
  f->Record().SetName(name);
  f->ApplySettings();
}

void TFpropCorn::ApplyPageChoice() {
  TKDXFrame* f = selected_;
  if (loading_ || !f || f->IsDivided()) return;
  switch (RGnuova->checkedId()) {
    case 2:
      f->Record().SetPage(-1);
      KDXListViewPag->clearSelection();
      InsiemeCornici1->ClosePage();
      break;
    case 1:
      KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, EditedPage()));
      f->Record().SetPage(EditedPage());
      InsiemeCornici1->SetMainPageNumber(EditedPage());
      break;
    // If no page is selected in the list, the frame keeps the page it has until PageListClicked
    // supplies one. A frame just set to "new" thus stays at -1 for the moment.
    default:
      if (const int32_t page = PageIndexOf(KDXListViewPag->SelectedNumber()); page >= 0) {
        f->Record().SetPage(page);
        InsiemeCornici1->SetMainPageNumber(page);
      }
      break;
  }
  f->ApplySettings();
}

// Puts the selected page into the frame and makes the radio buttons agree with it. Picking the
// edited page itself from the list therefore selects "master".
void TFpropCorn::PageListClicked() {
  TKDXFrame* f = selected_;
  const int32_t page = PageIndexOf(KDXListViewPag->SelectedNumber());
  if (!f || f->IsDivided() || page < 0) return;
  loading_ = true;
  RGnuova->button(page == EditedPage() ? 1 : 0)->setChecked(true);
  loading_ = false;
  f->Record().SetPage(page);
  f->ApplySettings();
  InsiemeCornici1->SetMainPageNumber(page);
}

// ---- tabs

void TFpropCorn::TabChanged(int index) {
  // Tabs are compared by widget, so this method does not depend on their order.
  QWidget* tab = PageControl->widget(index);
  if (tab == TSmodello) ShowTemplateFolder();
  else if (tab == TScopia) CopyTabOpened();
}

void TFpropCorn::ShowTemplateFolder() {
  // Setting the folder only when it differs keeps the list as it was on returning to the tab; if
  // the user had browsed elsewhere, the list goes back to the templates.
  if (OvFileListViewMod->Directory() != templates_) OvFileListViewMod->SetDirectory(templates_);
}

// The old preview is closed first, so a folder, an empty selection or an unreadable file leaves it
// blank. Unlike LoadTemplate this shows no error, since it runs on mere selection.
void TFpropCorn::PreviewTemplate() {
  InsiemeCorniciMod->ClosePage();
  const std::string file = OvFileListViewMod->SelectedFileName();
  TMemoryStream layout;
  if (file.empty() || OvFileListViewMod->SelectedIsFolder() || !ReadFrameLayoutFile(file, layout)) return;
  // The loaded frames need a page to stand on: page 0 of the template view's own document.
  InsiemeCorniciMod->SetMainPageNumber(0);
  InsiemeCorniciMod->SetFrameMargin(false);
  InsiemeCorniciMod->LoadFramesFromStream(layout, 1);
  InsiemeCorniciMod->SetFrameMargin(true);
  ShowFrameNames(InsiemeCorniciMod->RootFrame());
}

// Each opening starts with no selection and an empty preview, but the page list and its count are
// loaded only the first time.
void TFpropCorn::CopyTabOpened() {
  Preview->ClosePage();
  KDXListViewPa->clearSelection();
  if (copyListLoaded_) return;
  copyListLoaded_ = true;
  KDXListViewPa->Reload();
  LabelCount->setText(QString("(%1)").arg(KDXListViewPa->topLevelItemCount()));
}

// ---- OK

void TFpropCorn::OkClick() {
  // Enter in the search field can also reach the default OK button. With the focus there it means
  // a search, so the dialog stays open.
  if (Edit1->hasFocus()) {
    ListViewIncrementalFind(*KDXListViewPag, Edit1->text());
    PageListClicked();
    return;
  }
  // A title edit still open in either list is ended before the dialog closes.
  KDXListViewPag->EndEdit(true);
  KDXListViewPa->EndEdit(true);
  InsiemeCorniciMod->ClosePage();
  Preview->ClosePage();
  // The object is built from the layout editor as it stands, including changes already applied to
  // its frames, and waits in result_ for TakeLayout.
  result_ = InsiemeCorniciFrame->CreateFrameSetObject();
  done(1);
}

// Returns null if OK was not reached, and also on a second call, since the first one moves the
// object out to the caller.
std::unique_ptr<TKDXoggetto> TFpropCorn::TakeLayout() {
  // The layout goes to the e-book: the dialog's working document goes with the dialog.
  if (result_) result_->SetOwner(&doc_);
  return std::move(result_);
}

}  // namespace vellum
