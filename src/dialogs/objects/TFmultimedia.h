// "multimedia": a sound or video stored in the e-book, with its playing options and size. The generic
// object and prototype pages are not offered (their tabs stay hidden).
#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "document/InlineObjectRecords.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vellum {

class TOvSpinEdit;

// What "choose file..." gives: the stored file's object number and name; number -1 when closed.
struct ChosenMediaFile {
  int32_t number = -1;
  std::string name;
};

class TFmultimedia : public QDialog {
  Q_OBJECT
 public:
  enum Result { Ok = 1, Cancelled = 2, UseImageInstead = 3 };
  explicit TFmultimedia(QWidget* parent = nullptr);
  void SetMedia(const MediaValues& values, const std::string& fileName, bool existing);
  MediaValues Media() const;
  std::function<ChosenMediaFile()> ChooseFile;
  // "choose file...": a GIF ends the dialog with UseImageInstead (the message said why); another file
  // becomes the media file and sets the media kind by its extension.
  void ChooseFileClick();

  QPushButton* Bname = nullptr;
  QRadioButton* RBcontrols = nullptr;
  QRadioButton* RBloop = nullptr;
  TOvSpinEdit* Eloop = nullptr;
  QCheckBox* CInfiniti = nullptr;
  QRadioButton* RBaudio = nullptr;
  QRadioButton* RBvideo = nullptr;
  QGroupBox* PanelSiz = nullptr;
  TOvSpinEdit* EditX = nullptr;
  TOvSpinEdit* EditY = nullptr;
  QCheckBox* CBpercent = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;

  // Shows the message of a GIF chosen as media file; replaced in tests.
  std::function<void(const char*)> Inform;

 private:
  void ShowFileName(const std::string& name);
  int32_t mediaFile_ = -1;
};

inline constexpr const char* kUseInsertImageForGif = "Use Insert >Image to insert animated GIFs";

}  // namespace vellum
