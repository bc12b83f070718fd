// The page chooser: an ordered list of pages of the open document, built by browsing them in a preview.
#pragma once
#include <QDialog>
#include <vector>

#include "document/ObjectKinds.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vellum {

class ChosenPages;
class DialogServices;
class TInsiemeCornici;
class TKDXListView;
class TKDXset;

class TFscegliPag : public QDialog {
 public:
  // editorPage: the page the editor shows (the "Current page" button and the first preview).
  TFscegliPag(TKDXset& doc, int editorPage, QWidget* parent = nullptr);

  // The chosen pages in the order they were added.
  std::vector<ObjectNumber> PagScelte() const;
  // Selects a page in the page list and shows it in the preview.
  void SelectPage(int32_t index);
  // "Add current page": the page selected in the list.
  void AddCurrentPage();
  void DeleteSelected();
  // "Add all visually browsed pages in the list".
  void SetAddBrowsed(bool on);
  // "Search": the next page whose title starts with or holds text.
  void Search(const QString& text);
  int32_t SelectedPage() const;
  int32_t PreviewPage() const;
  TInsiemeCornici& Preview() { return *preview_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void PreviewSelected();
  void PreviewMoved();

  TKDXset& doc_;
  int editorPage_;
  TKDXListView* pages_ = nullptr;
  ChosenPages* chosen_ = nullptr;
  TInsiemeCornici* preview_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* count_ = nullptr;
  QCheckBox* addBrowsed_ = nullptr;
  bool following_ = false;
};

// Puts the page chooser into the PageChooser slot of the services.
void InstallPageChooser(DialogServices& services);

}  // namespace vellum
