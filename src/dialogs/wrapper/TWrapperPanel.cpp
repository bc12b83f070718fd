// The HTML wrapper editor: the panel on property dialogs that edits the hand-written HTML the export puts
// around or in place of an object, with placeholders for the object's references and template files.
#include "dialogs/wrapper/TWrapperPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "authoring/widgets/TFlist.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TFwrapper.h"
#include "dialogs/wrapper/WrapperStream.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "platform/SafeFile.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {

// Edits a wrapper text held in the form's private document, where each reference is an inline
// object of kind shortObj. Buttons and menu items end in InsertNamedReference, which puts such a
// placeholder at the caret; EditReferenceProperties changes one later. LoadFromStream and
// SaveToStream exchange the text with the owner, and the template methods exchange it with files.
// The modified state ties these together: it decides whether SaveToStream writes and whether
// RefreshTemplates may empty the editor, so code that changes the text itself must set or clear it
// deliberately.
const char kInsertCaption[] = "Text ins in wrapper";
const char kNone[] = "None";
const char kReplaceQuestion[] = "By loading new model, current modifications will be lost. Are you sure?";
const char kDamagedStream[] = "Error reading data from a stream!";

// Null is accepted and gives false, which lets Undo pass a control that has vanished.
bool CanTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// The list dialog ("Choose:") run modally.
bool ChooseWithListDialog(const QStringList& items, int& row) {
  // Row is both the preselected line and the answer; it is left as it was unless exec returns 1.
  TFlist chooser(QApplication::activeWindow());
  chooser.ListBox()->addItems(items);
  chooser.ListBox()->setCurrentRow(row);
  if (chooser.exec() != 1) return false;
  row = chooser.ListBox()->currentRow();
  return true;
}

// Gives nullptr when the control is not a TMyyVisual, for example the text box, and callers treat
// that as no placeholder.
TKDXoggetto* ModelOfControl(QObject* control) {
  if (auto* view = qobject_cast<TMyyVisual*>(control)) return view->Model();
  return nullptr;
}

}  // namespace

// Takes the content panel out of the form and into its own layout, remembering the former parent
// for the destructor. The optional insert groups start off, so an owner has to switch on what its
// object supports. Connect runs before the first Clear, so the handlers are in place when the text
// is set up.
TWrapperPanel::TWrapperPanel(QWidget* parent) : QWidget(parent), form_(std::make_unique<TFwrapper>()) {
  setObjectName("WrapperPanel");
  ChooseFromList = &ChooseWithListDialog;
  QWidget* content = form_->PanelWrapper;
  formerParent_ = content->parentWidget();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  content->show();
  SetCanInsObj(false);
  SetCanInsDim(false);
  SetCanInsText(false);
  // Alt+Backspace undoes while the focus is anywhere in the editor (the text box leaves it alone).
  form_->Annulla1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(form_->Annulla1);
  Connect();
  Clear();
  RefreshTemplates();
}

TWrapperPanel::~TWrapperPanel() {
  if (floatList_) {
    // Cut off first, so that a list going away cannot call the Chosen handler on a panel that is
    // being destroyed.
    floatList_->disconnect(this);
    delete floatList_.data();
  }
  // The content goes back to its form, which frees it with the private document.
  form_->PanelWrapper->setParent(formerParent_);
}

