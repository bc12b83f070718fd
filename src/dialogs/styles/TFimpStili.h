// "Import styles:": the paragraph styles of another e-book, checked ones copied into the open one. A
// style equal to one the open e-book has is not copied again; a copied style whose name is taken gets a
// unique name. A file that is not an e-book, or a damaged one, lists no styles.
#pragma once
#include <QDialog>
#include <memory>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vellum {

class TKDXset;
class TKDXstyleView;
class UserPrompts;

class TOvFileListView;

class TFimpStili : public QDialog {
  Q_OBJECT
 public:
  TFimpStili(TKDXset& document, UserPrompts& prompts, QWidget* parent = nullptr);
  ~TFimpStili() override;

  // The chosen file's styles listed (or none when it is no readable e-book); OK enabled with a check.
  void ShowSource();
  // "All": every row checked or unchecked.
  void ToggleAll();
  // OK: the checked styles imported; answers how many were added.
  int BOkClick();
  // How many styles the last OK added (a style equal to one the e-book has adds nothing).
  int Added = 0;

  // The e-books (and folders) of a folder, at first the open e-book's: choosing one lists its styles.
  TOvFileListView* FileListAI = nullptr;
  QLineEdit* EditFileAI = nullptr;
  QPushButton* BBrowse = nullptr;
  QListWidget* KDXListViewAI = nullptr;
  QPushButton* Btutti = nullptr;
  TKDXstyleView* Preview = nullptr;
  QPushButton *BOk = nullptr, *BCancel = nullptr;

 private:
  TKDXset& doc_;
  UserPrompts& prompts_;
  std::unique_ptr<TKDXset> source_;
  std::string loaded_;
};

}  // namespace vellum
