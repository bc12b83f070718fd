// The find-files dialog: searches a folder tree by type or by name on a worker thread, lists what it
// finds, previews the selected e-book or picture and returns the chosen file.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace vellum {

class TFindFile;
class TInsiemeCornici;
class TKDXset;

// A name longer than 30 characters shown as its first 3, "..." and its last 26.
std::string ShortenedFileName(const std::string& name);
// The filter list of a mode: descriptions and masks alternating, "|" between them.
std::string FindFileFilter(uint8_t mode);

class TFTrovaFile : public QDialog {
  Q_OBJECT
 public:
  explicit TFTrovaFile(QWidget* parent = nullptr);
  ~TFTrovaFile() override;

  // 0 e-books, 1 pictures, 2 object libraries, 3 HTML pages: the file types offered and the buttons.
  void SetMode(uint8_t mode);
  uint8_t Mode() const { return mode_; }
  // Searches for this name ("Search the file:") instead of a type.
  void SetSearchName(const std::string& name);
  // The folder the search starts in (by default the home folder).
  void SetSearchFolder(const std::string& folder);
  std::string SearchFolder() const;
  // The chosen file's full name after Open/Ok; empty until then.
  const std::string& FoundFile() const { return foundFile_; }

  // The finder's mask as it is taken over before every search.
  std::string Filter() const;
  bool Searching() const;
  // The full names listed, in order.
  QStringList Results() const;
  // What the preview shows: 0 nothing, 1 an e-book, 2 a picture.
  int PreviewShown() const;
  TKDXset& PreviewDocument() { return *previewDoc_; }
  TInsiemeCornici* PreviewFrameSet() const { return viewer_; }

  QRadioButton* RBtutti = nullptr;
  QRadioButton* RBuno = nullptr;
  QComboBox* FilterComboBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* BCerca = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* BApri = nullptr;
  QPushButton* BChiudi = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* BFolder = nullptr;
  // "..." beside "Search in:": the folder chooser, starting at the folder given; "" when cancelled.
  std::function<std::string(const std::string&)> ChooseFolder;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void TakeOverFilter();
  void SearchClick();
  void Found(int search, const QStringList& names);
  void Finished(int search, bool stopped);
  void SelectionStep();
  void Preview(const QString& file);
  void OpenClick();

  uint8_t mode_ = 0;
  std::string foundFile_;
  std::string filter_;
  std::unique_ptr<TFindFile> finder_;
  std::unique_ptr<TKDXset> previewDoc_;
  TInsiemeCornici* viewer_ = nullptr;
  QStackedWidget* preview_ = nullptr;
};

}  // namespace vellum