// Buttons and their menu twins call the same functions. A generic reference passes -1 as its value
// and is inserted at once, while ReferenceButton first asks the owner for a value.
void TWrapperPanel::Connect() {
  TFwrapper& f = *form_;
  auto button = [this](QAbstractButton* b, auto handler) { connect(b, &QAbstractButton::clicked, this, handler); };
  auto item = [this](QAction* a, auto handler) { connect(a, &QAction::triggered, this, handler); };
  button(f.BInsImgG, [this] { InsertReference(-1, kRefImage); });
  button(f.BinsLkG, [this] { InsertReference(-1, kRefPageOrFile); });
  button(f.BInsX, [this] { InsertReference(-1, kRefSizeX); });
  button(f.BinsY, [this] { InsertReference(-1, kRefSizeY); });
  button(f.BinseX, [this] { InsertReference(-1, kRefSizeX); });
  button(f.BINseY, [this] { InsertReference(-1, kRefSizeY); });
  button(f.BinsOggFond, [this] { InsertReference(-1, kRefMainObject); });
  button(f.BInsImgR, [this] { ReferenceButton(kRefImage); });
  button(f.BInsLkR, [this] { ReferenceButton(kRefPageOrFile); });
  button(f.BInsPag, [this] { ReferenceButton(kRefTextPage); });
  button(f.Bfondamentale, [this] { ReferenceButton(kRefMainObject); });
  button(f.BinsPC, [this] { PickFromList(kRefParameter, form_->BinsPC); });
  button(f.BinsFC, [this] { PickFromList(kRefFile, form_->BinsFC); });
  item(f.InsImgG1, [this] { InsertReference(-1, kRefImage); });
  item(f.InsLkG1, [this] { InsertReference(-1, kRefPageOrFile); });
  item(f.InsX1, [this] { InsertReference(-1, kRefSizeX); });
  item(f.InsY1, [this] { InsertReference(-1, kRefSizeY); });
  item(f.InsFondG1, [this] { InsertReference(-1, kRefMainObject); });
  item(f.InsImgR1, [this] { ReferenceButton(kRefImage); });
  item(f.InsLkR1, [this] { ReferenceButton(kRefPageOrFile); });
  item(f.InsPag1, [this] { ReferenceButton(kRefTextPage); });
  item(f.InsFond1, [this] { ReferenceButton(kRefMainObject); });

  TKDXframeSet* fs = f.EditHtml;
  auto cut = [this, fs] {
    fs->CutToClipboard();
    SelectionChanged();
  };
  // Copying leaves the text and selection alone, so only the focus is given back; cut and paste
  // also update the command states.
  auto copy = [fs] {
    fs->CopyToClipboard();
    fs->FocusActiveControl();
  };
  auto paste = [this, fs] {
    fs->PasteFromClipboard();
    fs->FocusActiveControl();
    SelectionChanged();
  };
  button(f.CutButton, cut);
  button(f.CopyButton, copy);
  button(f.PasteButton, paste);
  item(f.Taglia1, cut);
  item(f.Copia1, copy);
  item(f.Incolla1, paste);
  item(f.TagliaC1, cut);
  item(f.CopiaC1, copy);
  button(f.UndoButton, [this] { Undo(); });
  item(f.Annulla1, [this] { Undo(); });
  item(f.SelezionaTutto1, [this] { SelectAll(); });
  button(f.Bcarica, [this] { LoadTemplateFromDialog(); });
  item(f.Carica1, [this] { LoadTemplateFromDialog(); });
  button(f.Bsalva, [this] { SaveTemplateFromDialog(); });
  item(f.Salva1, [this] { SaveTemplateFromDialog(); });
  button(f.BSave, [this] {
    // "None" marks a text with no file behind it, so there is nothing to save to.
    if (currentTemplate_ != kNone) SaveTemplate(currentTemplate_);
  });
  connect(f.CBmodelli, &QComboBox::activated, this, [this](int row) { ChooseTemplate(row); });

  // The placeholder's own menu: its caret stops blinking while the menu is open; "&Properties..." acts
  // on the placeholder the menu was opened on.
  connect(f.PopupMenuCommenti, &QMenu::aboutToShow, this, [fs] {
    if (TKDXbox* box = fs->ActiveBox()) box->SetCaretBlinking(false);
  });
  item(f.Proprieta1, [this, fs] {
    // The property's pointer is only compared with the visuals that exist now, not followed. When
    // none matches, the active control's placeholder is used, and with no placeholder there either
    // EditReferenceProperties returns at once.
    QObject* target = form_->PopupMenuCommenti->property("popupComponent").value<QObject*>();
    TKDXoggetto* model = nullptr;
    for (TMyyVisual* v : fs->findChildren<TMyyVisual*>())
      if (v == target) model = v->Model();
    if (!model) model = ModelOfControl(fs->ActiveControl());
    EditReferenceProperties(model);
  });

  fs->OnSelectionChange = [this](QObject*, QObject*) { SelectionChanged(); };
  fs->OnProperties = [this](QObject*, QObject* control) { EditReferenceProperties(ModelOfControl(control)); };
  fs->OnGetHint = [this](QObject*, TKDXoggetto* o, QString& hint) {
    if (!o || o->Kind() != shortObj || o->Status() != kRefFile) return;
    // The index is checked against the present FileList, which may be shorter than when the
    // placeholder was made; an index of 3 with three files shows no hint.
    const int32_t i = o->Record().I32(5);
    if (i >= 0 && i < FileList.size()) hint = QStringLiteral("File: ") + FileList[i];
  };
}

