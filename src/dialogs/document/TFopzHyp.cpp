/*
 * Lets the author edit the e-book's header settings, its header and footer pages, the default
 * background and the numbered page passwords. FormShow loads a snapshot of the document, the
 * widgets edit copies of it, and BOkClick gathers them into a result that EditHypertextOptions
 * compares with the snapshot and applies. The password tab is prepared on first use; its page
 * ticks always belong to the current password and must be stored by ApplyPageChecks before that
 * password changes. After applying, the page copies open in the editor and the speller are brought
 * into line with the document.
 */
#include "dialogs/document/TFopzHyp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "common/NameText.h"
#include "document/undo/UndoGroup.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/protection/TCrypto.h"
#include "platform/KdxMessages.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "views/frames/FramePageView.h"
#include "views/objects/TKDXpictureDisplay.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

namespace {
// A fixed mask, so a row shows neither the password nor its length.
constexpr const char* kMask = "********";
// Rows carry their password number or page index under this role in column 0; row positions are
// not those numbers.
constexpr int kDataRole = Qt::UserRole;

// The bytes are overwritten first, because clear() alone only resets the length and leaves the
// text in the buffer.
void Wipe(std::string& s) {
  SecureZero(s.data(), s.size());
  s.clear();
}

QLineEdit* LimitedEdit(QWidget* parent, int max) {
  auto* e = new QLineEdit(parent);
  e->setMaxLength(max);
  return e;
}
}  // namespace

