/*
 * Edits one object to be put in a page: HTML, a server program, an annotation, or a window to open
 * or close. The constructor builds a tab for each kind, SetValues loads a record into the
 * controls, and Values reads them back, with the current tab deciding the kind of object returned.
 * Text the record holds as Windows-1252 is converted on the way in and on the way out. OK goes
 * through Accept, which insists on a window name, and the caller reads Values after the dialog has
 * closed.
 */
#include "dialogs/objects/TFcommenti.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "dialogs/links/TDatiFinPanel.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// The memo's lines as the record keeps them: CR LF between lines.
std::string ToStored(const QString& text) {
  // Line ends are first brought down to a bare LF so that the second replacement cannot double a
  // CR: "a\r\nb" becomes "a\nb" and then "a\r\nb", where the second step alone would give
  // "a\r\r\nb".
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return FromUnicode(t);
}

// The way back from ToStored: Windows-1252 bytes to Unicode, with CR LF reduced to the LF the memo
// works with.
QString FromStored(const std::string& text) {
  QString t = ToUnicode(text);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

// Names and texts of the document are Windows-1252.
QString Local(const std::string& s) { return ToUnicode(s); }

}  // namespace

TFcommenti::TFcommenti(QWidget* parent) : QDialog(parent) {
  setObjectName("TFcommenti");
  setWindowTitle("Insert object");
  PageControl1 = new QTabWidget(this);

  // The pages are made without a parent because addTab hands them to the tab widget, which then
  // owns them.
  TShtml = new QWidget;
  TShtml->setObjectName("TShtml");
  WrapperPanel = new TWrapperPanel(TShtml);
  WrapperPanel->SetKind(TWrapperKind::wkNormal);
  WrapperPanel->SetMask("*.htm_txt;");
  WrapperPanel->Confirm = true;
  WrapperPanel->setToolTip("The HTML code will not be syntax checked. You can insert a reference to any object internal to the hypertext.");
  auto* hl = new QVBoxLayout(TShtml);
  hl->addWidget(WrapperPanel, 1);
  PageControl1->addTab(TShtml, "Html");

  TSProgramma = new QWidget;
  TSProgramma->setObjectName("TSProgramma");
  MemoProg = new QPlainTextEdit(TSProgramma);
  auto* pl = new QVBoxLayout(TSProgramma);
  auto* progLabel = new QLabel(
      "Name of program to run on server (note that this function may be disabled on your server):", TSProgramma);
  progLabel->setWordWrap(true);
  pl->addWidget(progLabel);
  pl->addWidget(MemoProg, 1);
  PageControl1->addTab(TSProgramma, "Run program");

  TSannotazione = new QWidget;
  TSannotazione->setObjectName("TSannotazione");
  Eannot = new QLineEdit(TSannotazione);
  Eannot->setMaxLength(kAnnotationAuthorMax);
  MemoAnn = new QPlainTextEdit(TSannotazione);
  auto* al = new QVBoxLayout(TSannotazione);
  auto* author = new QHBoxLayout;
  author->addWidget(new QLabel("Author:", TSannotazione));
  author->addWidget(Eannot, 1);
  al->addLayout(author);
  al->addWidget(new QLabel("Insert annotation:", TSannotazione));
  al->addWidget(MemoAnn, 1);
  PageControl1->addTab(TSannotazione, "Annotation");

  TSlancia = new QWidget;
  TSlancia->setObjectName("TSlancia");
  PageWindow = new QTabWidget(TSlancia);
  auto* open = new QWidget;
  open->setObjectName("TSapri");
  BscegliPag = new QPushButton("Page that will show in window/frame...", open);
  LabelPag = new QLabel(open);
  // The two radio buttons exclude each other because they share this group box as parent; "single"
  // and "as frameset" below have a box of their own, so the pairs don't disturb one another.
  auto* sep = new QGroupBox("Page shows as:", open);
  RBindependent = new QRadioButton("independent window", sep);
  RBframe = new QRadioButton("replace frame with same name", sep);
  RBindependent->setChecked(true);
  auto* sl = new QVBoxLayout(sep);
  sl->addWidget(RBindependent);
  sl->addWidget(RBframe);
  DatiFinPanel1 = new TDatiFinPanel(open);
  EditN = new QLineEdit(open);
  EditN->setMaxLength(kWindowNameMax);
  auto* ol = new QVBoxLayout(open);
  auto* pageRow = new QHBoxLayout;
  pageRow->addWidget(BscegliPag);
  pageRow->addWidget(LabelPag, 1);
  ol->addLayout(pageRow);
  ol->addWidget(sep);
  ol->addWidget(DatiFinPanel1);
  auto* frameRow = new QHBoxLayout;
  labelN_ = new QLabel("Name:", open);
  frameRow->addWidget(labelN_);
  frameRow->addWidget(EditN, 1);
  ol->addLayout(frameRow);
  ol->addStretch();
  PageWindow->addTab(open, "Open-change window");
  auto* close = new QWidget;
  close->setObjectName("TSchiudi");
  EfinNome = new QComboBox(close);
  EfinNome->setEditable(true);
  CBchiudi = new QCheckBox("main", close);
  auto* cl = new QVBoxLayout(close);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel("Name:", close));
  nameRow->addWidget(EfinNome, 1);
  cl->addLayout(nameRow);
  auto* mainRow = new QHBoxLayout;
  mainRow->addWidget(new QLabel("Close window:", close));
  mainRow->addWidget(CBchiudi);
  mainRow->addStretch();
  cl->addLayout(mainRow);
  cl->addStretch();
  PageWindow->addTab(close, "Close window");
  auto* appear = new QGroupBox(TSlancia);
  RBsingle = new QRadioButton("single", appear);
  RBframeset = new QRadioButton("as frameset", appear);
  RBsingle->setChecked(true);
  auto* apl = new QHBoxLayout(appear);
  apl->addWidget(RBsingle);
  apl->addWidget(RBframeset);
  auto* wl = new QVBoxLayout(TSlancia);
  wl->addWidget(PageWindow, 1);
  wl->addWidget(appear);
  PageControl1->addTab(TSlancia, "Show window");

  Bedita = new QPushButton("Ok, E&dit", this);
  Bedita->setVisible(false);
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  BOk->setDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Bedita);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(PageControl1, 1);
  all->addLayout(buttons);
  resize(560, 460);
  connect(BOk, &QPushButton::clicked, this, [this] {
    // Set before Accept, since the caller asks EditPageAfter once the dialog has closed.
    editAfter_ = false;
    Accept();
  });
  connect(Bedita, &QPushButton::clicked, this, [this] {
    editAfter_ = true;
    Accept();
  });
  // The caller goes on only with result 1, so 2 counts as cancelled, just as the 0 that Esc gives.
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
  // Connected after the controls FollowTarget shows and hides have been made, so no signal reaches
  // it before they exist.
  connect(RBindependent, &QRadioButton::toggled, this, [this] { FollowTarget(); });
  connect(BscegliPag, &QPushButton::clicked, this, [this] {
    if (!ChoosePage) return;
    const ChosenPage chosen = ChoosePage();
    // A negative number means no page was chosen; the former page and its label stay.
    if (chosen.number < 0) return;
    page_ = chosen.number;
    LabelPag->setText("(" + Local(chosen.name) + ")");
  });
  // Starts from an empty new annotation, so the controls and fields agree even if the caller sets
  // no values.
  SetValues({}, false, AnnotationPage);
}

