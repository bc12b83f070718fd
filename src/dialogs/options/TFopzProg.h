// The program options dialog: editor behaviour, caches, undo depth, the save reminder, the pointer set,
// the speller and what is done with linked files of given extensions. It shows the values it is given
// and returns the user's; the command stores and applies them.
#pragma once
#include <QDialog>

#include "authoring/ProgramOptions.h"
#include "authoring/commands/DialogServices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace vellum {

class TFopzProg : public QDialog {
  Q_OBJECT
 public:
  explicit TFopzProg(QWidget* parent = nullptr);

  // FormShow: the boxes from the values; the tab made current (a hidden tab leaves the first one).
  void SetValues(const ProgramOptionValues& values, ProgramOptionsTab tab = ProgramOptionsTab::Editor);
  // The values as the boxes hold them: the result after OK.
  ProgramOptionValues Values() const;

  // ---- the buttons
  void BOkClick();
  void BaggiungiClick();   // a new extension ".new", its caption opened for editing
  void BcancExtClick();    // the selected extension leaves the list (and the store on OK)
  void BbrowseClick();     // the program of the selected extension, chosen from the disk
  void BdelRegClick();     // forgets the saved window placements, after a question

  QTabWidget* PageControl1 = nullptr;
  QWidget *TSeditor = nullptr, *TSorto = nullptr, *TSext = nullptr, *TSbrowse = nullptr;
  QSpinBox *EformLim = nullptr, *EmaxCacheImg = nullptr, *EundoDeep = nullptr, *EditTime = nullptr;
  QCheckBox *cbRegBlank = nullptr, *CBpromem = nullptr, *CBSugg = nullptr, *CBautohide = nullptr,
            *CBVirgolette = nullptr, *CBbordo = nullptr, *CBbak = nullptr, *CBcercaTop = nullptr;
  QButtonGroup* RGcursors = nullptr;
  QPushButton* BdelReg = nullptr;
  // The speller's part
  QComboBox* CBlang = nullptr;
  QCheckBox *CBauto = nullptr, *CBprogr = nullptr, *CBcaps = nullptr, *CBroman = nullptr, *CBstart = nullptr,
            *CBrepeat = nullptr;
  // The extensions
  QLabel* LabelExt = nullptr;  // what the extensions are for, when the opener says so
  QListWidget* ListViewExt = nullptr;
  QLineEdit *EappPath = nullptr, *Edescriz = nullptr;
  QButtonGroup* RGcomp = nullptr;
  QPushButton *Baggiungi = nullptr, *BcancExt = nullptr, *Bbrowse = nullptr, *BOk = nullptr, *BAnnulla = nullptr;

 private:
  QWidget* BuildEditorTab();
  QWidget* BuildSpellerTab();
  QWidget* BuildExtensionTab();
  void ShowSelectedExtension();
  void ExtParChgClick();  // the boxes' values into the selected extension
  void ExtensionRenamed(QListWidgetItem* item);
  bool eventFilter(QObject* watched, QEvent* e) override;

  ProgramOptionValues given_;  // what the hidden boxes and the browsers keep
  std::vector<std::string> deleted_;
  bool loading_ = false;
};

}  // namespace vellum
