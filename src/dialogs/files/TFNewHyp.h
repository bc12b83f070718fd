// The new-e-book dialog: start from a template, from an existing document or from an empty one, with a
// live preview of the template or document chosen.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vellum {

class TInsiemeCornici;
class TKDXset;
class TOvFileComboBox;
class TOvFileListView;
class FileListViews;

// A file the dialog can start from: it exists and its extension is ".kdx" in any case.
bool IsDocumentFile(const std::string& path);

class TFNewHyp : public QDialog {
  Q_OBJECT
 public:
  enum Tab { FromTemplate = 0, FromExisting = 1, NewEmpty = 2 };

  explicit TFNewHyp(QWidget* parent = nullptr);
  ~TFNewHyp() override;

  // The templates beside the program and the user's own templates (listed after them).
  void SetTemplateFolders(const std::string& program, const std::string& user);
  // In: a document to start from (the existing tab searches it at once); out after Ok: the chosen
  // template or document, empty for a new empty document.
  void SetChosenFile(const std::string& file);
  const std::string& ChosenFile() const { return chosenFile_; }
  // The find-files dialog of "...": answers the file found, "" when it was closed.
  std::function<std::string()> FindFile;

  // Runs a tab's search: the folder part moves the list, then the next entry matching the name.
  void Search(Tab tab);
  // Ok: a search while a search field has the focus; else the choice, closing with 1 when there is one.
  void OkClick();
  // The file loaded into the preview ("" for none).
  const std::string& PreviewedFile() const { return previewed_; }
  int PreviewLoads() const { return previewLoads_; }
  TKDXset& PreviewDocument() { return *doc_; }
  TInsiemeCornici& Preview() { return *preview_; }

  QTabWidget* Tabs = nullptr;
  QComboBox* TemplateFolders = nullptr;
  TOvFileListView* ModelliList = nullptr;
  QLineEdit* EditMod = nullptr;
  TOvFileListView* FileListAI = nullptr;
  TOvFileComboBox* OvFileComboBoxAI = nullptr;
  QLineEdit* EditFileAI = nullptr;
  QPushButton* FindButton = nullptr;
  QPushButton* UpButton = nullptr;
  // The view buttons of the two lists.
  FileListViews* ModelliViews = nullptr;
  FileListViews* ViewsAI = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;

 private:
  TOvFileListView* ListOf(int tab) const;
  QLineEdit* FieldOf(int tab) const;
  void PreviewStep();
  void ListLoaded(int tab);
  void FindFileClick();

  std::unique_ptr<TKDXset> doc_;
  TInsiemeCornici* preview_ = nullptr;
  std::string chosenFile_;
  std::string previewed_;
  int previewLoads_ = 0;
  bool selectFirstTemplate_ = true;
  std::string pendingSearch_[2];
};

}  // namespace vellum