// Only builds and connects the widgets. No document value is shown until FormShow runs, and the
// callbacks for choosing and previewing pages are set by the opener in between.
TFopzHyp::TFopzHyp(TKDXset& document, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(document), prompts_(prompts) {
  setObjectName("TFopzHyp");
  setWindowTitle("Hypertext options");
  auto* v = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  v->addWidget(PageControl1);

  // "Information"
  auto* info = new QWidget;
  auto* il = new QFormLayout(info);
  Etitolo = LimitedEdit(info, 79);
  Eautori = LimitedEdit(info, 150);
  Esocieta = LimitedEdit(info, 79);
  Ecopyright = LimitedEdit(info, 79);
  il->addRow("Title:", Etitolo);
  il->addRow("Authors:", Eautori);
  il->addRow("Company:", Esocieta);
  il->addRow("Copyright:", Ecopyright);
  Memo1 = new QPlainTextEdit(info);
  Memo1->setTabChangesFocus(true);
  il->addRow("Other info:", Memo1);
  Evers = new QLabel(info);
  il->addRow("Version:", Evers);
  auto* readOnlyRow = new QHBoxLayout;
  cbReadOnly = new QCheckBox("read only. Pass:", info);
  Epass = LimitedEdit(info, 16);
  Epass->setEchoMode(QLineEdit::Password);
  readOnlyRow->addWidget(cbReadOnly);
  readOnlyRow->addWidget(Epass, 1);
  il->addRow(readOnlyRow);
  Eprefix = LimitedEdit(info, 16);
  il->addRow("Export prefix:", Eprefix);
  CBlang = new QComboBox(info);
  il->addRow("Language:", CBlang);
  auto* flags = new QGridLayout;
  CBallscreen = new QCheckBox("Open in full screen", info);
  CBfull = new QCheckBox("force full screen", info);
  CBviewTOC = new QCheckBox("show TOC", info);
  CBimage00 = new QCheckBox("images in table cells to 0,0", info);
  flags->addWidget(CBallscreen, 0, 0);
  flags->addWidget(CBfull, 0, 1);
  flags->addWidget(CBviewTOC, 1, 0);
  flags->addWidget(CBimage00, 1, 1);
  il->addRow(flags);

  // "Page settings, background"
  auto* pages = new QWidget;
  auto* pl = new QVBoxLayout(pages);
  auto* pickers = new QGridLayout;
  const char* captions[4] = {"Cover page:", "Summary page:", "Use this page as global header:",
                             "Use this page as global footer:"};
  // The loop index is both the grid row and the picker number, so the captions must stay in the
  // order of the Pick constants; the None buttons below are placed by those same constants.
  for (int i = 0; i < 4; ++i) {
    pickers->addWidget(new QLabel(captions[i], pages), i, 0);
    PickerLabel[i] = new QLabel(pages);
    // Page names are author text; plain format shows a name such as <b>x</b> literally instead of
    // rendering it.
    PickerLabel[i]->setTextFormat(Qt::PlainText);
    PickerLabel[i]->setMinimumWidth(180);
    pickers->addWidget(PickerLabel[i], i, 1);
    PickerBrowse[i] = new QPushButton("browse...", pages);
    pickers->addWidget(PickerBrowse[i], i, 2);
    connect(PickerBrowse[i], &QPushButton::clicked, this, [this, i] { ChoosePicker(i); });
  }
  BNoHeader = new QPushButton("None", pages);
  BNoFooter = new QPushButton("None", pages);
  pickers->addWidget(BNoHeader, PickHeader, 3);
  pickers->addWidget(BNoFooter, PickFooter, 3);
  pickers->setColumnStretch(1, 1);
  pl->addLayout(pickers);
  auto* background = new QGroupBox("As background for any new page of this hypertext:", pages);
  auto* bl = new QGridLayout(background);
  CBsfondo = new QCheckBox("use image", background);
  BImmagine = new QPushButton("...", background);
  DisplaySf = new QLabel(background);
  DisplaySf->setTextFormat(Qt::PlainText);
  // The picture itself, tiled as the pages lay it.
  ImageSf = new TAImageDisplay(background);
  ImageSf->setObjectName("ImageSf");
  ImageSf->SetShowAsSfondo(true);
  ImageSf->setFixedSize(160, 90);
  bl->addWidget(CBsfondo, 0, 0);
  bl->addWidget(BImmagine, 0, 1);
  bl->addWidget(DisplaySf, 0, 2);
  bl->addWidget(ImageSf, 0, 3, 3, 1);
  bl->addWidget(new QLabel("use color:", background), 1, 0);
  SColSfondo2 = new TFColorComboBox(background);
  bl->addWidget(SColSfondo2, 1, 1, 1, 2);
  BAllSfondo = new QPushButton("This background for all hypertext", background);
  bl->addWidget(BAllSfondo, 2, 0, 1, 3);
  bl->setColumnStretch(2, 1);
  pl->addWidget(background);
  pl->addStretch();

  // "Password"
  auto* pass = new QWidget;
  auto* gl = new QGridLayout(pass);
  ListViewPass = new QTreeWidget(pass);
  ListViewPass->setHeaderLabels({"Author Pass", "#"});
  ListViewPass->setRootIsDecorated(false);
  ListViewPass->setColumnWidth(0, 110);
  gl->addWidget(ListViewPass, 0, 0, 2, 1);
  auto* passButtons = new QVBoxLayout;
  BAdd = new QPushButton("Add", pass);
  BChange = new QPushButton("Change...", pass);
  BDelete = new QPushButton("Delete selected", pass);
  BNoPass = new QPushButton("See pages without pass", pass);
  for (QPushButton* b : {BAdd, BChange, BDelete, BNoPass}) passButtons->addWidget(b);
  passButtons->addStretch();
  gl->addLayout(passButtons, 2, 0);
  PagesLabel = new QLabel(pass);
  PagesLabel->setTextFormat(Qt::PlainText);
  PagesLabel->setWordWrap(true);
  gl->addWidget(PagesLabel, 0, 1);
  KDXListViewPag = new QTreeWidget(pass);
  KDXListViewPag->setHeaderLabels({"Page", "N."});
  KDXListViewPag->setRootIsDecorated(false);
  KDXListViewPag->setColumnWidth(0, 200);
  KDXListViewPag->setSelectionMode(QAbstractItemView::ExtendedSelection);
  KDXListViewPag->setUniformRowHeights(true);  // one line each: a row is placed without measuring those above it
  gl->addWidget(KDXListViewPag, 1, 1, 2, 1);
  BAtutte = new QPushButton(pass);
  gl->addWidget(BAtutte, 3, 1);
  gl->setColumnStretch(1, 1);

  PageControl1->addTab(info, "Information");
  PageControl1->addTab(pages, "Page settings, background");
  PageControl1->addTab(pass, "Password");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BOk = new QPushButton("&Ok", this);
  BOk->setDefault(true);
  BAnnulla = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BAnnulla);
  v->addLayout(buttons);
  resize(640, 500);

  connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
  // Cancel ends with 2 and OK with 1; the opener tests for 1 only, so closing the window counts as
  // Cancel too.
  connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
  connect(BNoHeader, &QPushButton::clicked, this, [this] { ClearPicker(PickHeader); });
  connect(BNoFooter, &QPushButton::clicked, this, [this] { ClearPicker(PickFooter); });
  connect(BImmagine, &QPushButton::clicked, this, [this] { ChooseBackground(); });
  connect(CBsfondo, &QCheckBox::toggled, this, [this] { ShowBackground(); });
  connect(BAllSfondo, &QPushButton::clicked, this, [this] { BackgroundToAllPages(); });
  // Decoding the pages and reading the password list wait until the tab is first opened; if it
  // never is, passwordsReady_ stays false and OK leaves the passwords alone.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab == TabPassword) PreparePasswords();
  });
  connect(ListViewPass, &QTreeWidget::itemSelectionChanged, this, [this] {
    // SelectPassword and FillPasswordList change the selection themselves; without this guard
    // their own signals would start SelectPassword again halfway through.
    if (selecting_) return;
    const auto chosen = ListViewPass->selectedItems();
    SelectPassword(chosen.isEmpty() ? 0 : chosen.front()->data(0, kDataRole).toInt());
  });
  connect(ListViewPass, &QTreeWidget::itemDoubleClicked, this, [this] { ChangeSelectedPassword(); });
  connect(BAdd, &QPushButton::clicked, this, [this] { AddPassword(); });
  connect(BChange, &QPushButton::clicked, this, [this] { ChangeSelectedPassword(); });
  connect(BDelete, &QPushButton::clicked, this, [this] { DeleteSelectedPassword(); });
  // Clearing the selection raises itemSelectionChanged, whose handler then calls
  // SelectPassword(0): the view of pages without a password.
  connect(BNoPass, &QPushButton::clicked, this, [this] { ListViewPass->clearSelection(); });
  connect(BAtutte, &QPushButton::clicked, this, [this] { ApplyToAllPages(); });
  connect(KDXListViewPag, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (!PreviewPage || !item) return;
    if (TKDXoggetto* p = doc_.GetObject(testoHtml, item->data(0, kDataRole).toInt())) PreviewPage(p);
  });
}

