// The picture edited by another program.
#include "dialogs/pictures/TFeditImg.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/pictures/OutsideEdit.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/UserPrompts.h"

namespace vellum {

namespace {

// Hands a picture to an outside program through a working file and takes the result back into the
// e-book. Run prepares the file and starts the program; the program's end, or the Apply button,
// leads to Apply, which stores a changed file as a new picture, in one placement, or in the
// picture that every placement shares. EditMode steers each of these steps, so it must be set
// before FormShow. Cancel and closing stop only the watch on the program, and FormClose removes
// the working file.
constexpr const char* kEditingText = "Editing image...";
constexpr const char* kUnreadableResult = "The edited image could not be read, nothing was changed:\r";

}  // namespace

TFeditImg::TFeditImg(TKDXset& document, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(document), prompts_(prompts), edit_(std::make_unique<OutsideEdit>(document)) {
  setObjectName("FeditImg");
  setWindowTitle("Image edit");
  auto* top = new QVBoxLayout(this);
  choice_ = new QGroupBox("Edit:");
  choice_->setObjectName("RGtipoM");
  auto* c = new QVBoxLayout(choice_);
  thisOne_ = new QRadioButton("this image");
  eachTime_ = new QRadioButton("this image each time appears in the hypertext");
  eachTime_->setChecked(true);
  c->addWidget(thisOne_);
  c->addWidget(eachTime_);
  top->addWidget(choice_);
  status_ = new QLabel;
  status_->setObjectName("LabelStatus");
  top->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  options_ = new QPushButton("&Options...");
  options_->setObjectName("Bopzioni");
  buttons->addWidget(options_);
  buttons->addStretch(1);
  ok_ = new QPushButton("&Ok");
  ok_->setObjectName("Bok");
  ok_->setDefault(true);
  apply_ = new QPushButton("A&pply");
  apply_->setObjectName("BApplica");
  apply_->setEnabled(false);
  auto* cancel = new QPushButton("&Cancel");
  cancel->setObjectName("Bannulla");
  buttons->addWidget(ok_);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, [this] { Run(); });
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(options_, &QPushButton::clicked, this, [this] {
    if (Options) Options();
  });
  // The single shot gives a new-picture dialog 200 ms to appear before Run starts the program
  // without an OK. Cancel and FormClose stop the timer, so a dialog closed within that time starts
  // nothing.
  timer_.setSingleShot(true);
  timer_.setInterval(200);
  connect(&timer_, &QTimer::timeout, this, [this] { Run(); });
}

TFeditImg::~TFeditImg() { FormClose(); }

void TFeditImg::FormShow() {
  cancelled_ = false;
  SetIdle();
  options_->setVisible(EditMode == OpenerMode);
  choice_->setVisible(EditMode != NewPictureMode);
  if (EditMode == NewPictureMode) {
    setWindowTitle("Graphic text editing with plugin");
    timer_.start();
  } else {
    setWindowTitle("Image edit");
  }
}

void TFeditImg::SetIdle() {
  ok_->setEnabled(true);
  options_->setEnabled(true);
  choice_->setEnabled(true);
  apply_->setEnabled(false);
  status_->clear();
}

bool TFeditImg::EachTime() const { return eachTime_->isChecked(); }
void TFeditImg::SetEachTime(bool on) { (on ? eachTime_ : thisOne_)->setChecked(true); }
bool TFeditImg::Running() const { return edit_->Running(); }
QString TFeditImg::StatusText() const { return status_->text(); }
const std::string& TFeditImg::WorkingFile() const { return edit_->WorkingFile(); }

void TFeditImg::Run() {
  if (edit_->Running()) return;
  ok_->setEnabled(false);
  options_->setEnabled(false);
  choice_->setEnabled(false);
  cancelled_ = false;
  bool written = false;
  if (EditMode == NewPictureMode) {
    edit_->ReserveWorkingFile(".gif");
    // There is no picture to write yet, so reserving a .gif name is enough to go on.
    written = true;
  } else if (PlacedImage && EditedImage) {
    // An image not yet in the e-book has no other placements to change.
    if (!EditedImage->Registered()) SetEachTime(false);
    written = edit_->WriteWorkingFile(*EditedImage);
  }
  // The guarded pointer turns null once the dialog is destroyed, so a late notice of the program's
  // end does nothing.
  QPointer<TFeditImg> self = this;
  auto ended = [self] {
    if (self) self->ProgramEnded();
  };
  // No program is started unless the working file was made. A null PlacedImage or EditedImage
  // leaves written false and so ends in the same message as a program that did not start.
  const bool started = written && (EditMode == OpenerMode ? edit_->StartOpener(ended)
                                                          : edit_->StartProgram(EffectProgram, EffectParameters, ended));
  if (!started) {
    prompts_.Message({PromptKind::Information, "Information", kNoImageEditorProgram, PromptButtons::Ok});
    edit_->RemoveWorkingFile();
    SetIdle();
    return;
  }
  status_->setText(kEditingText);
  apply_->setEnabled(true);
}

// The program's end works like the Apply button unless Cancel came first. Run clears cancelled_,
// so the flag speaks only of the current run.
void TFeditImg::ProgramEnded() {
  if (cancelled_) {
    done(ResultEndedAfterCancel);
    return;
  }
  Apply();
}

void TFeditImg::Apply() {
  // Apply can be pressed while the program still runs. The watch stops first, so that the later
  // end of the program does not take the file a second time.
  edit_->StopWatch();
  const std::string file = edit_->WorkingFile();
  // The program left its file as it was: nothing to take.
  if (file.empty() || !edit_->Changed()) {
    SetIdle();
    done(ResultCancelled);
    return;
  }
  TKDXpicture result;
  result.SetImageNameL(file);
  TKDXoggetto* image = nullptr;
  // A file without a graphic and an exception from NewImageObject both leave image null, so both
  // reach the one message below and the e-book stays as it was.
  if (result.HasGraphic()) {
    try {
      image = doc_.NewImageObject(file, result.GifTransparent(), result.Width(), result.Height());
    } catch (const std::exception&) {
      image = nullptr;
    }
  }
  if (!image) {
    prompts_.Message({PromptKind::Information, "Information", std::string(kUnreadableResult) + file, PromptButtons::Ok});
    SetIdle();
    done(ResultCancelled);
    return;
  }
  if (EditMode == NewPictureMode) {
    // NewImageObject can hand back an image that is already registered, so only an unregistered
    // one is registered here. It is given the current image count: with 7 images, Register gets 7.
    if (!image->Registered()) image->Register(doc_.ObjectCount(immagine));
    if (InsertPlaced) InsertPlaced(doc_.AddImmagineNew(image));
  } else if (!EachTime() || !EditedImage->Registered()) {
    // BeforeWrite must run while the placement's record still holds the old image index, or the
    // undo step would keep the new one. The image is registered before its Index() goes into the
    // record.
    if (BeforeWrite) BeforeWrite();
    if (!image->Registered()) image->Register(doc_.ObjectCount(immagine));
    PlacedImage->Record().SetI32(0, image->Index());
  } else if (image != EditedImage) {
    // The stored picture takes the new content (one undo step); every placement shows it.
    EditedImage->ReplaceImage(image);
  }
  if (Changed) Changed();
  SetIdle();
  done(ResultTaken);
}

void TFeditImg::Cancel() {
  timer_.stop();
  cancelled_ = true;
  edit_->StopWatch();
  SetIdle();
  done(ResultCancelled);
}

void TFeditImg::reject() { Cancel(); }

void TFeditImg::closeEvent(QCloseEvent* event) {
  Cancel();
  event->accept();
}

// The destructor calls this too, while edit_ still exists, so it has to bear being run twice.
void TFeditImg::FormClose() {
  timer_.stop();
  // The watcher's call back into this dialog is removed and its thread joined before the dialog goes.
  edit_->StopWatch();
  edit_->RemoveWorkingFile();
}

}  // namespace vellum