void TFcommenti::SetDocument(TKDXset* document) { WrapperPanel->SetMainKDXset(document); }

void TFcommenti::SetWindowNames(const std::vector<std::string>& names) {
  // Clearing and refilling the combo box changes its edit text, so the name typed or loaded is
  // saved first and put back afterwards, even when it isn't in the list.
  const QString typed = EfinNome->currentText();
  EfinNome->clear();
  for (const std::string& n : names) EfinNome->addItem(Local(n));
  EfinNome->setCurrentText(typed);
}

// Shows just the given page and makes it current; null makes all tabs visible and leaves the
// current one alone.
void TFcommenti::ShowOnly(QWidget* page) {
  for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, !page || PageControl1->widget(i) == page);
  if (page) PageControl1->setCurrentWidget(page);
}

// An independent window has its name and look in the panel, while a frame needs a name alone, so
// either the panel or the name box is visible.
void TFcommenti::FollowTarget() {
  const bool independent = RBindependent->isChecked();
  DatiFinPanel1->setVisible(independent);
  EditN->setVisible(!independent);
  labelN_->setVisible(!independent);
}

// Wraps the annotation in a full record, so the other tabs are reset to default values too.
void TFcommenti::SetAnnotation(const AnnotationValues& values, bool existing) {
  InsertObjectValues v;
  v.subType = kAnnotationObject;
  v.annotation = values;
  SetValues(v, existing, AnnotationPage);
}

AnnotationValues TFcommenti::Annotation() const { return Values().annotation; }

