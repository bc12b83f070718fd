// The form that holds the HTML wrapper editor's controls; the wrapper panel shows its content panel.
#include "dialogs/wrapper/TFwrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "authoring/widgets/TOvSpinEdit.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// Builds the controls, menus and private document of the wrapper editor, without any of their
// behaviour. The constructor nests everything visible under PanelWrapper, which TWrapperPanel
// moves into itself, while the form keeps owning the document and the menus. TWrapperPanel
// connects the public controls and shows or hides whole groups of them. The editor is attached to
// the document at the end of construction and deleted first in the destructor, because it must not
// outlive that document.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(name);
  return b;
}

// The themed icon is used when the desktop has one under that name; otherwise the style's standard
// icon stands in, so the button is not left blank on platforms without icon themes.
QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap icon,
                        const char* theme) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(QIcon::fromTheme(theme, parent->style()->standardIcon(icon)));
  b->setAutoRaise(true);
  return b;
}

// Without a shortcut argument the action gets none; with one, the text is parsed by QKeySequence,
// so it has to be written in Qt's portable form, such as "Ctrl+Ins".
QAction* Item(QMenu* menu, const char* name, const char* caption, const char* shortcut = nullptr) {
  QAction* a = menu->addAction(QString::fromLatin1(caption));
  a->setObjectName(name);
  if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  return a;
}

}  // namespace