// The password texts in the working set, the snapshot and the result are separate copies, so each
// is wiped. The page maps hold only numbers and need no wiping.
TFopzHyp::~TFopzHyp() {
  for (auto& [number, text] : passwords_) Wipe(text);
  for (auto& [number, text] : before_.passwords) Wipe(text);
  for (auto& [number, text] : result_.passwords) Wipe(text);
  Wipe(before_.editPassword);
  Wipe(result_.editPassword);
}

// ---------------------------------------------------------------------------------------------- showing

void TFopzHyp::FormShow() {
  // The snapshot serves as the base of the result and as the old side of the comparison. Its
  // password part is empty until PreparePasswords fills it.
  before_ = ReadHypertextOptions(doc_);
  const HypertextOptionsValues& v = before_;
  Etitolo->setText(ToUnicode(v.title));
  Eautori->setText(ToUnicode(v.authors));
  Esocieta->setText(ToUnicode(v.company));
  Ecopyright->setText(ToUnicode(v.copyright));
  // The document keeps CR LF line ends and the editor works with LF alone; BOkClick turns them
  // back.
  Memo1->setPlainText(ToUnicode(v.description).replace("\r\n", "\n"));
  Evers->setText(QString::number(v.docVersion));
  cbReadOnly->setChecked(v.readOnly);
  Epass->setText(ToUnicode(v.editPassword));
  Eprefix->setText(ToUnicode(v.exportPrefix));
  CBallscreen->setChecked(v.openFullScreen);
  CBfull->setChecked(v.forceFullScreen);
  CBviewTOC->setChecked(v.showToc);
  CBimage00->setChecked(v.imagesAt00);

  const int32_t numbers[4] = {v.coverPage, v.summaryPage, v.headerPage, v.footerPage};
  for (int i = 0; i < 4; ++i) {
    TKDXoggetto* p = numbers[i] >= 0 ? doc_.GetObject(testoHtml, numbers[i]) : nullptr;
    // A number pointing to a deleted or absent page shows as no choice. On OK an empty cover or
    // summary picker keeps the old number, while an empty header or footer becomes -1.
    picked_[i] = p && !p->IsDeleted() ? p : nullptr;
    ShowPicker(i);
  }
  image_ = v.backgroundImage;
  CBsfondo->setChecked(image_ != nullptr);
  SColSfondo2->SetColorValue(static_cast<uint32_t>(v.backgroundColour));
  // Called outright because toggled is raised only when the box changes state; a box that was
  // already as wanted would leave the picture unshown.
  ShowBackground();

  // The languages with a speller, by name; a language without one gives way to the first.
  std::vector<int32_t> languages = GetSpellerLanguages();
  std::sort(languages.begin(), languages.end(),
            [](int32_t a, int32_t b) { return LanguageName(a).localeAwareCompare(LanguageName(b)) < 0; });
  CBlang->clear();
  for (int32_t id : languages) CBlang->addItem(LanguageName(id), id);
  const int at = CBlang->findData(static_cast<int32_t>(v.language));
  // With no speller language at all the index is -1, and BOkClick then keeps the document's
  // language.
  CBlang->setCurrentIndex(at >= 0 ? at : (CBlang->count() > 0 ? 0 : -1));

  current_ = 0;
  PageControl1->setCurrentIndex(ShowPasswords ? TabPassword : TabInformation);
  // setCurrentIndex raises no signal when the password tab is already the current one, so the tab
  // is prepared here as well. A second call does not rebuild anything.
  if (ShowPasswords) PreparePasswords();
}

void TFopzHyp::ShowPicker(int picker) {
  const TKDXoggetto* p = picked_[picker];
  // Header and footer say "None" when empty, since having none is a valid choice for them; cover
  // and summary stay blank.
  PickerLabel[picker]->setText(p ? ToUnicode(p->GetName()) : (picker >= PickHeader ? QString("None") : QString()));
}

