// "Frame set properties": the frame layout of the page being edited, divided by dragging the borders of
// a layout editor, each frame's name, size, border, scrolling and page; layouts loaded from the .frm
// templates of the user's data folder or copied from another page, and saved as .frm files.
#pragma once
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "document/TKDXset.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vellum {

class TInsiemeCornici;
class TKDXCustomFrameSet;
class TKDXFrame;
class TKDXListView;
class TKDXoggetto;
class TMemoryStream;
class TOvFileListView;
class FileListViews;
class TOvFileComboBox;
class TOvSpinEdit;

class TFpropCorn : public QDialog {
  Q_OBJECT
 public:
  // editor: the frame set showing the page whose layout is edited; templates: the FrameTemplates folder.
  TFpropCorn(TKDXset& doc, TKDXCustomFrameSet& editor, const std::string& templates, QWidget* parent = nullptr);
  ~TFpropCorn() override;

  // The dialog opens on "Load from template", in the templates folder.
  void ShowTemplatesTab();
  // After OK: the layout as a new, unregistered frame map; nullptr when the layout is not divided.
  std::unique_ptr<TKDXoggetto> TakeLayout();

  // The layout editor's root frame and the frame selected in it (nullptr none).
  TKDXFrame* LayoutRoot() const;
  TKDXFrame* SelectedFrame() const;
  void SelectFrame(TKDXFrame* frame);
  // "Copy layout" of the templates tab on a file: pages cleared; false (with "File format error!") when
  // the file is no frame layout, the layout editor then stays as it was.
  bool LoadTemplate(const std::string& path);
  // The copy tab's buttons on a page: its layout with the pages cleared, or kept with the page's own
  // number replaced by the edited page.
  void CopyFromPage(int32_t page, bool keepPages);
  void ResumeLast();
  void SaveLayout();
  void OkClick();

  QTabWidget* PageControl = nullptr;
  QWidget *TScornici = nullptr, *TSmodello = nullptr, *TScopia = nullptr;
  TInsiemeCornici* InsiemeCorniciFrame = nullptr;
  TInsiemeCornici* InsiemeCorniciMod = nullptr;
  TInsiemeCornici* InsiemeCornici1 = nullptr;
  TInsiemeCornici* Preview = nullptr;
  TKDXListView* KDXListViewPag = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* EnomeCor = nullptr;
  QButtonGroup* RGnuova = nullptr;  // 0 choose from existing ones, 1 master, 2 new
  QButtonGroup* RGdim = nullptr;    // 0 percent, 1 fixed, 2 free
  TOvSpinEdit* EditPerc = nullptr;
  QCheckBox* CBscroll = nullptr;
  QCheckBox* CBborder = nullptr;
  QCheckBox* CBsize = nullptr;
  TOvSpinEdit* EditSpaz = nullptr;
  QPushButton* BSalva = nullptr;
  QPushButton* BriprisOrig = nullptr;
  TOvFileListView* OvFileListViewMod = nullptr;
  FileListViews* ViewsMod = nullptr;  // its view buttons
  TOvFileComboBox* OvFileComboBoxMod = nullptr;  // its folder box
  QPushButton* BdirModelli = nullptr;
  QPushButton* SpeedButton4 = nullptr;
  TKDXListView* KDXListViewPa = nullptr;
  QLabel* LabelCount = nullptr;
  QLineEdit* EditPa = nullptr;
  QPushButton* BCopia1 = nullptr;
  QPushButton* BcopiaAncheInt = nullptr;
  QPushButton* BOk = nullptr;

 private:
  QWidget* BuildFramesTab();
  QWidget* BuildTemplatesTab();
  QWidget* BuildCopyTab();
  // The layout editor takes the frame-set stream (an empty stream: one undivided frame of the page).
  void LoadLayout(TMemoryStream& layout, bool forgetPages);
  void LayoutChanged();
  void ApplyProperties();
  void ApplySizeKind();
  void ApplyName();
  void ApplyPageChoice();
  void PageListClicked();
  void ShowTemplateFolder();
  void PreviewTemplate();
  void CopyTabOpened();
  void TabChanged(int index);
  int32_t EditedPage() const;

  TKDXset& doc_;
  TKDXCustomFrameSet& editor_;
  std::string templates_;
  TKDXset layoutDoc_, templateDoc_;
  QPointer<TKDXFrame> selected_;
  bool loading_ = false;  // the controls are being filled from the frame
  bool copyListLoaded_ = false;
  std::unique_ptr<TKDXoggetto> result_;
  QLabel* nameLabel_ = nullptr;
  std::vector<QWidget*> pageWidgets_, sizeWidgets_;
};

}  // namespace vellum
