// The image chooser: every dialog that asks for a picture of the open e-book gets it here, from the
// e-book's own album, from a file on disk (converted to GIF or JPEG when it is no web picture) or from
// another e-book. It only returns image objects; the opener places them.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/pictures/TransparencyPreview.h"
#include "document/ObjectKinds.h"

class QCheckBox;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace vellum {

class TAImage;
class TAImageDisplay;
class TKDXListView;
class TKDXoggetto;
class TKDXset;
class TOvFileComboBox;
class TOvFileListView;
class TOvSpinEdit;

class TFimmagini : public QDialog {
 public:
  enum Tab { AlbumTab = 0, DiskTab = 1, OtherTab = 2 };

  explicit TFimmagini(TKDXset& document, QWidget* parent = nullptr);
  ~TFimmagini() override;

  // Set by the opener before FormShow: 0 every source; 1 the album only; 2 a new image (disk or another
  // e-book); 3 disk only, InitialFile searched at once; 4 several images at once.
  uint8_t Mode = 0;
  ObjectNumber InitialImage = -1;
  std::string InitialFile;

  // The choice after OK. Every object here is either already in the e-book or not yet registered: the
  // opener registers those it keeps and deletes the others. ChosenImage is the last one chosen; in
  // mode 4, and when several files are taken at once, ChosenImages holds them all in order.
  TKDXoggetto* ChosenImage = nullptr;
  std::vector<TKDXoggetto*> ChosenImages;

  // The find-files dialog in its picture (1) or e-book (0) mode: the chosen file, "" when cancelled.
  std::function<std::string(int mode)> FindFile;

  // Resets the choice and sets up the tabs for Mode (the opener calls it before showing).
  void FormShow();
  // Forgets the browsing state: the converted file is deleted, the other e-book closed, InitialImage -1.
  void FormClose();

  // OK: takes the choice of the active tab; false (the dialog stays) when there is nothing to take or
  // the focus is in a search field, whose search runs instead.
  bool TakeChoice();

  Tab ActiveTab() const;
  bool TabShown(Tab tab) const;
  void SetActiveTab(Tab tab);
  bool OkEnabled() const;

  // ---- album tab
  TKDXListView& AlbumList() { return *albumList_; }
  void SearchAlbum(const QString& text);
  // ---- disk tab
  TOvFileListView& DiskList() { return *diskList_; }
  // Shows the folder; a search waiting for it runs once it is read.
  void SetDiskFolder(const std::string& folder);
  // The search of "Search image:": a path part moves the list to that folder, the name is found there.
  void SearchDisk(const std::string& text);
  // Selects these entries of the folder shown (all of them listed); false when one is not listed.
  bool SelectDiskFiles(const std::vector<std::string>& paths);
  std::vector<std::string> SelectedDiskFiles() const;
  void SetConvertToGif(bool gif);
  void SetTransparent(bool on);
  void SetQuality(int quality);
  // The clip art beside the program (set at creation); "Clipart" shows it in the list, or offers to
  // download it when it is not there. Checking the "clipart" box does the same; the box is remembered
  // from one session to the next and, checked, shows the clip art as the dialog is made.
  std::string ClipartFolder;
  void ShowClipart();
  // How the disk list shows its entries: big icons, small icons in columns, or the details.
  enum class ViewStyle { Icons, List, Details };
  void SetDiskViewStyle(ViewStyle style);
  ViewStyle DiskViewStyle() const { return viewStyle_; }
  // The view showing the disk list's entries now (the details list itself, or the icon view).
  QAbstractItemView& DiskView();
  TOvFileComboBox& DiskFolderBox() { return *diskFolders_; }
  // The converted picture in the work folder while one is previewed; "" otherwise.
  const std::string& ConvertedFile() const { return convertedFile_; }
  bool ConversionShown() const;
  // Why the picture chosen on the disk tab is not taken; empty when it is.
  QString DiskRefusal() const;
  // ---- other e-book tab
  TOvFileListView& OtherFileList() { return *otherFiles_; }
  TKDXListView& OtherList() { return *otherList_; }
  // Opens the e-book read-only and lists its pictures; false when it is no usable .kdx file.
  bool OpenOtherDocument(const std::string& fileName);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildAlbumTab(QWidget* page);
  void BuildDiskTab(QWidget* page);
  void BuildOtherTab(QWidget* page);
  void ReloadAlbum();
  void AlbumPreview();
  void DiskPreview();
  void OtherPreview();
  void TabChanged();
  void SetStretch(bool on);
  void ClearConverted();
  void ApplyMask(const QString& mask);
  void DiskIconActivated(const QModelIndex& index);

  TKDXset& doc_;
  std::unique_ptr<TKDXset> other_;  // the other e-book, opened read-only
  std::string otherFile_;
  std::string convertedFile_;
  std::string pendingSearch_;  // a disk search waiting for its folder to be read
  bool loading_ = false;
  bool okEnabled_ = false;
  // The album picture whose transparency the box switched, put back unless OK takes it.
  TransparencyPreview transparency_;

  QTabWidget* tabs_ = nullptr;
  QPushButton* ok_ = nullptr;
  QCheckBox* stretch_ = nullptr;
  // album
  QLineEdit* albumSearch_ = nullptr;
  TKDXListView* albumList_ = nullptr;
  QLabel* albumCount_ = nullptr;
  TAImageDisplay* albumDisplay_ = nullptr;
  QCheckBox* albumTransparent_ = nullptr;
  // disk
  QLineEdit* diskSearch_ = nullptr;
  TOvFileListView* diskList_ = nullptr;
  QListView* diskIcons_ = nullptr;  // the same entries and selection as icons
  TOvFileComboBox* diskFolders_ = nullptr;
  QCheckBox* clipartBox_ = nullptr;
  ViewStyle viewStyle_ = ViewStyle::Details;
  TAImage* source_ = nullptr;
  TAImage* converted_ = nullptr;
  QWidget* conversionPanel_ = nullptr;
  QLabel* fromSize_ = nullptr;
  QLabel* toSize_ = nullptr;
  QLabel* diskRefusal_ = nullptr;
  QCheckBox* diskTransparent_ = nullptr;
  QRadioButton* gif_ = nullptr;
  QRadioButton* jpg_ = nullptr;
  TOvSpinEdit* quality_ = nullptr;
  // other e-book
  QLineEdit* otherFileSearch_ = nullptr;
  TOvFileListView* otherFiles_ = nullptr;
  QLineEdit* otherSearch_ = nullptr;
  QWidget* otherPanel_ = nullptr;
  TKDXListView* otherList_ = nullptr;
  TAImageDisplay* otherDisplay_ = nullptr;
};

// A picture file taken as it is (no conversion): GIF, JPEG, PNG and WMF, by extension in any case.
bool IsWebPictureExt(const std::string& fileName);

}  // namespace vellum
