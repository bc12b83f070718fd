// The import dialog: files of a format collected from a file browser (or, for HTML, found by following
// links from a start page) become new pages of the open document.
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include <string>
#include <vector>

#include "authoring/exchange/ImportRun.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace vellum {

class TKDXoggetto;
class TOvFileListView;
class TKDXset;

struct ImportDialogValues {
  bool docAvailable = false;  // the office converter is there: the DOC formats are listed
  // While the office converter is still looked for: calls back (with the dialog as context) once that
  // is known; when it is there the DOC formats join the list. Empty: the list stays as docAvailable says.
  std::function<void(QObject* context, std::function<void(bool present)> known)> whenOfficeKnown;
  DocToRtfFn docToRtf;
  // Forgets the stored probe of the office converter and probes again; answers whether it is there.
  // Empty: the dialog offers no new probe.
  std::function<bool()> reprobe;
  // The image chooser, opened on the current background picture's number (-1 none): the picture chosen,
  // registered in the document or not yet (then the dialog owns it), or nullptr when cancelled. Empty:
  // the dialog offers no background picture.
  std::function<TKDXoggetto*(int32_t initialImage)> chooseImage;
  // An empty page that takes the first page the import makes (the cover of an e-book opened as new); -1 none.
  int32_t firstPageInto = -1;
};

class TFimp : public QDialog {
 public:
  TFimp(TKDXset& doc, const ImportDialogValues& values, QWidget* parent = nullptr);
  ~TFimp() override;

  // Adds a file to the chosen files (once; an entry that begins with the same text counts as listed),
  // moves the browser to its folder and selects the first format that takes its extension.
  void AddFile(const std::string& fileName);
  // Adds a file to the chosen files as it is (once), the format unchanged.
  void AddChosenFile(const std::string& fileName);
  bool AcceptsFileType(const std::string& fileName) const;
  std::vector<std::string> ChosenFiles() const;
  void RemoveChosen(int row);

  bool SelectFormat(uint8_t id);
  uint8_t ImportFormat() const { return format_; }
  std::vector<uint8_t> ListedFormats() const { return listed_; }
  std::string Folder() const;
  void SetFolder(const std::string& folder);

  // The link-following tab (HTML only).
  bool LinkTabAvailable() const;
  void ShowLinkTab();
  void ShowPathTab();
  void SetStartFile(const std::string& file);
  void SetLevels(int levels);
  // "Do list": the start file and the files it links to, level by level.
  void DoList();
  std::vector<std::string> LinkedFiles() const;

  void SetSkipTables(bool on);
  // The picture behind every page the import makes, while "Use image as background" is checked.
  TKDXoggetto* BackgroundImage() const;

  // "Import": the chosen files (or the listed linked files) into the document. On success the dialog
  // closes with OK and Result() tells the page to show; with nothing chosen the user is told.
  ImportOutcome DoImport();
  const ImportOutcome& Result() const { return outcome_; }
  // The button beside the formats: after the user's yes, the office converter is looked for again and
  // the dialog closes (the next one lists the formats by what was found).
  void ReprobeClick();
  // Files dropped on the dialog: taken when the first one is of a kind the dialog imports; the first
  // chooses the format when nothing is chosen yet, the others join when the format takes them.
  void DropFiles(const std::vector<std::string>& files);
  QString StatusText() const;
  void ImportProgress(int pag, int tot, int phase);

  void LoadOptions();
  void SaveOptions();

 protected:
  // Enter in the folder field changes the folder (it does not press Import); Delete in the chosen
  // files takes the selected ones out.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildUi();
  void FormatChosen(int index);
  // The office converter was looked for: its formats join the list when it is there.
  void OfficeKnown(bool present);
  std::string Section() const;
  void AddSelectedFromBrowser();
  void ShowBackgroundColour();
  void ChooseBackgroundImage();
  void ShowBackgroundImage();

  TKDXset& doc_;
  ImportDialogValues values_;
  std::vector<uint8_t> listed_;
  uint8_t format_ = kImportRtfPages;
  bool updating_ = false;
  ImportOutcome outcome_;

  QComboBox* formatBox_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* pathPage_ = nullptr;
  QWidget* linkPage_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  TOvFileListView* files_ = nullptr;
  QTreeWidget* chosen_ = nullptr;
  QLineEdit* rootEdit_ = nullptr;
  QSpinBox* levels_ = nullptr;
  QTreeWidget* linked_ = nullptr;
  QLabel* count_ = nullptr;
  QCheckBox* gif_ = nullptr;
  QCheckBox* summary_ = nullptr;
  QCheckBox* skipTable_ = nullptr;
  QCheckBox* common_ = nullptr;
  QSpinBox* parPerPage_ = nullptr;
  QSpinBox* titLevel_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* background_ = nullptr;
  uint32_t backgroundColour_ = 0xFFFFFF;  // 0x00BBGGRR, of the pages made
  QCheckBox* useImage_ = nullptr;
  QPushButton* imageButton_ = nullptr;
  QLabel* imageName_ = nullptr;
  TKDXoggetto* backgroundImage_ = nullptr;
  // A chosen picture not yet in the document: freed with the next choice or the dialog, registered when
  // an import uses it.
  std::unique_ptr<TKDXoggetto> unregisteredImage_;
};

// The choice of what to do with an HTML file being opened: 0 insert it as a page, 1 a new document with it
// as first page, 2 a new document of the pages it links to; with a source document named by its page
// marker: 3 edit the page in that document, 4 open a copy of that document, 5 a new document with the
// page copied from it, 6 insert that page into the current document.
class TFScegliApriHtml : public QDialog {
 public:
  explicit TFScegliApriHtml(const std::string& sourceDocument, QWidget* parent = nullptr);

  std::string SourceDocument() const { return source_; }
  int Choice() const { return choice_; }
  // Selects an item of the visible group (0 to 2).
  void SetItem(int item);
  bool SourceFound() const;
  QString LabelText() const;
  bool SearchShown() const;
  // "Search...": the user names the document file.
  void Search();
  // "&Ok": the choice; a missing source for choices 3 and 4 asks first. False when the dialog stays open.
  bool Confirm();

 private:
  void Refresh();

  std::string source_;
  int choice_ = 0;
  QWidget* kindGroup_ = nullptr;
  QWidget* aehGroup_ = nullptr;
  std::vector<QRadioButton*> kind_, aeh_;
  QLabel* label_ = nullptr;
  QPushButton* search_ = nullptr;
};

}  // namespace vellum