// ---------------------------------------------------------------------------------------------- settings

void TWrapperPanel::SetKind(TWrapperKind kind) {
  // Switches between the normal layout, with templates and the full set of references, and the one
  // with PanelProt for parameters and files. The Insert submenu goes with the normal layout.
  if (kind == kind_) return;
  kind_ = kind;
  const bool normal = kind == TWrapperKind::wkNormal;
  TFwrapper& f = *form_;
  f.PanelNormal1->setVisible(normal);
  f.PanelNormal2->setVisible(normal);
  f.Inserisci1->menuAction()->setVisible(normal);
  f.InserisciSep1->setVisible(normal);
  f.PanelProt->setVisible(!normal);
}

void TWrapperPanel::SetMask(const std::string& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  // The mask is split before the refresh, because the folder listing works from masks_ and not
  // from the raw text.
  masks_ = SplitTemplateMasks(mask);
  RefreshTemplates();
}

void TWrapperPanel::SetDirectory(const std::string& directory) {
  if (directory == directory_) return;
  directory_ = directory;
  RefreshTemplates();
}

void TWrapperPanel::SetDirApp(bool on) {
  if (on == dirApp_) return;
  dirApp_ = on;
  RefreshTemplates();
}

// Hides the buttons together with the matching menu items, so that a reference the owner does not
// offer cannot be reached the other way. The buttons sit in PanelNormal1 and therefore stay hidden
// in the other kind even when this is on.
void TWrapperPanel::SetCanInsObj(bool on) {
  canInsObj_ = on;
  form_->Bfondamentale->setVisible(on);
  form_->BinsOggFond->setVisible(on);
  form_->InsFond1->setVisible(on);
  form_->InsFondG1->setVisible(on);
}

void TWrapperPanel::SetCanInsDim(bool on) {
  canInsDim_ = on;
  form_->PanelSiz->setVisible(on);
  form_->InsX1->setVisible(on);
  form_->InsY1->setVisible(on);
}

void TWrapperPanel::SetCanInsText(bool on) {
  canInsText_ = on;
  form_->BInsPag->setVisible(on);
  form_->InsPag1->setVisible(on);
}

bool TWrapperPanel::IsPercent() const { return form_->CBpercent->isChecked(); }
void TWrapperPanel::SetIsPercent(bool on) { form_->CBpercent->setChecked(on); }
int32_t TWrapperPanel::GetWidthValue() const { return form_->EditX->Value(); }
int32_t TWrapperPanel::GetHeightValue() const { return form_->EditY->Value(); }
void TWrapperPanel::SetWidthValue(int32_t v) { form_->EditX->SetValue(v); }
void TWrapperPanel::SetHeightValue(int32_t v) { form_->EditY->SetValue(v); }
void TWrapperPanel::SetTitle(const QString& text) { form_->Label1->setText(text); }

void TWrapperPanel::SetMainKDXset(TKDXset* document) {
  form_->KDXset1.WrapperSet = document;
  main_ = document;
}

// ---------------------------------------------------------------------------------------------- the text

bool TWrapperPanel::Modified() const {
  TKDXframeSet* fs = form_->EditHtml;
  if (fs->Modified) return true;
  for (FramePageView* view : fs->FrameList())
    if (view->PageModified()) return true;
  return false;
}

void TWrapperPanel::ClearModified() {
  TKDXframeSet* fs = form_->EditHtml;
  fs->Modified = false;
  for (FramePageView* view : fs->FrameList())
    if (auto* box = dynamic_cast<TKDXbox*>(view->MainBox()); box && box->Page()) box->Page()->Modified = false;
}

// Inserts at the caret, and over the selection when there is one, which is how the loaders replace
// the whole text. Without an active box the text is dropped silently.
void TWrapperPanel::InsertText(const std::string& text) {
  TKDXframeSet* fs = form_->EditHtml;
  fs->FocusActiveControl();
  TKDXbox* box = fs->ActiveBox();
  if (!box) return;
  TMemoryStream in;
  in.WriteBytes(text);
  // Writing leaves the position at the end; the insert has to read from the start.
  in.SetPosition(0);
  box->TextAttributes().InsertPlainText(in, kInsertCaption);
  box->ClearSelection();
}