void TFopzHyp::ShowBackground() {
  // image_ is kept while the box is off, so ticking it again brings the same picture back.
  const bool shown = CBsfondo->isChecked() && image_;
  DisplaySf->setText(shown ? ToUnicode(image_->GetName()) : QString());
  ImageSf->ShowPicture(shown ? image_->GetPicture() : nullptr);
}

// ---------------------------------------------------------------------------------------------- pages

void TFopzHyp::ChoosePicker(int picker) {
  TKDXoggetto* chosen = nullptr;
  // A missing callback, a cancelled choice and a null page all leave the picker as it was.
  if (!ChoosePage || !ChoosePage(picked_[picker], chosen) || !chosen) return;
  picked_[picker] = chosen;
  ShowPicker(picker);
}

void TFopzHyp::ClearPicker(int picker) {
  picked_[picker] = nullptr;
  ShowPicker(picker);
}

void TFopzHyp::ChooseBackground() {
  TKDXoggetto* chosen = nullptr;
  if (!ChooseImage || !ChooseImage(image_, chosen) || !chosen) return;
  // The dialog owns only a picture that is not registered yet; a registered one belongs to the
  // document. Choosing another picture deletes an earlier unregistered one. The same picture
  // chosen again is skipped, because resetting the pointer to the object it already holds would
  // delete that object.
  if (chosen != unregisteredImage_.get()) unregisteredImage_.reset(chosen->Registered() ? nullptr : chosen);
  // Set before the box is ticked: ticking runs ShowBackground, which reads image_.
  image_ = chosen;
  CBsfondo->setChecked(true);
  ShowBackground();
}

// Every page takes this background, on OK: Cancel leaves the pages as they were.
void TFopzHyp::BackgroundToAllPages() {
  if (!AskSure()) return;
  // Only the wish is stored. Colour and picture are read in BOkClick, so one changed after this
  // confirmation is what the pages take.
  backgroundToAll_ = true;
}

bool TFopzHyp::AskSure() {
  // Any answer other than Yes counts as no.
  return prompts_.Message({PromptKind::Question, "Confirm", "Are you sure?\rYou will not undo.", PromptButtons::YesNo}) ==
         PromptAnswer::Yes;
}

// ---------------------------------------------------------------------------------------------- passwords

void TFopzHyp::PreparePasswords() {
  // Built once per dialog. A second build would read the document's values again and lose the
  // passwords and page numbers edited so far.
  if (!passwordsReady_) {
    passwordsReady_ = true;
    // Every protected page is read in clear now, so its password can be changed and is enciphered
    // again when the document is saved; a page that cannot be read keeps its password.
    DecodeAllPages(doc_);
    KDXListViewPag->clear();
    // The rows are made apart from the list and handed to it together: it hears of them once.
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < doc_.ObjectCount(testoHtml); ++i) {
      TKDXoggetto* p = doc_.GetObject(testoHtml, i);
      // Deleted pages get no row, so row and page index can differ: with page 1 of 0 to 2 deleted,
      // the second row carries index 2.
      if (!p || p->IsDeleted()) continue;
      auto* row = new QTreeWidgetItem(QStringList{ToUnicode(p->GetName()), QString::number(i)});
      rows.push_back(row);
      row->setData(0, kDataRole, i);
      const int number = PagePasswordOf(*p);
      // A negative number marks a page that could not be read. It goes into lockedPages_ and not
      // into pagePasswords_, which keeps it out of every later change.
      if (number < 0) {
        lockedPages_.insert(i);
        row->setFlags(row->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        row->setToolTip(0, "This page cannot be read: it keeps its password.");
      } else {
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        pagePasswords_[i] = number;
      }
      // A tree row shows a check box only once a check state has been set, even when it is
      // checkable.
      row->setCheckState(0, Qt::Unchecked);
    }
    KDXListViewPag->addTopLevelItems(rows);
    passwords_ = ReadPagePasswordList(PagePasswordListOf(doc_));
    // The snapshot gets its password part here, untouched by edits. SavedFileMayUse and the
    // comparison on OK both rely on it.
    before_.passwords = passwords_;
    before_.pagePasswords = pagePasswords_;
    FillPasswordList();
  }
  ListViewPass->clearSelection();
  // This also stores the ticks of the view being left. On the first call no row is ticked and
  // current_ is 0, so no page changes.
  SelectPassword(0);
}

// Rebuilds the rows in ascending number order and leaves none selected; the callers follow with
// SelectPassword to choose one.
void TFopzHyp::FillPasswordList() {
  selecting_ = true;
  ListViewPass->clear();
  for (const auto& [number, text] : passwords_) {
    auto* row = new QTreeWidgetItem(ListViewPass, {kMask, QString::number(number)});
    row->setData(0, kDataRole, number);
  }
  selecting_ = false;
}