void TFcommenti::SetValues(const InsertObjectValues& v, bool existing, StartPage start, const std::string& pageName) {
  existing_ = existing;
  editAfter_ = false;
  Eannot->setText(Local(v.annotation.author));
  MemoAnn->setPlainText(FromStored(v.annotation.text));
  // No control shows this flag; it is kept here so that Values can return it unchanged.
  inHtml_ = v.annotation.inHtml;
  MemoProg->setPlainText(FromStored(v.program));
  // Kept as loaded, so that Values can return the same bytes when the HTML wasn't edited.
  html_ = v.html;
  {
    TMemoryStream s;
    s.WriteBuffer(v.html.data(), v.html.size());
    // Writing leaves the position at the end, so it is rewound for the panel to read from the
    // start.
    s.SetPosition(0);
    WrapperPanel->LoadFromStream(v.html.empty() ? nullptr : &s);
  }
  const WindowObjectValues& w = v.window;
  page_ = w.page;
  LabelPag->setText(pageName.empty() ? QString() : "(" + Local(pageName) + ")");
  (w.appearAs == 1 ? RBframeset : RBsingle)->setChecked(true);
  (w.independent ? RBindependent : RBframe)->setChecked(true);
  // The stored description is used just for an existing window object; a new object, or one of
  // another kind, gets the defaults.
  DatiFinPanel1->Show(existing && v.subType == kWindowObject ? w.description : TDatiFinPanel::Defaults());
  // Comes after Show so that the record's own name has the last word in the panel.
  SetWindowName(w.name);
  CBchiudi->setChecked(w.closeMain);
  PageWindow->setCurrentIndex(w.close ? 1 : 0);
  // Called directly because toggled isn't emitted when the radio button already had the wanted
  // state.
  FollowTarget();

  QWidget* page = nullptr;
  if (existing) {
    switch (v.subType) {
      case kHtmlObject: page = TShtml; setWindowTitle("Modify Html/script"); break;
      case kProgramObject: page = TSProgramma; setWindowTitle("Modify program"); break;
      case kWindowObject: page = TSlancia; setWindowTitle("Modify show window"); break;
      default: page = TSannotazione; setWindowTitle("Modify annotation"); break;
    }
    // With the other tabs hidden, an existing object can't change its kind, which Values takes
    // from the current tab.
    ShowOnly(page);
  } else {
    setWindowTitle("Insert object");
    // The server-program page is only for an existing program object.
    ShowOnly(nullptr);
    // Must follow ShowOnly(nullptr), which has just made this tab visible again.
    PageControl1->setTabVisible(PageControl1->indexOf(TSProgramma), false);
    page = start == HtmlPage ? TShtml : start == WindowPage ? TSlancia : TSannotazione;
    PageControl1->setCurrentWidget(page);
  }
  // "Ok, Edit" goes to the page an existing window shows.
  Bedita->setVisible(existing && v.subType == kWindowObject);
  Bedita->setEnabled(page_ >= 0);
  if (page == TSannotazione) MemoAnn->setFocus();
  else if (page == TSProgramma) MemoProg->setFocus();
}

// Reads the name from the control in use: the combo box on the close tab, the name box for a
// frame, otherwise the panel.
std::string TFcommenti::WindowName() const {
  if (PageWindow->currentIndex() == 1) return FromUnicode(EfinNome->currentText());
  if (RBframe->isChecked()) return FromUnicode(EditN->text());
  return DatiFinPanel1->Nome();
}

// Fills all three name controls, so WindowName gives the same name whichever tab or radio button
// is chosen later.
void TFcommenti::SetWindowName(const std::string& name) {
  const QString n = Local(name);
  EfinNome->setCurrentText(n);
  EditN->setText(n);
  DatiFinPanel1->SetNome(name);
}

InsertObjectValues TFcommenti::Values() const {
  InsertObjectValues v;
  QWidget* page = PageControl1->currentWidget();
  // The current tab decides the kind, but the fields of the other tabs are filled in as well, so a
  // caller must go by subType.
  v.subType = page == TShtml ? kHtmlObject : page == TSProgramma ? kProgramObject : page == TSlancia ? kWindowObject : kAnnotationObject;
  v.annotation.author = FromUnicode(Eannot->text());
  v.annotation.text = ToStored(MemoAnn->toPlainText());
  v.annotation.inHtml = inHtml_;
  v.program = ToStored(MemoProg->toPlainText());
  v.html = html_;
  std::unique_ptr<TMemoryStream> s;
  // The panel's text replaces the loaded HTML only if it was modified and saving gave a stream and
  // no negative result; otherwise html_ stands and htmlChanged isn't set.
  if (WrapperPanel->Modified() && WrapperPanel->SaveToStream(s) >= 0 && s) {
    v.html = s->AsString();
    v.htmlChanged = true;
  }
  WindowObjectValues& w = v.window;
  w.close = PageWindow->currentIndex() == 1;
  w.closeMain = CBchiudi->isChecked();
  w.independent = RBindependent->isChecked();
  w.appearAs = RBframeset->isChecked() ? 1 : 0;
  // The combo box has no length limit set here, so the name is cut to the record's maximum,
  // counted in Windows-1252 bytes.
  w.name = WindowName().substr(0, kWindowNameMax);
  w.page = page_;
  w.description = DatiFinPanel1->Description();
  return v;
}

// Closes with result 1, or returns with the dialog still open if the window tab has no name.
void TFcommenti::Accept() {
  if (PageControl1->currentWidget() == TSlancia) {
    // A window is known by its name: ask until one is given; Cancel there goes back to the dialog.
    while (WindowName().empty()) {
      std::string name;
      // Without Prompts there is no way to ask, so the dialog stays open as after Cancel; an empty
      // answer makes the loop ask again.
      if (!Prompts || !Prompts->InputBox("Zettar", "Insert a name for the window", name, false)) return;
      SetWindowName(name.substr(0, kWindowNameMax));
    }
  }
  done(1);
}

}  // namespace vellum