// Members are created from top to bottom of the panel, each container before its children, since
// the container is passed as their parent. The pointers have no initial values in the class, so a
// control added to the header must also be created here.
TFwrapper::TFwrapper() {
  setObjectName("Fwrapper");
  // The limits are set before the editor is attached to the document further down.
  KDXset1.MaxCacheImg = 60;
  KDXset1.SetUndoDeep(0);

  PanelWrapper = new QWidget(this);
  PanelWrapper->setObjectName("PanelWrapper");
  auto* all = new QVBoxLayout(PanelWrapper);
  all->setContentsMargins(2, 2, 2, 2);
  all->setSpacing(3);

  Panel2 = new QWidget(PanelWrapper);
  Panel2->setObjectName("Panel2");
  auto* top = new QHBoxLayout(Panel2);
  top->setContentsMargins(0, 0, 0, 0);
  Label1 = new QLabel(Panel2);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  top->addWidget(Label1);
  all->addWidget(Panel2);

  PanelNormal2 = new QWidget(PanelWrapper);
  PanelNormal2->setObjectName("PanelNormal2");
  auto* templates = new QHBoxLayout(PanelNormal2);
  templates->setContentsMargins(0, 0, 0, 0);
  Label2 = new QLabel("Choose a template:", PanelNormal2);
  Label2->setObjectName("Label2");
  CBmodelli = new QComboBox(PanelNormal2);
  CBmodelli->setObjectName("CBmodelli");
  // The width is fixed by a count of 16 characters and not by the longest entry, so a long
  // template file name does not widen the whole property page.
  CBmodelli->setMinimumContentsLength(16);
  CBmodelli->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Bcarica = Button(PanelNormal2, "Bcarica", "&Load...");
  Bsalva = Button(PanelNormal2, "Bsalva", "&Save...");
  BSave = Button(PanelNormal2, "BSave", "Save");
  // Saving straight to a file needs a current template; TWrapperPanel shows this button once one
  // is loaded or saved, and hides it again for "None".
  BSave->hide();
  templates->addWidget(Label2);
  templates->addWidget(CBmodelli, 1);
  templates->addWidget(Bcarica);
  templates->addWidget(Bsalva);
  templates->addWidget(BSave);
  all->addWidget(PanelNormal2);

  PanelProt = new QWidget(PanelWrapper);
  PanelProt->setObjectName("PanelProt");
  auto* prot = new QHBoxLayout(PanelProt);
  prot->setContentsMargins(0, 0, 0, 0);
  BinsPC = Button(PanelProt, "BinsPC", "Insert parameter");
  BinsFC = Button(PanelProt, "BinsFC", "Insert file");
  BinseX = Button(PanelProt, "BinseX", "X");
  BINseY = Button(PanelProt, "BINseY", "Y");
  for (QPushButton* b : {BinsPC, BinsFC, BinseX, BINseY}) prot->addWidget(b);
  prot->addStretch();
  // Starts hidden because the form opens in its normal layout; TWrapperPanel::SetKind swaps this
  // row with PanelNormal1 and PanelNormal2. It has its own X and Y buttons because the ones in
  // PanelSiz disappear with PanelNormal1.
  PanelProt->hide();
  all->addWidget(PanelProt);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(3);
  EditHtml = new TKDXframeSet(PanelWrapper);
  EditHtml->setObjectName("EditHtml");
  EditHtml->setMinimumSize(200, 120);
  middle->addWidget(EditHtml, 1);

  PanelNormal1 = new QWidget(PanelWrapper);
  PanelNormal1->setObjectName("PanelNormal1");
  auto* refs = new QVBoxLayout(PanelNormal1);
  refs->setContentsMargins(0, 0, 0, 0);
  refs->setSpacing(2);
  BInsImgR = Button(PanelNormal1, "BInsImgR", "insert image ref...");
  BInsImgG = Button(PanelNormal1, "BInsImgG", "generic ref. only");
  BInsLkR = Button(PanelNormal1, "BInsLkR", "insert page or file ref...");
  BinsLkG = Button(PanelNormal1, "BinsLkG", "generic ref. only");
  BInsPag = Button(PanelNormal1, "BInsPag", "insert text page...");
  Bfondamentale = Button(PanelNormal1, "Bfondamentale", "main object...");
  BinsOggFond = Button(PanelNormal1, "BinsOggFond", "insert");
  refs->addWidget(BInsImgR);
  refs->addWidget(BInsImgG);
  refs->addSpacing(6);
  refs->addWidget(BInsLkR);
  refs->addWidget(BinsLkG);
  refs->addSpacing(6);
  refs->addWidget(BInsPag);
  auto* main = new QHBoxLayout;
  main->addWidget(Bfondamentale, 1);
  main->addWidget(BinsOggFond);
  refs->addLayout(main);

  // A child of PanelNormal1, so the size controls show only when both that panel and this one are
  // visible.
  PanelSiz = new QWidget(PanelNormal1);
  PanelSiz->setObjectName("PanelSiz");
  auto* size = new QGridLayout(PanelSiz);
  size->setContentsMargins(0, 4, 0, 0);
  Label6 = new QLabel("Size (X,Y):", PanelSiz);
  Label6->setObjectName("Label6");
  BInsX = Button(PanelSiz, "BInsX", "X");
  BinsY = Button(PanelSiz, "BinsY", "Y");
  CBpercent = new QCheckBox("%", PanelSiz);
  CBpercent->setObjectName("CBpercent");
  EditX = new TOvSpinEdit(PanelSiz);
  EditX->setObjectName("EditX");
  EditY = new TOvSpinEdit(PanelSiz);
  EditY->setObjectName("EditY");
  // GetWidthValue and GetHeightValue of the panel return these 70s until the owner or the user
  // sets something else.
  EditX->SetValue(70);
  EditY->SetValue(70);
  size->addWidget(Label6, 0, 0, 1, 2);
  size->addWidget(CBpercent, 0, 2);
  size->addWidget(BInsX, 1, 0);
  size->addWidget(EditX, 1, 1, 1, 2);
  size->addWidget(BinsY, 2, 0);
  size->addWidget(EditY, 2, 1, 1, 2);
  refs->addWidget(PanelSiz);
  refs->addStretch();
  middle->addWidget(PanelNormal1);
  // The middle row takes the stretch, so extra height goes to the editor while the rows above and
  // below keep their own.
  all->addLayout(middle, 1);

  Panel4 = new QWidget(PanelWrapper);
  Panel4->setObjectName("Panel4");
  auto* bottom = new QHBoxLayout(Panel4);
  bottom->setContentsMargins(0, 0, 0, 0);
  CutButton = ToolButton(Panel4, "CutButton", "Cut", QStyle::SP_DialogDiscardButton, "edit-cut");
  CopyButton = ToolButton(Panel4, "CopyButton", "Copy", QStyle::SP_FileDialogContentsView, "edit-copy");
  PasteButton = ToolButton(Panel4, "PasteButton", "Paste", QStyle::SP_DialogApplyButton, "edit-paste");
  UndoButton = ToolButton(Panel4, "UndoButton", "Undo", QStyle::SP_ArrowBack, "edit-undo");
  Lfile = new QLabel("...", Panel4);
  Lfile->setObjectName("Lfile");
  for (QToolButton* b : {CutButton, CopyButton, PasteButton, UndoButton}) bottom->addWidget(b);
  bottom->addSpacing(8);
  bottom->addWidget(Lfile, 1);
  all->addWidget(Panel4);

  // The menus belong to the form and not to PanelWrapper, so they stay behind when the content is
  // moved to another parent.
  PopupMenuCommenti = new QMenu(this);
  PopupMenuCommenti->setObjectName("PopupMenuCommenti");
  Proprieta1 = Item(PopupMenuCommenti, "Proprieta1", "&Properties...");
  PopupMenuCommenti->addSeparator();
  TagliaC1 = Item(PopupMenuCommenti, "TagliaC1", "Cu&t");
  CopiaC1 = Item(PopupMenuCommenti, "CopiaC1", "&Copy");

  PopupMenuCorniceFiglia = new QMenu(this);
  PopupMenuCorniceFiglia->setObjectName("PopupMenuCorniceFiglia");
  // Kept as a member, like the separator InserisciSep1 below, because SetKind hides both together;
  // the rest of the menu serves every kind.
  Inserisci1 = PopupMenuCorniceFiglia->addMenu("&Insert");
  Inserisci1->setObjectName("Inserisci1");
  InsImgR1 = Item(Inserisci1, "InsImgR1", "Image &reference...");
  InsImgG1 = Item(Inserisci1, "InsImgG1", "Generic &image reference");
  InsLkR1 = Item(Inserisci1, "InsLkR1", "&Page or file reference...");
  InsLkG1 = Item(Inserisci1, "InsLkG1", "&Generic page or file reference");
  InsPag1 = Item(Inserisci1, "InsPag1", "&Text page...");
  InsX1 = Item(Inserisci1, "InsX1", "&X size");
  InsY1 = Item(Inserisci1, "InsY1", "&Y size");
  InsFond1 = Item(Inserisci1, "InsFond1", "&Main object...");
  InsFondG1 = Item(Inserisci1, "InsFondG1", "Generic ref to main ob&ject");
  InserisciSep1 = PopupMenuCorniceFiglia->addSeparator();
  Taglia1 = Item(PopupMenuCorniceFiglia, "Taglia1", "Cu&t", "Shift+Del");
  Copia1 = Item(PopupMenuCorniceFiglia, "Copia1", "&Copy", "Ctrl+Ins");
  Incolla1 = Item(PopupMenuCorniceFiglia, "Incolla1", "&Paste", "Shift+Ins");
  PopupMenuCorniceFiglia->addSeparator();
  Carica1 = Item(PopupMenuCorniceFiglia, "Carica1", "&Load...");
  Salva1 = Item(PopupMenuCorniceFiglia, "Salva1", "&Save...");
  PopupMenuCorniceFiglia->addSeparator();
  SelezionaTutto1 = Item(PopupMenuCorniceFiglia, "SelezionaTutto1", "S&elect all");
  Annulla1 = Item(PopupMenuCorniceFiglia, "Annulla1", "&Undo", "Alt+Backspace");

  // The editor: an editable, animated frame set on the private document that shows one page and
  // follows no links by itself.
  EditHtml->SetLinkedKDXset(&KDXset1);
  EditHtml->SetReadOnly(false);
  EditHtml->SetAnimated(true);
  EditHtml->SetShowNested(false);
  EditHtml->SetAutoJump(false);
  EditHtml->Wrapper = true;
  // A placeholder gets the short menu with its properties, while the frame and its child share the
  // full editing menu.
  EditHtml->SetPopup(TKindPopup::Comment, PopupMenuCommenti);
  EditHtml->SetPopup(TKindPopup::Frame, PopupMenuCorniceFiglia);
  EditHtml->SetPopup(TKindPopup::FrameChild, PopupMenuCorniceFiglia);
}

// KDXset1 is a member, so it is destroyed before the QWidget base deletes the children. Left to
// the base, EditHtml would still be linked to a document that no longer exists.
TFwrapper::~TFwrapper() {
  // The editor leaves the private document before the document goes.
  delete EditHtml;
  // Deleting a child widget also takes it out of its parent's list, so PanelWrapper does not
  // delete it a second time.
  EditHtml = nullptr;
}

}  // namespace vellum