// Null when no row has the number, as for 0, which stands for no password and is not listed.
QTreeWidgetItem* TFopzHyp::PasswordRow(int number) const {
  for (int i = 0; i < ListViewPass->topLevelItemCount(); ++i)
    if (ListViewPass->topLevelItem(i)->data(0, kDataRole).toInt() == number) return ListViewPass->topLevelItem(i);
  return nullptr;
}

QTreeWidgetItem* TFopzHyp::PageRow(const TKDXoggetto* page) const {
  for (int i = 0; page && i < KDXListViewPag->topLevelItemCount(); ++i)
    if (KDXListViewPag->topLevelItem(i)->data(0, kDataRole).toInt() == page->Index()) return KDXListViewPag->topLevelItem(i);
  return nullptr;
}

void TFopzHyp::SelectPassword(int number) {
  // The ticks on screen belong to the old current_, so they are stored before it changes. Done
  // afterwards, the old password's pages would go to the new one.
  ApplyPageChecks();
  // A number that is not listed falls back to 0, the view of pages without a password.
  current_ = passwords_.count(number) ? number : 0;
  selecting_ = true;
  ListViewPass->clearSelection();
  if (QTreeWidgetItem* row = PasswordRow(current_)) {
    row->setSelected(true);
    ListViewPass->setCurrentItem(row);
  }
  selecting_ = false;
  ShowPageChecks();
  SetPasswordTexts();
}

// Checked rows are the pages of the current password (or, with none, the pages without password).
void TFopzHyp::ShowPageChecks() {
  SetRowChecks(*KDXListViewPag, [this](QTreeWidgetItem& row) -> std::optional<Qt::CheckState> {
    // Unreadable pages are not in the map, so they show unticked under every password.
    const auto it = pagePasswords_.find(row.data(0, kDataRole).toInt());
    return it != pagePasswords_.end() && it->second == current_ ? Qt::Checked : Qt::Unchecked;
  });
}

// A checked page takes the current password (with none, it loses its password); an unchecked page of
// the current password loses it. In the view of the pages without password unchecking changes nothing.
void TFopzHyp::ApplyPageChecks() {
  for (int i = 0; i < KDXListViewPag->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = KDXListViewPag->topLevelItem(i);
    const int32_t page = row->data(0, kDataRole).toInt();
    // Without this, the lookup below would add an entry of 0 for an unreadable page, and OK would
    // then treat it as a page to strip of its password.
    if (lockedPages_.count(page)) continue;
    int& number = pagePasswords_[page];
    // With current_ 3, a ticked page moves from 2 to 3, an unticked page goes from 3 to 0, and an
    // unticked page with 2 keeps 2.
    if (row->checkState(0) == Qt::Checked) number = current_;
    else if (current_ != 0 && number == current_) number = 0;
  }
}

void TFopzHyp::SetPasswordTexts() {
  // The password itself is never quoted: its number stands for it.
  const QString which = current_ ? QString("#%1").arg(current_) : QString("*none*");
  BAtutte->setText(QString("Apply %1 to all pages").arg(which));
  PagesLabel->setText(
      QString("The password on the left (%1) applies to these pages: (double click for the page preview)").arg(which));
  // Changing and deleting need a listed password. Both methods check this again, since a double
  // click reaches ChangeSelectedPassword without the button.
  BDelete->setEnabled(current_ != 0);
  BChange->setEnabled(current_ != 0);
}

// The text of a password, typed masked and kept to letters, digits and blanks; false when cancelled or
// nothing is left.
bool TFopzHyp::AskPasswordText(int number, std::string& text) {
  std::string typed;
  const bool ok = prompts_.InputBox("Hypertext options", "Password #" + std::to_string(number) + ":", typed, true);
  // Cancelling gives an empty text and no message; an accepted entry with nothing usable in it
  // gives an empty text and the warning below. Both return false, and the callers then change
  // nothing.
  text = ok ? NormalizeName(AlphanumericOnly(NormalizeName(typed))) : std::string();
  Wipe(typed);
  if (ok && text.empty())
    prompts_.Message({PromptKind::Warning, "Warning!", "A password holds at least one letter or digit.", PromptButtons::Ok});
  return !text.empty();
}

// The saved file may hold pages enciphered with this number's text as the list has it: the number was
// listed when the dialog opened and a page used it then, or the e-book held unsaved changes. Such a
// text stays under its number until the e-book is saved without it.
bool TFopzHyp::SavedFileMayUse(int number) const {
  // A number added in this dialog cannot be in the saved file, so its text may be replaced in
  // place.
  if (!before_.passwords.count(number)) return false;
  // With unsaved changes, the numbers the pages showed at opening may differ from those in the
  // file, so every number listed then has to be kept.
  if (!DocumentWasSaved) return true;
  for (const auto& [page, n] : before_.pagePasswords)
    if (n == number) return true;
  return false;
}

