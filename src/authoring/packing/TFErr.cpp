// The licence editor and packing progress of a self-extracting e-book.
#include "authoring/packing/TFErr.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <filesystem>

#include "authoring/SelfExtractingEbook.h"
#include "common/Messages.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum::packing {

namespace fs = std::filesystem;

// Shows a text in a dialog and, when the values carry a pack request, lets the user edit the
// licence and packs the e-book from the same form. SaveSFXebook asks its questions first, fills
// the values, runs the form and reads GetResult after exec() has returned. Ok does the packing
// inside its own click handler, which pumps events so that Stop can set stopRequested_ meanwhile.
// Both buttons leave their outcome in result_. Without a pack request, Load, Save and the progress
// label stay hidden and Ok merely closes the form.
TFErr::TFErr(const Values& values, QWidget* parent) : QDialog(parent), values_(values) {
  setWindowTitle(QString::fromStdString(values.caption));
  label1_ = new QLabel(QString::fromStdString(values.label), this);
  memo1_ = new QLabel(this);
  memo2_ = new QPlainTextEdit(this);
  memo2_->setPlainText(QString::fromStdString(values.text));
  memo2_->setReadOnly(!values.editable);
  button1_ = new QPushButton("&Ok", this);
  bInterrompi_ = new QPushButton("&Stop", this);
  bLoad_ = new QPushButton("&Load", this);
  bSave_ = new QPushButton("&Save", this);
  bCopy_ = new QPushButton("&Copy to clipboard", this);
  bInterrompi_->setVisible(false);
  bLoad_->setVisible(values.pack.has_value());
  bSave_->setVisible(values.pack.has_value());
  memo1_->setVisible(values.pack.has_value());
  button1_->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(label1_, 1);
  top->addWidget(memo1_);
  auto* buttons = new QHBoxLayout;
  for (auto* b : {bLoad_, bSave_, bCopy_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(bInterrompi_);
  buttons->addWidget(button1_);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(memo2_, 1);
  main->addLayout(buttons);
  resize(560, 420);

  connect(button1_, &QPushButton::clicked, this, &TFErr::Button1Click);
  connect(bInterrompi_, &QPushButton::clicked, this, &TFErr::BInterrompiClick);
  connect(bCopy_, &QPushButton::clicked, this, &TFErr::BcopyClick);
  connect(bLoad_, &QPushButton::clicked, this, &TFErr::BloadClick);
  connect(bSave_, &QPushButton::clicked, this, &TFErr::BSaveClick);
}

void TFErr::Button1Click() {
  if (values_.pack) {
    // The progress callback below handles events while packing runs, so an enabled Ok could start
    // a second packing inside the first.
    button1_->setEnabled(false);
    bInterrompi_->setVisible(true);
    stopRequested_ = false;
    // The author edits the statement only: the command line above it is the program's own, written
    // into the licence file and the archive but never shown.
    const std::string statement = memo2_->toPlainText().toStdString();
    SfxPackResult r;
    // A failed save is reported but does not hold up the packing, which gets the statement
    // directly and not from the file.
    if (!SaveLicenceText(values_.pack->documentPath, statement)) {
      r.errors.push_back("Cannot write the licence text \"" + UserLicenceTextPath() + "\".");
    }
    // repaint() draws the percentage at once, and processEvents() delivers a click on Stop.
    // BInterrompiClick then runs inside this callback, and the return value passes the stop on to
    // the writer.
    const SfxPackResult packed = PackSfxEbook(*values_.pack, statement, [this](int percent) {
      memo1_->setText(QString::number(percent) + "% ");
      memo1_->repaint();
      QCoreApplication::processEvents();
      return !stopRequested_;
    });
    r.ok = packed.ok;
    r.stopped = packed.stopped;
    // Appended, so that an error from saving the licence stays in the list ahead of the packing
    // errors.
    r.errors.insert(r.errors.end(), packed.errors.begin(), packed.errors.end());
    result_.pack = r;
    for (const auto& e : r.errors) Prompts().Message({PromptKind::Error, "Error", e, PromptButtons::Ok});
    bInterrompi_->setVisible(false);
    button1_->setEnabled(true);
    // Going on would overwrite the modal result 2 with 1 and turn the rejection into an
    // acceptance.
    if (r.stopped) return;  // Stop already closed the form with Cancel
  }
  // A packing that failed without a stop also gets here and closes the form as accepted, so
  // callers must look at result_.pack->ok and not at the modal result.
  result_.modalResult = 1;
  result_.text = memo2_->toPlainText().toStdString();
  done(QDialog::Accepted);
}

// During packing this runs nested in Button1Click. done() only ends the dialog; the packing sees
// stopRequested_ when its callback returns, and unwinds before exec() gives control back.
void TFErr::BInterrompiClick() {
  stopRequested_ = true;
  result_.modalResult = 2;
  result_.text = memo2_->toPlainText().toStdString();
  done(QDialog::Rejected);
}

// The clipboard takes the whole text from the editor; selecting it just shows the user what was
// copied.
void TFErr::BcopyClick() {
  memo2_->selectAll();
  QGuiApplication::clipboard()->setText(memo2_->toPlainText());
}

void TFErr::BloadClick() {
  FileQuestion q;
  q.mode = FileQuestion::Open;
  q.filter = "Text files (*.txt)|*.txt|All files (*.*)|*";
  if (!Prompts().ChooseFile(q)) return;
  try {
    const auto bytes = ReadWholeFile(q.fileName);
    // The whole file replaces the editor's text, its first line included, unlike
    // LoadLicenceStatement, which passes the text through LicenceStatement. A failed read leaves
    // the editor as it was.
    memo2_->setPlainText(QString::fromStdString(LicenceTextAsUtf8(std::string(bytes.begin(), bytes.end()))));
  } catch (const std::exception&) {
    Prompts().Message({PromptKind::Error, "Error", "Cannot open file \"" + q.fileName + "\".", PromptButtons::Ok});
  }
}

// Writes the editor's text alone, as UTF-8, which BloadClick can read back. The licence file that
// Ok writes is not touched, and the form stays open.
void TFErr::BSaveClick() {
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.filter = "Text files (*.txt)|*.txt|All files (*.*)|*";
  q.defaultExtension = ".txt";
  if (!Prompts().ChooseFile(q)) return;
  const std::string text = memo2_->toPlainText().toStdString();
  try {
    WriteFileAtomically(q.fileName, text.data(), text.size(), 0644);
  } catch (const std::exception&) {
    Prompts().Message({PromptKind::Error, "Error", "Cannot write file \"" + q.fileName + "\".", PromptButtons::Ok});
  }
}

TFErr::Result TFErr::GetResult() const { return result_; }
QString TFErr::ProgressText() const { return memo1_->text(); }
// Asks for the button's own hidden flag: isVisible() would also be false whenever the form itself
// is not shown.
bool TFErr::StopVisible() const { return !bInterrompi_->isHidden(); }

// True only when a package was written; a No, a cancelled file question, a stop and a failure all
// give false.
bool SaveSFXebook(const std::string& documentPath, QWidget* parent, const std::string& ebookUtils) {
  // The package holds this e-book alone: the author hears of the e-books its links lead to.
  if (documentPath != "Untitled" && !documentPath.empty()) {
    const std::vector<std::string> linked = LinkedEbooks(documentPath);
    if (!linked.empty() && Prompts().Message({PromptKind::Question, "Save SFX .exe ebook", LinkedEbooksQuestion(linked),
                                               PromptButtons::YesNo}) != PromptAnswer::Yes)
      return false;
  }
  const auto pack = AskSfxOutput(documentPath, ebookUtils.empty() ? EbookUtilsFolder() : ebookUtils);
  if (!pack) return false;
  // The window's status bar tells what runs while the licence is edited and the e-book packed.
  QStatusBar* status = nullptr;
  // The cast gives null for no parent or one that is no main window, and the status text is then
  // left out.
  if (auto* window = qobject_cast<QMainWindow*>(parent)) status = window->statusBar();
  if (status) status->showMessage(kSfxPackingStatus);
  // Clears the message however the function is left, also by an exception. Being declared before
  // the form, it is destroyed after it.
  struct StatusGuard {
    QStatusBar* bar;
    ~StatusGuard() {
      if (bar) bar->clearMessage();
    }
  } statusGuard{status};
  TFErr::Values v;
  v.caption = "Ebook license";
  v.label = "Edit your license statement here:";
  v.text = LoadLicenceStatement(pack->ebookUtils);
  v.editable = true;
  v.pack = pack;
  TFErr form(v, parent);
  form.exec();
  const auto r = form.GetResult();
  // r.pack is empty when the form was closed without Ok, so it is tested before its ok flag.
  const bool packed = r.pack && r.pack->ok;
  if (packed) ShowInfo(std::string(kSfxWrittenMessage) + FromUnicode(QString::fromStdString(pack->outputPath)));
  return packed;
}

}  // namespace vellum::packing
