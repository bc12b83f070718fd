// The export dialog: a format, the pages to export, the target folder and main file; "Export" writes them.
#pragma once
#include <functional>
#include <QDialog>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "authoring/exchange/ExportRun.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace vellum {

struct CommandContext;
class TKDXListHtmlToTx;
class TKDXset;
class TKDXtoHtml;
class TOvDirTree;
class TOvFileComboBox;
class TOvFileListView;

// What the opener gives the dialog.
struct ExportDialogValues {
  ExportDialogValues() = default;
  explicit ExportDialogValues(std::string file) : documentFileName(std::move(file)) {}
  std::string documentFileName;  // the open document's file, for the proposed main file
  bool docAvailable = false;     // the office converter is there: the DOC formats are listed
  RtfToDocFn rtfToDoc;           // its conversion
  // While the office converter is still looked for: calls back (with the dialog as context) once that
  // is known; when it is there the DOC formats join the list. Empty: the list stays as docAvailable says.
  std::function<void(QObject* context, std::function<void(bool present)> known)> whenOfficeKnown;
};

class TFexp : public QDialog {
 public:
  // c (may be nullptr) gives the page chooser of "Browse...".
  TFexp(TKDXset& doc, const ExportDialogValues& values, CommandContext* c, QWidget* parent = nullptr);
  ~TFexp() override;

  // Selects the first listed format whose pattern holds the name's extension, with its stored options,
  // the name as main file; the export folder stays the one the format was last exported to, and is the
  // name's folder only when there is none yet. Nothing changes when no format takes the name.
  void SetExportFileName(const std::string& fullName);
  // Selects a listed format (its stored options are loaded); false when it is not listed.
  bool SelectFormat(uint8_t id);
  uint8_t ExportFormat() const { return format_; }
  std::vector<uint8_t> ListedFormats() const { return listed_; }

  // The export folder (the field "Folder:"); setting an existing one moves the browser of the Path tab
  // there. Browsing the tree or the file list writes the folder browsed into the field.
  std::string Folder() const;
  void SetFolder(const std::string& folder);
  // The browser the Path tab shows: the folder tree for the formats that write into a folder, the file
  // list (with its path box) for those that write one main file.
  TOvDirTree* FolderTree() const { return tree_; }
  TOvFileListView* FileList() const { return files_; }
  bool TreeShown() const;
  std::string MainFile() const;
  void SetMainFile(const std::string& name);
  bool MainFileShown() const;

  // The export list: page indexes of the rows in list order, and those checked.
  std::vector<int32_t> ListedPages() const;
  std::vector<int32_t> CheckedPages() const;
  void SetPageChecked(int32_t page, bool checked);
  void SetPagesChecked(const std::vector<int32_t>& pages, bool checked);
  // "All" / "None".
  void ToggleAll();
  QString ToggleAllCaption() const;
  // "Browse...": checks the pages chosen in the page chooser.
  void BrowsePages();

  // The options of the help-project formats.
  void SetRunCompiler(bool on);
  void SetTitlesAsKeywords(bool on);

  // "Export": saves the options and runs the export. On success the dialog closes with OK; a failure is
  // shown and the dialog stays open.
  ExportOutcome DoExport();
  const ExportOutcome& LastOutcome() const { return outcome_; }
  // Stops a running export at its next page (the Cancel button while exporting).
  void RequestStop() { stop_ = true; }
  bool Exporting() const { return running_; }
  // Called at each progress report (tests stop an export from here).
  std::function<void(int pag, int tot, int phase)> OnProgress;

  QString StatusText() const;
  // The progress handler: the status text, and pending events at every 20 percent.
  void ExportProgress(int pag, int tot, int phase);

  void LoadOptions();
  void SaveOptions();

  // The folder proposed when none is stored or the stored one is gone.
  static std::string DefaultFolder();

  // Cancel: while exporting it stops the export instead of closing.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUi();
  void FormatChosen(int index);
  // The office converter was looked for: its formats join the list when it is there.
  void OfficeKnown(bool present);
  void LayoutForFormat();
  void ReloadList();
  // The rows read again (sizes from the folder of the field), none checked. The list is read when it
  // is first needed (the dialog shown, its rows asked for): a format and a folder chosen as the dialog
  // opens read it once, not once for each.
  void FillList();
  void EnsureList() const;
  void FolderChanged();
  std::string Section() const;
  void Browsed(const QString& folder);
  void MoveBrowser();

  TKDXset& doc_;
  ExportDialogValues values_;
  CommandContext* context_;
  std::unique_ptr<TKDXtoHtml> html_;
  std::vector<uint8_t> listed_;
  uint8_t format_ = kExportRtfOneFile;
  int toggleTag_ = 0;
  bool running_ = false, stop_ = false, updating_ = false, settingFolder_ = false;
  bool storedFolder_ = false;  // the format's folder came from an earlier export
  // The list waiting to be read, and the rows it will then check: none, all or those checked before.
  enum class Checks : uint8_t { None, All, Keep };
  mutable bool listPending_ = false;
  mutable Checks pendingChecks_ = Checks::None;
  ExportOutcome outcome_;

  QComboBox* formatBox_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  TKDXListHtmlToTx* list_ = nullptr;
  QPushButton* allButton_ = nullptr;
  QPushButton* browseButton_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  TOvDirTree* tree_ = nullptr;
  TOvFileListView* files_ = nullptr;
  TOvFileComboBox* filesBox_ = nullptr;
  QPushButton* upButton_ = nullptr;
  QLabel* mainLabel_ = nullptr;
  QLineEdit* mainEdit_ = nullptr;
  QWidget* optionsPage_ = nullptr;
  QCheckBox* runHcp_ = nullptr;
  QCheckBox* titKey_ = nullptr;
  QCheckBox* images_ = nullptr;
  QRadioButton* useReg_ = nullptr;
  QRadioButton* usePath_ = nullptr;
  QLineEdit* hcpPath_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace vellum