// The smallest number neither listed now nor kept for the saved file; 0 when none is left.
int TFopzHyp::FreePasswordNumber() const {
  // With 1 and 3 listed, and 2 deleted here but used by a page at opening, the answer is 4. Giving
  // 2 a new text would leave the saved pages without the one they were enciphered with.
  for (int n = 1; n <= kMaxPagePasswords; ++n)
    if (!passwords_.count(n) && !SavedFileMayUse(n)) return n;
  return 0;
}

void TFopzHyp::AddPassword() {
  ApplyPageChecks();
  const int number = FreePasswordNumber();
  if (number == 0) {
    prompts_.Message({PromptKind::Error, "Error!", "A maximum of 127 password is allowed.", PromptButtons::Ok});
    return;
  }
  std::string text;
  if (!AskPasswordText(number, text)) return;
  // The row must exist before SelectPassword can select it. SelectPassword stores the ticks under
  // the old password first, so the new one starts with no pages.
  passwords_[number] = std::move(text);
  FillPasswordList();
  SelectPassword(number);
}

void TFopzHyp::ChangeSelectedPassword() {
  if (current_ == 0) return;
  // A page that cannot be read cannot be enciphered again, so the text it depends on must not
  // change. The low seven bits of record byte 194 hold its password number: 0x85 matches number 5.
  for (int32_t page : lockedPages_)
    if ((static_cast<const TKDXoggetto*>(doc_.GetObject(testoHtml, page))->Record().U8(194) & 0x7F) == current_) {
      prompts_.Message({PromptKind::Error, "Error!", "A page protected by this password cannot be read: the password is kept.",
                        PromptButtons::Ok});
      return;
    }
  // The pending ticks are stored first, so the renumbering below also moves pages ticked since the
  // last selection.
  ApplyPageChecks();
  // Pages of the saved file stay enciphered with the old text until the e-book is saved again, so the
  // old text keeps its number and the new one takes a free number together with the old one's pages.
  const bool keepOld = SavedFileMayUse(current_);
  // If 1 and 2 are listed and 2 must be kept for the saved file, the new text becomes 3 and the
  // pages of 2 move to 3, while 2 stays listed with its old text.
  const int number = keepOld ? FreePasswordNumber() : current_;
  if (number == 0) {
    prompts_.Message({PromptKind::Error, "Error!", "A maximum of 127 password is allowed.", PromptButtons::Ok});
    return;
  }
  std::string text;
  if (!AskPasswordText(current_, text)) return;
  // Number and pages stay the same here, and the row shows only the mask and the number, so the
  // list needs no refilling.
  if (!keepOld) {
    Wipe(passwords_[current_]);
    passwords_[current_] = std::move(text);
    return;
  }
  passwords_[number] = std::move(text);
  for (auto& [page, n] : pagePasswords_)
    if (n == current_) n = number;
  FillPasswordList();
  // SelectPassword starts by storing the ticks under current_. Left at the old number, it would
  // move the ticked pages straight back.
  current_ = number;  // the rows checked now are the new number's pages
  SelectPassword(number);
}

void TFopzHyp::DeleteSelectedPassword() {
  if (current_ == 0) return;
  // The same test as for a change: while an unreadable page carries this number, its text must
  // stay in the list.
  for (int32_t page : lockedPages_)
    if ((static_cast<const TKDXoggetto*>(doc_.GetObject(testoHtml, page))->Record().U8(194) & 0x7F) == current_) {
      prompts_.Message({PromptKind::Error, "Error!", "A page protected by this password cannot be read: the password is kept.",
                        PromptButtons::Ok});
      return;
    }
  if (!AskSure()) return;
  // No page keeps the password.
  SetRowChecks(*KDXListViewPag, [](QTreeWidgetItem&) -> std::optional<Qt::CheckState> { return Qt::Unchecked; });
  // With every row unticked, the pages of this password drop to 0 and pages of other passwords
  // keep theirs. This has to run while current_ still holds the number being deleted.
  ApplyPageChecks();
  // Erasing the entry frees its memory without clearing it, so the text is wiped first.
  Wipe(passwords_[current_]);
  passwords_.erase(current_);
  // Set to 0 before SelectPassword runs: with no row ticked, its call to ApplyPageChecks then
  // changes no page.
  current_ = 0;
  FillPasswordList();
  SelectPassword(passwords_.empty() ? 0 : passwords_.begin()->first);
}

void TFopzHyp::ApplyToAllPages() {
  if (!AskSure()) return;
  // Only the ticks change here; the page numbers follow when ApplyPageChecks next runs, on another
  // selection or on OK. With no current password, all readable pages lose theirs. Unreadable pages
  // get no state at all.
  SetRowChecks(*KDXListViewPag, [this](QTreeWidgetItem& row) -> std::optional<Qt::CheckState> {
    if (lockedPages_.count(row.data(0, kDataRole).toInt())) return std::nullopt;
    return Qt::Checked;
  });
}

