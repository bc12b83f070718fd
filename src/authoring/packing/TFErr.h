// The text form that edits the licence of a packed e-book and runs the packing; elsewhere a report form.
#pragma once
#include <QDialog>

#include <optional>
#include <string>

#include "authoring/packing/SfxPacking.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vellum::packing {

class TFErr : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    std::string caption = "Win Help import report:";
    std::string label = "Imported pages:";
    std::string text;                   // UTF-8
    bool editable = false;
    std::optional<SfxPackValues> pack;  // set: OK writes the licence and packs
  };
  struct Result {
    int modalResult = 0;  // 1 OK, 2 Cancel
    std::string text;     // the text as it stands, UTF-8
    std::optional<SfxPackResult> pack;
  };

  explicit TFErr(const Values& values, QWidget* parent = nullptr);
  Result GetResult() const;

  // The buttons (tests call them without a modal loop).
  void Button1Click();
  void BInterrompiClick();
  void BcopyClick();
  void BloadClick();
  void BSaveClick();

  QString ProgressText() const;
  bool StopVisible() const;

 private:
  QLabel* label1_;
  QLabel* memo1_;  // progress
  QPlainTextEdit* memo2_;
  QPushButton *button1_, *bInterrompi_, *bLoad_, *bSave_, *bCopy_;
  Values values_;
  Result result_;
  bool stopRequested_ = false;
};

// "Save SFX .exe ebook": asks for the output, lets the author edit the licence and packs; a box tells
// where the packed e-book was written. documentPath is the saved document (the caller saves first;
// "Untitled" or empty does nothing); ebookUtils empty: EbookUtils beside the program. False when nothing
// was written.
bool SaveSFXebook(const std::string& documentPath, QWidget* parent, const std::string& ebookUtils = {});

// The status bar's text while a packing runs.
inline constexpr const char* kSfxPackingStatus = "Exporting, phase 1: ";
// The box after a packing, followed by the packed file's name.
inline constexpr const char* kSfxWrittenMessage = "The self-extracting ebook was written to ";

}  // namespace vellum::packing
