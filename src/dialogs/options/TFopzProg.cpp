// The program options dialog: the boxes from the values it is given, and the values back from the boxes.
#include "dialogs/options/TFopzProg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/OptionStore.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/spelling/Langs.h"

namespace vellum {

namespace {

// What each item of the extension list carries besides its caption. kStoredName is set just for
// entries that came with the given values; an entry added in the dialog has none, and
// BcancExtClick tells the two apart by that.
enum ExtensionRole { kAppPath = Qt::UserRole, kDescription, kComp, kStoredName };

QSpinBox* Spin(int low, int high, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(low, high);
  s->setMaximumWidth(90);
  return s;
}

// Numbers the buttons from 0 in the order of the captions. These ids are the very numbers kept in
// the option values (cursors, and comp of an extension), so a new caption goes at the end: with
// the four behaviours, "ask user" is 0 and "run by using:" is 3.
QButtonGroup* Radios(QGroupBox* box, const std::initializer_list<const char*>& captions) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* b = new QRadioButton(QString::fromUtf8(caption), box);
    group->addButton(b, id++);
    layout->addWidget(b);
  }
  return group;
}

// A program's path is kept as the store keeps every file name: as the system spells it (UTF-8), the
// form the file dialog gives and the program starter takes.
QString FromPath(const std::string& path) { return QString::fromStdString(path); }
// The inverse of FromPath; both sides must stay UTF-8, while extensions and descriptions go
// through ToUnicode and FromUnicode.
std::string ToPath(const QString& path) { return path.toStdString(); }

// An id without a button, such as an out-of-range stored number, leaves the group as it was.
// Setting the check this way does not emit idClicked, so ExtParChgClick is not run.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

}  // namespace

