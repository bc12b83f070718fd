// "multimedia": a sound or video stored in the e-book, with its playing options and size; a generic
// object's code (only for an existing one); an instance of a prototype with its property values.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/InlineObjectRecords.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QScrollArea;
class QTemporaryFile;

namespace vellum {

class TInsiemeCornici;
class TKDXoggetto;
class TKDXorderedTreeView;
class TKDXpictureDisplay;
class TKDXset;
class TMyMediaPlayer;
class TOvPropList;
class TOvSpinEdit;
class TWrapperPanel;
struct TProp;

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
  ~TFmultimedia() override;
  // The library whose prototypes a new instance is chosen from: the tree shows them in the library's
  // folders. Forgets the prototype chosen.
  void SetLibrary(TKDXset* library);
  TKDXset* Library() const { return library_; }
  // An existing instance's own prototype, shown without the tree and the library button. Set before
  // SetMedia.
  void SetInstancePrototype(const TKDXoggetto* prototype);
  // The "Custom" page is offered for new objects (the window's custom-component item is there).
  bool CustomOffered = false;
  // The object's values; values.kind chooses the page of an existing object (only that page shows) and
  // the start page of a new one (6: "Custom").
  void SetMedia(const MediaValues& values, const std::string& fileName, bool existing);
  MediaValues Media() const;
  // The prototype chosen in the tree (its definitions fill the property list), nullptr none; a folder
  // chosen afterwards leaves it chosen.
  const TKDXoggetto* ChosenPrototype() const;
  // Selects the tree's node of the library's prototype numbered number, which shows it; false when the
  // tree holds no such node.
  bool SelectPrototype(int32_t number);
  // "Library": a library file chosen by the opener and loaded there gives the library now in force
  // (nullptr: nothing chosen, or the file could not be read and the library in use stays). The tree
  // then shows the new library.
  std::function<TKDXset*()> ChooseLibrary;
  void LibraryClick();
  // "Edit file...": the stored file previewed, shown by the opener.
  std::function<void(int32_t fileNumber)> EditFile;
  // With "Preview" checked, the focused property's page, picture or stored file is shown.
  void PreviewFocused();
  // The stored file the "Edit file..." button stands for, -1 none.
  int32_t PreviewedFile() const { return previewedFile_; }
  // The document the generic object's code refers to and whose stored files the player plays.
  void SetDocument(TKDXset* document);
  // The player takes the stored file: a copy of it in the document's work folder, under a name of the
  // dialog's own, is opened (nothing plays when that fails). The copy goes with the next file and when
  // the dialog closes.
  void LoadPlayer(int32_t fileNumber);
  // The copy the player has open, "" none.
  std::string MediaCopy() const;
  // A reference property's value chosen (a page, stored file or image): may change prop.Value.
  std::function<void(TProp& prop)> ChooseReference;
  // OK: on the "Custom" page nothing happens until a prototype is chosen.
  void Accept();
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
  QTabWidget* PageControl1 = nullptr;
  QWidget *TSmulti = nullptr, *TShtml = nullptr, *TabSheet1 = nullptr;
  TWrapperPanel* WrapperPanel = nullptr;
  QPushButton* BProt = nullptr;
  TKDXorderedTreeView* KDXorderedTree1 = nullptr;
  TOvPropList* OvPropList1 = nullptr;
  QCheckBox* CBante = nullptr;
  QScrollArea* ImagePreview = nullptr;
  TKDXpictureDisplay* ImageDisplay = nullptr;
  TInsiemeCornici* PagePreview = nullptr;
  QPushButton* BEditFile = nullptr;
  QGroupBox* PDimensioni = nullptr;
  TOvSpinEdit* EDimX = nullptr;
  TOvSpinEdit* EDimY = nullptr;
  QCheckBox* CBpercentCus = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;
  TMyMediaPlayer* MediaPlayer1 = nullptr;
  QWidget* PanelDisplay = nullptr;

  // Shows the message of a GIF chosen as media file; replaced in tests.
  std::function<void(const char*)> Inform;

 private:
  void ShowFileName(const std::string& name);
  void ShowPrototype(const TKDXoggetto* prototype);
  void HidePreviews();
  void ClosePlayer();
  void done(int r) override;
  int32_t mediaFile_ = -1;
  TKDXset* document_ = nullptr;
  std::unique_ptr<QTemporaryFile> mediaCopy_;
  QGridLayout* customGrid_ = nullptr;
  QLabel* chooseLabel_ = nullptr;
  TKDXset* library_ = nullptr;
  const TKDXoggetto* instancePrototype_ = nullptr;
  const TKDXoggetto* chosen_ = nullptr;
  bool existing_ = false;
  int32_t previewedFile_ = -1;
  std::string code_;
  std::string properties_;  // an existing instance's values, laid over its prototype's definitions
};

inline constexpr const char* kUseInsertImageForGif = "Use Insert >Image to insert animated GIFs";

}  // namespace vellum