// Leaves a new document with a single blank as its text. The blank is inserted like typed text, so
// the modified state is cleared after it and not before.
void TWrapperPanel::Clear() {
  TKDXframeSet* fs = form_->EditHtml;
  form_->KDXset1.NewDocument();
  fs->SetMainPageNumber(0);
  InsertText(" ");
  ClearModified();
  SelectionChanged();
}

// A null stream, a damaged one and an empty text all leave the cleared editor; only the damaged
// one is reported. After a good load the text counts as unmodified, so SaveToStream returns 0
// until something changes.
void TWrapperPanel::LoadFromStream(TStream* stream) {
  Clear();
  if (!stream) return;
  std::string text;
  if (!ReadWrapperText(*stream, text)) {
    ShowError(kDamagedStream);
    return;
  }
  if (text.empty()) return;
  // The loaded text takes the place of the blank a cleared text holds, so that loading what was saved
  // gives the same text again.
  if (TKDXbox* box = form_->EditHtml->ActiveBox()) box->SelectAll();
  InsertText(text);
  ClearModified();
  SelectionChanged();
}

// Reads the text by selecting all of it and saving the selection, so a selection the user had is
// gone afterwards.
std::string TWrapperPanel::Text() {
  TKDXbox* box = form_->EditHtml->ActiveBox();
  if (!box) return {};
  box->SelectAll();
  TMemoryStream out;
  box->TextAttributes().SaveSelectionAsText(out);
  box->ClearSelection();
  return out.AsString();
}

// A result of 0 means unmodified, and the caller's stream is then untouched. Otherwise the stream
// is created if it is null, emptied, written from the start, and its size returned.
int64_t TWrapperPanel::SaveToStream(std::unique_ptr<TMemoryStream>& stream) {
  if (!Modified()) return 0;
  if (!stream) stream = std::make_unique<TMemoryStream>();
  stream->Clear();
  form_->EditHtml->DefocusActiveControl();
  WriteWrapperText(*stream, Text());
  return stream->Size();
}

// ---------------------------------------------------------------------------------------------- placeholders

bool TWrapperPanel::InsertReference(int32_t value, uint8_t subType) {
  return InsertNamedReference(std::string(), value, subType);
}

// Builds a placeholder owned by the private document and hands it over to the text. Only
// parameters and files carry a name; the other subtypes are told apart by number alone. False
// means that nothing was inserted, and ReferenceButton then keeps its old MainObject.
bool TWrapperPanel::InsertNamedReference(const std::string& name, int32_t index, uint8_t subType) {
  auto marker = std::make_unique<TKDXoggetto>();
  marker->SetOwner(&form_->KDXset1);
  marker->SetKind(shortObj);
  // The defaults come first, so the values written next remain: the subtype at position 4 of the
  // record and the index as a 32-bit value at 5, where EditReferenceProperties reads it back.
  marker->ResetToDefaults();
  marker->InitContent();
  marker->Record().SetU8(4, subType);
  marker->Record().SetI32(5, index);
  if (subType == kRefParameter || subType == kRefFile) marker->SetFirstStreamText(name);
  TKDXframeSet* fs = form_->EditHtml;
  // With a placeholder active instead of the text, the box is made active first so that the
  // insertion has a caret to go to.
  if (!dynamic_cast<TKDXbox*>(fs->ActiveControl()))
    if (TKDXbox* box = fs->ActiveBox()) {
      box->setFocus();
      fs->SetActiveControl(box);
    }
  TKDXTextAttributes* commands = fs->TextAttributes();
  if (!commands) {
    ShowInfo("Internal error!");
    return false;
  }
  commands->InsertObject(std::move(marker), true);
  SelectionChanged();
  return true;
}

// The owner's OnGetRif turns value into the object to refer to; a value still below 0 cancels. The
// main object starts from the last one used, so with MainObject 7 and no handler, 7 is inserted
// again. MainObject changes only after a successful insertion.
void TWrapperPanel::ReferenceButton(uint8_t subType) {
  int32_t value = subType == kRefMainObject ? MainObject : -1;
  if (OnGetRif) OnGetRif(this, subType, value);
  if (value < 0) return;
  if (InsertReference(value, subType) && subType == kRefMainObject) MainObject = value;
}

