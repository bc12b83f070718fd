// The stub's windows.
#include "stub/ui/StubDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

namespace vellum::stub {

namespace {
// Shows the setup window with its password and overwrite questions, and answers the archive core
// as its StubQuestions. Start runs the list pass and proposes a folder from what it read;
// InstallClicked checks the typed path and then runs the core's Install inside the click handler.
// During that run the core comes back through Message, AskPassword, AskOverwrite and Status.
// state_ moves from Idle through Installing to Finished and keeps a second click or a close
// request from breaking into the run.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The folder, as the file system resolves it (the part that does not exist yet as typed).
QString Resolved(const QString& path) {
  // The error_code form reports failure without throwing; the path is then used as typed, only
  // tidied by cleanPath.
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path.toStdString(), ec);
  // ".." after a folder that does not exist yet is left in by the file system's answer.
  return QDir::cleanPath(ec ? path : QString::fromStdString(p.string()));
}

// Home and the folders above it hold the reader's whole life: an install folder there could never be
// taken away again (the uninstall refuses them), so the setup refuses them first.
bool HoldsHome(const QString& folder) {
  const QString home = Resolved(QDir::homePath());
  const QString f = Resolved(folder);
  // The added slash makes the prefix end at a whole folder name. With home "/home/u1", "/home" is
  // tested as "/home/" and refused, while "/home/u" becomes "/home/u/" and passes. A folder below
  // home passes too.
  return f == home || f == "/" || home.startsWith(f.endsWith('/') ? f : f + "/");
}
}  // namespace

void CentreOnScreen(QWidget* w) {
  const QScreen* screen = w->screen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // The area's own origin counts on a second screen: one starting at x 1920 and 1280 wide puts a
  // 530 wide window at 1920 + 375 = 2295.
  w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

// ---- password

TPasswordDialog::TPasswordDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Insert Password...");
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  field_ = new QLineEdit(this);
  field_->setEchoMode(QLineEdit::Password);
  field_->setMaxLength(79);
  ok_ = new QPushButton("&Ok", this);
  ok_->setDefault(true);
  auto* row = new QHBoxLayout(this);
  row->addWidget(field_);
  row->addWidget(ok_);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  field_->setFocus();
}

void TPasswordDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centred on showing, not in the constructor, because the layout has settled the window's size
  // by now.
  CentreOnScreen(this);
}

QString TPasswordDialog::Password() const { return field_->text(); }

void TPasswordDialog::closeEvent(QCloseEvent* e) {
  // accept records Accepted first, so a close after Ok goes through; a close request before it
  // leaves the question open.
  if (result() != QDialog::Accepted) e->ignore();
}

// ---- overwrite

TOverwriteDialog::TOverwriteDialog(const QString& fileName, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Confirm overwrite of...");
  // A plain text field shows markup in a file name as typed, and a long name wraps or scrolls
  // within the fixed height.
  text_ = new QPlainTextEdit(fileName + "...already exists, overwrite?", this);
  text_->setReadOnly(true);
  text_->setMaximumHeight(60);
  yes_ = new QPushButton("&Yes", this);
  no_ = new QPushButton("&No", this);
  yes_->setDefault(true);
  dontAsk_ = new QCheckBox("Don't &ask again", this);
  auto* column = new QVBoxLayout(this);
  column->addWidget(text_);
  auto* row = new QHBoxLayout;
  row->addWidget(yes_);
  row->addWidget(no_);
  row->addWidget(dontAsk_);
  column->addLayout(row);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  // No gives the same rejected result as Escape or closing the window.
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
}

void TOverwriteDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  CentreOnScreen(this);
}

bool TOverwriteDialog::DontAskAgain() const { return dontAsk_->isChecked(); }
QString TOverwriteDialog::Text() const { return text_->toPlainText(); }

// ---- setup

TSetupDialog::TSetupDialog(const ArchiveSource& source, int64_t archiveOffset, StubLauncher& launcher,
                           QWidget* parent)
    : QDialog(parent), core_(std::make_unique<TUnspool>(source, archiveOffset, *this, launcher)) {
  // The core keeps references to the source, the launcher and this dialog, so the first two must
  // outlive the dialog.
  setWindowTitle("E-book Setup");
  setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
  auto* grid = new QGridLayout(this);
  auto* pathLabel = new QLabel("&Install path:", this);
  path_ = new QLineEdit(this);
  pathLabel->setBuddy(path_);
  install_ = new QPushButton("&Install", this);
  exit_ = new QPushButton("E&xit", this);
  install_->setDefault(true);
  licence_ = new QPlainTextEdit(this);
  licence_->setReadOnly(true);
  licence_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  status_ = new QLineEdit(this);
  status_->setReadOnly(true);
  grid->addWidget(pathLabel, 0, 0);
  grid->addWidget(path_, 0, 1);
  grid->addWidget(install_, 0, 2);
  grid->addWidget(new QLabel("If you press Install, you", this), 1, 0, 1, 2);
  grid->addWidget(exit_, 1, 2);
  grid->addWidget(new QLabel("accept this license:", this), 2, 0, 1, 3);
  grid->addWidget(licence_, 3, 0, 1, 3);
  grid->addWidget(status_, 4, 0, 1, 3);
  resize(530, 380);
  connect(install_, &QPushButton::clicked, this, &TSetupDialog::InstallClicked);
  connect(exit_, &QPushButton::clicked, this, &TSetupDialog::ExitClicked);
  // A proposal without title or document name, until Start has read the archive and replaces it.
  path_->setText(Q(ProposedInstallFolder({}, {}, UserDataHome(QDir::homePath().toStdString()))));
  path_->setFocus();
}

void TSetupDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  CentreOnScreen(this);
}

TSetupDialog::~TSetupDialog() = default;

// Call this before the user can press Install: it overwrites the path field, and the list pass
// supplies the title and the command.
void TSetupDialog::Start() {
  core_->overwriteMode = TUnspool::AskEach;
  core_->ExtractArchive(TUnspool::Pass::List);
  // The install folder is named after the e-book, in the user's own data folder.
  path_->setText(Q(ProposedInstallFolder(core_->EbookTitle(), core_->DocumentName(),
                                         UserDataHome(QDir::homePath().toStdString()))));
}

void TSetupDialog::InstallClicked() {
  if (state_ != Idle) return;  // a second click while the pass runs does nothing
  QString typed = path_->text().trimmed().left(255);
  // "~" is the home folder, as in a shell; any other path must be whole, or it would land below the
  // folder the setup happened to be started from.
  if (typed == "~" || typed.startsWith("~/")) typed = QDir::homePath() + typed.mid(1);
  if (!typed.isEmpty() && !typed.startsWith('/')) {
    Message("E-book Setup", "\"" + typed.toStdString() +
                                "\" is not a full path. Please type the whole path of the install folder, beginning "
                                "with \"/\" (or with \"~/\" for a folder in your home folder).");
    path_->setFocus();
    path_->selectAll();
    return;
  }
  // An empty field means the current folder to Install, so that is the folder tested here.
  if (HoldsHome(typed.isEmpty() ? QDir::currentPath() : typed)) {
    Message("E-book Setup", "\"" + (typed.isEmpty() ? QDir::currentPath() : typed).toStdString() +
                                "\" is your home folder, or a folder that holds it: an e-book cannot be installed "
                                "there. Please type a folder of its own, such as \"~/Books/" +
                                (core_->EbookTitle().empty() ? std::string("e-book") : core_->EbookTitle()) + "\".");
    path_->setFocus();
    path_->selectAll();
    return;
  }
  path_->setText(typed);
  // Set before Install, since events are handled while it runs and the handlers look at this
  // state.
  state_ = Installing;
  const std::string used = core_->Install(typed.toStdString());
  path_->setText(Q(used));
  state_ = Finished;
  // 1 says that Install ran, not that it succeeded; the core's report holds the outcome.
  done(1);
}

void TSetupDialog::ExitClicked() {
  if (state_ != Idle) return;
  state_ = Finished;
  // 2 differs from both of QDialog's own results, 0 for rejected and 1 for accepted.
  done(2);
}

void TSetupDialog::closeEvent(QCloseEvent* e) {
  // Closing in mid-run would end the dialog while Install is still using it for its questions.
  if (state_ == Installing) {
    e->ignore();
    return;
  }
  state_ = Finished;
  QDialog::closeEvent(e);
}

// Waits until the box is dismissed. The list pass can report before the window is shown, and the
// box then has no parent.
void TSetupDialog::Message(const std::string& caption, const std::string& text) {
  // Texts carry names from the archive: always plain text, never read as markup.
  QMessageBox box(QMessageBox::Critical, Q(caption), Q(text), QMessageBox::Ok, isVisible() ? this : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::string TSetupDialog::AskPassword() {
  TPasswordDialog d(this);
  d.exec();
  // The text is returned however the dialog ended, and may be empty.
  return d.Password().toStdString();
}

bool TSetupDialog::AskOverwrite(const std::string& fileName, bool& dontAskAgain) {
  TOverwriteDialog d(Q(fileName), this);
  d.exec();
  // The tick is passed on with either answer, so it can go with a No as well as a Yes.
  dontAskAgain = d.DontAskAgain();
  return d.Overwrite();
}

void TSetupDialog::Status(const std::string& text) {
  status_->setText(Q(text));
  // Install holds the GUI thread, so the new text would not be painted without this. It also
  // delivers waiting clicks and close requests, which is why those handlers test state_.
  QCoreApplication::processEvents();
}

void TSetupDialog::ShowLicence(const std::string& text) { licence_->setPlainText(Q(text)); }

}  // namespace vellum::stub
