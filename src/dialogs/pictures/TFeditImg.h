// "Image edit": a placed picture edited by another program (the one that opens its type, or a picture
// effect program), or a new picture made by a program from the text at the caret. The dialog waits for
// the started process to end and takes the result back into the e-book.
#pragma once
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace vellum {

class OutsideEdit;
class TKDXoggetto;
class TKDXset;
class UserPrompts;

class TFeditImg : public QDialog {
 public:
  // What is run: the program for the picture's type, an effect program on the picture, or a program
  // that makes a new picture.
  enum : uint8_t { OpenerMode = 0, EffectMode = 1, NewPictureMode = 2 };
  // The dialog's results: taken (or nothing to take), cancelled, or cancelled and the program ended.
  enum : int { ResultTaken = 1, ResultCancelled = 2, ResultEndedAfterCancel = 3 };

  TFeditImg(TKDXset& document, UserPrompts& prompts, QWidget* parent = nullptr);
  ~TFeditImg() override;

  // Set by the opener before FormShow.
  uint8_t EditMode = OpenerMode;
  TKDXoggetto* PlacedImage = nullptr;  // modes 0 and 1: the placement and its picture
  TKDXoggetto* EditedImage = nullptr;
  std::string EffectProgram;                  // modes 1 and 2
  std::vector<std::string> EffectParameters;  // each one argument, before the working file

  // What the dialog asks of its window.
  std::function<void()> BeforeWrite;   // before the placement changes (its view's undo step)
  std::function<void()> Changed;       // the e-book changed: repaint, lay out again, mark modified
  std::function<void(TKDXoggetto* placed)> InsertPlaced;  // mode 2: a new placement for the caret (the callee owns it)
  std::function<void()> Options;       // the program options on their extensions page

  void FormShow();
  // OK: writes the working file and starts the program.
  void Run();
  // Takes the working file's content now (also when the program ends).
  void Apply();
  // Cancel: stops watching the program (it goes on running) and closes.
  void Cancel();
  // Stops the watch before the dialog goes.
  void FormClose();

  bool EachTime() const;
  void SetEachTime(bool on);
  bool Running() const;
  QString StatusText() const;
  const std::string& WorkingFile() const;

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ProgramEnded();
  void SetIdle();

  TKDXset& doc_;
  UserPrompts& prompts_;
  std::unique_ptr<OutsideEdit> edit_;
  bool cancelled_ = false;
  QGroupBox* choice_ = nullptr;
  QRadioButton* thisOne_ = nullptr;
  QRadioButton* eachTime_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* options_ = nullptr;
  QPushButton* apply_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer timer_;
};

// The message when no program could be started.
inline constexpr const char* kNoImageEditorProgram =
    "You may have to choose the editor for this kind of file on the desktop, or in Vellumark by using \"Tools >Program options...\"";

}  // namespace vellum