TFloatListBox* TWrapperPanel::PickFromList(uint8_t subType, QAbstractButton* button) {
  // One list at a time: a second request returns the one already open, whatever its subtype.
  if (floatList_) return floatList_.data();
  const QStringList& items = subType == kRefParameter ? ParamList : FileList;
  auto* list = new TFloatListBox(items, button);
  floatList_ = list;
  QPointer<QAbstractButton> owner = button;
  connect(list, &TFloatListBox::Chosen, this, [this, list, subType, owner](int row) {
    // The text is copied before the list is cleared, and the list is freed later because this
    // handler runs inside its own signal. Row 1 of {"a", "b"} inserts the name "b" with index 1,
    // while -1 inserts nothing but still brings the button back.
    const QString text = row >= 0 && row < list->count() ? list->item(row)->text() : QString();
    list->clear();
    list->deleteLater();
    floatList_ = nullptr;
    if (row >= 0) InsertNamedReference(FromUnicode(text), row, subType);
    // The button comes back once the event that closed the list is over.
    QTimer::singleShot(0, this, [owner] {
      if (owner) owner->setEnabled(true);
    });
  });
  list->ShowBelowButton();
  return list;
}

QWidget* TWrapperPanel::ViewOf(TKDXoggetto* object) const {
  for (TMyyVisual* v : form_->EditHtml->findChildren<TMyyVisual*>())
    if (v->Model() == object) return v;
  return nullptr;
}

// Objects of another kind or an unknown subtype are ignored. For the numbered references the owner
// proposes a new value, and an unchanged one ends here without marking the text as modified.
void TWrapperPanel::EditReferenceProperties(TKDXoggetto* object) {
  if (!object || object->Kind() != shortObj) return;
  TKDXframeSet* fs = form_->EditHtml;
  fs->FocusActiveControl();
  const uint8_t sub = object->Status();
  if (sub >= kRefImage && sub <= kRefMainObject) {
    int32_t value = object->Record().I32(5);
    if (OnGetRif) OnGetRif(this, sub, value);
    if (value == object->Record().I32(5)) return;
    object->Record().SetI32(5, value);
  } else if (sub == kRefParameter || sub == kRefFile) {
    const QStringList& items = sub == kRefParameter ? ParamList : FileList;
    int row = -1;
    // A parameter is looked up by its stored name, so it is found again even if ParamList was
    // reordered; a file is looked up by its index.
    if (sub == kRefParameter) {
      const TMemoryStream* name = object->FirstMemoryStream();
      row = static_cast<int>(items.indexOf(ToUnicode(name ? name->AsString() : std::string())));
    } else {
      row = object->Record().I32(5);
      if (row < 0 || row >= items.size()) row = -1;
    }
    if (!ChooseFromList || !ChooseFromList(items, row)) return;
    // Accepting without a valid row is not a cancel: it stores index -1 and the name "Undef".
    if (row < 0 || row >= items.size()) row = -1;
    object->Record().SetI32(5, row);
    object->SetFirstStreamText(row >= 0 ? FromUnicode(items[row]) : std::string("Undef"));
  } else {
    return;
  }
  // A changed placeholder changes the text that is stored.
  fs->Modified = true;
  // The view may be absent, and the model has been changed either way; with one, it is told of the
  // change and repainted.
  if (auto* view = qobject_cast<TMyyVisual*>(ViewOf(object))) {
    view->ObjectChanged();
    view->UpdateView();
    view->update();
  }
}