TFopzProg::TFopzProg(QWidget* parent) : QDialog(parent) {
  setObjectName("TFopzProg");
  setWindowTitle("Program options");
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  TSeditor = BuildEditorTab();
  TSorto = BuildSpellerTab();
  TSext = BuildExtensionTab();
  TSbrowse = new QWidget(this);  // the browsers' list is kept, not edited: its tab stays hidden
  PageControl1->addTab(TSeditor, "Editor");
  PageControl1->addTab(TSorto, "Spelling");
  PageControl1->addTab(TSext, "Extensions");
  PageControl1->addTab(TSbrowse, "Browsers");
  PageControl1->setTabVisible(PageControl1->indexOf(TSbrowse), false);
  layout->addWidget(PageControl1);
  auto* buttons = new QDialogButtonBox(this);
  BOk = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
  BAnnulla = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  BOk->setDefault(true);
  // OK goes through BOkClick, which first finishes an open caption edit; Cancel closes directly,
  // and the caller simply does not take the values.
  connect(BOk, &QPushButton::clicked, this, &TFopzProg::BOkClick);
  connect(BAnnulla, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QWidget* TFopzProg::BuildEditorTab() {
  auto* tab = new QWidget(this);
  auto* grid = new QGridLayout(tab);
  auto* numbers = new QFormLayout;
  EformLim = Spin(ProgramOptionValues::kFormLimMin, ProgramOptionValues::kFormLimMax, tab);
  EmaxCacheImg = Spin(ProgramOptionValues::kImageCacheMin, ProgramOptionValues::kImageCacheMax, tab);
  EundoDeep = Spin(ProgramOptionValues::kUndoMin, ProgramOptionValues::kUndoMax, tab);
  numbers->addRow("Windows cache:", EformLim);
  numbers->addRow("Image cache deep:", EmaxCacheImg);
  numbers->addRow("Undo deep:", EundoDeep);
  auto* reminder = new QHBoxLayout;
  CBpromem = new QCheckBox("Remember to save:     each", tab);
  EditTime = Spin(ProgramOptionValues::kReminderMin, ProgramOptionValues::kReminderMax, tab);
  reminder->addWidget(CBpromem);
  reminder->addWidget(EditTime);
  reminder->addWidget(new QLabel("minutes", tab));
  reminder->addStretch();
  numbers->addRow(reminder);
  grid->addLayout(numbers, 0, 0);

  auto* flags = new QVBoxLayout;
  cbRegBlank = new QCheckBox("Start with blank page", tab);
  CBSugg = new QCheckBox("Tip of the day", tab);
  CBautohide = new QCheckBox("Automatically close tip window", tab);
  CBVirgolette = new QCheckBox("Typographic \"", tab);
  CBbordo = new QCheckBox("Left border", tab);
  CBbak = new QCheckBox("Create .BAK file", tab);
  CBcercaTop = new QCheckBox("\"Search\" window always on top", tab);
  for (QCheckBox* b : {cbRegBlank, CBSugg, CBautohide, CBVirgolette, CBbordo, CBbak, CBcercaTop}) flags->addWidget(b);
  flags->addStretch();
  grid->addLayout(flags, 0, 1, 2, 1);

  auto* pointers = new QGroupBox("Pointers", tab);
  RGcursors = Radios(pointers, {"Small, transparent", "Small, solid", "Large, transparent", "Large, solid"});
  grid->addWidget(pointers, 1, 0);
  BdelReg = new QPushButton("Reset program windows settings", tab);
  connect(BdelReg, &QPushButton::clicked, this, &TFopzProg::BdelRegClick);
  grid->addWidget(BdelReg, 2, 0, 1, 2, Qt::AlignLeft);
  grid->setRowStretch(3, 1);
  return tab;
}

QWidget* TFopzProg::BuildSpellerTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  auto* language = new QFormLayout;
  // Stays empty until SetValues fills it with the languages the speller offers.
  CBlang = new QComboBox(tab);
  language->addRow("Language:", CBlang);
  layout->addLayout(language);
  CBauto = new QCheckBox("Automatically show errors", tab);
  CBprogr = new QCheckBox("Show search progress, if can't find errors", tab);
  CBcaps = new QCheckBox("Ignore caps", tab);
  CBroman = new QCheckBox("Ignore roman numerals", tab);
  CBstart = new QCheckBox("Find bad start sentences", tab);
  CBrepeat = new QCheckBox("Find repeated words", tab);
  for (QCheckBox* b : {CBauto, CBprogr, CBcaps, CBroman, CBstart, CBrepeat}) layout->addWidget(b);
  layout->addStretch();
  return tab;
}

QWidget* TFopzProg::BuildExtensionTab() {
  auto* tab = new QWidget(this);
  auto* page = new QVBoxLayout(tab);
  LabelExt = new QLabel(tab);
  LabelExt->setVisible(false);
  page->addWidget(LabelExt);
  auto* layout = new QHBoxLayout;
  page->addLayout(layout, 1);
  auto* left = new QVBoxLayout;
  ListViewExt = new QListWidget(tab);
  // The filter sits on the list itself, so Delete released there reaches BcancExtClick through
  // eventFilter.
  ListViewExt->installEventFilter(this);
  left->addWidget(ListViewExt);
  auto* listButtons = new QHBoxLayout;
  Baggiungi = new QPushButton("Add", tab);
  BcancExt = new QPushButton("Delete selected", tab);
  listButtons->addWidget(Baggiungi);
  listButtons->addWidget(BcancExt);
  left->addLayout(listButtons);
  layout->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* fields = new QFormLayout;
  Edescriz = new QLineEdit(tab);
  fields->addRow("Description:", Edescriz);
  right->addLayout(fields);
  auto* behaviour = new QGroupBox("Default behaviour", tab);
  RGcomp = Radios(behaviour, {"ask user", "save", "run, by using the application the desktop opens it with", "run by using:"});
  auto* program = new QHBoxLayout;
  EappPath = new QLineEdit(behaviour);
  Bbrowse = new QPushButton("...", behaviour);
  Bbrowse->setFixedWidth(32);
  program->addWidget(EappPath);
  program->addWidget(Bbrowse);
  // The cast relies on Radios having given the box a QVBoxLayout. The path row then comes right
  // under the last button, "run by using:", which it belongs to.
  static_cast<QVBoxLayout*>(behaviour->layout())->addLayout(program);
  right->addWidget(behaviour);
  right->addStretch();
  layout->addLayout(right, 2);

  connect(Baggiungi, &QPushButton::clicked, this, &TFopzProg::BaggiungiClick);
  connect(BcancExt, &QPushButton::clicked, this, &TFopzProg::BcancExtClick);
  connect(Bbrowse, &QPushButton::clicked, this, &TFopzProg::BbrowseClick);
  connect(ListViewExt, &QListWidget::currentItemChanged, this, [this] { ShowSelectedExtension(); });
  connect(ListViewExt, &QListWidget::itemChanged, this, &TFopzProg::ExtensionRenamed);
  // textEdited and idClicked report the user's own actions, not setText or setChecked from code.
  // ShowSelectedExtension can therefore fill the boxes without writing them back, and code that
  // changes a box has to call ExtParChgClick itself, as BbrowseClick does.
  connect(EappPath, &QLineEdit::textEdited, this, &TFopzProg::ExtParChgClick);
  connect(Edescriz, &QLineEdit::textEdited, this, &TFopzProg::ExtParChgClick);
  connect(RGcomp, &QButtonGroup::idClicked, this, &TFopzProg::ExtParChgClick);
  return tab;
}

void TFopzProg::SetValues(const ProgramOptionValues& v, ProgramOptionsTab tab) {
  // Filling the list emits currentItemChanged and itemChanged; the flag makes the handlers return
  // at once, so half-filled items are neither shown nor renamed.
  loading_ = true;
  // Kept whole as the base for Values(), so that what has no box here comes back unchanged.
  given_ = v;
  deleted_.clear();
  EformLim->setValue(v.formLim);
  cbRegBlank->setChecked(v.atStartBlank);
  EmaxCacheImg->setValue(v.maxCacheImg);
  EundoDeep->setValue(v.undoDeep);
  EditTime->setValue(v.timeSave);
  CBpromem->setChecked(v.promemSave);
  CBSugg->setChecked(v.tipOfTheDay);
  CBautohide->setChecked(v.autoHideTip);
  CBVirgolette->setChecked(v.virgolette);
  CBbordo->setChecked(v.bordoSx);
  CBbak->setChecked(v.bak);
  CBcercaTop->setChecked(v.cercaTop);
  Check(RGcursors, v.cursors);

  ListViewExt->clear();
  for (const ExtensionAction& e : v.extensions) {
    // Giving the list as parent puts the item into it at once, so the setData calls below already
    // emit itemChanged.
    auto* item = new QListWidgetItem(ToUnicode(e.extension), ListViewExt);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(kAppPath, FromPath(e.appPath));
    item->setData(kDescription, ToUnicode(e.description));
    item->setData(kComp, e.comp);
    // The name under which the store knows the entry. The caption may be edited afterwards, but a
    // deletion has to name the stored entry.
    item->setData(kStoredName, ToUnicode(e.extension));
  }
  if (ListViewExt->count()) ListViewExt->setCurrentRow(0);

  const SpellerOptionValues& s = v.speller;
  PageControl1->setTabVisible(PageControl1->indexOf(TSorto), s.available);
  CBlang->clear();
  for (int32_t language : s.languages) CBlang->addItem(LanguageName(language), language);
  // findData gives -1 for a language that is not offered, and the first one is shown instead. With
  // no languages at all the box has no current entry, and Values() then keeps the given language.
  const int shown = CBlang->findData(s.language);
  CBlang->setCurrentIndex(shown >= 0 ? shown : 0);
  CBauto->setChecked(s.autoCheck);
  CBprogr->setChecked(s.showProgress);
  CBcaps->setChecked(s.ignoreCaps);
  CBroman->setChecked(s.ignoreRoman);
  CBstart->setChecked(s.findUncappedSentences);
  CBrepeat->setChecked(s.findRepeatedWords);
  // The flag must be down before this call: ShowSelectedExtension returns at once while it is set,
  // and the boxes would keep their old contents.
  loading_ = false;
  ShowSelectedExtension();
  const bool forImages = tab == ProgramOptionsTab::ImageEditorExtensions;
  LabelExt->setText(forImages ? "Define extensions for image editor:" : QString());
  LabelExt->setVisible(forImages);
  QWidget* current = TSeditor;
  if (tab == ProgramOptionsTab::Browsers) current = TSbrowse;
  else if (tab == ProgramOptionsTab::Extensions || forImages) current = TSext;
  // A hidden tab cannot be made current: asking for the browsers, or for a tab hidden by the
  // values, ends on the editor tab.
  PageControl1->setCurrentWidget(PageControl1->isTabVisible(PageControl1->indexOf(current)) ? current : TSeditor);
}

// Starts from the given values and overwrites what the boxes hold. The fields without a box pass
// through as they came.
ProgramOptionValues TFopzProg::Values() const {
  ProgramOptionValues v = given_;
  v.formLim = EformLim->value();
  v.atStartBlank = cbRegBlank->isChecked();
  v.maxCacheImg = EmaxCacheImg->value();
  v.undoDeep = EundoDeep->value();
  v.timeSave = EditTime->value();
  v.promemSave = CBpromem->isChecked();
  v.tipOfTheDay = CBSugg->isChecked();
  v.autoHideTip = CBautohide->isChecked();
  v.virgolette = CBVirgolette->isChecked();
  v.bordoSx = CBbordo->isChecked();
  v.bak = CBbak->isChecked();
  v.cercaTop = CBcercaTop->isChecked();
  // checkedId is -1 when no button is checked; that becomes 0, the first choice.
  v.cursors = std::max(0, RGcursors->checkedId());
  v.extensions.clear();
  // The list is rebuilt in the order shown, from the captions and the item data. The boxes beside
  // the list are not read here, since each edit in them has already been written to its item.
  for (int i = 0; i < ListViewExt->count(); ++i) {
    const QListWidgetItem* item = ListViewExt->item(i);
    v.extensions.push_back({FromUnicode(item->text()), ToPath(item->data(kAppPath).toString()),
                            FromUnicode(item->data(kDescription).toString()), item->data(kComp).toInt()});
  }
  // The stored names of the entries deleted since SetValues. They are handed over apart from the
  // list, because the list no longer tells what was there before.
  v.deletedExtensions = deleted_;
  SpellerOptionValues& s = v.speller;
  // Without a speller its tab is hidden, so its boxes are left out and the given settings stay.
  if (s.available) {
    if (CBlang->currentIndex() >= 0) s.language = CBlang->currentData().toInt();
    s.autoCheck = CBauto->isChecked();
    s.showProgress = CBprogr->isChecked();
    s.ignoreCaps = CBcaps->isChecked();
    s.ignoreRoman = CBroman->isChecked();
    s.findUncappedSentences = CBstart->isChecked();
    s.findRepeatedWords = CBrepeat->isChecked();
  }
  return v;
}

// An open caption editor is a QLineEdit inside the list's viewport, so finding one means an edit
// is in progress. It has to be finished before accept(), because the caller then reads the
// captions through Values().
void TFopzProg::BOkClick() {
  // A caption still being typed is taken as it stands: moving the current row commits the editor.
  if (ListViewExt->viewport()->findChild<QLineEdit*>()) {
    const int row = ListViewExt->currentRow();
    ListViewExt->setCurrentRow(-1);
    ListViewExt->setCurrentRow(row);
  }
  accept();
}

// Fills the boxes from the current item, or empties them and disables deletion when there is none.
// The flag is raised meanwhile so that handlers reached by these changes do nothing.
void TFopzProg::ShowSelectedExtension() {
  if (loading_) return;
  loading_ = true;
  const QListWidgetItem* item = ListViewExt->currentItem();
  EappPath->setText(item ? item->data(kAppPath).toString() : QString());
  Edescriz->setText(item ? item->data(kDescription).toString() : QString());
  Check(RGcomp, item ? item->data(kComp).toInt() : 0);
  BcancExt->setEnabled(item != nullptr);
  loading_ = false;
}

// Writes all three properties whichever box changed. Each changed value emits itemChanged, which
// runs ExtensionRenamed; that finds the caption already in order and does nothing.
void TFopzProg::ExtParChgClick() {
  if (loading_) return;
  QListWidgetItem* item = ListViewExt->currentItem();
  if (!item) return;
  item->setData(kAppPath, EappPath->text());
  item->setData(kDescription, Edescriz->text());
  item->setData(kComp, std::max(0, RGcomp->checkedId()));
}

// A caption names a sub-key of the store: no "\" in it, and never empty.
void TFopzProg::ExtensionRenamed(QListWidgetItem* item) {
  if (loading_ || !item) return;
  // For example, " .a\b " becomes ".ab", while a caption of blanks or of a lone "\" ends up empty
  // and is replaced by ".new".
  QString name = item->text().trimmed();
  name.remove('\\');
  if (name.isEmpty()) name = ".new";
  if (name != item->text()) {
    // setText emits itemChanged again; the flag keeps this method from running inside itself.
    loading_ = true;
    item->setText(name);
    loading_ = false;
  }
}

// Adds an entry that starts with the program and description now in the boxes. The flag matters
// for that: making the item current would otherwise run ShowSelectedExtension before the entry is
// complete.
void TFopzProg::BaggiungiClick() {
  loading_ = true;
  auto* item = new QListWidgetItem(".new", ListViewExt);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(kAppPath, EappPath->text());
  item->setData(kDescription, Edescriz->text());
  item->setData(kComp, std::max(0, RGcomp->checkedId()));
  ListViewExt->setCurrentItem(item);
  loading_ = false;
  // Done by hand because ShowSelectedExtension, which normally enables the button, was held off by
  // the flag. It matters when the list was empty before.
  BcancExt->setEnabled(true);
  Check(RGcomp, 0);
  // Comes last, once the entry is current, so the user types over ".new" straight away.
  // ExtensionRenamed tidies the caption afterwards.
  ListViewExt->editItem(item);
}

void TFopzProg::BcancExtClick() {
  QListWidgetItem* item = ListViewExt->currentItem();
  if (!item) return;
  // The stored name, not the caption: an entry stored as ".abc" and renamed ".xyz" here is
  // reported as ".abc". An entry added in this dialog has no stored name and leaves nothing to
  // report.
  const std::string stored = FromUnicode(item->data(kStoredName).toString());
  if (!stored.empty()) deleted_.push_back(stored);
  // Deleting a QListWidgetItem also takes it out of its list.
  delete item;
  if (ListViewExt->count()) ListViewExt->setCurrentRow(0);
  // Needed besides setCurrentRow: that emits nothing when row 0 is already current, and an empty
  // list still needs its boxes cleared and the button disabled.
  ShowSelectedExtension();
}

void TFopzProg::BbrowseClick() {
  FileQuestion q;
  q.mode = FileQuestion::Open;
  q.caption = "Program";
  q.filter = "All files (*)|*";
  // The question opens with the present path and brings the chosen one back in the same field; a
  // cancelled question leaves the box alone.
  q.fileName = ToPath(EappPath->text());
  if (!Prompts().ChooseFile(q)) return;
  EappPath->setText(FromPath(q.fileName));
  // setText does not emit textEdited, so the new path is carried into the selected extension here.
  // With none selected, the path just stays in the box.
  ExtParChgClick();
}

void TFopzProg::BdelRegClick() {
  PromptBox box{PromptKind::Question, "Confirm",
                "You should close the program immediately in order the reset to take effect. Proceed with the reset?",
                PromptButtons::YesNo};
  // Takes effect at once on Yes and is not part of Values(), so Cancel in this dialog does not
  // bring the window settings back.
  if (Prompts().Message(box) == PromptAnswer::Yes) ResetWindowSettings();
}

bool TFopzProg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListViewExt && e->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(e);
    // A Delete typed into a caption being edited stays in its box.
    if (key->key() == Qt::Key_Delete && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
      BcancExtClick();
  }
  // The event is passed on even after a deletion, so the list still gets its key release.
  return QDialog::eventFilter(watched, e);
}

}  // namespace vellum