// ---------------------------------------------------------------------------------------------- OK

void TFopzHyp::BOkClick() {
  // Starting from the snapshot carries over what has no editable field, such as the version.
  HypertextOptionsValues v = before_;
  v.title = FromUnicode(Etitolo->text()).substr(0, 79);
  v.authors = FromUnicode(Eautori->text()).substr(0, 79);
  v.company = FromUnicode(Esocieta->text()).substr(0, 79);
  v.copyright = FromUnicode(Ecopyright->text()).substr(0, 79);
  // Cut after the line ends are restored, so each line end counts as two characters against the
  // limit.
  v.description = FromUnicode(Memo1->toPlainText().replace('\n', "\r\n")).substr(0, 1257);
  v.readOnly = cbReadOnly->isChecked();
  v.editPassword = FromUnicode(Epass->text()).substr(0, 16);
  v.exportPrefix = ToSafeName(FromUnicode(Eprefix->text())).substr(0, 16);
  if (CBlang->currentIndex() >= 0) v.language = static_cast<uint16_t>(CBlang->currentData().toInt());
  v.openFullScreen = CBallscreen->isChecked();
  v.forceFullScreen = CBfull->isChecked();
  v.showToc = CBviewTOC->isChecked();
  v.imagesAt00 = CBimage00->isChecked();
  // An empty picker keeps the stored number, so opening the dialog on a book whose cover page was
  // deleted does not count as a change.
  v.coverPage = picked_[PickCover] ? static_cast<int32_t>(picked_[PickCover]->Index()) : before_.coverPage;
  v.summaryPage = picked_[PickSummary] ? static_cast<int32_t>(picked_[PickSummary]->Index()) : before_.summaryPage;
  v.headerPage = picked_[PickHeader] ? static_cast<int32_t>(picked_[PickHeader]->Index()) : -1;
  v.footerPage = picked_[PickFooter] ? static_cast<int32_t>(picked_[PickFooter]->Index()) : -1;
  v.backgroundColour = static_cast<int32_t>(SColSfondo2->ColorValue());
  v.backgroundImage = CBsfondo->isChecked() ? image_ : nullptr;
  v.backgroundToAllPages = backgroundToAll_;
  v.passwordsShown = passwordsReady_;
  if (passwordsReady_) {
    // Ticks made since the last selection are still only on screen and would be lost without this
    // call.
    ApplyPageChecks();
    v.passwords = passwords_;
    v.pagePasswords = pagePasswords_;
  }
  result_ = std::move(v);
  // The result must be stored before the dialog ends, because the opener reads it as soon as the
  // modal loop returns 1.
  done(1);
}

// Hands an unregistered picture over to the document when the result uses it. One chosen and then
// switched off by the box does not match, so the dialog keeps it and deletes it.
void TFopzHyp::ReleaseBackgroundImage() {
  if (unregisteredImage_.get() == result_.backgroundImage) (void)unregisteredImage_.release();
}

// ---------------------------------------------------------------------------------------------- service