// Walks the box's own paragraphs, both ends included, character by character, so the placeholders
// come out in text order. The pointers stay owned by the text.
std::vector<TKDXoggetto*> TWrapperPanel::Placeholders() {
  std::vector<TKDXoggetto*> out;
  TKDXbox* box = form_->EditHtml->ActiveBox();
  if (!box) return out;
  for (int32_t i = box->FirstOwn(); i <= box->LastOwn(); ++i)
    for (int32_t c = 0; c < static_cast<int32_t>(box->Paragraph(i)->Text().size()); ++c)
      if (TKDXoggetto* o = box->InlineModel(box->InlineObjectAt(i, c)); o && o->Kind() == shortObj) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------------------------------------- templates

void TWrapperPanel::RefreshTemplates() {
  if (kind_ != TWrapperKind::wkNormal) return;
  // ChooseTemplate returns at once while this is set, so filling the list cannot load a template.
  refreshing_ = true;
  const WrapperTemplateFolders folders = TemplateFolders();
  folders.MakeWritable();  // a folder that cannot be made leaves the list with "None" only
  QComboBox* list = form_->CBmodelli;
  list->clear();
  list->addItem(kNone);
  for (const std::string& name : folders.List(masks_)) list->addItem(QString::fromStdString(name));
  list->setCurrentIndex(0);
  // A modified text survives the refresh, but it loses its link to a template file, as the next
  // lines show.
  if (!Modified()) Clear();
  currentTemplate_ = kNone;
  form_->BSave->hide();
  form_->Lfile->setText("...");
  refreshing_ = false;
}

// A handler in OnChangeFile has the final word and replaces the built-in question. Without one,
// the question is asked only for a choice in the template list and only with Confirm on, so
// loading through the dialog, which passes nullptr, goes ahead.
bool TWrapperPanel::ChangeAllowed(QObject* source) {
  if (OnChangeFile) {
    bool allow = true;
    OnChangeFile(this, source, allow);
    return allow;
  }
  if (source != form_->CBmodelli || !Confirm) return true;
  return AskYesNo(kReplaceQuestion) == IDYES;
}

void TWrapperPanel::ChooseTemplate(int row) {
  if (refreshing_) return;
  QComboBox* list = form_->CBmodelli;
  if (row < 0 || row >= list->count()) return;
  const std::string chosen = row == 0 ? std::string(kNone) : TemplateFolders().PathOf(list->itemText(row).toStdString());
  // Choosing the same template again does nothing, so it does not throw away edits.
  if (chosen == currentTemplate_) return;
  if (!ChangeAllowed(list)) {
    // The list shows the template the text still comes from.
    int current = 0;
    for (int i = 1; i < list->count(); ++i)
      if (TemplateFolders().PathOf(list->itemText(i).toStdString()) == currentTemplate_) current = i;
    list->setCurrentIndex(current);
    return;
  }
  if (row == 0) {
    currentTemplate_ = kNone;
    Clear();
    form_->BSave->hide();
    form_->Lfile->setText("...");
    return;
  }
  LoadTemplate(chosen);
}

void TWrapperPanel::LoadTemplate(const std::string& fileName) {
  currentTemplate_ = fileName;
  Clear();
  form_->Lfile->setText("...");
  form_->BSave->show();
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(fileName);
  } catch (const EStreamError&) {
    ShowInfo("Error reading file: " + fileName);
    return;
  }
  if (!bytes.empty()) {
    if (TKDXbox* box = form_->EditHtml->ActiveBox()) box->SelectAll();
    InsertText(std::string(bytes.begin(), bytes.end()));
  }
  // The caret is left behind the inserted text, so the view is taken back to the beginning.
  form_->EditHtml->Deselect();
  form_->EditHtml->CaretToTop();
  form_->Lfile->setText(QFileInfo(QString::fromStdString(fileName)).fileName());
  form_->Lfile->setToolTip(QString::fromStdString(fileName));
  SelectionChanged();
}

// The text is collected before the write, and on a failed write the method returns before the
// template list or the current template changes.
bool TWrapperPanel::SaveTemplate(const std::string& fileName) {
  form_->EditHtml->FocusActiveControl();
  const std::string text = Text();
  try {
    WriteFileAtomically(fileName, text.data(), text.size());
  } catch (const EStreamError& e) {
    ShowError(WriteFailureText(fileName, e));
    return false;
  }
  // The list is filled again; the text stays, and the saved file is its template from now on.
  const bool modified = Modified();
  // RefreshTemplates empties an unmodified editor. Marking the text as modified first protects it,
  // and the earlier state is put back afterwards if it was unmodified.
  form_->EditHtml->Modified = true;
  RefreshTemplates();
  if (!modified) ClearModified();
  // Has to follow the refresh, which resets the current template to "None".
  currentTemplate_ = fileName;
  QComboBox* list = form_->CBmodelli;
  const WrapperTemplateFolders folders = TemplateFolders();
  for (int i = 1; i < list->count(); ++i)
    if (folders.PathOf(list->itemText(i).toStdString()) == fileName) list->setCurrentIndex(i);
  form_->BSave->show();
  form_->Lfile->setText(QFileInfo(QString::fromStdString(fileName)).fileName());
  form_->Lfile->setToolTip(QString::fromStdString(fileName));
  return true;
}

