// The album: everything stored in the e-book, by kind (pictures, stored files, prototypes, pages,
// external links, placed pictures by their alternative text). Objects are added, replaced, renamed in
// place and deleted from here.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace vellum {

class OutsideEdit;
class TKDXframeSet;
class TAImageDisplay;
class TKDXListView;
class TKDXoggetto;
class TKDXset;
class UserPrompts;

class TFalbum : public QDialog {
 public:
  enum Tab { Images = 0, Files, Prototypes, Pages, ExternalLinks, Alt };

  TFalbum(TKDXset& document, UserPrompts& prompts, QWidget* parent = nullptr);
  ~TFalbum() override;

  // Set by the opener before FormShow.
  int TabIndex = Images;
  TKDXoggetto* InitialObject = nullptr;

  // What the album asks of its window.
  // The image chooser in mode 2 (a new picture): the chosen one, nullptr when cancelled.
  std::function<TKDXoggetto*()> ChooseNewImage;
  // The link editor making a new page: true when one was made.
  std::function<bool()> NewPage;
  // The deletion dialog for the objects.
  std::function<bool(const std::vector<TKDXoggetto*>&)> DeleteObjects;  // true when deleted (not cancelled)
  // The page becomes the editor's main page.
  std::function<void(int32_t page)> ShowPage;
  // The editor's main page (-1 for none); closing it hands its edits to the document and answers the
  // page closed; showing it again opens that page.
  std::function<int32_t()> EditorPage;
  std::function<int32_t()> CloseEditorPage;
  std::function<void(int32_t page)> ShowEditorPage;
  // The document changed (replacement, deletion, a new object): the editor lays its frames out again
  // and the document is marked modified.
  std::function<void()> Changed;

  void FormShow();
  void SetTab(int tab);
  int CurrentTab() const;
  TKDXListView& List() { return *list_; }
  bool ButtonShown(const char* objectName) const;
  // The page shown in the Pages tab's preview (-1 none).
  int32_t PreviewedPage() const;

  // The buttons' actions.
  void Add();
  void ReplaceWith();
  // Pages: the page goes to the editor. Pictures and stored files: the program that opens the type
  // edits a working copy; its end (or Apply) takes the result back.
  void Edit();
  void Apply();
  void Delete();
  bool OutsideEditRunning() const;
  QString EditStatus() const;
  // Stops watching an outside program before the album goes (the program goes on running).
  void FormClose();
  void Search(const QString& text);

 private:
  void Preview();
  void Reload(TKDXoggetto* select);
  bool OneSelected(TKDXoggetto*& object, const char* none);
  void EnableEditing(bool idle);
  void OutsideEditEnded();
  void RenameStarts();
  void RenameEnded();

 protected:
  void done(int result) override;

 private:

  TKDXset& doc_;
  UserPrompts& prompts_;
  QTabBar* tabs_ = nullptr;
  QLineEdit* search_ = nullptr;
  TKDXListView* list_ = nullptr;
  TAImageDisplay* display_ = nullptr;
  QWidget* pictureBox_ = nullptr;
  QWidget* pagePanel_ = nullptr;
  QCheckBox* cbpreview_ = nullptr;
  TKDXframeSet* pagePreview_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* apply_ = nullptr;
  QLabel* editLabel_ = nullptr;
  std::unique_ptr<OutsideEdit> outside_;
  TKDXoggetto* outsideObject_ = nullptr;  // the object edited outside
  int32_t renamedEditorPage_ = -1;         // the editor's page, closed while a title is renamed
  bool outsideCancelled_ = false;
};

}  // namespace vellum