namespace {

// The pages the editor shows are copies: they take the password bytes and backgrounds the document's
// pages took, so that storing them does not bring the old ones back.
void UpdateShownCopies(CommandContext& c, bool backgrounds) {
  if (!c.editor) return;
  auto follow = [&](TKDXtesto* copy) {
    // Views without a header or footer part give null here, and a negative index belongs to no
    // page of the document.
    if (!copy || copy->Index() < 0) return;
    const TKDXoggetto* page = c.document.GetObject(testoHtml, copy->Index());
    if (!page || page->IsDeleted()) return;
    // The password byte and the mark that the text is in clear are copied together, so the copy
    // agrees with its page on both.
    if (copy->Record().U8(194) != page->Record().U8(194) || copy->TextDecrypted() != page->TextDecrypted()) {
      copy->Record().SetU8(194, page->Record().U8(194));
      copy->MarkTextDecrypted(page->TextDecrypted());
    }
    if (backgrounds) {
      // Only the background colour and picture are taken over; the other colours in the copy stay,
      // as they may hold edits not stored yet.
      PageColours colours = PageColours::ReadFrom(copy->Record());
      const PageColours now = PageColours::ReadFrom(page->Record());
      colours.background = now.background;
      colours.backgroundPicture = now.backgroundPicture;
      colours.WriteTo(copy->Record());
    }
  };
  for (FramePageView* view : c.editor->FrameList()) {
    TKDXtesto* copy = view ? view->EditCopy() : nullptr;
    if (!copy) continue;
    follow(copy);
    follow(copy->HeaderPart());
    follow(copy->FooterPart());
  }
}

// The speller takes the e-book's new language when it has a dictionary loaded; a language it cannot
// read brings the previous one back.
void SpellerFollows(CommandContext& c, int32_t language) {
  TOvSpellChecker* checker = c.window.Speller();
  if (!checker || !checker->Loaded() || checker->LoadedLanguage() == language) return;
  // Read before Close and SetLanguage, since it is the way back if the new language fails to open.
  const int32_t previous = checker->LoadedLanguage();
  checker->Close();
  checker->SetLanguage(language);
  try {
    checker->Open();
  } catch (const ESpellError&) {
  }
  if (!checker->Loaded()) {
    checker->Close();
    checker->SetLanguage(previous);
    try {
      checker->Open();
    } catch (const ESpellError&) {
    }
  }
}

// Returns false only when the dialog was not confirmed. OK with nothing changed returns true but
// marks nothing as modified.
bool EditHypertextOptions(CommandContext& c, bool showPasswords) {
  TFopzHyp d(c.document, c.prompts, c.window.DialogParent());
  d.ShowPasswords = showPasswords;
  d.ChoosePage = [&c](TKDXoggetto* current, TKDXoggetto*& chosen) {
    if (!c.services) return false;
    LinkEditorRequest q;
    q.mode = 5;
    q.editedObject = current;
    const LinkEditorResult res = c.services->OpenLinkEditor(c, q);
    // The link editor can return objects of other kinds; only a page is accepted, since the
    // pickers store page indexes.
    chosen = res.ok && res.chosenObject && res.chosenObject->Kind() == testoHtml ? res.chosenObject : nullptr;
    return chosen != nullptr;
  };
  d.ChooseImage = [&c](TKDXoggetto* current, TKDXoggetto*& chosen) {
    if (!c.services) return false;
    ImageChoiceRequest q;
    // A picture chosen earlier in this dialog but not registered has no number to offer, so the
    // chooser starts with none.
    q.initialImage = current && current->Registered() ? current->Number() : -1;
    const ImageChoiceResult res = c.services->ChooseImages(c, q);
    chosen = res.ok ? res.chosenImage : nullptr;
    return chosen != nullptr;
  };
  d.PreviewPage = [&c](TKDXoggetto* page) {
    if (!c.services) return;
    LinkEditorRequest q;
    q.mode = 6;
    q.editedObject = page;
    c.services->OpenLinkEditor(c, q);
  };
  // With no unsaved change, the saved file holds the passwords the pages show now.
  const bool saved = !c.document.Modified && !c.state.modified && !c.window.EditorModified();
  // The same value goes to ApplyHypertextOptions, so the dialog's reuse of numbers and the removal
  // of texts from the list follow one rule.
  d.DocumentWasSaved = saved;
  // A transparency the picture chooser gave the background picture goes with what OK changes; Cancel
  // takes it back.
  UndoGroup step(c.document, "Hypertext properties");
  // Taken before the dialog runs, because a change made through the picture chooser can set the
  // flag. On Cancel it is cleared only if it was clear here and the change was taken back.
  const bool documentWasModified = c.document.Modified;
  d.FormShow();
  if (ExecModal(d) != 1) {
    // The picture as it was: the e-book is as unmodified as before.
    if (step.TakeBack() && !documentWasModified) c.document.Modified = false;
    return false;
  }
  // OK with nothing changed leaves the e-book unmodified.
  if (SameHypertextOptions(d.Before(), d.Result())) return true;
  // From here the document holds the picture. Without the release, the dialog's destructor would
  // delete a picture that the header and pages refer to.
  d.ReleaseBackgroundImage();
  const HypertextOptionsApplied applied = ApplyHypertextOptions(c.document, d.Before(), d.Result(), saved);
  // Only the passwords failed: the other settings are in the document, so the steps below still
  // run.
  if (!applied.passwordListWritten)
    c.prompts.Message({PromptKind::Error, "Error!",
                       "The password list cannot be written: every page keeps the password it had.", PromptButtons::Ok});
  // Runs after the settings are applied, because it reads the new password bytes and backgrounds
  // from the document's pages.
  UpdateShownCopies(c, d.Result().backgroundToAllPages);
  if (applied.languageChanged) SpellerFollows(c, d.Result().language);
  c.state.modified = true;
  if (c.editor) {
    c.editor->Modified = true;
    // The page on screen has to be shown again only for these two changes.
    if (applied.headerFooterChanged || applied.languageChanged)
      PostKdxMessage(c.editor, MSG_KDX_SHOWPAGE, c.editor->MainPageNumber());
  }
  return true;
}

}  // namespace

// The dialog is reached through the services object: the function itself is local to these
// sources, and only its address is handed out here.
void InstallHypertextOptions(DialogServices& services) { services.SetHypertextOptionsDialog(&EditHypertextOptions); }

}  // namespace vellum