void TWrapperPanel::LoadTemplateFromDialog() {
  const WrapperTemplateFolders folders = TemplateFolders();
  // Made before the dialog opens, which starts in this folder.
  folders.MakeWritable();
  FileQuestion q;
  q.mode = FileQuestion::Open;
  q.caption = "Load template";
  q.filter = "File modelli|" + mask_;
  q.initialFolder = folders.writable;
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return;
  if (!ChangeAllowed(nullptr)) return;
  LoadTemplate(q.fileName);
}

void TWrapperPanel::SaveTemplateFromDialog() {
  const WrapperTemplateFolders folders = TemplateFolders();
  folders.MakeWritable();
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.caption = "Save template";
  q.filter = "File modelli|" + mask_;
  q.initialFolder = folders.writable;
  q.defaultExtension = TemplateDefaultExtension(mask_);
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return;
  std::string name = q.fileName;
  const std::string& ext = q.defaultExtension;
  const std::string base = QFileInfo(QString::fromStdString(name)).fileName().toStdString();
  // The extension is added only when the file name itself has no dot; dots in folder names do not
  // count. With ".htm" as the default, "web.site/page" becomes "web.site/page.htm" and "page.txt"
  // stays.
  if (!ext.empty() && base.find('.') == std::string::npos) name += ext;
  SaveTemplate(name);
}

// ---------------------------------------------------------------------------------------------- commands

void TWrapperPanel::SelectionChanged() {
  // The flag keeps a nested call from running the update again while one is under way.
  if (inSelectionChange_) return;
  inSelectionChange_ = true;
  TFwrapper& f = *form_;
  QWidget* active = f.EditHtml->ActiveControl();
  bool canCut = false;
  // In the text something must be selected, while an active placeholder can be cut or copied as it
  // is.
  if (auto* box = dynamic_cast<TKDXbox*>(active)) canCut = box->SelExists;
  else if (qobject_cast<TMyyVisual*>(active)) canCut = true;
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.CutButton), static_cast<QAbstractButton*>(f.CopyButton)})
    b->setEnabled(canCut);
  for (QAction* a : {f.Taglia1, f.Copia1, f.TagliaC1, f.CopiaC1}) a->setEnabled(canCut);
  const bool canUndo = f.KDXset1.UndoHistory().CanUndo();
  f.UndoButton->setEnabled(canUndo);
  f.Annulla1->setEnabled(canUndo);
  inSelectionChange_ = false;
}

void TWrapperPanel::Undo() {
  TKDXframeSet* fs = form_->EditHtml;
  // Undoing may destroy the control that was active, so it is held by a QPointer that turns null
  // in that case.
  QPointer<QWidget> previous = fs->ActiveControl();
  if (previous) {
    if (auto* box = dynamic_cast<TKDXbox*>(previous.data())) box->ClearSelection();
    // The focus moves to the panel and the active control is released before the undo, so neither
    // rests on a control that the undo removes.
    setFocus();
  }
  fs->SetActiveControl(nullptr);
  QObject* toFocus = form_->KDXset1.UndoHistory().Undo();
  SelectionChanged();
  // UndoNothingToSelect is a marker, so it is compared before the pointer is used as a widget. A
  // control outside this editor is dropped as well, and the focus then returns to the previous
  // control if it still can take it.
  auto* control = toFocus == UndoNothingToSelect() ? nullptr : qobject_cast<QWidget*>(toFocus);
  if (control && !fs->isAncestorOf(control)) control = nullptr;
  QWidget* target = CanTakeFocus(control) ? control : CanTakeFocus(previous) ? previous.data() : nullptr;
  if (!target) return;
  target->setFocus();
  fs->SetActiveControl(target);
}

void TWrapperPanel::SelectAll() {
  TKDXframeSet* fs = form_->EditHtml;
  // The box is repainted only when the frame set reports that it selected something; the command
  // states are updated in both cases.
  if (fs->SelectAll())
    if (TKDXbox* box = fs->ActiveBox()) box->update();
  SelectionChanged();
}

}  // namespace vellum
